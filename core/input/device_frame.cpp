// The once-per-frame work of what is plugged in: turbo, the light guns'
// latch positions and the crosshairs drawn over the frame.
#include <algorithm>

#include "input/controls.h"
#include "input/controls_internal.h"
#include "overlay/crosshairs.h"
#include "ppu/ppu_state.h"

namespace {

// Flips the turbo buttons whenever the counter reaches TurboSpeed: at 3 they flip on frames 3, 6
// and 9.
void RunTurbo(JoypadState &pad)
{
    if (++pad.TurboCounter >= TurboSpeed) {
        pad.TurboCounter = 0;
        pad.Buttons ^= pad.TurboButtons;
    }
}

void DrawCrosshairAt(const CrosshairStyle &style, int32_t x, int32_t y)
{
    // Skipped on frames that are not drawn; coordinates are cut to 16 bits.
    if (IPPU.DrawThisFrame)
        CrvDrawCrosshair(CrvGetCrosshairImage(style.Image), style.Foreground, style.Background,
                         static_cast<uint16_t>(x), static_cast<uint16_t>(y));
}

void RunSuperscopeFrame(int port)
{
    SuperscopeState &s = Superscope;
    // Auto-fire alternates a Fire press and release every TurboSpeed frames through the normal
    // command path.
    if (s.Held & ScopeAutoFire) {
        if (++s.TurboCounter >= TurboSpeed) {
            s.TurboCounter = 0;
            s.AutoFirePhase = !s.AutoFirePhase;
            CrvExecuteCommand(CrvSuperscopeFireCommand(), s.AutoFirePhase, 0);
        }
    }
    if (port != 1 || (s.Held & ScopeOffscreen))
        return;
    // A pending Fire (0x80) or Cursor (0x40) sets the latch.
    if (s.Pending >= ScopeCursor)
        CrvSetGunLatchPosition(s.X, s.Y);
    DrawCrosshairAt(s.Crosshair, s.X, s.Y);
}

// Gun 2's crosshair goes first, so gun 1's is drawn over it. With one Justifier the latch is set
// only while the select bit is clear, and an offscreen gun sets none.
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
    if (CrvIsJoypadDevice(device)) {
        RunTurbo(Joypads[device]);
    } else if (device == PortMultitap) {
        for (int8_t pad : Ports.MultitapPads[port])
            if (pad >= 0 && pad < 8)
                RunTurbo(Joypads[pad]);
    } else if (CrvIsMouseDevice(device)) {
        const MouseState &m = Mice[device - PortMouse1];
        DrawCrosshairAt(m.Crosshair, m.PosX, m.PosY);
    } else if (device == PortSuperScope) {
        RunSuperscopeFrame(port);
    } else if (CrvIsJustifierDevice(device) && port == 1) {
        RunJustifierFrame(device);
    } else if (device == PortMacsRifle && port == 1) {
        // The rifle uses its own offsets, without CrvSetGunLatchPosition's clamping.
        PPU.GunHLatch = static_cast<uint16_t>(MacsRifle.X + 76);
        PPU.GunVLatch = static_cast<uint16_t>(MacsRifle.Y + 42);
        DrawCrosshairAt(MacsRifle.Crosshair, MacsRifle.X, MacsRifle.Y);
    }
}

}  // namespace

void CrvSetGunLatchPosition(int32_t x, int32_t y)
{
    // x 100 gives 140, x -5 gives 40, and x 256 or more gives 295; y 0 gives 1, and y past the
    // screen gives ScreenHeight.
    PPU.GunHLatch = static_cast<uint16_t>(x >= 256 ? 295 : std::max(x, 0) + 40);
    PPU.GunVLatch = static_cast<uint16_t>(y >= PPU.ScreenHeight ? PPU.ScreenHeight : std::max(y, 0) + 1);
}

void CrvFinishInputFrame()
{
    // Cleared first, so only a gun aiming this frame leaves a latch.
    PPU.GunHLatch = 0;
    PPU.GunVLatch = kNoGunLatch;
    RunPortFrame(0);
    RunPortFrame(1);
    CrvAdvanceInputCommands();
    Ports.PadReadLast = Ports.PadRead;
    Ports.PadRead = 0;
}
