// The movie file as written, the engine's counts and results, and movie
// data in snapshots.
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "movie_fixture.h"
#include "services/controls.h"
#include "services/input_commands.h"
#include "services/rewind.h"
#include "services/snapshot_files.h"

namespace movie_test {
namespace {

// Bytes of the one gzip stream at `at`: its length and its content size.
void MeasureGzip(const std::vector<uint8_t> &file, size_t at, size_t &consumed, size_t &produced)
{
    // windowBits 15 + 16 makes zlib read one gzip stream, wrapper included. The single Z_FINISH
    // call needs the whole output to fit the 1 MiB buffer. Inflate stops at the end of the stream,
    // so total_in is the stream's length and the bytes after it stay unread.
    z_stream z = {};
    ASSERT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
    std::vector<uint8_t> out(1 << 20);
    z.next_in = const_cast<uint8_t *>(file.data() + at);
    z.avail_in = static_cast<uInt>(file.size() - at);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    ASSERT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    consumed = z.total_in;
    produced = z.total_out;
    inflateEnd(&z);
}

// The mask gives two bytes per joypad bit: 0x01 gives 2, and 0x0F gives 8 even with two multitaps.
// A mouse adds 5, so 0xFF with one mouse gives 16 + 5 = 21 and two mice with no joypad give 10. In
// the scope and justifier case, 6 and 11 are added to the 4 bytes of two joypads.
TEST(MovieFormat, SampleSizes)
{
    struct Case {
        uint8_t mask;
        uint8_t port1, port2;
        uint32_t size;
    };
    const Case cases[] = {
        {0xFF, CtlJoypad, CtlMouse, 21},
        {0x01, CtlJoypad, CtlNone, 2},
        {0x03, CtlSuperScope, CtlJustifier, 4 + 6 + 11},
        {0x0F, CtlMultitap, CtlMultitap, 8},
        {0x00, CtlMouse, CtlMouse, 10},
        {0x80, CtlMacsRifle, CtlJoypad, 2},
    };
    for (const Case &c : cases) {
        const uint8_t types[2] = {c.port1, c.port2};
        EXPECT_EQ(CrvMovieSampleSize(c.mask, types), c.size) << int(c.mask) << " " << int(c.port1) << int(c.port2);
    }
}

// The header packs into 64 bytes; 63 bytes are too few and give -1. A sample count below the frame
// count reads back raised to it, 12 to 40. Byte 4 holds the version: 4 and 5 are read, while 3 and
// 6 give -2. Changing byte 3, the last byte of the magic, gives -1.
TEST(MovieFormat, HeaderCodesAndTheRaisedSampleCount)
{
    MovieFileHeader h = {};
    h.version = 5;
    h.frame_count = 40;
    h.sample_count = 12;
    h.controller_mask = 0x81;
    h.port_type[1] = CtlMouse;
    uint8_t bytes[64];
    CrvPackMovieHeader(h, bytes);
    MovieFileHeader back;
    ASSERT_EQ(CrvParseMovieHeader(bytes, 64, back), 1);
    EXPECT_EQ(back.sample_count, 40u) << "a smaller sample count reads as the frame count";
    EXPECT_EQ(back.controller_mask, 0x81);
    EXPECT_EQ(back.port_type[1], CtlMouse);
    EXPECT_EQ(CrvParseMovieHeader(bytes, 63, back), -1);
    for (uint32_t version : {3u, 4u, 6u}) {
        bytes[4] = static_cast<uint8_t>(version);
        EXPECT_EQ(CrvParseMovieHeader(bytes, 64, back), version == 4 ? 1 : -2) << version;
    }
    bytes[3] = 0x1B;
    EXPECT_EQ(CrvParseMovieHeader(bytes, 64, back), -1);
}

TEST_F(MovieTest, TenFramesFromPowerOnMakeThisFile)
{
    // The port set-up before recording, to compare with the types and ids the header stores from
    // byte 36 on.
    int32_t type[2];
    uint8_t ids[2][4];
    for (int port = 0; port < 2; port++)
        CrvQueryController(port, type[port], ids[port][0], ids[port][1], ids[port][2], ids[port][3]);
    ASSERT_EQ(CrvMovieStartRecording(path.c_str(), 0x01, kMovieStartsFromReset, nullptr, 0), 1);
    EXPECT_TRUE(host.hasMessage(MsgTypeInfo, kMovieMessage, "Movie record"));
    EXPECT_TRUE(CrvMovieIsRecording());
    // The first frame after the reset has no movie step.
    host.runFrames(11);
    EXPECT_EQ(CrvMovieGetFrame(), 10u);
    CrvMovieClose(false);
    EXPECT_TRUE(host.hasMessage(MsgTypeInfo, kMovieMessage, "Movie stop"));
    EXPECT_FALSE(CrvMovieIsActive());

    const std::vector<uint8_t> f = ReadBytes(path);
    // The 64-byte header and 30 bytes of ROM information come before the start point.
    ASSERT_GE(f.size(), 94u);
    EXPECT_EQ(std::memcmp(f.data(), "QLR\x1A", 4), 0);
    EXPECT_EQ(Le32(f, 4), 5u) << "version";
    EXPECT_EQ(Le32(f, 8), 0x12345678u) << "movie id: the time recording started";
    EXPECT_EQ(Le32(f, 12), 0u) << "re-records";
    EXPECT_EQ(Le32(f, 16), 10u) << "frames";
    EXPECT_EQ(f[20], 0x01);
    EXPECT_EQ(f[21], 0x01);
    EXPECT_EQ(f[22], 0);
    EXPECT_EQ(f[23], 0x41);
    EXPECT_EQ(Le32(f, 24), 94u) << "state offset without metadata";
    // The offset of the samples, which the writer keeps on a 16-byte boundary.
    const uint32_t input = Le32(f, 28);
    EXPECT_EQ(input % 16, 0u);
    // The count leaves out sample 0, so the file holds 11 samples; the size check at the end uses
    // 11 × 2.
    EXPECT_EQ(Le32(f, 32), 10u) << "samples after sample 0";
    for (int port = 0; port < 2; port++) {
        EXPECT_EQ(f[36 + port], type[port]);
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(f[38 + 4 * port + k], ids[port][k]);
    }
    for (size_t i = 46; i < 64; i++)
        EXPECT_EQ(f[i], 0) << "reserved byte " << i;
    // ROM information, bytes 64-93.
    EXPECT_EQ(f[64] | f[65] | f[66], 0);
    // The loaded ROM's CRC32 is stored at byte 67 in the little-endian form Le32 reads.
    EXPECT_EQ(Le32(f, 67), Memory.ImageCRC32);
    // The battery RAM, then 0xCC up to the samples.
    size_t consumed = 0, produced = 0;
    // The start point is one gzip stream at byte 94 that holds 131072 bytes; between its end and
    // the samples lie fewer than 16 bytes of 0xCC padding.
    MeasureGzip(f, 94, consumed, produced);
    EXPECT_EQ(produced, 131072u);
    ASSERT_LE(94 + consumed, input);
    EXPECT_LT(input - (94 + consumed), 16u);
    for (size_t i = 94 + consumed; i < input; i++)
        EXPECT_EQ(f[i], 0xCC) << "padding byte " << i;
    EXPECT_EQ(f.size(), input + 11 * 2) << "11 samples of 2 bytes";
}

TEST_F(MovieTest, MetadataMovesTheStartAndCountsAreCappedAt512)
{
    std::vector<uint16_t> text(600, 0x263A);
    // Three characters move the start point from 94 to 94 + 2 × 3 = 100, and at byte 64 the first
    // character appears low byte first, 0x3A then 0x26.
    ASSERT_EQ(CrvMovieStartRecording(path.c_str(), 0x01, kMovieStartsFromReset, text.data(), 3), 1);
    CrvMovieClose(true);
    std::vector<uint8_t> f = ReadBytes(path);
    EXPECT_EQ(Le32(f, 24), 100u);
    EXPECT_EQ(f[64], 0x3A);
    EXPECT_EQ(f[65], 0x26);
    // 600 characters are cut to 512, so the start point sits at 94 + 1024.
    ASSERT_EQ(CrvMovieStartRecording(path.c_str(), 0x01, kMovieStartsFromReset, text.data(), 600), 1);
    CrvMovieClose(true);
    f = ReadBytes(path);
    EXPECT_EQ(Le32(f, 24), 94u + 2 * 512);
    EXPECT_EQ(CrvMovieStartPlayback(path.c_str(), false), 1) << "the metadata is skipped";
}

TEST_F(MovieTest, AResetIsASampleOfFFBytes)
{
    // Input 60 runs SoftReset. After four frames the movie is at frame 3; the press adds a frame
    // whose sample, index 4 at input + 8, is 0xFF 0xFF, and no other sample of this recording
    // takes that value.
    ASSERT_TRUE(host.bindInput(60, "SoftReset"));
    ASSERT_EQ(CrvMovieStartRecording(path.c_str(), 0x01, kMovieStartsFromReset, nullptr, 0), 1);
    host.runFrames(4);
    ASSERT_EQ(CrvMovieGetFrame(), 3u);
    CrvReportButton(60, true);
    EXPECT_EQ(CrvMovieGetFrame(), 4u) << "the reset counts as a frame";
    CrvReportButton(60, false);
    host.runFrames(3);
    CrvMovieClose(true);
    const std::vector<uint8_t> f = ReadBytes(path);
    const uint32_t input = Le32(f, 28);
    EXPECT_EQ(f[input + 2 * 4], 0xFF);
    EXPECT_EQ(f[input + 2 * 4 + 1], 0xFF);
    // The stored count plus one takes in sample 0 as well.
    for (uint32_t s = 0; s < Le32(f, 32) + 1; s++) {
        if (s != 4) {
            EXPECT_FALSE(f[input + 2 * s] == 0xFF && f[input + 2 * s + 1] == 0xFF) << "sample " << s;
        }
    }
}

TEST_F(MovieTest, PointerPortsAddASamplePerLatchAndTheEndRestoresTheSetUp)
{
    // A joypad and a mouse make each sample 2 + 5 = 7 bytes.
    CrvAssignController(0, CtlJoypad, 0, 255, 255, 255);
    CrvAssignController(1, CtlMouse, 0, 255, 255, 255);
    host.runFrames(1);
    ASSERT_EQ(CrvMovieStartRecording(path.c_str(), 0x01, kMovieStartsFromReset, nullptr, 0), 1);
    EXPECT_EQ(Movie.bytes_per_sample, 7u) << "a joypad and a mouse";
    host.runFrames(2);
    uint32_t samples = Movie.header.sample_count;
    host.runFrames(1);
    EXPECT_EQ(Movie.header.sample_count, samples + 2) << "one for the frame, one for its joypad read";
    host.runFrames(5);
    CrvMovieClose(true);

    // Played with another set-up in force: the movie's comes in, with only
    // the mouse switch on, and leaves again at the end.
    CrvAssignController(1, CtlSuperScope, 255, 255, 255, 255);
    CoreSettings.MultiPlayer5Master = 0;
    host.runFrames(1);
    host.clearMessages();
    ASSERT_EQ(CrvMovieStartPlayback(path.c_str(), false), 1);
    EXPECT_TRUE(host.hasMessage(MsgTypeInfo, kMovieMessage, "Movie replay"));
    int32_t type;
    uint8_t id[4];
    CrvQueryController(1, type, id[0], id[1], id[2], id[3]);
    EXPECT_EQ(type, CtlMouse);
    EXPECT_EQ(CoreSettings.MouseMaster, 1);
    EXPECT_EQ(CoreSettings.SuperScopeMaster, 0);
    EXPECT_EQ(CoreSettings.JustifierMaster, 0);
    EXPECT_EQ(CoreSettings.MultiPlayer5Master, 0);
    // The recording spans eight run frames after its start. Playback is still going after eight
    // frames, and within two more it ends, which brings back the port and switches that were in
    // force before it.
    host.runFrames(8);
    EXPECT_TRUE(CrvMovieIsPlaying());
    host.runFrames(2);
    EXPECT_FALSE(CrvMovieIsActive());
    EXPECT_TRUE(host.hasMessage(MsgTypeInfo, kMovieMessage, "Movie end"));
    CrvQueryController(1, type, id[0], id[1], id[2], id[3]);
    EXPECT_EQ(type, CtlSuperScope);
    EXPECT_EQ(CoreSettings.SuperScopeMaster, 1);
    EXPECT_EQ(CoreSettings.JustifierMaster, 1);
    EXPECT_EQ(CoreSettings.MultiPlayer5Master, 0);
    CoreSettings.MultiPlayer5Master = 1;
}

TEST_F(MovieTest, RecordingRefusals)
{
    // A path inside a folder that does not exist, for the -3 refusal.
    const std::string missing = (host.tempDir() / "no-such-folder" / "run.qlr").string();
    const uint64_t before = WorkRAMHash();
    host.clearMessages();
    // A mask of 0 records no joypad and is refused with -1 before any file is made.
    EXPECT_EQ(CrvMovieStartRecording(path.c_str(), 0, kMovieStartsFromReset, nullptr, 0), -1);
    EXPECT_FALSE(std::filesystem::exists(path)) << "a mask of 0 creates no file";
    EXPECT_EQ(CrvMovieStartRecording(missing.c_str(), 0x01, kMovieStartsFromReset, nullptr, 0), -3);
    EXPECT_EQ(WorkRAMHash(), before) << "the game was not reset for a movie that could not be written";
    EXPECT_FALSE(CrvMovieIsActive());
    // One error message per refusal, two in all.
    ASSERT_EQ(host.messages().size(), 2u);
    for (const corvid::test::PostedMessage &m : host.messages())
        EXPECT_EQ(m.type, MsgTypeError) << m.text;
}

// A good movie with one thing wrong. Refused with the code and an error on
// screen, nothing changed: the file, the game, the ports, and a movie
// already running. Or, when what is wrong leaves input to play (a cut, a
// count the file does not hold, another ROM's CRC), played up to its end
// with a warning, the file untouched.
TEST_F(MovieTest, DamagedFiles)
{
    // Mask 0x03 makes four-byte samples. Six run frames give five movie frames and six samples,
    // counting sample 0.
    ASSERT_EQ(CrvMovieStartRecording(path.c_str(), 0x03, kMovieStartsFromReset, nullptr, 0), 1);
    host.runFrames(6);
    CrvMovieClose(true);
    const std::vector<uint8_t> good = ReadBytes(path);
    const uint32_t input = Le32(good, 28);
    ASSERT_EQ(Le32(good, 16), 5u);
    ASSERT_EQ(good.size(), input + 6 * 4u);
    // The text of the wrong-ROM warning. Flipping byte 67, the low byte of the stored CRC32, makes
    // the stored CRC the loaded ROM's XOR 0xFF.
    char crcs[80];
    std::snprintf(crcs, sizeof crcs, "with CRC32 %08X; the loaded ROM's is %08X", Memory.ImageCRC32 ^ 0xFF,
                  Memory.ImageCRC32);

    // Each case damages a copy of the good file. code is the playback result; frames and warning
    // apply only to accepted cases, those with code 1.
    struct Case {
        const char *what;
        int code;
        void (*damage)(std::vector<uint8_t> &f, uint32_t input);
        uint32_t frames = 0;            // played, when accepted
        const char *warning = nullptr;  // part of the warning of an accepted movie
    };
    // Worked sizes for the cuts, from 24 bytes of samples. Input + 3 holds no whole sample and is
    // refused. Dropping one byte leaves 5 whole samples: sample 0 and 4 frames. Keeping input + 4
    // leaves sample 0 alone: 0 frames. A count of 300 still plays the 5 frames the file holds.
    const Case cases[] = {
        {"shorter than a header", -1, [](std::vector<uint8_t> &f, uint32_t) { f.resize(40); }},
        {"wrong magic", -1, [](std::vector<uint8_t> &f, uint32_t) { f[3] = 0x1B; }},
        {"version 3", -2, [](std::vector<uint8_t> &f, uint32_t) { f[4] = 3; }},
        {"version 6", -2, [](std::vector<uint8_t> &f, uint32_t) { f[4] = 6; }},
        {"a sample count that overflows", -1, [](std::vector<uint8_t> &f, uint32_t) { PutLe32(f, 32, 0xFFFFFFFF); }},
        {"samples beyond the end", -1, [](std::vector<uint8_t> &f, uint32_t) { PutLe32(f, 28, 0x7FFFFFF0); }},
        {"no sample at all", -1, [](std::vector<uint8_t> &f, uint32_t in) { f.resize(in + 3); }},
        {"samples before the start point", -1, [](std::vector<uint8_t> &f, uint32_t) { PutLe32(f, 28, 80); }},
        {"start point inside the header", -1, [](std::vector<uint8_t> &f, uint32_t) { PutLe32(f, 24, 10); }},
        {"a damaged start point", -1, [](std::vector<uint8_t> &f, uint32_t) { f[94 + 20] ^= 0x5A; }},
        {"a start point cut short", -1,
         [](std::vector<uint8_t> &f, uint32_t in) {
             // Keeps the header, the ROM information and only 40 bytes of the gzip start point,
             // then pads with 0xCC to a 16-byte boundary. The samples go after the padding and
             // offset 28 points at them, so only the snapshot is short.
             std::vector<uint8_t> cut(f.begin(), f.begin() + 94 + 40);
             while (cut.size() % 16)
                 cut.push_back(0xCC);
             uint32_t at = static_cast<uint32_t>(cut.size());
             cut.insert(cut.end(), f.begin() + in, f.end());
             PutLe32(cut, 28, at);
             f = cut;
         }},
        {"no joypad and no device", -1, [](std::vector<uint8_t> &f, uint32_t) { f[20] = 0, f[36] = 0, f[37] = 0; }},
        {"the last sample cut short", 1, [](std::vector<uint8_t> &f, uint32_t) { f.pop_back(); }, 4,
         "is cut short: it holds 4 of its 5 frames"},
        {"more samples counted than the file holds", 1,
         [](std::vector<uint8_t> &f, uint32_t) { PutLe32(f, 16, 300), PutLe32(f, 32, 300); }, 5,
         "is cut short: it holds 5 of its 300 frames"},
        {"only sample 0", 1, [](std::vector<uint8_t> &f, uint32_t in) { f.resize(in + 4); }, 0,
         "is cut short: it holds 0 of its 5 frames"},
        {"another ROM's", 1, [](std::vector<uint8_t> &f, uint32_t) { f[67] ^= 0xFF; }, 5, crcs},
    };
    // A second movie file that records while each case runs.
    const std::string other = (host.tempDir() / "other.qlr").string();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Another movie is recording meanwhile; a refused file leaves it be.
        if (!CrvMovieIsRecording()) {
            ASSERT_EQ(CrvMovieStartRecording(other.c_str(), 0x01, kMovieStartsFromReset, nullptr, 0), 1);
            host.runFrames(3);
        }
        std::vector<uint8_t> bad = good;
        c.damage(bad, input);
        WriteBytes(path, bad);
        // Work RAM and the frame before the attempt, to show that a refusal changes neither.
        const uint64_t ram = WorkRAMHash();
        const uint32_t frame = CrvMovieGetFrame();
        host.clearMessages();
        EXPECT_EQ(CrvMovieStartPlayback(path.c_str(), false), c.code);
        // Neither a refused nor an accepted playback writes to the damaged file.
        EXPECT_EQ(ReadBytes(path), bad);
        if (c.code != 1) {
            EXPECT_EQ(WorkRAMHash(), ram);
            EXPECT_TRUE(CrvMovieIsRecording());
            EXPECT_EQ(CrvMovieGetFrame(), frame);
            ASSERT_EQ(host.messages().size(), 1u);
            EXPECT_EQ(host.messages()[0].type, MsgTypeError);
            EXPECT_NE(host.messages()[0].text.find("run.qlr"), std::string::npos) << host.messages()[0].text;
            continue;
        }
        // An accepted damaged movie gives exactly one warning, and the warning names the file and
        // what is wrong.
        int warnings = 0;
        for (const corvid::test::PostedMessage &m : host.messages()) {
            if (m.type != MsgTypeWarning)
                continue;
            warnings++;
            EXPECT_NE(m.text.find("The movie run.qlr"), std::string::npos) << m.text;
            EXPECT_NE(m.text.find(c.warning), std::string::npos) << m.text;
        }
        EXPECT_EQ(warnings, 1);
        EXPECT_TRUE(host.hasMessage(MsgTypeInfo, kMovieMessage, "Movie replay"));
        uint32_t played = 0;
        // played keeps the frame read before each run frame, so once playback stops it holds the
        // last frame reached. The guard of 20 ends a playback that would never stop, and the
        // checks below then fail.
        for (int guard = 0; CrvMovieIsPlaying() && guard < 20; guard++) {
            played = CrvMovieGetFrame();
            host.runFrames(1);
        }
        EXPECT_FALSE(CrvMovieIsActive());
        EXPECT_TRUE(host.hasMessage(MsgTypeInfo, kMovieMessage, "Movie end"));
        EXPECT_EQ(played, c.frames);
        EXPECT_EQ(ReadBytes(path), bad) << "playing writes nothing";
    }
    // A path that does not exist and a folder are both refused with -3.
    EXPECT_EQ(CrvMovieStartPlayback((host.tempDir() / "missing.qlr").c_str(), false), -3);
    EXPECT_EQ(CrvMovieStartPlayback(host.tempDir().c_str(), false), -3) << "a folder is not a movie";
}

// A full disk in the middle of a recording: the file keeps the frames that
// reached it, and says so in its header.
TEST_F(MovieTest, ARecordingThatFillsTheDiskKeepsWhatReachedIt)
{
    ASSERT_EQ(CrvMovieStartRecording(path.c_str(), 0x01, kMovieStartsFromReset, nullptr, 0), 1);
    host.runFrames(6);
    ASSERT_EQ(CrvMovieGetFrame(), 5u);
    // A file size limit stands in for the disk: room for 4 more samples.
    const uint64_t size = std::filesystem::file_size(path);
    // Ignored, so that a write beyond the limit fails with an error and does not end the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Room for four more two-byte samples and one byte, so the fifth sample cannot be written
    // whole.
    small.rlim_cur = size + 4 * 2 + 1;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    host.clearMessages();
    host.runFrames(10);
    const uint32_t recorded = CrvMovieGetFrame();
    CrvMovieClose(true);
    // The old limit comes back before anything else is written.
    setrlimit(RLIMIT_FSIZE, &saved);
    // Five frames plus the four samples that fit make the 9 frames the file keeps, while the
    // engine counts on to 15.
    EXPECT_EQ(recorded, 15u) << "the input goes on being recorded";
    EXPECT_EQ(host.messages().size(), 2u) << "the failed write and the kept frames";
    EXPECT_TRUE(host.hasMessage(
        MsgTypeError, kMovieMessage,
        "The movie run.qlr could not be written whole (File too large): the file keeps its first 9 frames"));

    const std::vector<uint8_t> f = ReadBytes(path);
    EXPECT_EQ(Le32(f, 16), 9u) << "frames";
    EXPECT_EQ(Le32(f, 32), 9u) << "samples after sample 0";
    host.clearMessages();
    ASSERT_EQ(CrvMovieStartPlayback(path.c_str(), false), 1);
    for (const corvid::test::PostedMessage &m : host.messages())
        EXPECT_NE(m.type, MsgTypeWarning) << "a whole movie: " << m.text;
    // The nine kept frames play, and one more run frame ends the movie.
    RunMovieFrames(9);
    EXPECT_EQ(CrvMovieGetFrame(), 9u);
    host.runFrames(1);
    EXPECT_FALSE(CrvMovieIsActive());
}

// A movie whose first write fails is no recording: refused, the game as
// it was, the old file kept.
TEST_F(MovieTest, ARecordingWhoseFirstWriteFailsIsRefused)
{
    // An old file at the path, to show that a refused recording keeps it.
    WriteBytes(path, std::vector<uint8_t>{'o', 'l', 'd'});
    host.runFrames(3);
    // The machine as a snapshot of it loads (so that the comparison sees
    // only what the refusal could change).
    std::vector<uint8_t> before(CrvMeasureStateSize());
    CrvWriteStateToBuffer(before.data(), before.size());
    ASSERT_EQ(CrvReadStateFromBuffer(before.data(), before.size()), 1);
    CrvWriteStateToBuffer(before.data(), before.size());
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // 64 bytes is less than the 94 bytes every movie file needs before its start point, so the
    // first write fails.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    host.clearMessages();
    const int r = CrvMovieStartRecording(path.c_str(), 0x01, kMovieStartsFromReset, nullptr, 0);
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(r, -3);
    EXPECT_FALSE(CrvMovieIsActive());
    EXPECT_TRUE(host.hasMessage(MsgTypeError, kMovieMessage, "Cannot write the movie file run.qlr: File too large"));
    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
    std::vector<uint8_t> after(CrvMeasureStateSize());
    CrvWriteStateToBuffer(after.data(), after.size());
    EXPECT_EQ(after, before) << "the game was not reset for a movie that could not be written";
}

TEST_F(MovieTest, TheRewindRingMeasuresMovieSnapshots)
{
    // An 8 MiB ring; the plain snapshot size is measured with no movie active.
    ASSERT_TRUE(RewindRing.setup(8u << 20));
    const uint64_t plain = RewindRing.snapshotSize();
    ASSERT_EQ(CrvMovieStartRecording(path.c_str(), 0x01, kMovieStartsFromReset, nullptr, 0), 1);
    EXPECT_GT(RewindRing.snapshotSize(), plain) << "snapshots now carry the movie data";
    EXPECT_EQ(RewindRing.record(), 1);
    CrvMovieClose(true);
    // Closing the movie brings the size back to the plain one.
    EXPECT_EQ(RewindRing.snapshotSize(), plain);
    RewindRing.release();
}

// A start point that is gzip data but no snapshot: the snapshot reader's
// code, and the set-up and the game as they were.
TEST_F(MovieTest, AStartSnapshotThatCannotBeLoadedChangesNothing)
{
    // The recording's set-up puts a mouse at port index 1, to show later that it is not left
    // behind.
    CrvAssignController(1, CtlMouse, 0, 255, 255, 255);
    ASSERT_EQ(CrvMovieStartRecording(path.c_str(), 0x01, 0, nullptr, 0), 1);
    host.runFrames(3);
    CrvMovieClose(true);
    std::vector<uint8_t> f = ReadBytes(path);
    const uint32_t input = Le32(f, 28);

    const char junk[] = "#!crvsnp:0012\nnot a snapshot";
    z_stream z = {};
    // windowBits 15 + 16 writes a gzip wrapper, the form the start point has in a recorded file.
    // The 256-byte buffer holds the short text, and Z_STREAM_END confirms that it fit.
    ASSERT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::vector<uint8_t> packed(256);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(junk));
    // sizeof counts the text's closing zero byte as well.
    z.avail_in = sizeof junk;
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    packed.resize(z.total_out);
    deflateEnd(&z);
    // The file is rebuilt from the original 94 bytes, the junk stream and 0xCC padding to 16
    // bytes, followed by the samples at the offset written to byte 28.
    std::vector<uint8_t> bad(f.begin(), f.begin() + 94);
    bad.insert(bad.end(), packed.begin(), packed.end());
    while (bad.size() % 16)
        bad.push_back(0xCC);
    PutLe32(bad, 28, static_cast<uint32_t>(bad.size()));
    bad.insert(bad.end(), f.begin() + input, f.end());
    WriteBytes(path, bad);

