// Reading a cartridge file into the ROM buffer: the outer load loop, the
// choice of reader by extension and the removal of copier headers.
#include <unistd.h>

#include <cstring>
#include <new>
#include <string>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "memory/cart.h"
#include "memory/cart_filenames.h"
#include "memory/jma.h"
#include "memory/loader_internal.h"
#include "memory/patch.h"
#include "memory/raw_files.h"
#include "memory/rom_loader.h"
#include "memory/stream.h"

namespace {

// True only when the header holds "NSRT" at 0x1E8 and 22 at 0x1EC, its bytes from 0x1D0 to 0x1EF
// sum in eight bits to the byte at 0x1EE, that byte and the one at 0x1EF add to 255, and the byte
// at 0x1D0 has a low nibble of at most 13 and a high nibble from 1 to 3.
bool NSRTBlockIsValid(const uint8_t *header)
{
    if (std::memcmp(header + 0x1E8, "NSRT", 4) != 0 || header[0x1EC] != 22)
        return false;
    uint8_t sum = 0;
    // The sum wraps at 256 and includes the stored sum at 0x1EE and the byte at 0x1EF.
    for (int i = 0x1D0; i <= 0x1EF; i++)
        sum = static_cast<uint8_t>(sum + header[i]);
    if (sum != header[0x1EE] || header[0x1EE] + header[0x1EF] != 255)
        return false;
    uint8_t mode = header[0x1D0];
    return (mode & 0x0F) <= 13 && (mode >> 4) >= 1 && (mode >> 4) <= 3;
}

// Reports how many copier headers were stripped, in three wordings: none, one, or several.
void PostHeaderCount(int32_t count)
{
    const char *text = count == 0   ? "No ROM file header found."
                       : count == 1 ? "Found ROM file header (and ignored it)."
                                    : "Found multiple ROM file headers (and ignored them).";
    CrvPostMessage(MsgTypeInfo, 2, text);
}

// Posts why the ROM file cannot be read; a file that exists but fails is
// also kept from being written over (a memory pack is one).
void ReportUnreadable(const char *path, const CrvFileError &error)
{
    // A missing file is not marked, since there is nothing on disk to protect; any other failure
    // is.
    if (error.problem != CrvFileProblem::Missing)
        CrvKeepUnreadFile(path);
    CrvPostFormattedMessage(MsgTypeError, 1, "Cannot open the ROM file %s: %s.", path, error.reason.c_str());
}

// Archives are opened by name by their readers: only regular files get there.
bool IsReadableFile(const char *path)
{
    CrvFileError error;
    // The descriptor is only a probe: it proves the archive is a regular file that can be opened,
    // and is closed again at once.
    int fd = CrvOpenRegularFile(path, error);
    if (fd < 0) {
        ReportUnreadable(path, error);
        return false;
    }
    ::close(fd);
    return true;
}

// A plain or gzip file of at most min(limit + 512, buffer) bytes of data;
// one byte more proves it too large, and nothing of it is taken.
int32_t ReadPlainFile(uint8_t *buffer, const char *path, int32_t limit, MemoryMap &map)
{
    CrvFileError error;
    int fd = CrvOpenRegularFile(path, error);
    if (fd < 0) {
        ReportUnreadable(path, error);
        return 0;
    }
    // When no stream can be made, the descriptor is closed here.
    FileStream *stream = CrvOpenFileStreamFromDescriptor(fd, "rb");
    if (!stream) {
        ::close(fd);
        CrvPostFormattedMessage(MsgTypeError, 1, "Cannot open the ROM file %s: out of memory.", path);
        return 0;
    }
    // The buffer is kMaxImageSize bytes, so the request is capped there even when the limit plus a
    // header would ask for more.
    size_t want = static_cast<size_t>(limit) + kCopierHeaderSize;
    if (want > kMaxImageSize)
        want = kMaxImageSize;
    size_t got = stream->read(buffer, want);
    uint8_t extra;
    // One more byte is tried only when the read filled the request exactly; if one comes, the
    // whole file is rejected rather than cut short.
    bool too_large = got == want && stream->read(&extra, 1) == 1;
    int system_error = 0;
    // Checked before the size tests, so a read error is reported as such and not as an empty or
    // oversized file.
    bool damaged = stream->failed(&system_error);
    stream->close();
    if (damaged) {
        if (system_error)
            CrvPostFormattedMessage(MsgTypeError, 1, "Cannot read the ROM file %s: %s.", path,
                                    CrvDescribeFileErrno(system_error).c_str());
        else
            CrvPostFormattedMessage(MsgTypeError, 1, "The ROM file %s is damaged or cut short.", path);
        return 0;
    }
    if (too_large) {
        CrvPostFormattedMessage(MsgTypeError, 1,
                                "The ROM file %s is too large: a cartridge file holds at most %zu bytes.", path, want);
        return 0;
    }
    if (got == 0) {
        CrvPostFormattedMessage(MsgTypeError, 1, "The ROM file %s is empty.", path);
        return 0;
    }
    // ROMPath changes only once the data has been accepted.
    map.ROMPath = path;
    return static_cast<int32_t>(CrvStripCopierHeaders(map, static_cast<uint32_t>(got), buffer));
}

}  // namespace

