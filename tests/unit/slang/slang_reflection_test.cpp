/*
 * Tests for `introspect`, which reads the compiled SPIR-V of each pass and binds every
 * uniform-block member and sampler to a semantic and index. It also derives the preset-wide
 * history depth and feedback flags, and refuses shaders whose names or bindings it cannot resolve.
 * The fixture writes shaders from `ShaderSpec`s, loads a preset of them and finds reflected
 * uniforms by block and offset. In these tests block 1 is the push-constant block and block 0 the
 * UBO.
 */
#include "slang_fixture.h"
#include "slang_preset.h"

#include <algorithm>

namespace {

class SlangReflectionTest : public SlangFilesTest {
protected:
    // Writes one shader per spec and loads a preset of them, with the given
    // extra preset lines; aliases come from the preset.
    bool load(const std::vector<ShaderSpec> &shaders, const std::string &extra = "")
    {
        // Extra preset lines go right after the count and before the `shaderN` keys.
        std::string text = "shaders = " + std::to_string(shaders.size()) + "\n" + extra;
        for (size_t i = 0; i < shaders.size(); i++) {
            std::string name = "pass" + std::to_string(i) + ".slang";
            write(name, make_shader(shaders[i]));
            text += "shader" + std::to_string(i) + " = " + name + "\n";
        }
        return preset.load_preset_file(write("test.slangp", text));
    }

    // Returns the reflected uniform at this block and byte offset, or null when introspection did
    // not record one there.
    static const SlangUniform *find(const SlangPass &pass, int32_t block, uint64_t offset)
    {
        auto it = std::find_if(pass.uniforms.begin(), pass.uniforms.end(),
                               [&](const SlangUniform &u) { return u.block == block && u.offset == offset; });
        return it == pass.uniforms.end() ? nullptr : &*it;
    }

