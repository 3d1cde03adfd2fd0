// Numbered file names beside the loaded game: game.000.spc, game.001.spc …
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "bridge/hooks.h"
#include "memory/cart_filenames.h"

namespace {
// A folder that already holds this many numbered files of one kind is
// taken for a fault, not a collection.
constexpr unsigned kMaxNumberedNames = 100000;

std::string Refuse(const std::string &why)
{
    std::string text = "Couldn't choose a file name: " + why;
    CrvPostMessage(MsgTypeError, 0, text.c_str());
    return {};
}
}  // namespace

std::string CrvNextNumberedFilename(const std::string &extension, int32_t kind)
{
    std::string ext = !extension.empty() && extension[0] != '.' ? "." + extension : extension;
    std::error_code ec;
    for (unsigned n = 0; n < kMaxNumberedNames; n++) {
        char number[16];
        std::snprintf(number, sizeof number, ".%03u", n);
        std::string candidate = CrvMakeROMFilename(number + ext, kind);
        bool taken = std::filesystem::exists(candidate, ec);
        if (ec)
            return Refuse(candidate + ": " + ec.message());
        if (!taken)
            return candidate;
    }
    return Refuse("no free number left for " + CrvMakeROMFilename(ext, kind));
}
