// Snapshot files and their messages, the "oops" snapshot, snapshots in
// memory and the thumbnail preview.
#include "services/snapshot_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "host/netplay.h"
#include "memory/cart_filenames.h"
#include "memory/memmap.h"
#include "memory/raw_files.h"
#include "memory/stream.h"
#include "services/movie_hooks.h"
#include "services/movie_and_oops.h"
#include "services/snapshot.h"
#include "services/snapshot_internal.h"

namespace {

constexpr int32_t kSnapshotMessage = 24;
constexpr int32_t kNotASnapshotMessage = 15;
constexpr int32_t kWrongROMMessage = 17;
// An oops snapshot is due once at least 301 units of oopsClock have passed since the last call to
// CrvAutoSaveOops.
constexpr int64_t kOopsInterval = 301;

int64_t HostSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

// CrvSetOopsClock can replace this clock; passing null restores the host clock.
int64_t (*oopsClock)() = HostSeconds;
bool oopsTimeKnown = false;
int64_t oopsTime = 0;

// `format` must hold exactly one %s; text beyond 600 bytes is cut off.
void Post(int32_t type, int32_t id, const char *format, const std::string &name)
{
    char text[600];
    std::snprintf(text, sizeof text, format, name.c_str());
    CrvPostMessage(type, id, text);
}

// The system's reason for a failed save, in the words the messages use.
std::string DescribeSaveErrno(int error)
{
    if (error == ENOENT || error == ENOTDIR)
        return "its folder does not exist";
    // An error value of 0 is described as EIO, so a reason is always given.
    return CrvDescribeFileErrno(error ? error : EIO);
}

// A gzip writer over a descriptor that remembers whether every write and
// the close went through, and the system's reason for the first failure.
class CheckedGzipStream : public Stream {
public:
    explicit CheckedGzipStream(gzFile f) : file(f) {}
    int readChar() override { return -1; }
    char *readLine(char *, size_t) override { return nullptr; }
    size_t read(void *, size_t) override { return 0; }
    size_t write(const void *data, size_t n) override
    {
        if (!file || n == 0)
            return 0;
        int written = gzwrite(file, data, static_cast<unsigned>(n));
        // A short or failed write is recorded with errno as its reason; the write still reports
        // how much went through.
        if (written <= 0 || static_cast<size_t>(written) != n)
            fail(errno);
        // Counts only the bytes gzwrite accepted, so position() and size() reflect the compressed
        // stream's input.
        count += written > 0 ? static_cast<size_t>(written) : 0;
        return written > 0 ? static_cast<size_t>(written) : 0;
    }
    size_t position() override { return count; }
    size_t size() override { return count; }
    int32_t seek(uint8_t, int32_t) override { return -1; }
    void close() override { finish(); }
    // Flushes and closes; true when nothing failed.
    bool finish()
    {
        // The handle is cleared after closing, so a second finish() only returns the result.
        if (file) {
            if (gzclose(file) != Z_OK)
                fail(errno);
            file = nullptr;
        }
        return ok;
    }
    int error() const { return firstError; }

private:
    void fail(int e)
    {
        // Only the first failure's errno is kept, since later errors usually follow from it.
        if (ok)
            firstError = e;
        ok = false;
    }

