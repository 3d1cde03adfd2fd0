/*
 * Compiles GLSL source text to SPIR-V words with glslang, running the library's process-wide
 * set-up once. The source is parsed and then linked as a one-shader program. On a parse or link
 * failure the info log is printed and an empty vector is returned.
 */
#include "vulkan_glsl.h"

#include <cstdio>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <mutex>

std::vector<uint32_t> compile_glsl_to_spirv(const std::string &source, const std::string &stage)
{
    static std::once_flag initialised;
    // call_once makes the set-up run a single time even when several threads compile their first
    // shader at once.
    std::call_once(initialised, [] { glslang::InitializeProcess(); });

    // Only the exact string "vertex" selects the vertex stage; any other string, misspellings
    // included, compiles as a fragment shader.
    const EShLanguage language = stage == "vertex" ? EShLangVertex : EShLangFragment;
    glslang::TShader shader(language);
    const char *text = source.c_str();
    shader.setStrings(&text, 1);
    shader.setEnvInput(glslang::EShSourceGlsl, language, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    const auto messages = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules);
    // 100 is the GLSL version assumed when the source has no #version line; false turns off
    // forward-compatible mode.
    if (!shader.parse(GetDefaultResources(), 100, false, messages)) {
        std::printf("%s\n", shader.getInfoLog());
        return {};
    }
    glslang::TProgram program;
    program.addShader(&shader);
    if (!program.link(messages)) {
        std::printf("%s\n", program.getInfoLog());
        return {};
    }
    std::vector<uint32_t> spirv;
    // The intermediate is read only after a successful link.
    glslang::GlslangToSpv(*program.getIntermediate(language), spirv);
    return spirv;
}
