// The superfx_plot test ROM through the whole machine: the main CPU starts
// the GSU through $301E/$301F, the line ends run it, the CPU waits for GO to
// clear and shows the plotted screen as BG1. Results are read from WRAM and
// the frame is pinned by its hash (written out as a PNG on a mismatch).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bridge/core_settings.h"
#include "chips/superfx.h"
#include "harness.h"
#include "memory/memmap.h"
#include "ppu/colour_tables.h"
#include "ppu/ppu_state.h"
#include "services/snapshot_files.h"

namespace {

constexpr uint64_t kPlotHash = 0xcd7be390fb65e525;

uint16_t WramWord(uint32_t a) { return static_cast<uint16_t>(Memory.WorkRAM[a] | (Memory.WorkRAM[a + 1] << 8)); }

// What the ROM draws at pixel (x, y) of the GSU screen (frame row y shows
// background line y + 1).
uint16_t Expected(int x, int y)
{
    if (y >= 20 && y <= 51 && x >= 40 && x <= 103)
        return CrvPackColour(0, 31, 0);
    if (y == 8 && x >= 16 && x <= 79)
        return CrvPackColour(31, 0, 0);
    return CrvPackColour(0, 0, 10);
}

TEST(SuperFXROM, PlotsLineAndFillAndReportsResults)
{
    corvid::test::Host host;
    ASSERT_TRUE(host.loadROM(CORVID_TEST_ROM_DIR "/superfx_plot.sfc"));
    EXPECT_EQ(CoreSettings.SuperFX, 1);
    host.runFrames(6);
    ASSERT_EQ(Memory.WorkRAM[0x0200], 0xA5) << "the program did not reach its loop";
    EXPECT_EQ(WramWord(0x0000), 0x1256);
    EXPECT_EQ(WramWord(0x0002), 9);
    EXPECT_EQ(WramWord(0x0004), 0x1256);
    EXPECT_EQ(WramWord(0x0006), 0x5A);

    ASSERT_EQ(host.frameWidth(), 256);
    const std::vector<uint16_t> &frame = host.framePixels();
    for (int y : {0, 7, 8, 9, 19, 20, 35, 51, 52, 127, 150})
        for (int x : {0, 15, 16, 39, 40, 79, 80, 103, 104, 255})
            EXPECT_EQ(frame[y * 256 + x], Expected(x, y + 1)) << "line " << y << " column " << x;

    const uint64_t hash = host.frameHash();
    if (hash != kPlotHash) {
        const std::string path = ::testing::TempDir() + "superfx_plot.png";
        host.writeFramePNG(path);
        ADD_FAILURE() << "frame hash 0x" << std::hex << hash << ", picture written to " << path;
    }
}

// A snapshot taken while the GSU is still clearing its RAM comes back with
// the chip mid-program: the run after the load ends as the straight one.
TEST(SuperFXROM, SnapshotWhileTheChipRunsResumesIt)
{
    corvid::test::Host host;
    ASSERT_TRUE(host.loadROM(CORVID_TEST_ROM_DIR "/superfx_plot.sfc"));
    host.runFrames(1);
    ASSERT_NE(Memory.RegisterFile[0x3030] & 0x20, 0) << "the chip should still be running";
    std::vector<uint8_t> state(CrvMeasureStateSize());
    ASSERT_TRUE(CrvWriteStateToBuffer(state.data(), state.size()));

    host.runFrames(5);
    ASSERT_EQ(Memory.WorkRAM[0x0200], 0xA5);
    const uint64_t straight = host.frameHash();
    EXPECT_EQ(straight, kPlotHash);

    // Another run disturbs the chip before the load.
    Memory.RegisterFile[0x3038] = 0x40;
    ASSERT_EQ(CrvReadStateFromBuffer(state.data(), state.size()), 1);
    EXPECT_NE(Memory.RegisterFile[0x3030] & 0x20, 0);
    std::memset(Memory.WorkRAM, 0, 8);
    host.runFrames(5);
    EXPECT_EQ(Memory.WorkRAM[0x0200], 0xA5);
    EXPECT_EQ(WramWord(0x0000), 0x1256);
    EXPECT_EQ(WramWord(0x0002), 9);
    EXPECT_EQ(WramWord(0x0006), 0x5A);
    EXPECT_EQ(host.frameHash(), straight);
}

// Colour index of pixel (x, y) of a 4-bit GSU screen of 192 lines, its
// tiles laid out column by column.
int ScreenPixel(const uint8_t *screen, int x, int y)
{
    const uint8_t *tile = screen + ((x / 8) * 24 + y / 8) * 32;
    const int row = y & 7, bit = 7 - (x & 7);
    int c = 0;
    for (int p = 0; p < 4; p++)
        c |= ((tile[(p / 2) * 16 + row * 2 + (p & 1)] >> bit) & 1) << p;
    return c;
}

// The superfx_frames ROM: the GSU draws whole pictures from its RAM while
// the main CPU takes the RAM bus for its copies to VRAM. Whenever a picture
// is all in VRAM, the buffer shown holds that picture whole and the frame
// shows that buffer (the ROM keeps it there for two frames); every
// picture's STOP raised one IRQ.
TEST(SuperFXROM, WholePicturesReachTheScreen)
{
    corvid::test::Host host;
    ASSERT_TRUE(host.loadROM(CORVID_TEST_ROM_DIR "/superfx_frames.sfc"));
    int checked = 0;
    int lastPicture = -1;
    for (int f = 0; f < 60; f++) {
        host.runFrames(1);
        const uint8_t *w = Memory.WorkRAM;
        const int started = w[4] | w[5] << 8;
        if (w[2] != 5 || started < 2 || w[0] == lastPicture)
            continue;
        const int picture = w[0];
        lastPicture = picture;
        SCOPED_TRACE(testing::Message() << "frame " << f << ", picture " << picture);
        const uint8_t *screen = Memory.SRAM + (w[1] ? 0x6000 : 0);
        int wrongInRAM = 0, wrongOnScreen = 0;
        const std::vector<uint16_t> &frame = host.framePixels();
        for (int y = 0; y < 192; y++)
            for (int x = 0; x < 256; x++) {
                const int c = ScreenPixel(screen, x, y);
                wrongInRAM += c != ((y + x / 32 + picture) & 15);
                // Frame row y shows background line y + 1.
                if (y > 0 && frame[(y - 1) * 256 + x] != CrvConvertColour(PPU.CGDATA[c], BrightnessTable[15]))
                    wrongOnScreen++;
            }
        EXPECT_EQ(wrongInRAM, 0) << "the GSU's picture is not whole";
        EXPECT_EQ(wrongOnScreen, 0) << "the frame differs from the GSU's screen";
        EXPECT_GE(w[6] | w[7] << 8, started - 1) << "STOPs that raised no IRQ";
        checked++;
    }
    EXPECT_GE(checked, 3) << "too few pictures were shown";
}

// The superfx_cache ROM: two programs the main CPU copied into the cache
// RAM run from there although SCMR grants the chip neither ROM nor RAM, and
// the ROM at their addresses holds other bytes.
TEST(SuperFXROM, ProgramsWrittenIntoTheCacheRunWithoutABus)
{
    corvid::test::Host host;
    ASSERT_TRUE(host.loadROM(CORVID_TEST_ROM_DIR "/superfx_cache.sfc"));
    host.runFrames(2);
    ASSERT_EQ(Memory.WorkRAM[0x0200], 0xA5) << "a program never stopped";
    constexpr uint16_t kFlags = kSfrZ | kSfrCY | kSfrS | kSfrOV;
    EXPECT_EQ(WramWord(0x0000), 0x0000);
    EXPECT_EQ(WramWord(0x0002) & kFlags, kSfrZ | kSfrCY);
    EXPECT_EQ(WramWord(0x0004), 0xFFFF);
    EXPECT_EQ(WramWord(0x0006) & kFlags, kSfrS | kSfrOV);
    EXPECT_EQ(WramWord(0x0002) & kSfrGO, 0);
}

}  // namespace
