// The sound road: the driver the settings name, and the consumer that takes
// each block of mixed samples from the core bridge to the driver (muted or
// scaled, recorded, paced). Also the AVI recording operations.
#include <chrono>
#include <cstdio>
#include <thread>

#include "avi_writer.h"
#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "emu_application.h"
#include "emu_core.h"
#include "sound/sound_driver.h"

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

void EmuApplication::restartAudio()
{
    EmuThread::Hold hold = holdThread();
    // The consumer goes before the driver it writes to.
    core->sampleConsumer = nullptr;
    soundDriver.reset();

    std::string &name = config->soundDriver;
    auto driver = CrvCreateSoundDriver(name);
    driver->init();
    if (driver->openDevice(config->playbackRate, config->bufferSize)) {
        driver->start();
        soundDriver = std::move(driver);
    } else {
        std::string text =
            "Could not initialize the sound driver (" + name + "). Choose a different driver in Settings → Sound.";
        std::printf("Couldn't initialize sound driver: %s\n", name.c_str());
        CrvPostMessage(MsgTypeError, 6, text.c_str());
    }

    if (soundDriver)
        core->sampleConsumer = [this](int16_t *values, int count) { consumeSamples(values, count); };
}

void EmuApplication::consumeSamples(int16_t *values, int count)
{
    const bool alt = core->isAlternateSpeed();
    if ((alt && config->muteAudioDuringAlternateSpeed) || (frameAdvancing && config->muteAudioDuringFrameAdvance))
        std::fill(values, values + std::max(count, 0), int16_t{0});
    else
        ApplyVolume(values, count, alt ? config->volumeTurbo : config->volumeRegular);

    if (!alt && config->speedSyncMethod == EmuConfig::SoundSync)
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
