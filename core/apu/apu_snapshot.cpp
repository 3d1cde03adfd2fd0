// The "SND" block of save states: the SPC700 section, the S-DSP's saved
// form and the catch-up state, in the current layout and the older ones.
// Damaged blocks are refused whole before anything is changed.
#include <cstring>
#include <vector>

#include "apu/apu.h"
#include "apu/apu_output.h"
#include "apu/apu_records.h"
#include "apu/sdsp.h"
#include "apu/spc700.h"
#include "bridge/hooks.h"
#include "cpu/cpu_state.h"
#include "memory/byte_order.h"

namespace {

constexpr size_t kSDSPOffset = kSMPSectionSize;  // 65,700
constexpr size_t kClockOffset = 66342;
constexpr size_t kClockEnd = 66358;
// Blocks of versions 8 to 11: the clock fields stood here, and the S-DSP's
// register copy as the SPC700 reads them (bytes 513-640 of its section)
// was not yet kept apart from the working registers.
constexpr size_t kOldClockOffset = 66214;
constexpr size_t kSDSPRegisterCount = 128;
constexpr size_t kVisibleRegistersOffset = kSDSPOffset + 513;
static_assert(kVisibleRegistersOffset == 66213);
static_assert(kSDSPOffset + kSDSPSavedSize == kClockOffset);

}  // namespace

void CrvSaveAPUState(uint8_t *block)
{
    // Saved as a full catch-up at the line end would have left it.
    CrvPayDeferredSDSPClocks();
    uint8_t *p = CrvSaveSMPState(SMP, block);
    p = CrvSaveSDSPState(p);
    CrvStoreLE32(block + kClockOffset, static_cast<uint32_t>(APUClock.referenceCycle));
    CrvStoreLE32(block + kClockOffset + 4, APUClock.cycleRemainder);
    CrvStoreLE32(block + kClockOffset + 8, static_cast<uint32_t>(APUClock.dspClockDebt));
    std::memcpy(block + kClockOffset + 12, APUClock.inputPorts, 4);
    std::memset(block + kClockEnd, 0, kAPUStateSize - kClockEnd);
}

bool CrvCheckAPUState(const uint8_t *block, size_t size, const char **reason)
{
    const char *why = nullptr;
    if (!block || size < kClockEnd) {
        why = "the sound block is truncated";
    } else if (!CrvCheckSMPState(block, size, &why)) {
    } else if (!CrvCheckSDSPState(block + kSDSPOffset, kClockOffset - kSDSPOffset, &why)) {
    } else {
        int32_t debt = static_cast<int32_t>(CrvLoadLE32(block + kClockOffset + 8));
        if (debt < -kSMPClockLimit || debt > kSMPClockLimit)
            why = "the S-DSP clock debt is out of range";
    }
    if (reason)
        *reason = why;
    return why == nullptr;
}

bool CrvLoadAPUState(const uint8_t *block, size_t size)
{
    const char *reason = nullptr;
    if (!CrvCheckAPUState(block, size, &reason)) {
        CrvLog("Sound state refused: %s\n", reason);
        return false;
    }
    APUClock.dspClocksDeferred = 0;  // before the S-DSP's echo watch is formed
    CrvLoadSMPState(SMP, block, size);
    CrvLoadSDSPState(block + kSDSPOffset, kClockOffset - kSDSPOffset);
    APUClock.referenceCycle = static_cast<int32_t>(CrvLoadLE32(block + kClockOffset));
    APUClock.cycleRemainder = CrvLoadLE32(block + kClockOffset + 4);
    APUClock.dspClockDebt = static_cast<int32_t>(CrvLoadLE32(block + kClockOffset + 8));
    std::memcpy(APUClock.inputPorts, block + kClockOffset + 12, 4);
    CrvReapplySoundChannelMask();
    return true;
}

uint32_t CrvSMPClocksSince(int32_t cycles, int32_t referenceCycle, uint32_t remainder)
{
    return ((static_cast<uint32_t>(cycles) - static_cast<uint32_t>(referenceCycle)) * APUClock.ratioNumerator +
            remainder) /
           APUClock.ratioDenominator;
}

bool CrvConvertAPUSnapshotBlock(const uint8_t *block, size_t size, int version, std::vector<uint8_t> &out)
{
    if (!block || size < kClockEnd)
        return false;
    out.assign(block, block + size);
    if (version >= kAPUStateVersion)
        return true;
    // The clock fields move up, and the S-DSP's SPC700-visible register
    // copy becomes a copy of its working registers.
    std::memmove(out.data() + kClockOffset, out.data() + kOldClockOffset, kClockEnd - kClockOffset);
    std::memmove(out.data() + kVisibleRegistersOffset, out.data() + kSDSPOffset, kSDSPRegisterCount);
    return true;
}

