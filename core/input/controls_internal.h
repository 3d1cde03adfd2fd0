// Shared between the controller ports, the command parser, the bindings and
// the command executor.
#pragma once
#include <cstdint>
#include <vector>

#include "input/controls.h"
#include "input/input_commands.h"

// The PPU's pending light-gun latch for a gun aimed at (x, y).
void CrvSetGunLatchPosition(int32_t x, int32_t y);
// "Superscope Fire", as the auto-fire runs it.
InputCommand CrvSuperscopeFireCommand();

// Lets buttons and axes drive a pointer.
struct PseudoPointer {
    int16_t X;
    int16_t Y;
    int16_t SpeedY;  // pixels per frame
    uint8_t AccelY;  // SpeedY grows every frame
    int16_t SpeedX;
    uint8_t AccelX;
    uint8_t Active;  // a pointer command is bound to its id
};
extern PseudoPointer PseudoPointers[8];
extern uint8_t PseudoButtonStates[256];

// The multi-command table: step arrays, indexed by a kind-6 payload.
// CrvAddMultiCommand returns the new index, or -1 when the table is full.
int32_t CrvAddMultiCommand(std::vector<InputCommand> &&steps);
int32_t CrvMultiCommandCount();
// Empties the table; running multi-commands are dropped first.
void CrvClearMultiCommands();

// The pointer id field of each device a pointer command can drive, by bit:
// Mouse1, Mouse2, Superscope, Justifier1, Justifier2, MacsRifle.
int32_t &CrvDevicePointerId(int bit);
constexpr int kPointerDevices = 6;

// What each port's device number means.
inline bool CrvIsJoypadDevice(int32_t device) { return device >= 0 && device < 8; }
inline bool CrvIsMouseDevice(int32_t device) { return device == PortMouse1 || device == PortMouse2; }
inline bool CrvIsJustifierDevice(int32_t device) { return device == PortJustifier || device == PortTwoJustifiers; }

// The motion since the last report, as the mouse sends it.
void CrvComputeMouseMoves(MouseState &mouse);
// The Super Scope's report for this latch; Fire, Cursor and Pause are
// one-shot unless the turbo switch is on (Pause always is).
void CrvLatchSuperscope();
