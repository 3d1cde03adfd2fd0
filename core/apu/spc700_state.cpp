// SPC700 record: start-up allocation, power-on and soft reset, the SPC700
// section of the sound block, and the SPC dump image.
#include <cstdlib>
#include <cstring>

#include "apu/sdsp.h"
#include "apu/spc700.h"
#include "apu/spc700_internal.h"
#include "bridge/hooks.h"
#include "memory/byte_order.h"

// The one SPC700 record the core runs; the SPC dump writer reads this same instance.
SMPState SMP;

// Idempotent: a second call returns true at once without allocating. On success the 64 KiB of RAM
// start zeroed and the exit handler is registered. If allocation fails it returns false and both
// RAM pointers stay null.
bool CrvAllocSMPRAM()
{
    if (SMP.ram)
        return true;
    SMP.ram = static_cast<uint8_t *>(std::calloc(65536, 1));
    if (!SMP.ram)
        return false;
    // The S-DSP reads the same RAM, also before its first power-on.
    SDSP.ram = SMP.ram;
    std::atexit(CrvFreeSMPMemory);
    return true;
}

// Nulls both pointers after the free, so a later CrvAllocSMPRAM allocates afresh instead of
// returning true for freed memory.
void CrvFreeSMPMemory()
{
    std::free(SMP.ram);
    SMP.ram = nullptr;
    SDSP.ram = nullptr;
}

// The RAM exists from static start-up on.
[[maybe_unused]] static const bool smpRAMReady = CrvAllocSMPRAM();

// Needs s.ram allocated, as the RAM is wiped first. Keeps clockCounter and the timer targets,
// which only power-on clears. PC starts at $FFC0, 64 bytes below the top of the address space,
// matching the 64 bytes of CrvSMPBootROM. Z is set and every other flag is clear.
void CrvSoftResetSMP(SMPState &s)
{
    std::memset(s.ram, 0, 65536);
    s.opcode = 0;
    s.cycleStep = 0;
    s.PC = 0xFFC0;
    s.SP = 0xEF;
    s.A = s.Y = s.X = 0;
    s.N = s.V = s.P = s.B = s.H = s.I = s.C = 0;
    s.Z = 1;
    s.bootROMEnabled = 1;
    s.dspAddress = s.regF8 = s.regF9 = 0;
    for (SMPTimer &t : s.timers) {
        t.enabled = 0;
        t.stage = 0;
        t.counter = 0;
        t.output = 0;
    }
}

// The soft reset runs first; the two extra clears then cover the state it leaves alone.
void CrvPowerOnSMP(SMPState &s)
{
    CrvSoftResetSMP(s);
    s.clockCounter = 0;
    for (SMPTimer &t : s.timers)
        t.target = 0;
}

namespace {

// Index of each 4-byte little-endian word stored after the 64 KiB RAM copy. The flags take slots
// 8-15, the three timers 5 slots each (20-34) and scratch 35-40, so SlotCount 41 gives 164 bytes.
enum Slot {
    SlotClock = 0,
    SlotOpcode,
    SlotStep,
    SlotPC,
    SlotSP,
    SlotA,
    SlotX,
    SlotY,
    SlotFlags,  // N V P B H I Z C, 8 slots
    SlotBootROM = 16,
    SlotDSPAddress,
    SlotF8,
    SlotF9,
    SlotTimers = 20,   // per timer: enabled, target, stage, counter, output
    SlotScratch = 35,  // 6 slots
    SlotCount = 41,
};
// Fails the build if kSMPSectionSize drifts from this layout: 65536 + 41 * 4 = 65700 bytes.
static_assert(65536 + SlotCount * 4 == kSMPSectionSize);

// Slot offsets count from the section start: SlotTimers (20) sits at 65536 + 80 = 65616.
void PutSlot(uint8_t *base, int slot, uint32_t v) { CrvStoreLE32(base + 65536 + slot * 4, v); }
uint32_t GetSlot(const uint8_t *base, int slot) { return CrvLoadLE32(base + 65536 + slot * 4); }

}  // namespace

