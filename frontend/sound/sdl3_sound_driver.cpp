// Sound through an SDL3 audio stream on the default playback device.
#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "sound_driver.h"
#include "sound_ring_buffer.h"

namespace {
class CrvSDL3SoundDriver final : public CrvSoundDriver {
public:
    ~CrvSDL3SoundDriver() override
    {
        // The subsystem is quit only when this object's own init succeeded, keeping SDL's init and
        // quit calls paired.
        closeStream();
        if (audioInitialised)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool writeSamples(int16_t *values, int count) override { return ring.write(values, count); }
    int spaceFree() override { return ring.spaceFree(); }
    uint64_t bufferLevel() override { return ring.bufferLevel(); }

    void init() override
    {
        // At most one successful SDL_InitSubSystem per object, so a repeated init adds nothing
        // that deinit would not undo.
        if (!audioInitialised)
            audioInitialised = SDL_InitSubSystem(SDL_INIT_AUDIO);
        stop();
    }

    void deinit() override
    {
        closeStream();
        if (audioInitialised)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        // Cleared so that the destructor after a deinit does not quit the subsystem again.
        audioInitialised = false;
    }

    bool openDevice(int playbackRate, int bufferMs) override
    {
        if (playbackRate <= 0)
            return false;
        spec.format = SDL_AUDIO_S16LE;
        spec.channels = 2;
        spec.freq = playbackRate;
        std::printf("SDL sound driver initializing...\n");
        // The stream is bound to the default playback device and calls streamCallback with this
        // object; it stays paused until start.
        stream = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, streamCallback, this);
        if (!stream) {
            std::printf("Failed: %s\n", SDL_GetError());
            return false;
        }
        std::printf("OK\n");
        // The length here is at least 32 ms, capped at kMaxValues and rounded up to an even count:
        // 11025 Hz and 33 ms give 727 values, made 728; 48000 Hz and 16 ms become 32 ms, 3072
        // values.
        if (bufferMs <= 0)
            bufferMs = SoundRingBuffer::kMinBufferMs;
        // In 64 bits: a rate and a length from the settings file may be large.
        int64_t values = int64_t(std::max(bufferMs, 32)) * playbackRate * 2 / 1000;
        values = std::min<int64_t>(values, SoundRingBuffer::kMaxValues);
        ring.resize(static_cast<int>(values + (values & 1)));
        return true;
    }

    void start() override
    {
        if (stream)
            SDL_ResumeAudioStreamDevice(stream);
    }
    void stop() override
    {
        if (stream)
            SDL_PauseAudioStreamDevice(stream);
    }

private:
    void closeStream()
    {
        if (!stream)
            return;
        // Paused, then destroyed, then cleared so that start, stop and a later close skip it.
        SDL_PauseAudioStreamDevice(stream);
        SDL_DestroyAudioStream(stream);
        stream = nullptr;
    }

    // SDL's audio thread: hands over what the ring holds, up to the request.
    static void SDLCALL streamCallback(void *userdata, SDL_AudioStream *stream, int additional, int)
    {
        auto *self = static_cast<CrvSDL3SoundDriver *>(userdata);
        // additional is in bytes, two per value; a negative request counts as 0.
        const size_t wanted = static_cast<size_t>(std::max(additional / 2, 0));
        // scratch only grows, so once the largest request has been seen the audio thread no longer
        // allocates.
        if (self->scratch.size() < wanted)
            self->scratch.resize(wanted);
        int given = self->ring.popAvailable(self->scratch.data(), static_cast<int>(wanted));
        // Back to bytes for SDL.
        if (given > 0)
            SDL_PutAudioStreamData(stream, self->scratch.data(), given * 2);
    }

    SDL_AudioStream *stream = nullptr;
    SDL_AudioSpec spec{};
    SoundRingBuffer ring;
    std::vector<int16_t> scratch;
    bool audioInitialised = false;
};
}  // namespace

std::unique_ptr<CrvSoundDriver> CrvCreateSDL3SoundDriver() { return std::make_unique<CrvSDL3SoundDriver>(); }
