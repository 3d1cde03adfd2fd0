// Finding the patch files of the loaded ROM and handing them to the appliers.
#include "memory/patch.h"

#include <minizip/unzip.h>
#include <strings.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "chips/msu1_files.h"
#include "memory/byte_order.h"
#include "memory/cart_filenames.h"
#include "memory/crc32.h"
#include "memory/patch_internal.h"
#include "memory/raw_files.h"
#include "memory/stream.h"

namespace {

// What the search steps of one CrvApplyAutoPatches call share.
struct PatchSearchState {
    // Bytes to skip at the image start: 512 when a copier header is present, else 0.
    uint32_t headerOffset;
    // The caller's size, which the appliers may change.
    uint32_t *romSize;
    // Set by every patch that applies; the later search steps run only while it is false.
    bool applied;
    unzFile archive;
    const char *archivePath;
};
// Reset at the start of each CrvApplyAutoPatches call; the steps below read it instead of taking
// parameters.
PatchSearchState Search;

bool CrvTryPatchFile(const char *kindName, const std::string &path, CrvPatchApplier applier)
{
    // A missing companion file ends the attempt quietly, as does an open that fails only because
    // the file is missing; other open errors warn.
    std::string found = CrvFindCompanionFile(path);
    if (found.empty())
        return false;
    CrvFileError error;
    int fd = CrvOpenRegularFile(found, error);
    if (fd < 0) {
        if (error.problem != CrvFileProblem::Missing)
            CrvPostFormattedMessage(MsgTypeWarning, 1, "Cannot open the %s patch %s: %s.", kindName, found.c_str(),
                                    error.reason.c_str());
        return false;
    }
    // A patch file may itself be gzip-compressed.
    Stream *stream = CrvOpenFileStreamFromDescriptor(fd, "rb");
    // The descriptor is closed here only when no stream was made from it.
    if (!stream) {
        ::close(fd);
        return false;
    }
    bool ok = applier(stream, Search.headerOffset, Search.romSize);
    stream->close();
    // A failed patch warns and returns false, so CrvApplyPatchSearch goes on to the next kind.
    if (!ok) {
        CrvPostFormattedMessage(MsgTypeWarning, 1, "The %s patch %s could not be applied; the game runs without it.",
                                kindName, found.c_str());
        return false;
    }
    CrvLog("Using %s patch %s!", kindName, found.c_str());
    Search.applied = true;
    return true;
}

// stem + pattern(0), pattern(1), ... while each one applies.
bool CrvTryNumberedIPSSeries(const char *pattern, int kind)
{
    // Stops at the first number whose file is missing or fails to apply. For example, ".%03d.ips"
    // tries .000.ips, .001.ips and so on; the longest, .999.ips, exactly fills suffix with its
    // terminator. Returns true if anything has applied so far.
    for (int i = 0; i < 1000; i++) {
        char suffix[9];
        std::snprintf(suffix, sizeof suffix, pattern, i);
        if (!CrvTryPatchFile("IPS", CrvMakeROMFilename(suffix, kind), CrvApplyIPSPatch))
            break;
    }
    return Search.applied;
}

bool CrvApplyPatchSearch(int kind)
{
    // Tried in this order, stopping at the first that applies: BPS, UPS, single IPS, then the
    // three numbered IPS forms.
    return CrvTryPatchFile("BPS", CrvMakeROMFilename(".bps", kind), CrvApplyBPSPatch) ||
           CrvTryPatchFile("UPS", CrvMakeROMFilename(".ups", kind), CrvApplyUPSPatch) ||
           CrvTryPatchFile("IPS", CrvMakeROMFilename(".ips", kind), CrvApplyIPSPatch) ||
           CrvTryNumberedIPSSeries(".%03d.ips", kind) || CrvTryNumberedIPSSeries(".ips%d", kind) ||
           CrvTryNumberedIPSSeries(".ip%d", kind);
}

// A member named "<something>.<suffix>", ignoring case.
bool MemberNameMatches(const char *name, const char *suffix)
{
    // The suffix must follow a dot: "x.IPS" matches "ips" but "xips" does not, and a name no
    // longer than the suffix never matches.
    size_t nameLength = std::strlen(name);
    size_t suffixLength = std::strlen(suffix);
    if (nameLength <= suffixLength)
        return false;
    const char *tail = name + nameLength - suffixLength;
    return tail[-1] == '.' && strcasecmp(tail, suffix) == 0;
}

// "<something>.NNN.ips": a part of a numbered series, which the series step
// applies in order, not the plain ".ips" step on its own.
bool IsNumberedIPSMember(const char *name)
{
    // Needs at least one character before the eight of ".NNN.ips": "game.001.ips" qualifies, but
    // ".001.ips" does not.
    size_t n = std::strlen(name);
    if (n < 9 || strcasecmp(name + n - 4, ".ips") != 0)
        return false;
    const char *number = name + n - 8;
    return number[0] == '.' && std::isdigit(static_cast<unsigned char>(number[1])) &&
           std::isdigit(static_cast<unsigned char>(number[2])) && std::isdigit(static_cast<unsigned char>(number[3]));
}

// The first matching member of the ROM's ZIP; later members are not tried.
bool CrvApplyPatchFromZip(const char *suffix, CrvPatchApplier applier, bool skipNumbered = false)
{
    unzFile archive = Search.archive;
    for (int err = unzGoToFirstFile(archive); err == UNZ_OK; err = unzGoToNextFile(archive)) {
        char name[128];
        if (!CrvGetZipMemberName(archive, name, sizeof name) || !MemberNameMatches(name, suffix))
            continue;
        if (skipNumbered && IsNumberedIPSMember(name))
            continue;
        // A member that cannot be opened is skipped; one that opens but fails to apply ends the
        // search with a warning.
        if (unzOpenCurrentFile(archive) != UNZ_OK)
            continue;
        // The stream is dropped without close(): the archive stays open.
        Stream *stream = new ZipMemberStream(archive);
        bool ok = applier(stream, Search.headerOffset, Search.romSize);
        delete stream;
        unzCloseCurrentFile(archive);
        if (!ok) {
            CrvPostFormattedMessage(MsgTypeWarning, 1,
                                    "The patch %s in %s could not be applied; the game runs without it.", name,
                                    Search.archivePath);
            return false;
        }
        CrvLog("Using patch %s in %s!", name, Search.archivePath);
        Search.applied = true;
        return true;
    }
    return false;
}

void CrvApplyZipSeries(const char *pattern)
{
    // The pattern has no leading dot because MemberNameMatches supplies it: "000.ips" matches
    // "game.000.ips". The series stops at the first missing or failing number.
    for (int i = 0; i < 1000; i++) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, pattern, i);
        if (!CrvApplyPatchFromZip(suffix, CrvApplyIPSPatch))
            break;
    }
}

