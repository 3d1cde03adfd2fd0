// The ".glslp" preset file of the OpenGL shader chain (also read for
// ".slangp" presets, whose keys are the same): reading it into pass and
// look-up texture records, and writing the chain's state back.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "gl_shader_chain.h"

namespace {

// Empty or unknown words give ScaleUndefined.
int32_t ScaleTypeFromWord(const std::string &word)
{
    if (word == "source")
        return ScaleSource;
    if (word == "viewport")
        return ScaleViewport;
    if (word == "absolute")
        return ScaleAbsolute;
    return ScaleUndefined;
}

// Inverse of ScaleTypeFromWord; ScaleUndefined and unknown values give "undefined".
const char *ScaleTypeWord(int32_t type)
{
    switch (type) {
    case ScaleSource: return "source";
    case ScaleViewport: return "viewport";
    case ScaleAbsolute: return "absolute";
    default: return "undefined";
    }
}

// Empty or unknown words fall back to GL_CLAMP_TO_BORDER, the same default the pass and look-up
// records start with.
GLenum WrapModeFromWord(const std::string &word)
{
    if (word == "clamp")
        return GL_CLAMP;
    if (word == "clamp_to_edge")
        return GL_CLAMP_TO_EDGE;
    if (word == "repeat")
        return GL_REPEAT;
    return GL_CLAMP_TO_BORDER;
}

// Every mode other than the three named ones is written as "clamp_to_border", which
// WrapModeFromWord reads back as GL_CLAMP_TO_BORDER.
const char *WrapModeWord(GLenum mode)
{
    switch (mode) {
    case GL_CLAMP: return "clamp";
    case GL_REPEAT: return "repeat";
    case GL_CLAMP_TO_EDGE: return "clamp_to_edge";
    default: return "clamp_to_border";
    }
}

const char *Bool(bool value) { return value ? "true" : "false"; }

// Relative names in a preset are relative to the preset's own folder.
std::string ResolveAgainst(std::string path, const std::string &preset_path)
{
    // An empty name stays empty instead of becoming the preset's folder.
    if (!path.empty())
        resolve_relative_path(path, preset_path);
    return path;
}

// Relative paths are made absolute against the working directory and normalised, so
// "/a/shaders/../crt.glsl" becomes "/a/crt.glsl". If this fails, the path is returned unchanged.
std::string AbsolutePath(const std::string &path)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

// Writes one numbered key line: stem "scale_x", pass 2 and value "1.000000" give scale_x2 =
// "1.000000".
void AppendKey(std::string &out, const char *stem, size_t pass, const std::string &value)
{
    out += stem;
    out += std::to_string(pass);
    out += " = \"";
    out += value;
    out += "\"\n";
}

// Joins ids with ';' inside one pair of quotes: ids a and b give textures = "a;b".
void AppendIdList(std::string &out, const char *key, const std::vector<std::string> &ids)
{
    out += key;
    out += " = \"";
    for (size_t i = 0; i < ids.size(); i++) {
        out += ids[i];
        out += i + 1 < ids.size() ? ';' : '"';
    }
    out += '\n';
}

}  // namespace

