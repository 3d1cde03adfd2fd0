// Snapshot files, their messages, the "oops" rule, buffers and the preview.
#include <sys/resource.h>
#include <sys/stat.h>
#include <zlib.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "bridge/hooks.h"
#include "memory/memmap.h"
#include "snapshot_fixture.h"

namespace {

using namespace snapshot_test;
namespace fs = std::filesystem;

// Reads the whole file through a stream-buffer iterator range, so it returns every byte as stored;
// a path that cannot be opened yields an empty vector.
std::vector<uint8_t> ReadFile(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class SnapshotFiles : public RunningROM {
protected:
    // Slot paths come from the core's own slot-name function, so tests follow whatever name it
    // picks; for slot 0 that is the ROM's base name plus ".000" in the host's temp directory, as
    // the next test asserts.
    fs::path Slot(int n) { return fs::path(CrvStateSlotFilename(n)); }
};

TEST_F(SnapshotFiles, SavedAsGzipAndLoadedBack)
{
    fs::path file = Slot(0);
    EXPECT_EQ(file, host.tempDir() / "demo.000");
    host.clearMessages();
    ASSERT_TRUE(CrvSaveStateFile(file.c_str()));
    EXPECT_TRUE(host.hasMessage(MsgTypeInfo, 24, "Saved demo.000"));
    std::vector<uint8_t> bytes = ReadFile(file);
    ASSERT_GE(bytes.size(), 2u);
    // 0x1F 0x8B are the two gzip magic bytes, so a normal save is compressed.
    EXPECT_EQ(bytes[0], 0x1F);
    EXPECT_EQ(bytes[1], 0x8B);

    // The 20 frames between save and load change the machine, so the equality checked after the
    // second load shows that the load restored it, not that nothing ran.
    host.runFrames(20);
    ASSERT_TRUE(CrvLoadStateFile(file.c_str()));
    EXPECT_TRUE(host.hasMessage(MsgTypeInfo, 24, "Loaded demo.000"));
    // Once loaded, the state written again and read back is the same.
    std::vector<uint8_t> saved = TakeSnapshot();
    ASSERT_TRUE(CrvSaveStateFile(file.c_str()));
    host.runFrames(20);
    ASSERT_TRUE(CrvLoadStateFile(file.c_str()));
    EXPECT_EQ(TakeSnapshot(), saved);
    // Plain (uncompressed) files load too.
    fs::path plain = host.tempDir() / "plain.001";
    // The uncompressed snapshot bytes written as they are; the loader must take them without a
    // gzip wrapper.
    std::ofstream(plain, std::ios::binary)
        .write(reinterpret_cast<const char *>(saved.data()), static_cast<std::streamsize>(saved.size()));
    host.runFrames(5);
    ASSERT_TRUE(CrvLoadStateFile(plain.c_str()));
    EXPECT_EQ(TakeSnapshot(), saved);
}

// The snapshot with its name block saying `identity` (and its zero byte).
std::vector<uint8_t> WithIdentity(const std::vector<uint8_t> &s, const std::string &identity)
{
    // The name block's data is the identity followed by one zero byte, so an empty identity still
    // gives a one-byte block; ReplaceBlock rewrites the header's length to match.
    std::vector<uint8_t> name(identity.begin(), identity.end());
    name.push_back(0);
    return ReplaceBlock(s, "NAM", name);
}

std::vector<uint8_t> Gzip(const std::vector<uint8_t> &data)
{
    // compressBound gives the worst case for the zlib wrapper; the extra 64 bytes cover gzip's
    // larger header and trailer, so the single Z_FINISH call below can finish in one pass.
    uLongf size = compressBound(static_cast<uLong>(data.size())) + 64;
    std::vector<uint8_t> out(size);
    z_stream z = {};
    // A window-bits value of 15 + 16 tells zlib to write a gzip header and trailer instead of the
    // zlib ones, matching what the core saves.
    EXPECT_EQ(deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    z.next_in = const_cast<uint8_t *>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    // The buffer was sized for the worst case; it is cut to the bytes deflate actually produced.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

void WriteFile(const fs::path &p, const std::vector<uint8_t> &bytes)
{
    // Truncating matters because each case reuses one file name; without it, a short case would
    // keep the tail of a longer earlier one.
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Each file as a player's disk and hands make it: loaded, or refused with
// the message that says why, the machine and the file left as they were.
TEST_F(SnapshotFiles, DamagedAndForeignFiles)
{
    const std::vector<uint8_t> good = TakeSnapshot();
    const std::string title = Memory.Title;
    std::vector<uint8_t> newer = good;
    // Bytes 9 to 12 are the four version digits after "#!crvsnp:", so this claims version 13, one
    // above the version the program writes.
    std::memcpy(newer.data() + 9, "0013", 4);
    std::vector<uint8_t> notOne = good;
    notOne[0] = 'X';
    const std::vector<uint8_t> packed = Gzip(good);
    std::vector<uint8_t> badCRC = packed, badLength = packed;
    // The gzip trailer is a CRC-32 of the inflated data followed by its length modulo 2^32, both
    // little-endian; the first flip hits the CRC's lowest byte, the second adds 2^30 to the stated
    // length.
    badCRC[packed.size() - 8] ^= 0x01;
    badLength[packed.size() - 1] ^= 0x40;
    const std::vector<Block> blocks = ListBlocks(good);
    const Block *snd = FindBlock(blocks, "SND");
    ASSERT_NE(snd, nullptr);
    std::vector<uint8_t> bomb = good;
    // Twenty MiB of zeros compress to very little, so the gzip file stays small while inflating to
    // far more than the snapshot.
    bomb.resize(good.size() + (20u << 20), 0);
    // The machine as any good copy of the snapshot leaves it.
    ASSERT_EQ(LoadSnapshot(good), 1);
    // Taken after loading the good bytes, this is the state each successful case must reach,
    // whichever of its accepted forms was loaded.
    const std::vector<uint8_t> loadedState = TakeSnapshot();

    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;  // as on disk
        int32_t type, id;
        // A text ending in "..." is matched as a prefix only, because those messages continue with
        // detail from the decompressor or the size check.
        std::string text;  // the message, or its beginning when it ends in "..."
    };
    const std::string damaged = "Snapshot game.002 cannot be loaded: the file is damaged";
    const Case cases[] = {
        {"gzip", packed, MsgTypeInfo, 24, "Loaded game.002"},
        {"plain", good, MsgTypeInfo, 24, "Loaded game.002"},
        {"written before the name block held the title", WithIdentity(good, "Removed"), MsgTypeInfo, 24,
         "Loaded game.002"},
        {"a game without a title", WithIdentity(good, ""), MsgTypeInfo, 24, "Loaded game.002"},
        {"a gzip check value that fails", badCRC, MsgTypeError, 15, damaged + "..."},
        {"a gzip length that fails", badLength, MsgTypeError, 15, damaged + "..."},
        {"gzip cut in the middle", std::vector<uint8_t>(packed.begin(), packed.begin() + packed.size() / 2),
         MsgTypeError, 15, damaged + "..."},
        {"plain, cut inside a block", std::vector<uint8_t>(good.begin(), good.begin() + snd->header + 100),
         MsgTypeError, 15, "File not in Corvid snapshot format: game.002 (block \"SND\" is damaged or cut short)"},
        {"plain, cut before a block", std::vector<uint8_t>(good.begin(), good.begin() + snd->header), MsgTypeError, 15,
         "File not in Corvid snapshot format: game.002 (the data end before block \"SND\")"},
        {"another game's", WithIdentity(good, "OTHER GAME"), MsgTypeError, 17,
         "Snapshot game.002 is of another game: \"OTHER GAME\", not of the loaded \"" + title + "\""},
        {"a newer version", newer, MsgTypeError, 16,
         "Incompatible snapshot version: game.002 (version 13 is newer than this program's 12)"},
        {"no snapshot", notOne, MsgTypeError, 15,
         "File not in Corvid snapshot format: game.002 (it does not begin with \"#!crvsnp\")"},
        {"a block missing", RemoveBlock(good, "CTL"), MsgTypeError, 17,
         "ROM image \"game.002\" for snapshot not found (block \"CTL\" is missing)"},
        {"a decompression bomb", Gzip(bomb), MsgTypeError, 15,
         "Snapshot game.002 cannot be loaded: it is larger than any snapshot..."},
    };
    const fs::path file = host.tempDir() / "game.002";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(file, c.bytes);
        // Running two frames before each load makes the machine differ from the last successful
        // load, so an unchanged state after a refusal shows the refused load touched nothing.
        host.runFrames(2);
        const std::vector<uint8_t> before = TakeSnapshot();
        host.clearMessages();
        const bool loaded = CrvLoadStateFile(file.c_str());
        // A load must succeed exactly when the case expects an info message, and fail for every
        // error case.
        EXPECT_EQ(loaded, c.type == MsgTypeInfo);
        // Each load posts exactly one message, so a refusal cannot both report an error and claim
        // success.
        ASSERT_EQ(host.messages().size(), 1u);
        const corvid::test::PostedMessage &m = host.messages()[0];
        EXPECT_EQ(m.type, c.type);
        EXPECT_EQ(m.id, c.id);
        // The prefix test uses rfind at position 0, which finds the prefix only at the very start
        // of the message.
        if (c.text.size() > 3 && c.text.compare(c.text.size() - 3, 3, "...") == 0)
            EXPECT_EQ(m.text.rfind(c.text.substr(0, c.text.size() - 3), 0), 0u) << m.text;
        else
            EXPECT_EQ(m.text, c.text);
        // Neither success nor refusal may rewrite the file on disk.
        EXPECT_EQ(ReadFile(file), c.bytes) << "the file is never changed";
        if (loaded)
            EXPECT_EQ(TakeSnapshot(), loadedState) << "the machine is the snapshot's";
        else
            EXPECT_EQ(TakeSnapshot(), before) << "the machine is as it was";
    }
}

// A one-byte change anywhere in the compressed data is caught by the
// stream's checks, however it decodes.
TEST_F(SnapshotFiles, EveryFlippedByteOfACompressedStateIsRefused)
{
    // The state is packed before the three frames run, so a flipped file that still loaded would
    // move the machine away from `before`.
    const std::vector<uint8_t> packed = Gzip(TakeSnapshot());
    const fs::path file = host.tempDir() / "flip.000";
    host.runFrames(3);
    const std::vector<uint8_t> before = TakeSnapshot();
    // Past the gzip header's time and system bytes, which nothing checks.
    for (size_t at = 10; at < packed.size(); at += packed.size() / 50) {
        std::vector<uint8_t> flipped = packed;
        // Flipping bit 4 of one byte at a time; every position in the loop must lead to a refused
        // load and exactly one error message.
        flipped[at] ^= 0x10;
        WriteFile(file, flipped);
        host.clearMessages();
        EXPECT_FALSE(CrvLoadStateFile(file.c_str())) << "byte " << at;
        ASSERT_EQ(host.messages().size(), 1u);
        EXPECT_EQ(host.messages()[0].type, MsgTypeError) << "byte " << at;
        // ASSERT stops at the first position whose refused load still changed the machine, since
        // the later positions would compare against a wrong base.
        ASSERT_EQ(TakeSnapshot(), before) << "byte " << at;
    }
}

TEST_F(SnapshotFiles, OnlyRegularFilesAreRead)
{
    const fs::path fifo = host.tempDir() / "fifo.000";
    // A FIFO and a directory are both openable paths that are not regular files; each must be
    // refused with the "not a file" error before any read.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path folder = host.tempDir() / "folder.000";
    fs::create_directory(folder);
    const std::vector<uint8_t> before = TakeSnapshot();
    for (const fs::path &p : {fifo, folder}) {
        host.clearMessages();
        // A FIFO with no writer would block an open for good.
        EXPECT_FALSE(CrvLoadStateFile(p.c_str())) << p;
        EXPECT_TRUE(
            host.hasMessage(MsgTypeError, 15, "Snapshot " + p.filename().string() + " cannot be loaded: not a file"))
            << p;
        uint16_t *pixels = nullptr;
        int w = 0, h = 0;
        // The preview reader takes the same check: both kinds of path return -1.
        EXPECT_EQ(CrvReadStateFileScreenshot(p.c_str(), &pixels, &w, &h), -1) << p;
    }
    EXPECT_EQ(TakeSnapshot(), before);
    host.clearMessages();
    // A missing file is not an error: it fails the load but reports an info message with id 24.
    EXPECT_FALSE(CrvLoadStateFile((host.tempDir() / "missing.003").c_str()));
    EXPECT_TRUE(host.hasMessage(MsgTypeInfo, 24, "Snapshot missing.003 does not exist"));
}

TEST_F(SnapshotFiles, TheBoundStaysNearTheLargestState)
{
    // A state is about 1.6 MB before compression; the bound leaves room for
    // every chip's block and hours of movie input, and no more.
    EXPECT_GT(CrvLargestStateSize(), CrvMeasureStateSize() + kLargestMovieDataAllowance);
    // The bound must exceed the measured state plus the movie allowance and stay under 32 MiB, so
    // it neither refuses real states nor admits huge inflations.
    EXPECT_LT(CrvLargestStateSize(), size_t{32} << 20);
}

TEST_F(SnapshotFiles, EveryErrorCodeHasItsMessage)
{
    struct Case {
        int code;
        int32_t id;
        const char *text;
    };
    const Case cases[] = {
        {-6, 30, "Snapshot inconsistent with movie"},
        {-5, 29, "Not a movie snapshot"},
        {-4, 28, "Snapshot not from this movie"},
        {-2, 16, "Incompatible snapshot version"},
        {-1, 15, "File not in Corvid snapshot format"},
        {0, 17, "ROM image \"x.000\" for snapshot not found"},
        {-3, 17, "ROM image \"x.000\" for snapshot not found"},
    };
    for (const Case &c : cases) {
        host.clearMessages();
        CrvReportStateError(c.code, "x.000");
        ASSERT_EQ(host.messages().size(), 1u);
        EXPECT_EQ(host.messages()[0].type, MsgTypeError) << c.code;
        EXPECT_EQ(host.messages()[0].id, c.id) << c.code;
        // Only the start of each text is matched; codes 0 and -3 both map to the ROM-not-found
        // message with id 17.
        EXPECT_EQ(host.messages()[0].text.rfind(c.text, 0), 0u) << host.messages()[0].text;
    }
}

TEST_F(SnapshotFiles, ASaveThatCannotBeWrittenKeepsTheOldFile)
{
    fs::path file = Slot(4);
    ASSERT_TRUE(CrvSaveStateFile(file.c_str()));
    std::vector<uint8_t> old = ReadFile(file);
    host.runFrames(10);

    // A file size limit stands in for a full disk: the writes fail part way.
    std::signal(SIGXFSZ, SIG_IGN);
    // Exceeding RLIMIT_FSIZE would otherwise raise SIGXFSZ, which ends the process by default;
    // with it ignored, the write fails with EFBIG, reported as "File too large". The saved limits
    // are restored right after the save so later writes work.
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    host.clearMessages();
    bool ok = CrvSaveStateFile(file.c_str());
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_FALSE(ok);
    EXPECT_TRUE(host.hasMessage(MsgTypeError, 24, "Failed to save demo.004: File too large"));
    EXPECT_FALSE(host.hasMessage(MsgTypeInfo, 24, "Saved demo.004"));
    // The failed save must leave the earlier file's bytes as they were.
    EXPECT_EQ(ReadFile(file), old);
    // No file whose name starts with "demo.004." may be left in the temp directory after the
    // failed save.
    for (const fs::directory_entry &e : fs::directory_iterator(host.tempDir()))
        EXPECT_EQ(e.path().filename().string().find("demo.004."), std::string::npos) << e.path();
}

// The fake clock's value in seconds; the test moves it forward by hand and the core reads it
// through FakeClock.
int64_t fakeNow = 0;
int64_t FakeClock() { return fakeNow; }

TEST_F(SnapshotFiles, TheOopsSnapshotIsWrittenAfterMoreThanFiveMinutes)
{
    // Installed before the first save and reset to nullptr at the end, so the core uses its own
    // clock again.
    CrvSetOopsClock(FakeClock);
    fs::path oops = host.tempDir() / "demo.oops";
    fs::path slot = Slot(1);
    ASSERT_TRUE(CrvSaveStateFile(slot.c_str()));  // the clock's first call: never an oops
    EXPECT_FALSE(fs::exists(oops));

    // Exactly 300 seconds is not more than five minutes, so no oops file is written.
    fakeNow += 300;
    ASSERT_TRUE(CrvLoadStateFile(slot.c_str()));
    EXPECT_FALSE(fs::exists(oops)) << "300 seconds are not enough";

    // Another 301 seconds passes the limit whether it is counted from the save or from the last
    // load, so the next load writes demo.oops first.
    fakeNow += 301;
    host.clearMessages();
    ASSERT_TRUE(CrvLoadStateFile(slot.c_str()));
    EXPECT_TRUE(fs::exists(oops));
    EXPECT_TRUE(host.hasMessage(MsgTypeInfo, 24, "Auto-saving 'oops' snapshot"));

    // Loading the oops file itself (any letter case, or .oop) never writes one.
    fs::path upper = host.tempDir() / "demo.OOPS";
    // Copies under other names are loaded after demo.oops is removed, so any new oops file would
    // show up.
    fs::copy_file(oops, upper);
    fs::path short3 = host.tempDir() / "demo.oop";
    fs::copy_file(oops, short3);
    fs::remove(oops);
    for (const fs::path &p : {upper, short3}) {
        fakeNow += 1000;
        ASSERT_TRUE(CrvLoadStateFile(p.c_str())) << p;
        EXPECT_FALSE(fs::exists(oops)) << p;
    }

    // A missing slot file still writes the due oops first.
    fakeNow += 1000;
    // The load fails for the missing slot file, yet the oops snapshot due after 1000 seconds is
    // still written.
    EXPECT_FALSE(CrvLoadStateFile((host.tempDir() / "demo.009").c_str()));
    EXPECT_TRUE(fs::exists(oops));
    CrvSetOopsClock(nullptr);
}

TEST_F(SnapshotFiles, BuffersTooSmallDropTheRest)
{
    size_t size = CrvMeasureStateSize();
    std::vector<uint8_t> small(size / 2, 0);
    // Writing into half the needed space still returns true; the bytes past the end are dropped.
    EXPECT_TRUE(CrvWriteStateToBuffer(small.data(), small.size()));
    // The measured writer reports the full size the state needed, not the bytes that fit.
    EXPECT_EQ(CrvWriteStateToBufferMeasured(small.data(), small.size()), size);
    EXPECT_EQ(std::memcmp(small.data(), "#!crvsnp:0012\n", 14), 0);
    // The cut data still begins with the magic line but cannot be read back, giving -1.
    EXPECT_EQ(CrvReadStateFromBuffer(small.data(), small.size()), -1);
}

TEST_F(SnapshotFiles, ThePreviewReadsOnlyTheThumbnail)
{
    fs::path file = Slot(2);
    ASSERT_TRUE(CrvSaveStateFile(file.c_str()));
    const std::vector<uint16_t> frame = host.framePixels();
    uint16_t *pixels = nullptr;
    int w = 0, h = 0;
    ASSERT_EQ(CrvReadStateFileScreenshot(file.c_str(), &pixels, &w, &h), 1);
    ASSERT_EQ(w, 256);
    ASSERT_EQ(h, 224);
    // The frame lost only the lowest green bit, which the widening restores
    // from the top one.
    int differ = 0;
    for (int i = 0; i < w * h; i++) {
        uint16_t p = frame[i];
        // Worked example: a pixel 0x0400 has the top green bit set, so the expected value is
        // 0x0400 | 0x0020 = 0x0420; with that bit clear the lowest green bit becomes 0.
        uint16_t expected = static_cast<uint16_t>((p & ~0x20) | ((p >> 5) & 0x20));
        differ += pixels[i] != expected;
    }
    EXPECT_EQ(differ, 0);
    // The reader allocates the pixel buffer with new[], so the caller frees it.
    delete[] pixels;

    std::vector<uint8_t> none = RemoveBlock(TakeSnapshot(), "SHO");
    MemoryStream s(static_cast<const uint8_t *>(none.data()), none.size());
    // A non-null value set before the call shows the reader writes nullptr when the SHO block is
    // absent and it returns 0.
    pixels = reinterpret_cast<uint16_t *>(8);
    EXPECT_EQ(CrvReadStateScreenshot(s, &pixels, &w, &h), 0);
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(CrvReadStateFileScreenshot((host.tempDir() / "nothing.000").c_str(), &pixels, &w, &h), -1);
}

}  // namespace
