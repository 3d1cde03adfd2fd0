// Slang stages translated back to desktop GLSL for the OpenGL chain.
#include <gtest/gtest.h>

#include "slang_glsl.h"
#include "slang_shader.h"

namespace {

// A fragment stage that uses a push-constant block, a UBO and a sampler, and takes an input named
// `FragCoord`. The final sum uses all of them so none is dropped when compiling.
const char *const kFragment = R"(#version 450
layout(push_constant) uniform Push { vec4 SourceSize; } params;
layout(std140, set = 0, binding = 0) uniform UBO { mat4 MVP; float Strength; } global;
layout(location = 0) in vec2 vTexCoord;
layout(location = 1) in vec4 FragCoord;
layout(location = 0) out vec4 FragColor;
layout(set = 0, binding = 2) uniform sampler2D Source;
void main() { FragColor = texture(Source, vTexCoord) * params.SourceSize * global.Strength + FragCoord; }
)";

}  // namespace

TEST(SlangGlslTest, TargetVersionFollowsTheContext)
{
    // Pairs of {context version x10, expected GLSL version}: 4.6 maps to 460 and 3.3 to 330, every
    // context from 1.5 to 3.2 maps to 150, and 1.0 maps to 100.
    const std::pair<int, int> cases[] = {{46, 460}, {33, 330}, {32, 150}, {30, 150}, {21, 150}, {15, 150}, {10, 100}};
    for (auto [context, glsl] : cases)
        EXPECT_EQ(slang_glsl_target_version(context), glsl) << context;
}

TEST(SlangGlslTest, PushConstantsBecomePlainUniformsAndFragCoordTheBuiltIn)
{
    std::vector<uint32_t> spirv = compile_glsl_to_spirv(kFragment, "fragment");
    ASSERT_FALSE(spirv.empty());
    std::string glsl, error;
    // The second argument says whether this is the fragment stage. The `rfind` at position 0
    // checks that the output starts with the version line.
    ASSERT_TRUE(translate_spirv_to_glsl(spirv, true, 330, glsl, error)) << error;
    EXPECT_EQ(glsl.rfind("#version 330", 0), 0u) << glsl;
    EXPECT_NE(glsl.find("uniform Push params;"), std::string::npos) << glsl;
    EXPECT_EQ(glsl.find("push_constant"), std::string::npos) << glsl;
    EXPECT_NE(glsl.find("uniform UBO"), std::string::npos) << glsl;
    EXPECT_NE(glsl.find("gl_FragCoord"), std::string::npos) << glsl;
    EXPECT_EQ(glsl.find("in vec4 FragCoord"), std::string::npos) << glsl;

    // Only the fragment stage renames it.
    ASSERT_TRUE(translate_spirv_to_glsl(spirv, false, 330, glsl, error)) << error;
    // As a vertex stage the same SPIR-V keeps `FragCoord` as an ordinary input.
    EXPECT_EQ(glsl.find("gl_FragCoord"), std::string::npos);
}

TEST(SlangGlslTest, TwoUniformBlocksAreRefused)
{
    std::string source = kFragment;
    // Replaces the 13 characters of "void main() {" with a second UBO at binding 1 plus a main
    // that reads it, so the compiler keeps the extra block.
    source.replace(source.find("void main() {"), 13,
                   "layout(std140, set = 0, binding = 1) uniform Other { vec4 x; } other;\n"
                   "void main() { FragColor = other.x;");
    std::vector<uint32_t> spirv = compile_glsl_to_spirv(source, "fragment");
    ASSERT_FALSE(spirv.empty());
    std::string glsl, error;
    EXPECT_FALSE(translate_spirv_to_glsl(spirv, true, 450, glsl, error));
    EXPECT_EQ(error, "slang shader doesn't comply with spec:\n Too many UBOs or push constant buffers.");
    // Two words, the SPIR-V magic number and a version, and no module behind them: the translator
    // must fail and set an error message.
    EXPECT_FALSE(translate_spirv_to_glsl({0x07230203u, 1u}, true, 450, glsl, error));
    EXPECT_FALSE(error.empty());
}
