// The chime played when an achievement unlocks: a short WAVE recording in
// the program's resources, mixed into the game's own sound on its way to
// the active sound driver, so that starting it never waits for anything.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class UnlockSound {
public:
    // Decodes a mono or stereo WAVE file of 32-bit float or 16-bit integer
    // samples; false (and no sound) for anything else.
    bool load(const std::vector<uint8_t> &wave);
    // The chime of the resources.
    bool loadResource();
    bool isLoaded() const { return !samples.empty(); }
    int sourceRate() const { return rate; }
    size_t sourceLength() const { return samples.size(); }

    // From any thread: (re)start the chime from its beginning.
    void play() { position.store(0); }
    bool isPlaying() const { return position.load() < kIdle; }

    // On the thread that feeds the driver: adds the chime to `count`
    // interleaved stereo 16-bit values played at `outputRate`.
    void mix(int16_t *values, int count, int outputRate);

private:
    static constexpr int64_t kIdle = INT64_MAX;
    std::vector<float> samples;
    int rate = 44100;
    // Position in the chime, in output frames times the source rate; kIdle
    // while silent.
    std::atomic<int64_t> position = kIdle;
};
