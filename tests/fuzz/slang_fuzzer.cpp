// libFuzzer target for the slang source reader: the input is cut at NUL
// bytes into a shader and two files it may "#include" (one of them in a
// sub-folder, see fuzz_files.h). The shader is read (includes, pragmas) and
// split into its stages; the glslang compile is left to the preset target,
// since it costs more than everything here and is not our code. The stage
// lines recorded must point at "#pragma stage" lines that were kept.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_files.h"
#include "slang_shader.h"

namespace {

fuzz::FileSet &Files()
{
    static fuzz::FileSet files("slang", {"main.slang", "inc/a.inc", "b.inc"});
    return files;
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
    SlangPass pass;
    std::vector<std::string> lines;
    if (!pass.preprocess(Files().path(0), lines))
        return 0;
    for (size_t i = 0; i < pass.stage_lines.size(); i++) {
        const uint64_t at = pass.stage_lines[i];
        if (at >= lines.size() || lines[at].find("#pragma stage") == std::string::npos ||
            (i > 0 && at <= pass.stage_lines[i - 1]))
            std::abort();
    }
    pass.split_stages(lines);
    return 0;
}
