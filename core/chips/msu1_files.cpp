/*
 * Finds the MSU-1 companion files of the loaded ROM, either as loose files named from the ROM or
 * as members of a zip pack. A loose file beside the ROM is tried first; then a pack is opened,
 * beside the ROM or else in the patches folder, and its members are scanned for the suffix. Every
 * path is tested as a regular file before it is opened.
 */
#include "chips/msu1_files.h"

#include <minizip/unzip.h>
#include <strings.h>
#include <unistd.h>

#include <cstring>

#include "bridge/hooks.h"
#include "memory/cart_filenames.h"
#include "memory/memmap.h"
#include "memory/raw_files.h"
#include "memory/stream.h"

namespace {

// Only regular files are opened: a FIFO of that name would block the load.
bool IsRegularFile(const std::string &path)
{
    CrvFileError error;
    // The descriptor is opened only for the test and closed at once.
    int fd = CrvOpenRegularFile(path, error);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

unzFile OpenMSU1Pack(int kind)
{
    // kind selects the folder passed to CrvMakeROMFilename; an empty or irregular path gives no
    // archive.
    std::string path = CrvFindCompanionFile(CrvMakeROMFilename(".msu1", kind));
    return path.empty() || !IsRegularFile(path) ? nullptr : unzOpen(path.c_str());
}

// The pack beside the ROM, else the one in the patches folder.
unzFile OpenAnyMSU1Pack()
{
    unzFile archive = OpenMSU1Pack(DirROM);
    return archive ? archive : OpenMSU1Pack(DirPatch);
}

}  // namespace

Stream *CrvOpenMSU1File(const std::string &suffix, bool archiveOnly)
{
    if (!archiveOnly) {
        std::string path = CrvFindCompanionFile(CrvMakeROMFilename(suffix, DirROM));
        if (!path.empty() && IsRegularFile(path)) {
            if (Stream *stream = CrvOpenFileStream(path.c_str(), "rb")) {
                CrvLog("Using msu file %s.", path.c_str());
                return stream;
            }
        }
    }

    unzFile archive = OpenAnyMSU1Pack();
    if (!archive)
        return nullptr;

    // A member matches by its suffix alone, whatever the ROM is called.
    for (int err = unzGoToFirstFile(archive); err == UNZ_OK; err = unzGoToNextFile(archive)) {
        char name[128];
        if (!CrvGetZipMemberName(archive, name, sizeof name))
            continue;
        size_t length = std::strlen(name);
        // The match ignores case, so a member "Game-1.PCM" answers the suffix "-1.pcm"; names
        // shorter than the suffix are skipped.
        if (length < suffix.size() || strcasecmp(name + length - suffix.size(), suffix.c_str()) != 0)
            continue;
        if (unzOpenCurrentFile(archive) != UNZ_OK)
            continue;
        CrvLog("Using msu file %s", name);
        // The archive stays open for the returned stream; it is closed here only when no member
        // matches.
        return new ZipMemberStream(archive);
    }
    unzClose(archive);
    return nullptr;
}

bool CrvHasMSU1Pack()
{
    PathParts parts = CrvSplitPath(Memory.ROMPath);
    // A ROM loaded from a ".msu1" file is itself the pack.
    if (strcasecmp(parts.extension.c_str(), ".msu1") == 0)
        return true;
    unzFile archive = OpenAnyMSU1Pack();
    if (!archive)
        return false;
    unzClose(archive);
    return true;
}
