/*
 * Tests for loading `.slangp` presets from real files: per-pass keys, `#reference` chains,
 * textures, parameter merging and overrides, saving and reloading, and refused presets. The
 * `PresetWithShaders` fixture writes two compilable shaders into the scratch folder before each
 * test. Each preset is then written next to them and loaded through `load_preset_file`, which
 * resolves paths, reads the shaders and compiles them.
 */
#include "preset_ini.h"
#include "slang_fixture.h"
#include "slang_preset.h"

namespace {

using SlangPresetTest = SlangFilesTest;

class PresetWithShaders : public SlangFilesTest {
protected:
    // The base `SetUp` must run first, since it creates the scratch folder that `write` puts files
    // in.
    void SetUp() override
    {
        SlangFilesTest::SetUp();
        ShaderSpec first;
        first.prelude =
            "#pragma parameter STRENGTH \"Strength\" 0.5 0.0 1.0 0.05\n"
            "#pragma parameter SHARED \"Shared\" 1.0 0.0 2.0 0.1\n";
        first.push_members = {"float STRENGTH", "float SHARED"};
        write("shaders/first.slang", make_shader(first));
        ShaderSpec second;
        second.prelude =
            "#pragma parameter SHARED \"Shared again\" 9.0 5.0 10.0 1.0\n"
            "#pragma name Named\n";
        write("shaders/second.slang", make_shader(second));
    }
};

TEST_F(PresetWithShaders, PassKeys)
{
    SlangPreset preset;
    // Shader paths are relative to the preset's folder, and quotes around a value are dropped.
    // `scale0` sets both axes, and the expected x scale of 2.0 shows `scale_x0` does not replace
    // it. "yes" reads as true.
    ASSERT_TRUE(preset.load_preset_file(write("presets/two.slangp",
                                              "shaders = 2\n"
                                              "shader0 = ../shaders/first.slang\n"
                                              "shader1 = \"../shaders/second.slang\"\n"
                                              "scale0 = 2.0\nscale_x0 = 3.0\n"
                                              "scale_type1 = viewport\n"
                                              "scale_type_y1 = source\n"
                                              "scale_x1 = 0.5\n"
                                              "alias1 = FromPreset\n"
                                              "filter_linear0 = true\n"
                                              "float_framebuffer1 = yes\n"
                                              "frame_count_mod1 = 4\n"
                                              "wrap_mode0 = clamp_to_edge\n")));
    // With no `name` key, the name is the preset file's stem.
    EXPECT_EQ(preset.name, "two");
    ASSERT_EQ(preset.passes.size(), 2u);
    const SlangPass &a = preset.passes[0];
    const SlangPass &b = preset.passes[1];
    EXPECT_EQ(a.path, path("shaders/first.slang"));
    EXPECT_FLOAT_EQ(a.scale_x, 2.0f);
    EXPECT_FLOAT_EQ(a.scale_y, 2.0f);
    // Without a `scale_type` key both axes stay "undefined".
    EXPECT_EQ(a.scale_type_x, "undefined");
    EXPECT_EQ(a.scale_type_y, "undefined");
    EXPECT_TRUE(a.filter_linear);
    EXPECT_EQ(a.wrap_mode, "clamp_to_edge");
    EXPECT_EQ(b.scale_type_x, "viewport");
    EXPECT_EQ(b.scale_type_y, "source");
    EXPECT_FLOAT_EQ(b.scale_x, 0.5f);
    // The axis-specific keys of pass 1 override `scale_type1`, and `scale_y1` is unset, so it
    // stays at 1.0.
    EXPECT_FLOAT_EQ(b.scale_y, 1.0f);
    EXPECT_EQ(b.alias, "Named");  // the shader's own name wins
    EXPECT_TRUE(b.float_framebuffer);
    EXPECT_FALSE(b.srgb_framebuffer);
    EXPECT_EQ(b.frame_count_mod, 4);
    EXPECT_FALSE(b.vertex_spirv.empty());
    EXPECT_FALSE(b.fragment_spirv.empty());
}

TEST_F(PresetWithShaders, ParametersAndTextures)
{
    write("presets/base.slangp",
          "shaders = 2\nshader0 = ../shaders/first.slang\nshader1 = ../shaders/second.slang\n"
          "lut = images/lut.png\n");
    SlangPreset preset;
    // The `#reference` path is relative to the referencing file. Texture paths are relative to the
    // file that lists them: lut from base.slangp resolves under presets/, and other under
    // presets/user/. The extension is accepted in upper case, and the unknown key and the unknown
    // name in `parameters` are ignored.
    ASSERT_TRUE(preset.load_preset_file(write("presets/user/Mine.SLANGP",
                                              "#reference \"../base.slangp\"\n"
                                              "name = Mine\n"
                                              "textures = \"lut; other;\"\n"
                                              "other = other.png\nother_linear = true\nother_mipmap = 1\n"
                                              "other_wrap_mode = repeat\n"
                                              "STRENGTH = 5000\nSHARED = -1e30\nUNKNOWN = 3\n"
                                              "parameters = \"NOTHING\"\n")));
    EXPECT_EQ(preset.name, "Mine");
    ASSERT_EQ(preset.textures.size(), 2u);
    EXPECT_EQ(preset.textures[0].id, "lut");
    EXPECT_EQ(preset.textures[0].path, path("presets/images/lut.png"));
    EXPECT_FALSE(preset.textures[0].linear);
    EXPECT_EQ(preset.textures[1].id, "other");
    EXPECT_EQ(preset.textures[1].path, path("presets/user/other.png"));
    EXPECT_TRUE(preset.textures[1].linear);
    EXPECT_TRUE(preset.textures[1].mipmap);
    EXPECT_EQ(preset.textures[1].wrap_mode, "repeat");

    ASSERT_EQ(preset.parameters.size(), 2u);
    EXPECT_EQ(preset.parameters[0].id, "STRENGTH");
    // The override of 5000 is clamped to STRENGTH's max of 1.0.
    EXPECT_FLOAT_EQ(preset.parameters[0].value, 1.0f);  // clamped to max
    EXPECT_EQ(preset.parameters[1].id, "SHARED");
    // Where two passes declare the same parameter id, one entry remains and the first pass's
    // description and range are used. So -1e30 is clamped to min 0, not to the second pass's min
    // of 5.
    EXPECT_EQ(preset.parameters[1].description, "Shared");  // first pass wins
    EXPECT_FLOAT_EQ(preset.parameters[1].value, 0.0f);      // clamped to min
    EXPECT_FLOAT_EQ(preset.parameters[1].max, 2.0f);
}

TEST_F(PresetWithShaders, SaveAndLoadAgain)
{
    SlangPreset preset;
    ASSERT_TRUE(preset.load_preset_file(write("a/in.slangp",
                                              "shaders = 2\nshader0 = ../shaders/first.slang\n"
                                              "shader1 = ../shaders/second.slang\n"
                                              "scale_type0 = absolute\nscale0 = 320\n"
                                              "textures = lut\nlut = lut.png\nlut_linear = true\n")));
    // A value with six significant digits checks that saving keeps enough precision to round-trip
    // within 1e-6.
    preset.parameters[0].value = 0.123456f;
    std::string saved = path("b/saved.slangp");
    std::filesystem::create_directories(path("b"));
    ASSERT_TRUE(preset.save_to_file(saved));
    // No ".tmp" file is left next to the saved preset after a successful save.
    EXPECT_FALSE(std::filesystem::exists(saved + ".tmp"));

    SlangPreset again;
    ASSERT_TRUE(again.load_preset_file(saved));
    EXPECT_EQ(again.name, "in");
    ASSERT_EQ(again.passes.size(), preset.passes.size());
    for (size_t i = 0; i < again.passes.size(); i++) {
        EXPECT_EQ(again.passes[i].path, preset.passes[i].path);
        EXPECT_EQ(again.passes[i].alias, preset.passes[i].alias);
        EXPECT_EQ(again.passes[i].scale_type_x, preset.passes[i].scale_type_x);
        EXPECT_FLOAT_EQ(again.passes[i].scale_x, preset.passes[i].scale_x);
    }
    ASSERT_EQ(again.textures.size(), 1u);
    // The saved file sits in another folder, so its texture path must be written so that it still
    // resolves to a/lut.png.
    EXPECT_EQ(again.textures[0].path, path("a/lut.png"));
    EXPECT_TRUE(again.textures[0].linear);
    ASSERT_EQ(again.parameters.size(), 2u);
    EXPECT_NEAR(again.parameters[0].value, 0.123456f, 1e-6);

    // Saving into a folder that does not exist fails.
    EXPECT_FALSE(preset.save_to_file(path("no/such/folder/x.slangp")));
}

TEST_F(PresetWithShaders, BrokenPresetsFail)
{
    // Failing cases cover a missing `shaders` count, a count that is zero, negative or absurdly
    // large, fewer `shaderN` keys than the count, a missing shader file and a missing reference.
    const char *const cases[][2] = {
        {"no shaders key", "shader0 = ../shaders/first.slang\n"},
        {"zero passes", "shaders = 0\n"},
        {"negative passes", "shaders = -3\n"},
        {"absurd pass count", "shaders = 100000000\nshader0 = ../shaders/first.slang\n"},
        {"missing shader key", "shaders = 2\nshader0 = ../shaders/first.slang\n"},
        {"missing shader file", "shaders = 1\nshader0 = ../shaders/none.slang\n"},
        {"missing reference", "#reference \"gone.slangp\"\nshaders = 1\nshader0 = ../shaders/first.slang\n"},
    };
    for (const auto &[name, text] : cases) {
        SCOPED_TRACE(name);
        SlangPreset preset;
        EXPECT_FALSE(preset.load_preset_file(write("presets/bad.slangp", text)));
        // Even after a failed load, no parameters may be left behind in the preset.
        EXPECT_TRUE(preset.parameters.empty());
    }
    SlangPreset preset;
    // A file named like a shader, with a count but no `shader0` key, also fails to load.
    EXPECT_FALSE(preset.load_preset_file(write("presets/single.slang", "shaders = 1\n")));
}

// Twelve passes share one shader file, and each one must still end up with its own fragment
// SPIR-V.
TEST_F(SlangPresetTest, ManyPassesCompileOnABoundedPool)
{
    std::string text = "shaders = 12\n";
    write("pass.slang", make_shader({}));
    for (int i = 0; i < 12; i++)
        text += "shader" + std::to_string(i) + " = pass.slang\n";
    SlangPreset preset;
    ASSERT_TRUE(preset.load_preset_file(write("many.slangp", text)));
    for (const SlangPass &pass : preset.passes)
        EXPECT_FALSE(pass.fragment_spirv.empty());
}

}  // namespace
