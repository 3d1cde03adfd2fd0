// Input commands and their bindings: the frontend parses a command name
// ("Joypad1 A+B", "Pointer Mouse1", "{Joypad1 A;Joypad1 B}") into an
// InputCommand, binds it to an input id of its own and then only reports
// ids; the core runs the bound command against the controller records.
#pragma once
#include <cstdint>

#include "host/command_names.h"
#include "host/input.h"

uint64_t CrvCommandToInteger(InputCommand command);
InputCommand CrvCommandFromInteger(uint64_t value);

// Bits of p[0] of a joypad command (bits 2-0 are the pad).
enum : uint8_t { JoypadCmdToggle = 0x08, JoypadCmdTurbo = 0x10, JoypadCmdSticky = 0x20 };
// Bits of p[0] of a Super Scope command.
enum : uint8_t {
    ScopeCmdFire = 0x01,
    ScopeCmdCursor = 0x02,
    ScopeCmdTurbo = 0x04,
    ScopeCmdPause = 0x08,
    ScopeCmdOffscreen = 0x10,
    ScopeCmdAutoFire = 0x20,
};
// Bits of p[0] of a Justifier command (bit 0 is the gun).
enum : uint8_t { JustifierCmdTrigger = 0x02, JustifierCmdStart = 0x04, JustifierCmdOffscreen = 0x08 };

// Mapping classes.
enum : int32_t { MapUnknown = -1, MapUnmapped = 0, MapButton = 1, MapAxis = 2, MapPointer = 3 };

// Reserved input ids.
constexpr uint32_t kInvalidInputId = 0xFFFFFFFF;
constexpr uint32_t kFirstPseudoPointerId = 0xFFFFFFF7;  // #0; #7 is 0xFFFFFFFE
constexpr uint32_t kFirstPseudoButtonId = 0xFFFFFEF7;   // #0; #255 is 0xFFFFFFF6

// "T=12.5%" in tenths of a percent (0-1000), or -1.
int32_t CrvParseThreshold(const char *text);
int32_t CrvCommandMappingKind(uint8_t kind);
// The number of an emulator command's name (EmulatorCommandNames), or -1.
int32_t CrvFindCommandName(const char *text);

void CrvUnbindId(uint32_t id);
void CrvReportAxis(uint32_t id, int16_t value);

// Poll lists: 0-7 joypads, 8-9 mice, 10 scope, 11-12 Justifier guns,
// 13 rifle, kOtherPollList everything else.
constexpr int kOtherPollList = 14;
void CrvPollDevice(int list);
// Runs one frame's part of a step array from entry `start`: the index after
// the frame boundary, or -1 when the multi-command has ended.
int32_t CrvStepMultiCommand(const InputCommand *steps, int32_t start, bool pressed);

// Run by the controller ports: the pseudo-pointers, the running
// multi-commands and the frame-end poll.
void CrvAdvanceInputCommands();
// Drops every running multi-command (resets).
void CrvDiscardRunningMultis();

// An emulator command (kind 5) by number; data1 pressed, data2 the caller mark.
void CrvRunEmulatorCommand(int32_t number, int16_t data1, int16_t data2);
