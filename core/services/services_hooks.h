// What the frame loop, scheduler, resets and loader call of the controller,
// snapshot, movie and cheat services.
#pragma once
#include <cstdint>
#include <string>

void CrvMovieAdvanceFrame(bool frame_end);
void CrvMovieClose(bool quiet);
void CrvAutoReadJoypads();
bool CrvCheckControllerConflicts();
void CrvAutoSaveOops(bool suppress);
void CrvBindCheatMemory();
void CrvRemoveAllCheatGroups();
void CrvReadCheatFile(const std::string &path);

// Controller ports, as the picture unit's registers and on-screen display
// reach them.
void CrvHardResetInput();
void CrvSoftResetInput();
void CrvWriteJoypadLatch(uint8_t bit);
uint8_t CrvReadJoypadPort(uint16_t address);
void CrvFinishInputFrame();
void CrvReapplyCheats();
void CrvSaveScreenshot(int width, int height);

enum CrvControllerType : int32_t {
    CtlNone = 0,
    CtlJoypad = 1,
    CtlMouse = 2,
    CtlSuperScope = 3,
    CtlJustifier = 4,
    CtlMultitap = 5,
    CtlMacsRifle = 6,
};

struct CrvMouseState {
    int16_t x;
    int16_t y;
    uint8_t buttons;  // 0x40 left, 0x80 right
};

struct CrvSuperscopeState {
    int16_t x;
    int16_t y;
    uint8_t state;  // 0x80 fire, 0x40 cursor, 0x20 turbo, 0x10 pause
    uint8_t state2;
};

struct CrvJustifierState {
    int16_t x[2];
    int16_t y[2];
    uint8_t buttons;  // 0x80 trigger 1, 0x40 trigger 2, 0x20 start 1, 0x10 start 2
    uint8_t offscreen[2];
};

void CrvQueryController(int port, int32_t &type, uint8_t &id0, uint8_t &id1, uint8_t &id2, uint8_t &id3);
uint16_t CrvGetJoypadButtons(int joypad);
bool CrvGetMouseState(int port, CrvMouseState &state);
bool CrvGetSuperscopeState(int port, CrvSuperscopeState &state);
bool CrvGetJustifierState(int port, CrvJustifierState &state);
