// The emulation thread's step and the road of each finished frame and of
// each block of sound.
#include <cstring>

#include "bridge/core_settings.h"
#include "emu_core.h"
#include "host/cartridge.h"
#include "host/input.h"
#include "host/machine.h"
#include "host/netplay.h"
#include "host/sound.h"
#include "host/states.h"
#include "host/video.h"
#include "resolution.h"
#include "paused_messages.h"

void EmuCore::mainLoop()
{
    if (!gameActive || CrvLoadFlag(CoreSettings.ForcedPause))
        return;

    showNetplayMessages();
    if (syncNetplayJoypads())
        return;

    if (rewindBufferSize > 0 && !CrvLoadFlag(CoreSettings.NetPlay) && !isHardcore()) {
        if (rewinding) {
            // Held buttons survive the restored state.
            uint16_t pads[8];
            for (int i = 0; i < 8; i++)
                pads[i] = CrvGetJoypadButtons(i);
            rewinding = CrvRewindStep() == 1;
            for (int i = 0; i < 8; i++)
                CrvSetJoypadButtons(i, pads[i]);
        } else if (CrvCPUFrameCount() % static_cast<uint32_t>(rewindFrameInterval) == 0) {
            CrvRecordRewind();
        }
        CoreSettings.Mute = static_cast<uint8_t>((CoreSettings.Mute & 0x7F) | (rewinding ? 0x80 : 0));
    }

    CrvRunFrame();

    if (achievementsEnabled) {
        achievements->doFrame();
        finishPendingLogin();
    }

    restoreLocalJoypads();
}

void EmuCore::finishPendingLogin()
{
    if (tokenLoginPending && !achievements->isLoggingIn()) {
        tokenLoginPending = false;
        if (achievements->isLoggedIn())
            achievementsLoadGame();
    }
}

void EmuCore::achievementsIdle()
{
    // A login finishes even with achievements off: its reply waits in the
    // queue until an idle step hands it on, and the login dialog waits
    // for it.
    if (!achievementsEnabled && !achievements->isLoggingIn())
        return;
    achievements->idle();
    finishPendingLogin();
}

void EmuCore::achievementsLoadGame()
{
    if (achievementsEnabled && gameActive && !achievements->isGameLoaded())
        achievements->loadGame(CrvGameImage(), CrvGameImageSize());
}

void EmuCore::achievementsUnloadGame() { achievements->unloadGame(); }

void EmuCore::achievementsLogin(const std::string &user, const std::string &password)
{
    // The pending flag is the start-up token login's: after this login the
    // dialog loads the running game itself, and a second load would cancel
    // the first.
    achievements->loginWithPassword(user, password);
}

void EmuCore::achievementsLogout() { achievements->logout(); }

bool EmuCore::finishFrame(uint16_t *pixels, int width, int height)
{
    // A message stamped into a paused frame starts its time as it is shown.
    if (CoreSettings.Paused && CoreSettings.MessagesInImage)
        ageOnScreenMessagesNow();
    if (!frameCallback)
        return true;
    if (width < 256 || height < 224)
        return false;

    const int rowPixels = static_cast<int>(CrvFrameRowPixels());
    const int rowPitch = static_cast<int>(CrvFrameRowPitch());
    // A shorter frame must not show the rest of a taller one.
    if (lastFrameHeight > height)
        std::memset(pixels + static_cast<size_t>(height) * rowPixels, 0,
                    static_cast<size_t>(lastFrameHeight - height) * rowPitch);
    lastFrameHeight = height;

    // The overscan rows lie in the frame buffer's top margin.
    if (CoreSettings.ShowOverscan) {
        if (height == 224) {
            pixels -= 8 * rowPixels;
            height = 239;
        } else if (height == 448) {
            pixels -= 16 * rowPixels;
            height = 478;
        }
    } else {
        if (height == 239) {
            pixels += 7 * rowPixels;
            height = 224;
        } else if (height == 478) {
            pixels += 14 * rowPixels;
            height = 448;
        }
    }

    if (!CoreSettings.Paused) {
        if (highResolutionEffect == EmuConfig::ScaleDown)
            halveHighResolutionWidth(pixels, rowPitch, width, height);
        else if (highResolutionEffect == EmuConfig::ScaleUp)
            doubleLowResolutionWidth(pixels, rowPitch, width, height);
    }

    frameCallback(pixels, width, height, rowPitch, frameRate());
    frameToShow = true;
    return true;
}

double EmuCore::frameRate() { return CoreSettings.PAL ? 50.0 : 60.098813; }

void EmuCore::paceFrame()
{
    frameToShow = true;
    // A netplay frame's joypads come from the server, not from the pacing.
    if (CrvLoadFlag(CoreSettings.NetPlay) && CrvNetplayClientConnected())
        CrvNetplayExchangeJoypads(localJoypads[0], netplayJoypads);
    else if (CoreSettings.TurboMode)
        // No fast-forward frame is drawn while a movie seeks.
        CrvCountFrameSkip(CoreSettings.TurboSkipFrames, CoreSettings.SeekFramesLeft == 0);
    else if (CoreSettings.SkipFrames == 0)
        CrvDrawThisFrame();
    else
        CrvCountFrameSkip(CoreSettings.SkipFrames, true);

    // A late frame costs nothing to skip only when it is never rendered.
    if (planFrame && CrvWillDrawThisFrame()) {
        FramePlan plan = planFrame(frameRate());
        if (plan == FramePlan::Skip)
            CrvSkipThisFrame();
        frameToShow = plan != FramePlan::RecordOnly;
    }
}

void EmuCore::samplesAvailable()
{
    if (!sampleConsumer) {
        CrvEmptySampleRings();
        return;
    }
    int n = CrvCountOutputSamples();
    if (n <= 0)
        return;
    if (mixBuffer.size() < static_cast<size_t>(n))
        mixBuffer.resize(static_cast<size_t>(n));
    CrvMixOutputSamples(mixBuffer.data(), n);
    sampleConsumer(mixBuffer.data(), n);
}

void EmuCore::setPaused(bool paused) { CrvStoreFlag(CoreSettings.Paused, paused); }

bool EmuCore::isAlternateSpeed() const { return CoreSettings.TurboMode || rewinding; }

void EmuCore::adjustSoundRate(int free, int size) { CrvAdjustSoundRate(free, size); }

void EmuCore::emptySampleRings() { CrvEmptySampleRings(); }
