/*
 * Reads a ".slangp" preset into SlangPreset: per-pass keys with the pass index as suffix, then the
 * look-up textures. It then compiles every pass on a small thread pool and merges the passes'
 * parameters, taking the preset's values clamped to each parameter's range. gather_parameters
 * reads each pass's own parameter list, so it runs only after compile_passes has loaded every
 * pass. save_to_file writes the same keys back through a temporary file that is renamed over the
 * target.
 */
#include "slang_preset.h"

#include "preset_ini.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <system_error>
#include <thread>

bool SlangPreset::load_preset_file(const std::string &path)
{
    // Any other extension, checked without regard to case, is refused without a message.
    if (!ends_with_ignore_case(path, ".slangp"))
        return false;
    PresetIni ini;
    if (!ini.load_file(path))
        return false;

    name = ini.get_string("name", "");
    // With no "name" key, the preset is named after the file stem.
    if (name.empty())
        name = file_stem(path);

    int32_t count = ini.get_int("shaders", 0);
    if (count < 1) {
        printf("Preset has no shader passes: %s\n", path.c_str());
        return false;
    }
    // Every pass is a file that gets compiled: a count beyond what any
    // preset has is a broken file, not a request for that much work.
    constexpr int32_t kMaxPasses = 64;
    if (count > kMaxPasses) {
        printf("Preset has too many shader passes (%d): %s\n", count, path.c_str());
        return false;
    }
    // Every pass starts from SlangPass defaults before its keys are read.
    passes.assign(static_cast<size_t>(count), SlangPass());

    for (int32_t n = 0; n < count; n++) {
        SlangPass &pass = passes[static_cast<size_t>(n)];
        std::string suffix = std::to_string(n);
        // For n = 2, key("shader") gives "shader2".
        auto key = [&](const char *base) { return base + suffix; };
        pass.path = ini.get_string(key("shader"), "");
        if (pass.path.empty()) {
            printf("Preset has no %s: %s\n", key("shader").c_str(), path.c_str());
            return false;
        }
        // A relative path is resolved against the file that set the key, which ini.source_path
        // reports.
        resolve_relative_path(pass.path, ini.source_path(key("shader")));
        pass.alias = ini.get_string(key("alias"), "");
        pass.filter_linear = ini.get_bool(key("filter_linear"), false);
        pass.mipmap_input = ini.get_bool(key("mipmap_input"), false);
        pass.float_framebuffer = ini.get_bool(key("float_framebuffer"), false);
        pass.srgb_framebuffer = ini.get_bool(key("srgb_framebuffer"), false);
        pass.frame_count_mod = ini.get_int(key("frame_count_mod"), 0);
        pass.wrap_mode = ini.get_string(key("wrap_mode"), "");
        // "scale_typeN" is the fallback for both axes, and the per-axis keys override it. The
        // default "undefined" scales the input size.
        std::string scale_type = ini.get_string(key("scale_type"), "undefined");
        pass.scale_type_x = ini.get_string(key("scale_type_x"), scale_type);
        pass.scale_type_y = ini.get_string(key("scale_type_y"), scale_type);
        pass.scale_x = ini.get_float(key("scale_x"), 1.0f);
        pass.scale_y = ini.get_float(key("scale_y"), 1.0f);
        // "scaleN" overrides both axes when present. Example: scale0 = 2 with scale_x0 = 3 gives 2
        // on both axes.
        if (ini.exists(key("scale"))) {
            pass.scale_x = ini.get_float(key("scale"), 1.0f);
            pass.scale_y = pass.scale_x;
        }
    }

    std::string texture_list = ini.get_string("textures", "");
    // The texture ids come from the ";"-separated "textures" value, each one trimmed.
    for (const std::string &piece : split(texture_list, ';'))
        textures.push_back(SlangTexture{trim(piece), "", "", false, false});
    for (SlangTexture &texture : textures) {
        texture.wrap_mode = ini.get_string(texture.id + "_wrap_mode", "");
        texture.mipmap = ini.get_bool(texture.id + "_mipmap", false);
        texture.linear = ini.get_bool(texture.id + "_linear", false);
        // A texture's path is stored under its own id. An empty path is left unresolved.
        texture.path = ini.get_string(texture.id, "");
        if (!texture.path.empty())
            resolve_relative_path(texture.path, ini.source_path(texture.id));
    }

    init_glslang_once();
    // One failing pass makes the whole load fail.
    if (!compile_passes())
        return false;

    gather_parameters();
    for (ShaderParameter &parameter : parameters) {
        // Only parameters that the preset gives a non-empty value keep the preset's value; the
        // rest keep the shader's default. Example: with range 0..1, a preset value of 3 becomes 1.
        if (ini.get_string(parameter.id, "").empty())
            continue;
        parameter.value = ini.get_float(parameter.id, parameter.value);
        if (parameter.value < parameter.min)
            parameter.value = parameter.min;
        else if (parameter.value > parameter.max)
            parameter.value = parameter.max;
    }
    return true;
}

