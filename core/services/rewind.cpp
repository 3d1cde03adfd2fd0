// The rewind ring: records compare each new snapshot with the one before
// word by word and keep only the differences; a step back undoes the newest
// set of differences and loads the result.
#include "services/rewind.h"

#include "services/snapshot_files.h"

RewindBuffer RewindRing;

void RewindBuffer::startHistory()
{
    head_ = 1;
    tail_ = 0;
    fresh_ = false;
}

bool RewindBuffer::setup(uint64_t wanted)
{
    release();
    wanted_ = wanted;
    size_ = CrvMeasureStateSize();
    words_ = (size_ + 3) / 4;
    primed_ = false;
    if (wanted <= size_)
        return false;
    startHistory();
    uint64_t c = 1;
    while (c < wanted)
        c <<= 1;
    uint64_t bytes = c - wanted < wanted - c / 2 ? c : c / 2;
    entries_ = bytes / 8;
    mask_ = entries_ - 1;
    ring_.assign(entries_, 0);
    current_.assign(words_, 0);
    scratch_.assign(words_, 0);
    ready_ = true;
    return true;
}

bool RewindBuffer::remeasure() { return wanted_ ? setup(wanted_) : false; }

// The first record after set-up only fills current_: a set against the
// empty buffer would hold the whole snapshot and undo into nothing loadable.
int RewindBuffer::prime()
{
    CrvWriteStateToBuffer(reinterpret_cast<uint8_t *>(current_.data()), size_);
    primed_ = true;
    fresh_ = true;
    return 1;
}

int RewindBuffer::record()
{
    if (!ready_)
        return 0;
    if (!primed_)
        return prime();
    if (CrvWriteStateToBufferMeasured(reinterpret_cast<uint8_t *>(scratch_.data()), size_) > size_) {
        // The snapshot outgrew the size measured at set-up; a cut one would
        // never load. Start over at the new size.
        return remeasure() ? prime() : 0;
    }

    ring_[head_] = 0;
    head_ = (head_ + 1) & mask_;
    bool met = head_ == tail_;
    uint64_t written = 1;
    for (uint64_t i = 0; i < words_; i++) {
        uint32_t difference = current_[i] ^ scratch_[i];
        if (difference) {
            ring_[head_] = i << 32 | difference;
            head_ = (head_ + 1) & mask_;
            met = met || head_ == tail_;
            written++;
        }
    }
    current_.swap(scratch_);
    fresh_ = true;
    if (!met)
        return 1;
    if (written >= entries_) {
        // This one set overwrote every marker: nothing older survives.
        startHistory();
        fresh_ = true;
        return 1;
    }
    // The ring ran over the oldest sets: the oldest complete one now begins
    // at the first marker ahead (this set's own marker at the latest).
    uint64_t at = head_;
    for (uint64_t n = 0; n < entries_ && ring_[at] != 0; n++)
        at = (at + 1) & mask_;
    tail_ = at;
    return 1;
}

int RewindBuffer::stepBack()
{
    if (!ready_)
        return 0;
    if (fresh_) {
        fresh_ = false;
    } else {
        uint64_t i = (head_ - 1) & mask_;
        head_ = i;
        if (i == tail_) {
            head_ = (i + 1) & mask_;
            return 0;
        }
        for (uint64_t n = 0; ring_[i] != 0; n++) {
            if (n >= entries_) {
                startHistory();
                return 0;
            }
            current_[ring_[i] >> 32] ^= static_cast<uint32_t>(ring_[i]);
            i = (i - 1) & mask_;
            head_ = i;
        }
        if (i == tail_)
            head_ = (tail_ + 1) & mask_;
    }
    return CrvReadStateFromBuffer(reinterpret_cast<const uint8_t *>(current_.data()), size_);
}

void RewindBuffer::release()
{
    ready_ = false;
    std::vector<uint64_t>().swap(ring_);
    std::vector<uint32_t>().swap(current_);
    std::vector<uint32_t>().swap(scratch_);
    entries_ = mask_ = 0;
}

// The host's calls on the one ring.
bool CrvSetUpRewind(uint64_t bytes) { return RewindRing.setup(bytes); }

int CrvRecordRewind() { return RewindRing.record(); }

int CrvRewindStep() { return RewindRing.stepBack(); }
