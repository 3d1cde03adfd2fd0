// Binding ids to commands, the reports, and what the executor does with
// them: button modes, pointers, pseudo-pointers, multi-commands.
#include "controls_fixture.h"
#include "input/controls_internal.h"

namespace corvid::test {
namespace {

// Each test starts from the shared ControlsTest state with the recorded emulator calls emptied and
// opposing d-pad directions disallowed, so tests that expect Left to release Right start under
// that rule.
class BindingsTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        emulatorCalls.clear();
        CoreSettings.AllowOpposingDpadDirections = 0;
    }
    // The bind function is chosen by the command's mapping class: pointer commands go through
    // CrvBindPointer and everything else through CrvBindButton. The bind call's result is returned
    // unchanged.
    static bool Bind(uint32_t id, const std::string &name, bool poll = false)
    {
        InputCommand c = Parse(name);
        return CrvCommandMappingKind(c.kind) == MapPointer ? CrvBindPointer(id, c, poll) : CrvBindButton(id, c, poll);
    }
    // Press and Release report one edge on an id. Pad1 reads controller 1's button bits, which the
    // tests compare against the Pad masks.
    static void Press(uint32_t id) { CrvReportButton(id, true); }
    static void Release(uint32_t id) { CrvReportButton(id, false); }
    static uint16_t Pad1() { return Joypads[0].Buttons; }
};

// Pseudo ids are offsets from these first ids, and the log messages number them from zero, so
// kPseudoPointer0 + 2 is reported as pseudo-pointer #2.
constexpr uint32_t kPseudoPointer0 = kFirstPseudoPointerId;
constexpr uint32_t kPseudoButton0 = kFirstPseudoButtonId;

TEST_F(BindingsTest, BindingMessagesAndRefusals)
{
    // Each case names the bind function to call, the expected result and the exact stderr text; an
    // empty string means nothing may be printed.
    struct Case {
        uint32_t id;
        const char *name;
        bool pointer;
        bool poll;
        bool result;
        const char *stderr_text;
    };
    // The cases depend on their order. Id 10 is bound as a pointer, then as a button, then as a
    // pointer again, so each warning names the class it leaves. Id 11 is refused because Mouse1 is
    // still held by id 10, and id 12 because the Superscope is held by pseudo-pointer 1. The four
    // cases for id 13 fail with no message: an axis command through either function, a pointer
    // command through the button function, and a name that does not parse.
    const Case cases[] = {
        {kInvalidInputId, "Joypad1 A", false, false, false, "Cannot map InvalidControlID\n"},
        {kInvalidInputId, "Pointer Mouse1", true, false, false, "Cannot map InvalidControlID\n"},
        {kPseudoPointer0 + 2, "Joypad1 A", false, false, false,
         "ERROR: Refusing to map pseudo-pointer #2 as a button\n"},
        {kPseudoButton0 + 7, "Pointer Mouse2", true, false, false,
         "ERROR: Refusing to map pseudo-button #7 as a pointer\n"},
        {kPseudoButton0 + 3, "Joypad1 B", false, true, true,
         "INFO: Ignoring attempt to set pseudo-button #3 to polling\n"},
        {kPseudoPointer0 + 1, "Pointer Superscope", true, true, true,
         "INFO: Ignoring attempt to set pseudo-pointer #1 to polling\n"},
        {10, "Pointer Mouse1", true, false, true, ""},
        {10, "Joypad1 A", false, false, true, "WARNING: Remapping ID 0x0000000a from pointer to button\n"},
        {10, "Pointer Mouse1", true, false, true, "WARNING: Remapping ID 0x0000000a from button to pointer\n"},
        {11, "Pointer Mouse1+Mouse2", true, false, false,
         "ERROR: Rejecting attempt to control Mouse1 with two pointers\n"},
        {12, "Pointer Superscope", true, false, false,
         "ERROR: Rejecting attempt to control SuperScope with two pointers\n"},
        {10, "Pointer Mouse1", true, false, true, ""},
        {13, "Joypad1 Axis Left/Right T=50%", false, false, false, ""},
        {13, "Joypad1 Axis Left/Right T=50%", true, false, false, ""},
        {13, "Pointer Mouse2", false, false, false, ""},
        {13, "Bogus", false, false, false, ""},
    };
    // Stderr is captured only around the bind call, so the text compared is what that call
    // printed.
    for (const Case &c : cases) {
        InputCommand cmd = Parse(c.name);
        testing::internal::CaptureStderr();
        bool result = c.pointer ? CrvBindPointer(c.id, cmd, c.poll) : CrvBindButton(c.id, cmd, c.poll);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, c.result) << c.name << " on " << c.id;
        EXPECT_EQ(err, c.stderr_text) << c.name << " on " << c.id;
    }
    // After the table, id 10 still owns Mouse1, and the pseudo-pointer whose polling request was
    // ignored still owns the Superscope. Unbinding 10 frees Mouse1, so the pair refused for id 11
    // is accepted.
    EXPECT_EQ(Mice[0].PointerId, 10);
    EXPECT_EQ(Superscope.PointerId, static_cast<int32_t>(kPseudoPointer0 + 1));
    EXPECT_EQ(Mice[1].PointerId, -1) << "a refused binding changes nothing";
    CrvUnbindId(10);
    EXPECT_EQ(Mice[0].PointerId, -1);
    EXPECT_TRUE(Bind(11, "Pointer Mouse1+Mouse2"));
}

