// How the core talks to whoever hosts it (the frontend or the test harness).
#pragma once
#include <cstdint>
#include <string>

// The folders the core asks for.
enum CrvDirectoryKind : int32_t {
    DirConfig = 1,
    DirROM = 2,
    DirSRAM = 4,
    DirSnapshot = 5,
    DirScreenshot = 6,
    DirSPC = 7,
    DirCheat = 8,
    DirPatch = 9,
    DirBIOS = 10,
    DirSatellaview = 12,
};

// Message kinds posted to the host.
enum CrvMessageType : int32_t {
    MsgTypeWarning = 2,  // something went wrong, the game goes on
    MsgTypeInfo = 3,
    MsgTypeError = 4,  // an operation failed; the program shows it in a dialog
    MsgTypeFatal = 5,  // emulation cannot go on
};

struct CrvHostHooks {
    void (*message)(int32_t type, int32_t id, const char *text);
    std::string (*resolveDirectory)(int32_t kind);
    void (*paceFrame)();
    // The finished picture: RGB565, 1024 bytes per row.
    void (*finishFrame)(const uint16_t *pixels, int width, int height);
    // May the frame that starts now be drawn (null: always).
    bool (*beginFrame)();
    // Battery RAM (and cheats) are due to be saved.
    void (*autoSaveSRAM)();
    // A sound-channel command: voice 0-7 flips, 8 switches all voices on.
    void (*toggleSoundChannel)(int channel);
};

// All members may be null; the core then uses quiet defaults.
extern CrvHostHooks CrvHooks;

// Posts a message: always logged as "[corvid] text" on standard error.
void CrvPostMessage(int32_t type, int32_t id, const char *text);
// The same with a printf-style text, formatted in a buffer of its own.
void CrvPostFormattedMessage(int32_t type, int32_t id, const char *format, ...) __attribute__((format(printf, 3, 4)));

// A diagnostic line on standard error, with the "[corvid] " prefix.
void CrvLog(const char *format, ...) __attribute__((format(printf, 1, 2)));

std::string CrvResolveDirectory(int32_t kind);
void CrvPaceFrame();
void CrvFinishFrame(const uint16_t *pixels, int width, int height);
// The first field of an interlaced pair; handed over like a finished frame.
void CrvContinueFrame(const uint16_t *pixels, int width, int height);
bool CrvBeginFrame();
void CrvAutoSaveSRAM();
// The first free name "<folder of kind>/<ROM stem>.NNN<extension>" (NNN at
// least three digits, counting from 000); empty, with an error posted, when
// none is free or the folder cannot be read.
std::string CrvNextNumberedFilename(const std::string &extension, int32_t kind);
// Asked while the core sets up its sound buffers.
bool CrvOpenSoundDevice();
// Input the core asks the host for while a game latches a device. Each
// answers false when it has nothing (CrvPollAxis: true, value unchanged).
bool CrvPollButton(uint32_t id, bool &pressed);
bool CrvPollPointer(uint32_t id, int16_t &x, int16_t &y);
bool CrvPollAxis(uint32_t id, int16_t &value);
// Commands of the frontend's own kinds (249-251), handed over unchanged.
void CrvHandlePortCommand(uint64_t command, int16_t data1, int16_t data2);

class Stream;
// Opens a snapshot through the core's compressed streams ("rb" or "wb");
// on failure writes why to standard error and returns false.
bool CrvOpenSnapshotFile(const char *filename, bool reading, Stream **stream);
void CrvCloseSnapshotFile(Stream *stream);
void CrvToggleSoundChannel(int channel);
// The core's text prompts get no answer: always "".
const char *CrvPromptString(const char *prompt);
// The ExitEmu command: the program does not quit from inside the core.
void CrvExitEmulator();
// Clears pause reasons (bits of CoreSettings.ForcedPause).
void CrvClearPauseReason(uint8_t reasons);
