// What a bound command does to the controller records, the pseudo-pointers
// and pseudo-buttons, and multi-commands spread over several frames.
#include <cstdio>
#include <utility>
#include <vector>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "input/controls.h"
#include "input/controls_internal.h"
#include "input/input_commands.h"
#include "ppu/ppu_state.h"
#include "services/movie_and_oops.h"

// Carries out bound commands. CrvExecuteCommand dispatches on the kind byte, and each Run function
// decodes the payload bits the parser packed. They update the shared controller records (Joypads,
// Mice, Superscope, Justifier, MacsRifle), the eight pseudo-pointers or the 256 pseudo-buttons.
// Multi-commands are stored in multis by index: starting one runs its first frame at once and
// queues the rest in running, which CrvAdvanceInputCommands steps once per call along with
// pseudo-pointer motion. Pseudo-buttons and pseudo-pointers go back out through CrvReportButton
// and CrvReportPointer under the reserved ids.
PseudoPointer PseudoPointers[8];
uint8_t PseudoButtonStates[256];

namespace {

// A multi-command still in progress: the step to resume from, the press state that started it
// (used by plain steps), and its step array.
struct RunningMulti {
    int32_t next;
    bool pressed;
    // Points into a vector held by multis; CrvClearMultiCommands empties running before freeing
    // those vectors.
    const InputCommand *steps;
};

// Entries past this count cannot be indexed by a positive 32-bit payload.
constexpr size_t kMaxMultis = 2147483640u;

// Stored multi-commands; an entry's position is the index a CmdMulti payload carries.
std::vector<std::vector<InputCommand>> multis;
// In the order the multi-commands started.
std::vector<RunningMulti> running;
// Bumped whenever the running set is emptied, so that a step which resets
// the machine ends the pass over it.
uint32_t running_generation = 0;

// Indexed by speed word: Var 1, Slow 1, Med 4, Fast 8. Var differs from Slow only in that it
// accelerates.
constexpr int kSpeedFactor[4] = {1, 1, 4, 8};

// A toggle command only flips the pad's TurboToggled or StickyToggled bits, on press. Otherwise a
// button in the mask is turbo when the command's turbo flag differs from its toggled bit, and the
// same holds for sticky. With A in TurboToggled, a plain "Joypad1 A" acts as turbo A.
void RunJoypad(const InputCommand &c, bool pressed)
{
    JoypadState &pad = Joypads[c.p[0] & 7];
    const uint16_t m = c.Word(2);
    const uint8_t flags = c.p[0];
    if (flags & JoypadCmdToggle) {
        if (pressed) {
            if (flags & JoypadCmdTurbo)
                pad.TurboToggled ^= m;
            if (flags & JoypadCmdSticky)
                pad.StickyToggled ^= m;
        }
        return;
    }
    const uint16_t turbo = static_cast<uint16_t>(((flags & JoypadCmdTurbo) ? 0xFFFF : 0) ^ pad.TurboToggled) & m;
    const uint16_t sticky = static_cast<uint16_t>(((flags & JoypadCmdSticky) ? 0xFFFF : 0) ^ pad.StickyToggled) & m;
    const uint16_t plain = static_cast<uint16_t>(m & ~turbo & ~sticky);
    const uint16_t sticky_only = static_cast<uint16_t>(sticky & ~turbo);
    const uint16_t turbo_only = static_cast<uint16_t>(turbo & ~sticky);
    const uint16_t turbo_sticky = static_cast<uint16_t>(turbo & sticky);
    uint16_t &b = pad.Buttons;
    uint16_t &t = pad.TurboButtons;
    if (pressed) {
        // Unless opposing directions are allowed or a movie is playing, pressing either side of an
        // axis first clears both sides, so the newest direction wins.
        if (!CoreSettings.AllowOpposingDpadDirections && !CrvMovieIsPlaying()) {
            if (m & (PadLeft | PadRight)) {
                b &= static_cast<uint16_t>(~(PadLeft | PadRight));
                t &= static_cast<uint16_t>(~(PadLeft | PadRight));
            }
            if (m & (PadUp | PadDown)) {
                b &= static_cast<uint16_t>(~(PadUp | PadDown));
                t &= static_cast<uint16_t>(~(PadUp | PadDown));
            }
        }
        // On press, plain buttons are set, sticky-only ones flip, and turbo-only ones enter
        // TurboButtons. Turbo-sticky ones flip in TurboButtons, and Buttons is cleared wherever
        // turbo was on.
        b = static_cast<uint16_t>(((b | plain) ^ sticky_only) & ~(turbo_sticky & t));
        t = static_cast<uint16_t>((t | turbo_only) ^ turbo_sticky);
    } else {
        // On release, sticky buttons stay as they are. Plain ones clear, and turbo-only ones leave
        // TurboButtons, and Buttons too where turbo was on.
        b &= static_cast<uint16_t>(~(plain | (turbo_only & t)));
        t &= static_cast<uint16_t>(~turbo_only);
    }
}

void RunSuperscope(uint8_t p0, bool pressed)
{
    SuperscopeState &s = Superscope;
    // AutoFire only sets or clears its held bit. On release the turbo counter resets and, if
    // AutoFirePhase is set, a Fire release is run through CrvExecuteCommand.
    if (p0 & ScopeCmdAutoFire) {
        if (pressed) {
            s.Held |= ScopeAutoFire;
        } else {
            s.Held &= static_cast<uint8_t>(~ScopeAutoFire);
            s.TurboCounter = 0;
            if (s.AutoFirePhase) {
                s.AutoFirePhase = 0;
                CrvExecuteCommand(CrvSuperscopeFireCommand(), 0, 0);
            }
        }
        return;
    }
    uint8_t f = 0;
    if (p0 & ScopeCmdFire)
        f |= ScopeFire;
    if (p0 & ScopeCmdCursor)
        f |= ScopeCursor;
    if (p0 & ScopeCmdPause)
        f |= ScopePause;
    if (p0 & ScopeCmdOffscreen)
        f |= ScopeOffscreen;
    // Offscreen is held but never made pending.
    const uint8_t report = static_cast<uint8_t>(f & ~ScopeOffscreen);
    if (!pressed) {
        s.Held &= static_cast<uint8_t>(~f);
        s.Pending &= static_cast<uint8_t>(~report);
        return;
    }
    s.Held |= f;
    // ToggleTurbo flips the held turbo bit on each press. Switching it on makes held Fire and
    // Cursor pending; switching it off keeps only the low six bits of Pending.
    if (p0 & ScopeCmdTurbo) {
        bool was_on = s.Held & ScopeTurbo;
        s.Held ^= ScopeTurbo;
        if (was_on)
            s.Pending &= 0x3F;
        else
            s.Pending |= s.Held & (ScopeFire | ScopeCursor);
    }
    s.Pending |= report;
    // The gun latch is set only outside movies, with the Super Scope live on the second port and
    // not aimed offscreen.
    if (!CrvMovieIsActive() && s.Pending >= ScopeCursor && Ports.LiveDevice[1] == PortSuperScope &&
        !(s.Held & ScopeOffscreen))
        CrvSetGunLatchPosition(s.X, s.Y);
}

void RunJustifier(uint8_t p0, bool pressed)
{
    // Gun 1's trigger and start bits are gun 0's shifted right by one; Offscreen follows the press
    // state of the addressed gun.
    const int g = p0 & 1;
    uint8_t bits = 0;
    if (p0 & JustifierCmdTrigger)
        bits |= JustifierTrigger1 >> g;
    if (p0 & JustifierCmdStart)
        bits |= JustifierStart1 >> g;
    if (pressed)
        Justifier.Buttons |= bits;
    else
        Justifier.Buttons &= static_cast<uint8_t>(~bits);
    if (p0 & JustifierCmdOffscreen)
        Justifier.Offscreen[g] = pressed;
}

void RunMulti(uint32_t index, bool pressed)
{
    // An index with no stored multi does nothing.
    if (index >= multis.size())
        return;
    const InputCommand *steps = multis[index].data();
    // A "+{" multi (marked steps) runs on the press only.
    if (!pressed && (steps[0].marks & 3) != StepPlain)
        return;
    // The first frame runs at once; only a multi with further frames is queued, together with its
    // press state.
    int32_t next = CrvStepMultiCommand(steps, 0, pressed);
    if (next >= 0)
        running.push_back({next, pressed, steps});
}

void RunJoypadAxis(const InputCommand &c, int16_t value)
{
    static const uint16_t kPairs[5][2] = {
        {PadLeft, PadRight}, {PadUp, PadDown}, {PadY, PadA}, {PadX, PadB}, {PadL, PadR}};
    const int pair = (c.p[0] >> 4) & 7;
    // Pair indexes 5-7 have no buttons and do nothing.
    if (pair > 4)
        return;
    JoypadState &pad = Joypads[c.p[0] & 7];
    int32_t v = (c.p[0] & 0x08) ? -static_cast<int32_t>(value) : value;
    // Threshold byte 127 gives a limit of 127*128 = 16256. A value of 20000 presses the positive
    // button and releases the negative one, and -16256 presses the negative one. A set 0x08 bit
    // swaps the sides by negating the value first.
    const int32_t limit = 127 * (c.p[1] + 1);
    const uint16_t negative = kPairs[pair][0], positive = kPairs[pair][1];
    if (v > limit)
        pad.Buttons |= positive;
    else
        pad.Buttons &= static_cast<uint16_t>(~positive);
    if (v <= -limit)
        pad.Buttons |= negative;
    else
        pad.Buttons &= static_cast<uint16_t>(~negative);
    // Both buttons leave turbo, so each axis report sets them directly.
    pad.TurboButtons &= static_cast<uint16_t>(~(positive | negative));
}

void RunPointer(uint8_t devices, int16_t x, int16_t y)
{
    // Device bits follow ParsePointer: 0-1 mice, 2 scope, 3-4 Justifier guns, 5 rifle. One report
    // can move several devices.
    for (int k = 0; k < 2; k++) {
        if (devices & (1 << k)) {
            Mice[k].PosX = static_cast<uint16_t>(x);
            Mice[k].PosY = static_cast<uint16_t>(y);
        }
    }
    if (devices & 0x04) {
        Superscope.X = x;
        Superscope.Y = y;
    }
    for (int g = 0; g < 2; g++) {
        if (devices & (0x08 << g)) {
            Justifier.X[g] = x;
            Justifier.Y[g] = y;
        }
    }
    if (devices & 0x20) {
        MacsRifle.X = x;
        MacsRifle.Y = y;
    }
}

void SetPseudoButton(uint8_t number, bool state)
{
    // Only changes are reported, so repeated axis values send nothing. Button #12 is reported as
    // id 0xFFFFFEF7 + 12 = 0xFFFFFF03.
    if (PseudoButtonStates[number] == state)
        return;
    PseudoButtonStates[number] = state;
    CrvReportButton(kFirstPseudoButtonId + number, state);
}

void RunAxisToButtons(const InputCommand &c, int16_t value)
{
    // Uses the same threshold rule as RunJoypadAxis; p[2] follows the positive side and p[1] the
    // negative side.
    const int32_t limit = 127 * (c.p[0] + 1);
    SetPseudoButton(c.p[2], value > limit);
    SetPseudoButton(c.p[1], value <= -limit);
}

void StopAxis(PseudoPointer &pp, bool vertical)
{
    if (vertical) {
        pp.SpeedY = 0;
        pp.AccelY = 0;
    } else {
        pp.SpeedX = 0;
        pp.AccelX = 0;
    }
}

void StartAxis(PseudoPointer &pp, bool vertical, int32_t speed, bool accelerate)
{
    int16_t &s = vertical ? pp.SpeedY : pp.SpeedX;
    // A moving axis keeps its speed, so a second binding on the same axis cannot override it until
    // that axis is stopped.
    if (s != 0)
        return;
    s = static_cast<int16_t>(speed);
    (vertical ? pp.AccelY : pp.AccelX) = accelerate;
}

void RunAxisToPointer(uint8_t p0, int16_t value)
{
    PseudoPointer &pp = PseudoPointers[p0 & 7];
    const bool vertical = p0 & 0x40;
    if (value == 0) {
        StopAxis(pp, vertical);
        return;
    }
    const int speed = (p0 >> 3) & 3;
    int32_t v = (p0 & 0x20) ? -static_cast<int32_t>(value) : value;
    // Deflection scales to the speed factor with truncation: Med at 16384 gives 16384*4/32767 = 2,
    // and Var or Slow reach 1 only at full deflection.
    StartAxis(pp, vertical, v * kSpeedFactor[speed] / 32767, speed == 0);
}

void RunButtonToPointer(const InputCommand &c, bool pressed)
{
    PseudoPointer &pp = PseudoPointers[c.p[0] & 7];
    // Direction codes come from the parser: 1 gives a positive speed and 3 a negative one. A
    // release stops only the axes this command drives.
    const int vertical = (c.p[0] >> 5) & 3;
    const int horizontal = c.p[1];
    const int speed = (c.p[0] >> 3) & 3;
    if (!pressed) {
        if (vertical)
            StopAxis(pp, true);
        if (horizontal)
            StopAxis(pp, false);
        return;
    }
    const int factor = kSpeedFactor[speed];
    if (vertical)
        StartAxis(pp, true, vertical == 3 ? -factor : factor, speed == 0);
    if (horizontal)
        StartAxis(pp, false, horizontal == 3 ? -factor : factor, speed == 0);
}

// One axis of a pseudo-pointer: move, clamp, then grow the speed up to 8.
void MoveAxis(int16_t &pos, int16_t &speed, uint8_t accelerate, int32_t max)
{
    if (speed == 0)
        return;
    int32_t p = pos + speed;
    // Summed in 32 bits and clamped to 0..max before narrowing.
    pos = static_cast<int16_t>(p < 0 ? 0 : p > max ? max : p);
    // Acceleration adds 1 to the magnitude per call until it reaches 8: a speed of 1 moves 1, 2,
    // 3, and so on, and holds at 8 after seven calls.
    if (accelerate) {
        if (speed >= 1 && speed <= 7)
            speed++;
        else if (speed >= -7 && speed <= -1)
            speed--;
    }
}

void MovePseudoPointers()
{
    for (int k = 0; k < 8; k++) {
        PseudoPointer &pp = PseudoPointers[k];
        // Only active pointers move and report. X is bounded by 255 and Y by the screen height,
        // and every call reports the position as pseudo-pointer id kFirstPseudoPointerId + k.
        if (!pp.Active)
            continue;
        MoveAxis(pp.X, pp.SpeedX, pp.AccelX, 255);
        MoveAxis(pp.Y, pp.SpeedY, pp.AccelY, PPU.ScreenHeight - 1);
        CrvReportPointer(kFirstPseudoPointerId + static_cast<uint32_t>(k), pp.X, pp.Y);
    }
}

void AdvanceRunningMultis()
{
    const uint32_t generation = running_generation;
    // The count is fixed first, so multis that steps start during this pass (pushed onto running)
    // wait for the next call.
    const size_t count = running.size();
    for (size_t i = 0; i < count && generation == running_generation; i++) {
        // Copied by value because a step can push onto running and reallocate it.
        RunningMulti m = running[i];
        int32_t next = CrvStepMultiCommand(m.steps, m.next, m.pressed);
        // A step that discarded the running set has bumped the generation; the old entries are
        // gone, so the pass stops without touching them.
        if (generation != running_generation)
            break;
        running[i].next = next;
    }
    if (generation != running_generation)
        return;
    // Finished multis (next -1) are dropped; the rest keep their order.
    std::vector<RunningMulti> left;
    for (const RunningMulti &m : running)
        if (m.next >= 0)
            left.push_back(m);
    running = std::move(left);
}

}  // namespace

