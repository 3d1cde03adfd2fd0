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
static_assert(kSDSPOffset + kSDSPSavedSize == kClockOffset);

}  // namespace

void CrvSaveAPUState(uint8_t *block)
{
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
    CrvLoadSMPState(SMP, block, size);
    CrvLoadSDSPState(block + kSDSPOffset, kClockOffset - kSDSPOffset);
    APUClock.referenceCycle = static_cast<int32_t>(CrvLoadLE32(block + kClockOffset));
    APUClock.cycleRemainder = CrvLoadLE32(block + kClockOffset + 4);
    APUClock.dspClockDebt = static_cast<int32_t>(CrvLoadLE32(block + kClockOffset + 8));
    std::memcpy(APUClock.inputPorts, block + kClockOffset + 12, 4);
    CrvReapplySoundChannelMask();
    return true;
}

bool CrvLoadAPUSnapshotBlock(uint8_t *block, size_t size, int version)
{
    if (version >= kAPUStateVersion)
        return CrvLoadAPUState(block, size);
    if (version >= 8) {
        CrvLog("Adjusting old APU snapshot (snapshot version %d, current is %d)\n", version, kAPUStateVersion);
        if (!block || size < kClockEnd) {
            CrvLog("Sound state refused: the sound block is truncated\n");
            return false;
        }
        // The clock fields move up, and the S-DSP's SPC700-visible register
        // copy becomes a copy of its working registers.
        std::memmove(block + kClockOffset, block + 66214, 16);
        std::memmove(block + 66213, block + kSDSPOffset, 128);
        return CrvLoadAPUState(block, size);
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

bool CrvLoadOldAPUState(const uint8_t *block, size_t size)
{
    ByteCursor cursor{block, block ? block + size : block, false};
    StateCopier copier{CrvCopyFromCursor, &cursor};

    std::vector<uint8_t> ram(65536);
    uint8_t regs1[16], regs2[16];
    CrvCopierCopy(copier, ram.data(), ram.size());
    CrvCopierCopy(copier, regs1, 16);
    CrvCopierCopy(copier, regs2, 16);
    uint16_t pc = CrvCopierCopyInt(copier, 0, 2);
    uint8_t a = static_cast<uint8_t>(CrvCopierCopyInt(copier, 0, 1));
    uint8_t x = static_cast<uint8_t>(CrvCopierCopyInt(copier, 0, 1));
    uint8_t y = static_cast<uint8_t>(CrvCopierCopyInt(copier, 0, 1));
    uint8_t psw = static_cast<uint8_t>(CrvCopierCopyInt(copier, 0, 1));
    uint8_t sp = static_cast<uint8_t>(CrvCopierCopyInt(copier, 0, 1));
    CrvCopierSkipExtra(copier);
    uint16_t smpTime = CrvCopierCopyInt(copier, 0, 2);
    uint16_t dspTime = CrvCopierCopyInt(copier, 0, 2);

    const uint8_t *dsp = cursor.position;
    const uint8_t *dspEnd = nullptr;
    const char *reason = nullptr;
    if (cursor.overrun || !CrvCheckSDSPState(dsp, static_cast<size_t>(cursor.end - dsp), &reason, &dspEnd)) {
        CrvLog("Sound state refused: %s\n", reason ? reason : "the sound block is truncated");
        return false;
    }
    cursor.position = dspEnd;

    struct {
        uint16_t next;
        uint8_t divider, counter;
    } timers[3];
    for (auto &t : timers) {
        t.next = CrvCopierCopyInt(copier, 0, 2);
        t.divider = static_cast<uint8_t>(CrvCopierCopyInt(copier, 0, 1));
        t.counter = static_cast<uint8_t>(CrvCopierCopyInt(copier, 0, 1));
        CrvCopierSkipExtra(copier);
    }
    CrvCopierSkipExtra(copier);
    uint8_t clock[8];
    CrvCopierCopy(copier, clock, 8);
    if (cursor.overrun) {
        CrvLog("Sound state refused: the sound block is truncated\n");
        return false;
    }

    // SPC700 clocks of the time since the catch-up point in force now.
    uint32_t t = ((static_cast<uint32_t>(CPU.Cycles) - static_cast<uint32_t>(APUClock.referenceCycle)) *
                      APUClock.ratioNumerator +
                  APUClock.cycleRemainder) /
                 APUClock.ratioDenominator;

    std::memcpy(SMP.ram, ram.data(), ram.size());
    SMP.clockCounter = static_cast<int32_t>(smpTime - t);
    APUClock.dspClockDebt = -static_cast<int32_t>(dspTime);
    CrvLoadSDSPState(dsp, static_cast<size_t>(dspEnd - dsp));
    uint8_t control = regs1[1];
    for (int n = 0; n < 3; n++) {
        int64_t length = n < 2 ? 128 : 16;
        int64_t ahead = (static_cast<int64_t>(timers[n].next) - static_cast<int64_t>(t)) / length;
        SMPTimer &timer = SMP.timers[n];
        timer.stage = static_cast<uint8_t>(length - ahead);
        timer.counter = timers[n].divider;
        timer.output = timers[n].counter;
        timer.enabled = (control >> n) & 1;
        timer.target = regs1[10 + n];
    }
    SMP.opcode = 0;
    SMP.cycleStep = 0;
    SMP.PC = pc;
    SMP.SP = sp;
    SMP.A = a;
    SMP.X = x;
    SMP.Y = y;
    uint8_t *flags[8] = {&SMP.C, &SMP.Z, &SMP.I, &SMP.H, &SMP.B, &SMP.P, &SMP.V, &SMP.N};
    for (int k = 0; k < 8; k++)
        *flags[k] = (psw >> k) & 1;
    SMP.bootROMEnabled = control >> 7;
    SMP.dspAddress = regs1[2];
    SMP.regF8 = regs2[8];
    SMP.regF9 = regs2[9];
    std::memset(SMP.scratch, 0, sizeof SMP.scratch);
    APUClock.referenceCycle = static_cast<int32_t>(CrvLoadLE32(clock));
    APUClock.cycleRemainder = CrvLoadLE32(clock + 4);
    std::memcpy(APUClock.inputPorts, regs2 + 4, 4);
    CrvReapplySoundChannelMask();
    return true;
}
