// A scratch folder per test and a generator of small slang shaders.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class SlangFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ =
            std::filesystem::temp_directory_path() / ("corvid-slang-" + std::to_string(getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Writes a file below the scratch folder and returns its full path.
    std::string write(const std::string &relative, const std::string &text)
    {
        std::filesystem::path path = dir_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    std::string path(const std::string &relative) const { return (dir_ / relative).string(); }

    std::filesystem::path dir_;
};

// A complete two-stage shader: push-constant members, UBO members (MVP is
// always there, so the vertex stage compiles) and fragment samplers, each
// used so that the compiler keeps it.
struct ShaderSpec {
    std::vector<std::string> push_members;  // "vec4 SourceSize"
    std::vector<std::string> ubo_members;   // after "mat4 MVP"
    std::vector<std::string> samplers = {"Source"};
    std::string prelude;  // pragmas before the version line
    int ubo_binding = 0;
    bool ubo_in_fragment = true;
};

inline std::string make_shader(const ShaderSpec &spec)
{
    std::string ubo =
        "layout(std140, set = 0, binding = " + std::to_string(spec.ubo_binding) + ") uniform UBO {\n  mat4 MVP;\n";
    for (const std::string &member : spec.ubo_members)
        ubo += "  " + member + ";\n";
    ubo += "} global;\n";
    std::string push;
    if (!spec.push_members.empty()) {
        push = "layout(push_constant) uniform Push {\n";
        for (const std::string &member : spec.push_members)
            push += "  " + member + ";\n";
        push += "} params;\n";
    }
    std::string text = spec.prelude + "#version 450\n" + push;
    if (spec.ubo_in_fragment)
        text += ubo;
    text += "#pragma stage vertex\n";
    if (!spec.ubo_in_fragment)
        text += ubo;
    text +=
        "layout(location = 0) in vec4 Position;\n"
        "layout(location = 1) in vec2 TexCoord;\n"
        "layout(location = 0) out vec2 vTexCoord;\n"
        "void main() { gl_Position = global.MVP * Position; vTexCoord = TexCoord; }\n"
        "#pragma stage fragment\n"
        "layout(location = 0) in vec2 vTexCoord;\n"
        "layout(location = 0) out vec4 FragColor;\n";
    std::string sum = "vec4(0.0)";
    for (size_t i = 0; i < spec.samplers.size(); i++) {
        text +=
            "layout(set = 0, binding = " + std::to_string(i + 2) + ") uniform sampler2D " + spec.samplers[i] + ";\n";
        sum += " + texture(" + spec.samplers[i] + ", vTexCoord)";
    }
    text += "void main() { FragColor = " + sum + "; }\n";
    return text;
}