    gzFile file;
    size_t count = 0;
    bool ok = true;
    int firstError = 0;
};

// A writable buffer that drops what does not fit and counts every byte it
// was given.
class ClippedBufferStream : public Stream {
public:
    ClippedBufferStream(uint8_t *buffer, size_t length) : inner(buffer, length) {}
    int readChar() override { return -1; }
    char *readLine(char *, size_t) override { return nullptr; }
    size_t read(void *, size_t) override { return 0; }
    size_t write(const void *data, size_t n) override
    {
        // Counts every byte requested, including those the buffer cannot hold.
        total += n;
        return inner.write(data, n);
    }
    size_t position() override { return inner.position(); }
    size_t size() override { return inner.size(); }
    int32_t seek(uint8_t origin, int32_t offset) override { return inner.seek(origin, offset); }
    void close() override {}
    size_t wanted() const { return total; }

private:
    MemoryStream inner;
    size_t total = 0;
};

// The new file takes the old one's permissions, or the usual ones.
void MatchPermissions(int fd, const std::string &name)
{
    struct stat st;
    // A file being replaced passes on its permission bits; a new one gets 0666 minus the umask.
    if (stat(name.c_str(), &st) == 0) {
        fchmod(fd, st.st_mode & 07777);
        return;
    }
    // umask can only be read by setting it, so it is set to 0 and restored at once.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
}

// Writes the snapshot into a temporary file beside `name` and renames it
// over `name` when all of it reached the disk; `why` says what failed.
bool WriteSnapshotFile(const std::string &name, std::string &why)
{
    // The temporary file sits in the same folder as the target, so the rename stays on one
    // filesystem.
    std::string temp = name + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        why = DescribeSaveErrno(errno);
        std::fprintf(stderr, "Couldn't create snapshot file %s: %s\n", name.c_str(), why.c_str());
        return false;
    }
    MatchPermissions(fd, name);
    // gzdopen is given a duplicate descriptor, so gzclose closes only that copy and fd stays open
    // for fsync.
    int gzfd = dup(fd);
    gzFile gz = gzfd >= 0 ? gzdopen(gzfd, "wb") : nullptr;
    int error = gz ? 0 : errno;
    if (!gz && gzfd >= 0)
        ::close(gzfd);
    bool ok = gz != nullptr;
    if (ok) {
        CheckedGzipStream stream(gz);
        CrvWriteState(stream);
        ok = stream.finish();
        error = stream.error();
    }
    // Only the first error is kept; a later failure does not replace an earlier reason.
    if (fsync(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    // The old file is replaced only after writing, fsync and close all succeeded; on any failure
    // it stays untouched.
    if (ok && std::rename(temp.c_str(), name.c_str()) == 0)
        return true;
    // When everything else succeeded, the failure came from rename, so its errno is the reason.
    if (ok)
        error = errno;
    why = DescribeSaveErrno(error);
    std::fprintf(stderr, "Couldn't write snapshot file %s: %s\n", name.c_str(), why.c_str());
    unlink(temp.c_str());
    return false;
}

enum class FileRead { Whole, Missing, Refused };

// The file's decompressed contents, refused (with `why`) when it is no
// regular file, cannot be read, fails its compressed data's checks or is
// larger than any snapshot.
FileRead ReadSnapshotFile(const char *name, std::vector<uint8_t> &data, std::string &why)
{
    CrvFileError error;
    // A null name is passed on as an empty path, which the open refuses.
    int fd = CrvOpenRegularFile(name ? name : "", error);
    if (fd < 0) {
        why = error.reason;
        // "Missing" is kept apart from other failures, so the caller can post an info message
        // instead of an error.
        return error.problem == CrvFileProblem::Missing ? FileRead::Missing : FileRead::Refused;
    }
    FileStream *stream = CrvOpenFileStreamFromDescriptor(fd, "rb");
    if (!stream) {
        ::close(fd);
        why = CrvDescribeFileErrno(ENOMEM);
        return FileRead::Refused;
    }
    const size_t largest = CrvLargestStateSize();
    uint8_t chunk[65536];
    size_t got;
    FileRead result = FileRead::Whole;
    while ((got = stream->read(chunk, sizeof chunk)) > 0) {
        // The check comes before appending, so the buffer never grows past the bound. Oversized
        // data count as a refusal.
        if (data.size() + got > largest) {
            why = "it is larger than any snapshot (more than " + std::to_string(largest >> 20) + " MB of data)";
            result = FileRead::Refused;
            break;
        }
        data.insert(data.end(), chunk, chunk + got);
    }
    int systemError = 0;
    // A stream failure is either a system error or compressed data that fail their check or end
    // early.
    if (result == FileRead::Whole && stream->failed(&systemError)) {
        why = systemError ? CrvDescribeFileErrno(systemError)
                          : "the file is damaged: its compressed data fail their check or are cut short";
        result = FileRead::Refused;
    }
    stream->close();
    // A refusal never returns partial data.
    if (result != FileRead::Whole)
        data.clear();
    return result;
}

}  // namespace

void CrvSetOopsClock(int64_t (*now)()) { oopsClock = now ? now : HostSeconds; }

void CrvAutoSaveOops(bool suppress)
{
    int64_t now = oopsClock();
    // Nothing is due until a previous time is known, so the first call only starts the interval.
    bool due = oopsTimeKnown && now - oopsTime >= kOopsInterval;
    // Nor of a netplay session's game, which may be the server's.
    if (!suppress && due && !CoreSettings.SuppressOopsSnapshot && !Memory.ROMPath.empty() &&
        !CrvNetplayHoldsGameFiles()) {
        CrvPostMessage(MsgTypeInfo, kSnapshotMessage, "Auto-saving 'oops' snapshot");
        CrvSaveStateFile(CrvMakeROMFilename(".oops", DirSnapshot).c_str());
    }
    // The time is reset after every call, saved or not, so each save or load starts a fresh
    // interval.
    oopsTime = oopsClock();
    oopsTimeKnown = true;
}

bool CrvSaveStateFile(const char *name)
{
    std::string base = CrvGetBaseName(name);
    std::string why;
    if (!WriteSnapshotFile(name, why)) {
        CrvPostFormattedMessage(MsgTypeError, kSnapshotMessage, "Failed to save %s: %s", base.c_str(), why.c_str());
        return false;
    }
    // A successful save restarts the oops interval without writing an oops snapshot.
    CrvAutoSaveOops(true);
    Post(MsgTypeInfo, kSnapshotMessage, CrvMovieIsActive() ? "Movie snapshot %s" : "Saved %s", base);
    return true;
}

bool CrvLoadStateFile(const char *name)
{
    std::string base = CrvGetBaseName(name);
    PathParts parts = CrvSplitPath(name);
    // Loading an oops file suppresses the oops save, so the file being loaded is not overwritten
    // first.
    CrvAutoSaveOops(parts.hasExtension("oops") || parts.hasExtension("oop"));
    std::vector<uint8_t> data;
    std::string why;
    FileRead read = ReadSnapshotFile(name, data, why);
    if (read == FileRead::Missing) {
        Post(MsgTypeInfo, kSnapshotMessage, "Snapshot %s does not exist", base);
        return false;
    }
    if (read == FileRead::Refused) {
        CrvPostFormattedMessage(MsgTypeError, kNotASnapshotMessage, "Snapshot %s cannot be loaded: %s", base.c_str(),
                                why.c_str());
        return false;
    }
    MemoryStream stream(static_cast<const uint8_t *>(data.data()), data.size());
    int code = CrvReadState(stream);
    if (code != 1) {
        CrvReportStateError(code, base.c_str());
        return false;
    }
    const char *format = "Loaded %s";
    if (CrvMovieIsActive())
        format = CrvMovieIsReadOnly() ? "Movie rewind %s" : "Movie re-record %s";
    Post(MsgTypeInfo, kSnapshotMessage, format, base);
    return true;
}

void CrvReportStateError(int code, const char *baseName)
{
    std::string base = baseName ? baseName : "";
    const std::string &reason = CrvStateRefusalReason();
    if (code == kSnapshotOfAnotherGame) {
        CrvPostFormattedMessage(MsgTypeError, kWrongROMMessage, "Snapshot %s is of another game: %s", base.c_str(),
                                reason.c_str());
        return;
    }
    int32_t id = kWrongROMMessage;
    std::string text;
    switch (code) {
    case -6: id = 30, text = "Snapshot inconsistent with movie"; break;
    case -5: id = 29, text = "Not a movie snapshot"; break;
    case -4: id = 28, text = "Snapshot not from this movie"; break;
    case -2: id = 16, text = "Incompatible snapshot version"; break;
    case -1: id = kNotASnapshotMessage, text = "File not in Corvid snapshot format"; break;
    // Also covers code 0, a required block missing.
    default: text = "ROM image \"" + base + "\" for snapshot not found"; break;
    }
    // The check that refused it, and the file, when the engine says.
    if (!reason.empty())
        text += (id == kWrongROMMessage ? " (" : ": " + base + " (") + reason + ")";
    CrvPostMessage(MsgTypeError, id, text.c_str());
}

size_t CrvMeasureStateSize()
{
    // A full snapshot is written to a counting stream, just to learn its size.
    NullStream counter;
    CrvWriteState(counter);
    return counter.size();
}

size_t CrvWriteStateToBufferMeasured(uint8_t *buffer, size_t size)
{
    ClippedBufferStream stream(buffer, size);
    CrvWriteState(stream);
    // Returns the bytes the snapshot needs; a value above `size` means the buffer holds only the
    // cut-off start.
    return stream.wanted();
}

bool CrvWriteStateToBuffer(uint8_t *buffer, size_t size)
{
    // Returns true whether or not the snapshot fit in the buffer.
    CrvWriteStateToBufferMeasured(buffer, size);
    return true;
}

int CrvReadStateFromBuffer(const uint8_t *buffer, size_t size)
{
    MemoryStream stream(buffer, size);
    return CrvReadState(stream);
}

// Reads only the thumbnail: it checks the magic line and version, reads NAM, skips the core and
// chip blocks in file order, then reads SHO, which comes before any movie blocks.
int CrvReadStateScreenshot(Stream &stream, uint16_t **pixels, int *width, int *height)
{
    *pixels = nullptr;
    *width = *height = 0;
    uint8_t line[14];
    if (stream.read(line, sizeof line) != sizeof line || std::memcmp(line, "#!crvsnp", 8) != 0)
        return -1;
    int version = 0;
    for (size_t i = 9; i < sizeof line && line[i] >= '0' && line[i] <= '9'; i++)
        version = version * 10 + (line[i] - '0');
    if (version > kSnapshotVersion)
        return -2;
    uint8_t name[260];
    int r = CrvReadRawStateBlock(stream, "NAM", name, sizeof name);
    if (r != 1)
        return r;
    static const char *const kCoreTags[] = {"CPU", "REG", "PPU", "DMA", "VRA", "RAM",
                                            "SRA", "FIL", "SND", "CTL", "TIM"};
    for (const char *tag : kCoreTags)
        CrvSkipStateBlock(stream, tag);
    for (const char *tag : kChipStateBlockOrder)
        CrvSkipStateBlock(stream, tag);
    uint8_t *data = nullptr;
    r = CrvReadStateBlockAlloc(stream, "SHO", &data,
                               CrvStateFieldsSize(ThumbnailStateTable.fields, ThumbnailStateTable.count, version));
    std::unique_ptr<uint8_t[]> owned(data);
    // Returns 0 when the snapshot has no thumbnail block.
    if (r != 1)
        return r;
    std::unique_ptr<StateScreenshot> shot(new StateScreenshot());
    CrvUnpackStateFields(shot.get(), ThumbnailStateTable.fields, ThumbnailStateTable.count, data, version);
    // Clamps the stored size to the thumbnail maximum, so the loop below stays within shot->Data.
    int w = shot->Width < kThumbnailMaxWidth ? shot->Width : kThumbnailMaxWidth;
    int h = shot->Height < kThumbnailMaxHeight ? shot->Height : kThumbnailMaxHeight;
    // The extra element keeps the allocation non-empty when the width or height is 0.
    std::unique_ptr<uint16_t[]> picture(new uint16_t[static_cast<size_t>(w) * h + 1]);
    const uint8_t *p = shot->Data;
    // Each pixel takes 3 bytes in the record, converted one by one into a 16-bit value.
    for (size_t i = 0; i < static_cast<size_t>(w) * h; i++, p += 3)
        picture[i] = CrvThumbnailPixel(p[0], p[1], p[2]);
    *pixels = picture.release();
    *width = w;
    *height = h;
    return 1;
}

int CrvReadStateFileScreenshot(const char *name, uint16_t **pixels, int *width, int *height)
{
    *pixels = nullptr;
    *width = *height = 0;
    std::vector<uint8_t> data;
    std::string why;
    // Any failure to read the file, including a missing file, gives -1.
    if (ReadSnapshotFile(name, data, why) != FileRead::Whole)
        return -1;
    MemoryStream stream(static_cast<const uint8_t *>(data.data()), data.size());
    return CrvReadStateScreenshot(stream, pixels, width, height);
}

std::string CrvStateSlotFilename(int slot)
{
    char extension[16];
    // Slot 7 gives ".007"; slots of 1000 and above get more digits, such as ".1000".
    std::snprintf(extension, sizeof extension, ".%03d", slot);
    return CrvMakeROMFilename(extension, DirSnapshot);
}