bool GLShaderChain::parse_preset(const std::string &path)
{
    // The slang flag comes from the extension alone, ignoring case, for both single files and
    // presets.
    is_slang = ends_with_ignore_case(path, ".slang") || ends_with_ignore_case(path, ".slangp");

    // A single shader file becomes the input frame entry plus one pass at viewport scale 1, with
    // the default filter and no mipmapped input.
    if (ends_with_ignore_case(path, ".glsl") || ends_with_ignore_case(path, ".slang")) {
        passes.emplace_back();
        GLShaderPass &pass = passes.emplace_back();
        pass.path = AbsolutePath(path);
        pass.scale_type_x = pass.scale_type_y = ScaleViewport;
        pass.scale_x = pass.scale_y = 1.0f;
        pass.filter = 0;
        pass.wrap_mode = GL_CLAMP_TO_BORDER;
        pass.mipmap_input = false;
        return true;
    }

    if (!preset.load_file(path))
        return false;
    // A missing or zero "shaders" key makes the preset unusable.
    const int32_t count = preset.get_int("shaders", 0);
    if (count < 1)
        return false;
    if (count > kMaxGLShaderPasses) {
        std::printf("Too many shader passes (%d, at most %d): %s\n", count, kMaxGLShaderPasses, path.c_str());
        return false;
    }
    const std::vector<std::string> ids = split(preset.get_string("textures", ""), ';');
    if (ids.size() > static_cast<size_t>(kMaxGLLookupTextures)) {
        std::printf("Too many look-up textures (%zu, at most %d): %s\n", ids.size(), kMaxGLLookupTextures,
                    path.c_str());
        return false;
    }

    // Entry 0 is the input frame, so the keys for pass i fill entry i + 1.
    passes.emplace_back();
    for (int32_t i = 0; i < count; i++) {
        const std::string n = std::to_string(i);
        GLShaderPass &pass = passes.emplace_back();
        pass.path = ResolveAgainst(preset.get_string("shader" + n, ""), path);
        // Filter is set only when the key exists; otherwise it stays 0, meaning the chain's
        // default.
        if (preset.exists("filter_linear" + n))
            pass.filter = preset.get_bool("filter_linear" + n, false) ? GL_LINEAR : GL_NEAREST;
        // A "scale_typeN" key sets both axes and overrides scale_type_xN and scale_type_yN.
        const std::string both = preset.get_string("scale_type" + n, "");
        if (!both.empty()) {
            pass.scale_type_x = pass.scale_type_y = ScaleTypeFromWord(both);
        } else {
            pass.scale_type_x = ScaleTypeFromWord(preset.get_string("scale_type_x" + n, ""));
            pass.scale_type_y = ScaleTypeFromWord(preset.get_string("scale_type_y" + n, ""));
        }
        // "scaleN" is only the default for each axis: scale1 = 2 with no scale_x1 gives scale_x 2.
        const float scale = preset.get_float("scale" + n, 1.0f);
        pass.scale_x = preset.get_float("scale_x" + n, scale);
        pass.scale_y = preset.get_float("scale_y" + n, scale);
        pass.wrap_mode = WrapModeFromWord(preset.get_string("wrap_mode" + n, ""));
        pass.mipmap_input = preset.get_bool("mipmap_input" + n, true);
        pass.frame_count_mod = preset.get_int("frame_count_mod" + n, 0);
        // These flags are dropped whenever the context was found not to allow them.
        pass.float_framebuffer = float_framebuffers_allowed && preset.get_bool("float_framebuffer" + n, false);
        pass.srgb_framebuffer = srgb_framebuffers_allowed && preset.get_bool("srgb_framebuffer" + n, false);
        pass.alias = preset.get_string("alias" + n, "");
    }

    // Each texture id gets its path from the key named by the id, and its options from the id
    // followed by "_wrap_mode", "_mipmap" and "_linear".
    for (const std::string &id : ids) {
        GLLookupTexture &lut = lookup_textures.emplace_back();
        lut.id = id;
        lut.path = ResolveAgainst(preset.get_string(id, ""), path);
        lut.wrap_mode = WrapModeFromWord(preset.get_string(id + "_wrap_mode", ""));
        lut.mipmap = preset.get_bool(id + "_mipmap", false);
        const bool linear = preset.get_bool(id + "_linear", false);
        if (lut.mipmap)
            lut.filter = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
        else
            lut.filter = linear ? GL_LINEAR : GL_NEAREST;
    }
    return true;
}

