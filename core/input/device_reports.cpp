// Each device's report as the ports read it and as a movie or a netplay peer
// sets it: joypad buttons, mouse motion, the Super Scope's latched buttons
// and the Justifiers' aim.
#include "input/controls.h"
#include "input/controls_internal.h"

namespace {

// Sign-magnitude displacement of one axis; motion past 127 is carried into
// the next report.
void ComputeMove(uint16_t pos, uint16_t &last, uint8_t &move)
{
    // d is taken as int16_t, so positions across the 16-bit wrap still go the short way round.
    // From last 300 to pos 10: d -290 reports 0xFF and sets last to 173, then 0xFF and 46, then
    // 0xA4 (36 left) and 10.
    int16_t d = static_cast<int16_t>(pos - last);
    if (d <= -128) {
        move = 0xFF;
        last = static_cast<uint16_t>(last - 127);
    } else if (d <= -1) {
        move = static_cast<uint8_t>(0x80 | -d);
        last = pos;
    } else if (d <= 127) {
        move = static_cast<uint8_t>(d);
        last = pos;
    } else {
        move = 0x7F;
        last = static_cast<uint16_t>(last + 127);
    }
}

// The live mouse on a port, or null when the port is out of range or holds no mouse.
MouseState *PortMouse(int port)
{
    if (port < 0 || port >= 2 || !CrvIsMouseDevice(Ports.LiveDevice[port]))
        return nullptr;
    return &Mice[Ports.LiveDevice[port] - PortMouse1];
}

bool PortHolds(int port, bool (*test)(int32_t)) { return port >= 0 && port < 2 && test(Ports.LiveDevice[port]); }
bool IsSuperscope(int32_t device) { return device == PortSuperScope; }

}  // namespace

void CrvComputeMouseMoves(MouseState &m)
{
    ComputeMove(m.PosX, m.LastX, m.MoveX);
    ComputeMove(m.PosY, m.LastY, m.MoveY);
}

void CrvLatchSuperscope()
{
    SuperscopeState &s = Superscope;
    uint8_t v = s.Pending;
    // A Fire report takes Turbo and Offscreen from the held switches; a Cursor report takes only
    // Offscreen.
    if (v & ScopeFire) {
        v = static_cast<uint8_t>((v & ~ScopeTurbo) | (s.Held & ScopeTurbo));
        v = static_cast<uint8_t>((v & ~ScopeOffscreen) | (s.Held & ScopeOffscreen));
    } else if (v & ScopeCursor) {
        v = static_cast<uint8_t>((v & ~ScopeOffscreen) | (s.Held & ScopeOffscreen));
    }
    s.Latched = v;
    // With turbo held only Pause clears (0xEF), so Fire repeats at each latch; without turbo,
    // Fire, Cursor and Pause clear (0x2F). For example, Pending 0x80 with Held 0x20 latches 0xA0
    // and keeps 0xA0, while with Held 0 it latches 0x80 and keeps 0.
    s.Pending = static_cast<uint8_t>(v & ((s.Held & ScopeTurbo) ? 0xEF : 0x2F));
}

// Joypads outside 0-7 read 0 and ignore writes.
uint16_t CrvGetJoypadButtons(int joypad) { return joypad >= 0 && joypad < 8 ? Joypads[joypad].Buttons : 0; }

void CrvSetJoypadButtons(int joypad, uint16_t buttons)
{
    if (joypad >= 0 && joypad < 8)
        Joypads[joypad].Buttons = buttons;
}

bool CrvGetMouseState(int port, CrvMouseSample &sample)
{
    // Returns false and leaves sample untouched when the port holds no mouse.
    const MouseState *m = PortMouse(port);
    if (!m)
        return false;
    sample = {m->PosX, m->PosY, m->Status};
    return true;
}

void CrvSetMouseState(int port, const CrvMouseSample &sample, bool compute_moves)
{
    MouseState *m = PortMouse(port);
    if (!m)
        return;
    m->PosX = sample.PosX;
    m->PosY = sample.PosY;
    m->Status = sample.Status;
    // Without compute_moves the reported moves stay as last computed; with it they are measured
    // against LastX/LastY.
    if (compute_moves)
        CrvComputeMouseMoves(*m);
}

bool CrvGetSuperscopeState(int port, CrvSuperscopeSample &sample)
{
    // Only a port whose live device is the Super Scope is read or written.
    if (!PortHolds(port, IsSuperscope))
        return false;
    sample = {Superscope.X, Superscope.Y, Superscope.Held, Superscope.Pending};
    return true;
}

void CrvSetSuperscopeState(int port, const CrvSuperscopeSample &sample)
{
    if (!PortHolds(port, IsSuperscope))
        return;
    Superscope.X = sample.X;
    Superscope.Y = sample.Y;
    Superscope.Held = sample.Held;
    Superscope.Pending = sample.Pending;
}

bool CrvGetJustifierState(int port, CrvJustifierSample &sample)
{
    if (!PortHolds(port, CrvIsJustifierDevice))
        return false;
    const JustifierState &j = Justifier;
    sample = {{j.X[0], j.X[1]}, {j.Y[0], j.Y[1]}, j.Buttons, {j.Offscreen[0], j.Offscreen[1]}};
    return true;
}

void CrvSetJustifierState(int port, const CrvJustifierSample &sample)
{
    if (!PortHolds(port, CrvIsJustifierDevice))
        return;
    JustifierState &j = Justifier;
    for (int g = 0; g < 2; g++) {
        j.X[g] = sample.X[g];
        j.Y[g] = sample.Y[g];
        j.Offscreen[g] = sample.Offscreen[g];
    }
    j.Buttons = sample.Buttons;
}
