// Sample rings to the frontend: cubic Hermite resampling to the playback
// rate, the MSU-1 mix and dynamic rate control. Bit-exact float code.
#include <algorithm>
#include <cstring>
#include <vector>

#include "apu/apu.h"
#include "apu/apu_output.h"
#include "apu/sdsp.h"
#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "chips/chip_hooks.h"

namespace {

// MSU-1 values are resampled here before being added into the caller's buffer; it grows to the
// largest count asked for and never shrinks.
std::vector<int16_t> msu1MixBuffer;
bool soundDeviceOpened;

// A rate limit past half the rate would let the factor reach 0 or below.
constexpr uint32_t kMaxRateLimit = 500;

// The old buffer is freed first, and the size is rounded up to even so a stereo frame never
// straddles the end, e.g. 1101 becomes 1102.
void AllocateRing(SampleRing &ring, uint32_t count)
{
    delete[] ring.buffer;
    ring.size = static_cast<int32_t>((count + 1) & ~1u);
    ring.buffer = new int16_t[ring.size];
    CrvEmptySampleRing(ring);
}

// A static object whose destructor frees both ring buffers at process exit; the pointers are
// nulled so a later CrvEmptySampleRing does nothing.
struct RingRelease {
    ~RingRelease()
    {
        delete[] mainRing.buffer;
        delete[] msu1Ring.buffer;
        mainRing.buffer = msu1Ring.buffer = nullptr;
        mainRing.size = msu1Ring.size = 0;
    }
} ringRelease;

// Output values a ring can deliver at its ratio: never negative, and the
// float is kept in range before it becomes an integer.
int32_t Deliverable(const SampleRing &ring)
{
    int32_t held = CrvSampleRingHeld(ring);
    if (ring.ratio == 1.0f)
        return held;
    // Held frames, less the fraction already consumed, divided by input frames per output frame:
    // 200 values held, position 0.5 and ratio 0.5 give (100 - 0.5) / 0.5 = 199 frames, so 398
    // values.
    float frames = (static_cast<float>(held >> 1) - ring.position) / ring.ratio;
    // The negated test also sends NaN to 0.
    if (!(frames > 0.0f))
        return 0;
    if (frames > 1.0e8f)
        frames = 1.0e8f;
    return 2 * static_cast<int32_t>(frames);
}

// The cubic Hermite basis at t, shared by both channels of a frame.
struct HermiteWeights {
    float h00, h10, h01, h11;
};

// At t = 0 only h00 is 1, so the result is p1; at t = 1 only h01 is 1, giving p2.
inline HermiteWeights Weights(float t)
{
    float t2 = t * t;
    float t3 = t * t2;
    return {(2.0f * t3 - 3.0f * t2) + 1.0f, (t3 - 2.0f * t2) + t, 3.0f * t2 - 2.0f * t3, t3 - t2};
}

inline int16_t Hermite(const int32_t *h, const HermiteWeights &w)
{
    float p0 = static_cast<float>(h[0]), p1 = static_cast<float>(h[1]);
    float p2 = static_cast<float>(h[2]), p3 = static_cast<float>(h[3]);
    // The tangents are half the difference of each point's neighbours.
    float m1 = (p2 - p0) * 0.5f;
    float m2 = (p3 - p1) * 0.5f;
    // Float addition is not associative, so regrouping this sum would change the output bits.
    float v = ((w.h00 * p1 + w.h10 * m1) + w.h11 * m2) + w.h01 * p2;
    // The curve can overshoot its points, so the value is clamped before the integer conversion.
    v = std::min(std::max(v, -32768.0f), 32767.0f);
    return static_cast<int16_t>(static_cast<int32_t>(v));
}

inline void Shift(int32_t *history, int32_t value)
{
    history[0] = history[1];
    history[1] = history[2];
    history[2] = history[3];
    history[3] = value;
}

}  // namespace

void CrvEmptySampleRing(SampleRing &ring)
{
    if (!ring.buffer)
        return;
    ring.readIndex = ring.writeIndex = 0;
    std::memset(ring.buffer, 0, sizeof(int16_t) * static_cast<size_t>(ring.size));
    ring.position = 0.0f;
    std::memset(ring.historyLeft, 0, sizeof ring.historyLeft);
    std::memset(ring.historyRight, 0, sizeof ring.historyRight);
}

void CrvUpdateSoundRatios()
{
    // A zero input rate would make the ratio 0; 32040 is put in its place.
    if (CoreSettings.SoundInputRate == 0)
        CoreSettings.SoundInputRate = 32040;
    uint32_t denominator = static_cast<uint32_t>(APUClock.speedupDivisor) * CoreSettings.SoundPlaybackRate;
    // For example, input 32040 with playback 48000 and divisor 256 gives 0.6675; with a speed-up
    // of 64 (divisor 192) it gives 0.89.
    double r = CoreSettings.SoundInputRate * 256.0 / static_cast<double>(denominator);
    if (CoreSettings.DynamicRateControl)
        r *= APUClock.dynamicRateFactor;
    mainRing.ratio = static_cast<float>(r);
    if (CoreSettings.MSU1)
        msu1Ring.ratio = static_cast<float>(r * 44100.0 / 32040.0);
}

