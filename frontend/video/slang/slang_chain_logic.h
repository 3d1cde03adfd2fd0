// What the Vulkan shader chain works out without a device: render target
// formats, sampler address modes, pass sizes, the uniform values each pass
// asked for, and the checks a loaded preset must pass before it is drawn.
#pragma once

#include "slang_preset.h"

#include <cstdint>
#include <span>
#include <vector>

#include <vulkan/vulkan_core.h>

VkFormat slang_pass_format(const SlangPass &pass);
VkSamplerAddressMode address_mode_from_wrap_mode(const std::string &wrap_mode);

struct SlangSize {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const SlangSize &) const = default;
};

struct SlangPassSize {
    SlangSize input;
    SlangSize output;
};

// Render targets are never empty and never larger than any device allows.
inline constexpr int32_t kMaxTargetSize = 16384;

// Input and output size of every pass: pass 0 reads the picture, each later
// pass the one before; the last pass always draws at the viewport size.
std::vector<SlangPassSize> compute_pass_sizes(const SlangPreset &preset, SlangSize picture, SlangSize viewport);

// The history keeps one picture more than the deepest "OriginalHistory" n,
// and never fewer than four.
inline constexpr int32_t kMinHistoryDepth = 3;
inline constexpr int32_t kMaxHistoryDepth = 32;
int32_t chain_history_depth(const SlangPreset &preset);

// Refuses a reflected preset whose samplers or block members point outside
// the passes, textures or history the chain holds.
bool validate_preset_indices(const SlangPreset &preset);

// Everything a frame's uniforms are made of.
struct SlangFrameState {
    SlangSize picture;                    // this frame's input picture
    SlangSize viewport;                   // final viewport
    std::vector<SlangSize> history;       // history pictures, front = this frame
    std::vector<SlangPassSize> passes;    // from compute_pass_sizes
    std::vector<SlangSize> lookup_sizes;  // look-up textures in preset order
    uint32_t frame_count = 0;             // frames recorded before this one
};

// Writes the values of one pass's uniform-block and push-constant members.
// Members that would not fit inside their block are skipped.
void write_pass_uniforms(const SlangPreset &preset, size_t pass_index, const SlangFrameState &state,
                         std::span<uint8_t> ubo, std::span<uint8_t> push_constants);

// Three vertices (x, y, z, w, u, v) of one triangle covering the viewport.
extern const float kFullscreenTriangle[18];
