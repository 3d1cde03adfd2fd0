// The movie engine: records the controllers' input frame by frame and plays
// it back. The file on disk (movie_file.cpp), the controllers a movie brings
// (movie_controllers.cpp) and a snapshot's movie data (movie_snapshot.cpp)
// are in files of their own. A movie file is the player's: a damaged one is
// refused before anything changes.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "input/controls.h"
#include "memory/byte_order.h"
#include "memory/cart_filenames.h"
#include "memory/memmap.h"
#include "memory/multicart.h"
#include "ppu/graphics_state.h"
#include "services/movie_internal.h"
#include "services/rewind.h"
#include "services/snapshot.h"
#include "services/snapshot_files.h"
#include "system/system.h"

// Zero-initialised, so the engine starts inactive with an empty buffer.
MovieState Movie = {};

namespace {

// The sample buffer grows in whole multiples of this many bytes.
constexpr uint32_t kSampleSpaceStep = 4096;

uint32_t HostSeconds() { return static_cast<uint32_t>(std::time(nullptr)); }
// Gives the movie_id of each new recording; CrvSetMovieClock replaces it.
uint32_t (*movieClock)() = HostSeconds;

// The format takes a single %s, which is filled with the path's base name.
void PostError(const char *format, const std::string &path)
{
    CrvPostFormattedMessage(MsgTypeError, kMovieMessage, format, CrvGetBaseName(path).c_str());
}

// A sample made only of 0xFF bytes is the reset marker that CrvMovieRecordReset writes.
bool IsResetSample(const uint8_t *sample, uint32_t size)
{
    for (uint32_t i = 0; i < size; i++)
        if (sample[i] != 0xFF)
            return false;
    return true;
}

// Sets the state directly rather than through CrvMovieSetState, so the caller must already have
// stopped any earlier movie; both start functions do so.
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

}  // namespace

