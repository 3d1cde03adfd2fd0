// Reflection of a loaded preset's SPIR-V: block members and sampled images
// are given their meaning by name, and the preset learns how much history
// and feedback the chain must keep.
#include "slang_preset.h"

#include "preset_ini.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>

#include <spirv_cross/spirv_glsl.hpp>

namespace {

// True for an empty string, so callers must check for at least one character first.
bool all_digits(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// Adds the members of one block, dropping those already recorded by the
// other stage.
void add_block_members(SlangPreset &preset, SlangPass &pass, int pass_position, spirv_cross::Compiler &compiler,
                       const spirv_cross::Resource &block, int32_t block_kind, const char *failure_format)
{
    const spirv_cross::SPIRType &type = compiler.get_type(block.base_type_id);
    // Every member of the block is tried in turn.
    for (uint32_t member = 0; member < type.member_types.size(); member++) {
        const std::string &name = compiler.get_member_name(block.base_type_id, member);
        SlangUniform uniform;
        uniform.block = block_kind;
        // The offset is taken from the SPIR-V layout, which is where write_pass_uniforms writes
        // the value.
        uniform.offset = compiler.type_struct_member_offset(type, member);
        // A member with no known meaning is reported and skipped, but the stage still succeeds.
        if (!preset.match_buffer_semantic(name, pass_position, uniform.semantic, uniform.index)) {
            printf(failure_format, pass.path.c_str(), name.c_str());
            continue;
        }
        if (std::find(pass.uniforms.begin(), pass.uniforms.end(), uniform) == pass.uniforms.end())
            pass.uniforms.push_back(uniform);
    }
}

}  // namespace

bool match_indexed_name(const std::string &name, const std::string &prefix, int32_t &index)
{
    // The size test requires at least one character after the prefix. Example: "PassOutput2" gives
    // 2, while "PassOutput" and "PassOutputSize" do not match.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    std::string_view digits = std::string_view(name).substr(prefix.size());
    if (!all_digits(digits))
        return false;
    // More digits than an index can hold: no such pass or frame.
    return parse_int_prefix(digits, index);
}

bool match_size_name(const std::string &name, const std::string &prefix, int32_t &index)
{
    // The second compare is reached only when the name starts with the whole prefix, so its start
    // position is never past the end of the name. Example: "SourceSize" matches prefix "Source".
    if (name.compare(0, prefix.size(), prefix) != 0 || name.compare(prefix.size(), 4, "Size") != 0)
        return false;
    // A bare "<prefix>Size" leaves index as the caller set it, which is why callers set it first.
    if (name.size() == prefix.size() + 4)
        return true;
    std::string_view rest = std::string_view(name).substr(prefix.size() + 4);
    // strtol-like: optional sign, digits, the rest ignored.
    if (!parse_int_prefix(rest, index))
        return false;
    return true;
}

bool SlangPreset::match_sampler_semantic(const std::string &name, int pass_position, int32_t &semantic,
                                         int32_t &index) const
{
    // On pass 0 this gives -1, the same picture as "Original".
    if (name == "Source") {
        semantic = PassOutput;
        index = pass_position - 1;
        return true;
    }
    if (name == "Original") {
        semantic = PassOutput;
        index = -1;
        return true;
    }
    static const std::pair<const char *, SlangSamplerSemantic> indexed[] = {{"OriginalHistory", OriginalHistory},
                                                                            {"PassOutput", PassOutput},
                                                                            {"PassFeedback", PassFeedback},
                                                                            {"User", User}};
    // Tried in order: fixed names, numbered families, aliases, then texture ids. The first match
    // wins.
    for (const auto &[prefix, meaning] : indexed) {
        if (match_indexed_name(name, prefix, index)) {
            semantic = meaning;
            return true;
        }
    }
    // With alias "blur" on pass 1, "blur" means PassOutput 1 and "blurFeedback" means PassFeedback
    // 1.
    for (size_t j = 0; j < passes.size(); j++) {
        const std::string &alias = passes[j].alias;
        if (alias.empty())
            continue;
        if (name == alias)
            semantic = PassOutput;
        else if (name == alias + "Feedback")
            semantic = PassFeedback;
        else
            continue;
        index = static_cast<int32_t>(j);
        return true;
    }
    // A texture id maps to User with the texture's position in the preset.
    for (size_t k = 0; k < textures.size(); k++) {
        if (name == textures[k].id) {
            semantic = User;
            index = static_cast<int32_t>(k);
            return true;
        }
    }
    return false;
}

bool SlangPreset::match_buffer_semantic(const std::string &name, int pass_position, int32_t &semantic,
                                        int32_t &index) const
{
    static const std::pair<const char *, SlangBufferSemantic> exact[] = {{"MVP", MVP},
                                                                         {"FrameCount", FrameCount},
                                                                         {"FrameDirection", FrameDirection},
                                                                         {"FinalViewportSize", FinalViewportSize}};
    // The exact names take index 0, which write_pass_uniforms ignores for them.
    for (const auto &[text, meaning] : exact) {
        if (name == text) {
            semantic = meaning;
            index = 0;
            return true;
        }
    }

    // Size rules are tried only on names containing "Size". Other names go straight to the
    // parameter lookup.
    if (name.find("Size") != std::string::npos) {
        struct Fixed {
            const char *prefix;
            int32_t index;
        };
        // Any number after "Size" is ignored for these names. Example on pass 2: "SourceSize"
        // means PassOutputSize 1, and "OutputSize" means PassOutputSize 2.
        const Fixed fixed[] = {{"Original", -1}, {"Source", pass_position - 1}, {"Output", pass_position}};
        for (const Fixed &rule : fixed) {
            int32_t ignored = 0;
            if (match_size_name(name, rule.prefix, ignored)) {
                semantic = PassOutputSize;
                index = rule.index;
                return true;
            }
        }
        static const std::pair<const char *, SlangBufferSemantic> numbered[] = {
            {"OriginalHistory", OriginalHistorySize},
            {"PassOutput", PassOutputSize},
            {"PassFeedback", PassFeedbackSize},
            {"User", UserSize}};
        for (const auto &[prefix, meaning] : numbered) {
            // A family name without a number has no picture to refer to;
            // index -1 lets the chain treat it as unknown.
            int32_t number = -1;
            // Example: "PassOutputSize2" means PassOutputSize 2, and "OriginalHistorySize" means
            // OriginalHistorySize -1.
            if (match_size_name(name, prefix, number)) {
                semantic = meaning;
                index = number;
                return true;
            }
        }
        for (size_t j = 0; j < passes.size(); j++) {
            int32_t ignored = 0;
            // Example: with alias "blur" on pass 1, "blurSize" means PassOutputSize 1.
            if (!passes[j].alias.empty() && match_size_name(name, passes[j].alias, ignored)) {
                semantic = PassOutputSize;
                index = static_cast<int32_t>(j);
                return true;
            }
        }
        for (size_t k = 0; k < textures.size(); k++) {
            int32_t ignored = 0;
            if (!textures[k].id.empty() && match_size_name(name, textures[k].id, ignored)) {
                semantic = UserSize;
                index = static_cast<int32_t>(k);
                return true;
            }
        }
    }

    // A parameter id is matched only when no earlier rule took the name, and only exactly.
    for (size_t i = 0; i < parameters.size(); i++) {
        if (parameters[i].id == name) {
            semantic = Parameter;
            index = static_cast<int32_t>(i);
            return true;
        }
    }
    return false;
}

// This is called once per stage, vertex then fragment. Block sizes are merged by taking the
// larger, and samplers come only from the fragment stage.
bool SlangPreset::introspect_stage(SlangPass &pass, int pass_position, Stage stage)
{
    const std::vector<uint32_t> &spirv = stage == Stage::Vertex ? pass.vertex_spirv : pass.fragment_spirv;
    try {
        spirv_cross::CompilerGLSL compiler(spirv);
        spirv_cross::ShaderResources resources = compiler.get_shader_resources();

        if (resources.push_constant_buffers.size() > 1) {
            printf("%s: Too many push constant buffers.\n", pass.path.c_str());
            return false;
        }
        if (resources.uniform_buffers.size() > 1) {
            printf("%s: Too many uniform buffers.\n", pass.path.c_str());
            return false;
        }

        // A block that only one stage declares keeps its size: the larger of
        // the two stages' sizes covers both.
        if (!resources.push_constant_buffers.empty()) {
            const spirv_cross::Resource &block = resources.push_constant_buffers[0];
            uint64_t size = compiler.get_declared_struct_size(compiler.get_type(block.base_type_id));
            pass.push_constant_size = std::max(pass.push_constant_size, size);
            // Block kind 1 is what write_pass_uniforms treats as the push-constant block.
            add_block_members(*this, pass, pass_position, compiler, block, 1,
                              "%s: Failed to match push constant semantic: \"%s\"\n");
        }
        if (!resources.uniform_buffers.empty()) {
            const spirv_cross::Resource &block = resources.uniform_buffers[0];
            uint64_t size = compiler.get_declared_struct_size(compiler.get_type(block.base_type_id));
            pass.ubo_size = std::max(pass.ubo_size, size);
            // The fragment stage is reflected after the vertex stage, so its binding is the one
            // kept.
            pass.ubo_binding = compiler.get_decoration(block.id, spv::DecorationBinding);
            add_block_members(*this, pass, pass_position, compiler, block, 0,
                              "%s: Failed to match uniform buffer semantic: \"%s\"\n");
        }

        // A vertex stage with any sampled image fails the pass.
        if (stage == Stage::Vertex) {
            if (!resources.sampled_images.empty()) {
                printf("Sampled image found in vertex shader.\n");
                return false;
            }
            return true;
        }
        if (resources.sampled_images.empty()) {
            printf("No sampled images found in fragment shader.\n");
            return false;
        }
        for (const spirv_cross::Resource &image : resources.sampled_images) {
            SlangSampler sampler;
            // Unlike a block member, an unmatched sampler fails the whole pass.
            if (!match_sampler_semantic(image.name, pass_position, sampler.semantic, sampler.index)) {
                printf("%s: Failed to match sampler semantic: \"%s\"\n", pass.path.c_str(), image.name.c_str());
                return false;
            }
            sampler.binding = static_cast<int32_t>(compiler.get_decoration(image.id, spv::DecorationBinding));
            pass.samplers.push_back(sampler);
        }
        return true;
    } catch (const std::exception &error) {
        printf("%s: Couldn't reflect shader: %s\n", pass.path.c_str(), error.what());
        return false;
    }
}

bool SlangPreset::introspect()
{
    // Each pass is reflected vertex stage first. The first failing stage stops the whole preset.
    for (size_t i = 0; i < passes.size(); i++) {
        if (!introspect_stage(passes[i], static_cast<int>(i), Stage::Vertex) ||
            !introspect_stage(passes[i], static_cast<int>(i), Stage::Fragment))
            return false;
    }
    // The three summaries are recomputed from every pass's samplers.
    history_depth = 0;
    uses_feedback = false;
    last_pass_feedback = false;
    for (const SlangPass &pass : passes) {
        for (const SlangSampler &sampler : pass.samplers) {
            if (sampler.semantic == PassFeedback) {
                uses_feedback = true;
                // Example: in a 3-pass preset, a PassFeedback2 sampler sets last_pass_feedback.
                if (sampler.index + 1 == static_cast<int32_t>(passes.size()))
                    last_pass_feedback = true;
            } else if (sampler.semantic == OriginalHistory)
                history_depth = std::max(history_depth, sampler.index);
        }
    }
    return true;
}