bool CrvCheckAPUSnapshotBlock(const uint8_t *block, size_t size, int version, uint32_t elapsed, const char **reason)
{
    if (version < 8)
        return CrvCheckOldAPUState(block, size, elapsed, reason);
    std::vector<uint8_t> converted;
    if (!CrvConvertAPUSnapshotBlock(block, size, version, converted)) {
        if (reason)
            *reason = "the sound block is truncated";
        return false;
    }
    return CrvCheckAPUState(converted.data(), converted.size(), reason);
}

bool CrvLoadAPUSnapshotBlock(const uint8_t *block, size_t size, int version)
{
    if (version >= kAPUStateVersion)
        return CrvLoadAPUState(block, size);
    if (version >= 8) {
        CrvLog("Adjusting old APU snapshot (snapshot version %d, current is %d)\n", version, kAPUStateVersion);
        std::vector<uint8_t> converted;
        if (!CrvConvertAPUSnapshotBlock(block, size, version, converted)) {
            CrvLog("Sound state refused: the sound block is truncated\n");
            return false;
        }
        return CrvLoadAPUState(converted.data(), converted.size());
    }
    CrvLog("Loading an old APU snapshot (snapshot version %d, current is %d)\n", version, kAPUStateVersion);
    return CrvLoadOldAPUState(block, size);
}

// --- The older layout (snapshot versions 7 and below), read in sequence ---

struct StateCopier {
    void (*copy)(void *user, void *destination, size_t length);
    void *user;
};

// A byte cursor that never reads past its end: what is missing reads as 0
// and marks the cursor.
struct ByteCursor {
    const uint8_t *position;
    const uint8_t *end;
    bool overrun;
};

void CrvCopyFromCursor(void *user, void *destination, size_t length)
{
    ByteCursor &c = *static_cast<ByteCursor *>(user);
    size_t left = static_cast<size_t>(c.end - c.position);
    size_t n = length < left ? length : left;
    std::memcpy(destination, c.position, n);
    std::memset(static_cast<uint8_t *>(destination) + n, 0, length - n);
    c.position += n;
    if (n < length)
        c.overrun = true;
}

void CrvCopierCopy(StateCopier &copier, void *destination, size_t length)
{
    copier.copy(copier.user, destination, length);
}

