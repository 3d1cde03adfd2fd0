/*
 * Works out, with no device, what a Vulkan slang chain needs for each pass: the render-target
 * format from the pass's format name or framebuffer flags, the sampler address mode from a
 * wrap-mode string, each pass's input and output size, and the bytes of each pass's uniform and
 * push-constant members. compute_pass_sizes chains sizes from the picture through every pass, and
 * its result goes into SlangFrameState.passes, which write_pass_uniforms reads along with the
 * history and look-up texture sizes. validate_preset_indices checks a reflected preset's sampler
 * indices against the passes, textures and history depth the chain can hold. Size and index
 * lookups clamp or fall back to a fixed value instead of reading outside their vectors.
 */
#include "slang_chain_logic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

struct NamedFormat {
    std::string_view name;
    VkFormat format;
};

// Only the names listed here are honoured. Any other format string falls through to the
// framebuffer flags in slang_pass_format.
constexpr NamedFormat kFormats[] = {
    {"R8_UNORM", VK_FORMAT_R8_UNORM},
    {"R8_UINT", VK_FORMAT_R8_UINT},
    {"R8_SINT", VK_FORMAT_R8_SINT},
    {"R8G8_UNORM", VK_FORMAT_R8G8_UNORM},
    {"R8G8_UINT", VK_FORMAT_R8G8_UINT},
    {"R8G8_SINT", VK_FORMAT_R8G8_SINT},
    {"R8G8B8A8_UNORM", VK_FORMAT_R8G8B8A8_UNORM},
    {"R8G8B8A8_UINT", VK_FORMAT_R8G8B8A8_UINT},
    {"R8G8B8A8_SINT", VK_FORMAT_R8G8B8A8_SINT},
    {"R8G8B8A8_SRGB", VK_FORMAT_R8G8B8A8_SRGB},
    {"R16_UINT", VK_FORMAT_R16_UINT},
    {"R16_SINT", VK_FORMAT_R16_SINT},
    {"R16_SFLOAT", VK_FORMAT_R16_SFLOAT},
    {"R16G16_UINT", VK_FORMAT_R16G16_UINT},
    {"R16G16_SINT", VK_FORMAT_R16G16_SINT},
    {"R16G16_SFLOAT", VK_FORMAT_R16G16_SFLOAT},
    {"R16G16B16A16_UINT", VK_FORMAT_R16G16B16A16_UINT},
    {"R16G16B16A16_SINT", VK_FORMAT_R16G16B16A16_SINT},
    {"R16G16B16A16_SFLOAT", VK_FORMAT_R16G16B16A16_SFLOAT},
    {"R32_UINT", VK_FORMAT_R32_UINT},
    {"R32_SINT", VK_FORMAT_R32_SINT},
    {"R32_SFLOAT", VK_FORMAT_R32_SFLOAT},
    {"R32G32_UINT", VK_FORMAT_R32G32_UINT},
    {"R32G32_SINT", VK_FORMAT_R32G32_SINT},
    {"R32G32_SFLOAT", VK_FORMAT_R32G32_SFLOAT},
    {"R32G32B32A32_UINT", VK_FORMAT_R32G32B32A32_UINT},
    {"R32G32B32A32_SINT", VK_FORMAT_R32G32B32A32_SINT},
    {"R32G32B32A32_SFLOAT", VK_FORMAT_R32G32B32A32_SFLOAT},
};

// Scaled sizes come from preset numbers: clamp before converting, since a
// huge or negative float does not fit an integer.
int32_t scaled_length(const std::string &type, float scale, int32_t input, int32_t viewport)
{
    // Any type other than "viewport" or "absolute", including "source" and the loader's default
    // "undefined", scales the input size.
    float length;
    if (type == "viewport")
        length = scale * static_cast<float>(viewport);
    else if (type == "absolute")
        length = scale;
    else
        length = static_cast<float>(input) * scale;
    // The negated test also catches NaN, which compares false, so NaN, zero, negative and
    // sub-pixel lengths all become 1. Example: source scale 0.25 on an input of 2 gives 0.5, so 1.
    if (!(length >= 1.0f))
        return 1;
    // Example: viewport scale 4 with a viewport of 8192 gives 32768, which becomes 16384. Because
    // both bounds are checked first, the cast below only sees values that fit an int32_t.
    if (length >= static_cast<float>(kMaxTargetSize))
        return kMaxTargetSize;
    // Truncates toward zero: scale 1.5 on an input of 3 gives 4.5, so 4.
    return static_cast<int32_t>(length);
}

// Keeps the picture and viewport between 1 and kMaxTargetSize on each axis, so a zero-sized window
// still yields valid targets.
SlangSize clamp_viewport(SlangSize size)
{
    return {std::clamp(size.width, 1, kMaxTargetSize), std::clamp(size.height, 1, kMaxTargetSize)};
}

