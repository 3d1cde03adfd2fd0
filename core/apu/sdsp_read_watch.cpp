// The voices' RAM reads ordered with the SPC700's writes: the bytes a voice
// may read before the S-DSP next runs are marked, and an SPC700 write to a
// marked byte has the S-DSP catch up first, so it reads what the SPC700
// had written by its own clock.
#include "apu/apu_records.h"
#include "apu/sdsp_internal.h"

SDSPReadWatchState SDSPReadWatch;

namespace {

constexpr int kBRRBlockSize = 9;

inline uint16_t RAMWord(const uint8_t *ram, uint32_t address)
{
    return static_cast<uint16_t>(ram[address & 0xFFFF] | ram[(address + 1) & 0xFFFF] << 8);
}

void Mark(SDSPWatchSpan span, int step)
{
    uint8_t *count = SDSPReadWatch.count;
    for (uint32_t k = 0; k < span.size; k++) {
        uint8_t &c = count[(span.base + k) & 0xFFFF];
        c = static_cast<uint8_t>(c + step);
    }
}

inline void Set(int slot, uint32_t base, uint16_t size)
{
    const SDSPWatchSpan span{static_cast<uint16_t>(size ? base : 0), size};
    SDSPWatchSpan &old = SDSPReadWatch.spans[slot];
    if (old.base == span.base && old.size == span.size)
        return;
    Mark(old, -1);
    Mark(span, 1);
    old = span;
}

// A directory entry (start and loop address), the block its loop address
// names and, when the voice may key on, the block of its start address.
inline void SetEntry(int slot, const uint8_t *ram, uint32_t entry, bool keying, bool used)
{
    if (!used) {
        Set(slot, 0, 0);
        Set(slot + 1, 0, 0);
        Set(slot + 2, 0, 0);
        return;
    }
    entry &= 0xFFFF;
    Set(slot, entry, 4);
    Set(slot + 1, RAMWord(ram, entry + 2), kBRRBlockSize);
    Set(slot + 2, keying ? RAMWord(ram, entry) : 0, keying ? kBRRBlockSize : 0);
}

// What a voice reads matters while it sounds or may be keyed on (its
// header can silence it) or when it decodes: a silent voice does so only
// once its position passes $4000, which its pitch (or pitch modulation, with
// the previous voice's output) brings within the watch's four samples.
bool VoiceReadsMatter(const SDSPState &d, const SDSPVoice &voice, int v, bool keying)
{
    if (keying || (voice.envelope | (voice.envelopeMode ^ EnvelopeRelease)) != 0 ||
        ((d.pmonLatch | d.regs[RegPMON]) >> v) & 1)
        return true;
    const int32_t pitch = d.regs[v * 16 + RegPitchL] | (d.regs[v * 16 + RegPitchH] & 0x3F) << 8;
    return (voice.samplePos & 0x7FFF) + 4 * pitch >= 0x4000;
}

}  // namespace

// Within the clocks the SPC700 may owe the S-DSP (kSDSPReadWatchReach), a
// voice decodes at most four times and so moves on by one block at most:
// its current block and the next one, its directory entry (at the latched
// DIR and, after a DIR write, at the new one) with the block at the loop
// address and, while a key-on may start it, the block at the start address.
// The latches of the entry, next address and SRCN a stage 2 or 4 may still
// use belong to the voice the schedule is at; they hold what the voices'
// spans cover but for a sample after an SRCN write or a caught write.
void CrvUpdateSDSPReadWatch()
{
    const SDSPState &d = SDSP;
    const uint8_t *ram = d.ram;
    if (!ram)
        return;
    SDSPReadWatchState &w = SDSPReadWatch;
    w.stale = false;
    // The spans of a voice follow from its block, entries and flags, and
    // from RAM words in its watched entries: those change only by a write
    // the watch caught (which marks RAM changed) or by the echo.
    const bool ramChanged = w.ramChanged;
    w.ramChanged = false;
    const uint32_t dirLatched = static_cast<uint32_t>(d.dirLatch & 0xFF) * 256;
    const uint32_t dirNext = static_cast<uint32_t>(d.regs[RegDIR]) * 256;
    const uint32_t keyOns = static_cast<uint32_t>(d.pendingKeyOn | d.latchedKeyOn);
    bool anyKeying = false;
    bool anyReads = false;
    for (int v = 0; v < 8; v++) {
        const SDSPVoice &voice = d.voices[v];
        const bool keying = ((keyOns >> v) & 1) || voice.keyOnDelay != 0;
        const bool reads = VoiceReadsMatter(d, voice, v, keying);
        SDSPWatchKey &old = w.keys[v];
        if (!reads) {
            if (old.flags == 0)
                continue;  // nothing watched, nothing to watch
            old = SDSPWatchKey{};
            const int slot = v * kSDSPWatchSpansPerVoice;
            for (int k = 0; k < kSDSPWatchSpansPerVoice; k++)
                Set(slot + k, 0, 0);
            continue;
        }
        anyKeying |= keying;
        anyReads = true;
        const uint32_t srcn = static_cast<uint32_t>(d.regs[v * 16 + RegSRCN]) * 4;
        const bool twoDirs = dirNext != dirLatched;
        const SDSPWatchKey key{voice.blockAddress, dirLatched + srcn, twoDirs ? dirNext + srcn : 0x10000u,
                               static_cast<uint8_t>(1 + keying)};
        if (!ramChanged && old.block == key.block && old.entry == key.entry && old.nextEntry == key.nextEntry &&
            old.flags == key.flags)
            continue;
        old = key;
        const int slot = v * kSDSPWatchSpansPerVoice;
        Set(slot, static_cast<uint32_t>(voice.blockAddress), 2 * kBRRBlockSize);
        SetEntry(slot + 1, ram, dirLatched + srcn, keying, true);
        SetEntry(slot + 4, ram, dirNext + srcn, keying, twoDirs);
    }
    // The latches differ from what the voices' own spans cover only for a
    // sample after an SRCN write or a write the watch caught.
    const bool latches = anyReads && w.latchClocks > 0;
    if (latches || w.latchesWatched) {
        constexpr int shared = 8 * kSDSPWatchSpansPerVoice;
        SetEntry(shared, ram, static_cast<uint32_t>(d.dirEntryAddress), anyKeying, latches);
        SetEntry(shared + 3, ram, dirLatched + static_cast<uint32_t>(d.srcnLatch & 0xFF) * 4, anyKeying, latches);
        Set(shared + 6, static_cast<uint32_t>(d.brrNextAddress), latches ? kBRRBlockSize : 0);
        w.latchesWatched = latches;
    }
    w.watching = anyReads;
}

void CrvPaySDSPClockDebtForVoiceRead()
{
    CrvPaySDSPClockDebt();
    SDSPReadWatch.ramChanged = true;  // the write that follows lands in a watched span
    SDSPReadWatch.latchClocks = kSDSPLatchClocks;
}

void CrvPrepareSDSPForWrite()
{
    CrvPayDeferredSDSPClocks();
    if (SDSPReadWatch.stale)
        CrvUpdateSDSPReadWatch();
}