// pos needs kSMPSectionSize bytes, and the returned pointer is where the next section starts.
// Every field is widened to a 32-bit word; the clock counter is stored as its uint32_t conversion.
uint8_t *CrvSaveSMPState(const SMPState &s, uint8_t *pos)
{
    std::memcpy(pos, s.ram, 65536);
    PutSlot(pos, SlotClock, static_cast<uint32_t>(s.clockCounter));
    PutSlot(pos, SlotOpcode, s.opcode);
    PutSlot(pos, SlotStep, s.cycleStep);
    PutSlot(pos, SlotPC, s.PC);
    PutSlot(pos, SlotSP, s.SP);
    PutSlot(pos, SlotA, s.A);
    PutSlot(pos, SlotX, s.X);
    PutSlot(pos, SlotY, s.Y);
    const uint8_t flags[8] = {s.N, s.V, s.P, s.B, s.H, s.I, s.Z, s.C};
    for (int i = 0; i < 8; i++)
        PutSlot(pos, SlotFlags + i, flags[i]);
    PutSlot(pos, SlotBootROM, s.bootROMEnabled);
    PutSlot(pos, SlotDSPAddress, s.dspAddress);
    PutSlot(pos, SlotF8, s.regF8);
    PutSlot(pos, SlotF9, s.regF9);
    for (int n = 0; n < 3; n++) {
        const SMPTimer &t = s.timers[n];
        const uint8_t fields[5] = {t.enabled, t.target, t.stage, t.counter, t.output};
        for (int i = 0; i < 5; i++)
            PutSlot(pos, SlotTimers + n * 5 + i, fields[i]);
    }
    for (int i = 0; i < 6; i++)
        PutSlot(pos, SlotScratch + i, s.scratch[i]);
    return pos + kSMPSectionSize;
}

// Validates a section without touching any state. reason gets null on success, otherwise the text
// of the first failing check. Only the clock, opcode, step and the three byte registers are
// range-checked; other slots are narrowed by the loader's casts.
bool CrvCheckSMPState(const uint8_t *pos, size_t available, const char **reason)
{
    const char *why = nullptr;
    if (!pos || available < kSMPSectionSize) {
        why = "the SPC700 section is truncated";
    } else {
        int32_t clock = static_cast<int32_t>(GetSlot(pos, SlotClock));
        uint32_t opcode = GetSlot(pos, SlotOpcode);
        // Step 0 always passes; any other step must be below the opcode's pass count. For a count
        // of 3, steps 1 and 2 pass and 3 is refused; for a count of 0, every nonzero step is
        // refused.
        uint32_t step = GetSlot(pos, SlotStep);
        // The clock word is read back as signed, so a stored 0xFFFFFFFF is checked as -1 against
        // the symmetric limit.
        if (clock < -kSMPClockLimit || clock > kSMPClockLimit)
            why = "the SPC700 clock counter is out of range";
        else if (opcode > 0xFF)
            why = "the SPC700 opcode is out of range";
        else if (step != 0 && step >= CrvSMPPassCount[opcode])
            why = "the SPC700 instruction step does not fit its opcode";
        else if (GetSlot(pos, SlotDSPAddress) > 0xFF || GetSlot(pos, SlotF8) > 0xFF || GetSlot(pos, SlotF9) > 0xFF)
            why = "an SPC700 register holds more than a byte";
    }
    if (reason)
        *reason = why;
    return why == nullptr;
}

