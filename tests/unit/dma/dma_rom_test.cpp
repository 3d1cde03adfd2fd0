// The dma_hdma test ROM: a VRAM and a work-RAM DMA during force blank, then
// two HDMA channels every frame. Memory is checked after the run; the
// per-line register values are taken where the renderer takes them, at each
// line's register latch.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "harness.h"
#include "ppu/colour_tables.h"
#include "memory/memmap.h"
#include "ppu/ppu_state.h"

namespace {

struct LineValues {
    int line;
    uint8_t red;
    uint8_t left;
    uint8_t right;
};
std::vector<LineValues> latched;

}  // namespace

// Observes the scheduler's call of the line latch (tests.cmake wraps it).
extern "C" void __real__Z21CrvLatchLineRegistersh(uint8_t line);
extern "C" void __wrap__Z21CrvLatchLineRegistersh(uint8_t line)
{
    latched.push_back({line, PPU.FixedColourRed, PPU.Window1Left, PPU.Window1Right});
    __real__Z21CrvLatchLineRegistersh(line);
}

namespace {

uint8_t SourceByte(int i) { return static_cast<uint8_t>(i * 7 + i / 256 + 3); }

TEST(DMAHDMAROM, TransfersAndPerLineRegisters)
{
    corvid::test::Host host;
    ASSERT_TRUE(host.loadROM(CORVID_TEST_ROM_DIR "/dma_hdma.sfc"));
    host.runFrames(4);
    ASSERT_EQ(Memory.WorkRAM[0x0200], 0xA5) << "the program did not reach its loop";

    // Word address $1000 is byte $2000 of VRAM; the port wrote $7E:4000 on.
    for (int i = 0; i < 512; i++)
        ASSERT_EQ(Memory.VideoRAM[0x2000 + i], SourceByte(i)) << i;
    EXPECT_EQ(Memory.VideoRAM[0x2200], 0);
    EXPECT_EQ(PPU.VMA.Address, 0x1100);
    for (int i = 0; i < 256; i++)
        ASSERT_EQ(Memory.WorkRAM[0x4000 + i], SourceByte(i)) << i;
    EXPECT_EQ(PPU.WRAM, 0x4100u);

    for (int frame = 0; frame < 2; frame++) {
        latched.clear();
        host.runFrames(1);
        ASSERT_EQ(latched.size(), 224u);
        for (const LineValues &v : latched) {
            int l = v.line;
            EXPECT_EQ(v.red, l / 8) << "line " << l;
            EXPECT_EQ(v.left, l < 100 ? l : 0x40) << "line " << l;
            EXPECT_EQ(v.right, l < 100 ? 255 - l : 0xC0) << "line " << l;
        }
    }
    EXPECT_EQ(PPU.HDMAEnded, 0x0C);
}

// The dma_hdma_channel ROM: each frame a quarter of a picture goes to VRAM
// from line 205 while $420B also starts a 64 KB DMA on channel 1, the HDMA
// channel that writes $2100. That DMA ends when channel 1's HDMA runs, so
// every frame shows the picture at full brightness from line 19 to line 203
// and black below, as with channel 0 alone.
TEST(DMAHDMAROM, DMAOnTheHDMAChannelEndsAndThePictureShows)
{
    corvid::test::Host host;
    ASSERT_TRUE(host.loadROM(CORVID_TEST_ROM_DIR "/dma_hdma_channel.sfc"));
    int frames = 0;
    while (Memory.WorkRAM[0x0200] != 0xA5 && frames < 40) {
        host.runFrames(1);
        frames++;
    }
    ASSERT_EQ(Memory.WorkRAM[0x0200], 0xA5) << "the quarters were never all copied";
    const uint8_t *picture = Memory.WorkRAM + 0x10000;  // $7F:0000
    constexpr uint16_t black = 0;
    for (int f = 0; f < 6; f++) {
        host.runFrames(1);
        SCOPED_TRACE(testing::Message() << "frame " << f << " after the copy");
        ASSERT_EQ(host.frameWidth(), 256);
        const std::vector<uint16_t> &frame = host.framePixels();
        int wrong = 0, firstWrong = -1;
        for (int y = 19; y < 224; y++)
            for (int x = 0; x < 256; x++) {
                // Frame row y shows background line y + 1.
                const int line = y + 1;
                const int tile = line / 8 < 24 ? (line / 8) * 32 + x / 8 : 0;
                const uint8_t *rows = picture + tile * 64 + (line & 7) * 2;
                int c = 0;
                for (int p = 0; p < 8; p++)
                    c |= ((rows[(p / 2) * 16 + (p & 1)] >> (7 - (x & 7))) & 1) << p;
                const uint16_t want = y < 204 ? CrvConvertColour(PPU.CGDATA[c], BrightnessTable[15]) : black;
                if (frame[y * 256 + x] != want) {
                    if (firstWrong < 0)
                        firstWrong = y;
                    wrong++;
                }
            }
        EXPECT_EQ(wrong, 0) << "first wrong row " << firstWrong;
    }
}

}  // namespace