bool GLShaderChain::write_preset(const char *path) const
{
    std::string out;
    // Entry 0 is not written, so entry a + 1 is written under key number a, mirroring
    // parse_preset.
    const size_t shader_passes = passes.empty() ? 0 : passes.size() - 1;
    out += "shaders = \"" + std::to_string(shader_passes) + "\"\n";
    for (size_t a = 0; a < shader_passes; a++) {
        const GLShaderPass &pass = passes[a + 1];
        AppendKey(out, "shader", a, pass.path);
        // A pass still on the default filter writes no key, so it reads back as the default.
        if (pass.filter != 0)
            AppendKey(out, "filter_linear", a, Bool(pass.filter == GL_LINEAR));
        AppendKey(out, "wrap_mode", a, WrapModeWord(pass.wrap_mode));
        if (!pass.alias.empty())
            AppendKey(out, "alias", a, pass.alias);
        AppendKey(out, "float_framebuffer", a, Bool(pass.float_framebuffer));
        AppendKey(out, "srgb_framebuffer", a, Bool(pass.srgb_framebuffer));
        AppendKey(out, "mipmap_input", a, Bool(pass.mipmap_input));
        // An undefined axis writes neither key. An absolute scale is written as a whole number,
        // truncated, and other scales with six decimals: 2.5 becomes "2.500000".
        auto axis = [&](const char *type_key, const char *scale_key, int32_t type, float scale) {
            if (type == ScaleUndefined)
                return;
            AppendKey(out, type_key, a, ScaleTypeWord(type));
            AppendKey(out, scale_key, a,
                      type == ScaleAbsolute ? std::to_string(static_cast<int32_t>(scale)) : format_fixed6(scale));
        };
        axis("scale_type_x", "scale_x", pass.scale_type_x, pass.scale_x);
        axis("scale_type_y", "scale_y", pass.scale_type_y, pass.scale_y);
        if (pass.frame_count_mod != 0)
            AppendKey(out, "frame_count_mod", a, std::to_string(pass.frame_count_mod));
    }

    if (!parameters.empty()) {
        std::vector<std::string> ids;
        for (const ShaderParameter &parameter : parameters)
            ids.push_back(parameter.id);
        AppendIdList(out, "parameters", ids);
        for (const ShaderParameter &parameter : parameters)
            out += parameter.id + " = \"" + format_fixed6(parameter.value) + "\"\n";
    }

    if (!lookup_textures.empty()) {
        std::vector<std::string> ids;
        for (const GLLookupTexture &lut : lookup_textures)
            ids.push_back(lut.id);
        AppendIdList(out, "textures", ids);
        for (const GLLookupTexture &lut : lookup_textures) {
            out += lut.id + " = \"" + lut.path + "\"\n";
            // Either linear filter writes "true", and _mipmap is written separately, so
            // parse_preset rebuilds the same filter.
            out += lut.id + "_linear = \"" + Bool(lut.filter == GL_LINEAR || lut.filter == GL_LINEAR_MIPMAP_LINEAR) +
                   "\"\n";
            out += lut.id + "_wrap_mode = \"" + WrapModeWord(lut.wrap_mode) + "\"\n";
            out += lut.id + "_mipmap = \"" + Bool(lut.mipmap) + "\"\n";
        }
    }

    // Written beside the target and moved over it, so that a failed write
    // never leaves half a preset behind.
    const std::string target = path ? path : "";
    // A null or empty path writes nothing and makes the call fail.
    const std::string temporary = target + ".tmp";
    bool written = false;
    if (!target.empty()) {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        // Counts as written only when the file opened and both the write and the flush succeeded.
        written = file && file.write(out.data(), static_cast<std::streamsize>(out.size())) && file.flush();
    }
    std::error_code error;
    if (written)
        std::filesystem::rename(temporary, target, error);
    // The temporary file is removed on any failure, whether in writing or in renaming.
    if (!written || error) {
        std::filesystem::remove(temporary, error);
        std::printf("Couldn't save shader config to %s\n", target.c_str());
        return false;
    }
    return true;
}