int32_t CrvAddMultiCommand(std::vector<InputCommand> &&steps)
{
    // Returns the new entry's index, which a CmdMulti payload carries, or -1 when the store is
    // full.
    if (multis.size() > kMaxMultis) {
        std::fprintf(stderr, "Too many multis!\n");
        return -1;
    }
    multis.push_back(std::move(steps));
    return static_cast<int32_t>(multis.size() - 1);
}

int32_t CrvMultiCommandCount() { return static_cast<int32_t>(multis.size()); }

void CrvClearMultiCommands()
{
    // Running entries point into multis, so they are dropped before the vectors are freed.
    CrvDiscardRunningMultis();
    multis.clear();
}

void CrvDiscardRunningMultis()
{
    running.clear();
    // The generation bump stops any AdvanceRunningMultis pass in progress.
    running_generation++;
}

int32_t CrvStepMultiCommand(const InputCommand *steps, int32_t start, bool pressed)
{
    // Needs a StepEnd entry at or after start. Steps run until a CmdNone: a plain boundary returns
    // the next index, and the StepEnd one returns -1. With A, None, B, End, start 0 runs A and
    // returns 2; start 2 runs B and returns -1.
    for (int32_t i = start;; i++) {
        const InputCommand &c = steps[i];
        const uint8_t mark = c.marks & 3;
        if (mark == StepEnd)
            return -1;
        if (c.kind == CmdNone)
            return i + 1;
        // Plain steps use the caller's press state; marked steps force a press (1) or a release
        // (0).
        int16_t data1 = mark == StepPlain ? pressed : mark == StepPress ? 1 : 0;
        CrvExecuteCommand(c, data1, 0);
    }
}

