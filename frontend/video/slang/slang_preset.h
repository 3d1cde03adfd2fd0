// A ".slangp" preset: its passes, look-up textures and parameters, read and
// written through PresetIni, and the reflection of every pass's SPIR-V.
#pragma once

#include "slang_shader.h"

#include <cstdint>
#include <string>
#include <vector>

// These values are stored in SlangUniform.semantic by reflection, and write_pass_uniforms switches
// on them.
enum SlangBufferSemantic : int32_t {
    FinalViewportSize = 0,
    OriginalHistorySize = 1,
    PassOutputSize = 2,
    PassFeedbackSize = 3,
    UserSize = 4,
    MVP = 5,
    FrameCount = 6,
    Parameter = 7,
    FrameDirection = 8,
};

// These values are stored in SlangSampler.semantic. validate_preset_indices gives each one its own
// valid index range.
enum SlangSamplerSemantic : int32_t {
    OriginalHistory = 0,
    PassOutput = 1,
    PassFeedback = 2,
    User = 3,
};

struct SlangTexture {
    std::string id;
    std::string path;
    std::string wrap_mode;
    bool mipmap = false;
    bool linear = false;
};

class SlangPreset {
public:
    std::string name;
    std::vector<SlangPass> passes;
    std::vector<SlangTexture> textures;
    std::vector<ShaderParameter> parameters;
    // Set by introspect to the deepest OriginalHistory index any sampler reads, before
    // chain_history_depth clamps it.
    int32_t history_depth = 0;
    bool uses_feedback = false;
    // True when some sampler reads the feedback of the last pass.
    bool last_pass_feedback = false;

    bool load_preset_file(const std::string &path);
    void gather_parameters();
    bool save_to_file(const std::string &path) const;

    bool introspect();
    enum class Stage { Vertex, Fragment };
    // pass_position is the pass's index. It resolves "Source" to pass_position - 1 and
    // "OutputSize" to pass_position.
    bool introspect_stage(SlangPass &pass, int pass_position, Stage stage);
    bool match_buffer_semantic(const std::string &name, int pass_position, int32_t &semantic, int32_t &index) const;
    bool match_sampler_semantic(const std::string &name, int pass_position, int32_t &semantic, int32_t &index) const;

private:
    bool compile_passes();
};

// True for prefix followed by one or more digits, with the number in index.
bool match_indexed_name(const std::string &name, const std::string &prefix, int32_t &index);
// True for prefix + "Size", with an optional number after it.
bool match_size_name(const std::string &name, const std::string &prefix, int32_t &index);

// Pass compiles run on at most this many threads at once.
inline constexpr unsigned kMaxCompileThreads = 8;
