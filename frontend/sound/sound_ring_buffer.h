// The ring between the emulation thread (the only writer) and the sound
// library's callback thread (the only reader); no lock on either side.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

class SoundRingBuffer {
public:
    // The smallest buffer length the sound settings offer; lengths of 0 or
    // less mean this.
    static constexpr int kMinBufferMs = 16;
    // The most values a ring holds: a second of 192 kHz stereo.
    static constexpr int kMaxValues = 192000 * 2;

    // Sizes the ring (never below one stereo frame of headroom) and empties
    // it. Call only while neither thread uses the ring.
    void resize(int values);
    int size() const { return static_cast<int>(values.size()); }

    // Two values always stay free, so equal indices mean empty.
    int used() const;
    int spaceFree() const;
    // Low 32 bits the free values, high 32 bits the ring size.
    uint64_t bufferLevel() const;

    // All n values or none: false when n is more than the free space.
    bool push(const int16_t *source, int n);
    // n values when that many are queued; otherwise nothing.
    void pop(int16_t *destination, int n);

    // The drivers' write: a block that does not fit is cut to the largest
    // even count within half the free space and the rest dropped. Counts are
    // kept even so that left and right never swap. False only for a ring
    // that was never sized.
    bool write(const int16_t *source, int count);
    // What an on-demand callback gets: up to n values (even), no padding.
    // Returns the values given.
    int popAvailable(int16_t *destination, int n);
    // What a callback that must fill its whole buffer gets: silence first,
    // the queued values last.
    void fillWithLeadingSilence(int16_t *destination, int n);

private:
    std::atomic<int> writeIndex = 0;
    std::atomic<int> readIndex = 0;
    std::vector<int16_t> values;
};