bool SlangPreset::compile_passes()
{
    // A small pool: workers take the next pass until none is left, so a
    // preset with many passes does not start a thread for each.
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    auto work = [&] {
        // next++ hands each index to exactly one worker. After a failure, workers stop taking new
        // passes, but passes already started still finish. Indices past the end just end that
        // worker.
        for (size_t i = next++; i < passes.size() && !failed; i = next++) {
            if (!passes[i].load_file())
                failed = true;
        }
    };
    // hardware_concurrency may report 0, which becomes 1. Example: 16 hardware threads is capped
    // to 8, and a 3-pass preset then to 3, which means 2 helpers plus this thread.
    unsigned wanted = std::min<unsigned>(std::max(1u, std::thread::hardware_concurrency()), kMaxCompileThreads);
    wanted = std::min<unsigned>(wanted, static_cast<unsigned>(passes.size()));
    std::vector<std::thread> workers;
    for (unsigned i = 1; i < wanted; i++) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error &) {
            break;  // fewer helpers; this thread still does the rest
        }
    }
    // The calling thread also works, so all passes are compiled even if no helper could start.
    work();
    // The workers must be joined before returning because work captures next, failed and passes by
    // reference.
    for (std::thread &worker : workers)
        worker.join();
    return !failed;
}

// The first pass to declare an id wins, with its range and default. Later passes' duplicates are
// dropped. Example: two passes both declaring "gamma" give one entry, taken from the earlier pass.
void SlangPreset::gather_parameters()
{
    parameters.clear();
    for (const SlangPass &pass : passes) {
        for (const ShaderParameter &parameter : pass.parameters) {
            bool known = std::any_of(parameters.begin(), parameters.end(),
                                     [&](const ShaderParameter &p) { return p.id == parameter.id; });
            if (!known)
                parameters.push_back(parameter);
        }
    }
}

bool SlangPreset::save_to_file(const std::string &path) const
{
    // Written beside the target and renamed over it, so a failed write
    // leaves the user's previous preset whole.
    std::string temporary = path + ".tmp";
    FILE *file = fopen(temporary.c_str(), "w");
    if (!file)
        return false;
    auto line = [&](const std::string &key, const std::string &value) {
        fprintf(file, "%s = \"%s\"\n", key.c_str(), value.c_str());
    };
    auto boolean = [](bool value) { return std::string(value ? "true" : "false"); };

    line("name", name);
    // The pass count goes under "shaders", the same key load_preset_file reads.
    line("shaders", std::to_string(passes.size()));
    for (size_t n = 0; n < passes.size(); n++) {
        const SlangPass &pass = passes[n];
        std::string suffix = std::to_string(n);
        line("shader" + suffix, pass.path);
        line("filter_linear" + suffix, boolean(pass.filter_linear));
        line("wrap_mode" + suffix, pass.wrap_mode);
        line("alias" + suffix, pass.alias);
        line("float_framebuffer" + suffix, boolean(pass.float_framebuffer));
        line("srgb_framebuffer" + suffix, boolean(pass.srgb_framebuffer));
        line("mipmap_input" + suffix, boolean(pass.mipmap_input));
        line("scale_type_x" + suffix, pass.scale_type_x);
        line("scale_type_y" + suffix, pass.scale_type_y);
        line("scale_x" + suffix, format_fixed6(pass.scale_x));
        line("scale_y" + suffix, format_fixed6(pass.scale_y));
        line("frame_count_mod" + suffix, std::to_string(pass.frame_count_mod));
    }
    // Joins the ids with ";" and no trailing separator: ids a and b give "a;b".
    auto join_ids = [](const auto &items) {
        std::string joined;
        for (const auto &item : items)
            joined += (joined.empty() ? "" : ";") + item.id;
        return joined;
    };
    if (!parameters.empty()) {
        line("parameters", join_ids(parameters));
        for (const ShaderParameter &parameter : parameters)
            line(parameter.id, format_fixed6(parameter.value));
    }
    if (!textures.empty()) {
        line("textures", join_ids(textures));
        for (const SlangTexture &texture : textures) {
            line(texture.id, texture.path);
            line(texture.id + "_linear", boolean(texture.linear));
            line(texture.id + "_wrap_mode", texture.wrap_mode);
            line(texture.id + "_mipmap", boolean(texture.mipmap));
        }
    }
    // ferror is read before fclose, because the stream must not be used after it is closed. A
    // failing fclose, for example on the final flush, also counts as a failed write.
    bool written = !ferror(file);
    written = fclose(file) == 0 && written;
    // On any failure the temporary file is removed and the target is left untouched.
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