// On refusal it logs the reason and returns null with s unchanged. On success it returns the start
// of the next section, as CrvSaveSMPState does. s.ram must already exist.
const uint8_t *CrvLoadSMPState(SMPState &s, const uint8_t *pos, size_t available)
{
    const char *reason = nullptr;
    if (!CrvCheckSMPState(pos, available, &reason)) {
        CrvLog("SPC700 state refused: %s\n", reason);
        return nullptr;
    }
    std::memcpy(s.ram, pos, 65536);
    s.clockCounter = static_cast<int32_t>(GetSlot(pos, SlotClock));
    s.opcode = GetSlot(pos, SlotOpcode);
    s.cycleStep = GetSlot(pos, SlotStep);
    s.PC = static_cast<uint16_t>(GetSlot(pos, SlotPC));
    s.SP = static_cast<uint8_t>(GetSlot(pos, SlotSP));
    s.A = static_cast<uint8_t>(GetSlot(pos, SlotA));
    s.X = static_cast<uint8_t>(GetSlot(pos, SlotX));
    s.Y = static_cast<uint8_t>(GetSlot(pos, SlotY));
    // Same flag order as the save (N V P B H I Z C); any nonzero word loads as 1.
    uint8_t *flags[8] = {&s.N, &s.V, &s.P, &s.B, &s.H, &s.I, &s.Z, &s.C};
    for (int i = 0; i < 8; i++)
        *flags[i] = GetSlot(pos, SlotFlags + i) != 0;
    s.bootROMEnabled = GetSlot(pos, SlotBootROM) != 0;
    s.dspAddress = GetSlot(pos, SlotDSPAddress);
    s.regF8 = GetSlot(pos, SlotF8);
    s.regF9 = GetSlot(pos, SlotF9);
    for (int n = 0; n < 3; n++) {
        SMPTimer &t = s.timers[n];
        int base = SlotTimers + n * 5;
        t.enabled = GetSlot(pos, base) != 0;
        // The casts keep the low byte only: a stored 0x1234 loads as 0x34.
        t.target = static_cast<uint8_t>(GetSlot(pos, base + 1));
        t.stage = static_cast<uint8_t>(GetSlot(pos, base + 2));
        t.counter = static_cast<uint8_t>(GetSlot(pos, base + 3));
        t.output = static_cast<uint8_t>(GetSlot(pos, base + 4));
    }
    for (int i = 0; i < 6; i++)
        s.scratch[i] = static_cast<uint16_t>(GetSlot(pos, SlotScratch + i));
    return pos + kSMPSectionSize;
}

// out must hold kSPCImageSize bytes and is zeroed first. Header and registers fill the first 256
// bytes, then RAM at 256, S-DSP registers at 65792 (256 + 65536) and the boot ROM at 65984.
void CrvBuildSPCImage(SMPState &s, uint8_t *out)
{
    static const char kMagic[] = "SNES-SPC700 Sound File Data v0.30";
    static_assert(sizeof kMagic - 1 == 33);
    std::memset(out, 0, kSPCImageSize);
    std::memcpy(out, kMagic, 33);
    out[33] = 26;
    out[34] = 26;
    out[35] = 27;  // no ID666 tag
    out[36] = 30;  // minor version
    // PC is little-endian: $FFC0 becomes $C0 at offset 37 and $FF at 38.
    out[37] = static_cast<uint8_t>(s.PC);
    out[38] = static_cast<uint8_t>(s.PC >> 8);
    out[39] = s.A;
    out[40] = s.X;
    out[41] = s.Y;
    // The separate flag fields are packed into one status byte here.
    out[42] = CrvSMPPackPSW(s);
    out[43] = s.SP;

    uint8_t *ram = out + 256;
    std::memcpy(ram, s.ram, 65536);
    // The I/O bytes as the SPC700 would read them ($F3 brings the S-DSP up
    // to date). The timer outputs are read without clearing them: a dump
    // must not change the running game, or movies and netplay would desync.
    for (uint16_t a = 0xF2; a <= 0xF9; a++)
        ram[a] = CrvReadSMPRegister(s, a);
    // Only the low four bits of each timer output go to $FD-$FF.
    for (int n = 0; n < 3; n++)
        ram[0xFD + n] = s.timers[n].output & 15;

    // Called before the 128 visible S-DSP registers are copied, so the copy sees whatever this
    // call settles.
    CrvPaySDSPClockDebt();
    std::memcpy(out + 65792, SDSP.visibleRegs, 128);
    std::memcpy(out + 65984, CrvSMPBootROM, 64);
}