// A report must match the class its id was bound as. Each mismatch logs an error and leaves the
// devices alone, and a report on an unbound id is dropped with no message.
TEST_F(BindingsTest, ReportsOfTheWrongClassAreErrors)
{
    ASSERT_TRUE(Bind(0x20, "Pointer Mouse1"));
    ASSERT_TRUE(Bind(0x21, "Joypad1 A"));
    testing::internal::CaptureStderr();
    Press(0x20);
    CrvReportPointer(0x21, 5, 5);
    CrvReportAxis(0x21, 100);
    Press(0x99);  // unbound: ignored
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "ERROR: CrvReportButton called on pointer ID 0x00000020\n"
              "ERROR: CrvReportPointer called on button ID 0x00000021\n"
              "ERROR: CrvReportAxis called on button ID 0x00000021\n");
    // The mouse's 0xC0 bits are its two buttons (see the Mouse2 LR case below), so this shows the
    // wrong-class press did nothing.
    EXPECT_EQ(Pad1(), 0);
    EXPECT_EQ(Mice[0].Status & 0xC0, 0);
    CrvReportPointer(0x20, 40, 60);
    EXPECT_EQ(Mice[0].PosX, 40);
    EXPECT_EQ(Mice[0].PosY, 60);
    testing::internal::CaptureStderr();
    // A name that does not parse reaches the executor as kind 255 and only logs a warning.
    Run("Bogus", 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: Unknown command type 255\n");
}

TEST_F(BindingsTest, PlainStickyTurboAndOpposingDirections)
{
    ASSERT_TRUE(Bind(1, "Joypad1 A+B"));
    ASSERT_TRUE(Bind(2, "Joypad1 Sticky X"));
    ASSERT_TRUE(Bind(3, "Joypad1 Turbo Y"));
    ASSERT_TRUE(Bind(4, "Joypad1 Right"));
    ASSERT_TRUE(Bind(5, "Joypad1 Left"));
    ASSERT_TRUE(Bind(6, "Joypad1 ToggleTurbo L"));
    ASSERT_TRUE(Bind(7, "Joypad1 L"));
    ASSERT_TRUE(Bind(8, "Joypad1 StickyTurbo R"));

    // A+B on one id sets and clears both bits together.
    Press(1);
    EXPECT_EQ(Pad1(), PadA | PadB);
    Release(1);
    EXPECT_EQ(Pad1(), 0);

    Press(2);
    Release(2);
    EXPECT_EQ(Pad1(), PadX) << "sticky: pressed by the first press";
    Press(2);
    EXPECT_EQ(Pad1(), 0) << "released by the second";
    Release(2);

    // A turbo press does not set the bit at once. It records Y in TurboButtons, and with
    // TurboSpeed 1 each CrvFinishInputFrame flips it. Release clears both the bit and the turbo
    // mark.
    TurboSpeed = 1;
    Press(3);
    EXPECT_EQ(Pad1(), 0);
    EXPECT_EQ(Joypads[0].TurboButtons, PadY);
    for (int expected : {int{PadY}, 0, int{PadY}}) {
        CrvFinishInputFrame();
        EXPECT_EQ(Pad1(), expected) << "turbo flips every frame";
    }
    Release(3);
    EXPECT_EQ(Pad1(), 0);
    EXPECT_EQ(Joypads[0].TurboButtons, 0);

    // With opposing directions disallowed, the later press wins and Right is dropped. Once the
    // setting is 1, both stay held.
    Press(4);
    Press(5);
    EXPECT_EQ(Pad1(), PadLeft) << "Left releases Right";
    Release(5);
    Release(4);
    CoreSettings.AllowOpposingDpadDirections = 1;
    Press(4);
    Press(5);
    EXPECT_EQ(Pad1(), PadLeft | PadRight);
    Release(4);
    Release(5);

    // ToggleTurbo marks L in TurboToggled, after which the plain L binding feeds TurboButtons
    // instead of the pad bits. Pressing the toggle again clears the mark, so L presses directly.
    Press(6);
    Release(6);
    EXPECT_EQ(Joypads[0].TurboToggled, PadL);
    Press(7);
    EXPECT_EQ(Joypads[0].TurboButtons, PadL) << "plain L now auto-fires";
    Release(7);
    EXPECT_EQ(Pad1(), 0);
    Press(6);
    Press(7);
    EXPECT_EQ(Joypads[0].TurboButtons, 0) << "a second toggle restores plain behaviour";
    EXPECT_EQ(Pad1(), PadL);
    Release(7);

    // A StickyTurbo press starts auto-fire that outlasts its release; only the next press stops
    // it.
    Press(8);
    Release(8);
    EXPECT_EQ(Joypads[0].TurboButtons, PadR) << "turbo-sticky: the press starts auto-fire";
    Press(8);
    EXPECT_EQ(Joypads[0].TurboButtons, 0) << "and the next press stops it";
}

