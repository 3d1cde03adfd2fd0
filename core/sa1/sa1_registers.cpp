// The SA-1 register page as both processors see it: control and interrupt
// flags, the ROM bank and BW-RAM window registers that rewrite the block
// maps, the arithmetic unit and the variable-length bit reader.
#include "memory/map_builders.h"
#include "sa1/sa1.h"
#include "sa1/sa1_internal.h"

namespace {

constexpr uint32_t kMegabyte = 0x100000;

inline uint8_t *RegisterPage() { return Memory.RegisterFile; }

// Writes to $2200 + n (n < 64) seen by the main CPU or the SA-1's intake:
// control, interrupts, the timer, banks and windows, the DMA starts
// (CrvRunSA1Ahead stops after one). The arithmetic unit, character
// conversion and the bit reader stay with the SA-1.
constexpr uint64_t kTimerRegisters = 0x3Full << 0x10;
constexpr uint64_t kSeenOutside = 0xFFFull | kTimerRegisters | (0x1Full << 0x20) | (3ull << 0x36);

// ROM offset of `offset` within one part of the image, mirrored into it the
// way the map builders mirror.
uint32_t ROMOffset(bool sub_cartridge, uint32_t offset)
{
    const MultiCartInfo &mc = Memory.MultiCart;
    if (mc.Kind != 5)
        return CrvMirrorOffset(Memory.ImageSize, offset);
    if (sub_cartridge)
        return mc.OffsetB + CrvMirrorOffset(static_cast<uint32_t>(mc.SizeB), offset);
    return mc.OffsetA + CrvMirrorOffset(static_cast<uint32_t>(mc.SizeA), offset);
}

void MapROMBlock(uint32_t bank, uint32_t block, uint32_t rom_offset)
{
    const uint32_t index = (bank << 4) | block;
    const uint32_t start = block << 12;
    const BlockEntry e = CrvHostEntry(Memory.ROM + rom_offset, start);
    Memory.ReadBlockMap[index] = e;
    SA1.ReadMap[index] = e;
}

void WriteControl(uint8_t value)
{
    uint8_t *rf = RegisterPage();
    const uint8_t old = rf[0x2200];
    if (value & 0x80) {
        CrvRaiseSA1Interrupt(0x80);
    } else if (old & 0x20) {
        // The end of a reset hold: the SA-1 starts at its reset vector, in
        // step with the main CPU, out of any WAI or STP.
        CrvSyncSA1Timer();
        CrvSetSA1ProgramFetchBase(static_cast<uint16_t>(rf[0x2203] | (rf[0x2204] << 8)));
        SA1.WaitingForInterrupt = 0;
        SA1.Flags &= ~static_cast<uint32_t>(CPUFlagHalted);
        SA1.Cycles = 3 * CPU.Cycles;
        SA1.PrevCycles = SA1.Cycles;
    }
    if (value & 0x10)
        CrvRaiseSA1Interrupt(0x10);
    // Written by the SA-1 itself, the hold stops it after this instruction.
    if (value & 0x60)
        SA1.StepLimit = INT32_MIN;
}

// The main CPU's interrupt line from the SA-1 ($2300 bits 7 and 5).
void WriteMainInterruptEnable(uint8_t value)
{
    uint8_t *rf = RegisterPage();
    const uint8_t changed = value ^ rf[0x2201];
    for (uint8_t bit : {uint8_t{0x80}, uint8_t{0x20}}) {
        if ((changed & bit) && (value & rf[0x2300] & bit)) {
            rf[0x2202] &= static_cast<uint8_t>(~bit);
            CPU.IRQExternal = 1;
        }
    }
}

void WriteMainInterruptClear(uint8_t value)
{
    uint8_t *rf = RegisterPage();
    rf[0x2300] &= static_cast<uint8_t>(~(value & 0xA0));
    // The line stays up only for a source that is still pending and
    // enabled: a flag the main CPU never enabled must not hold it.
    if (!(rf[0x2300] & rf[0x2201] & 0xA0))
        CPU.IRQExternal = 0;
}

void WriteMainControl(uint8_t value)
{
    uint8_t *rf = RegisterPage();
    if (value & 0x80) {
        rf[0x2300] |= 0x80;
        if (rf[0x2201] & 0x80) {
            rf[0x2202] &= 0x7F;
            CPU.IRQExternal = 1;
        }
    }
}

void WriteSA1InterruptEnable(uint8_t value)
{
    uint8_t *rf = RegisterPage();
    const uint8_t changed = value ^ rf[0x220A];
    for (uint8_t bit = 0x80; bit >= 0x10; bit >>= 1)
        if ((changed & bit) && (value & rf[0x2301] & bit))
            rf[0x220B] &= static_cast<uint8_t>(~bit);
}

void RunArithmetic()
{
    const int64_t a = static_cast<int16_t>(SA1.op1);
    switch (SA1.arithmetic_op) {
    case 0:
        SA1.sum = static_cast<uint64_t>(a * static_cast<int16_t>(SA1.op2));
        SA1.op2 = 0;
        break;
    case 1:
        if (SA1.op2 == 0) {
            SA1.sum = 0;
        } else {
            // op1 signed, op2 unsigned: the floor quotient and a remainder
            // in 0 .. op2 - 1.
            const uint32_t dividend = static_cast<uint32_t>(SA1.op2) * 0x10000u + static_cast<uint32_t>(a);
            const uint32_t quotient = dividend / SA1.op2;
            const uint32_t remainder = dividend % SA1.op2;
            const uint32_t result = (remainder << 16) | (quotient & 0xFFFF);
            SA1.sum = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(result)));
        }
        SA1.op1 = 0;
        SA1.op2 = 0;
        break;
    case 2:
    case 3: {
        const uint64_t t = static_cast<uint64_t>(a * static_cast<int16_t>(SA1.op2)) + SA1.sum;
        SA1.overflow = (t >> 40) != 0;
        SA1.sum = t & 0xFFFFFFFFFFull;
        SA1.op2 = 0;
        break;
    }
    default: break;
    }
}