    // A Super Scope replaces the mouse before playback, so any set-up the movie left behind would
    // show.
    CrvAssignController(1, CtlSuperScope, 255, 255, 255, 255);
    host.runFrames(1);
    const uint64_t ram = WorkRAMHash();
    host.clearMessages();
    // The snapshot reader's refusal comes back as -1.
    EXPECT_EQ(CrvMovieStartPlayback(path.c_str(), false), -1);
    EXPECT_FALSE(CrvMovieIsActive());
    EXPECT_EQ(WorkRAMHash(), ram);
    int32_t type;
    uint8_t id[4];
    CrvQueryController(1, type, id[0], id[1], id[2], id[3]);
    EXPECT_EQ(type, CtlSuperScope) << "the movie's set-up does not stay behind";
    EXPECT_EQ(CoreSettings.SuperScopeMaster, 1);
    EXPECT_TRUE(
        host.hasMessage(MsgTypeError, kMovieMessage, "The movie run.qlr starts from a snapshot that cannot be loaded"));
}

// Cut before its first sample, a movie has nothing to play; cut later, it
// plays the whole samples that are there.
TEST_F(MovieTest, EveryCutOfTheFile)
{
    // Four run frames give three movie frames and four two-byte samples.
    ASSERT_EQ(CrvMovieStartRecording(path.c_str(), 0x01, kMovieStartsFromReset, nullptr, 0), 1);
    host.runFrames(4);
    CrvMovieClose(true);
    const std::vector<uint8_t> good = ReadBytes(path);
    const size_t input = Le32(good, 28);
    ASSERT_EQ(good.size(), input + 4 * 2) << "3 frames";
    // Each length from 0 to the whole file is tried. Below input + 2 not even sample 0 is whole,
    // so the movie is refused and the game is left as it was. From there on, the frame count is
    // the whole samples less sample 0, at most 3: input + 5 bytes hold 2 samples, which makes 1
    // frame.
    for (size_t length = 0; length <= good.size(); length++) {
        WriteBytes(path, std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(length)));
        const uint64_t ram = WorkRAMHash();
        const int r = CrvMovieStartPlayback(path.c_str(), false);
        if (length < input + 2) {
            ASSERT_LT(r, 0) << length << " bytes";
            ASSERT_EQ(WorkRAMHash(), ram) << length << " bytes";
            continue;
        }
        ASSERT_EQ(r, 1) << length << " bytes";
        EXPECT_EQ(Movie.header.frame_count, std::min<size_t>(3, (length - input) / 2 - 1)) << length << " bytes";
        CrvMovieClose(true);
    }
}

