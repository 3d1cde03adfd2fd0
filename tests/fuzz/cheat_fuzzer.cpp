// libFuzzer target for cheat text: the input is read as a cheat file's
// markup and imported, and every line is taken as code text, whose canonical
// text must read back to itself.
#include <cstdlib>
#include <sstream>
#include <string>

#include "services/bml.h"
#include "services/cheats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    BMLNode root;
    std::istringstream in(text);
    CrvParseBMLStream(root, in);
    // The global switch is off, so nothing here touches emulated memory.
    CrvImportCheatNodes(root.Children);
    CrvRemoveAllCheatGroups();

    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::string canonical = CrvNormalizeCheatCodes(line);
        if (CrvNormalizeCheatCodes(canonical) != canonical)
            std::abort();
    }
    return 0;
}
