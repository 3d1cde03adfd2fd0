// The console side of the controller ports: what is plugged in, the latch,
// the serial reads of $4016/$4017, the automatic read into $4218-$421F and
// the once-per-frame work (turbo, light-gun latch positions, crosshairs).
#include <algorithm>
#include <cstdio>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "cpu/cpu_state.h"
#include "memory/memmap.h"
#include "overlay/crosshairs.h"
#include "ppu/ppu_state.h"
#include "input/controls.h"
#include "input/controls_internal.h"
#include "input/input_commands.h"
#include "services/movie_and_oops.h"

ControllerPorts Ports = {{0, PortNothing}, {PortNothing, PortNothing}, {}, 0, {}, 0, 0};
JoypadState Joypads[8];
// As CrvClearInputMappings leaves them: no pointer bound, default crosshairs.
MouseState Mice[2] = {{0, 0, 0, 0, 0, 0, 0x01, -1, {0, 5, 1}}, {0, 0, 0, 0, 0, 0, 0x01, -1, {0, 5, 1}}};
SuperscopeState Superscope = {0, 0, 0, 0, 0, 0, 0, -1, {2, 5, 1}};
JustifierState Justifier = {{0, 0}, {0, 0}, 0, {0, 0}, {-1, -1}, {{4, 12, 1}, {4, 14, 1}}};
MacsRifleState MacsRifle = {0, 0, 0, -1, {2, 5, 1}};
uint8_t TurboSpeed = 1;