// Snapshots taken during a movie, loaded again during it.
class MovieSnapshots : public MovieTest {
protected:
    // Snapshots taken with no movie, at movie frame 5 and at movie frame 10.
    std::vector<uint8_t> plain, atFive, atTen;
    void SetUp() override
    {
        MovieTest::SetUp();
        // Input 1 presses Joypad1 A; the script below presses it on every third of twelve frames,
        // so the samples differ from one another.
        ASSERT_TRUE(host.bindInput(1, "Joypad1 A"));
        plain = Take();
        ASSERT_EQ(CrvMovieStartRecording(path.c_str(), 0x01, kMovieStartsFromReset, nullptr, 0), 1);
        for (int i = 0; i < 12; i++) {
            host.scriptButton(host.framesRun() + i, 1, i % 3 == 0);
        }
        RunMovieFrames(5);
        atFive = Take();
        RunMovieFrames(10);
        atTen = Take();
        // Two more frames run, then the recording is closed past frame 10.
        host.runFrames(2);
        CrvMovieClose(true);
    }
    static std::vector<uint8_t> Take()
    {
        std::vector<uint8_t> data(CrvMeasureStateSize());
        CrvWriteStateToBuffer(data.data(), data.size());
        return data;
    }
    static int Load(const std::vector<uint8_t> &data) { return CrvReadStateFromBuffer(data.data(), data.size()); }
    // The "MID" data sit at the very end of the snapshot.
    static size_t MovieDataAt(const std::vector<uint8_t> &s)
    {
        // The search runs backwards from the end. The fields start 11 bytes after the tag, and a
        // result of 0 means no tag was found.
        const uint8_t tag[4] = {'M', 'I', 'D', ':'};
        for (size_t at = s.size() - 4; at > 0; at--)
            if (std::memcmp(&s[at], tag, 4) == 0)
                return at + 11;
        return 0;
    }
};

