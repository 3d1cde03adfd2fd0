/*
 * Forwards the core's requests to the host's function pointers in CrvHooks, substituting a fixed
 * answer or doing nothing when a pointer is null. It writes its own diagnostics to standard error
 * with the "[corvid] " prefix. Posted messages go to both standard error and the host, while
 * CrvLog lines reach standard error only. The input, prompt, sound-device and exit entries are
 * fixed answers that consult no hook.
 */
#include "bridge/hooks.h"

#include "bridge/core_settings.h"
#include "memory/stream.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

CrvHostHooks CrvHooks = {};

// A null text is printed and handed on as "", so the host callback never receives null.
void CrvPostMessage(int32_t type, int32_t id, const char *text)
{
    std::fprintf(stderr, "[corvid] %s\n", text ? text : "");
    if (CrvHooks.message)
        CrvHooks.message(type, id, text ? text : "");
}

void CrvPostFormattedMessage(int32_t type, int32_t id, const char *format, ...)
{
    // vsnprintf cuts longer formatted texts to 1023 characters plus the terminator.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    CrvPostMessage(type, id, text);
}

void CrvLog(const char *format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // Texts from the loaders often end in their own line break.
    size_t n = std::strlen(line);
    // Every trailing line break is dropped, so "done\n\n" becomes "done", because the fprintf
    // below adds exactly one.
    while (n > 0 && line[n - 1] == '\n')
        line[--n] = 0;
    std::fprintf(stderr, "[corvid] %s\n", line);
}

std::string CrvResolveDirectory(int32_t kind)
{
    return CrvHooks.resolveDirectory ? CrvHooks.resolveDirectory(kind) : std::string();
}

void CrvPaceFrame()
{
    if (CrvHooks.paceFrame)
        CrvHooks.paceFrame();
}

void CrvFinishFrame(const uint16_t *pixels, int width, int height)
{
    if (CrvHooks.finishFrame)
        CrvHooks.finishFrame(pixels, width, height);
}

void CrvContinueFrame(const uint16_t *pixels, int width, int height) { CrvFinishFrame(pixels, width, height); }

// Without the hook, every frame is drawn.
bool CrvBeginFrame() { return CrvHooks.beginFrame ? CrvHooks.beginFrame() : true; }

void CrvAutoSaveSRAM()
{
    if (CrvHooks.autoSaveSRAM)
        CrvHooks.autoSaveSRAM();
}

// *stream receives the opener's result even on failure.
bool CrvOpenSnapshotFile(const char *filename, bool reading, Stream **stream)
{
    *stream = CrvOpenFileStream(filename, reading ? "rb" : "wb");
    if (*stream)
        return true;
    std::fputs(reading ? "Failed to open file stream for reading.\n" : "Couldn't open stream with zlib.\n", stderr);
    std::fprintf(stderr, "Couldn't open snapshot file:\n%s\n", filename);
    return false;
}

void CrvCloseSnapshotFile(Stream *stream)
{
    if (stream)
        stream->close();
}

void CrvToggleSoundChannel(int channel)
{
    if (CrvHooks.toggleSoundChannel)
        CrvHooks.toggleSoundChannel(channel);
}

const char *CrvPromptString(const char *) { return ""; }

// The real sound device belongs to the program's sound output.
bool CrvOpenSoundDevice() { return true; }

bool CrvPollButton(uint32_t, bool &) { return false; }

bool CrvPollPointer(uint32_t, int16_t &, int16_t &) { return false; }

// Reports success while leaving value as it was.
bool CrvPollAxis(uint32_t, int16_t &) { return true; }

void CrvHandlePortCommand(uint64_t, int16_t, int16_t) {}

void CrvExitEmulator() {}

// An atomic fetch-and, so bits another thread sets at the same moment survive.
void CrvClearPauseReason(uint8_t reasons) { CrvClearFlagBits(CoreSettings.ForcedPause, reasons); }
