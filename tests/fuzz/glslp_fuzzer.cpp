// libFuzzer target for what the OpenGL shader chain reads without a GL
// context. First byte even: the rest is cut at NUL bytes into a ".glslp"
// preset, a preset it may "#reference", a pass source and a file the source
// may "#include" (see fuzz_files.h); the preset is read into pass and
// look-up texture records, every pass's source is read (includes, pragmas,
// parameters), cut into stages, and its words are taken as slang uniform
// names. First byte odd: the rest is a TGA look-up texture, decoded from
// memory and from a file, which must agree. Compiling, linking and loading
// textures into GL are left out: they need a context.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_files.h"
#include "video/gl_shader_chain.h"

namespace {

fuzz::FileSet &Files()
{
    static fuzz::FileSet files("glslp", {"a.glslp", "sub/b.glslp", "sub/c.glsl", "d.inc"});
    return files;
}

void FuzzTga(const uint8_t *data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    TgaImage from_memory, from_file;
    const bool decoded = decode_tga_image(bytes, from_memory);
    const std::string path = Files().dir() / "lut.tga";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    const bool loaded = load_tga_image(path, from_file);
    if (decoded != loaded)
        std::abort();
    if (decoded && (from_memory.pixels != from_file.pixels ||
                    from_memory.pixels.size() != size_t(from_memory.width) * size_t(from_memory.height) * 4))
        std::abort();
}

void FuzzPreset(const uint8_t *data, size_t size)
{
    Files().write(data, size);
    GLShaderChain chain;
    if (!chain.parse_preset(Files().path(0)))
        return;
    for (size_t i = 1; i < chain.passes.size(); i++) {
        std::vector<std::string> lines;
        if (!chain.read_source(chain.passes[i].path, lines, i))
            continue;
        extract_stage_source(lines, "vertex");
        extract_stage_source(lines, "fragment");
        for (const std::string &line : lines) {
            ShaderParameter parameter;
            parse_glsl_parameter_line(line, parameter);
            std::istringstream words(line);
            std::string word;
            while (words >> word)
                classify_slang_uniform_name(chain, i, word);
        }
        const GLShaderPass &pass = chain.passes[i];
        gl_pass_extent(pass.scale_type_x, pass.scale_x, 256, 1024, i + 1 == chain.passes.size());
        gl_pass_extent(pass.scale_type_y, pass.scale_y, 224, 896, i + 1 == chain.passes.size());
    }
    chain.write_preset((Files().dir() / "saved.glslp").c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::SilenceStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] & 1)
        FuzzTga(data + 1, size - 1);
    else
        FuzzPreset(data + 1, size - 1);
    return 0;
}