TEST_F(MovieSnapshots, ASnapshotCarriesThePositionAndTheLog)
{
    // After the tag come the movie id, current frame, frame count, current sample and sample
    // count, four bytes each, then the input log of six two-byte samples, 0 to 5.
    size_t at = MovieDataAt(atFive);
    ASSERT_NE(at, 0u);
    EXPECT_EQ(Le32(atFive, at), 0x12345678u);
    EXPECT_EQ(Le32(atFive, at + 4), 5u) << "current frame";
    EXPECT_EQ(Le32(atFive, at + 8), 5u) << "frame count";
    EXPECT_EQ(Le32(atFive, at + 12), 5u) << "current sample";
    EXPECT_EQ(Le32(atFive, at + 16), 5u) << "sample count";
    EXPECT_EQ(atFive.size() - at, 20u + 6 * 2);
    EXPECT_EQ(MovieDataAt(plain), 0u) << "no movie, no movie data";
}

TEST_F(MovieSnapshots, ResultsOfLoadingDuringAMovie)
{
    // Read-only playback; four run frames bring it to frame 3, the frame each refusal below must
    // leave it at.
    ASSERT_EQ(CrvMovieStartPlayback(path.c_str(), true), 1);
    EXPECT_TRUE(CrvMovieIsReadOnly());
    host.runFrames(4);
    const size_t at = MovieDataAt(atFive);
    struct Case {
        const char *what;
        int code;
        std::vector<uint8_t> snapshot;
    };
    // Each copy of the frame 5 snapshot changes one field: the id by one; the current frame to 6,
    // past a count of 5; the sample count to 6, when the log holds only samples 0 to 5; and one
    // bit of sample 3 in the log, which starts at +20 with two bytes per sample.
    std::vector<uint8_t> otherMovie = atFive, frameBeyondCount = atFive, differentInput = atFive, shortLog = atFive;
    PutLe32(otherMovie, at, 0x12345679u);
    PutLe32(frameBeyondCount, at + 4, 6);
    differentInput[at + 20 + 2 * 3] ^= 0x80;
    PutLe32(shortLog, at + 16, 6);
    const Case cases[] = {
        {"a snapshot without a movie", -5, plain},
        {"another movie's snapshot", -4, otherMovie},
        {"a frame beyond its own count", -4, frameBeyondCount},
        {"more samples than it holds", -4, shortLog},
        {"input that differs from the movie's", -6, differentInput},
    };
    for (const Case &c : cases) {
        const uint64_t ram = WorkRAMHash();
        EXPECT_EQ(Load(c.snapshot), c.code) << c.what;
        EXPECT_EQ(WorkRAMHash(), ram) << c.what;
        EXPECT_EQ(CrvMovieGetFrame(), 3u) << c.what;
    }
    // The same movie's snapshot moves a read-only playback there.
    EXPECT_EQ(Load(atTen), 1);
    EXPECT_TRUE(CrvMovieIsPlaying());
    EXPECT_EQ(CrvMovieGetFrame(), 10u);
    EXPECT_EQ(Load(atFive), 1);
    EXPECT_EQ(CrvMovieGetFrame(), 5u);

    // Through a snapshot file, the refusal is the message the player sees.
    const std::string other = (host.tempDir() / "other.000").string();
    WriteBytes(other, otherMovie);
    host.clearMessages();
    EXPECT_FALSE(CrvLoadStateFile(other.c_str()));
    EXPECT_TRUE(host.hasMessage(MsgTypeError, 28,
                                "Snapshot not from this movie: other.000 (its movie data do not fit the movie that "
                                "plays)"));
}

