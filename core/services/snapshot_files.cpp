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
#include "memory/cart_filenames.h"
#include "memory/memmap.h"
#include "memory/raw_files.h"
#include "memory/stream.h"
#include "services/movie_hooks.h"
#include "services/services_hooks.h"
#include "services/snapshot.h"
#include "services/snapshot_internal.h"

namespace {

constexpr int32_t kSnapshotMessage = 24;
// Nothing the engine writes comes near this; a larger file is refused
// rather than inflated into memory.
constexpr size_t kLargestSnapshotFile = 256u << 20;
constexpr int64_t kOopsInterval = 301;

int64_t HostSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

int64_t (*oopsClock)() = HostSeconds;
bool oopsTimeKnown = false;
int64_t oopsTime = 0;

void Post(int32_t type, int32_t id, const char *format, const std::string &name)
{
    char text[600];
    std::snprintf(text, sizeof text, format, name.c_str());
    CrvPostMessage(type, id, text);
}

// A gzip writer over a descriptor that remembers whether every write and
// the close went through.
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
        if (written <= 0 || static_cast<size_t>(written) != n)
            ok = false;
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
        if (file) {
            if (gzclose(file) != Z_OK)
                ok = false;
            file = nullptr;
        }
        return ok;
    }

private:
    gzFile file;
    size_t count = 0;
    bool ok = true;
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
    if (stat(name.c_str(), &st) == 0) {
        fchmod(fd, st.st_mode & 07777);
        return;
    }
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
}

// Writes the snapshot into a temporary file beside `name` and renames it
// over `name` when all of it reached the disk.
// `why` receives the system's reason for a failure.
bool WriteSnapshotFile(const std::string &name, std::string &why)
{
    std::string temp = name + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        why = CrvDescribeFileErrno(errno);
        std::fprintf(stderr, "Couldn't open stream with zlib.\n");
        std::fprintf(stderr, "Couldn't open snapshot file:\n%s\n", name.c_str());
        return false;
    }
    MatchPermissions(fd, name);
    int gzfd = dup(fd);
    gzFile gz = gzfd >= 0 ? gzdopen(gzfd, "wb") : nullptr;
    if (!gz && gzfd >= 0)
        ::close(gzfd);
    bool ok = gz != nullptr;
    if (ok) {
        CheckedGzipStream stream(gz);
        CrvWriteState(stream);
        ok = stream.finish();
    }
    // The first failing call's reason; a short write leaves it in errno.
    int error = ok ? 0 : errno;
    if (fsync(fd) != 0) {
        error = error ? error : errno;
        ok = false;
    }
    if (::close(fd) != 0) {
        error = error ? error : errno;
        ok = false;
    }
    if (ok && std::rename(temp.c_str(), name.c_str()) == 0)
        return true;
    if (ok)
        error = errno;
    why = error ? CrvDescribeFileErrno(error) : std::string("the data could not be written");
    std::fprintf(stderr, "Couldn't write snapshot file:\n%s\n", name.c_str());
    unlink(temp.c_str());
    return false;
}

// The file's decompressed contents; -1 when it can't be opened, -2 when it
// is too large to be a snapshot.
int ReadSnapshotFile(const char *name, std::vector<uint8_t> &data)
{
    FileStream *stream = CrvOpenFileStream(name, "rb");
    if (!stream) {
        std::fprintf(stderr, "Failed to open file stream for reading.\n");
        std::fprintf(stderr, "Couldn't open snapshot file:\n%s\n", name);
        return -1;
    }
    uint8_t chunk[65536];
    size_t got;
    int result = 0;
    while ((got = stream->read(chunk, sizeof chunk)) > 0) {
        if (data.size() + got > kLargestSnapshotFile) {
            result = -2;
            break;
        }
        data.insert(data.end(), chunk, chunk + got);
    }
    stream->close();
    return result;
}

}  // namespace

void CrvSetOopsClock(int64_t (*now)()) { oopsClock = now ? now : HostSeconds; }

