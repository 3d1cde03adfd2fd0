// The program's answers to the core's calls: messages, folders, frames,
// frame pacing, battery-RAM saves and sound channels.
#include <QString>
#include <cstdio>

#include "bridge/hooks.h"
#include "emu_application.h"
#include "emu_config.h"
#include "emu_core.h"
#include "emu_thread.h"
#include "thread_settings.h"
#include "host/cartridge.h"
#include "host/cheats.h"
#include "host/netplay.h"
#include "host/sound.h"
#include "host/video.h"

namespace {
enum : int32_t {
    MsgIdROMInfo = 1,
    MsgIdHeaderCount = 2,
    MsgIdStateFileMissing = 18,
    MsgIdSnapshotReport = 24,
    MsgIdScreenshotWritten = 33,
};

// Whether a message that opens no dialog goes on screen. Left out: the ROM
// summary (shown by its own rule), the header count (a diagnostic of every
// load) and the save and load reports, which their callers show themselves.
bool ShownOnScreen(int32_t type, int32_t id)
{
    if (type == MsgTypeWarning || type == MsgTypeFatal)
        return true;
    return type == MsgTypeInfo && id != MsgIdROMInfo && id != MsgIdHeaderCount && id != MsgIdSnapshotReport;
}

// Runs on whichever thread reports; an error reaches the window as a signal,
// queued to the user-interface thread.
void OnMessage(int32_t type, int32_t id, const char *text)
{
    EmuApplication *app = getApplication();
    // A netplay server's image reports on the emulation thread, which reads
    // its own copy of the settings.
    if (id == MsgIdROMInfo && (!app || !app->config || SettingsHere(*app->config).showRomInfoOnLoad))
        CrvQueueInfoMessage(CrvGetROMInfoText().c_str(), 0);
    if (id == MsgIdScreenshotWritten || id == MsgIdStateFileMissing) {
        CrvQueueInfoMessage(text, 0);
        return;
    }
    if (type == MsgTypeError && app && app->emuThread) {
        if (app->core)
            app->core->noteError(text);
        emit app->emuThread->coreError(QString::fromUtf8(text));
    } else if (ShownOnScreen(type, id)) {
        CrvQueueInfoMessage(text, 0);
    }
}

std::string OnResolveDirectory(int32_t kind) { return EmuCore::get()->resolveDirectory(kind); }

void OnPaceFrame() { EmuCore::get()->paceFrame(); }

void OnFinishFrame(const uint16_t *pixels, int width, int height)
{
    // The core hands out its own frame buffer, which the bridge adjusts in
    // place (rows cleared, width halved or doubled).
    auto finish = [=] { EmuCore::get()->finishFrame(const_cast<uint16_t *>(pixels), width, height); };
    // A message queued while paused shows its frame at once, on the thread
    // that queued it (a game load on the user-interface thread): the frame
    // road, the filters and the canvas's context are the emulation thread's.
    EmuApplication *app = getApplication();
    EmuThread *thread = app ? app->emuThread.get() : nullptr;
    if (thread && thread->isRunning() && !thread->isCurrentThread())
        thread->call(finish);
    else
        finish();
}

void OnToggleSoundChannel(int channel) { EmuCore::get()->toggleSoundChannel(channel); }
}  // namespace

void InstallCoreHooks()
{
    CrvHooks.message = &OnMessage;
    CrvHooks.resolveDirectory = &OnResolveDirectory;
    CrvHooks.paceFrame = &OnPaceFrame;
    CrvHooks.finishFrame = &OnFinishFrame;
    CrvHooks.beginFrame = nullptr;  // every frame may be drawn
    CrvHooks.autoSaveSRAM = &EmuCore::autoSaveSRAM;
    CrvHooks.toggleSoundChannel = &OnToggleSoundChannel;
    InstallNetplayHooks();
}

void EmuCore::autoSaveSRAM()
{
    std::string path = CrvMakeROMFilename(".srm", DirSRAM);
    CrvSaveBatteryRAM(path.c_str());
    // A netplay session's game may be the server's, named by it.
    if (!CrvNetplayHoldsGameFiles())
        CrvWriteCheatFile(CrvMakeROMFilename(".cht", DirCheat));
}

void EmuCore::toggleSoundChannel(int channel)
{
    if (channel == 8)
        soundChannelMask = 255;
    else if (channel >= 0 && channel < 8)
        soundChannelMask ^= 1u << channel;
    applySoundChannelMask();
}

void EmuCore::setSoundChannelEnabled(int channel, bool enabled)
{
    if (channel == 8) {
        if (enabled)
            toggleSoundChannel(8);
        return;
    }
    if (channel < 0 || channel > 7)
        return;
    if (((soundChannelMask >> channel) & 1) != static_cast<uint32_t>(enabled))
        toggleSoundChannel(channel);
}

void EmuCore::applySoundChannelMask() { CrvSetSoundChannelMask(soundChannelMask); }