namespace {

constexpr uint32_t kJustifierPattern = 0xAA7000;

void PostPortMessage(const char *text) { CrvPostMessage(MsgTypeInfo, 4, text); }

const char *CannotSelectMessage(int32_t type)
{
    switch (type) {
    case CtlMouse: return "Cannot select SNES Mouse: MouseMaster disabled";
    case CtlSuperScope: return "Cannot select SNES Superscope: SuperScopeMaster disabled";
    case CtlJustifier: return "Cannot select Konami Justifier: JustifierMaster disabled";
    case CtlMultitap: return "Cannot select MP5: MultiPlayer5Master disabled";
    default: return "Cannot select SNES M.A.C.S. Rifle: MacsRifleMaster disabled";
    }
}

bool IsJoypad(int32_t device) { return device >= 0 && device < 8; }
bool IsMouse(int32_t device) { return device == PortMouse1 || device == PortMouse2; }
bool IsJustifier(int32_t device) { return device == PortJustifier || device == PortTwoJustifiers; }

// Sign-magnitude displacement of one axis; motion past 127 is carried into
// the next report.
void ComputeMove(uint16_t pos, uint16_t &last, uint8_t &move)
{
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

void ComputeMouseMoves(MouseState &m)
{
    ComputeMove(m.PosX, m.LastX, m.MoveX);
    ComputeMove(m.PosY, m.LastY, m.MoveY);
}

// The Super Scope's report for this latch; Fire, Cursor and Pause are
// one-shot unless the turbo switch is on (Pause always is).
void LatchSuperscope()
{
    SuperscopeState &s = Superscope;
    uint8_t v = s.Pending;
    if (v & ScopeFire) {
        v = static_cast<uint8_t>((v & ~ScopeTurbo) | (s.Held & ScopeTurbo));
        v = static_cast<uint8_t>((v & ~ScopeOffscreen) | (s.Held & ScopeOffscreen));
    } else if (v & ScopeCursor) {
        v = static_cast<uint8_t>((v & ~ScopeOffscreen) | (s.Held & ScopeOffscreen));
    }
    s.Latched = v;
    s.Pending = static_cast<uint8_t>(v & ((s.Held & ScopeTurbo) ? 0xEF : 0x2F));
}

void SampleDevice(int port)
{
    int32_t device = Ports.LiveDevice[port];
    if (IsJoypad(device)) {
        CrvPollDevice(device);
    } else if (IsMouse(device)) {
        CrvPollDevice(device);
        if (!CrvMovieIsPlaying())
            ComputeMouseMoves(Mice[device - PortMouse1]);
    } else if (device == PortSuperScope) {
        LatchSuperscope();
        CrvPollDevice(10);
    } else if (device == PortJustifier) {
        Justifier.Buttons ^= JustifierSelect;
        CrvPollDevice(11);
    } else if (device == PortTwoJustifiers) {
        CrvPollDevice(12);
        Justifier.Buttons ^= JustifierSelect;
        CrvPollDevice(11);
    } else if (device == PortMacsRifle) {
        CrvPollDevice(13);
    } else if (device == PortMultitap) {
        for (int8_t pad : Ports.MultitapPads[port])
            if (pad != PortNothing)
                CrvPollDevice(pad);
    }
}

// The multitap's select line: this port's output bit of $4201.
bool MultitapSelectHigh(int port) { return (Memory.RegisterFile[0x4213] >> (6 + port)) & 1; }

uint16_t PadButtons(int8_t pad) { return pad >= 0 && pad < 8 ? Joypads[pad].Buttons : 0; }

uint8_t Advance(uint8_t &idx)
{
    uint8_t i = idx;
    if (idx < 255)
        idx++;
    return i;
}

uint8_t ReadMultitap(int port)
{
    bool high = MultitapSelectHigh(port);
    const int8_t *pads = Ports.MultitapPads[port] + (high ? 0 : 2);
    uint8_t i = Advance(Ports.SerialReadIndex[port][high ? 0 : 1]);
    if (i < 16)
        return static_cast<uint8_t>(((PadButtons(pads[0]) >> (15 - i)) & 1) |
                                    (((PadButtons(pads[1]) >> (15 - i)) & 1) << 1));
    return static_cast<uint8_t>((pads[0] != PortNothing ? 1 : 0) | (pads[1] != PortNothing ? 2 : 0));
}

uint8_t ReadLatched(int port)
{
    int32_t device = Ports.LiveDevice[port];
    if (IsJoypad(device))
        return Joypads[device].Buttons >> 15;
    if (IsMouse(device)) {
        MouseState &m = Mice[device - PortMouse1];
        m.Status = static_cast<uint8_t>(m.Status + 0x10);
        if ((m.Status & 0x30) == 0x30)
            m.Status &= static_cast<uint8_t>(~0x30);
        return 0;
    }
    if (device == PortSuperScope)
        return Superscope.Latched >> 7;
    if (device == PortMacsRifle) {
        CrvPollDevice(13);
        return MacsRifle.Buttons & 1;
    }
    if (device == PortMultitap)
        return 2;
    return 0;
}

uint8_t ReadSerial(int port)
{
    int32_t device = Ports.LiveDevice[port];
    uint8_t &idx = Ports.SerialReadIndex[port][0];
    if (device == PortNothing)
        return 0;
    if (device == PortMacsRifle) {
        CrvPollDevice(13);
        return MacsRifle.Buttons & 1;
    }
    if (device == PortMultitap)
        return ReadMultitap(port);
    uint8_t i = Advance(idx);
    if (IsJoypad(device))
        return i < 16 ? (Joypads[device].Buttons >> (15 - i)) & 1 : 1;
    if (IsMouse(device)) {
        const MouseState &m = Mice[device - PortMouse1];
        if (i < 8)
            return 0;
        if (i < 16)
            return (m.Status >> (15 - i)) & 1;
        if (i < 24)
            return (m.MoveY >> (23 - i)) & 1;
        if (i < 32)
            return (m.MoveX >> (31 - i)) & 1;
        return 1;
    }
    if (device == PortSuperScope)
        return i < 8 ? (Superscope.Latched >> (7 - i)) & 1 : 1;
    if (IsJustifier(device)) {
        if (i < 24)
            return (kJustifierPattern >> i) & 1;
        if (i < 32) {
            uint8_t b = device == PortJustifier ? Justifier.Buttons & 0xA8 : Justifier.Buttons;
            return (b >> (31 - i)) & 1;
        }
        return 1;
    }
    return 0;
}

void StoreWord(uint16_t address, uint16_t value)
{
    Memory.RegisterFile[address] = static_cast<uint8_t>(value);
    Memory.RegisterFile[address + 1] = static_cast<uint8_t>(value >> 8);
}

void AutoReadPort(int port)
{
    int32_t device = Ports.LiveDevice[port];
    uint16_t first = 0, second = 0;
    uint8_t *idx = &Ports.SerialReadIndex[port][0];
    if (IsJoypad(device)) {
        first = Joypads[device].Buttons;
    } else if (IsMouse(device)) {
        first = Mice[device - PortMouse1].Status;
    } else if (device == PortSuperScope) {
        first = static_cast<uint16_t>(0xFF | (Superscope.Latched << 8));
    } else if (IsJustifier(device)) {
        first = 0x000E;
    } else if (device == PortMacsRifle) {
        first = static_cast<uint16_t>(0xFF | (MacsRifle.Buttons << 8));
    } else if (device == PortMultitap) {
        bool high = MultitapSelectHigh(port);
        const int8_t *pads = Ports.MultitapPads[port] + (high ? 0 : 2);
        first = PadButtons(pads[0]);
        second = PadButtons(pads[1]);
        idx = &Ports.SerialReadIndex[port][high ? 0 : 1];
    } else {
        idx = nullptr;
    }
    StoreWord(static_cast<uint16_t>(0x4218 + 2 * port), first);
    StoreWord(static_cast<uint16_t>(0x421C + 2 * port), second);
    if (idx)
        *idx = 16;
}

void RunTurbo(JoypadState &pad)
{
    if (++pad.TurboCounter >= TurboSpeed) {
        pad.TurboCounter = 0;
        pad.Buttons ^= pad.TurboButtons;
    }
}

void DrawCrosshairAt(const CrosshairStyle &style, int32_t x, int32_t y)
{
    if (IPPU.DrawThisFrame)
        CrvDrawCrosshair(CrvGetCrosshairImage(style.Image), style.Foreground, style.Background,
                         static_cast<uint16_t>(x), static_cast<uint16_t>(y));
}

void RunSuperscopeFrame(int port)
{
    SuperscopeState &s = Superscope;
    if (s.Held & ScopeAutoFire) {
        if (++s.TurboCounter >= TurboSpeed) {
            s.TurboCounter = 0;
            s.AutoFirePhase = !s.AutoFirePhase;
            CrvExecuteCommand(CrvSuperscopeFireCommand(), s.AutoFirePhase, 0);
        }
    }
    if (port != 1 || (s.Held & ScopeOffscreen))
        return;
    if (s.Pending >= ScopeCursor)
        CrvSetGunLatchPosition(s.X, s.Y);
    DrawCrosshairAt(s.Crosshair, s.X, s.Y);
}

void RunJustifierFrame(int32_t device)
{
    JustifierState &j = Justifier;
    bool two = device == PortTwoJustifiers;
    bool select = j.Buttons & JustifierSelect;
    if (two && !j.Offscreen[1])
        DrawCrosshairAt(j.Crosshair[1], j.X[1], j.Y[1]);
    if (two || !select) {
        int g = select ? 1 : 0;
        if (!j.Offscreen[g])
            CrvSetGunLatchPosition(j.X[g], j.Y[g]);
    }
    if (!j.Offscreen[0])
        DrawCrosshairAt(j.Crosshair[0], j.X[0], j.Y[0]);
}

void RunPortFrame(int port)
{
    int32_t device = Ports.LiveDevice[port];
    if (IsJoypad(device)) {
        RunTurbo(Joypads[device]);
    } else if (device == PortMultitap) {
        for (int8_t pad : Ports.MultitapPads[port])
            if (pad >= 0 && pad < 8)
                RunTurbo(Joypads[pad]);
    } else if (IsMouse(device)) {
        const MouseState &m = Mice[device - PortMouse1];
        DrawCrosshairAt(m.Crosshair, m.PosX, m.PosY);
    } else if (device == PortSuperScope) {
        RunSuperscopeFrame(port);
    } else if (IsJustifier(device) && port == 1) {
        RunJustifierFrame(device);
    } else if (device == PortMacsRifle && port == 1) {
        PPU.GunHLatch = static_cast<uint16_t>(MacsRifle.X + 76);
        PPU.GunVLatch = static_cast<uint16_t>(MacsRifle.Y + 42);
        DrawCrosshairAt(MacsRifle.Crosshair, MacsRifle.X, MacsRifle.Y);
    }
}

void ResetSerialState()
{
    CrvDiscardRunningMultis();
    for (auto &idx : Ports.SerialReadIndex)
        idx[0] = idx[1] = 0;
    Ports.JoypadLatch = 0;
    Ports.LiveDevice[0] = Ports.PendingDevice[0];
    Ports.LiveDevice[1] = Ports.PendingDevice[1];
}

}  // namespace

void CrvSetGunLatchPosition(int32_t x, int32_t y)
{
    PPU.GunHLatch = static_cast<uint16_t>(x >= 256 ? 295 : std::max(x, 0) + 40);
    PPU.GunVLatch = static_cast<uint16_t>(y >= PPU.ScreenHeight ? PPU.ScreenHeight : std::max(y, 0) + 1);
}

void CrvAssignController(int port, int32_t type, uint8_t id1, uint8_t id2, uint8_t id3, uint8_t id4)
{
    if (port < 0 || port >= 2)
        return;
    int32_t &pending = Ports.PendingDevice[port];
    uint8_t master = 1;
    int32_t device = PortNothing;
    switch (type) {
    case CtlNone: break;
    case CtlJoypad: device = id1 > 7 ? int32_t{PortNothing} : id1; break;
    case CtlMouse:
        if (id1 > 1)
            break;
        master = CoreSettings.MouseMaster;
        device = PortMouse1 + id1;
        break;
    case CtlSuperScope:
        master = CoreSettings.SuperScopeMaster;
        device = PortSuperScope;
        break;
    case CtlJustifier:
        if (id1 > 1)
            break;
        master = CoreSettings.JustifierMaster;
        device = PortJustifier + id1;
        break;
    case CtlMultitap: {
        const uint8_t ids[4] = {id1, id2, id3, id4};
        bool valid = true;
        for (uint8_t id : ids)
            valid = valid && (id <= 7 || id == 255);
        if (!valid)
            break;
        master = CoreSettings.MultiPlayer5Master;
        device = PortMultitap;
        if (master)
            for (int k = 0; k < 4; k++)
                Ports.MultitapPads[port][k] = static_cast<int8_t>(ids[k] == 255 ? int32_t{PortNothing} : ids[k]);
        break;
    }
    case CtlMacsRifle:
        master = CoreSettings.MacsRifleMaster;
        device = PortMacsRifle;
        break;
    default: std::fprintf(stderr, "Unknown controller type %d\n", type); break;
    }
    if (!master) {
        PostPortMessage(CannotSelectMessage(type));
        device = PortNothing;
    }
    pending = device;
}

void CrvQueryController(int port, int32_t &type, uint8_t &id1, uint8_t &id2, uint8_t &id3, uint8_t &id4)
{
    type = CtlNone;
    id1 = id2 = id3 = id4 = 255;
    if (port < 0 || port >= 2)
        return;
    int32_t device = Ports.PendingDevice[port];
    if (IsJoypad(device)) {
        type = CtlJoypad;
        id1 = static_cast<uint8_t>(device);
    } else if (IsMouse(device)) {
        type = CtlMouse;
        id1 = static_cast<uint8_t>(device - PortMouse1);
    } else if (device == PortSuperScope) {
        type = CtlSuperScope;
        id1 = 1;
    } else if (IsJustifier(device)) {
        type = CtlJustifier;
        id1 = static_cast<uint8_t>(device - PortJustifier);
    } else if (device == PortMacsRifle) {
        type = CtlMacsRifle;
        id1 = 1;
    } else if (device == PortMultitap) {
        type = CtlMultitap;
        uint8_t *ids[4] = {&id1, &id2, &id3, &id4};
        for (int k = 0; k < 4; k++) {
            int8_t pad = Ports.MultitapPads[port][k];
            *ids[k] = pad == PortNothing ? 255 : static_cast<uint8_t>(pad);
        }
    }
}

bool CrvCheckControllerConflicts()
{
    bool pads[8] = {}, mice[2] = {};
    bool scope = false, justifier = false, rifle = false;
    bool disabled = false;
    char text[80];
    auto once = [&](bool &used, const char *twice, uint8_t master, int32_t type) {
        if (!master) {
            PostPortMessage(CannotSelectMessage(type));
            return false;
        }
        if (used) {
            PostPortMessage(twice);
            return false;
        }
        used = true;
        return true;
    };
    for (int port = 0; port < 2; port++) {
        int32_t &device = Ports.PendingDevice[port];
        bool keep = true;
        if (IsJoypad(device)) {
            std::snprintf(text, sizeof text, "Joypad%d used more than once! Disabling extra instances", device + 1);
            keep = once(pads[device], text, 1, CtlJoypad);
        } else if (IsMouse(device)) {
            int n = device - PortMouse1;
            std::snprintf(text, sizeof text, "Mouse%d used more than once! Disabling extra instances", n + 1);
            keep = once(mice[n], text, CoreSettings.MouseMaster, CtlMouse);
        } else if (device == PortSuperScope) {
            keep = once(scope, "Superscope used more than once! Disabling extra instances",
                        CoreSettings.SuperScopeMaster, CtlSuperScope);
        } else if (IsJustifier(device)) {
            keep = once(justifier, "Justifier used more than once! Disabling extra instances",
                        CoreSettings.JustifierMaster, CtlJustifier);
        } else if (device == PortMacsRifle) {
            keep = once(rifle, "M.A.C.S. Rifle used more than once! Disabling extra instances",
                        CoreSettings.MacsRifleMaster, CtlMacsRifle);
        } else if (device == PortMultitap) {
            if (!CoreSettings.MultiPlayer5Master) {
                PostPortMessage(CannotSelectMessage(CtlMultitap));
                keep = false;
            } else {
                for (int8_t &pad : Ports.MultitapPads[port]) {
                    if (pad == PortNothing)
                        continue;
                    if (pad < 0 || pad > 7 || pads[pad]) {
                        std::snprintf(text, sizeof text, "Joypad%d used more than once! Disabling extra instances",
                                      pad + 1);
                        PostPortMessage(text);
                        pad = PortNothing;
                        disabled = true;
                        break;
                    }
                    pads[pad] = true;
                }
            }
        }
        if (!keep) {
            device = PortNothing;
            disabled = true;
        }
    }
    return disabled;
}

void CrvWriteJoypadLatch(uint8_t bit)
{
    if (Ports.JoypadLatch && !bit) {
        Ports.LiveDevice[0] = Ports.PendingDevice[0];
        Ports.LiveDevice[1] = Ports.PendingDevice[1];
    } else if (!Ports.JoypadLatch && bit) {
        for (int port = 0; port < 2; port++) {
            Ports.SerialReadIndex[port][0] = Ports.SerialReadIndex[port][1] = 0;
            SampleDevice(port);
        }
    }
    Ports.JoypadLatch = bit;
}

uint8_t CrvReadJoypadPort(uint16_t address)
{
    int port = address < 2 ? address : address - 0x4016;
    if (port < 0 || port >= 2)
        return 0;
    uint8_t r = OpenBus & 0xFC;
    if (port == 1)
        r |= 0x1C;
    return static_cast<uint8_t>(r | (Ports.JoypadLatch ? ReadLatched(port) : ReadSerial(port)));
}

void CrvAutoReadJoypads()
{
    CrvWriteJoypadLatch(1);
    Ports.LiveDevice[0] = Ports.PendingDevice[0];
    Ports.LiveDevice[1] = Ports.PendingDevice[1];
    Ports.JoypadLatch = 0;
    CrvMovieAdvanceFrame(false);
    AutoReadPort(0);
    AutoReadPort(1);
}

void CrvFinishInputFrame()
{
    PPU.GunHLatch = 0;
    PPU.GunVLatch = kNoGunLatch;
    RunPortFrame(0);
    RunPortFrame(1);
    CrvAdvanceInputCommands();
    Ports.PadReadLast = Ports.PadRead;
    Ports.PadRead = 0;
}

void CrvSoftResetInput() { ResetSerialState(); }

void CrvHardResetInput()
{
    ResetSerialState();
    for (MouseState &m : Mice)
        m.Status &= static_cast<uint8_t>(~0x30);
    Justifier.Buttons &= static_cast<uint8_t>(~JustifierSelect);
    MacsRifle.Buttons = 0;
}

uint16_t CrvGetJoypadButtons(int joypad) { return joypad >= 0 && joypad < 8 ? Joypads[joypad].Buttons : 0; }

void CrvSetJoypadButtons(int joypad, uint16_t buttons)
{
    if (joypad >= 0 && joypad < 8)
        Joypads[joypad].Buttons = buttons;
}

namespace {

MouseState *PortMouse(int port)
{
    if (port < 0 || port >= 2 || !IsMouse(Ports.LiveDevice[port]))
        return nullptr;
    return &Mice[Ports.LiveDevice[port] - PortMouse1];
}

bool PortHolds(int port, bool (*test)(int32_t)) { return port >= 0 && port < 2 && test(Ports.LiveDevice[port]); }
bool IsSuperscope(int32_t device) { return device == PortSuperScope; }

}  // namespace

bool CrvGetMouseState(int port, CrvMouseSample &sample)
{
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
    if (compute_moves)
        ComputeMouseMoves(*m);
}

bool CrvGetSuperscopeState(int port, CrvSuperscopeSample &sample)
{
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
    if (!PortHolds(port, IsJustifier))
        return false;
    const JustifierState &j = Justifier;
    sample = {{j.X[0], j.X[1]}, {j.Y[0], j.Y[1]}, j.Buttons, {j.Offscreen[0], j.Offscreen[1]}};
    return true;
}

void CrvSetJustifierState(int port, const CrvJustifierSample &sample)
{
    if (!PortHolds(port, IsJustifier))
        return;
    JustifierState &j = Justifier;
    for (int g = 0; g < 2; g++) {
        j.X[g] = sample.X[g];
        j.Y[g] = sample.Y[g];
        j.Offscreen[g] = sample.Offscreen[g];
    }
    j.Buttons = sample.Buttons;
}
