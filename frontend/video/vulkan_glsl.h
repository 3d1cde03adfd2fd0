// GLSL to SPIR-V through glslang, for the back-end's built-in shaders.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// stage is "vertex" or "fragment"; an empty result means the source did
// not compile (the log is printed).
std::vector<uint32_t> compile_glsl_to_spirv(const std::string &source, const std::string &stage);
