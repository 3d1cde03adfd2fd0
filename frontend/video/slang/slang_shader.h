// One pass of a slang preset: reading a ".slang" file (includes, pragmas,
// stages) and compiling both stages to SPIR-V with glslang.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Used only by reference in preprocess_nested, so a forward declaration is enough here.
struct NestedFiles;

struct ShaderParameter {
    std::string description;
    std::string id;
    float min = 0.0f;
    float max = 0.0f;
    float value = 0.0f;
    float step = 0.0f;
    int32_t decimals = 0;

    // The defaulted comparison checks every member, so two parameters are equal only when their
    // id, description, range, step and decimals all match.
    bool operator==(const ShaderParameter &) const = default;
};

struct SlangUniform {
    int32_t block = 0;  // 0 uniform block, 1 push constants
    uint64_t offset = 0;
    int32_t semantic = 0;
    int32_t index = 0;

    bool operator==(const SlangUniform &) const = default;
};

struct SlangSampler {
    int32_t semantic = 0;
    int32_t index = 0;
    int32_t binding = 0;
};

struct SlangPass {
    std::string path;
    std::string alias;
    bool filter_linear = false;
    bool mipmap_input = false;
    bool float_framebuffer = false;
    bool srgb_framebuffer = false;
    int32_t frame_count_mod = 0;
    std::string wrap_mode;
    std::string scale_type_x;
    std::string scale_type_y;
    float scale_x = 0.0f;
    float scale_y = 0.0f;
    std::string format;
    std::vector<ShaderParameter> parameters;
    std::vector<uint64_t> stage_lines;
    std::string vertex_source;
    std::string fragment_source;
    std::vector<uint32_t> vertex_spirv;
    std::vector<uint32_t> fragment_spirv;
    uint64_t push_constant_size = 0;
    uint64_t ubo_size = 0;
    uint32_t ubo_binding = 0;
    std::vector<SlangUniform> uniforms;
    std::vector<SlangSampler> samplers;

    // With no argument the pass reloads from its current path.
    bool load_file(const std::string &new_path = std::string());
    bool preprocess(const std::string &file_path, std::vector<std::string> &lines);
    void split_stages(const std::vector<std::string> &lines);
    bool compile();

private:
    bool preprocess_nested(const std::string &file_path, std::vector<std::string> &lines, NestedFiles &open_files);
};

// Returns an empty vector on any failure.
std::vector<uint32_t> compile_glsl_to_spirv(const std::string &source, const std::string &stage);
void init_glslang_once();
