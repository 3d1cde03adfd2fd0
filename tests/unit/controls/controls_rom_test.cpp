// Our controller test ROMs, driven by scripted input through the same road
// as the frontend's: bound ids, reported before the frames run.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bridge/core_settings.h"
#include "harness.h"
#include "memory/memmap.h"
#include "input/controls.h"

namespace corvid::test {
namespace {

// Reads a little-endian word the test ROM left in work RAM: the low byte at a, the high byte at a
// + 1.
uint16_t Ram16(uint32_t a) { return static_cast<uint16_t>(Memory.WorkRAM[a] | (Memory.WorkRAM[a + 1] << 8)); }

// Pixels that are not black in [x0, x1) x [y0, y1) of the last frame.
int CountLitPixels(const Host &host, int x0, int y0, int x1, int y1)
{
    // Row-major walk with frameWidth() as the stride. The rectangle is not clipped, so callers
    // must keep it inside the frame. Any non-zero pixel value counts as lit.
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            n += host.framePixels()[static_cast<size_t>(y) * host.frameWidth() + x] != 0;
    return n;
}

// Matches kButtonBits index by index. Each name is appended to "Joypad1 " or "Joypad2 " to form a
// binding name, so the two tables must stay in the same order.
const char *const kButtonNames[12] = {"Up", "Down", "Left", "Right", "A", "B", "X", "Y", "L", "R", "Start", "Select"};
const uint16_t kButtonBits[12] = {PadUp, PadDown, PadLeft, PadRight, PadA,     PadB,
                                  PadX,  PadY,    PadL,    PadR,     PadStart, PadSelect};

TEST(ControlsROM, EveryButtonOfBothPadsAutomaticallyAndSerially)
{
    Host host;
    // All twelve at once, opposite directions included.
    CoreSettings.AllowOpposingDpadDirections = 1;
    // Port 1 gets pad index 1 before the ROM loads, so the second pad answers there while port 0
    // keeps pad 0. Ids 100 + k and 200 + k then bind the two pads' buttons.
    CrvAssignController(1, CtlJoypad, 1, 255, 255, 255);
    ASSERT_TRUE(host.loadROM(CORVID_TEST_ROM_DIR "/controls_joypads.sfc"));
    for (int k = 0; k < 12; k++) {
        ASSERT_TRUE(host.bindInput(100 + k, std::string("Joypad1 ") + kButtonNames[k]));
        ASSERT_TRUE(host.bindInput(200 + k, std::string("Joypad2 ") + kButtonNames[k]));
    }
    // Three unscripted frames let the ROM set itself up before the marker at $0200 is checked.
    host.runFrames(3);
    ASSERT_EQ(Memory.WorkRAM[0x0200], 0xA5) << "the program did not reach its loop";

    // Button k on pad 1 and button 11 - k on pad 2, one frame each, then all.
    std::vector<std::pair<uint16_t, uint16_t>> expected;
    // Scripted events are keyed to absolute frame numbers, so they start from the frames already
    // run. Step k presses pad 1's button k and pad 2's button 11 - k, and releases both a frame
    // later; for example, step 0 is Up on pad 1 with Select on pad 2.
    int frame = host.framesRun();
    for (int k = 0; k < 12; k++, frame++) {
        host.scriptButton(frame, 100 + k, true);
        host.scriptButton(frame, 200 + 11 - k, true);
        host.scriptButton(frame + 1, 100 + k, false);
        host.scriptButton(frame + 1, 200 + 11 - k, false);
        expected.push_back({kButtonBits[k], kButtonBits[11 - k]});
    }
    // After the loop, frame is start + 12, where step 11 also scheduled the release of pad 1's
    // Select. The press scripted here comes later, and the $FFF0 expectation needs it to win; pad
    // 2 stays released.
    for (int k = 0; k < 12; k++)
        host.scriptButton(frame, 100 + k, true);
    expected.push_back({0xFFF0, 0});

    // Each runFrames(1) plays exactly one scripted step, so step i's words are checked right after
    // its frame.
    for (size_t i = 0; i < expected.size(); i++) {
        host.runFrames(1);
        const uint16_t pad1 = expected[i].first, pad2 = expected[i].second;
        EXPECT_EQ(Ram16(0x0300), pad1) << "auto-read pad 1, step " << i;
        EXPECT_EQ(Ram16(0x0302), pad2) << "auto-read pad 2, step " << i;
        EXPECT_EQ(Ram16(0x0304), 0) << "second words";
        EXPECT_EQ(Ram16(0x0306), 0);
        // After 16 button bits every further serial read is 1, so the ROM's extra read after the
        // automatic read must see bit 0 set.
        EXPECT_EQ(Memory.WorkRAM[0x0308] & 1, 1) << "the 17th bit follows the automatic read";
        EXPECT_EQ(Ram16(0x030A), pad1) << "serial pad 1, step " << i;
        EXPECT_EQ(Ram16(0x030C), pad2) << "serial pad 2, step " << i;
        EXPECT_EQ(Memory.WorkRAM[0x030E] & 1, 1);
        // Mask $1D selects bit 0 and bits 2-4, which a $4017 read always sets.
        EXPECT_EQ(Memory.WorkRAM[0x030F] & 0x1D, 0x1D) << "port 2: bits 2-4 and the 17th bit";
    }
    EXPECT_GE(Ram16(0x0310), 14);
}

TEST(ControlsROM, MouseMotionAndButtons)
{
    Host host;
    // Mouse index 0 goes in port 1; pointer id 1 moves it and id 2 is its left button.
    CrvAssignController(1, CtlMouse, 0, 255, 255, 255);
    ASSERT_TRUE(host.loadROM(CORVID_TEST_ROM_DIR "/controls_mouse.sfc"));
    ASSERT_TRUE(host.bindInput(1, "Pointer Mouse1"));
    ASSERT_TRUE(host.bindInput(2, "Mouse1 L"));
    host.runFrames(3);
    ASSERT_EQ(Memory.WorkRAM[0x0200], 0xA5) << "the program did not reach its loop";
    // $11 is the sensitivity bits $10 plus the signature bit $01 of the status byte.
    EXPECT_EQ(Memory.WorkRAM[0x0308], 0x11) << "sensitivity 1 after one read with the latch high";

    // The first five frames cover the move to (300, 50) and the press one frame later. The move to
    // (0, 20) at frame + 5 falls in the second batch.
    int frame = host.framesRun();
    host.scriptPointer(frame, 1, 300, 50);
    host.scriptButton(frame + 1, 2, true);
    host.scriptPointer(frame + 5, 1, 0, 20);
    host.runFrames(5);
    EXPECT_EQ(Ram16(0x0302), 300) << "x";
    EXPECT_EQ(Ram16(0x0304), 50) << "y";
    // $0051 is the left button $40, sensitivity $10 and signature $01.
    EXPECT_EQ(Ram16(0x0300), 0x0051) << "left button, sensitivity 1, signature";
    host.runFrames(5);
    EXPECT_EQ(Ram16(0x0302), 0);
    EXPECT_EQ(Ram16(0x0304), 20);
    // $0306 holds the count of logged report bytes, which start at $0310.
    const std::vector<uint8_t> log(Memory.WorkRAM + 0x0310, Memory.WorkRAM + 0x0310 + Memory.WorkRAM[0x0306]);
    // Motion is capped at 127 per report and the rest carried: 300 to the right is 127 + 127 + 46
    // ($7F, $7F, $2E), and the way back repeats those magnitudes with sign bit $80 ($FF, $FF,
    // $AE).
    const std::vector<uint8_t> reports = {0x7F, 0x7F, 0x2E, 0xFF, 0xFF, 0xAE};
    EXPECT_EQ(log, reports);
}

TEST(ControlsROM, SuperscopeShotsLatchTheCountersWhereItAims)
{
    Host host;
    // Scope in port 1: id 1 aims it, id 2 is the trigger and id 3 marks it as aimed off screen.
    CrvAssignController(1, CtlSuperScope, 0, 255, 255, 255);
    ASSERT_TRUE(host.loadROM(CORVID_TEST_ROM_DIR "/controls_superscope.sfc"));
    ASSERT_TRUE(host.bindInput(1, "Pointer Superscope"));
    ASSERT_TRUE(host.bindInput(2, "Superscope Fire"));
    ASSERT_TRUE(host.bindInput(3, "Superscope AimOffscreen"));
    host.runFrames(3);
    ASSERT_EQ(Memory.WorkRAM[0x0200], 0xA5) << "the program did not reach its loop";
    EXPECT_EQ(Memory.WorkRAM[0x0301], 0xFF);
    EXPECT_EQ(Memory.WorkRAM[0x0302], 0) << "no shot, no latch";

    int frame = host.framesRun();
    // Aim and trigger land in the same frame, so that frame's shot latches at (100, 80).
    host.scriptPointer(frame, 1, 100, 80);
    host.scriptButton(frame, 2, true);
    host.runFrames(1);
    EXPECT_EQ(Memory.WorkRAM[0x0300] & 0x80, 0x80) << "fire reported";
    EXPECT_EQ(Memory.WorkRAM[0x0302], 0x40) << "counters latched";
    EXPECT_EQ(Ram16(0x0304), 140) << "H: x + 40";
    EXPECT_EQ(Ram16(0x0306), 81) << "V: y + 1";
    // $0308 counts the shots that latched: 1 here, 2 after the second shot, and still 2 after the
    // off-screen one.
    EXPECT_EQ(Memory.WorkRAM[0x0308], 1);

    // No release was scripted, so the trigger is still held during this frame.
    host.runFrames(1);
    EXPECT_EQ(Memory.WorkRAM[0x0300] & 0x80, 0) << "a held trigger fires once";
    EXPECT_EQ(Memory.WorkRAM[0x0302], 0);

    // Release at frame; aim at (30, 150) and fire at frame + 1; release at frame + 2; then fire
    // while off screen at frame + 3. The first two frames cover the on-screen shot, giving H = 30
    // + 40 = 70 and V = 150 + 1 = 151.
    frame = host.framesRun();
    host.scriptButton(frame, 2, false);
    host.scriptPointer(frame + 1, 1, 30, 150);
    host.scriptButton(frame + 1, 2, true);
    host.scriptButton(frame + 2, 2, false);
    host.scriptButton(frame + 3, 3, true);
    host.scriptButton(frame + 3, 2, true);
    host.runFrames(2);
    EXPECT_EQ(Ram16(0x0304), 70);
    EXPECT_EQ(Ram16(0x0306), 151);
    EXPECT_EQ(Memory.WorkRAM[0x0308], 2);
    host.runFrames(2);
    EXPECT_EQ(Memory.WorkRAM[0x0300] & 0x82, 0x82) << "a shot off screen is reported as such";
    EXPECT_EQ(Memory.WorkRAM[0x0302], 0) << "and latches nothing";
    EXPECT_EQ(Memory.WorkRAM[0x0308], 2);
    EXPECT_EQ(CountLitPixels(host, 0, 0, 256, host.frameHeight()), 0) << "no crosshair while aimed off screen";

    // On screen, the scope's crosshair is drawn into the frame where it aims.
    frame = host.framesRun();
    // Leaving the off-screen state and aiming at (128, 100) in the same frame is enough for the
    // crosshair to appear in that frame.
    host.scriptButton(frame, 3, false);
    host.scriptPointer(frame, 1, 128, 100);
    host.runFrames(1);
    ASSERT_EQ(host.frameWidth(), 256);
    // The index 100 * 256 + 128 relies on the 256-pixel width just asserted.
    EXPECT_EQ(host.framePixels()[100 * 256 + 128], 0xFFFF) << "white crosshair centred on (128, 100)";
    // The 15 by 15 box spans 7 pixels either side of the centre. Rows above 93 and from 108 down
    // must stay dark, so the crosshair fits within that band.
    EXPECT_GE(CountLitPixels(host, 121, 93, 136, 108), 9);
    EXPECT_EQ(CountLitPixels(host, 0, 0, 256, 93), 0);
    EXPECT_EQ(CountLitPixels(host, 0, 108, 256, host.frameHeight()), 0);
}

}  // namespace
}  // namespace corvid::test
