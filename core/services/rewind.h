// Rewind: the newest snapshot kept whole and, for every older one, the 32-bit
// words in which it differs from its successor, as XOR values in a ring of
// fixed size whose oldest sets are overwritten when it is full.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class RewindBuffer {
public:
    RewindBuffer() = default;
    RewindBuffer(const RewindBuffer &) = delete;
    RewindBuffer &operator=(const RewindBuffer &) = delete;

    // A ring of about `wantedBytes` (the nearer power of two, a tie taking
    // the smaller); false, and not ready, when that is not above the size of
    // a snapshot of the running machine. The history starts empty.
    bool setup(uint64_t wantedBytes);
    // Measures the snapshot again (a movie that starts makes snapshots
    // larger) and starts an empty history with the same wanted size.
    bool remeasure();
    // 1 when a snapshot was taken, 0 when the ring is not ready.
    int record();
    // 0 when nothing older is kept or the ring is not ready; otherwise the
    // result of loading the restored snapshot. Rewinding goes on only while
    // this returns 1.
    int stepBack();
    void release();

    bool ready() const { return ready_; }
    uint64_t entries() const { return entries_; }
    uint64_t snapshotSize() const { return size_; }

private:
    void startHistory();
    int prime();

    std::vector<uint64_t> ring_;
    std::vector<uint32_t> current_;
    std::vector<uint32_t> scratch_;
    uint64_t entries_ = 0;
    uint64_t mask_ = 0;
    uint64_t head_ = 0;
    uint64_t tail_ = 0;
    uint64_t words_ = 0;
    uint64_t size_ = 0;
    uint64_t wanted_ = 0;
    bool ready_ = false;
    bool fresh_ = false;
    bool primed_ = false;  // current_ holds a snapshot
};

// The core's one ring.
extern RewindBuffer RewindRing;