// Writes only when all of value fits. The first test also stops block.size() - offset from
// wrapping when offset is past the end. Example: a 16-byte block at offset 12 with a 16-byte vec4
// leaves 4 bytes, so nothing is written.
template <typename T>
void put(std::span<uint8_t> block, uint64_t offset, const T &value)
{
    if (offset > block.size() || block.size() - offset < sizeof(T))
        return;
    std::memcpy(block.data() + offset, &value, sizeof(T));
}

void put_size(std::span<uint8_t> block, uint64_t offset, SlangSize size)
{
    float w = static_cast<float>(size.width), h = static_cast<float>(size.height);
    // The layout is (width, height, 1/width, 1/height). A non-positive side gets 0 instead of an
    // infinity. Example: 640x480 gives {640, 480, 0.0015625, 0.0020833}.
    const float values[4] = {w, h, w > 0 ? 1.0f / w : 0.0f, h > 0 ? 1.0f / h : 0.0f};
    put(block, offset, values);
}

// The front entry is this frame. The index is clamped into the kept range: a negative index gives
// entry 0 and too deep an index gives the oldest entry (4 kept, index 10 gives entry 3). An empty
// history falls back to the picture.
SlangSize history_entry(const SlangFrameState &state, int32_t index)
{
    if (state.history.empty())
        return state.picture;
    size_t entry = std::min<size_t>(static_cast<size_t>(std::max(index, 0)), state.history.size() - 1);
    return state.history[entry];
}

// Any negative index, which reflection uses for "Original" and for Source on pass 0, gives the
// picture. An index past the last pass gives 1x1.
SlangSize pass_output(const SlangFrameState &state, int32_t index)
{
    if (index < 0)
        return state.picture;
    if (static_cast<size_t>(index) >= state.passes.size())
        return {1, 1};
    return state.passes[static_cast<size_t>(index)].output;
}

}  // namespace

// The vertices (-1,-3), (3,1) and (-1,1) form one oversized triangle whose part inside clip space
// covers the whole square. At each vertex u = (x+1)/2 and v = (y+1)/2, so u and v run from 0 to 1
// across the visible part.
const float kFullscreenTriangle[18] = {
    -1.0f, -3.0f, 0.0f, 1.0f, 0.0f, -1.0f,  //
    3.0f,  1.0f,  0.0f, 1.0f, 2.0f, 1.0f,   //
    -1.0f, 1.0f,  0.0f, 1.0f, 0.0f, 1.0f,   //
};

// An explicit format name wins over the flags, and the float flag is checked before sRGB, so a
// pass with both flags gets R32G32B32A32_SFLOAT. The flag-chosen 8-bit formats are in B8G8R8A8
// order, unlike the named R8G8B8A8 ones.
VkFormat slang_pass_format(const SlangPass &pass)
{
    for (const NamedFormat &entry : kFormats) {
        if (pass.format == entry.name)
            return entry.format;
    }
    if (pass.float_framebuffer)
        return VK_FORMAT_R32G32B32A32_SFLOAT;
    if (pass.srgb_framebuffer)
        return VK_FORMAT_B8G8R8A8_SRGB;
    return VK_FORMAT_B8G8R8A8_UNORM;
}

VkSamplerAddressMode address_mode_from_wrap_mode(const std::string &wrap_mode)
{
    if (wrap_mode == "repeat")
        return VK_SAMPLER_ADDRESS_MODE_REPEAT;
    if (wrap_mode == "mirrored_repeat")
        return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    // Edge clamping is what the name asks for; border clamping would frame
    // the picture with the black border colour.
    if (wrap_mode == "clamp_to_edge")
        return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    // An empty or unknown wrap mode, and "clamp_to_border", all get border clamping.
    return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
}

// Each pass's input is the previous pass's output. The last pass's output is forced to the
// viewport whatever its scale says. Example: picture 320x240, viewport 1280x960, pass 0 source
// scale 2 gives 640x480; pass 1, the last, reads 640x480 and draws at 1280x960. A preset with no
// passes gives an empty vector.
std::vector<SlangPassSize> compute_pass_sizes(const SlangPreset &preset, SlangSize picture, SlangSize viewport)
{
    std::vector<SlangPassSize> sizes(preset.passes.size());
    SlangSize input = clamp_viewport(picture);
    viewport = clamp_viewport(viewport);
    for (size_t i = 0; i < preset.passes.size(); i++) {
        const SlangPass &pass = preset.passes[i];
        sizes[i].input = input;
        if (i + 1 == preset.passes.size())
            sizes[i].output = viewport;
        else
            sizes[i].output = {scaled_length(pass.scale_type_x, pass.scale_x, input.width, viewport.width),
                               scaled_length(pass.scale_type_y, pass.scale_y, input.height, viewport.height)};
        input = sizes[i].output;
    }
    return sizes;
}

