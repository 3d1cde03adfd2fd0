/*
 * Unit tests for the pure helpers behind a slang shader chain, run on hand-built presets with no
 * files or GPU involved. They check how a pass's format string and wrap mode map to Vulkan enums,
 * and how per-pass target sizes flow from the input picture through each pass to the viewport.
 * They also check how sampler references are bounds-checked against the passes, textures and
 * history depth of a preset. Finally they check how `write_pass_uniforms` packs each semantic into
 * the uniform and push-constant byte blocks from a `SlangFrameState` that holds sizes from
 * `compute_pass_sizes`.
 */
#include "slang_chain_logic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Builds a pass that differs from a default `SlangPass` only in its per-axis scale types and
// factors, so each size case names just what it tests.
SlangPass scaled(const char *type_x, float x, const char *type_y, float y)
{
    SlangPass pass;
    pass.scale_type_x = type_x;
    pass.scale_type_y = type_y;
    pass.scale_x = x;
    pass.scale_y = y;
    return pass;
}

TEST(SlangChainLogic, FormatsAndAddressModes)
{
    struct Case {
        const char *format;
        bool float_fb, srgb_fb;
        VkFormat expected;
    };
    // An explicit format name is matched exactly, so the lowercase spelling and an unknown name
    // both fall back to B8G8R8A8_UNORM. With no name, `float_framebuffer` wins over
    // `srgb_framebuffer` when both are set, and sRGB alone picks B8G8R8A8_SRGB.
    const Case cases[] = {
        {"R16G16B16A16_SFLOAT", false, false, VK_FORMAT_R16G16B16A16_SFLOAT},
        {"R8G8B8A8_SRGB", true, false, VK_FORMAT_R8G8B8A8_SRGB},
        {"r16g16b16a16_sfloat", false, false, VK_FORMAT_B8G8R8A8_UNORM},
        {"", true, true, VK_FORMAT_R32G32B32A32_SFLOAT},
        {"", false, true, VK_FORMAT_B8G8R8A8_SRGB},
        {"BOGUS", false, false, VK_FORMAT_B8G8R8A8_UNORM},
    };
    for (const Case &c : cases) {
        SlangPass pass;
        pass.format = c.format;
        pass.float_framebuffer = c.float_fb;
        pass.srgb_framebuffer = c.srgb_fb;
        EXPECT_EQ(slang_pass_format(pass), c.expected) << c.format;
    }
    EXPECT_EQ(address_mode_from_wrap_mode("clamp_to_edge"), VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE);
    EXPECT_EQ(address_mode_from_wrap_mode("repeat"), VK_SAMPLER_ADDRESS_MODE_REPEAT);
    EXPECT_EQ(address_mode_from_wrap_mode("mirrored_repeat"), VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT);
    EXPECT_EQ(address_mode_from_wrap_mode("clamp_to_border"), VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER);
    // An empty wrap mode gets the same address mode as "clamp_to_border".
    EXPECT_EQ(address_mode_from_wrap_mode(""), VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER);
}

