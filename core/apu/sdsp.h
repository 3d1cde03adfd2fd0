// The S-DSP: its record and the operations the SPC700 and the APU glue use.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "apu/apu_records.h"

struct SampleRing;

enum EnvelopeMode : int32_t {
    EnvelopeRelease = 0,
    EnvelopeAttack = 1,
    EnvelopeDecay = 2,
    EnvelopeSustain = 3,
};

struct SDSPVoice {
    int32_t brrSamples[24];  // last 12 decoded samples, each also at i + 12
    int32_t brrWritePos;
    int32_t samplePos;  // $1000 = one sample
    int32_t blockAddress;
    int32_t blockOffset;
    int32_t voiceRegs;  // index of this voice's 16 registers in regs
    int32_t voiceBit;
    int32_t keyOnDelay;
    EnvelopeMode envelopeMode;
    int32_t envelope;
    int32_t envelopeRaw;
    uint8_t envxValue;
    int32_t voiceIndex;
};

struct SDSPState {
    uint32_t voiceEnableMask;
    uint32_t keyOnDumpArmed;
    void (*keyOnCallback)();
    SampleRing *outputRing;
    uint8_t regs[128];
    int32_t echoHistory[16][2];
    int32_t echoHistoryPos;
    int32_t sampleToggle;
    int32_t latchedKeyOn;
    int32_t noiseState;
    int32_t rateCounter;
    int32_t echoPosition;
    int32_t echoSize;
    int32_t clockPhase;
    int32_t pendingKeyOn;
    uint8_t endxLatch;
    uint8_t envxLatch;
    uint8_t outxLatch;
    int32_t pmonLatch;
    int32_t nonLatch;
    int32_t eonLatch;
    int32_t dirLatch;
    int32_t koffLatch;
    int32_t brrNextAddress;
    int32_t adsr1Latch;
    int32_t brrHeader;
    int32_t brrByte;
    int32_t srcnLatch;
    int32_t esaLatch;
    int32_t flgLatch;
    int32_t dirEntryAddress;
    int32_t pitch;
    int32_t voiceOutput;
    int32_t loopedBits;
    int32_t echoAddress;
    int32_t mainSum[2];
    int32_t echoSum[2];
    int32_t echoInput[2];
    SDSPVoice voices[8];
    uint8_t *ram;
    uint8_t echoBuffer[65536];
    uint8_t visibleRegs[128];  // the registers as the SPC700 reads them
};
static_assert(std::is_trivially_copyable_v<SDSPState>);

extern SDSPState SDSP;

// Runs the chip for a number of clocks (at least 1) of its 32-clock schedule.
void CrvRunSDSP(SDSPState &state, int32_t clocks);

void CrvPowerOnSDSP();
void CrvSoftResetSDSP();
// Bit n lets voice n reach the left sums, bit n + 8 the right ones.
void CrvSetSDSPVoiceMask(uint32_t mask);
void CrvArmSDSPKeyOnDump();
void CrvSetSDSPKeyOnCallback(void (*callback)());
void CrvSetSDSPOutputRing(SampleRing *ring);

constexpr size_t kSDSPSavedSize = 642;  // when no extra bytes follow

// Writes the saved form (and puts the live state into that form); returns
// the advanced position.
uint8_t *CrvSaveSDSPState(uint8_t *position);
// Checks a saved form within `available` bytes without applying it; *end
// (when given) receives the position past it.
bool CrvCheckSDSPState(const uint8_t *position, size_t available, const char **reason, const uint8_t **end = nullptr);
// Reads it back; null (and the chip untouched) when it is short or damaged.
const uint8_t *CrvLoadSDSPState(const uint8_t *position, size_t available);

// The S-DSP side of the SPC700's $F3 accesses (address = the $F2 byte).
uint8_t CrvReadSDSPRegister(uint32_t address);
void CrvWriteSDSPRegister(uint32_t address, uint8_t value);

// Brings the S-DSP up to the SPC700's time: the debt is taken and cleared
// before the run, so a catch-up asked for from inside the run finds nothing.
inline void CrvPaySDSPClockDebt()
{
    int32_t debt = APUClock.dspClockDebt;
    if (debt > 0) {
        APUClock.dspClockDebt = 0;
        APUClock.dspClocksDeferred = 0;
        CrvRunSDSP(SDSP, debt);
    }
}

// The line end's catch-up: the S-DSP runs up to the SPC700's time but for
// the clocks after the last sample start that reach no output (phases 0 to
// 26, which write no RAM and give no sample). Those stay owed and deferred,
// so the next run starts at a sample's start and runs whole samples. They
// only read RAM and registers, and nothing changes those before they run:
// a DSP register access pays the debt, and the SPC700's next RAM write runs
// the deferred clocks first (CrvOrderSDSPDeferred).
void CrvPaySDSPClockDebtToLastOutput();