uint16_t CrvCopierCopyInt(StateCopier &copier, uint16_t value, size_t length)
{
    uint8_t buffer[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    copier.copy(copier.user, buffer, length);
    return static_cast<uint16_t>(buffer[0] | buffer[1] << 8);
}

void CrvCopierSkipExtra(StateCopier &copier)
{
    static uint8_t scratch[64];
    uint8_t count = static_cast<uint8_t>(CrvCopierCopyInt(copier, 0, 1));
    for (size_t left = count; left > 0;) {
        size_t n = left < sizeof scratch ? left : sizeof scratch;
        copier.copy(copier.user, scratch, n);
        left -= n;
    }
}

namespace {

constexpr int64_t kOldTimerLength[3] = {128, 128, 16};

// The older layout's fields, read in their order.
struct OldAPUState {
    const uint8_t *ram;
    uint8_t regs1[16], regs2[16];
    uint16_t pc;
    uint8_t a, x, y, psw, sp;
    uint16_t smpTime, dspTime;
    const uint8_t *dsp, *dspEnd;
    struct {
        uint16_t next;
        uint8_t divider, counter;
    } timers[3];
    uint8_t clock[8];
    // Derived from the time elapsed since the catch-up point.
    int64_t clockCounter;
    int64_t stages[3];
};

// Reads the layout and checks it for `elapsed` SPC700 clocks since the
// catch-up point in force when it is applied.
bool ParseOldAPUState(const uint8_t *block, size_t size, uint32_t elapsed, OldAPUState &o, const char **reason)
{
    const char *why = nullptr;
    ByteCursor cursor{block, block ? block + size : block, false};
    StateCopier copier{CrvCopyFromCursor, &cursor};
    o.ram = cursor.position;
    if (size < 65536) {
        cursor.position = cursor.end;
        cursor.overrun = true;
    } else {
        cursor.position += 65536;
    }
    CrvCopierCopy(copier, o.regs1, 16);
    CrvCopierCopy(copier, o.regs2, 16);
    o.pc = CrvCopierCopyInt(copier, 0, 2);
    o.a = static_cast<uint8_t>(CrvCopierCopyInt(copier, 0, 1));
    o.x = static_cast<uint8_t>(CrvCopierCopyInt(copier, 0, 1));
    o.y = static_cast<uint8_t>(CrvCopierCopyInt(copier, 0, 1));
    o.psw = static_cast<uint8_t>(CrvCopierCopyInt(copier, 0, 1));
    o.sp = static_cast<uint8_t>(CrvCopierCopyInt(copier, 0, 1));
    CrvCopierSkipExtra(copier);
    o.smpTime = CrvCopierCopyInt(copier, 0, 2);
    o.dspTime = CrvCopierCopyInt(copier, 0, 2);

    o.dsp = cursor.position;
    o.dspEnd = nullptr;
    if (cursor.overrun || !CrvCheckSDSPState(o.dsp, static_cast<size_t>(cursor.end - o.dsp), &why, &o.dspEnd)) {
        if (!why)
            why = "the sound block is truncated";
    } else {
        cursor.position = o.dspEnd;
        for (auto &t : o.timers) {
            t.next = CrvCopierCopyInt(copier, 0, 2);
            t.divider = static_cast<uint8_t>(CrvCopierCopyInt(copier, 0, 1));
            t.counter = static_cast<uint8_t>(CrvCopierCopyInt(copier, 0, 1));
            CrvCopierSkipExtra(copier);
        }
        CrvCopierSkipExtra(copier);
        CrvCopierCopy(copier, o.clock, 8);
        if (cursor.overrun)
            why = "the sound block is truncated";
    }
    if (!why) {
        // The same bounds as the current layout's clock counter and debt.
        o.clockCounter = static_cast<int64_t>(o.smpTime) - static_cast<int64_t>(elapsed);
        // (The S-DSP debt, minus a 16-bit time, is always within its bound.)
        if (o.clockCounter < -kSMPClockLimit || o.clockCounter > kSMPClockLimit)
            why = "the SPC700 clock counter is out of range";
        // A prescaler stage that would wrap its byte says the timer's next
        // tick lies nowhere near the saved time.
        for (int n = 0; n < 3 && !why; n++) {
            int64_t length = kOldTimerLength[n];
            o.stages[n] = length - (static_cast<int64_t>(o.timers[n].next) - static_cast<int64_t>(elapsed)) / length;
            if (o.stages[n] < 0 || o.stages[n] > 255)
                why = "an SPC700 timer stage is out of range";
        }
    }
    if (reason)
        *reason = why;
    return why == nullptr;
}

}  // namespace

bool CrvCheckOldAPUState(const uint8_t *block, size_t size, uint32_t elapsed, const char **reason)
{
    OldAPUState o;
    return ParseOldAPUState(block, size, elapsed, o, reason);
}

bool CrvLoadOldAPUState(const uint8_t *block, size_t size)
{
    // SPC700 clocks of the time since the catch-up point in force now.
    uint32_t t = CrvSMPClocksSince(CPU.Cycles, APUClock.referenceCycle, APUClock.cycleRemainder);
    OldAPUState o;
    const char *reason = nullptr;
    if (!ParseOldAPUState(block, size, t, o, &reason)) {
        CrvLog("Sound state refused: %s\n", reason);
        return false;
    }

    std::memcpy(SMP.ram, o.ram, 65536);
    SMP.clockCounter = static_cast<int32_t>(o.clockCounter);
    APUClock.dspClockDebt = -static_cast<int32_t>(o.dspTime);
    APUClock.dspClocksDeferred = 0;  // before the S-DSP's echo watch is formed
    CrvLoadSDSPState(o.dsp, static_cast<size_t>(o.dspEnd - o.dsp));
    uint8_t control = o.regs1[1];
    for (int n = 0; n < 3; n++) {
        SMPTimer &timer = SMP.timers[n];
        timer.stage = static_cast<uint8_t>(o.stages[n]);
        timer.counter = o.timers[n].divider;
        timer.output = o.timers[n].counter;
        timer.enabled = (control >> n) & 1;
        timer.target = o.regs1[10 + n];
    }
    SMP.opcode = 0;
    SMP.cycleStep = 0;
    SMP.PC = o.pc;
    SMP.SP = o.sp;
    SMP.A = o.a;
    SMP.X = o.x;
    SMP.Y = o.y;
    uint8_t *flags[8] = {&SMP.C, &SMP.Z, &SMP.I, &SMP.H, &SMP.B, &SMP.P, &SMP.V, &SMP.N};
    for (int k = 0; k < 8; k++)
        *flags[k] = (o.psw >> k) & 1;
    SMP.bootROMEnabled = control >> 7;
    SMP.dspAddress = o.regs1[2];
    SMP.regF8 = o.regs2[8];
    SMP.regF9 = o.regs2[9];
    std::memset(SMP.scratch, 0, sizeof SMP.scratch);
    APUClock.referenceCycle = static_cast<int32_t>(CrvLoadLE32(o.clock));
    APUClock.cycleRemainder = CrvLoadLE32(o.clock + 4);
    std::memcpy(APUClock.inputPorts, o.regs2 + 4, 4);
    CrvReapplySoundChannelMask();
    return true;
}
