// The cpu_wraps_and_stop test ROM: 16-bit data at bank edges, emulation-mode
// (dp,X), PLB and PEI, then STP with the screen on and both interrupts
// enabled, which must stop the processor and nothing else.
#include <gtest/gtest.h>

#include "bridge/core_settings.h"
#include "harness.h"
#include "memory/bus.h"
#include "memory/memmap.h"
#include "system/system.h"

namespace {

// Reads one byte of work RAM by offset; the offsets used here are where the test ROM stores its
// results.
uint8_t Ram(uint32_t a) { return Memory.WorkRAM[a]; }
// Little-endian word: the byte at a is the low half. For example, 0x11 at 0x600 and 0x22 at 0x601
// give 0x2211.
uint16_t RamWord(uint32_t a) { return static_cast<uint16_t>(Ram(a) | (Ram(a + 1) << 8)); }

// Every test loads the ROM fresh and runs it for 10 frames. SetUp insists on the 0xA5 marker at
// 0x6F0, so each test starts with the program already past the point where it reaches STP.
class StopROM : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT inside SetUp ends the test before its body runs, so no test body reads RAM
        // from a ROM that failed to load.
        ASSERT_TRUE(host_.loadROM(CORVID_TEST_ROM_DIR "/cpu_wraps_and_stop.sfc"));
        host_.runFrames(10);
        ASSERT_EQ(Ram(0x6F0), 0xA5) << "the program did not reach STP";
    }
    corvid::test::Host host_;
};

// Each case names one byte the ROM stored after an instruction at a bank, page or stack edge,
// together with the value that edge behaviour must produce.
TEST_F(StopROM, BankPageAndStackEdges)
{
    struct Case {
        const char *what;
        uint32_t at;
        uint8_t value;
    } cases[] = {
        {"STX abs $7E:FFFF low byte", 0x608, 0x66},
        {"STX abs high byte at $7F:0000", 0x609, 0x55},
        {"STX abs leaves $7E:0000 alone", 0x60A, 0x33},
        {"STY abs $7E:FFFF low byte", 0x60B, 0x88},
        {"STY abs high byte at $7F:0000", 0x60C, 0x77},
        {"STY abs leaves $7E:0000 alone", 0x60D, 0x33},
        {"TSB abs $7E:FFFF low byte", 0x60E, 0x41},
        {"TSB abs high byte at $7F:0000", 0x60F, 0x21},
        {"TSB abs leaves $7E:0000 alone", 0x610, 0xC0},
        {"TRB abs $7E:FFFF low byte", 0x611, 0x01},
        {"TRB abs high byte at $7F:0000", 0x612, 0x20},
        {"TRB abs leaves $7E:0000 alone", 0x613, 0xFF},
        {"emulation LDA (dp,X): pointer high byte from the same page", 0x620, 0xA1},
        {"emulation ORA (dp,X)", 0x621, 0xAD},
        {"emulation AND (dp,X)", 0x622, 0xA0},
        {"emulation EOR (dp,X)", 0x623, 0x5E},
        {"emulation ADC (dp,X)", 0x624, 0xA2},
        {"emulation SBC (dp,X)", 0x625, 0x04},
        {"emulation CMP (dp,X): Z and C", 0x626, 0x03},
        {"emulation STA (dp,X) writes through $1234", 0x627, 0x77},
        {"emulation STA (dp,X) leaves $1634 alone", 0x628, 0xB1},
        {"emulation PLB at $01FF: S low", 0x630, 0x00},
        {"emulation PLB at $01FF: S high", 0x631, 0x01},
        {"emulation PLB at $01FF reads $0200", 0x632, 0x6B},
        {"emulation PEI at $0100: S low", 0x633, 0xFE},
        {"emulation PEI at $0100: S high", 0x634, 0x01},
        {"emulation PEI pointer high byte from $0300, pushed to $0100", 0x635, 0xAB},
        {"emulation PEI pointer low byte from $02FF, pushed to $00FF", 0x636, 0xCD},
        {"emulation PHB at $0100: S low", 0x637, 0xFF},
        {"emulation PHB at $0100: S high", 0x638, 0x01},
        {"emulation PHB writes $0100", 0x639, 0x00},
    };
    // EXPECT rather than ASSERT, so one run reports every wrong edge case at once, each labelled
    // by its description.
    for (const Case &c : cases) {
        EXPECT_EQ(Ram(c.at), c.value) << c.what;
    }
    EXPECT_EQ(RamWord(0x600), 0x2211) << "LDX abs $7E:FFFF reads $7F:0000";
    EXPECT_EQ(RamWord(0x602), 0x2211) << "LDY abs $7E:FFFF reads $7F:0000";
    EXPECT_EQ(RamWord(0x604), 0x2211) << "LDX abs,Y at $7E:FFFF reads $7F:0000";
    EXPECT_EQ(RamWord(0x606), 0x2211) << "LDY abs,X at $7E:FFFF reads $7F:0000";
}