uint8_t ReadCounterLatch(uint16_t address)
{
    if (address == 0x2302) {
        CrvSyncSA1Timer();
        SA1.HCounterLatch = static_cast<int16_t>(SA1.HCounter / 4);
        SA1.VCounterLatch = SA1.VCounter;
    }
    switch (address) {
    case 0x2302: return static_cast<uint8_t>(SA1.HCounterLatch);
    case 0x2303: return static_cast<uint8_t>(static_cast<uint16_t>(SA1.HCounterLatch) >> 8);
    case 0x2304: return static_cast<uint8_t>(SA1.VCounterLatch);
    default: return static_cast<uint8_t>(SA1.VCounterLatch >> 8);
    }
}

}  // namespace

void CrvApplySA1ROMBank(int r, uint8_t v)
{
    const bool kind5 = Memory.MultiCart.Kind == 5;
    // Upper area: sixteen 64 KB banks from $C0 + 16r.
    const uint32_t upper = v & 7;
    const bool upper_sub = kind5 && upper >= 4;
    const uint32_t upper_mb = upper_sub ? upper - 4 : upper;
    for (uint32_t i = 0; i < 16; i++)
        for (uint32_t block = 0; block < 16; block++)
            MapROMBlock(0xC0 + 16 * r + i, block,
                        ROMOffset(upper_sub, upper_mb * kMegabyte + i * 0x10000 + (block << 12)));

    // Lower area: thirty-two 32 KB banks at $8000, selected by the value
    // only while its bit 7 is set.
    static constexpr uint32_t kLowerFirstBank[4] = {0x00, 0x20, 0x80, 0xA0};
    const uint32_t s = (v & 0x80) ? v : static_cast<uint32_t>(r);
    const bool lower_sub = kind5 && (v & 0x04);
    const uint32_t lower_mb = lower_sub ? (s & 3) : (s & 7);
    for (uint32_t k = 0; k < 32; k++)
        for (uint32_t block = 8; block < 16; block++)
            MapROMBlock(kLowerFirstBank[r] + k, block,
                        ROMOffset(lower_sub, lower_mb * kMegabyte + k * 0x8000 + ((block - 8) << 12)));
}