void CrvAutoSaveOops(bool suppress)
{
    int64_t now = oopsClock();
    bool due = oopsTimeKnown && now - oopsTime >= kOopsInterval;
    if (!suppress && due && !CoreSettings.SuppressOopsSnapshot && !Memory.ROMPath.empty()) {
        CrvPostMessage(MsgTypeInfo, kSnapshotMessage, "Auto-saving 'oops' snapshot");
        CrvSaveStateFile(CrvMakeROMFilename(".oops", DirSnapshot).c_str());
    }
    oopsTime = oopsClock();
    oopsTimeKnown = true;
}

bool CrvSaveStateFile(const char *name)
{
    std::string base = CrvGetBaseName(name);
    std::string why;
    if (!WriteSnapshotFile(name, why)) {
        // The whole path and the reason: the player must see where and why.
        Post(MsgTypeError, kSnapshotMessage, "Failed to save %s", std::string(name) + ": " + why);
        return false;
    }
    CrvAutoSaveOops(true);
    Post(MsgTypeInfo, kSnapshotMessage, CrvMovieIsActive() ? "Movie snapshot %s" : "Saved %s", base);
    return true;
}

bool CrvLoadStateFile(const char *name)
{
    std::string base = CrvGetBaseName(name);
    PathParts parts = CrvSplitPath(name);
    CrvAutoSaveOops(parts.hasExtension("oops") || parts.hasExtension("oop"));
    std::vector<uint8_t> data;
    int read = ReadSnapshotFile(name, data);
    if (read == -1) {
        Post(MsgTypeInfo, kSnapshotMessage, "Snapshot %s does not exist", base);
        return false;
    }
    int code = -1;
    if (read == 0) {
        MemoryStream stream(static_cast<const uint8_t *>(data.data()), data.size());
        code = CrvReadState(stream);
    }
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
    switch (code) {
    case -6: CrvPostMessage(MsgTypeError, 30, "Snapshot inconsistent with movie"); break;
    case -5: CrvPostMessage(MsgTypeError, 29, "Not a movie snapshot"); break;
    case -4: CrvPostMessage(MsgTypeError, 28, "Snapshot not from this movie"); break;
    case -2: CrvPostMessage(MsgTypeError, 16, "Incompatible snapshot version"); break;
    case -1: CrvPostMessage(MsgTypeError, 15, "File not in Corvid snapshot format"); break;
    default: Post(MsgTypeError, 17, "ROM image \"%s\" for snapshot not found", base); break;
    }
}

size_t CrvMeasureStateSize()
{
    NullStream counter;
    CrvWriteState(counter);
    return counter.size();
}

size_t CrvWriteStateToBufferMeasured(uint8_t *buffer, size_t size)
{
    ClippedBufferStream stream(buffer, size);
    CrvWriteState(stream);
    return stream.wanted();
}

bool CrvWriteStateToBuffer(uint8_t *buffer, size_t size)
{
    CrvWriteStateToBufferMeasured(buffer, size);
    return true;
}

int CrvReadStateFromBuffer(const uint8_t *buffer, size_t size)
{
    MemoryStream stream(buffer, size);
    return CrvReadState(stream);
}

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
    if (r != 1)
        return r;
    std::unique_ptr<StateScreenshot> shot(new StateScreenshot());
    CrvUnpackStateFields(shot.get(), ThumbnailStateTable.fields, ThumbnailStateTable.count, data, version);
    int w = shot->Width < kThumbnailMaxWidth ? shot->Width : kThumbnailMaxWidth;
    int h = shot->Height < kThumbnailMaxHeight ? shot->Height : kThumbnailMaxHeight;
    std::unique_ptr<uint16_t[]> picture(new uint16_t[static_cast<size_t>(w) * h + 1]);
    const uint8_t *p = shot->Data;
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
    if (ReadSnapshotFile(name, data) != 0)
        return -1;
    MemoryStream stream(static_cast<const uint8_t *>(data.data()), data.size());
    return CrvReadStateScreenshot(stream, pixels, width, height);
}

std::string CrvStateSlotFilename(int slot)
{
    char extension[16];
    std::snprintf(extension, sizeof extension, ".%03d", slot);
    return CrvMakeROMFilename(extension, DirSnapshot);
}