uint32_t CrvStripCopierHeaders(CrvCopierHeaderInfo &headers, uint32_t size, uint8_t *data)
{
    // A header is assumed only when the size leaves exactly kCopierHeaderSize over a multiple of
    // 0x2000: a file of 0x100000 bytes leaves 0 and is returned unchanged, while 0x100000 plus a
    // header's bytes is cut back to 0x100000.
    if (size % 0x2000 != kCopierHeaderSize)
        return size;
    // The NSRT block is taken only when it passes its checks, so an invalid one leaves the block
    // already held in `headers` as it was.
    if (NSRTBlockIsValid(data))
        std::memcpy(headers.NSRTBlock, data + 0x1D0, sizeof headers.NSRTBlock);
    // memmove, because the image moves down within the same buffer and the two ranges overlap.
    std::memmove(data, data + kCopierHeaderSize, size - kCopierHeaderSize);
    headers.CopierHeaderCount++;
    return size - kCopierHeaderSize;
}

// Copies the map's header state into a CrvCopierHeaderInfo, strips through the other overload and
// writes the state back, so both forms share one set of rules.
uint32_t CrvStripCopierHeaders(MemoryMap &map, uint32_t size, uint8_t *data)
{
    CrvCopierHeaderInfo headers;
    std::memcpy(headers.NSRTBlock, map.NSRTBlock, sizeof headers.NSRTBlock);
    headers.CopierHeaderCount = map.CopierHeaderCount;
    uint32_t result = CrvStripCopierHeaders(headers, size, data);
    std::memcpy(map.NSRTBlock, headers.NSRTBlock, sizeof map.NSRTBlock);
    map.CopierHeaderCount = headers.CopierHeaderCount;
    return result;
}

int32_t CrvReadROMFile(MemoryMap &map, uint8_t *buffer, const char *path, int32_t limit)
{
    // Cleared before any early return, so a failed read never keeps the previous file's NSRT block
    // or header count.
    std::memset(map.NSRTBlock, 0, sizeof map.NSRTBlock);
    map.CopierHeaderCount = 0;
    if (!path || !*path)
        return 0;

    PathParts parts = CrvSplitPath(path);
    int32_t size = 0;
    // Archive readers open the file by name, so archives are first checked to be readable regular
    // files.
    bool archive = parts.hasExtension("zip") || parts.hasExtension("msu1") || parts.hasExtension("jma");
    if (archive && !IsReadableFile(path))
        return 0;
    if (parts.hasExtension("zip") || parts.hasExtension("msu1")) {
        CrvCopierHeaderInfo headers = {};
        CrvZipResult result = CrvReadZipROM(path, &size, buffer, headers);
        if (result == CrvZipResult::TooLarge) {
            CrvPostMessage(MsgTypeError, 1, "The ROM parts in the Zip archive are too large to join.");
            return 0;
        }
        if (result == CrvZipResult::MemberTooLarge) {
            CrvPostFormattedMessage(MsgTypeError, 1,
                                    "The ROM in the Zip archive %s is too large: a cartridge holds at most %u bytes.",
                                    path, kMaxImageSize);
            return 0;
        }
        // A Loaded result that gives no bytes is treated as invalid too.
        if (result != CrvZipResult::Loaded || size <= 0) {
            CrvPostMessage(MsgTypeError, 1, "Invalid Zip archive.");
            return 0;
        }
        // The Zip reader counts stripped headers into its own record, which reaches the map only
        // on success.
        std::memcpy(map.NSRTBlock, headers.NSRTBlock, sizeof map.NSRTBlock);
        map.CopierHeaderCount = headers.CopierHeaderCount;
        map.ROMPath = path;
    } else if (parts.hasExtension("jma")) {
        uint32_t got = CrvLoadROMFromJMA(path, buffer);
        if (got == 0 || got > kMaxImageSize) {
            CrvPostMessage(MsgTypeError, 1, "Invalid JMA archive.");
            return 0;
        }
        size = static_cast<int32_t>(CrvStripCopierHeaders(map, got, buffer));
        map.ROMPath = path;
    } else {
        // ReadPlainFile has already posted why it failed, so a zero here returns without another
        // message.
        size = ReadPlainFile(buffer, path, limit, map);
        if (size == 0)
            return 0;
    }
    PostHeaderCount(map.CopierHeaderCount);
    return size;
}

