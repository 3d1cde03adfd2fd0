/*
 * Translates one slang stage's SPIR-V into desktop GLSL with SPIRV-Cross, and picks the GLSL
 * version for a context. Failures come back as false with the message in error, both the
 * block-count check and any std::exception thrown by SPIRV-Cross, so callers never see an
 * exception.
 */
#include "slang_glsl.h"

#include <exception>

#include <spirv_glsl.hpp>

int slang_glsl_target_version(int gl_version_number)
{
    int version = gl_version_number * 10;
    // Examples: 3.0 gives 300, which becomes 150; 2.1 gives 210, which becomes 150; 3.3 and 4.5
    // keep 330 and 450.
    return version > 150 && version < 330 ? 150 : version;
}

bool translate_spirv_to_glsl(const std::vector<uint32_t> &spirv, bool fragment, int glsl_version, std::string &glsl,
                             std::string &error)
{
    try {
        spirv_cross::CompilerGLSL compiler(spirv);
        spirv_cross::ShaderResources resources = compiler.get_shader_resources();
        if (resources.uniform_buffers.size() > 1 || resources.push_constant_buffers.size() > 1) {
            error = "slang shader doesn't comply with spec:\n Too many UBOs or push constant buffers.";
            return false;
        }
        if (fragment) {
            // The fragment position is the built-in one on OpenGL.
            for (const spirv_cross::Resource &input : resources.stage_inputs) {
                // The input is marked as remapped and renamed, so the output uses the built-in
                // instead of declaring its own input.
                if (compiler.get_name(input.id) == "FragCoord") {
                    compiler.set_remapped_variable_state(input.id, true);
                    compiler.set_name(input.id, "gl_FragCoord");
                }
            }
        }
        spirv_cross::CompilerGLSL::Options options = compiler.get_common_options();
        options.version = static_cast<uint32_t>(glsl_version);
        // Desktop GLSL without Vulkan semantics, so blocks come out in OpenGL form.
        options.es = false;
        options.vulkan_semantics = false;
        compiler.set_common_options(options);
        glsl = compiler.compile();
        return true;
    } catch (const std::exception &failure) {
        error = failure.what();
        return false;
    }
}