bool CrvInitSoundBuffers(uint32_t milliseconds)
{
    uint32_t n = milliseconds * CoreSettings.SoundPlaybackRate * 2;
    // Values for the given milliseconds, with a floor of 1100: 64 ms at 48000 Hz gives 6,144,000 /
    // 1000 = 6144.
    uint32_t count = n >= 1101000 ? n / 1000 : 1100;
    AllocateRing(mainRing, count);
    AllocateRing(msu1Ring, count + count / 2);
    CrvSetSDSPOutputRing(&mainRing);
    CrvSetMSU1OutputRing(&msu1Ring);
    CrvUpdateSoundRatios();
    soundDeviceOpened = CrvOpenSoundDevice();
    return soundDeviceOpened;
}

void CrvSampleRingRead(SampleRing &ring, int16_t *dst, int count)
{
    if (count <= 0 || !ring.buffer)
        return;
    // At ratio 1 the values are copied as they are, but only when the whole count is held;
    // otherwise nothing is written.
    if (ring.ratio == 1.0f) {
        if (CrvSampleRingHeld(ring) < count)
            return;
        for (int i = 0; i < count; i++) {
            dst[i] = ring.buffer[ring.readIndex];
            ring.readIndex = ring.readIndex + 1 == ring.size ? 0 : ring.readIndex + 1;
        }
        return;
    }
    // Whole frames only, so an odd request never writes past it.
    int frames = count & ~1;
    int i = 0;
    while (i < frames) {
        if (CrvSampleRingHeld(ring) < 2)
            return;
        // Each input frame yields output frames until the position passes 1; at ratio 0.5 that is
        // about two per input frame.
        while (ring.position <= 1.0f && i < frames) {
            HermiteWeights w = Weights(ring.position);
            dst[i] = Hermite(ring.historyLeft, w);
            dst[i + 1] = Hermite(ring.historyRight, w);
            i += 2;
            ring.position += ring.ratio;
        }
        if (ring.position > 1.0f) {
            Shift(ring.historyLeft, ring.buffer[ring.readIndex]);
            // readIndex is always even and the size even, so readIndex + 1 stays inside the
            // buffer.
            Shift(ring.historyRight, ring.buffer[ring.readIndex + 1]);
            ring.position -= 1.0f;
            ring.readIndex += 2;
            if (ring.readIndex >= ring.size)
                ring.readIndex -= ring.size;
        }
    }
}

int CrvCountOutputSamples()
{
    int32_t v = Deliverable(mainRing);
    if (CoreSettings.MSU1)
        v = std::min(v, Deliverable(msu1Ring));
    return v;
}

void CrvEmptySampleRings()
{
    CrvEmptySampleRing(mainRing);
    if (CoreSettings.MSU1)
        CrvEmptySampleRing(msu1Ring);
}

bool CrvMixOutputSamples(int16_t *dst, int count)
{
    if (count <= 0)
        return true;
    // Buffered samples are dropped as well, so they are not played once mute ends.
    if (CoreSettings.Mute) {
        std::memset(dst, 0, sizeof(int16_t) * static_cast<size_t>(count));
        CrvEmptySampleRings();
        return true;
    }
    // A short ring gives silence and false, and nothing is read, so its samples are still there
    // for the next call.
    if (Deliverable(mainRing) < count) {
        std::memset(dst, 0, sizeof(int16_t) * static_cast<size_t>(count));
        return false;
    }
    CrvSampleRingRead(mainRing, dst, count);
    if (CoreSettings.MSU1) {
        if (msu1MixBuffer.size() < static_cast<size_t>(count))
            msu1MixBuffer.resize(static_cast<size_t>(count), 0);
        CrvSampleRingRead(msu1Ring, msu1MixBuffer.data(), count);
        for (int i = 0; i < count; i++)
            dst[i] = static_cast<int16_t>(std::clamp(dst[i] + msu1MixBuffer[i], -32768, 32767));
    }
    return true;
}

void CrvAdjustSoundRate(int free, int total)
{
    int32_t limit = static_cast<int32_t>(std::min<uint32_t>(CoreSettings.DynamicRateLimit, kMaxRateLimit));
    if (total > 0) {
        // A free space reported outside the buffer would push the factor
        // past its limit (to 0 or below) and 2 x free past int range.
        int64_t room = std::clamp<int64_t>(free, 0, total);
        // With total 1000 and limit 5: free 500 gives 1.0, free 0 gives 1.005, and free 1000 gives
        // 0.995.
        APUClock.dynamicRateFactor = 1.0 + static_cast<double>((total - 2 * room) * limit) /
                                               static_cast<double>(static_cast<int64_t>(total) * 1000);
    } else {
        APUClock.dynamicRateFactor = 1.0;
    }
    CrvUpdateSoundRatios();
}

// clear() keeps the vector's capacity.
void CrvClearMSU1MixBuffer() { msu1MixBuffer.clear(); }