TEST_F(MovieSnapshots, ReadOnlyMovieRefusesASnapshotPastItsEnd)
{
    // Recorded on beyond the movie's end: same id, more frames.
    const std::vector<uint8_t> recorded = ReadBytes(path);
    // Writable playback, moved to frame 10 and run eight frames on, goes past the file's end
    // before the longer snapshot is taken.
    ASSERT_EQ(CrvMovieStartPlayback(path.c_str(), false), 1);
    ASSERT_EQ(Load(atTen), 1);
    host.runFrames(8);
    std::vector<uint8_t> longer = Take();
    CrvMovieClose(true);
    // Back to the file as first recorded, played read-only.
    WriteBytes(path, recorded);
    ASSERT_EQ(CrvMovieStartPlayback(path.c_str(), true), 1);
    const uint32_t frames = Movie.header.frame_count;
    // When read-only, the longer snapshot is refused with -6, and neither the frame count nor the
    // file changes.
    EXPECT_EQ(Load(longer), -6);
    EXPECT_EQ(Movie.header.frame_count, frames);
    EXPECT_EQ(ReadBytes(path), recorded) << "a read-only movie is never written";
}

TEST_F(MovieSnapshots, LoadingDuringAWritablePlaybackReRecords)
{
    ASSERT_EQ(CrvMovieStartPlayback(path.c_str(), false), 1);
    host.runFrames(8);
    host.clearMessages();
    const std::string state = (host.tempDir() / "five.000").string();
    WriteBytes(state, atFive);
    // During writable playback, loading the frame 5 snapshot from a file switches the movie to
    // recording at frame 5 and counts one re-record.
    ASSERT_TRUE(CrvLoadStateFile(state.c_str()));
    EXPECT_TRUE(host.hasMessage(MsgTypeInfo, 24, "Movie re-record five.000"));
    EXPECT_TRUE(CrvMovieIsRecording());
    EXPECT_EQ(CrvMovieGetFrame(), 5u);
    EXPECT_EQ(Movie.header.rerecord_count, 1u);
    // The header is rewritten at once: re-record count 1, five frames, and six samples after the
    // offset.
    std::vector<uint8_t> f = ReadBytes(path);
    EXPECT_EQ(Le32(f, 12), 1u) << "flushed at once";
    EXPECT_EQ(Le32(f, 16), 5u) << "on disk the movie ends at the snapshot";
    EXPECT_EQ(f.size(), Le32(f, 28) + 6 * 2u);
    host.runFrames(2);
    EXPECT_EQ(Movie.header.frame_count, 7u) << "the samples after the snapshot's are dropped";
    // Loading frame 5 again cuts the movie back to 5 and counts a second re-record; closing right
    // after leaves five frames on disk.
    ASSERT_EQ(Load(atFive), 1);
    EXPECT_EQ(Movie.header.rerecord_count, 2u);
    CrvMovieClose(true);
    f = ReadBytes(path);
    EXPECT_EQ(Le32(f, 12), 2u);
    EXPECT_EQ(Le32(f, 16), 5u);
    EXPECT_EQ(f.size(), Le32(f, 28) + 6 * 2u);
}

}  // namespace
}  // namespace movie_test
