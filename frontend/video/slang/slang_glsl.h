// Turns a slang stage's SPIR-V back into desktop GLSL for OpenGL, which has
// no push constants: they come out as a plain struct uniform, the uniform
// block as a GL uniform block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The GLSL version a translated stage targets on a context of the given
// version number (major * 10 + minor): 3.2 and below get 150.
int slang_glsl_target_version(int gl_version_number);

// False, with the reason in error, when the stage has more than one uniform
// block or push-constant block, or when SPIRV-Cross cannot translate it.
bool translate_spirv_to_glsl(const std::vector<uint32_t> &spirv, bool fragment, int glsl_version, std::string &glsl,
                             std::string &error);