TEST_F(BindingsTest, JoypadAxisPressesOneSideAtATime)
{
    struct Case {
        int16_t value;
        uint16_t buttons;
    };
    // t = 127: negative at -16256 or below, positive above 16256; the reversed
    // spelling negates the value.
    const Case cases[] = {{16256, PadLeft}, {16255, 0}, {-16257, PadRight}, {-16256, 0}, {0, 0}};
    // A turbo bit is seeded for Left to show that the axis command clears it; it is checked after
    // every value.
    Joypads[0].TurboButtons = PadLeft;
    for (const Case &c : cases) {
        Run("Joypad1 Axis Right/Left T=50%", c.value);
        EXPECT_EQ(Pad1(), c.buttons) << c.value;
        EXPECT_EQ(Joypads[0].TurboButtons, 0);
    }
}

TEST_F(BindingsTest, MouseScopeJustifierAndRifleButtons)
{
    // LR sets 0xC0 on top of 0x01. Releasing only L takes out 0x40 and keeps R's 0x80.
    Run("Mouse2 LR", 1);
    EXPECT_EQ(Mice[1].Status, 0xC1);
    Run("Mouse2 L", 0);
    EXPECT_EQ(Mice[1].Status, 0x81);

    // Justifier2 uses Offscreen[1], while Trigger and Start land in the single shared Buttons
    // field. Release clears all of them.
    Run("Justifier2 AimOffscreen Trigger+Start", 1);
    EXPECT_EQ(Justifier.Buttons, 0x40 | 0x10);
    EXPECT_EQ(Justifier.Offscreen[1], 1);
    Run("Justifier2 AimOffscreen Trigger+Start", 0);
    EXPECT_EQ(Justifier.Buttons, 0);
    EXPECT_EQ(Justifier.Offscreen[1], 0);

    Run("MacsRifle Trigger", 1);
    EXPECT_EQ(MacsRifle.Buttons, 1);

    // A shot with the scope in port 2 sets the gun latch at once.
    Plug(1, CtlSuperScope);
    // For these inputs the latch comes out 40 above X and 1 above Y.
    Superscope.X = 60;
    Superscope.Y = 70;
    Run("Superscope Fire", 1);
    EXPECT_EQ(Superscope.Held, ScopeFire);
    EXPECT_EQ(Superscope.Pending, ScopeFire);
    EXPECT_EQ(PPU.GunHLatch, 100);
    EXPECT_EQ(PPU.GunVLatch, 71);
    // Releasing Fire clears only the pending shot, and ToggleTurbo sets its own flag in Held.
    Run("Superscope Fire", 0);
    EXPECT_EQ(Superscope.Pending, 0);
    Run("Superscope ToggleTurbo", 1);
    EXPECT_EQ(Superscope.Held & ScopeTurbo, ScopeTurbo);

    // Auto-fire flips the trigger every TurboSpeed frames and lets go on release.
    TurboSpeed = 2;
    // With TurboSpeed 2 the trigger stays clear on the first frame and is set on the second.
    // Release clears both Fire and AutoFire and resets the phase, so the next press starts from
    // the same point.
    Run("Superscope AutoFire", 1);
    CrvFinishInputFrame();
    EXPECT_EQ(Superscope.Held & ScopeFire, 0);
    CrvFinishInputFrame();
    EXPECT_EQ(Superscope.Held & ScopeFire, ScopeFire);
    Run("Superscope AutoFire", 0);
    EXPECT_EQ(Superscope.Held & (ScopeFire | ScopeAutoFire), 0);
    EXPECT_EQ(Superscope.AutoFirePhase, 0);
}

