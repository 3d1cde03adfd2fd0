// libFuzzer target for slang presets. The input is cut at NUL bytes into a
// preset, a preset it may "#reference", a pass source and a file the source
// may "#include" (see fuzz_files.h), so references and includes, their
// cycles and missing targets are all reached. The preset is read as keys,
// then loaded as a preset (passes compiled with glslang); one that loads is
// reflected, checked, sized and given its uniforms, and saved and read back.
#include <cstdlib>
#include <vector>

#include "fuzz_files.h"
#include "preset_ini.h"
#include "slang_chain_logic.h"
#include "slang_preset.h"

namespace {

fuzz::FileSet &Files()
{
    static fuzz::FileSet files("slangp", {"a.slangp", "sub/b.slangp", "sub/c.slang", "d.inc"});
    return files;
}

void UseLoadedPreset(SlangPreset &preset)
{
    if (!preset.introspect() || !validate_preset_indices(preset))
        return;
    chain_history_depth(preset);
    SlangFrameState state;
    state.picture = {256, 224};
    state.viewport = {1024, 896};
    state.history.assign(4, state.picture);
    state.passes = compute_pass_sizes(preset, state.picture, state.viewport);
    state.lookup_sizes.assign(preset.textures.size(), SlangSize{16, 16});
    state.frame_count = 12345;
    for (size_t i = 0; i < preset.passes.size(); i++) {
        slang_pass_format(preset.passes[i]);
        address_mode_from_wrap_mode(preset.passes[i].wrap_mode);
        std::vector<uint8_t> ubo(preset.passes[i].ubo_size), push(preset.passes[i].push_constant_size);
        write_pass_uniforms(preset, i, state, ubo, push);
    }

    const std::string saved = Files().dir() / "saved.slangp";
    if (!preset.save_to_file(saved))
        return;
    PresetIni again;
    if (!again.load_file(saved) || again.get_int("shaders", 0) != static_cast<int32_t>(preset.passes.size()))
        std::abort();  // what we wrote does not read back
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::SilenceStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Files().write(data, size);

    PresetIni ini;
    if (ini.load_file(Files().path(0))) {
        for (const auto &[key, entry] : ini.entries()) {
            ini.get_int(key, 0);
            ini.get_float(key, 0.0f);
            ini.get_bool(key, false);
            ini.source_path(key);
        }
    }

    SlangPreset preset;
    if (preset.load_preset_file(Files().path(0)))
        UseLoadedPreset(preset);
    return 0;
}
