// Snapshot files, their messages, the "oops" rule, buffers and the preview.
#include <sys/resource.h>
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

std::vector<uint8_t> ReadFile(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteGzip(const fs::path &p, const std::vector<uint8_t> &data)
{
    gzFile f = gzopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(gzwrite(f, data.data(), static_cast<unsigned>(data.size())), static_cast<int>(data.size()));
    gzclose(f);
}

class SnapshotFiles : public RunningROM {
protected:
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
    EXPECT_EQ(bytes[0], 0x1F);
    EXPECT_EQ(bytes[1], 0x8B);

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
    std::ofstream(plain, std::ios::binary)
        .write(reinterpret_cast<const char *>(saved.data()), static_cast<std::streamsize>(saved.size()));
    host.runFrames(5);
    ASSERT_TRUE(CrvLoadStateFile(plain.c_str()));
    EXPECT_EQ(TakeSnapshot(), saved);
}

TEST_F(SnapshotFiles, FailedLoadsPostTheirMessages)
{
    std::vector<uint8_t> good = TakeSnapshot();
    std::vector<uint8_t> newer = good;
    std::memcpy(newer.data() + 9, "0013", 4);
    std::vector<uint8_t> notOne = good;
    notOne[0] = 'X';
    struct Case {
        std::vector<uint8_t> bytes;
        int32_t id;
        const char *text;
    };
    const Case cases[] = {
        {newer, 16, "Incompatible snapshot version"},
        {notOne, 15, "File not in Corvid snapshot format"},
        {RemoveBlock(good, "CTL"), 17, "ROM image \"game.002\" for snapshot not found"},
    };
    for (const Case &c : cases) {
        fs::path file = host.tempDir() / "game.002";
        WriteGzip(file, c.bytes);
        host.clearMessages();
        EXPECT_FALSE(CrvLoadStateFile(file.c_str()));
        EXPECT_TRUE(host.hasMessage(MsgTypeError, c.id, c.text)) << c.text;
    }
    // A gzip file cut in the middle: refused, and the machine as it was.
    fs::path whole = host.tempDir() / "whole.004";
    WriteGzip(whole, good);
    std::vector<uint8_t> gz = ReadFile(whole);
    gz.resize(gz.size() / 2);
    fs::path cut = host.tempDir() / "cut.004";
    std::ofstream(cut, std::ios::binary)
        .write(reinterpret_cast<const char *>(gz.data()), static_cast<std::streamsize>(gz.size()));
    host.runFrames(3);
    std::vector<uint8_t> before = TakeSnapshot();
    host.clearMessages();
    EXPECT_FALSE(CrvLoadStateFile(cut.c_str()));
    ASSERT_EQ(host.messages().size(), 1u);
    EXPECT_EQ(host.messages()[0].type, MsgTypeError);
    EXPECT_EQ(TakeSnapshot(), before);
    host.clearMessages();
    EXPECT_FALSE(CrvLoadStateFile((host.tempDir() / "missing.003").c_str()));
    EXPECT_TRUE(host.hasMessage(MsgTypeInfo, 24, "Snapshot missing.003 does not exist"));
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
        EXPECT_EQ(host.messages()[0].text, c.text) << c.code;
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
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    host.clearMessages();
    bool ok = CrvSaveStateFile(file.c_str());
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_FALSE(ok);
    // The message names the whole path and the system's reason.
    EXPECT_TRUE(host.hasMessage(MsgTypeError, 24, "Failed to save " + file.string() + ": File too large"));
    EXPECT_FALSE(host.hasMessage(MsgTypeInfo, 24, "Saved demo.004"));
    EXPECT_EQ(ReadFile(file), old);
    for (const fs::directory_entry &e : fs::directory_iterator(host.tempDir()))
        EXPECT_EQ(e.path().filename().string().find("demo.004."), std::string::npos) << e.path();
}

int64_t fakeNow = 0;
int64_t FakeClock() { return fakeNow; }

TEST_F(SnapshotFiles, TheOopsSnapshotIsWrittenAfterMoreThanFiveMinutes)
{
    CrvSetOopsClock(FakeClock);
    fs::path oops = host.tempDir() / "demo.oops";
    fs::path slot = Slot(1);
    ASSERT_TRUE(CrvSaveStateFile(slot.c_str()));  // the clock's first call: never an oops
    EXPECT_FALSE(fs::exists(oops));

    fakeNow += 300;
    ASSERT_TRUE(CrvLoadStateFile(slot.c_str()));
    EXPECT_FALSE(fs::exists(oops)) << "300 seconds are not enough";

    fakeNow += 301;
    host.clearMessages();
    ASSERT_TRUE(CrvLoadStateFile(slot.c_str()));
    EXPECT_TRUE(fs::exists(oops));
    EXPECT_TRUE(host.hasMessage(MsgTypeInfo, 24, "Auto-saving 'oops' snapshot"));

    // Loading the oops file itself (any letter case, or .oop) never writes one.
    fs::path upper = host.tempDir() / "demo.OOPS";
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
    EXPECT_FALSE(CrvLoadStateFile((host.tempDir() / "demo.009").c_str()));
    EXPECT_TRUE(fs::exists(oops));
    CrvSetOopsClock(nullptr);
}

TEST_F(SnapshotFiles, BuffersTooSmallDropTheRest)
{
    size_t size = CrvMeasureStateSize();
    std::vector<uint8_t> small(size / 2, 0);
    EXPECT_TRUE(CrvWriteStateToBuffer(small.data(), small.size()));
    EXPECT_EQ(CrvWriteStateToBufferMeasured(small.data(), small.size()), size);
    EXPECT_EQ(std::memcmp(small.data(), "#!crvsnp:0012\n", 14), 0);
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
        uint16_t expected = static_cast<uint16_t>((p & ~0x20) | ((p >> 5) & 0x20));
        differ += pixels[i] != expected;
    }
    EXPECT_EQ(differ, 0);
    delete[] pixels;

    std::vector<uint8_t> none = RemoveBlock(TakeSnapshot(), "SHO");
    MemoryStream s(static_cast<const uint8_t *>(none.data()), none.size());
    pixels = reinterpret_cast<uint16_t *>(8);
    EXPECT_EQ(CrvReadStateScreenshot(s, &pixels, &w, &h), 0);
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(CrvReadStateFileScreenshot((host.tempDir() / "nothing.000").c_str(), &pixels, &w, &h), -1);
}

}  // namespace
