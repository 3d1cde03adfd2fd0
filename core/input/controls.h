// The two controller ports and what is plugged into them: joypads, mice,
// the Super Scope, Konami Justifiers, the multitap and the M.A.C.S. rifle.
// The records are written by the input commands (input_commands.h) and
// read by the game through $4016/$4017 and the automatic joypad read.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/input.h"
#include "input/ports.h"

// What a port holds: 0-7 joypads 1-8, then these codes.
enum CrvPortDevice : int32_t {
    PortMouse1 = 8,
    PortMouse2 = 9,
    PortSuperScope = 10,
    PortJustifier = 11,
    PortTwoJustifiers = 12,
    PortMacsRifle = 13,
    PortMultitap = -1,
    PortNothing = -2,
};

// Joypad button bits, in serial order (bit 15 is shifted out first).
enum CrvJoypadButton : uint16_t {
    PadB = 0x8000,
    PadY = 0x4000,
    PadSelect = 0x2000,
    PadStart = 0x1000,
    PadUp = 0x0800,
    PadDown = 0x0400,
    PadLeft = 0x0200,
    PadRight = 0x0100,
    PadA = 0x0080,
    PadX = 0x0040,
    PadL = 0x0020,
    PadR = 0x0010,
};

struct ControllerPorts {
    int32_t PendingDevice[2];  // becomes live at the next latch fall, auto-read or reset
    int32_t LiveDevice[2];
    int8_t MultitapPads[2][4];  // joypad 0-7, or PortNothing
    uint8_t JoypadLatch;
    // [port][0] serves every device, [port][1] the multitap while its select
    // line is low; both stop at 255.
    uint8_t SerialReadIndex[2][2];
    uint8_t PadRead;  // cleared every frame; only carried in save states
    uint8_t PadReadLast;
};

struct CrosshairStyle {
    uint8_t Image;
    uint8_t Foreground;
    uint8_t Background;
};

struct JoypadState {
    uint16_t Buttons;
    uint16_t TurboButtons;  // XORed into Buttons every TurboSpeed frames
    uint16_t TurboToggled;
    uint16_t StickyToggled;
    uint8_t TurboCounter;
};

struct MouseState {
    uint8_t MoveX;  // sign-magnitude displacement reported at the last latch
    uint8_t MoveY;
    uint16_t LastX;
    uint16_t LastY;
    uint16_t PosX;
    uint16_t PosY;
    uint8_t Status;  // 0x80 right, 0x40 left, bits 5-4 sensitivity, low nibble 0001
    int32_t PointerId;
    CrosshairStyle Crosshair;
};

// Held and Pending bits.
enum : uint8_t {
    ScopeFire = 0x80,
    ScopeCursor = 0x40,
    ScopeTurbo = 0x20,
    ScopePause = 0x10,
    ScopeOffscreen = 0x02,
    ScopeAutoFire = 0x01,
};

struct SuperscopeState {
    int16_t X;
    int16_t Y;
    uint8_t Held;
    uint8_t Pending;
    uint8_t Latched;  // the report being shifted out since the last latch
    uint8_t TurboCounter;
    uint8_t AutoFirePhase;
    int32_t PointerId;
    CrosshairStyle Crosshair;
};

// Justifier Buttons bits; gun 2's trigger and start are gun 1's shifted right.
enum : uint8_t {
    JustifierTrigger1 = 0x80,
    JustifierStart1 = 0x20,
    JustifierSelect = 0x08,  // which gun the console reads this frame
};

struct JustifierState {
    int16_t X[2];
    int16_t Y[2];
    uint8_t Buttons;
    uint8_t Offscreen[2];
    int32_t PointerId[2];
    CrosshairStyle Crosshair[2];
};

struct MacsRifleState {
    int16_t X;
    int16_t Y;
    uint8_t Buttons;  // bit 0 trigger
    int32_t PointerId;
    CrosshairStyle Crosshair;
};

extern ControllerPorts Ports;
extern JoypadState Joypads[8];
extern MouseState Mice[2];
extern SuperscopeState Superscope;
extern JustifierState Justifier;
extern MacsRifleState MacsRifle;
// Frames between turbo flips (1-120), shared by the joypads and the scope's
// auto-fire.
extern uint8_t TurboSpeed;

// The samples movies copy in and out (the mouse's is in host/input.h).
struct CrvSuperscopeSample {
    int16_t X;
    int16_t Y;
    uint8_t Held;
    uint8_t Pending;
};
struct CrvJustifierSample {
    int16_t X[2];
    int16_t Y[2];
    uint8_t Buttons;
    uint8_t Offscreen[2];
};

// After a ROM load: empties ports and multitap pads that use a device twice
// or whose master switch is off; true when it disabled anything.
bool CrvCheckControllerConflicts();

void CrvFinishInputFrame();
void CrvHardResetInput();
void CrvSoftResetInput();

void CrvSetMouseState(int port, const CrvMouseSample &sample, bool compute_moves);
bool CrvGetSuperscopeState(int port, CrvSuperscopeSample &sample);
void CrvSetSuperscopeState(int port, const CrvSuperscopeSample &sample);
bool CrvGetJustifierState(int port, CrvJustifierSample &sample);
void CrvSetJustifierState(int port, const CrvJustifierSample &sample);

// The record behind the "CTL" save-state block.
struct ControlsSnapshot {
    uint8_t ver;
    uint8_t port1_read_idx[2];
    uint8_t dummy1[4];
    uint8_t port2_read_idx[2];
    uint8_t dummy2[4];
    uint8_t mouse_speed[2];
    uint8_t justifier_select;
    uint8_t dummy3[8];
    uint8_t pad_read;
    uint8_t pad_read_last;
    uint8_t internal[60];
    uint8_t internal_macs[5];
};
static_assert(sizeof(ControlsSnapshot) == 91);

void CrvSaveInputState(ControlsSnapshot &snapshot);
void CrvLoadInputState(const ControlsSnapshot &snapshot);

// The "CTL" block as bytes. Its length for a snapshot version: 0 before 6,
// 86 before 10 (no rifle), else 91.
size_t CrvControlsBlockSize(int32_t version);
// Fills out with the current block (version 12, 91 bytes); false when
// size is too small.
bool CrvSaveControlsBlock(uint8_t *out, size_t size);
// True when a block of that version can be applied: the right length and
// multitap pads that name a joypad or no pad.
bool CrvCheckControlsBlock(const uint8_t *data, size_t size, int32_t version);
// Checks, then applies the block; false (nothing changed) when the check fails.
bool CrvLoadControlsBlock(const uint8_t *data, size_t size, int32_t version);
