// The sound road: the driver the settings name, and the consumer that takes
// each block of mixed samples from the core bridge to the driver (muted or
// scaled, recorded, paced). Also the AVI recording operations.
#include <SDL3/SDL.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "achievements/unlock_sound.h"
#include "avi_writer.h"
#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "emu_application.h"
#include "emu_core.h"
#include "sound/sound_driver.h"
#include "thread_settings.h"

namespace {
// Waiting for room in 1 ms steps, for at most about half a second.
constexpr int kSyncWaitSteps = 500;
constexpr auto kSyncWaitStep = std::chrono::milliseconds(1);
}  // namespace

void ApplyVolume(int16_t *values, int count, int volume)
{
    if (volume == 100 || count <= 0)
        return;
    const double factor = volume / 100.0;
    for (int i = 0; i < count; i++) {
        double v = values[i] * factor;
        if (v > 32767.0)
            v = 32767.0;
        else if (v < -32768.0)
            v = -32768.0;
        values[i] = static_cast<int16_t>(v);
    }
}

bool EmuApplication::openSoundDriver(std::unique_ptr<CrvSoundDriver> driver)
{
    driver->init();
    if (!driver->openDevice(config->playbackRate, config->bufferSize))
        return false;
    driver->start();
    soundDriver = std::move(driver);
    return true;
}

void EmuApplication::restartAudio()
{
    EmuThread::Hold hold = holdThread();
    // The consumer goes before the driver it writes to.
    core->sampleConsumer = nullptr;
    soundDriver.reset();

    // The driver the settings name, then the other one, then SDL's silent
    // output, which needs no device: the game never waits for sound.
    std::string &name = config->soundDriver;
    bool opened = openSoundDriver(CrvCreateSoundDriver(name));
    for (std::string other : {"cubeb", "sdl"})
        if (!opened && other != name) {
            std::printf("Couldn't initialize sound driver: %s; trying %s\n", name.c_str(), other.c_str());
            opened = openSoundDriver(CrvCreateSoundDriver(other));
        }
    bool silent = false;
    if (!opened) {
        SDL_SetHintWithPriority(SDL_HINT_AUDIO_DRIVER, "dummy", SDL_HINT_OVERRIDE);
        opened = silent = openSoundDriver(CrvCreateSDL3SoundDriver());
        SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
    }
    soundSilent = silent;
    if (!opened || silent)
        reportNoSound();

    if (soundDriver)
        core->sampleConsumer = [this](int16_t *values, int count) { consumeSamples(values, count); };
}

void EmuApplication::reportNoSound()
{
    // Once: every later restart would find the same machine.
    if (noSoundReported)
        return;
    noSoundReported = true;
    const std::string text =
        "No sound device could be opened (cubeb and SDL tried): the game runs without sound. Start a sound server "
        "(PipeWire or PulseAudio) or connect a sound device, then start pellucid again.";
    // On screen, not in a box the game would wait behind.
    CrvPostMessage(MsgTypeWarning, 6, text.c_str());
    showInStatusBar({QString::fromStdString(text)});
}

void EmuApplication::consumeSamples(int16_t *values, int count)
{
    const bool alt = core->isAlternateSpeed();
    const EmuConfig &settings = SettingsHere(*config);
    if (unlockSound)
        unlockSound->mix(values, count, static_cast<int>(CoreSettings.SoundPlaybackRate));
    if ((alt && settings.muteAudioDuringAlternateSpeed) || (frameAdvancing && settings.muteAudioDuringFrameAdvance))
        std::fill(values, values + std::max(count, 0), int16_t{0});
    else
        ApplyVolume(values, count, alt ? settings.volumeTurbo : settings.volumeRegular);

    if (!alt && settings.speedSyncMethod == EmuConfig::SoundSync)
        for (int i = 0; i < kSyncWaitSteps && soundDriver->spaceFree() < count; i++)
            std::this_thread::sleep_for(kSyncWaitStep);

    if (aviWriter && aviWriter->isRecording()) {
        aviWriter->addAudio(values, count);
        reportAviStop();
    }

    const uint64_t level = soundDriver->bufferLevel();
    core->adjustSoundRate(static_cast<int>(static_cast<uint32_t>(level)), static_cast<int>(level >> 32));

    if (!soundDriver->writeSamples(values, count))
        core->emptySampleRings();
}

void EmuApplication::reportAviStop()
{
    std::string reason = aviWriter->takeStopReason();
    if (!reason.empty())
        CrvPostMessage(MsgTypeError, 0, reason.c_str());
}

bool EmuApplication::startAviRecording(const std::string &path)
{
    EmuThread::Hold hold = holdThread();
    if (!aviWriter)
        aviWriter = std::make_unique<AVIWriter>();
    return aviWriter->start(path, static_cast<int>(CoreSettings.SoundPlaybackRate), CoreSettings.Stereo ? 2 : 1,
                            config && config->aviHighResolution);
}

void EmuApplication::stopAviRecording()
{
    if (!aviWriter)
        return;
    EmuThread::Hold hold = holdThread();
    aviWriter->stop();
    reportAviStop();
}

bool EmuApplication::isAviRecording() const { return aviWriter && aviWriter->isRecording(); }