// Patches inside the ROM's own ZIP archive.
void CrvApplyPatchesInROMZip(const std::string &romPath)
{
    unzFile archive = unzOpen(romPath.c_str());
    if (!archive)
        return;
    Search.archive = archive;
    // Points into romPath, valid only during this call; both fields are cleared before returning.
    Search.archivePath = romPath.c_str();
    if (!Search.applied)
        CrvApplyPatchFromZip("bps", CrvApplyBPSPatch);
    if (!Search.applied)
        CrvApplyPatchFromZip("ups", CrvApplyUPSPatch);
    if (!Search.applied)
        CrvApplyPatchFromZip("ips", CrvApplyIPSPatch, true);
    for (const char *pattern : {"%03d.ips", "ips%d", "ip%d"})
        if (!Search.applied)
            CrvApplyZipSeries(pattern);
    unzClose(archive);
    Search.archive = nullptr;
    Search.archivePath = nullptr;
}

// The patches folder is searched only when it is another folder than the
// ROM's: the same files are not tried (and reported) twice.
bool IsROMFolder(int kind)
{
    namespace fs = std::filesystem;
    auto resolved = [](int k) {
        std::string folder = CrvResolveDirectory(k);
        std::error_code ec;
        // An empty directory setting stands for the current folder; if canonicalising fails, the
        // plain path is compared after lexical normalisation.
        fs::path path = fs::weakly_canonical(folder.empty() ? fs::path(".") : fs::path(folder), ec);
        return ec ? fs::path(folder).lexically_normal() : path;
    };
    return resolved(kind) == resolved(DirROM);
}

}  // namespace