TEST_F(BindingsTest, ButtonToPointerAcceleratesToEightAndStopsAtTheEdge)
{
    // Pseudo-pointer 0 reports to Mouse1. "1r Var" moves it right by 1, 2, 3 and so on up to 8 per
    // frame, then 8 per frame. By frame 40 that would be 52 + 30 × 8 = 292, so the position is
    // clamped at 255.
    ASSERT_TRUE(Bind(kPseudoPointer0, "Pointer Mouse1"));
    ASSERT_TRUE(Bind(0x30, "ButtonToPointer 1r Var"));
    Press(0x30);
    std::vector<int16_t> xs;
    for (int frame = 0; frame < 40; frame++) {
        CrvFinishInputFrame();
        xs.push_back(PseudoPointers[0].X);
    }
    const std::vector<int16_t> first = {1, 3, 6, 10, 15, 21, 28, 36, 44, 52};
    EXPECT_EQ(std::vector<int16_t>(xs.begin(), xs.begin() + 10), first);
    EXPECT_EQ(xs.back(), 255);
    EXPECT_EQ(Mice[0].PosX, 255) << "the pseudo-pointer reports to the bound pointer every frame";
    Release(0x30);
    // X is set by hand after release, so any movement on the next frame would show.
    PseudoPointers[0].X = 100;
    CrvFinishInputFrame();
    EXPECT_EQ(PseudoPointers[0].X, 100) << "released: stopped";

    // One frame of "1ul Fast" takes X from 100 to 92, which is 8 per frame at this speed, while Y
    // stops at 0.
    ASSERT_TRUE(Bind(0x31, "ButtonToPointer 1ul Fast"));
    Press(0x31);
    CrvFinishInputFrame();
    EXPECT_EQ(PseudoPointers[0].X, 92);
    EXPECT_EQ(Mice[0].PosY, 0) << "clamped at the top";
}

TEST_F(BindingsTest, AxisToButtonsReportsPseudoButtonChanges)
{
    ASSERT_TRUE(Bind(kPseudoButton0 + 5, "Joypad1 A"));
    ASSERT_TRUE(Bind(kPseudoButton0 + 6, "Joypad1 B"));
    // Pseudo-buttons 5 and 6 drive A and B. A value of 20000 is past the 50% threshold on the
    // positive side and presses the second listed button. -20000 presses the first and releases
    // the second, and 0 releases both.
    InputCommand axis = Parse("AxisToButtons 5/6 T=50%");
    CrvExecuteCommand(axis, 20000, 0);
    EXPECT_EQ(Pad1(), PadB);
    CrvExecuteCommand(axis, -20000, 0);
    EXPECT_EQ(Pad1(), PadA);
    CrvExecuteCommand(axis, 0, 0);
    EXPECT_EQ(Pad1(), 0);
}