TEST_F(StopROM, StopHaltsOnlyTheProcessor)
{
    // The bytes at 0x6F4 and 0x6F5 are taken as the interrupt counts before STP. A value of at
    // least 1 shows that each interrupt ran at least once. The counters at 0x6F2 and 0x6F3 must
    // equal them now and still after 20 more frames.
    const uint8_t nmis = Ram(0x6F4), irqs = Ram(0x6F5);
    ASSERT_GE(nmis, 1);
    ASSERT_GE(irqs, 1);
    EXPECT_EQ(Ram(0x6F2), nmis);
    EXPECT_EQ(Ram(0x6F3), irqs);

    // Messages are cleared here so that the empty check below sees only what the 20 stopped frames
    // produced.
    host_.clearMessages();
    const int frames = host_.framesFinished();
    const int sound = host_.samplesNotifications();
    uint64_t first_hash = 0;
    for (int f = 0; f < 20; f++) {
        host_.runFrames(1);
        // The V-timer still fires on line 100 of every frame; reading $4211
        // acknowledges it for the next.
        EXPECT_EQ(CrvReadBusByte(0x004211) & 0x80, 0x80) << "frame " << f;
        // The first frame after STP becomes the reference; every later frame must hash the same,
        // so the picture is frozen while frames keep being produced.
        if (f == 0)
            first_hash = host_.frameHash();
        else
            EXPECT_EQ(host_.frameHash(), first_hash) << "frame " << f;
    }
    // An exact count of 20 shows that the stopped processor did not hold up frame completion.
    EXPECT_EQ(host_.framesFinished(), frames + 20) << "frames stopped coming";
    EXPECT_GT(host_.samplesNotifications(), sound) << "the sound unit stopped";
    EXPECT_EQ(Ram(0x6F2), nmis) << "an NMI was taken after STP";
    EXPECT_EQ(Ram(0x6F3), irqs) << "an IRQ was taken after STP";
    // STP stops the emulated processor only, never the core itself.
    EXPECT_EQ(CoreSettings.EmulationStopped, 0);
    // Google Test evaluates the streamed message only when the check fails, so front() is called
    // only when the list is non-empty.
    EXPECT_TRUE(host_.messages().empty()) << host_.messages().front().text;

    // What VRAM held before STP shows: each tile's left half red, its right
    // half the black backdrop.
    ASSERT_EQ(host_.frameWidth(), 256);
    const std::vector<uint16_t> &pixels = host_.framePixels();
    for (int y : {0, 7, 100, host_.frameHeight() - 1}) {
        for (int x : {0, 3, 4, 7, 8, 255}) {
            // x & 7 picks the column inside an 8-pixel tile. For example, x = 3 gives red 0xF800,
            // while x = 255 gives 7, which is 4 or more, so black.
            const uint16_t expect = (x & 7) < 4 ? 0xF800 : 0x0000;
            // The row pitch of 256 rests on the frameWidth assertion above.
            EXPECT_EQ(pixels[static_cast<size_t>(y) * 256 + x], expect) << x << "," << y;
        }
    }
}

TEST_F(StopROM, ResetResumes)
{
    // The ROM counts its own starts at 0x702; one start so far.
    ASSERT_EQ(Ram(0x702), 1);
    CrvSoftReset();
    host_.runFrames(10);
    // A count of 2 requires the soft reset to leave work RAM as it was, since the start count
    // survives it.
    EXPECT_EQ(Ram(0x702), 2) << "the program did not start again";
    EXPECT_EQ(Ram(0x6F0), 0xA5) << "the program did not reach STP again";
    // The program must enable interrupts again after the reset.
    EXPECT_GE(Ram(0x6F4), 1) << "no NMI after the reset";
}

}  // namespace