TEST(SlangChainLogic, PassSizes)
{
    struct Case {
        const char *name;
        SlangPass first;
        SlangSize expected;
    };
    // Input is 256x224 and viewport 1280x960. For example, 256 x 0.3 = 76.8 is truncated to 76,
    // not rounded. The "absolute" case expects 224 for its "undefined" y axis with factor 1. Zero,
    // negative and NaN results become 1, and results that are too large stop at `kMaxTargetSize`.
    const Case cases[] = {
        {"source x2", scaled("source", 2.0f, "source", 2.0f), {512, 448}},
        {"viewport half", scaled("viewport", 0.5f, "viewport", 0.5f), {640, 480}},
        {"absolute", scaled("absolute", 320.0f, "undefined", 1.0f), {320, 224}},
        {"truncated", scaled("source", 0.3f, "source", 1.0f), {76, 224}},
        {"zero and negative clamp to 1", scaled("source", 0.0f, "absolute", -50.0f), {1, 1}},
        {"huge clamps", scaled("absolute", 1e30f, "viewport", 1e9f), {kMaxTargetSize, kMaxTargetSize}},
        {"not a number", scaled("source", std::nanf(""), "source", 1.0f), {1, 224}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SlangPreset preset;
        // The second pass asks for 4x its source but is the last pass, so the test expects the
        // viewport size for it whatever its scale.
        preset.passes = {c.first, scaled("source", 4.0f, "source", 4.0f)};
        std::vector<SlangPassSize> sizes = compute_pass_sizes(preset, {256, 224}, {1280, 960});
        ASSERT_EQ(sizes.size(), 2u);
        EXPECT_EQ(sizes[0].input, (SlangSize{256, 224}));
        EXPECT_EQ(sizes[0].output, c.expected);
        EXPECT_EQ(sizes[1].input, c.expected);
        EXPECT_EQ(sizes[1].output, (SlangSize{1280, 960}));  // the last pass fills the viewport
    }
    SlangPreset single;
    single.passes = {scaled("source", 2.0f, "source", 2.0f)};
    // Even the last pass, which takes the viewport's size, gets a width of at least 1 when the
    // viewport width is 0.
    EXPECT_EQ(compute_pass_sizes(single, {256, 224}, {0, 600})[0].output, (SlangSize{1, 600}));
}

TEST(SlangChainLogic, HistoryDepthAndIndexChecks)
{
    SlangPreset preset;
    // An untouched preset yields a chain depth of 3, an explicit depth is used as is, and a huge
    // one is capped at `kMaxHistoryDepth`.
    EXPECT_EQ(chain_history_depth(preset), 3);
    preset.history_depth = 5;
    EXPECT_EQ(chain_history_depth(preset), 5);
    preset.history_depth = 100000;
    EXPECT_EQ(chain_history_depth(preset), kMaxHistoryDepth);

    struct Case {
        const char *name;
        int pass;
        SlangSampler sampler;
        bool ok;
    };
    // Each case puts one sampler {semantic, index, binding} on a two-pass preset with one look-up
    // texture. `PassOutput` -1 is the chain's input. A pass may read only earlier passes, while
    // feedback may name any existing pass, the last included. User indices must be below the
    // texture count. History may go past the default depth of 3, up to `kMaxHistoryDepth`. An
    // unknown semantic number is refused.
    const Case cases[] = {
        {"source of pass 0", 0, {PassOutput, -1, 1}, true},
        {"earlier pass", 1, {PassOutput, 0, 1}, true},
        {"own output", 1, {PassOutput, 1, 1}, false},
        {"later pass", 0, {PassOutput, 1, 1}, false},
        {"feedback of last", 0, {PassFeedback, 1, 1}, true},
        {"feedback beyond", 0, {PassFeedback, 2, 1}, false},
        {"texture", 0, {User, 0, 1}, true},
        {"missing texture", 0, {User, 1, 1}, false},
        {"history", 0, {OriginalHistory, 7, 1}, true},
        {"history too deep", 0, {OriginalHistory, kMaxHistoryDepth + 1, 1}, false},
        {"unknown meaning", 0, {42, 0, 1}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SlangPreset p;
        p.passes.resize(2);
        p.textures.resize(1);
        // The cast turns the case's int pass number into a `size_t` for indexing; every case uses
        // pass 0 or 1.
        p.passes[static_cast<size_t>(c.pass)].samplers = {c.sampler};
        EXPECT_EQ(validate_preset_indices(p), c.ok);
    }
}

TEST(SlangChainLogic, UniformValues)
{
    SlangPreset preset;
    preset.passes.resize(2);
    preset.parameters.push_back(ShaderParameter{"", "Strength", 0, 1, 0.25f, 0, 0});
    SlangPass &pass = preset.passes[1];
    pass.frame_count_mod = 100;
    // Entries are {block, offset, semantic, index}: block 0 is the 128-byte UBO and block 1 the
    // 32-byte push block. Size semantics write a vec4 of width, height, 1/width and 1/height.
    pass.uniforms = {
        {0, 0, MVP, 0},
        {0, 64, PassOutputSize, -1},
        {0, 80, PassOutputSize, 0},
        {0, 96, UserSize, 3},
        {0, 112, OriginalHistorySize, 7},
        {1, 0, FrameCount, 0},
        {1, 4, FrameDirection, 0},
        {1, 8, Parameter, 0},
        {1, 12, Parameter, 5},  // no such parameter: left alone
        {1, 16, FinalViewportSize, 0},
        {1, 20, MVP, 0},  // does not fit the block: skipped
    };
    SlangFrameState state;
    state.picture = {256, 224};
    state.viewport = {1280, 960};
    state.history = {{256, 224}, {128, 112}};
    // The pass sizes come from the real size helper, so pass 0, a default pass, gets the 1-pixel
    // target noted below.
    state.passes = compute_pass_sizes(preset, state.picture, state.viewport);
    state.lookup_sizes = {{64, 64}, {32, 32}};
    state.frame_count = 199;

    // Both blocks start filled with 0xEE so that bytes the writer leaves alone can be told apart
    // from written zeros.
    std::vector<uint8_t> ubo(128, 0xEE), push(32, 0xEE);
    write_pass_uniforms(preset, 1, state, ubo, push);
    // The reads go through `memcpy`, which copies the 4 bytes into a typed value without an
    // unaligned or type-punned pointer read.
    auto f = [](const std::vector<uint8_t> &block, size_t offset) {
        float v;
        std::memcpy(&v, block.data() + offset, 4);
        return v;
    };
    auto u = [](const std::vector<uint8_t> &block, size_t offset) {
        uint32_t v;
        std::memcpy(&v, block.data() + offset, 4);
        return v;
    };
    // An identity matrix: of the 16 floats in MVP, exactly the diagonal ones (indices 0, 5, 10 and
    // 15, where i % 5 == 0) are 1.
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(f(ubo, 4 * i), i % 5 == 0 ? 1.0f : 0.0f) << i;
    EXPECT_EQ(f(ubo, 64), 256.0f);
    EXPECT_EQ(f(ubo, 68), 224.0f);
    EXPECT_FLOAT_EQ(f(ubo, 72), 1.0f / 256);
    EXPECT_EQ(f(ubo, 80), 1.0f);  // pass 0 scales by 0: its target is still 1 pixel
    // The test expects width 1 at offset 96 and 1/height 1 at offset 108, not the size of either
    // real look-up texture.
    EXPECT_EQ(f(ubo, 96), 1.0f);  // look-up texture 3 of 2
    EXPECT_EQ(f(ubo, 108), 1.0f);
    EXPECT_EQ(f(ubo, 112), 128.0f);  // history 7 of 2 binds the oldest
    EXPECT_EQ(u(push, 0), 99u);      // 199 mod 100
    // `FrameDirection` is expected to be 1 here.
    EXPECT_EQ(u(push, 4), 1u);
    EXPECT_EQ(f(push, 8), 0.25f);
    // The bytes of the missing parameter keep the 0xEE fill.
    EXPECT_EQ(u(push, 12), 0xEEEEEEEEu);
    EXPECT_EQ(f(push, 16), 1280.0f);
    EXPECT_EQ(f(push, 20), 960.0f);
    // `FinalViewportSize` is the viewport, 1280x960, written as a vec4 from offset 16.
    EXPECT_EQ(f(push, 24), 1.0f / 1280);
}

}  // namespace
