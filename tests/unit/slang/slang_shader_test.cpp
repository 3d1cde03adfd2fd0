#include "slang_fixture.h"
#include "slang_shader.h"

namespace {

using SlangShaderTest = SlangFilesTest;

TEST(SlangStages, SplitByStageLines)
{
    struct Case {
        const char *name;
        std::vector<std::string> lines;
        std::vector<uint64_t> stage_lines;
        const char *vertex;
        const char *fragment;
    };
    // Lines before the first recorded stage line go to both stages. A stage line that names
    // "vertex" picks the vertex stage even if it also says "fragment". A line naming neither keeps
    // the current stage.
    const Case cases[] = {
        {"no stage line: both", {"#version 450", "a"}, {}, "#version 450\na\n", "#version 450\na\n"},
        {"shared prelude",
         {"v", "#pragma stage vertex", "x", "#pragma stage fragment", "y"},
         {1, 3},
         "v\nx\n",
         "v\ny\n"},
        {"neither word keeps the target",
         {"#pragma stage vertex", "x", "#pragma stage geometry", "z"},
         {0, 2},
         "x\nz\n",
         ""},
        {"both words count as vertex", {"#pragma stage fragment vertex", "x"}, {0}, "x\n", ""},
        // A "#pragma stage" text that was not recorded is an ordinary line.
        {"unrecorded stage text",
         {"#pragma stage fragment", "x"},
         {},
         "#pragma stage fragment\nx\n",
         "#pragma stage fragment\nx\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SlangPass pass;
        pass.stage_lines = c.stage_lines;
        pass.split_stages(c.lines);
        EXPECT_EQ(pass.vertex_source, c.vertex);
        EXPECT_EQ(pass.fragment_source, c.fragment);
    }
}

TEST_F(SlangShaderTest, PragmasAndIncludes)
{
    write("include/common.inc", "#pragma parameter INNER \"Inner\" 1.0 0.0 2.0\nfloat shared_value;\n");
    std::string main = write("shaders/main.slang",
                             "#version 450\r\n"
                             "#pragma parameter FIRST \"First one\" 0.5 0.0 1.0 0.05\n"
                             "\n"
                             "   #include \"../include/common.inc\"  \n"
                             "#pragma parameter LAST \"Last\" 3 1 5\n"
                             "#pragma name Scaled\n"
                             "#pragma format R16G16B16A16_SFLOAT\n"
                             "#pragma stage vertex\n"
                             "void main() {}\n");
    SlangPass pass;
    pass.alias = "FromPreset";
    std::vector<std::string> lines;
    ASSERT_TRUE(pass.preprocess(main, lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"#version 450\r", "float shared_value;", "#pragma stage vertex",
                                               "void main() {}"}));
    EXPECT_EQ(pass.stage_lines, (std::vector<uint64_t>{2}));
    EXPECT_EQ(pass.alias, "Scaled");
    EXPECT_EQ(pass.format, "R16G16B16A16_SFLOAT");

    ASSERT_EQ(pass.parameters.size(), 3u);
    const ShaderParameter &first = pass.parameters[0];
    EXPECT_EQ(first.id, "FIRST");
    EXPECT_EQ(first.description, "First one");
    EXPECT_FLOAT_EQ(first.value, 0.5f);
    EXPECT_FLOAT_EQ(first.min, 0.0f);
    EXPECT_FLOAT_EQ(first.max, 1.0f);
    EXPECT_FLOAT_EQ(first.step, 0.05f);
    // The expected decimals are 2 for FIRST, written with 0.05. INNER, written as 1.0 and the like
    // with no step, expects 1. LAST, all whole numbers with no step, expects a step of 0 and 0
    // decimals.
    EXPECT_EQ(first.decimals, 2);
    EXPECT_EQ(pass.parameters[1].id, "INNER");
    EXPECT_EQ(pass.parameters[1].decimals, 1);
    EXPECT_EQ(pass.parameters[2].id, "LAST");
    EXPECT_FLOAT_EQ(pass.parameters[2].step, 0.0f);
    EXPECT_EQ(pass.parameters[2].decimals, 0);
}

TEST_F(SlangShaderTest, BadSourcesFailCleanly)
{
    write("loop/a.inc", "#include \"b.inc\"\n");
    write("loop/b.inc", "#include \"a.inc\"\n");
    write("deep/d.inc", "#include \"d.inc\"\n");
    // An empty quoted description counts as no field, so that line has only four fields. 1e999
    // does not fit in a float.
    const char *const cases[][2] = {
        {"missing include", "#include \"nowhere.inc\"\n"},
        {"include without quotes", "#include common.inc\n"},
        {"include of a folder", "#include \"loop\"\n"},
        {"recursive include", "#include \"loop/a.inc\"\n"},
        {"self include", "#include \"deep/d.inc\"\n"},
        {"parameter with four fields", "#pragma parameter P \"P\" 0.5 0.0\n"},
        {"empty description leaves four fields", "#pragma parameter P \"\" 0.5 0.0 1.0\n"},
        {"parameter value not a number", "#pragma parameter P \"P\" half 0.0 1.0\n"},
        {"parameter bound out of range", "#pragma parameter P \"P\" 0.5 0.0 1e999\n"},
    };
    for (const auto &[name, text] : cases) {
        SCOPED_TRACE(name);
        SlangPass pass;
        EXPECT_FALSE(pass.load_file(write("bad.slang", std::string("#version 450\n") + text)));
        // After a failed load, no vertex SPIR-V is left in the pass.
        EXPECT_TRUE(pass.vertex_spirv.empty());
    }
    SlangPass pass;
    EXPECT_FALSE(pass.load_file(path("no-such-file.slang")));
}

// Includes that each include a file many times multiply: 150 x 150 x 1000
// lines would never finish. The read is refused once it has pulled in too
// many files.
TEST_F(SlangShaderTest, FanOutOfIncludesIsBounded)
{
    std::string main, middle, leaf;
    for (int i = 0; i < 150; i++) {
        main += "#include \"inc/a.inc\"\n";
        middle += "#include \"../b.inc\"\n";
    }
    for (int i = 0; i < 1000; i++)
        leaf += "x\n";
    write("inc/a.inc", middle);
    write("b.inc", leaf);
    SlangPass pass;
    std::vector<std::string> lines;
    // 150 includes of a file that includes a 1000-line file 150 times would give 22.5 million
    // lines. The read must fail instead.
    EXPECT_FALSE(pass.preprocess(write("main.slang", main), lines));

    SlangPass twice;
    lines.clear();
    ASSERT_TRUE(twice.preprocess(write("twice.slang", "#include \"b.inc\"\n#include \"b.inc\"\n"), lines));
    // The same file included twice is not treated as recursion: both copies of its 1000 lines are
    // kept.
    EXPECT_EQ(lines.size(), 2000u);
}

TEST_F(SlangShaderTest, CompilesBothStagesToSpirv)
{
    SlangPass pass;
    ASSERT_TRUE(pass.load_file(write("good.slang", make_shader({}))));
    ASSERT_FALSE(pass.vertex_spirv.empty());
    ASSERT_FALSE(pass.fragment_spirv.empty());
    // The first word of each SPIR-V module must be the SPIR-V magic number.
    EXPECT_EQ(pass.vertex_spirv[0], 0x07230203u);
    EXPECT_EQ(pass.fragment_spirv[0], 0x07230203u);

    SlangPass broken;
    std::string text = make_shader({}) + "this is not glsl;\n";
    // The bad text comes after the fragment stage line, so the vertex stage compiles and the
    // fragment stage fails. The load still reports failure.
    EXPECT_FALSE(broken.load_file(write("broken.slang", text)));
    EXPECT_FALSE(broken.vertex_spirv.empty());
    EXPECT_TRUE(broken.fragment_spirv.empty());

    // A compile error yields an empty word vector.
    EXPECT_TRUE(compile_glsl_to_spirv("#version 450\nvoid main() { undeclared(); }\n", "vertex").empty());
}

}  // namespace
