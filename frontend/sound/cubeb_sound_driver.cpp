// Sound through a cubeb output stream on the default device.
#include <cubeb/cubeb.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "sound_driver.h"
#include "sound_ring_buffer.h"

namespace {
// When the library cannot say what its shortest latency is.
constexpr uint32_t kFallbackLatencyFrames = 512;

class CrvCubebSoundDriver final : public CrvSoundDriver {
public:
    ~CrvCubebSoundDriver() override { deinit(); }

    bool writeSamples(int16_t *values, int count) override { return ring.write(values, count); }
    int spaceFree() override { return ring.spaceFree(); }
    uint64_t bufferLevel() override { return ring.bufferLevel(); }

    void init() override
    {
        // A second init keeps the context it already has; when cubeb_init fails the context stays
        // null, and openDevice then fails without calling the library.
        if (!context && cubeb_init(&context, "Corvid", nullptr) != CUBEB_OK)
            context = nullptr;
        // Until openDevice has made a stream this does nothing.
        stop();
    }

    void deinit() override
    {
        // The stream is stopped and destroyed before the context it was made from, and both
        // pointers are cleared so that a second deinit, or the destructor after one, does nothing.
        stop();
        if (stream)
            cubeb_stream_destroy(stream);
        stream = nullptr;
        if (context)
            cubeb_destroy(context);
        context = nullptr;
    }

    bool openDevice(int playbackRate, int bufferMs) override
    {
        if (playbackRate <= 0)
            return false;
        cubeb_stream_params params{};
        params.format = CUBEB_SAMPLE_S16LE;
        params.rate = static_cast<uint32_t>(playbackRate);
        params.channels = 2;
        params.layout = CUBEB_LAYOUT_UNDEFINED;
        params.prefs = CUBEB_STREAM_PREF_NONE;

        uint32_t latency = 0;
        // Latency is counted in frames; the fallback is also taken when the library answers with
        // 0.
        if (!context || cubeb_get_min_latency(context, &params, &latency) != CUBEB_OK || latency == 0)
            latency = kFallbackLatencyFrames;

        int result = CUBEB_ERROR;
        if (context)
            result = cubeb_stream_init(context, &stream, "Corvid", nullptr, nullptr, nullptr, &params, latency,
                                       dataCallback, stateCallback, this);
        if (result != CUBEB_OK) {
            std::printf("Failed to start stream. Error: %d!\n", result);
            // Cleared on failure so that start, stop and deinit skip it.
            stream = nullptr;
            return false;
        }
        // The ring length is rate times milliseconds divided by 1000, then doubled for two
        // channels, so it is always even: 44100 Hz and 16 ms give 705 frames, 1410 values; 48000
        // Hz and 64 ms give 6144; nothing goes above kMaxValues.
        if (bufferMs <= 0)
            bufferMs = SoundRingBuffer::kMinBufferMs;
        // In 64 bits: a rate and a length from the settings file may be large.
        ring.resize(static_cast<int>(
            std::min<int64_t>(int64_t(playbackRate) * bufferMs / 1000 * 2, SoundRingBuffer::kMaxValues)));
        return true;
    }

    void start() override
    {
        if (stream)
            cubeb_stream_start(stream);
    }
    void stop() override
    {
        if (stream)
            cubeb_stream_stop(stream);
    }

private:
    // cubeb's thread: the whole buffer is filled, silence before what the
    // ring holds, so the stream never drains.
    static long dataCallback(cubeb_stream *, void *user, const void *, void *output, long frames)
    {
        auto *self = static_cast<CrvCubebSoundDriver *>(user);
        // frames counts stereo frames, so the output holds frames * 2 values.
        self->ring.fillWithLeadingSilence(static_cast<int16_t *>(output), static_cast<int>(frames * 2));
        return frames;
    }
    // State changes are ignored.
    static void stateCallback(cubeb_stream *, void *, cubeb_state) {}

    SoundRingBuffer ring;
    cubeb *context = nullptr;
    cubeb_stream *stream = nullptr;
};
}  // namespace

std::unique_ptr<CrvSoundDriver> CrvCreateCubebSoundDriver() { return std::make_unique<CrvCubebSoundDriver>(); }