TEST_F(BindingsTest, MultiCommandsSpreadOverFrames)
{
    // The first command runs on the press and the next at the end of that frame. The release steps
    // through the commands the same way: A goes at once and B a frame later.
    ASSERT_TRUE(Bind(0x40, "{Joypad1 A;Joypad1 B}"));
    Press(0x40);
    EXPECT_EQ(Pad1(), PadA) << "A at once";
    CrvFinishInputFrame();
    EXPECT_EQ(Pad1(), PadA | PadB) << "B at the end of that frame";
    Release(0x40);
    EXPECT_EQ(Pad1(), PadB);
    CrvFinishInputFrame();
    EXPECT_EQ(Pad1(), 0);

    // A leading + runs the multi-command only on the press. Its inner + and - force a press and
    // then a release, giving Start for exactly one frame.
    ASSERT_TRUE(Bind(0x41, "+{+Joypad1 Start;-Joypad1 Start}"));
    Press(0x41);
    EXPECT_EQ(Pad1(), PadStart);
    CrvFinishInputFrame();
    EXPECT_EQ(Pad1(), 0) << "a one-frame press";
    Release(0x41);
    CrvFinishInputFrame();
    EXPECT_EQ(Pad1(), 0) << "its key release does nothing";

    // Running multi-commands advance in the order they started.
    ASSERT_TRUE(Bind(0x42, "{ClipWindows;Debugger}"));
    ASSERT_TRUE(Bind(0x43, "{SaveSPC;Screenshot}"));
    Press(0x43);
    Press(0x42);
    CrvFinishInputFrame();
    // The first two calls are the first commands of the two presses, in press order. The last two
    // are their second commands, run at the frame end in the same order.
    const std::vector<EmulatorCall> expected = {{42, 1, 0}, {1, 1, 0}, {43, 1, 0}, {2, 1, 0}};
    EXPECT_EQ(emulatorCalls, expected);

    // A reset drops what is still running.
    Press(0x40);
    // The reset drops B, which was still queued, so only A remains after the frame.
    CrvSoftResetInput();
    CrvFinishInputFrame();
    EXPECT_EQ(Pad1(), PadA);
}

TEST_F(BindingsTest, KeyRepeatRunsAnEmulatorCommandOnce)
{
    // A release with no press before it logs nothing. Repeated presses log one press call and
    // repeated releases log one release call. Pause is command 17, with 1 for press and 0 for
    // release.
    ASSERT_TRUE(Bind(0x50, "Pause"));
    ASSERT_TRUE(Bind(0x51, "Joypad1 A"));
    Release(0x50);
    for (int i = 0; i < 3; i++)
        Press(0x50);
    Release(0x50);
    Release(0x50);
    const std::vector<EmulatorCall> expected = {{17, 1, 0}, {17, 0, 0}};
    EXPECT_EQ(emulatorCalls, expected);
    Press(0x51);
    Release(0x51);
    Release(0x51);
    EXPECT_EQ(Pad1(), 0);
}

TEST_F(BindingsTest, NewBindingsKeepThePortsOfARunningGame)
{
    // Mouse 2 is plugged and the game strobes and reads bits, so the clear below has live port
    // state to keep.
    Plug(1, CtlMouse, 1);
    CrvWriteJoypadLatch(1);
    Bit(1);
    Bit(1);  // sensitivity 2, chosen by the game
    CrvWriteJoypadLatch(0);
    Bits(1, 5);
    Justifier.Buttons = JustifierSelect;
    ASSERT_TRUE(Bind(0x60, "Pointer Mouse2"));
    ASSERT_TRUE(Bind(0x61, "{Joypad1 A;Joypad1 B}"));
    Press(0x61);
    // The crosshair is filled with arbitrary values to show that clearing resets it to an image of
    // 0 and a foreground of 5.
    Mice[1].Crosshair = {9, 9, 9};

    CrvClearInputMappings();
    EXPECT_EQ(Ports.LiveDevice[1], PortMouse2);
    EXPECT_EQ(Ports.SerialReadIndex[1][0], 5) << "a read in progress goes on";
    EXPECT_EQ(Mice[1].Status, 0x21);
    EXPECT_EQ(Justifier.Buttons, JustifierSelect);
    EXPECT_EQ(Mice[1].PointerId, -1);
    EXPECT_EQ(Mice[1].Crosshair.Image, 0);
    EXPECT_EQ(Mice[1].Crosshair.Foreground, 5);
    EXPECT_EQ(Pad1(), 0);
    CrvFinishInputFrame();
    EXPECT_EQ(Pad1(), 0) << "the multi-command went with its table";
    // The serial read goes on from bit 5: three more bits finish the first byte, and the next
    // eight are the status byte 0x21 kept across the clear.
    EXPECT_EQ(Bits(1, 3), 0u);
    EXPECT_EQ(Bits(1, 8), 0x21u);
}

}  // namespace
}  // namespace corvid::test
