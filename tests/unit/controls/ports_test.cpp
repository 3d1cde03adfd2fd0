// The ports as the game sees them: serial reads, the latch, the automatic
// read, each device's report, the plug-in check and the frame-end work.
#include "controls_fixture.h"

namespace corvid::test {
namespace {

using PortsTest = ControlsTest;

// Port 1 gets pad 1 while port 0 keeps pad 0 from the reset. Bits puts the first read in the
// highest bit.
TEST_F(PortsTest, JoypadReportThenOnesWithTheIndexStoppingAt255)
{
    Plug(1, CtlJoypad, 1);
    Joypads[0].Buttons = 0xA5A0;
    Joypads[1].Buttons = 0x5A50;
    Strobe();
    EXPECT_EQ(Bits(0, 16), 0xA5A0u);
    EXPECT_EQ(Bits(1, 16), 0x5A50u);
    // After 16 bits each read returns 1. The read index saturates at 255 instead of wrapping back
    // into the report, even after 300 extra reads.
    for (int i = 0; i < 300; i++)
        ASSERT_EQ(Bit(0), 1) << "read " << 17 + i;
    EXPECT_EQ(Ports.SerialReadIndex[0][0], 255);
    EXPECT_EQ(Bit(0), 1);
}

// With the latch high the index stays at 0 and each read returns B, the first report bit, sampled
// live; changing the buttons to A alone turns the read to 0.
TEST_F(PortsTest, LatchHeldHighReturnsBAndDoesNotAdvance)
{
    Joypads[0].Buttons = PadB | PadA;
    CrvWriteJoypadLatch(1);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(Bit(0), 1);
    Joypads[0].Buttons = PadA;
    EXPECT_EQ(Bit(0), 0);
    EXPECT_EQ(Ports.SerialReadIndex[0][0], 0);
}

TEST_F(PortsTest, PortTwoSetsBitsTwoToFourAndPortOneTakesThemFromTheOpenBus)
{
    Joypads[0].Buttons = PadB;
    Strobe();
    // $4016 keeps open-bus bits 7-2 and puts data in bit 0, so $E3 becomes $E0 | 1 = $E1. $4017
    // also forces bits 2-4, giving $E0 | $1C = $FC with no device.
    OpenBus = 0xE3;
    EXPECT_EQ(CrvReadJoypadPort(0x4016), 0xE1);  // low two bits cleared, data in bit 0
    EXPECT_EQ(CrvReadJoypadPort(0x4017), 0xFC);  // empty port: bits 2-4 set, data 0
    OpenBus = 0x00;
    EXPECT_EQ(CrvReadJoypadPort(0x4017), 0x1C);
    EXPECT_EQ(CrvReadJoypadPort(0x4016) & 0x1C, 0);
}

TEST_F(PortsTest, AutoReadFillsTheWordsAndLeavesThe17thBitNext)
{
    Plug(1, CtlJoypad, 3);
    Joypads[0].Buttons = 0x8420;
    Joypads[3].Buttons = 0x1010;
    // $421C is preset so the read can be seen to clear the second words when only plain pads are
    // plugged.
    Memory.RegisterFile[0x421C] = 0x55;
    CrvAutoReadJoypads();
    EXPECT_EQ(Word(0x4218), 0x8420);
    EXPECT_EQ(Word(0x421A), 0x1010);
    EXPECT_EQ(Word(0x421C), 0);
    EXPECT_EQ(Word(0x421E), 0);
    // The auto-read ends with the latch low and 16 bits consumed, so the next serial read on each
    // port is the 17th, a 1.
    EXPECT_EQ(Ports.JoypadLatch, 0);
    EXPECT_EQ(Bit(0), 1);
    EXPECT_EQ(Bit(1), 1);
}

TEST_F(PortsTest, MouseMotionIsCappedAt127AndCarriedIntoTheNextReports)
{
    // Mouse 0 goes in port 0, starting at position 0. Each strobe takes one report, capping each
    // axis at 127 and carrying the rest to the next report.
    Plug(0, CtlMouse, 0);
    struct Case {
        int16_t to_x;
        int16_t to_y;
        std::vector<uint8_t> x_reports;
        std::vector<uint8_t> y_reports;
    };
    // Traces: 0 to 300 sends 127, 127, 46, then 0, while y's 5 fits in one report. The way back to
    // 0 repeats this with sign bit $80 ($FF, $FF, $AE, and $85 for y). The move to (-1, 127) sends
    // $81 and $7F at once.
    const Case cases[] = {
        {300, 5, {0x7F, 0x7F, 0x2E, 0x00}, {0x05, 0x00, 0x00, 0x00}},
        {0, 0, {0xFF, 0xFF, 0xAE, 0x00}, {0x85, 0x00, 0x00, 0x00}},
        {-1, 127, {0x81, 0x00}, {0x7F, 0x00}},
    };
    for (const Case &c : cases) {
        Mice[0].PosX = static_cast<uint16_t>(c.to_x);
        Mice[0].PosY = static_cast<uint16_t>(c.to_y);
        for (size_t k = 0; k < c.x_reports.size(); k++) {
            Strobe();
            // Read most significant bit first: the top 16 bits are eight zeros then the status
            // $01, then y's byte, then x's byte in the low 8 bits. The 33rd read is 1.
            uint32_t report = Bits(0, 32);
            EXPECT_EQ(report & 0xFF, c.x_reports[k]) << c.to_x << " report " << k;
            EXPECT_EQ((report >> 8) & 0xFF, c.y_reports[k]) << c.to_y << " report " << k;
            EXPECT_EQ(report >> 16, 0x0001u) << "eight zeros, then the status";
            EXPECT_EQ(Bit(0), 1);
        }
    }
}

TEST_F(PortsTest, MouseSensitivityStepsWhileTheLatchIsHigh)
{
    Plug(1, CtlMouse, 1);
    // Sensitivity starts at 0 after the reset. Each read with the latch high returns 0 and steps
    // it through $10, $20, $00, $10, leaving the button bit $40 and signature $01 alone.
    Mice[1].Status |= 0x40;  // left button: must survive the stepping
    CrvWriteJoypadLatch(1);
    const uint8_t expected[] = {0x10, 0x20, 0x00, 0x10};
    for (uint8_t sensitivity : expected) {
        EXPECT_EQ(Bit(1), 0);
        EXPECT_EQ(Mice[1].Status, 0x41 | sensitivity);
    }
    CrvWriteJoypadLatch(0);
    // Once the latch falls, the 16 bits are a zero byte then status $51; the auto-read sees the
    // same word.
    EXPECT_EQ(Bits(1, 16), 0x0051u);
    CrvAutoReadJoypads();
    EXPECT_EQ(Word(0x421A), 0x0051);
}

TEST_F(PortsTest, SuperscopeReportsShotsOnceUnlessTurboIsOn)
{
    Plug(1, CtlSuperScope);
    SuperscopeState &s = Superscope;
    // The strobe combines Held with Pending: Fire | Pause come from Pending and Offscreen from
    // Held.
    s.Held = ScopeFire | ScopeOffscreen;
    s.Pending = ScopeFire | ScopePause;
    Strobe();
    EXPECT_EQ(s.Latched, ScopeFire | ScopePause | ScopeOffscreen);
    EXPECT_EQ(Bits(1, 8), static_cast<uint32_t>(ScopeFire | ScopePause | ScopeOffscreen));
    // The next eight reads are all 1s.
    EXPECT_EQ(Bits(1, 8), 0xFFu);
    EXPECT_EQ(s.Pending, ScopeOffscreen) << "fire and pause are one-shot";

    // With Turbo held, Fire stays pending after the strobe while Pause is still dropped. The
    // auto-read word's low byte is the eight 1s that follow the report.
    s.Held = ScopeTurbo;
    s.Pending = ScopeFire | ScopePause;
    Strobe();
    EXPECT_EQ(s.Latched, ScopeFire | ScopeTurbo | ScopePause);
    EXPECT_EQ(s.Pending, ScopeFire | ScopeTurbo) << "with turbo fire stays, pause does not";
    CrvAutoReadJoypads();
    EXPECT_EQ(Word(0x421A), 0xA0FF);
}

TEST_F(PortsTest, JustifierIdentifiesItselfAndAlternatesGuns)
{
    Plug(1, CtlJustifier, 0);
    // Gun 2's bits $40 and $10 are set as well, so the test can show that one gun drops them.
    Justifier.Buttons = 0x80 | 0x40 | 0x20 | 0x10;
    for (int strobe = 0; strobe < 2; strobe++) {
        Strobe();
        // The 24-bit ID is gathered least significant bit first, unlike Bits, and reads $AA7000.
        uint32_t pattern = 0;
        for (int i = 0; i < 24; i++)
            pattern |= static_cast<uint32_t>(Bit(1)) << i;
        EXPECT_EQ(pattern, 0xAA7000u);
        uint8_t select = Justifier.Buttons & JustifierSelect;
        EXPECT_EQ(Bits(1, 8), (0x80u | 0x20u | select)) << "one gun: gun 2 never reaches the console";
        EXPECT_EQ(Bit(1), 1);
        // Each strobe flips the select bit: set after the first strobe, clear after the second.
        EXPECT_EQ(select, strobe == 0 ? JustifierSelect : 0);
    }
    // With two guns, every button bit is reported, gun 2's included.
    Plug(1, CtlJustifier, 1);
    Strobe();
    Bits(1, 24);
    EXPECT_EQ(Bits(1, 8), static_cast<uint32_t>(Justifier.Buttons));
    CrvAutoReadJoypads();
    // The auto-read takes the first 16 ID bits most significant first. ID reads 12-14 are 1 and
    // land in bits 3-1, giving $000E.
    EXPECT_EQ(Word(0x421A), 0x000E);
}

TEST_F(PortsTest, MultitapSerialLinesFollowTheSelectBit)
{
    Plug(1, CtlMultitap, 1, 2, 3, 255);
    Joypads[1].Buttons = 0x8000;
    Joypads[2].Buttons = 0x4000;
    Joypads[3].Buttons = 0x4000;
    CrvWriteJoypadLatch(1);
    EXPECT_EQ(CrvReadJoypadPort(0x4017) & 3, 2);
    CrvWriteJoypadLatch(0);

    struct Case {
        uint8_t io;
        uint8_t first_read;
        uint8_t second_read;
        uint8_t presence;
    };
    // Select high: pads 1 and 2; low: pads 3 and 4 (absent).
    const Case cases[] = {{0x80, 1, 2, 3}, {0x00, 0, 1, 1}};
    for (const Case &c : cases) {
        // Bit 7 of $4213 is the select line the multitap lines follow.
        Memory.RegisterFile[0x4213] = c.io;
        Strobe();
        EXPECT_EQ(CrvReadJoypadPort(0x4017) & 3, c.first_read) << int(c.io);
        EXPECT_EQ(CrvReadJoypadPort(0x4017) & 3, c.second_read) << int(c.io);
        for (int i = 2; i < 16; i++)
            CrvReadJoypadPort(0x4017);
        EXPECT_EQ(CrvReadJoypadPort(0x4017) & 3, c.presence) << int(c.io);
    }
    Memory.RegisterFile[0x4213] = 0x80;
    // With select high, the auto-read puts pad 1 in $421A and pad 2 in $421E. It leaves the first
    // line's index at 16 and the second's at 0.
    CrvAutoReadJoypads();
    EXPECT_EQ(Word(0x421A), 0x8000);
    EXPECT_EQ(Word(0x421E), 0x4000);
    EXPECT_EQ(Ports.SerialReadIndex[1][0], 16);
    EXPECT_EQ(Ports.SerialReadIndex[1][1], 0);
}

TEST_F(PortsTest, PlugInCheckDisablesWhatIsUsedTwice)
{
    struct Case {
        const char *name;
        int32_t type[2];
        uint8_t ids[2][4];
        int32_t pending_after[2];
        const char *message;
    };
    // Each case sets both ports afresh. The check keeps the first use, disables the later one and
    // reports once, numbering from 1, so pad index 0 is "Joypad1" and mouse index 1 is "Mouse2".
    // Two Justifiers conflict even with different ids. In the multitap case pad index 0 sits in
    // slots 0 and 2, and only slot 2 is cleared.
    const Case cases[] = {
        {"same pad twice",
         {CtlJoypad, CtlJoypad},
         {{0}, {0}},
         {0, PortNothing},
         "Joypad1 used more than once! Disabling extra instances"},
        {"two mice 2",
         {CtlMouse, CtlMouse},
         {{1}, {1}},
         {PortMouse2, PortNothing},
         "Mouse2 used more than once! Disabling extra instances"},
        {"justifiers",
         {CtlJustifier, CtlJustifier},
         {{0}, {1}},
         {PortJustifier, PortNothing},
         "Justifier used more than once! Disabling extra instances"},
        {"scopes",
         {CtlSuperScope, CtlSuperScope},
         {{0}, {0}},
         {PortSuperScope, PortNothing},
         "Superscope used more than once! Disabling extra instances"},
        {"multitap pad 3",
         {CtlNone, CtlMultitap},
         {{0}, {0, 1, 0, 3}},
         {PortNothing, PortMultitap},
         "Joypad1 used more than once! Disabling extra instances"},
    };
    for (const Case &c : cases) {
        for (int port = 0; port < 2; port++)
            CrvAssignController(port, c.type[port], c.ids[port][0], c.ids[port][1], c.ids[port][2], c.ids[port][3]);
        host_->clearMessages();
        EXPECT_TRUE(CrvCheckControllerConflicts()) << c.name;
        EXPECT_EQ(Ports.PendingDevice[0], c.pending_after[0]) << c.name;
        EXPECT_EQ(Ports.PendingDevice[1], c.pending_after[1]) << c.name;
        ASSERT_EQ(host_->messages().size(), 1u) << c.name;
        EXPECT_TRUE(host_->hasMessage(MsgTypeInfo, 4, c.message)) << c.name;
    }
    // Only pad 3 went; pad 4 was never examined.
    EXPECT_EQ(Ports.MultitapPads[1][0], 0);
    EXPECT_EQ(Ports.MultitapPads[1][1], 1);
    EXPECT_EQ(Ports.MultitapPads[1][2], PortNothing);
    EXPECT_EQ(Ports.MultitapPads[1][3], 3);

    host_->clearMessages();
    // A pad and a mouse do not conflict, so the check returns false. Turning MouseMaster off makes
    // the same check disable the mouse.
    CrvAssignController(0, CtlJoypad, 0, 255, 255, 255);
    CrvAssignController(1, CtlMouse, 0, 255, 255, 255);
    EXPECT_FALSE(CrvCheckControllerConflicts());
    CoreSettings.MouseMaster = 0;
    EXPECT_TRUE(CrvCheckControllerConflicts());
    EXPECT_TRUE(host_->hasMessage(MsgTypeInfo, 4, "Cannot select SNES Mouse: MouseMaster disabled"));
    EXPECT_EQ(Ports.PendingDevice[1], PortNothing);
}

TEST_F(PortsTest, AssignAndQueryAreInverse)
{
    struct Case {
        int32_t type;
        uint8_t ids[4];
        int32_t device;
        int32_t query_type;
        uint8_t query_ids[4];
    };
    // Out-of-range ids (pad 8, mouse 2, a multitap slot of 8) and unknown type 9 leave the port
    // empty and query back as CtlNone with every id 255. A scope assigned id 0 queries back with
    // id 1, and Justifier id 1 becomes two Justifiers.
    const Case cases[] = {
        {CtlJoypad, {7, 0, 0, 0}, 7, CtlJoypad, {7, 255, 255, 255}},
        {CtlJoypad, {8, 0, 0, 0}, PortNothing, CtlNone, {255, 255, 255, 255}},
        {CtlMouse, {1, 0, 0, 0}, PortMouse2, CtlMouse, {1, 255, 255, 255}},
        {CtlMouse, {2, 0, 0, 0}, PortNothing, CtlNone, {255, 255, 255, 255}},
        {CtlSuperScope, {0, 0, 0, 0}, PortSuperScope, CtlSuperScope, {1, 255, 255, 255}},
        {CtlJustifier, {1, 0, 0, 0}, PortTwoJustifiers, CtlJustifier, {1, 255, 255, 255}},
        {CtlMultitap, {4, 255, 6, 7}, PortMultitap, CtlMultitap, {4, 255, 6, 7}},
        {CtlMultitap, {4, 8, 6, 7}, PortNothing, CtlNone, {255, 255, 255, 255}},
        {CtlMacsRifle, {0, 0, 0, 0}, PortNothing, CtlNone, {255, 255, 255, 255}},  // master off by default
        {9, {0, 0, 0, 0}, PortNothing, CtlNone, {255, 255, 255, 255}},
    };
    // The unknown type is reported on stderr, which is captured so its text can be checked.
    testing::internal::CaptureStderr();
    for (const Case &c : cases) {
        CrvAssignController(1, c.type, c.ids[0], c.ids[1], c.ids[2], c.ids[3]);
        EXPECT_EQ(Ports.PendingDevice[1], c.device) << c.type;
        int32_t type;
        uint8_t ids[4];
        CrvQueryController(1, type, ids[0], ids[1], ids[2], ids[3]);
        EXPECT_EQ(type, c.query_type) << c.type;
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(ids[k], c.query_ids[k]) << c.type << " id " << k;
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Unknown controller type 9\n"), std::string::npos);
    EXPECT_TRUE(host_->hasMessage(MsgTypeInfo, 4, "Cannot select SNES M.A.C.S. Rifle: MacsRifleMaster disabled"));
    CrvAssignController(2, CtlJoypad, 0, 0, 0, 0);  // ignored
    // Pad index 8 is past the eight pads and reads as 0.
    EXPECT_EQ(CrvGetJoypadButtons(8), 0);
}

TEST_F(PortsTest, ASwapTakesEffectOnlyAtTheNextStrobe)
{
    // Pad 0 has its top four bits set and pad 1 is empty, so the first reads tell which pad
    // answers.
    Joypads[0].Buttons = 0xFFF0;
    Joypads[1].Buttons = 0x0000;
    Strobe();
    EXPECT_EQ(Bits(0, 4), 0xFu);
    // Assigning only sets the pending device. The read in progress and a rising latch keep pad 0;
    // the falling edge makes pad 1 live, which then reports 16 zeros.
    CrvAssignController(0, CtlJoypad, 1, 255, 255, 255);
    EXPECT_EQ(Bits(0, 4), 0xFu) << "the read in progress keeps its pad";
    CrvWriteJoypadLatch(1);
    EXPECT_EQ(Ports.LiveDevice[0], 0) << "live only at the falling edge";
    CrvWriteJoypadLatch(0);
    EXPECT_EQ(Bits(0, 16), 0u);
}

TEST_F(PortsTest, FrameEndRunsTurboAndSetsGunLatchPositions)
{
    // TurboSpeed 3 with A as a turbo button: A is off on frames 1-2, on for frames 3-5 and off
    // again at frame 6.
    TurboSpeed = 3;
    Joypads[0].TurboButtons = PadA;
    for (int frame = 1; frame <= 6; frame++) {
        CrvFinishInputFrame();
        EXPECT_EQ(Joypads[0].Buttons & PadA, frame >= 3 && frame < 6 ? PadA : 0) << frame;
    }

    // A scope in port 1 runs its auto-fire but never sets the latch.
    Plug(0, CtlSuperScope);
    Superscope.X = 10;
    Superscope.Y = 20;
    Superscope.Held = ScopeAutoFire;
    TurboSpeed = 1;
    CrvFinishInputFrame();
    EXPECT_EQ(Superscope.AutoFirePhase, 1);
    EXPECT_EQ(Superscope.Pending & ScopeFire, ScopeFire);
    EXPECT_EQ(PPU.GunVLatch, kNoGunLatch);

    struct Case {
        int16_t x, y;
        uint16_t h, v;
    };
    // H is x + 40 clamped to 40..295 and V is y + 1 clamped to 1..ScreenHeight (224 from the
    // fixture). (-5, -5) gives 35 and -4, raised to 40 and 1; (256, 224) gives 296 and 225,
    // lowered to 295 and 224.
    const Case cases[] = {{10, 20, 50, 21}, {-5, -5, 40, 1}, {256, 224, 295, 224}, {255, 223, 295, 224}};
    Plug(0, CtlNone);
    Plug(1, CtlSuperScope);
    for (const Case &c : cases) {
        Superscope.Held = 0;
        Superscope.Pending = ScopeCursor;
        Superscope.X = c.x;
        Superscope.Y = c.y;
        CrvFinishInputFrame();
        EXPECT_EQ(PPU.GunHLatch, c.h) << c.x;
        EXPECT_EQ(PPU.GunVLatch, c.v) << c.y;
    }
    // Holding off screen leaves the latch at kNoGunLatch.
    Superscope.Held = ScopeOffscreen;
    CrvFinishInputFrame();
    EXPECT_EQ(PPU.GunVLatch, kNoGunLatch) << "aimed off screen";

    // One Justifier: the latch follows gun 1 only on frames where select is 0.
    Plug(1, CtlJustifier, 0);
    Justifier.X[0] = 100;
    Justifier.Y[0] = 50;
    // With one gun, V is Y[0] + 1 = 51 only after strobes that leave select clear.
    for (int strobe = 0; strobe < 2; strobe++) {
        Strobe();
        CrvFinishInputFrame();
        bool select = Justifier.Buttons & JustifierSelect;
        EXPECT_EQ(PPU.GunVLatch, select ? kNoGunLatch : 51) << strobe;
    }
    // The rifle is refused while MacsRifleMaster is 0, so it is enabled first.
    CoreSettings.MacsRifleMaster = 1;
    Plug(1, CtlMacsRifle);
    MacsRifle.X = 30;
    MacsRifle.Y = -50;
    // Frame end also copies PadRead into PadReadLast and clears it.
    Ports.PadRead = 1;
    CrvFinishInputFrame();
    EXPECT_EQ(PPU.GunHLatch, 106);
    EXPECT_EQ(PPU.GunVLatch, static_cast<uint16_t>(-8));
    EXPECT_EQ(Ports.PadReadLast, 1);
    EXPECT_EQ(Ports.PadRead, 0);
}

TEST_F(PortsTest, ResetsMakeThePendingDevicesLive)
{
    Plug(1, CtlMouse, 0);
    Mice[0].Status = 0x61;
    Justifier.Buttons = JustifierSelect | JustifierTrigger1;
    MacsRifle.Buttons = 1;
    // Pad 4 is only pending here; the soft reset makes it live and drops the latch.
    CrvAssignController(1, CtlJoypad, 4, 255, 255, 255);
    CrvWriteJoypadLatch(1);
    Bit(0);
    CrvSoftResetInput();
    EXPECT_EQ(Ports.LiveDevice[1], 4);
    EXPECT_EQ(Ports.JoypadLatch, 0);
    EXPECT_EQ(Mice[0].Status, 0x61) << "a soft reset keeps the sensitivity";
    // A hard reset clears the sensitivity bits ($61 to $41), the Justifier's select bit and the
    // rifle's buttons.
    CrvHardResetInput();
    EXPECT_EQ(Mice[0].Status, 0x41);
    EXPECT_EQ(Justifier.Buttons, JustifierTrigger1);
    EXPECT_EQ(MacsRifle.Buttons, 0);
}

TEST_F(PortsTest, DeviceAccessorsOnlyReachThePortsDevice)
{
    // Each accessor answers only when the port holds the matching device, and a mismatched set
    // changes nothing.
    CrvMouseSample m = {};
    EXPECT_FALSE(CrvGetMouseState(1, m));
    Plug(1, CtlMouse, 0);
    // Moving from 0 to 200 with the flag true also records motion, capped at 127 in MoveX and
    // LastX.
    CrvSetMouseState(1, {200, 10, 0x41}, true);
    ASSERT_TRUE(CrvGetMouseState(1, m));
    EXPECT_EQ(m.PosX, 200);
    EXPECT_EQ(m.Status, 0x41);
    EXPECT_EQ(Mice[0].MoveX, 0x7F);
    EXPECT_EQ(Mice[0].LastX, 127);
    // Port 2 is out of range.
    EXPECT_FALSE(CrvGetMouseState(2, m));

    CrvSuperscopeSample s = {};
    EXPECT_FALSE(CrvGetSuperscopeState(1, s));
    // No scope is plugged, so this set is ignored.
    CrvSetSuperscopeState(1, {1, 2, 3, 4});
    EXPECT_EQ(Superscope.X, 0);
    CrvJustifierSample j = {};
    Plug(0, CtlJustifier, 1);
    // Two Justifiers in port 0: X {1, 2}, Y {3, 4}, buttons $90 and offscreen {1, 0} all read back
    // unchanged.
    CrvSetJustifierState(0, {{1, 2}, {3, 4}, 0x90, {1, 0}});
    ASSERT_TRUE(CrvGetJustifierState(0, j));
    EXPECT_EQ(j.X[1], 2);
    EXPECT_EQ(j.Y[0], 3);
    EXPECT_EQ(j.Buttons, 0x90);
    EXPECT_EQ(j.Offscreen[0], 1);
}

}  // namespace
}  // namespace corvid::test