int32_t chain_history_depth(const SlangPreset &preset)
{
    // Example: a preset whose deepest sampler is OriginalHistory1 has history_depth 1, which is
    // raised to 3.
    return std::clamp(preset.history_depth, kMinHistoryDepth, kMaxHistoryDepth);
}

bool validate_preset_indices(const SlangPreset &preset)
{
    const int32_t pass_count = static_cast<int32_t>(preset.passes.size());
    const int32_t texture_count = static_cast<int32_t>(preset.textures.size());
    for (int32_t p = 0; p < pass_count; p++) {
        const SlangPass &pass = preset.passes[static_cast<size_t>(p)];
        for (const SlangSampler &sampler : pass.samplers) {
            bool ok = true;
            switch (sampler.semantic) {
            // Index 0 up to kMaxHistoryDepth inclusive, the same upper bound chain_history_depth
            // clamps to.
            case OriginalHistory: ok = sampler.index >= 0 && sampler.index <= kMaxHistoryDepth; break;
            case PassOutput:  // only what was drawn before this pass
                // -1 is the picture ("Original"), and Source on pass p is p - 1, so pass 0 may
                // read only -1.
                ok = sampler.index >= -1 && sampler.index < p;
                break;
            // Feedback may name any pass of the preset, this pass and later ones included.
            case PassFeedback: ok = sampler.index >= 0 && sampler.index < pass_count; break;
            case User: ok = sampler.index >= 0 && sampler.index < texture_count; break;
            // An unknown semantic value is refused as well.
            default: ok = false;
            }
            if (!ok) {
                // The first bad sampler ends the check. The message names the pass file and the
                // sampler's binding.
                printf("%s: Sampler at binding %d refers to a picture the preset does not have.\n", pass.path.c_str(),
                       sampler.binding);
                return false;
            }
        }
    }
    return true;
}

// Goes through the members that reflection recorded in pass.uniforms. Block 1 means the
// push-constant block; any other value means the UBO.
void write_pass_uniforms(const SlangPreset &preset, size_t pass_index, const SlangFrameState &state,
                         std::span<uint8_t> ubo, std::span<uint8_t> push_constants)
{
    const SlangPass &pass = preset.passes[pass_index];
    for (const SlangUniform &uniform : pass.uniforms) {
        std::span<uint8_t> block = uniform.block == 1 ? push_constants : ubo;
        switch (uniform.semantic) {
        case FinalViewportSize: put_size(block, uniform.offset, state.viewport); break;
        case OriginalHistorySize: put_size(block, uniform.offset, history_entry(state, uniform.index)); break;
        case PassOutputSize:
        // Both semantics read this frame's pass sizes through pass_output, so index -1 gives the
        // picture.
        case PassFeedbackSize: put_size(block, uniform.offset, pass_output(state, uniform.index)); break;
        // An out-of-range look-up index writes a 1x1 size whose reciprocals are also 1, instead of
        // leaving the member unwritten.
        case UserSize:
            if (uniform.index >= 0 && static_cast<size_t>(uniform.index) < state.lookup_sizes.size())
                put_size(block, uniform.offset, state.lookup_sizes[static_cast<size_t>(uniform.index)]);
            else
                put(block, uniform.offset, std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f});
            break;
        case MVP: {
            // The identity's diagonal sits at indices 0, 5, 10 and 15, which is i * 5.
            // kFullscreenTriangle is already in clip space.
            std::array<float, 16> identity{};
            for (int i = 0; i < 4; i++)
                identity[static_cast<size_t>(i * 5)] = 1.0f;
            put(block, uniform.offset, identity);
            break;
        }
        case FrameCount: {
            uint32_t count = state.frame_count;
            // A frame_count_mod of 0 or below leaves the count whole. Example: frame 1000 with mod
            // 7 writes 6.
            if (pass.frame_count_mod > 0)
                count %= static_cast<uint32_t>(pass.frame_count_mod);
            put(block, uniform.offset, count);
            break;
        }
        case Parameter:
            // An out-of-range parameter index writes nothing.
            if (uniform.index >= 0 && static_cast<size_t>(uniform.index) < preset.parameters.size())
                put(block, uniform.offset, preset.parameters[static_cast<size_t>(uniform.index)].value);
            break;
        // Always 1.
        case FrameDirection: put(block, uniform.offset, int32_t{1}); break;
        // Other semantic values write nothing.
        default: break;
        }
    }
}
