// The movie engine: records the controllers' input into a movie file and
// plays it back, and keeps a snapshot's movie data in step with the movie.
// A movie file is the player's: a damaged one is refused before anything
// changes, and the file on disk is only ever replaced whole.
#include "services/movie.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "input/controls.h"
#include "memory/cart_filenames.h"
#include "memory/memmap.h"
#include "memory/multicart.h"
#include "memory/raw_files.h"
#include "ppu/graphics_state.h"
#include "services/movie_hooks.h"
#include "services/rewind.h"
#include "services/snapshot.h"
#include "services/snapshot_files.h"
#include "system/system.h"

MovieState Movie = {};

namespace {

constexpr uint32_t kSampleSpaceStep = 4096;
// Far beyond any start the engine writes (a snapshot or the battery RAM);
// a larger one is a damaged or hostile file.
constexpr size_t kLargestStartPoint = 64u << 20;

uint32_t HostSeconds() { return static_cast<uint32_t>(std::time(nullptr)); }
uint32_t (*movieClock)() = HostSeconds;

void Put16(std::vector<uint8_t> &out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

uint16_t Get16(const uint8_t *&p)
{
    uint16_t v = static_cast<uint16_t>(p[0] | (p[1] << 8));
    p += 2;
    return v;
}

uint8_t Get8(const uint8_t *&p) { return *p++; }

uint32_t Get32(const uint8_t *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

void PostError(const char *format, const std::string &path)
{
    CrvPostFormattedMessage(MsgTypeError, kMovieMessage, format, CrvGetBaseName(path).c_str());
}

// Room for `bytes` bytes of samples; false (buffer untouched) when memory
// runs out.
bool ReserveSamples(uint64_t bytes)
{
    std::vector<uint8_t> &buffer = Movie.input_buffer;
    if (bytes <= buffer.size())
        return true;
    uint64_t capacity = bytes / kSampleSpaceStep * kSampleSpaceStep + kSampleSpaceStep;
    try {
        buffer.resize(capacity);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

uint64_t LoggedBytes() { return (static_cast<uint64_t>(Movie.header.sample_count) + 1) * Movie.bytes_per_sample; }

bool HasPointerPort()
{
    for (uint8_t type : Movie.header.port_type)
        if (type != CtlNone && type != CtlJoypad && type != CtlMultitap)
            return true;
    return false;
}

void QueryPorts(uint8_t types[2], uint8_t ids[2][4])
{
    for (int port = 0; port < 2; port++) {
        int32_t type;
        CrvQueryController(port, type, ids[port][0], ids[port][1], ids[port][2], ids[port][3]);
        types[port] = static_cast<uint8_t>(type);
    }
}

uint8_t *Masters[4] = {&CoreSettings.MouseMaster, &CoreSettings.SuperScopeMaster, &CoreSettings.JustifierMaster,
                       &CoreSettings.MultiPlayer5Master};

void SaveControllerSetUp()
{
    QueryPorts(Movie.saved_port_type, Movie.saved_port_ids);
    for (int k = 0; k < 4; k++)
        Movie.saved_masters[k] = *Masters[k];
}

void RestoreControllerSetUp()
{
    for (int k = 0; k < 4; k++)
        *Masters[k] = Movie.saved_masters[k];
    for (int port = 0; port < 2; port++) {
        const uint8_t *ids = Movie.saved_port_ids[port];
        CrvAssignController(port, Movie.saved_port_type[port], ids[0], ids[1], ids[2], ids[3]);
    }
}

// The movie's own set-up: each device switch on exactly when a port holds it.
void ApplyMovieControllers(const MovieFileHeader &h)
{
    static constexpr uint8_t kDevices[4] = {CtlMouse, CtlSuperScope, CtlJustifier, CtlMultitap};
    for (int k = 0; k < 4; k++)
        *Masters[k] = (h.port_type[0] == kDevices[k] || h.port_type[1] == kDevices[k]) ? 1 : 0;
    for (int port = 0; port < 2; port++) {
        const uint8_t *ids = h.port_ids[port];
        CrvAssignController(port, h.port_type[port], ids[0], ids[1], ids[2], ids[3]);
    }
}

bool WriteToFile(const uint8_t *data, size_t size)
{
    return Movie.file && size > 0 && std::fwrite(data, 1, size, Movie.file) == size;
}

// Appends the sample just recorded; after a failed write nothing more goes
// to the file, which still holds the recording whole up to that point.
bool AppendSample(const uint8_t *sample)
{
    if (Movie.disk_stalled)
        return true;
    errno = 0;
    if (WriteToFile(sample, Movie.bytes_per_sample)) {
        Movie.disk_frames = Movie.current_frame;
        Movie.disk_samples = Movie.current_sample;
        return true;
    }
    Movie.disk_stalled = true;
    CrvPostFormattedMessage(
        MsgTypeWarning, kMovieMessage,
        "The movie %s cannot be written (%s): the input is kept and written when the recording stops",
        CrvGetBaseName(Movie.file_name).c_str(), CrvDescribeFileErrno(errno ? errno : EIO).c_str());
    return false;
}

void CloseFile()
{
    if (Movie.file)
        std::fclose(Movie.file);
    Movie.file = nullptr;
}

// Opens for update, else read-only; null when neither works or the path
// is not a regular file (never blocks on a FIFO).
FILE *OpenMovieFile(const std::string &path, bool &read_only)
{
    read_only = false;
    int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        read_only = true;
        fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE *file = fdopen(fd, read_only ? "rb" : "r+b");
    if (!file)
        close(fd);
    return file;
}

bool Reopen(uint64_t position)
{
    CloseFile();
    bool read_only;
    Movie.file = OpenMovieFile(Movie.file_name, read_only);
    if (Movie.file && (read_only || std::fseek(Movie.file, static_cast<long>(position), SEEK_SET) != 0))
        CloseFile();
    // Each sample reaches the file at once, so a failed write is known to
    // the sample.
    if (Movie.file)
        std::setvbuf(Movie.file, nullptr, _IONBF, 0);
    return Movie.file != nullptr;
}

// One gzip stream of `data`.
bool Compress(const uint8_t *data, size_t size, std::vector<uint8_t> &out)
{
    z_stream z = {};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    out.resize(deflateBound(&z, size) + 32);
    z.next_in = const_cast<uint8_t *>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int r = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return r == Z_STREAM_END;
}

// The content of the one gzip stream at the front of `data`; false when it
// is damaged, cut short or larger than any start point.
bool Decompress(const uint8_t *data, size_t size, std::vector<uint8_t> &out)
{
    z_stream z = {};
    if (inflateInit2(&z, 15 + 16) != Z_OK)
        return false;
    z.next_in = const_cast<uint8_t *>(data);
    z.avail_in = static_cast<uInt>(size);
    out.clear();
    uint8_t chunk[65536];
    int r;
    do {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        r = inflate(&z, Z_NO_FLUSH);
        if (r != Z_OK && r != Z_STREAM_END)
            break;
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
        if (out.size() > kLargestStartPoint) {
            r = Z_DATA_ERROR;
            break;
        }
    } while (r != Z_STREAM_END);
    inflateEnd(&z);
    return r == Z_STREAM_END;
}

void PutExtra(std::vector<uint8_t> &out, int port, uint8_t type)
{
    switch (type) {
    case CtlMouse: {
        CrvMouseSample m = {};
        CrvGetMouseState(port, m);
        Put16(out, m.PosX);
        Put16(out, m.PosY);
        out.push_back(m.Status);
        break;
    }
    case CtlSuperScope: {
        CrvSuperscopeSample s = {};
        CrvGetSuperscopeState(port, s);
        Put16(out, static_cast<uint16_t>(s.X));
        Put16(out, static_cast<uint16_t>(s.Y));
        out.push_back(s.Held);
        out.push_back(s.Pending);
        break;
    }
    case CtlJustifier: {
        CrvJustifierSample j = {};
        CrvGetJustifierState(port, j);
        for (int16_t v : {j.X[0], j.X[1], j.Y[0], j.Y[1]})
            Put16(out, static_cast<uint16_t>(v));
        out.push_back(j.Buttons);
        out.push_back(j.Offscreen[0]);
        out.push_back(j.Offscreen[1]);
        break;
    }
    default: break;
    }
}

void TakeExtra(const uint8_t *&p, int port, uint8_t type, bool frame_end)
{
    switch (type) {
    case CtlMouse: {
        CrvMouseSample m;
        m.PosX = Get16(p);
        m.PosY = Get16(p);
        m.Status = Get8(p);
        CrvSetMouseState(port, m, !frame_end);
        break;
    }
    case CtlSuperScope: {
        CrvSuperscopeSample s;
        s.X = static_cast<int16_t>(Get16(p));
        s.Y = static_cast<int16_t>(Get16(p));
        s.Held = Get8(p);
        s.Pending = Get8(p);
        CrvSetSuperscopeState(port, s);
        break;
    }
    case CtlJustifier: {
        CrvJustifierSample j;
        j.X[0] = static_cast<int16_t>(Get16(p));
        j.X[1] = static_cast<int16_t>(Get16(p));
        j.Y[0] = static_cast<int16_t>(Get16(p));
        j.Y[1] = static_cast<int16_t>(Get16(p));
        j.Buttons = Get8(p);
        j.Offscreen[0] = Get8(p);
        j.Offscreen[1] = Get8(p);
        CrvSetJustifierState(port, j);
        break;
    }
    default: break;
    }
}

bool IsResetSample(const uint8_t *sample, uint32_t size)
{
    for (uint32_t i = 0; i < size; i++)
        if (sample[i] != 0xFF)
            return false;
    return true;
}

// The whole file: header, what lies before the samples, then the first
// `samples` + 1 samples, declared as `frames` frames.
bool ReplaceFile(const std::string &path, uint32_t frames, uint32_t samples, std::string *why)
{
    MovieFileHeader h = Movie.header;
    h.frame_count = frames;
    h.sample_count = samples;
    uint8_t header[kMovieHeaderSize];
    CrvPackMovieHeader(h, header);
    std::vector<uint8_t> bytes(header, header + kMovieHeaderSize);
    bytes.insert(bytes.end(), Movie.preamble.begin(), Movie.preamble.end());
    size_t length = (static_cast<size_t>(samples) + 1) * Movie.bytes_per_sample;
    if (length > Movie.input_buffer.size())
        return false;
    bytes.insert(bytes.end(), Movie.input_buffer.begin(), Movie.input_buffer.begin() + length);
    return CrvReplaceRawFile(path, bytes.data(), bytes.size(), why);
}

// The whole file could not be written: the file on disk keeps the samples
// appended to it, and its header now counts them (64 bytes written in
// place, which needs no room the file does not already have).
void KeepWhatIsOnDisk(const std::string &why)
{
    MovieFileHeader h = Movie.header;
    h.frame_count = Movie.disk_frames;
    h.sample_count = Movie.disk_samples;
    uint8_t header[kMovieHeaderSize];
    CrvPackMovieHeader(h, header);
    int fd = open(Movie.file_name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    bool kept =
        fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_size >= static_cast<off_t>(Movie.header.input_offset +
                                         (static_cast<uint64_t>(h.sample_count) + 1) * Movie.bytes_per_sample) &&
        pwrite(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header) && fsync(fd) == 0;
    if (fd >= 0)
        close(fd);
    std::string base = CrvGetBaseName(Movie.file_name);
    if (kept)
        CrvPostFormattedMessage(MsgTypeError, kMovieMessage,
                                "The movie %s could not be written whole (%s): the file keeps its first %u frames",
                                base.c_str(), why.c_str(), h.frame_count);
    else
        CrvPostFormattedMessage(MsgTypeError, kMovieMessage, "The movie %s could not be written (%s)", base.c_str(),
                                why.c_str());
}

// Writes the file through `samples` and goes on recording after them.
bool FlushThrough(uint32_t frames, uint32_t samples)
{
    if (Movie.state == kMovieInactive || Movie.file_name.empty())
        return false;
    CloseFile();
    std::string why;
    bool ok = ReplaceFile(Movie.file_name, frames, samples, &why);
    if (ok) {
        Movie.disk_frames = frames;
        Movie.disk_samples = samples;
        Movie.disk_stalled = false;
    } else {
        std::printf("Movie flush failed.\n");
        KeepWhatIsOnDisk(why.empty() ? "cannot write it" : why);
        // Samples appended now would follow samples of another take.
        Movie.disk_stalled = true;
    }
    Reopen(Movie.header.input_offset + (static_cast<uint64_t>(samples) + 1) * Movie.bytes_per_sample);
    return ok;
}

void Activate(uint32_t state, const std::string &path, bool read_only)
{
    Movie.current_frame = Movie.current_sample = 0;
    Movie.read_only = read_only ? 1 : 0;
    Movie.file_name = path;
    Movie.state = state;
    CrvMovieUpdateFrameText();
    CrvPostMessage(MsgTypeInfo, kMovieMessage, state == kMovieRecording ? "Movie record" : "Movie replay");
    // Snapshots now carry the movie's data.
    RewindRing.remeasure();
}

// What a movie file holds, read and checked whole before anything changes.
struct LoadedMovie {
    MovieFileHeader header;
    std::vector<uint8_t> preamble;
    std::vector<uint8_t> start;  // the start point, decompressed
    std::vector<uint8_t> samples;
    uint32_t bytes_per_sample;
    uint32_t counted_frames;  // as the header says; more than it holds when cut short
};

bool ReadExactly(FILE *file, void *data, size_t size) { return size == 0 || std::fread(data, 1, size, file) == size; }

int ReadMovie(FILE *file, LoadedMovie &m)
{
    struct stat st;
    if (fstat(fileno(file), &st) != 0)
        return -1;
    uint64_t length = static_cast<uint64_t>(st.st_size);
    uint8_t header[kMovieHeaderSize];
    size_t got = std::fread(header, 1, sizeof header, file);
    int r = CrvParseMovieHeader(header, got, m.header);
    if (r != 1)
        return r;
    const MovieFileHeader &h = m.header;
    m.bytes_per_sample = CrvMovieSampleSize(h.controller_mask, h.port_type);
    // Every offset must lie in the file and in order.
    if (m.bytes_per_sample == 0 || h.state_offset < kMovieHeaderSize + kMovieROMInfoSize ||
        h.input_offset < h.state_offset || h.input_offset > length)
        return -1;
    uint64_t wanted = (static_cast<uint64_t>(h.sample_count) + 1) * m.bytes_per_sample;
    if (wanted > UINT32_MAX)
        return -1;
    // A recording cut short (by a crash or a full disk) holds fewer samples
    // than its header counts: it plays what is there. Without even sample 0
    // there is nothing to play.
    uint64_t present = (length - h.input_offset) / m.bytes_per_sample * m.bytes_per_sample;
    if (present == 0)
        return -1;
    m.counted_frames = h.frame_count;
    if (present < wanted) {
        wanted = present;
        m.header.sample_count = static_cast<uint32_t>(present / m.bytes_per_sample - 1);
        m.header.frame_count = std::min(m.header.frame_count, m.header.sample_count);
    }
    try {
        m.preamble.resize(h.input_offset - kMovieHeaderSize);
        m.samples.resize(static_cast<size_t>(wanted));
    } catch (const std::bad_alloc &) {
        return -1;
    }
    if (!ReadExactly(file, m.preamble.data(), m.preamble.size()) ||
        !ReadExactly(file, m.samples.data(), m.samples.size()))
        return -1;
    size_t start = h.state_offset - kMovieHeaderSize;
    if (!Decompress(m.preamble.data() + start, m.preamble.size() - start, m.start))
        return -1;
    if ((h.options & kMovieStartsFromReset) && m.start.size() < kMovieBatteryRAMSize)
        return -1;
    return 1;
}

}  // namespace

void CrvSetMovieClock(uint32_t (*now)()) { movieClock = now ? now : HostSeconds; }

bool CrvMovieIsActive() { return Movie.state != kMovieInactive; }
bool CrvMovieIsPlaying() { return Movie.state == kMoviePlaying; }
bool CrvMovieIsRecording() { return Movie.state == kMovieRecording; }
bool CrvMovieIsReadOnly() { return Movie.state != kMovieInactive && Movie.read_only; }
uint32_t CrvMovieGetFrame() { return Movie.state != kMovieInactive ? Movie.current_frame : 0; }

void CrvMovieUpdateFrameText() { GFX.FrameText[0] = 0; }

void CrvClearDeviceStates()
{
    for (int pad = 0; pad < 8; pad++)
        CrvSetJoypadButtons(pad, 0);
    for (int port = 0; port < 2; port++) {
        CrvSetMouseState(port, CrvMouseSample{0, 0, 1}, true);
        CrvSetSuperscopeState(port, CrvSuperscopeSample{});
        CrvSetJustifierState(port, CrvJustifierSample{});
    }
}

void CrvMovieCaptureSample()
{
    std::vector<uint8_t> sample;
    sample.reserve(Movie.bytes_per_sample);
    for (int pad = 0; pad < 8; pad++) {
        if (Movie.header.controller_mask & (1 << pad))
            Put16(sample, CrvGetJoypadButtons(pad));
        else
            CrvSetJoypadButtons(pad, 0);
    }
    for (int port = 0; port < 2; port++)
        PutExtra(sample, port, Movie.header.port_type[port]);
    if (!ReserveSamples(Movie.input_cursor + sample.size()))
        return;
    std::memcpy(Movie.input_buffer.data() + Movie.input_cursor, sample.data(), sample.size());
    Movie.input_cursor += sample.size();
}

void CrvMovieApplySample(bool frame_end)
{
    if (Movie.input_cursor + Movie.bytes_per_sample > Movie.input_buffer.size())
        return;
    const uint8_t *p = Movie.input_buffer.data() + Movie.input_cursor;
    Movie.input_cursor += Movie.bytes_per_sample;
    if (IsResetSample(p, Movie.bytes_per_sample)) {
        CrvSoftReset();
        return;
    }
    for (int pad = 0; pad < 8; pad++)
        CrvSetJoypadButtons(pad, (Movie.header.controller_mask & (1 << pad)) ? Get16(p) : 0);
    for (int port = 0; port < 2; port++)
        TakeExtra(p, port, Movie.header.port_type[port], frame_end);
}

bool CrvMovieFlush() { return FlushThrough(Movie.header.frame_count, Movie.header.sample_count); }

void CrvMovieSetState(uint32_t state)
{
    uint32_t old = Movie.state;
    if (state == old)
        return;
    if (old == kMovieRecording)
        CrvMovieFlush();
    if (state == kMovieInactive) {
        CloseFile();
        if (old == kMoviePlaying || old == kMovieRecording)
            RestoreControllerSetUp();
    }
    Movie.state = state;
    if (state == kMovieInactive)
        RewindRing.remeasure();
}

void CrvMovieClose(bool quiet)
{
    if (Movie.state == kMovieInactive)
        return;
    CrvMovieSetState(kMovieInactive);
    if (!quiet)
        CrvPostMessage(MsgTypeInfo, kMovieMessage, "Movie stop");
}

int CrvMovieStartRecording(const char *path, uint8_t mask, uint8_t options, const uint16_t *metadata, uint32_t count)
{
    std::string name = path ? path : "";
    if (mask == 0 || name.empty()) {
        PostError("Cannot record the movie %s: no joypad chosen", name);
        return -1;
    }
    // A folder that takes no new file fails now, before the game is touched.
    {
        std::string probe = name + ".XXXXXX";
        int fd = mkstemp(probe.data());
        if (fd < 0) {
            PostError("Cannot create the movie file %s", name);
            return -3;
        }
        close(fd);
        unlink(probe.c_str());
    }
    CrvMovieSetState(kMovieInactive);
    SaveControllerSetUp();

    MovieFileHeader &h = Movie.header;
    h = {};
    QueryPorts(h.port_type, h.port_ids);
    h.version = 5;
    h.movie_id = movieClock();
    uint32_t n = count < kMovieMaxMetadata ? count : kMovieMaxMetadata;
    if (!metadata)
        n = 0;
    h.state_offset = static_cast<uint32_t>(kMovieHeaderSize + kMovieROMInfoSize + 2 * n);
    h.controller_mask = mask;
    h.options = options;
    h.sync_flags = 0x41;

    std::vector<uint8_t> &pre = Movie.preamble;
    pre.clear();
    for (uint32_t i = 0; i < n; i++)
        Put16(pre, metadata[i]);
    Movie.rom_crc32 = Memory.ImageCRC32;
    uint8_t info[kMovieROMInfoSize] = {};
    for (int k = 0; k < 4; k++)
        info[3 + k] = static_cast<uint8_t>(Movie.rom_crc32 >> (8 * k));
    std::memcpy(info + 7, Movie.rom_name, kMovieROMNameSize);
    pre.insert(pre.end(), info, info + sizeof info);

    std::vector<uint8_t> start, before;
    if (options & kMovieStartsFromReset) {
        // The game as it was, for a recording whose first write fails.
        before.resize(CrvMeasureStateSize());
        CrvWriteStateToBuffer(before.data(), before.size());
        CrvHardReset();
        CrvClearDeviceStates();
        start.assign(Memory.SRAM, Memory.SRAM + kMovieBatteryRAMSize);
    } else {
        start.resize(CrvMeasureStateSize());
        CrvWriteStateToBuffer(start.data(), start.size());
    }
    std::vector<uint8_t> packed;
    if (!Compress(start.data(), start.size(), packed)) {
        if (!before.empty())
            CrvReadStateFromBuffer(before.data(), before.size());
        RestoreControllerSetUp();
        PostError("Cannot create the movie file %s", name);
        return -3;
    }
    pre.insert(pre.end(), packed.begin(), packed.end());
    while ((kMovieHeaderSize + pre.size()) % 16 != 0)
        pre.push_back(0xCC);
    h.input_offset = static_cast<uint32_t>(kMovieHeaderSize + pre.size());

    Movie.bytes_per_sample = CrvMovieSampleSize(mask, h.port_type);
    Movie.input_cursor = 0;
    CrvMovieCaptureSample();
    Movie.file_name = name;
    std::string why;
    if (!ReplaceFile(name, 0, 0, &why) || !Reopen(h.input_offset + Movie.bytes_per_sample)) {
        // A movie that cannot be written is no recording: refused, and the
        // game goes on from where it was.
        CloseFile();
        if (!before.empty())
            CrvReadStateFromBuffer(before.data(), before.size());
        RestoreControllerSetUp();
        CrvPostFormattedMessage(MsgTypeError, kMovieMessage, "Cannot write the movie file %s: %s",
                                CrvGetBaseName(name).c_str(), why.empty() ? "cannot open it" : why.c_str());
        return -3;
    }
    Movie.disk_frames = Movie.disk_samples = 0;
    Movie.disk_stalled = false;
    Activate(kMovieRecording, name, false);
    return 1;
}

int CrvMovieStartPlayback(const char *path, bool read_only)
{
    std::string name = path ? path : "";
    bool forced_read_only;
    FILE *file = OpenMovieFile(name, forced_read_only);
    if (!file) {
        PostError("Cannot open the movie file %s", name);
        return -3;
    }
    LoadedMovie m;
    int r = ReadMovie(file, m);
    if (r != 1) {
        std::fclose(file);
        PostError(r == -2 ? "The movie file %s has a version this program does not read"
                          : "The movie file %s is damaged or not a movie",
                  name);
        return r;
    }

    CrvMovieSetState(kMovieInactive);
    SaveControllerSetUp();
    ApplyMovieControllers(m.header);
    if (m.header.options & kMovieStartsFromReset) {
        CrvHardReset();
        CrvClearDeviceStates();
        // The player's save file must not take the movie's battery RAM.
        if (!CrvBatterySavesWithheld())
            CrvPostMessage(MsgTypeInfo, 27,
                           "The movie brings its own battery RAM: it is not saved until the game is loaded again.");
        CrvWithholdBatterySaves();
        std::memcpy(Memory.SRAM, m.start.data(), kMovieBatteryRAMSize);
    } else if ((r = CrvReadStateFromBuffer(m.start.data(), m.start.size())) != 1) {
        std::fclose(file);
        RestoreControllerSetUp();
        PostError("The movie %s starts from a snapshot that cannot be loaded", name);
        CrvReportStateError(r, CrvGetBaseName(name).c_str());
        return r;
    }

    // The ROM information just before the start point.
    const uint8_t *info = m.preamble.data() + (m.header.state_offset - kMovieROMInfoSize - kMovieHeaderSize);
    Movie.rom_crc32 = Get32(info + 3);
    std::memcpy(Movie.rom_name, info + 7, kMovieROMNameSize);

    CloseFile();
    Movie.file = file;
    Movie.header = m.header;
    Movie.preamble = std::move(m.preamble);
    Movie.bytes_per_sample = m.bytes_per_sample;
    Movie.input_buffer.clear();
    ReserveSamples(m.samples.size());
    std::memcpy(Movie.input_buffer.data(), m.samples.data(), m.samples.size());
    Movie.input_cursor = 0;
    if (Movie.header.sample_count != 0 && Movie.header.frame_count != 0)
        CrvMovieApplySample(true);
    const std::string base = CrvGetBaseName(name);
    if (m.counted_frames > Movie.header.frame_count)
        CrvPostFormattedMessage(MsgTypeWarning, kMovieMessage,
                                "The movie %s is cut short: it holds %u of its %u frames, which play", base.c_str(),
                                Movie.header.frame_count, m.counted_frames);
    // A patched ROM is one reason to differ: the movie still plays.
    if (Movie.rom_crc32 != Memory.ImageCRC32)
        CrvPostFormattedMessage(MsgTypeWarning, kMovieMessage,
                                "The movie %s was recorded on a ROM with CRC32 %08X; the loaded ROM's is %08X",
                                base.c_str(), Movie.rom_crc32, Memory.ImageCRC32);
    Activate(kMoviePlaying, name, read_only || forced_read_only);
    return 1;
}

void CrvMovieAdvanceFrame(bool frame_end)
{
    if (Movie.state == kMovieInactive) {
        if (frame_end)
            CrvMovieUpdateFrameText();
        return;
    }
    if (!frame_end && !HasPointerPort())
        return;
    if (Movie.state == kMovieRecording) {
        if (frame_end)
            CrvMovieUpdateFrameText();
        size_t at = Movie.input_cursor;
        CrvMovieCaptureSample();
        if (Movie.input_cursor == at)
            return;  // out of memory: the frame goes unrecorded rather than garbled
        Movie.header.sample_count = ++Movie.current_sample;
        if (frame_end)
            Movie.header.frame_count = ++Movie.current_frame;
        if (!AppendSample(Movie.input_buffer.data() + at))
            std::printf("Error writing control data.\n");
        return;
    }
    // The last recorded frame's own latch has a sample too: a latch plays
    // while samples remain, and the movie ends only at a frame start.
    bool frames_left = Movie.current_frame < Movie.header.frame_count || !frame_end;
    if (frames_left && Movie.current_sample < Movie.header.sample_count) {
        if (frame_end)
            CrvMovieUpdateFrameText();
        CrvMovieApplySample(frame_end);
        Movie.current_sample++;
        if (frame_end)
            Movie.current_frame++;
        return;
    }
    if (!frame_end)
        return;
    CrvMovieSetState(kMovieInactive);
    CrvPostMessage(MsgTypeInfo, kMovieMessage, "Movie end");
}

void CrvMovieRecordReset()
{
    if (Movie.state != kMovieRecording || !ReserveSamples(Movie.input_cursor + Movie.bytes_per_sample))
        return;
    uint8_t *sample = Movie.input_buffer.data() + Movie.input_cursor;
    std::memset(sample, 0xFF, Movie.bytes_per_sample);
    Movie.input_cursor += Movie.bytes_per_sample;
    Movie.header.frame_count = ++Movie.current_frame;
    Movie.header.sample_count = ++Movie.current_sample;
    if (!AppendSample(sample))
        std::printf("Failed writing reset data.\n");
}

// The snapshot's movie data ("MID").

uint32_t CrvMovieSnapshotDataSize()
{
    return Movie.state != kMovieInactive ? static_cast<uint32_t>(20 + LoggedBytes()) : 0;
}

void CrvMovieWriteSnapshotData(uint8_t *data)
{
    if (Movie.state == kMovieInactive)
        return;
    const uint32_t fields[5] = {Movie.header.movie_id, Movie.current_frame, Movie.header.frame_count,
                                Movie.current_sample, Movie.header.sample_count};
    for (int i = 0; i < 5; i++)
        for (int k = 0; k < 4; k++)
            data[4 * i + k] = static_cast<uint8_t>(fields[i] >> (8 * k));
    std::memcpy(data + 20, Movie.input_buffer.data(), static_cast<size_t>(LoggedBytes()));
}

namespace {

struct SnapshotMovieData {
    uint32_t id, frame, frames, sample, samples;
    const uint8_t *log;
};

SnapshotMovieData ParseSnapshotData(const uint8_t *data)
{
    return {Get32(data), Get32(data + 4), Get32(data + 8), Get32(data + 12), Get32(data + 16), data + 20};
}

}  // namespace

int CrvMovieCheckSnapshotData(const uint8_t *data, uint32_t size)
{
    if (Movie.state == kMovieInactive)
        return -3;
    if (size < 20)
        return -1;
    SnapshotMovieData d = ParseSnapshotData(data);
    uint64_t bps = Movie.bytes_per_sample;
    // A snapshot of another recording would write foreign input into this one.
    if (d.frame > d.frames || d.sample > d.samples || (static_cast<uint64_t>(d.samples) + 1) * bps > size - 20 ||
        d.id != Movie.header.movie_id)
        return -4;
    if (Movie.read_only) {
        if (d.frame > Movie.header.frame_count || d.sample > Movie.header.sample_count)
            return -6;
        if (std::memcmp(Movie.input_buffer.data(), d.log, static_cast<size_t>((d.sample + 1) * bps)) != 0)
            return -6;
    } else if (!ReserveSamples((static_cast<uint64_t>(d.samples) + 1) * bps)) {
        return -1;
    }
    return 1;
}

void CrvMovieLoadSnapshotData(const uint8_t *data, uint32_t size)
{
    if (CrvMovieCheckSnapshotData(data, size) != 1)
        return;
    SnapshotMovieData d = ParseSnapshotData(data);
    Movie.current_frame = d.frame;
    Movie.current_sample = d.sample;
    if (!Movie.read_only) {
        Movie.state = kMovieRecording;
        Movie.header.frame_count = d.frames;
        Movie.header.sample_count = d.samples;
        Movie.header.rerecord_count++;
        QueryPorts(Movie.header.port_type, Movie.header.port_ids);
        std::memcpy(Movie.input_buffer.data(), d.log, static_cast<size_t>(LoggedBytes()));
        // On disk the movie ends at the snapshot until the next flush, so
        // the samples recorded from here on never mix with the old ones;
        // the next recorded sample goes after sample S.
        FlushThrough(d.frame, d.sample);
    }
    Movie.input_cursor = static_cast<size_t>(d.sample) * Movie.bytes_per_sample;
    CrvMovieApplySample(true);
    CrvMovieUpdateFrameText();
}
