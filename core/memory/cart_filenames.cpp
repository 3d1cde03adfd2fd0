/*
 * Builds and splits POSIX paths for the files that go with the loaded cartridge. A path is split
 * into folder, stem and extension, and the stem is joined with another extension in the folder the
 * host resolves for a kind of data. CrvFindCompanionFile looks a name up on disk ignoring case,
 * and CrvCompanionPath falls back to the built name when nothing matches, so callers always get a
 * path to try.
 */
#include "memory/cart_filenames.h"

#include <strings.h>

#include <filesystem>
#include <system_error>

#include "bridge/hooks.h"
#include "memory/memmap.h"

bool PathParts::hasExtension(const std::string &text) const
{
    if (extension.empty())
        return text.empty();
    const char *want = text.c_str();
    if (*want == '.')
        want++;
    // The stored extension keeps its dot, so it is skipped here; for example, an extension of
    // ".SMC" matches both "smc" and ".smc".
    return strcasecmp(extension.c_str() + 1, want) == 0;
}

PathParts CrvSplitPath(const std::string &path)
{
    PathParts parts;
    size_t slash = path.rfind('/');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // A dot inside a folder name is ignored: "a.b/c" gives stem "c" and no extension, while
    // "x/game.tar.gz" gives stem "game.tar" and extension ".gz".
    size_t dot = path.rfind('.');
    size_t stemEnd = path.size();
    if (dot != std::string::npos && dot >= nameStart)
        stemEnd = dot;
    parts.directory = path.substr(0, nameStart);
    parts.stem = path.substr(nameStart, stemEnd - nameStart);
    parts.extension = path.substr(stemEnd);
    return parts;
}

std::string CrvMakePath(const std::string &directory, const std::string &stem, const std::string &extension)
{
    std::string path = directory;
    // With an empty directory no slash is added, so the result stays relative to the working
    // folder.
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += stem;
    if (!extension.empty()) {
        if (extension.find('.') == std::string::npos)
            path += '.';
        path += extension;
    }
    return path;
}

std::string CrvMakeFilenameInDirectory(const std::string &path, const std::string &extension, int kind)
{
    PathParts parts = CrvSplitPath(path);
    return CrvMakePath(CrvResolveDirectory(kind), parts.stem, extension);
}

std::string CrvMakeROMFilename(const std::string &extension, int kind)
{
    return CrvMakeFilenameInDirectory(Memory.ROMPath, extension, kind);
}

std::string CrvGetBaseName(const std::string &path)
{
    PathParts parts = CrvSplitPath(path);
    return parts.stem + parts.extension;
}

std::string CrvFindCompanionFile(const std::string &path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (path.empty())
        return {};
    if (fs::exists(path, ec))
        return path;
    PathParts parts = CrvSplitPath(path);
    std::string name = parts.stem + parts.extension;
    fs::path folder = parts.directory.empty() ? fs::path(".") : fs::path(parts.directory);
    std::string best;
    // Errors from listing the folder end the scan without being reported, which leaves the result
    // empty.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string candidate = it->path().filename().string();
        // Ties are settled by plain byte order, so "GAME.SRM" is preferred over "game.srm".
        if (strcasecmp(candidate.c_str(), name.c_str()) == 0 && (best.empty() || candidate < best))
            best = candidate;
    }
    return best.empty() ? std::string() : parts.directory + best;
}

std::string CrvCompanionPath(const std::string &path)
{
    std::string found = CrvFindCompanionFile(path);
    return found.empty() ? path : found;
}

std::string CrvFirmwarePath(const std::string &stem, const std::string &extension)
{
    return CrvCompanionPath(CrvMakePath(CrvResolveDirectory(DirBIOS), stem, extension));
}