void CrvExecuteCommand(InputCommand c, int16_t data1, int16_t data2)
{
    // For button kinds data1 is the press state. Axis kinds take data1 as the value, and pointers
    // take data1 and data2 as x and y.
    const bool pressed = data1 != 0;
    switch (c.kind) {
    case CmdNone: break;
    case CmdJoypad: RunJoypad(c, pressed); break;
    case CmdMouse: {
        uint8_t &status = Mice[c.p[0] & 1].Status;
        // Mouse command bit 1 (left) sets status bit 0x40, and bit 2 (right) sets 0x80.
        uint8_t bits = static_cast<uint8_t>(((c.p[0] & 0x02) ? 0x40 : 0) | ((c.p[0] & 0x04) ? 0x80 : 0));
        status = static_cast<uint8_t>(pressed ? (status | bits) : (status & ~bits));
        break;
    }
    case CmdSuperscope: RunSuperscope(c.p[0], pressed); break;
    case CmdJustifier: RunJustifier(c.p[0], pressed); break;
    case CmdEmulator: CrvRunEmulatorCommand(c.Word(0), data1, data2); break;
    case CmdMulti: RunMulti(c.Payload(), pressed); break;
    case CmdMacsRifle:
        if (pressed)
            MacsRifle.Buttons |= 1;
        else
            MacsRifle.Buttons &= static_cast<uint8_t>(~1);
        break;
    case CmdJoypadAxis: RunJoypadAxis(c, data1); break;
    case CmdPointer: RunPointer(c.p[0], data1, data2); break;
    case CmdFrontendPointer:
    case CmdFrontendAxis:
    // Frontend kinds are handed back to the frontend as the packed 64-bit command.
    case CmdFrontendButton: CrvHandlePortCommand(CrvCommandToInteger(c), data1, data2); break;
    case CmdAxisToButtons: RunAxisToButtons(c, data1); break;
    case CmdAxisToPointer: RunAxisToPointer(c.p[0], data1); break;
    case CmdButtonToPointer: RunButtonToPointer(c, pressed); break;
    default: std::fprintf(stderr, "WARNING: Unknown command type %d\n", c.kind); break;
    }
}

void CrvAdvanceInputCommands()
{
    // Pointers move before multi steps run, and the remaining poll list is polled last.
    MovePseudoPointers();
    AdvanceRunningMultis();
    CrvPollDevice(kOtherPollList);
}
