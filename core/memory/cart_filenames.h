// Names of the files that belong to the loaded cartridge: its stem with
// another extension, in the folder the host gives for that kind of data.
// Paths are POSIX: '/' separates and joins, and there are no drives.
#pragma once
#include <string>

#include "host/cartridge.h"

struct PathParts {
    std::string directory;  // up to and including the last '/'
    std::string stem;
    std::string extension;  // from the last dot after the last '/', dot included

    // Case-insensitive; `text` may carry the leading dot or not.
    bool hasExtension(const std::string &text) const;
};

PathParts CrvSplitPath(const std::string &path);
// A dot is put before the extension unless it holds one anywhere.
std::string CrvMakePath(const std::string &directory, const std::string &stem, const std::string &extension);
// The stem of `path` with `extension`, in the folder of directory kind `kind`.
std::string CrvMakeFilenameInDirectory(const std::string &path, const std::string &extension, int kind);

// A companion file as it exists on disk: `path` itself when it exists, else
// the one entry of its folder whose name matches it ignoring case (the first
// in name order when several do); empty when there is none.
std::string CrvFindCompanionFile(const std::string &path);
// A firmware image ("STBIOS.bin", "BS-X.bin") in the BIOS folder, found as a
// companion file is; the exact name when there is none.
std::string CrvFirmwarePath(const std::string &stem, const std::string &extension);
