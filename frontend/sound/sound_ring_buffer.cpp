/*
 * push advances only writeIndex and pop only readIndex, each with a release store that the acquire
 * loads in used() pair with, so the copied values are seen before the index that covers them.
 * write, popAvailable and fillWithLeadingSilence sit on top of these for the drivers, keeping
 * counts even and choosing between cutting a block, partial delivery and padding with silence.
 */
#include "sound_ring_buffer.h"

#include <algorithm>
#include <cstring>

void SoundRingBuffer::resize(int count)
{
    // At least 4 values: the 2 always kept free plus one stereo frame.
    values.assign(static_cast<size_t>(std::max(count, 4)), 0);
    writeIndex.store(0, std::memory_order_relaxed);
    readIndex.store(0, std::memory_order_relaxed);
}

int SoundRingBuffer::used() const
{
    const int s = size();
    if (s == 0)
        return 0;
    int w = writeIndex.load(std::memory_order_acquire);
    int r = readIndex.load(std::memory_order_acquire);
    // Size 8, write at 2, read at 6: (2 - 6 + 8) % 8 = 4 values queued.
    return (w - r + s) % s;
}

int SoundRingBuffer::spaceFree() const
{
    if (values.empty())
        return 0;
    return size() - used() - 2;
}

uint64_t SoundRingBuffer::bufferLevel() const
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(size())) << 32) | static_cast<uint32_t>(spaceFree());
}

bool SoundRingBuffer::push(const int16_t *source, int n)
{
    if (n <= 0)
        return true;
    if (n > spaceFree())
        return false;
    const int s = size();
    // Only this thread stores the write index.
    const int w = writeIndex.load(std::memory_order_relaxed);
    const int first = std::min(n, s - w);
    std::memcpy(values.data() + w, source, static_cast<size_t>(first) * sizeof(int16_t));
    // Without wrap-around this second copy moves zero values.
    std::memcpy(values.data(), source + first, static_cast<size_t>(n - first) * sizeof(int16_t));
    writeIndex.store((w + n) % s, std::memory_order_release);
    return true;
}

void SoundRingBuffer::pop(int16_t *destination, int n)
{
    if (n <= 0 || n > used())
        return;
    const int s = size();
    const int r = readIndex.load(std::memory_order_relaxed);
    const int first = std::min(n, s - r);
    std::memcpy(destination, values.data() + r, static_cast<size_t>(first) * sizeof(int16_t));
    std::memcpy(destination + first, values.data(), static_cast<size_t>(n - first) * sizeof(int16_t));
    readIndex.store((r + n) % s, std::memory_order_release);
}

bool SoundRingBuffer::write(const int16_t *source, int count)
{
    if (values.empty())
        return false;
    count &= ~1;
    if (push(source, count))
        return true;
    // A block of 100 values with 30 free becomes 15, made even to 14; the other 86 are dropped.
    return push(source, (spaceFree() / 2) & ~1);
}

int SoundRingBuffer::popAvailable(int16_t *destination, int n)
{
    n = std::min(n & ~1, used());
    pop(destination, n);
    return std::max(n, 0);
}

void SoundRingBuffer::fillWithLeadingSilence(int16_t *destination, int n)
{
    const int available = std::min(used(), n);
    // n of 8 with 6 queued: 2 zeros, then the 6 values.
    std::fill(destination, destination + (n - available), int16_t{0});
    pop(destination + (n - available), available);
}