// SPC700 RAM the voices may read before the S-DSP next runs: how many
// watched spans cover each byte (kept from the spans themselves, so it is
// formed again, never saved).
struct SDSPWatchSpan {
    uint16_t base;
    uint16_t size;  // bytes from base on, wrapping at 64 KB
};
constexpr int kSDSPWatchSpansPerVoice = 7;
constexpr int kSDSPWatchSpans = 9 * kSDSPWatchSpansPerVoice;  // the voices', then the latches'
// What a voice's spans were formed from.
struct SDSPWatchKey {
    int32_t block;  // -1 while its reads do not matter
    uint32_t entry;
    uint32_t nextEntry;  // 0x10000 when DIR is not changing
    uint8_t flags;       // 0 not watched, 1 watched, 2 watched with a key-on
};
struct SDSPReadWatchState {
    SDSPWatchSpan spans[kSDSPWatchSpans];
    SDSPWatchKey keys[8];
    bool watching;    // some voice's reads matter
    bool ramChanged;  // a watched byte was written: the spans' RAM words are read again
    bool stale;       // to be recomputed before the SPC700's next write
    bool latchesWatched;
    int32_t latchClocks;  // S-DSP clocks for which the latches' spans are watched
    uint8_t count[65536];
};
extern SDSPReadWatchState SDSPReadWatch;

// The most clocks the SPC700 runs ahead of the S-DSP before the debt is
// paid: few enough that no voice can pass more than one block boundary
// (a voice decodes once a sample and a block takes four decodes), which is
// as far as the read watch looks.
constexpr int32_t kSDSPReadWatchReach = 96;
// A sample and the reach: by then every latch was taken again.
constexpr int32_t kSDSPLatchClocks = 32 + kSDSPReadWatchReach;

// Recomputes the read watch from the voices, latches, registers and the
// directory in RAM. It goes stale at every run, every write of a register
// it depends on (pitch, SRCN, KON, PMON, DIR) and every state load, and is
// recomputed before the SPC700's next write: only writes consult it.
void CrvUpdateSDSPReadWatch();
inline void CrvMarkSDSPReadWatchStale() { SDSPReadWatch.stale = true; }
// Whether a voice's reads are watched, the watch brought up to date.
inline bool CrvSDSPReadsWatched()
{
    if (SDSPReadWatch.stale)
        CrvUpdateSDSPReadWatch();
    return SDSPReadWatch.watching;
}

[[gnu::cold, gnu::noinline]] void CrvPaySDSPClockDebtForVoiceRead();

// Before an SPC700 write: a byte a voice may read by now is read as it was
// at the S-DSP's clock.
[[gnu::always_inline]] inline void CrvOrderSDSPVoiceRead(uint16_t address)
{
    if (SDSPReadWatch.count[address] != 0) [[unlikely]]
        CrvPaySDSPClockDebtForVoiceRead();
}

// Runs the deferred clocks (if any): the S-DSP is then where a full
// catch-up at the line end would have left it.
[[gnu::cold, gnu::noinline]] void CrvPayDeferredSDSPClocks();

// The deferred clocks run and the read watch recomputed, out of line.
[[gnu::cold, gnu::noinline]] void CrvPrepareSDSPForWrite();

// Before the SPC700 writes RAM: clocks a line end deferred read RAM as it
// was then, and the read watch must be current.
[[gnu::always_inline]] inline void CrvOrderSDSPDeferred()
{
    if ((APUClock.dspClocksDeferred != 0) | SDSPReadWatch.stale) [[unlikely]]
        CrvPrepareSDSPForWrite();
}

// Recomputes the echo watch of APUClock from the chip's latches and
// registers; done after every run and every change of FLG, ESA or EDL.
void CrvUpdateSDSPEchoWatch();

// Pays the debt, out of line: the SPC700's accesses only rarely need it.
[[gnu::cold, gnu::noinline]] void CrvPaySDSPClockDebtForEcho();

// The echo writes RAM on the S-DSP's own clock, which runs behind: before
// the SPC700 touches a byte the echo may have written by now, the chip
// catches up, so the two see each other's writes in clock order.
[[gnu::always_inline]] inline void CrvOrderSDSPEcho(uint16_t address)
{
    if (static_cast<uint16_t>(address - APUClock.echoWatchBase) < APUClock.echoWatchSize) [[unlikely]]
        CrvPaySDSPClockDebtForEcho();
}