void CrvSetSA1BWRAMBank(uint8_t v)
{
    const BlockEntry code = (v & 0x80) ? BlkBWRAMBitmapWindow : BlkBWRAM;
    for (uint32_t bank : {0x00u, 0x80u}) {
        CrvForEachBlock(bank, bank + 0x3F, 0x6000, 0x7FFF, [code](uint32_t, uint32_t index) {
            SA1.ReadMap[index] = code;
            SA1.WriteMap[index] = code;
        });
    }
    SA1.BWRAMWindow = Memory.SRAM + ((v & 0x80) ? (v & 0x7F) * 0x800u : (v & 0x1F) * 0x2000u);
}

void CrvApplySA1MapRegisters()
{
    const uint8_t *rf = RegisterPage();
    for (int r = 0; r < 4; r++)
        CrvApplySA1ROMBank(r, rf[0x2220 + r]);
    Memory.BWRAMWindow = Memory.SRAM + (rf[0x2224] & 0x1F) * 0x2000u;
    CrvSetSA1BWRAMBank(rf[0x2225]);
}

void CrvFetchSA1VariableLengthData(bool advance, bool noLength)
{
    uint8_t *rf = RegisterPage();
    uint32_t address = rf[0x2259] | (rf[0x225A] << 8) | (static_cast<uint32_t>(rf[0x225B]) << 16);
    uint32_t n = 0;
    if (!noLength) {
        n = rf[0x2258] & 0x0F;
        if (n == 0)
            n = 16;
    }
    uint32_t p = (SA1.variable_bit_pos & 15) + n;
    if (p >= 16) {
        address += (p >> 4) * 2;
        p &= 15;
    }
    uint32_t w = 0;
    for (uint32_t i = 0; i < 4; i++) {
        const uint8_t b = CrvReadSA1Byte((address + i) & 0xFFFFFF);
        if (i == 2)
            SA1OpenBus = b;
        w |= static_cast<uint32_t>(b) << (8 * i);
    }
    w >>= p;
    rf[0x230C] = static_cast<uint8_t>(w);
    rf[0x230D] = static_cast<uint8_t>(w >> 8);
    if (advance) {
        SA1.variable_bit_pos = static_cast<uint8_t>((SA1.variable_bit_pos + n) & 15);
        rf[0x2259] = static_cast<uint8_t>(address);
        rf[0x225A] = static_cast<uint8_t>(address >> 8);
        rf[0x225B] = static_cast<uint8_t>(address >> 16);
    }
}

