// Stand-in for the frontend's file-name and sound-device hooks.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "bridge/hooks.h"
#include "memory/cart_filenames.h"

std::string CrvNextNumberedFilename(const std::string &extension, int32_t kind)
{
    std::string ext = !extension.empty() && extension[0] != '.' ? "." + extension : extension;
    std::error_code ec;
    for (unsigned n = 0;; n++) {
        char number[16];
        std::snprintf(number, sizeof number, ".%03u", n);
        std::string candidate = CrvMakeROMFilename(number + ext, kind);
        if (!std::filesystem::exists(candidate, ec))
            return candidate;
    }
}

bool CrvOpenSoundDevice() { return true; }