bool CrvMovieReserveSamples(uint64_t bytes)
{
    // The buffer never shrinks: its size is the capacity, and the cursor marks how much of it is
    // used.
    std::vector<uint8_t> &buffer = Movie.input_buffer;
    if (bytes <= buffer.size())
        return true;
    // Rounds down to a multiple of the step and adds one more step, so the capacity always exceeds
    // the request: 5000 bytes gives 8192, and 8192 gives 12288.
    uint64_t capacity = bytes / kSampleSpaceStep * kSampleSpaceStep + kSampleSpaceStep;
    try {
        buffer.resize(capacity);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

uint64_t CrvMovieLoggedBytes()
{
    // sample_count leaves out sample 0, hence the +1: a count of 9 with 4-byte samples gives 40
    // bytes.
    return (static_cast<uint64_t>(Movie.header.sample_count) + 1) * Movie.bytes_per_sample;
}

void CrvSetMovieClock(uint32_t (*now)()) { movieClock = now ? now : HostSeconds; }

bool CrvMovieIsActive() { return Movie.state != kMovieInactive; }
bool CrvMovieIsPlaying() { return Movie.state == kMoviePlaying; }
bool CrvMovieIsRecording() { return Movie.state == kMovieRecording; }
// Read-only and the frame number count only while a movie is active; when inactive these give
// false and 0.
bool CrvMovieIsReadOnly() { return Movie.state != kMovieInactive && Movie.read_only; }
uint32_t CrvMovieGetFrame() { return Movie.state != kMovieInactive ? Movie.current_frame : 0; }

void CrvMovieUpdateFrameText() { GFX.FrameText[0] = 0; }

void CrvMovieCaptureSample()
{
    std::vector<uint8_t> sample;
    sample.reserve(Movie.bytes_per_sample);
    // Joypads outside the mask are cleared, so the game sees no input from a pad the movie does
    // not carry; each masked pad adds two bytes, in pad order.
    for (int pad = 0; pad < 8; pad++) {
        if (Movie.header.controller_mask & (1 << pad))
            CrvPutLE16(sample, CrvGetJoypadButtons(pad));
        else
            CrvSetJoypadButtons(pad, 0);
    }
    // Pointer records follow the joypads, port 0 then port 1, in the order CrvMovieApplySample
    // reads them.
    for (int port = 0; port < 2; port++)
        CrvMoviePutPointerSample(sample, port, Movie.header.port_type[port]);
    // If the buffer cannot grow, nothing is written and the cursor stays put, which
    // CrvMovieAdvanceFrame takes as an unrecorded frame.
    if (!CrvMovieReserveSamples(Movie.input_cursor + sample.size()))
        return;
    std::memcpy(Movie.input_buffer.data() + Movie.input_cursor, sample.data(), sample.size());
    Movie.input_cursor += sample.size();
}

void CrvMovieApplySample(bool frame_end)
{
    // With too few bytes left, no sample is applied and the cursor does not move.
    if (Movie.input_cursor + Movie.bytes_per_sample > Movie.input_buffer.size())
        return;
    const uint8_t *p = Movie.input_buffer.data() + Movie.input_cursor;
    // The cursor moves before the reset test, so a reset sample is used up like any other.
    Movie.input_cursor += Movie.bytes_per_sample;
    // A reset sample soft-resets the console and sets no buttons.
    if (IsResetSample(p, Movie.bytes_per_sample)) {
        CrvSoftReset();
        return;
    }
    for (int pad = 0; pad < 8; pad++)
        CrvSetJoypadButtons(pad, (Movie.header.controller_mask & (1 << pad)) ? CrvTakeLE16(p) : 0);
    for (int port = 0; port < 2; port++)
        CrvMovieTakePointerSample(p, port, Movie.header.port_type[port], frame_end);
}

// Writes the file through the header's current frame and sample counts.
bool CrvMovieFlush() { return CrvMovieFlushThrough(Movie.header.frame_count, Movie.header.sample_count); }

void CrvMovieSetState(uint32_t state)
{
    uint32_t old = Movie.state;
    // Setting the state it already has does nothing, so no flush or close happens twice.
    if (state == old)
        return;
    // A recording is flushed while its file is still open, before the close below.
    if (old == kMovieRecording)
        CrvMovieFlush();
    if (state == kMovieInactive) {
        CrvMovieCloseFile();
        // The player's controllers come back only when a movie was actually running.
        if (old == kMoviePlaying || old == kMovieRecording)
            CrvMovieRestoreControllers();
    }
    Movie.state = state;
    // Once inactive, snapshots are sized again without the movie's data.
    if (state == kMovieInactive)
        RewindRing.remeasure();
}

void CrvMovieClose(bool quiet)
{
    if (Movie.state == kMovieInactive)
        return;
    CrvMovieSetState(kMovieInactive);
    // quiet only suppresses the "Movie stop" message; the movie closes either way.
    if (!quiet)
        CrvPostMessage(MsgTypeInfo, kMovieMessage, "Movie stop");
}

// Returns 1 when recording starts, -1 when no joypad is chosen or there is no path, and -3 when
// the file or the start point cannot be made.
int CrvMovieStartRecording(const char *path, uint8_t mask, uint8_t options, const uint16_t *metadata, uint32_t count)
{
    std::string name = path ? path : "";
    if (mask == 0 || name.empty()) {
        PostError("Cannot record the movie %s: no joypad chosen", name);
        return -1;
    }
    // A folder that takes no new file fails now, before the game is touched.
    {
        // mkstemp needs a template ending in six X's; the probe file is created beside the movie
        // and removed at once.
        std::string probe = name + ".XXXXXX";
        int fd = mkstemp(probe.data());
        if (fd < 0) {
            PostError("Cannot create the movie file %s", name);
            return -3;
        }
        close(fd);
        unlink(probe.c_str());
    }
    // Any running movie is stopped and the player's controllers are saved before the new set-up is
    // read into the header.
    CrvMovieSetState(kMovieInactive);
    CrvMovieSaveControllers();

    MovieFileHeader &h = Movie.header;
    h = {};
    CrvMovieQueryPorts(h.port_type, h.port_ids);
    h.version = 5;
    h.movie_id = movieClock();
    // At most kMovieMaxMetadata words are kept, and none when metadata is null; each takes two
    // bytes, so three words give a state offset of 64 + 30 + 6 = 100.
    uint32_t n = count < kMovieMaxMetadata ? count : kMovieMaxMetadata;
    if (!metadata)
        n = 0;
    h.state_offset = static_cast<uint32_t>(kMovieHeaderSize + kMovieROMInfoSize + 2 * n);
    h.controller_mask = mask;
    h.options = options;
    h.sync_flags = 0x41;

    // The preamble is built in file order: the metadata words, then the ROM information, then the
    // packed start point.
    std::vector<uint8_t> &pre = Movie.preamble;
    pre.clear();
    for (uint32_t i = 0; i < n; i++)
        CrvPutLE16(pre, metadata[i]);
    Movie.rom_crc32 = Memory.ImageCRC32;
    uint8_t info[kMovieROMInfoSize] = {};
    // Bytes 0 to 2 of the ROM information stay zero, the CRC32 goes little-endian into bytes 3 to
    // 6, and the name into bytes 7 to 29; playback reads the same offsets.
    for (int k = 0; k < 4; k++)
        info[3 + k] = static_cast<uint8_t>(Movie.rom_crc32 >> (8 * k));
    std::memcpy(info + 7, Movie.rom_name, kMovieROMNameSize);
    pre.insert(pre.end(), info, info + sizeof info);

    std::vector<uint8_t> start, before;
    // A movie from reset stores only the battery RAM after a hard reset; otherwise the start point
    // is a full snapshot of the current state.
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
    if (!CrvMovieCompress(start.data(), start.size(), packed)) {
        // Only a start from reset changed the game, so only then is the old state loaded back.
        if (!before.empty())
            CrvReadStateFromBuffer(before.data(), before.size());
        CrvMovieRestoreControllers();
        PostError("Cannot create the movie file %s", name);
        return -3;
    }
    pre.insert(pre.end(), packed.begin(), packed.end());
    // Pads with 0xCC so that the samples start at a multiple of 16 in the file: a header and
    // preamble of 170 bytes get 6 bytes of padding, giving an input offset of 176.
    while ((kMovieHeaderSize + pre.size()) % 16 != 0)
        pre.push_back(0xCC);
    h.input_offset = static_cast<uint32_t>(kMovieHeaderSize + pre.size());

    // Every sample of this movie takes this many bytes, as fixed by the mask and the port types;
    // the reopen length below and playback rely on it.
    Movie.bytes_per_sample = CrvMovieSampleSize(mask, h.port_type);
    Movie.input_cursor = 0;
    CrvMovieCaptureSample();
    Movie.file_name = name;
    std::string why;
    // The file is reopened at a length covering the header, the preamble and sample 0.
    if (!CrvMovieReplaceFile(name, 0, 0, &why) || !CrvMovieReopen(h.input_offset + Movie.bytes_per_sample)) {
        // A movie that cannot be written is no recording: refused, and the
        // game goes on from where it was.
        CrvMovieCloseFile();
        if (!before.empty())
            CrvReadStateFromBuffer(before.data(), before.size());
        CrvMovieRestoreControllers();
        CrvPostFormattedMessage(MsgTypeError, kMovieMessage, "Cannot write the movie file %s: %s",
                                CrvGetBaseName(name).c_str(), why.empty() ? "cannot open it" : why.c_str());
        return -3;
    }
    // Nothing after sample 0 is on disk yet, so appending starts from zero.
    Movie.disk_frames = Movie.disk_samples = 0;
    Movie.disk_stalled = false;
    Activate(kMovieRecording, name, false);
    return 1;
}

// Returns 1 when playback starts, -3 when the file cannot be opened, or the negative result of
// reading the movie or of loading its snapshot.
int CrvMovieStartPlayback(const char *path, bool read_only)
{
    std::string name = path ? path : "";
    bool forced_read_only;
    FILE *file = CrvOpenMovieFile(name, forced_read_only);
    if (!file) {
        PostError("Cannot open the movie file %s", name);
        return -3;
    }
    LoadedMovie m;
    // The whole movie is read and checked before the running game or movie is touched, so a
    // refused file changes nothing.
    int r = CrvReadMovie(file, m);
    if (r != 1) {
        std::fclose(file);
        PostError(r == -2 ? "The movie file %s has a version this program does not read"
                          : "The movie file %s is damaged or not a movie",
                  name);
        return r;
    }

    // Only now is any earlier movie stopped and the player's controllers saved, after which they
    // are replaced with the movie's own.
    CrvMovieSetState(kMovieInactive);
    CrvMovieSaveControllers();
    CrvMovieApplyControllers(m.header);
    if (m.header.options & kMovieStartsFromReset) {
        CrvHardReset();
        CrvClearDeviceStates();
        // The player's save file must not take the movie's battery RAM.
        if (!CrvBatterySavesWithheld())
            CrvPostMessage(MsgTypeInfo, 27,
                           "The movie brings its own battery RAM: it is not saved until the game is loaded again.");
        // Battery saves stay withheld from here on; the message is posted only when they were not
        // already withheld.
        CrvWithholdBatterySaves();
        std::memcpy(Memory.SRAM, m.start.data(), kMovieBatteryRAMSize);
    } else if ((r = CrvReadStateFromBuffer(m.start.data(), m.start.size())) != 1) {
        std::fclose(file);
        CrvMovieRestoreControllers();
        PostError("The movie %s starts from a snapshot that cannot be loaded", name);
        CrvReportStateError(r, CrvGetBaseName(name).c_str());
        return r;
    }

    // The ROM information just before the start point.
    const uint8_t *info = m.preamble.data() + (m.header.state_offset - kMovieROMInfoSize - kMovieHeaderSize);
    Movie.rom_crc32 = CrvLoadLE32(info + 3);
    std::memcpy(Movie.rom_name, info + 7, kMovieROMNameSize);

    // Any file still held is closed before the new one is kept open for the rest of playback.
    CrvMovieCloseFile();
    Movie.file = file;
    Movie.header = m.header;
    Movie.preamble = std::move(m.preamble);
    Movie.bytes_per_sample = m.bytes_per_sample;
    Movie.input_buffer.clear();
    CrvMovieReserveSamples(m.samples.size());
    std::memcpy(Movie.input_buffer.data(), m.samples.data(), m.samples.size());
    Movie.input_cursor = 0;
    // Sample 0 is applied at once as a frame-end sample and is not counted, so sample_count and
    // frame_count cover only the later samples.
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
    // A file the opener found read-only keeps the movie read-only, whatever the caller asked for.
    Activate(kMoviePlaying, name, read_only || forced_read_only);
    return 1;
}

void CrvMovieAdvanceFrame(bool frame_end)
{
    // With no movie running, only frame ends do anything: they clear the frame text.
    if (Movie.state == kMovieInactive) {
        if (frame_end)
            CrvMovieUpdateFrameText();
        return;
    }
    // Mid-frame calls matter only when a port holds a pointer device, whose state is sampled
    // within a frame as well.
    if (!frame_end && !CrvMovieHasPointerPort())
        return;
    if (Movie.state == kMovieRecording) {
        if (frame_end)
            CrvMovieUpdateFrameText();
        size_t at = Movie.input_cursor;
        CrvMovieCaptureSample();
        // An unchanged cursor means the capture could not grow the buffer, so no count moves.
        if (Movie.input_cursor == at)
            return;  // out of memory: the frame goes unrecorded rather than garbled
        // The header counts mirror the current counters, so a flush at any time writes everything
        // captured.
        Movie.header.sample_count = ++Movie.current_sample;
        if (frame_end)
            Movie.header.frame_count = ++Movie.current_frame;
        // A failed append is only printed; the sample stays in the buffer for the next flush.
        if (!CrvMovieAppendSample(Movie.input_buffer.data() + at))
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
    // Going inactive closes the file and gives back the player's controllers.
    CrvMovieSetState(kMovieInactive);
    CrvPostMessage(MsgTypeInfo, kMovieMessage, "Movie end");
}

void CrvMovieRecordReset()
{
    // Only a recording logs resets, and only when the buffer can hold one more sample.
    if (Movie.state != kMovieRecording || !CrvMovieReserveSamples(Movie.input_cursor + Movie.bytes_per_sample))
        return;
    uint8_t *sample = Movie.input_buffer.data() + Movie.input_cursor;
    // The sample is all 0xFF, which CrvMovieApplySample turns back into a soft reset on playback.
    std::memset(sample, 0xFF, Movie.bytes_per_sample);
    Movie.input_cursor += Movie.bytes_per_sample;
    // The reset counts as a frame as well as a sample, so the frame and sample numbers both move
    // by one.
    Movie.header.frame_count = ++Movie.current_frame;
    Movie.header.sample_count = ++Movie.current_sample;
    if (!CrvMovieAppendSample(sample))
        std::printf("Failed writing reset data.\n");
}