bool CrvReadCartridgeFile(MemoryMap &map, const char *path)
{
    if (!path || !*path)
        return false;
    // Taken before the first pass, so that failing on every pass puts the ROM buffer, map fields
    // and settings back as they were.
    CrvLoaderBackup backup(map);

    // A second pass runs only when preparation finds that a de-interleave
    // was wrong; it reads the file again with the check switched off.
    for (int pass = 0; pass < 2; pass++) {
        // Each pass starts from a cleared buffer, no multi-cart state and Patched reset, so
        // nothing from the first pass carries into the second.
        std::memset(map.ROM, 0, kMaxCartridgeSize);
        map.MultiCart = {};
        CoreSettings.Patched = 0;
        int32_t size = CrvReadROMFile(map, map.ROM, path, kMaxCartridgeSize);
        if (size <= 0)
            break;
        uint32_t patched = static_cast<uint32_t>(size);
        // Patches apply to the size left after header stripping and may grow or shrink it;
        // headerPresent tells them whether a copier header was removed.
        CrvApplyAutoPatches(path, map.CopierHeaderCount != 0, patched);
        // If the check was already off before preparation, this pass ran without it, and a refusal
        // now is final.
        uint8_t skipped = CoreSettings.SkipInterleaveCheck;
        if (CrvPrepareROMImage(map, static_cast<int32_t>(patched)))
            return true;
        // Only a de-interleave found wrong asks for the second pass; any
        // other refusal stands.
        if (skipped || !CoreSettings.SkipInterleaveCheck)
            break;
        // Forced interleaving is switched off before the file is read again.
        CoreSettings.ForceInterleaved = 0;
    }
    backup.restore();
    return false;
}

// Saves the ROM buffer and every map field and setting that loading changes; the buffer copy uses
// a nothrow allocation, so if it fails only the fields are saved and restore leaves the ROM bytes
// as the load left them.
CrvLoaderBackup::CrvLoaderBackup(MemoryMap &map)
    : map_(map),
      image_(new (std::nothrow) uint8_t[kMaxImageSize]),
      copierHeaders_(map.CopierHeaderCount),
      multiCart_(map.MultiCart),
      romPath_(map.ROMPath),
      imageSize_(map.ImageSize),
      largeLayout_(map.LargeLayout),
      isHighROM_(map.IsHighROM),
      isLowROM_(map.IsLowROM),
      infoTextColor_(CoreSettings.InfoTextColor),
      skipInterleaveCheck_(CoreSettings.SkipInterleaveCheck),
      appliedPatchKind_(CoreSettings.AppliedPatchKind),
      patched_(CoreSettings.Patched)
{
    std::memcpy(nsrt_, map.NSRTBlock, sizeof nsrt_);
    // Copies kMaxImageSize bytes, so map.ROM must span at least that much.
    if (image_ && map.ROM)
        std::memcpy(image_.get(), map.ROM, kMaxImageSize);
}

// Puts back each value saved by the constructor; CrvReadCartridgeFile calls it only when no pass
// succeeded.
void CrvLoaderBackup::restore()
{
    if (image_ && map_.ROM)
        std::memcpy(map_.ROM, image_.get(), kMaxImageSize);
    std::memcpy(map_.NSRTBlock, nsrt_, sizeof nsrt_);
    map_.CopierHeaderCount = copierHeaders_;
    map_.MultiCart = multiCart_;
    map_.ROMPath = romPath_;
    map_.ImageSize = imageSize_;
    map_.LargeLayout = largeLayout_;
    map_.IsHighROM = isHighROM_;
    map_.IsLowROM = isLowROM_;
    CoreSettings.InfoTextColor = infoTextColor_;
    CoreSettings.SkipInterleaveCheck = skipInterleaveCheck_;
    CoreSettings.AppliedPatchKind = appliedPatchKind_;
    CoreSettings.Patched = patched_;
}