    SlangPreset preset;
};

TEST_F(SlangReflectionTest, BlockMembersAndSamplers)
{
    ShaderSpec spec;
    spec.prelude = "#pragma parameter Strength \"Strength\" 0.5 0.0 1.0 0.05\n";
    spec.push_members = {"vec4 SourceSize", "vec4 OriginalSize", "uint FrameCount", "float Strength", "float NotKnown"};
    spec.ubo_members = {"vec4 OutputSize", "vec4 lutSize"};
    spec.samplers = {"Source", "Original", "lut"};
    spec.ubo_binding = 1;
    // `introspect` needs a loaded preset with SPIR-V, so `load` runs first, and the texture id
    // "lut" makes `lutSize` and the `lut` sampler resolvable.
    ASSERT_TRUE(load({spec}, "textures = lut\nlut = lut.png\n"));
    ASSERT_TRUE(preset.introspect());

    const SlangPass &pass = preset.passes[0];
    // Push: two vec4 (32 bytes) and three 4-byte scalars give 44. UBO: mat4 MVP (64) and two vec4
    // (32) give 96.
    EXPECT_EQ(pass.push_constant_size, 44u);
    EXPECT_EQ(pass.ubo_size, 96u);
    EXPECT_EQ(pass.ubo_binding, 1u);
    struct Expected {
        int32_t block;
        uint64_t offset;
        int32_t semantic;
        int32_t index;
    };
    // Pass 0 has no earlier pass, so both SourceSize and OriginalSize map to the input picture
    // (index -1). `lutSize` maps to `UserSize` for texture 0.
    const Expected expected[] = {
        {1, 0, PassOutputSize, -1},   // SourceSize in pass 0 is the input picture
        {1, 16, PassOutputSize, -1},  // OriginalSize
        {1, 32, FrameCount, 0},      {1, 36, Parameter, 0}, {0, 0, MVP, 0}, {0, 64, PassOutputSize, 0},  // OutputSize
        {0, 80, UserSize, 0},
    };
    for (const Expected &e : expected) {
        const SlangUniform *u = find(pass, e.block, e.offset);
        ASSERT_NE(u, nullptr) << e.block << ":" << e.offset;
        EXPECT_EQ(u->semantic, e.semantic) << e.offset;
        // For `FrameCount` and `MVP` the index is not compared.
        if (e.semantic != FrameCount && e.semantic != MVP) {
            EXPECT_EQ(u->index, e.index) << e.offset;
        }
    }
    EXPECT_EQ(find(pass, 1, 40), nullptr);  // NotKnown is left out
    // MVP is declared in both stages but stored once.
    EXPECT_EQ(std::count_if(pass.uniforms.begin(), pass.uniforms.end(),
                            [](const SlangUniform &u) { return u.semantic == MVP; }),
              1);

    ASSERT_EQ(pass.samplers.size(), 3u);
    EXPECT_EQ(pass.samplers[0].semantic, PassOutput);
    EXPECT_EQ(pass.samplers[0].index, -1);
    // `make_shader` binds sampler i at binding i + 2, so Source gets 2 and the third sampler, lut,
    // gets 4.
    EXPECT_EQ(pass.samplers[0].binding, 2);
    EXPECT_EQ(pass.samplers[2].semantic, User);
    EXPECT_EQ(pass.samplers[2].binding, 4);
    // With no history or feedback samplers, the depth stays 0 and `uses_feedback` stays false.
    EXPECT_EQ(preset.history_depth, 0);
    EXPECT_FALSE(preset.uses_feedback);
}

TEST_F(SlangReflectionTest, PassPositionsHistoryAndFeedback)
{
    ShaderSpec first;
    first.samplers = {"Source", "OriginalHistory1"};
    ShaderSpec middle;
    middle.samplers = {"Source", "OriginalHistory4"};
    ShaderSpec third;
    third.samplers = {"Source", "PassOutput0"};
    third.push_members = {"vec4 SourceSize", "vec4 OutputSize"};
    ShaderSpec last;
    last.samplers = {"Source", "finalFeedback", "first"};
    last.push_members = {"vec4 OutputSize", "vec4 firstSize", "vec4 PassFeedbackSize3"};
    // Aliases make "first" mean pass 0 and "finalFeedback" mean the feedback of pass 3. The
    // deepest history sampler, `OriginalHistory4`, sets the depth to 4.
    ASSERT_TRUE(load({first, middle, third, last}, "alias0 = first\nalias3 = final\n"));
    ASSERT_TRUE(preset.introspect());

    EXPECT_EQ(preset.history_depth, 4);
    EXPECT_TRUE(preset.uses_feedback);
    // `last_pass_feedback` is set because the pass read as feedback, pass 3, is the last pass.
    EXPECT_TRUE(preset.last_pass_feedback);

    const SlangPass &p2 = preset.passes[2];
    EXPECT_EQ(p2.samplers[0].index, 1);  // Source of pass 2 is pass 1
    EXPECT_EQ(p2.samplers[1].semantic, PassOutput);
    EXPECT_EQ(p2.samplers[1].index, 0);
    // In pass 2, SourceSize points at pass 1 and OutputSize at pass 2 itself.
    EXPECT_EQ(find(p2, 1, 0)->index, 1);
    EXPECT_EQ(find(p2, 1, 16)->index, 2);

    const SlangPass &p3 = preset.passes[3];
    EXPECT_EQ(find(p3, 1, 0)->index, 3);  // OutputSize in pass 3
    EXPECT_EQ(p3.samplers[1].semantic, PassFeedback);
    EXPECT_EQ(p3.samplers[1].index, 3);
    EXPECT_EQ(p3.samplers[2].semantic, PassOutput);
    EXPECT_EQ(p3.samplers[2].index, 0);
    EXPECT_EQ(find(p3, 1, 16)->semantic, PassOutputSize);
    // The alias size name "firstSize" resolves like "PassOutputSize0".
    EXPECT_EQ(find(p3, 1, 16)->index, 0);
    EXPECT_EQ(find(p3, 1, 32)->semantic, PassFeedbackSize);
    EXPECT_EQ(find(p3, 1, 32)->index, 3);
}

// A uniform block that only the vertex stage declares keeps its size.
TEST_F(SlangReflectionTest, VertexOnlyBlockKeepsItsSize)
{
    ShaderSpec spec;
    spec.ubo_in_fragment = false;
    spec.ubo_members = {"vec4 OutputSize"};
    ASSERT_TRUE(load({spec}));
    ASSERT_TRUE(preset.introspect());
    // The UBO is declared only in the vertex stage, yet its size is still 64 for MVP plus 16 for
    // OutputSize, 80 in all.
    EXPECT_EQ(preset.passes[0].ubo_size, 80u);
}

TEST_F(SlangReflectionTest, FatalShaders)
{
    struct Case {
        const char *name;
        ShaderSpec spec;
    };
    ShaderSpec unknown_sampler;
    unknown_sampler.samplers = {"Source", "Mystery"};
    ShaderSpec no_sampler;
    no_sampler.samplers = {};
    ShaderSpec bare_pass_output;
    bare_pass_output.samplers = {"PassOutput"};
    ShaderSpec huge_index;
    huge_index.samplers = {"PassOutput99999999999"};
    // Each shader compiles and loads, but `introspect` must refuse it: for a sampler name with no
    // meaning, for no sampler at all, for `PassOutput` with no number, and for an index that does
    // not fit in 32 bits.
    for (const Case &c :
         {Case{"unknown sampler", unknown_sampler}, Case{"no sampler", no_sampler},
          Case{"PassOutput without a number", bare_pass_output}, Case{"index beyond 32 bits", huge_index}}) {
        SCOPED_TRACE(c.name);
        preset = SlangPreset();
        ASSERT_TRUE(load({c.spec}));
        EXPECT_FALSE(preset.introspect());
    }

    // A sampled image in the vertex stage.
    std::string text = make_shader({});
    text.insert(text.find("#pragma stage vertex\n") + 21, "layout(set = 0, binding = 9) uniform sampler2D Source2;\n");
    preset = SlangPreset();
    write("vs.slang", text);
    ASSERT_TRUE(preset.load_preset_file(write("vs.slangp", "shaders = 1\nshader0 = vs.slang\n")));
    EXPECT_FALSE(preset.introspect());
}

TEST(SlangNameMatching, IndexedAndSizeNames)
{
    struct Case {
        const char *name;
        const char *prefix;
        bool size_name;
        bool matches;
        int32_t index;  // -100: not written
    };
    // `match_indexed_name` needs digits right after the prefix and nothing after them.
    // `match_size_name` needs the prefix plus "Size"; a number after that is optional, may carry a
    // minus sign and may be followed by other text. A bare "Size" still matches but writes no
    // index. Numbers beyond 32 bits fail both.
    const Case cases[] = {
        {"PassOutput12", "PassOutput", false, true, 12},
        {"PassOutput", "PassOutput", false, false, -100},
        {"PassOutput1x", "PassOutput", false, false, -100},
        {"PassOutput99999999999", "PassOutput", false, false, -100},
        {"UserSize3", "User", true, true, 3},
        {"UserSize", "User", true, true, -100},
        {"UserSize2abc", "User", true, true, 2},
        {"UserSizeX", "User", true, false, -100},
        {"UserSize-1", "User", true, true, -1},
        {"UserSize99999999999", "User", true, false, -100},
        {"Use", "User", true, false, -100},
        {"UserSiz", "User", true, false, -100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int32_t index = -100;
        bool matched =
            c.size_name ? match_size_name(c.name, c.prefix, index) : match_indexed_name(c.name, c.prefix, index);
        EXPECT_EQ(matched, c.matches);
        if (c.matches) {
            EXPECT_EQ(index, c.index);
        }
    }

    SlangPreset preset;
    preset.parameters.push_back(ShaderParameter{"", "GammaSize", 0, 1, 0.5f, 0, 0});
    int32_t semantic = -1, index = -1;
    // A parameter's id is matched as a parameter even though it ends in "Size" and fits no size
    // rule. An unknown name matches nothing.
    ASSERT_TRUE(preset.match_buffer_semantic("GammaSize", 0, semantic, index));  // a size name that fits no rule
    EXPECT_EQ(semantic, Parameter);
    EXPECT_FALSE(preset.match_buffer_semantic("Nothing", 0, semantic, index));
}

}  // namespace
