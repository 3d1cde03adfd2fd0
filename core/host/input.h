// The controllers as a host plugs them in and drives them: what each port
// holds, input commands parsed from their names ("Joypad1 A+B", "Pointer
// Mouse1", "{Joypad1 A;Joypad1 B}"), bound to the host's own input ids or
// run directly, and the joypad and mouse states a host reads back.
#pragma once
#include <cstdint>

// What the frontend and movie files name a port's controller.
enum CrvControllerType : int32_t {
    CtlNone = 0,
    CtlJoypad = 1,
    CtlMouse = 2,
    CtlSuperScope = 3,
    CtlJustifier = 4,
    CtlMultitap = 5,
    CtlMacsRifle = 6,
};

// The 12 joypad buttons by the names that commands ("Joypad1 A+B"), the
// configuration file and the settings pages give them, in the
// configuration's order.
inline constexpr const char *JoypadButtonNames[12] = {"Up", "Down", "Left", "Right", "A",     "B",
                                                      "X",  "Y",    "L",    "R",     "Start", "Select"};

void CrvAssignController(int port, int32_t type, uint8_t id1, uint8_t id2, uint8_t id3, uint8_t id4);
void CrvQueryController(int port, int32_t &type, uint8_t &id1, uint8_t &id2, uint8_t &id3, uint8_t &id4);

uint16_t CrvGetJoypadButtons(int joypad);
void CrvSetJoypadButtons(int joypad, uint16_t buttons);

// The samples movies and the on-screen display copy in and out.
struct CrvMouseSample {
    uint16_t PosX;
    uint16_t PosY;
    uint8_t Status;
};
bool CrvGetMouseState(int port, CrvMouseSample &sample);

// Eight bytes, passed around as one 64-bit integer (byte 0 lowest).
struct InputCommand {
    uint8_t kind;
    uint8_t marks;  // bits 1-0 step mark in a multi-command, bit 2 last pressed state
    uint8_t zero[2];
    uint8_t p[4];

    uint16_t Word(int first) const { return static_cast<uint16_t>(p[first] | (p[first + 1] << 8)); }
    uint32_t Payload() const { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
};
static_assert(sizeof(InputCommand) == 8);

enum CrvCommandKind : uint8_t {
    CmdNone = 0,
    CmdJoypad = 1,
    CmdMouse = 2,
    CmdSuperscope = 3,
    CmdJustifier = 4,
    CmdEmulator = 5,
    CmdMulti = 6,
    CmdMacsRifle = 7,
    CmdJoypadAxis = 8,
    CmdPointer = 9,
    CmdFrontendPointer = 249,
    CmdFrontendAxis = 250,
    CmdFrontendButton = 251,
    CmdAxisToButtons = 252,
    CmdAxisToPointer = 253,
    CmdButtonToPointer = 254,
    CmdInvalid = 255,
};

// Step marks of a multi-command's entries (bits 1-0 of `marks`), and the
// button's last reported state (bit 2).
enum : uint8_t { StepPlain = 0, StepPress = 1, StepRelease = 2, StepEnd = 3 };
constexpr uint8_t kMarkLastPressed = 0x04;

// Kind 255 when the text is not a command. "{...}" names add a multi-command.
InputCommand CrvParseCommandName(const char *text);

bool CrvBindButton(uint32_t id, InputCommand command, bool poll);
bool CrvBindPointer(uint32_t id, InputCommand command, bool poll);
void CrvClearInputMappings();

void CrvReportButton(uint32_t id, bool pressed);
void CrvReportPointer(uint32_t id, int16_t x, int16_t y);

// data1: pressed (buttons), x (pointers) or the value (axes); data2: y, or
// the caller mark of emulator commands.
void CrvExecuteCommand(InputCommand command, int16_t data1, int16_t data2);