void CrvApplyAutoPatches(const std::string &romPath, bool headerPresent, uint32_t &romSize)
{
    // Cleared before the skip test, so a run with patching off reports no patch.
    CoreSettings.AppliedPatchKind = 0;
    if (CoreSettings.SkipSoftPatches)
        return;
    Search = {};
    Search.headerOffset = headerPresent ? 512 : 0;
    Search.romSize = &romSize;
    PathParts parts = CrvSplitPath(romPath);

    // The DirROM search comes first. Only when it applies nothing are the ZIP's members, the MSU-1
    // pack and then the patches folder tried, in that order.
    if (!CrvApplyPatchSearch(DirROM)) {
        if (parts.hasExtension(".zip"))
            CrvApplyPatchesInROMZip(romPath);

        // An MSU-1 pack may carry a BPS patch; a patches-folder patch still
        // goes on top of it.
        if (!Search.applied && parts.hasExtension(".msu1")) {
            if (Stream *stream = CrvOpenMSU1File("patch.bps", true)) {
                bool ok = CrvApplyBPSPatch(stream, Search.headerOffset, Search.romSize);
                stream->close();
                if (ok)
                    CrvLog("Using BPS patch from msu1!");
                else
                    CrvPostFormattedMessage(
                        MsgTypeWarning, 1,
                        "The BPS patch in the MSU-1 pack of %s could not be applied; the game runs without it.",
                        romPath.c_str());
            }
        }

        if (!Search.applied && !IsROMFolder(DirPatch))
            CrvApplyPatchSearch(DirPatch);
    }
    // Only sets Patched; it is cleared by callers, as CrvReadMultiCartFiles does.
    if (CoreSettings.AppliedPatchKind != 0)
        CoreSettings.Patched = 1;
}

std::vector<uint8_t> CrvReadWholeStream(Stream *stream)
{
    std::vector<uint8_t> data;
    // Bytes are staged 4 KB at a time so the vector grows per block, not per byte; once readChar
    // returns a negative value, the remaining tail, possibly empty, is appended.
    uint8_t staging[4096];
    size_t staged = 0;
    for (int c; (c = stream->readChar()) >= 0;) {
        staging[staged++] = static_cast<uint8_t>(c);
        if (staged == sizeof staging) {
            data.insert(data.end(), staging, staging + staged);
            staged = 0;
        }
    }
    data.insert(data.end(), staging, staging + staged);
    return data;
}

bool CrvDecodePatchNumber(const uint8_t *data, size_t end, size_t &pos, uint64_t &value)
{
    // Seven bits per byte, least significant first; a set top bit ends the number, and each byte
    // that does not end it also adds the next power of 128. For example, bytes 0x05 0x81 give 5,
    // then 5 + 128 = 133, then 133 + 1 * 128 = 261. Reaching end or using more than eight bytes is
    // a failure.
    uint64_t result = 0;
    uint64_t shift = 1;
    for (int i = 0; i < 8; i++) {
        if (pos >= end)
            return false;
        uint8_t x = data[pos++];
        result += (x & 0x7F) * shift;
        if (x & 0x80) {
            value = result;
            return true;
        }
        shift <<= 7;
        result += shift;
    }
    return false;
}

bool CrvLoadCheckedPatch(Stream *stream, const char *magic, size_t minSize, LoadedPatch &patch)
{
    patch.bytes = CrvReadWholeStream(stream);
    const std::vector<uint8_t> &b = patch.bytes;
    // Needs at least minSize bytes, room for the 12-byte footer, and the four-byte magic; on
    // failure, patch.bytes still holds what was read.
    if (b.size() < minSize || b.size() < 12 || std::memcmp(b.data(), magic, 4) != 0)
        return false;
    // Footer layout: source CRC, target CRC, then the CRC of every byte before it, all
    // little-endian.
    const uint8_t *footer = b.data() + b.size() - 12;
    patch.footerStart = b.size() - 12;
    patch.sourceCRC = CrvLoadLE32(footer);
    patch.targetCRC = CrvLoadLE32(footer + 4);
    // The setting skips only the patch's own CRC check; the source and target CRCs are still
    // stored for the applier.
    return CoreSettings.IgnorePatchChecksums ||
           computeCrc32(b.data(), b.size() - 4, 0xFFFFFFFF) == CrvLoadLE32(footer + 8);
}