namespace {

// Every register but the arithmetic unit's operands.
void WriteRegister(uint8_t value, uint16_t address)
{
    if (address < 0x2200 || address > 0x22FF)
        return;
    uint8_t *rf = RegisterPage();
    const uint32_t n = address - 0x2200u;
    const uint64_t bit = n < 64 ? uint64_t{1} << n : 0;
    if (bit & kSeenOutside)
        SA1.CutAhead = 1;
    const bool timer = bit & kTimerRegisters;
    if (timer)
        CrvSyncSA1Timer();
    switch (address) {
    case 0x2200: WriteControl(value); break;
    case 0x2201: WriteMainInterruptEnable(value); break;
    case 0x2202: WriteMainInterruptClear(value); break;
    case 0x2209: WriteMainControl(value); break;
    case 0x220A: WriteSA1InterruptEnable(value); break;
    case 0x220B: rf[0x2301] &= static_cast<uint8_t>(~(value & 0xF0)); break;
    case 0x2211:
        SA1.HCounter = 0;
        SA1.VCounter = 0;
        break;
    case 0x2212:
    case 0x2213:
        rf[address] = value;
        SA1.HTimerIRQPos = static_cast<uint16_t>(rf[0x2212] | (rf[0x2213] << 8));
        break;
    case 0x2214:
    case 0x2215:
        rf[address] = value;
        SA1.VTimerIRQPos = static_cast<uint16_t>(rf[0x2214] | (rf[0x2215] << 8));
        break;
    case 0x2220:
    case 0x2221:
    case 0x2222:
    case 0x2223: CrvApplySA1ROMBank(address - 0x2220, value); break;
    case 0x2224: Memory.BWRAMWindow = Memory.SRAM + (value & 0x1F) * 0x2000u; break;
    case 0x2225:
        if (value != rf[0x2225])
            CrvSetSA1BWRAMBank(value);
        break;
    case 0x2231:
        if (value & 0x80)
            SA1.in_char_dma = 0;
        break;
    case 0x2236:
        rf[address] = value;
        if ((rf[0x2230] & 0xA4) == 0x80) {
            CrvRunSA1NormalDMA();
        } else if ((rf[0x2230] & 0xB0) == 0xB0) {
            // Type 1 waits for the main CPU's DMA; the main CPU hears of it.
            SA1.in_char_dma = 1;
            rf[0x2300] |= 0x20;
            if (rf[0x2201] & 0x20) {
                rf[0x2202] &= static_cast<uint8_t>(~0x20);
                CPU.IRQExternal = 1;
            }
        }
        break;
    case 0x2237:
        rf[address] = value;
        if ((rf[0x2230] & 0xA4) == 0x84)
            CrvRunSA1NormalDMA();
        break;
    case 0x223F: SA1.VirtualBitmapFormat = (value & 0x80) ? 2 : 4; break;
    case 0x224F:
        rf[address] = value;
        if ((rf[0x2230] & 0xB0) == 0xA0)
            CrvStepSA1CharConversion2();
        break;
    case 0x2250:
        if (value & 0x02)
            SA1.sum = 0;
        SA1.arithmetic_op = value & 3;
        break;
    case 0x2258:
        rf[address] = value;
        CrvFetchSA1VariableLengthData(true, false);
        break;
    case 0x2259:
    case 0x225A:
    case 0x225B:
        rf[address] = value;
        SA1.variable_bit_pos = 0;
        CrvFetchSA1VariableLengthData(false, true);
        break;
    default: break;
    }
    rf[address] = value;
    if (timer)
        CrvTimerSettingsChanged();
}

}  // namespace

void CrvWriteSA1Register(uint8_t value, uint16_t address)
{
    // The arithmetic unit's operands, written most of all, start nothing
    // but a product or sum and are seen by no one else: no checks for them.
    uint8_t *rf = RegisterPage();
    switch (address) {
    case 0x2251: SA1.op1 = static_cast<uint16_t>((SA1.op1 & 0xFF00) | value); break;
    case 0x2252: SA1.op1 = static_cast<uint16_t>((SA1.op1 & 0x00FF) | (value << 8)); break;
    case 0x2253: SA1.op2 = static_cast<uint16_t>((SA1.op2 & 0xFF00) | value); break;
    case 0x2254:
        SA1.op2 = static_cast<uint16_t>((SA1.op2 & 0x00FF) | (value << 8));
        rf[address] = value;
        RunArithmetic();
        return;
    default: WriteRegister(value, address); return;
    }
    rf[address] = value;
}

uint8_t CrvReadSA1Register(uint16_t address)
{
    uint8_t *rf = RegisterPage();
    switch (address) {
    case 0x2300: return static_cast<uint8_t>((rf[0x2209] & 0x5F) | (rf[0x2300] & 0xA0));
    case 0x2301: return static_cast<uint8_t>((rf[0x2301] & 0xF0) | (rf[0x2200] & 0x0F));
    case 0x2302:
    case 0x2303:
    case 0x2304:
    case 0x2305: return ReadCounterLatch(address);
    case 0x2306:
    case 0x2307:
    case 0x2308:
    case 0x2309:
    case 0x230A: return static_cast<uint8_t>(SA1.sum >> (8 * (address - 0x2306)));
    case 0x230B: return SA1.overflow ? 0x80 : 0;
    case 0x230D: {
        const uint8_t v = rf[0x230D];
        if (rf[0x2258] & 0x80)
            CrvFetchSA1VariableLengthData(true, false);
        return v;
    }
    case 0x230E: return 0x23;
    default: return rf[address];
    }
}
