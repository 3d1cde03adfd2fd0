// SPC7110 registers: decompression start and data port, the direct
// data-ROM port, multiply and divide, the data-ROM slices of $D0-$FF and
// the battery-RAM switch.
#include "chips/spc7110.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "bridge/core_settings.h"
#include "chips/chip_hooks.h"
#include "chips/rtc_clock.h"
#include "cpu/cpu_state.h"
#include "memory/memmap.h"

// The one chip instance; its decompressor is a member, and SPC7110Decoder names that same object
// so DMA reads and $4800 reads drain one shared ring.
SPC7110Chip SPC7110;
SPC7110Decompressor &SPC7110Decoder = SPC7110.decomp;

namespace {

// One megabyte: both where the data ROM starts in the image and the size of each $D0-$FF slice.
constexpr uint32_t kMegabyte = 0x100000;

// The 24-bit data pointer, $4811 lowest and $4813 highest; for example 0x34, 0x12, 0x05 give
// 0x051234.
uint32_t Pointer() { return SPC7110.r4811 | (SPC7110.r4812 << 8) | (SPC7110.r4813 << 16); }

// Only the low 24 bits are kept, so a pointer stepped past 0xFFFFFF, or below zero, wraps within
// 24 bits.
void SetPointer(uint32_t p)
{
    SPC7110.r4811 = static_cast<uint8_t>(p);
    SPC7110.r4812 = static_cast<uint8_t>(p >> 8);
    SPC7110.r4813 = static_cast<uint8_t>(p >> 16);
}

uint16_t Offset() { return static_cast<uint16_t>(SPC7110.r4814 | (SPC7110.r4815 << 8)); }

// Keeps the low 16 bits, so the offset wraps at 0x10000.
void SetOffset(uint32_t o)
{
    SPC7110.r4814 = static_cast<uint8_t>(o);
    SPC7110.r4815 = static_cast<uint8_t>(o >> 8);
}

// The offset as $4818 bit 3 reads it.
int32_t SignedOffset()
{
    // For example, offset 0xFFFF counts as -1 when bit 3 is set and as 65535 when it is clear.
    uint16_t o = Offset();
    return (SPC7110.r4818 & 0x08) ? static_cast<int16_t>(o) : o;
}

// A data-ROM address: 24 bits of the sum, then modulo D.
uint8_t DataROMAt(int64_t address) { return CrvReadSPC7110DataByte(static_cast<uint32_t>(address) & 0xFFFFFF); }

// Maps a slice register to an image offset: the low 3 bits pick a 1 MB slice, wrapped modulo D,
// then 1 MB is added to skip the program ROM. With D = 3 MB, slice 4 gives 4 MB % 3 MB = 1 MB, so
// 2 MB. With D = 0, every slice maps to 1 MB.
uint32_t SliceOffset(uint8_t slice)
{
    uint32_t d = CrvSPC7110DataROMSize();
    return kMegabyte + (d ? ((slice & 7u) * kMegabyte) % d : 0);
}

// Runs on a write to $4806. $4801-$4803 give a directory base and $4804 an index, selecting a
// 4-byte entry: a mode byte, then a 24-bit big-endian data-ROM offset. The 16-bit count in
// $4805/$4806 is shifted left by the mode, so mode 2 with count 3 discards 12 bytes before the
// first read.
void StartDecompression()
{
    uint32_t d = CrvSPC7110DataROMSize();
    uint32_t base = SPC7110.r4801 | (SPC7110.r4802 << 8) | (SPC7110.r4803 << 16);
    uint32_t entry = base + SPC7110.r4804 * 4u;
    // The entry is wrapped here; its three following bytes wrap on their own inside
    // CrvReadSPC7110DataByte.
    if (d)
        entry %= d;
    uint32_t mode = CrvReadSPC7110DataByte(entry);
    uint32_t offset = (CrvReadSPC7110DataByte(entry + 1) << 16) | (CrvReadSPC7110DataByte(entry + 2) << 8) |
                      CrvReadSPC7110DataByte(entry + 3);
    uint32_t skip = static_cast<uint32_t>((SPC7110.r4806 << 8) | SPC7110.r4805) << (mode & 31);
    SPC7110.decomp.init(mode, offset, skip);
    // Bit 7 of $480C is set only after init, including the skipped bytes, has finished; reading
    // $480C clears it.
    SPC7110.r480c = 0x80;
}

// Runs once both offset bytes have been written since the last $4818 write. It acts only when bit
// 1 is set and bit 4 is clear. Bits 5-6 choose the kind: 1 adds the low offset byte, 2 adds the
// whole offset, each signed when bit 3 is set; kinds 0 and 3 leave the pointer alone. For example,
// $4818 = 0x22 is kind 1, and $4814 = 0xFF then adds 255.
void AdjustPointer()
{
    if ((SPC7110.r4818 & 0x12) != 0x02)
        return;
    bool is_signed = SPC7110.r4818 & 0x08;
    switch ((SPC7110.r4818 >> 5) & 3) {
    case 1: {
        int32_t o = is_signed ? static_cast<int8_t>(SPC7110.r4814) : SPC7110.r4814;
        SetPointer(static_cast<uint32_t>(static_cast<int32_t>(Pointer()) + o));
        break;
    }
    case 2: SetPointer(static_cast<uint32_t>(static_cast<int32_t>(Pointer()) + SignedOffset())); break;
    default: break;
    }
}

// Runs on a write to $4825: 16 by 16 bits, signed when bit 0 of $482E is set. Signed 0xFFFF × 2 is
// -2, stored as 0xFFFFFFFE; unsigned it is 0x1FFFE. The 32-bit result goes to $4828-$482B, lowest
// byte first.
void Multiply()
{
    uint16_t a = static_cast<uint16_t>(SPC7110.r4820 | (SPC7110.r4821 << 8));
    uint16_t b = static_cast<uint16_t>(SPC7110.r4824 | (SPC7110.r4825 << 8));
    uint32_t product =
        (SPC7110.r482e & 1)
            ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(a)) * static_cast<int16_t>(b))
            : static_cast<uint32_t>(a) * b;
    SPC7110.r4828 = static_cast<uint8_t>(product);
    SPC7110.r4829 = static_cast<uint8_t>(product >> 8);
    SPC7110.r482a = static_cast<uint8_t>(product >> 16);
    SPC7110.r482b = static_cast<uint8_t>(product >> 24);
    SPC7110.r482f = 0x80;
}

// Runs on a write to $4827: the 32-bit $4820-$4823 is divided by the 16-bit $4826/$4827. A zero
// divisor gives quotient 0 and the dividend's low 16 bits as remainder. Signed division truncates
// toward zero, so -7 / 2 gives quotient 0xFFFFFFFD and remainder 0xFFFF.
void Divide()
{
    uint32_t n =
        SPC7110.r4820 | (SPC7110.r4821 << 8) | (SPC7110.r4822 << 16) | (static_cast<uint32_t>(SPC7110.r4823) << 24);
    uint16_t v = static_cast<uint16_t>(SPC7110.r4826 | (SPC7110.r4827 << 8));
    uint32_t quotient;
    uint16_t remainder;
    if (v == 0) {
        quotient = 0;
        remainder = static_cast<uint16_t>(n);
    } else if (SPC7110.r482e & 1) {
        int32_t sn = static_cast<int32_t>(n);
        int32_t sv = static_cast<int16_t>(v);
        // This pair is tested before dividing because INT32_MIN / -1 overflows int32_t, which is
        // undefined in C++.
        if (sn == INT32_MIN && sv == -1) {
            // The quotient does not fit: it keeps the dividend, nothing remains.
            quotient = 0x80000000u;
            remainder = 0;
        } else {
            quotient = static_cast<uint32_t>(sn / sv);
            remainder = static_cast<uint16_t>(sn % sv);
        }
    } else {
        quotient = n / v;
        remainder = static_cast<uint16_t>(n % v);
    }
    SPC7110.r4828 = static_cast<uint8_t>(quotient);
    SPC7110.r4829 = static_cast<uint8_t>(quotient >> 8);
    SPC7110.r482a = static_cast<uint8_t>(quotient >> 16);
    SPC7110.r482b = static_cast<uint8_t>(quotient >> 24);
    SPC7110.r482c = static_cast<uint8_t>(remainder);
    SPC7110.r482d = static_cast<uint8_t>(remainder >> 8);
    SPC7110.r482f = 0x80;
}

// $4810: the byte at the pointer (plus the offset in offset mode), then a
// step of the pointer or the offset.
uint8_t ReadDataPort()
{
    // The port stays silent (0) until all three pointer bytes have been written (r481x == 7).
    if (SPC7110.r481x != 7)
        return 0;
    uint8_t mode = SPC7110.r4818;
    int64_t p = Pointer();
    int32_t o = SignedOffset();
    uint8_t byte = DataROMAt((mode & 0x02) ? p + o : p);
    // In offset mode (bit 1), the read uses pointer + offset and then adds 1 to the offset; the
    // pointer is not changed.
    if (mode & 0x02) {
        SetOffset(static_cast<uint32_t>(o + 1));
        return byte;
    }
    int32_t step = 1;
    // Without bit 0 the step is 1. With bit 0 it comes from $4816/$4817, signed by bit 2; for
    // example, mode 0x01 with a step of 0x0010 advances the pointer by 16 on each read.
    if (mode & 0x01) {
        uint16_t s = static_cast<uint16_t>(SPC7110.r4816 | (SPC7110.r4817 << 8));
        step = (mode & 0x04) ? static_cast<int16_t>(s) : s;
    }
    // Bit 4 sends the step to the offset instead of the pointer.
    if (mode & 0x10)
        SetOffset(static_cast<uint32_t>(o + step));
    else
        SetPointer(static_cast<uint32_t>(p + step));
    return byte;
}

// $481A: the byte at pointer + offset; kind 11 moves a register by the offset.
uint8_t ReadDataPortWithOffset()
{
    if (SPC7110.r481x != 7)
        return 0;
    int64_t p = Pointer();
    int32_t o = SignedOffset();
    uint8_t byte = DataROMAt(p + o);
    // Bit 4 picks which register moves: set moves the offset, clear moves the pointer. Kinds 0-2
    // change neither register.
    if (((SPC7110.r4818 >> 5) & 3) == 3) {
        if (SPC7110.r4818 & 0x10)
            SetOffset(static_cast<uint32_t>(o + o));
        else
            SetPointer(static_cast<uint32_t>(p + o));
    }
    return byte;
}

// Returns the status and then clears bit 7, so a finished operation reads as set only once; for
// example, $482F reads 0x80 after a multiply and 0x00 after that.
uint8_t TakeStatus(uint8_t &status)
{
    uint8_t v = status;
    status &= 0x7F;
    return v;
}

// Power-on values. The slice registers $4831-$4833 become 0, 1 and 2, and each offset is computed
// from its register so the two stay consistent. The decompressor goes idle but keeps its contexts.
// The clock's protocol state is reset only on cartridges that have the clock.
void ResetRegisters()
{
    SPC7110Chip &c = SPC7110;
    c.r4801 = c.r4802 = c.r4803 = c.r4804 = c.r4805 = c.r4806 = 0;
    c.r4807 = c.r4808 = c.r4809 = c.r480a = c.r480b = c.r480c = 0;
    c.decomp.stop();
    c.r4811 = c.r4812 = c.r4813 = c.r4814 = c.r4815 = c.r4816 = c.r4817 = c.r4818 = 0;
    c.r481x = c.r4814_latch = c.r4815_latch = 0;
    c.r4820 = c.r4821 = c.r4822 = c.r4823 = c.r4824 = c.r4825 = c.r4826 = c.r4827 = 0;
    c.r4828 = c.r4829 = c.r482a = c.r482b = c.r482c = c.r482d = c.r482e = c.r482f = 0;
    c.r4830 = c.r4831 = 0;
    c.r4832 = 1;
    c.r4833 = 2;
    c.r4834 = 0;
    c.dx_offset = SliceOffset(0);
    c.ex_offset = SliceOffset(1);
    c.fx_offset = SliceOffset(2);
    c.r4840 = c.r4841 = c.r4842 = 0;
    if (CoreSettings.SPC7110RTC) {
        c.rtc_state = 0;
        c.rtc_mode = 3;
        c.rtc_index = 0;
    }
}

}  // namespace

// Most addresses only latch a value. The side effects are: $4806 starts decompression, $4811-$4813
// mark the pointer as complete, the $4814/$4815 pair adjusts the pointer, $4825 multiplies, $4827
// divides, and $4831-$4833 recompute the slice offsets. $4830 is handled by
// CrvWriteSPC7110Register, so here it falls to the default case.
void SPC7110Chip::writeRegister(uint8_t value, uint32_t address)
{
    switch (address) {
    case 0x4801: r4801 = value; break;
    case 0x4802: r4802 = value; break;
    case 0x4803: r4803 = value; break;
    case 0x4804: r4804 = value; break;
    case 0x4805: r4805 = value; break;
    case 0x4806:
        r4806 = value;
        StartDecompression();
        break;
    case 0x4807: r4807 = value; break;
    case 0x4808: r4808 = value; break;
    case 0x4809: r4809 = value; break;
    case 0x480A: r480a = value; break;
    case 0x480B: r480b = value; break;
    case 0x4811:
        r4811 = value;
        // r481x gathers bits 1, 2 and 4, reaching 7 once all three pointer bytes are in. Only a
        // reset or a load clears it.
        r481x |= 1;
        break;
    case 0x4812:
        r4812 = value;
        r481x |= 2;
        break;
    case 0x4813:
        r4813 = value;
        r481x |= 4;
        break;
    case 0x4814:
        r4814 = value;
        r4814_latch = 1;
        // The adjustment runs on whichever byte of the pair arrives second. Both latches then stay
        // set, so every later write to either byte adjusts again until $4818 is written.
        if (r4815_latch)
            AdjustPointer();
        break;
    case 0x4815:
        r4815 = value;
        r4815_latch = 1;
        if (r4814_latch)
            AdjustPointer();
        break;
    case 0x4816: r4816 = value; break;
    case 0x4817: r4817 = value; break;
    case 0x4818:
        // $4818 is ignored until the pointer is complete. Accepting it drops both latches, so a
        // fresh pair of offset writes is needed before the next adjustment.
        if (r481x == 7) {
            r4818 = value;
            r4814_latch = r4815_latch = 0;
        }
        break;
    case 0x4820: r4820 = value; break;
    case 0x4821: r4821 = value; break;
    case 0x4822: r4822 = value; break;
    case 0x4823: r4823 = value; break;
    case 0x4824: r4824 = value; break;
    case 0x4825:
        r4825 = value;
        Multiply();
        break;
    case 0x4826: r4826 = value; break;
    case 0x4827:
        r4827 = value;
        Divide();
        break;
    case 0x482E:
        // This clears the operands and results but leaves the $482F status alone.
        r4820 = r4821 = r4822 = r4823 = r4824 = r4825 = r4826 = r4827 = 0;
        r4828 = r4829 = r482a = r482b = r482c = r482d = 0;
        r482e = value;
        break;
    case 0x4831:
        r4831 = value;
        dx_offset = SliceOffset(value);
        break;
    case 0x4832:
        r4832 = value;
        ex_offset = SliceOffset(value);
        break;
    case 0x4833:
        r4833 = value;
        fx_offset = SliceOffset(value);
        break;
    case 0x4834: r4834 = value; break;
    // Reaches here only on cartridges with the clock, since CrvWriteSPC7110Register drops these
    // writes otherwise; $4842 has no write path.
    case 0x4840: CrvWriteRTC4513Select(value); break;
    case 0x4841: CrvWriteRTC4513Data(value); break;
    default: break;  // the rest is not writable
    }
}

uint8_t SPC7110Chip::readRegister(uint32_t address)
{
    switch (address) {
    // Each read counts $4809/$480A down by one, wrapping from 0 to 0xFFFF, and returns the next
    // decompressed byte, which is 0 while the decompressor is idle.
    case 0x4800: {
        uint16_t left = static_cast<uint16_t>((r4809 | (r480a << 8)) - 1);
        r4809 = static_cast<uint8_t>(left);
        r480a = static_cast<uint8_t>(left >> 8);
        return decomp.read();
    }
    case 0x4801: return r4801;
    case 0x4802: return r4802;
    case 0x4803: return r4803;
    case 0x4804: return r4804;
    case 0x4805: return r4805;
    case 0x4806: return r4806;
    case 0x4807: return r4807;
    case 0x4808: return r4808;
    case 0x4809: return r4809;
    case 0x480A: return r480a;
    case 0x480B: return r480b;
    case 0x480C: return TakeStatus(r480c);
    case 0x4810: return ReadDataPort();
    case 0x4811: return r4811;
    case 0x4812: return r4812;
    case 0x4813: return r4813;
    case 0x4814: return r4814;
    case 0x4815: return r4815;
    case 0x4816: return r4816;
    case 0x4817: return r4817;
    case 0x4818: return r4818;
    case 0x481A: return ReadDataPortWithOffset();
    case 0x4820: return r4820;
    case 0x4821: return r4821;
    case 0x4822: return r4822;
    case 0x4823: return r4823;
    case 0x4824: return r4824;
    case 0x4825: return r4825;
    case 0x4826: return r4826;
    case 0x4827: return r4827;
    case 0x4828: return r4828;
    case 0x4829: return r4829;
    case 0x482A: return r482a;
    case 0x482B: return r482b;
    case 0x482C: return r482c;
    case 0x482D: return r482d;
    case 0x482E: return r482e;
    case 0x482F: return TakeStatus(r482f);
    case 0x4830: return r4830;
    case 0x4831: return r4831;
    case 0x4832: return r4832;
    case 0x4833: return r4833;
    case 0x4834: return r4834;
    case 0x4840: return r4840;
    case 0x4841: return CrvReadRTC4513Data();
    case 0x4842: return TakeStatus(r4842);
    default: return OpenBus;
    }
}

// Only the read map is changed. Each bank has two entries, for $6000 and $7000, covering
// $6000-$7FFF.
void CrvApplySPC7110SRAMSwitch()
{
    BlockEntry code = (SPC7110.r4830 & 0x80) ? BlkHighSRAM : BlkHighSRAMReadOnly;
    for (uint32_t bank : {0x00u, 0x30u}) {
        Memory.ReadBlockMap[(bank << 4) | 0x6] = code;
        Memory.ReadBlockMap[(bank << 4) | 0x7] = code;
    }
}

// Init also zeroes the clock data. Reset keeps the clock data and instead reapplies the
// battery-RAM map.
void CrvInitSPC7110()
{
    ResetRegisters();
    std::memset(RTCClockData, 0, kRTCClockDataSize);
}

void CrvResetSPC7110()
{
    ResetRegisters();
    CrvApplySPC7110SRAMSwitch();
}

// The $4830 write is handled here because writeRegister ignores it. Without the clock, writes to
// $4840 and above are dropped.
void CrvWriteSPC7110Register(uint8_t value, uint16_t address)
{
    if (address == 0x4830) {
        SPC7110.r4830 = value;
        CrvApplySPC7110SRAMSwitch();
        return;
    }
    if (address >= 0x4840 && !CoreSettings.SPC7110RTC)
        return;
    SPC7110.writeRegister(value, address);
}

uint8_t CrvReadSPC7110Register(uint32_t address)
{
    // The bank is masked off, so every bank's mirror reaches the same register.
    if ((address & 0xFFFF) >= 0x4840 && !CoreSettings.SPC7110RTC)
        return OpenBus;
    return SPC7110.readRegister(address & 0xFFFF);
}

namespace {

// Bits 20-23 of the 24-bit address pick the slice. For example, $E12345 gives 0xE, so ex_offset;
// other values give 0.
uint32_t SliceOfBank(uint32_t address)
{
    switch ((address >> 20) & 0xF) {
    case 0xD: return SPC7110.dx_offset;
    case 0xE: return SPC7110.ex_offset;
    case 0xF: return SPC7110.fx_offset;
    default: return 0;
    }
}

}  // namespace

// The slice offset plus the low 20 bits; $E12345 reads Memory.ROM[ex_offset + 0x12345].
uint8_t CrvReadSPC7110DataROM(uint32_t address) { return Memory.ROM[SliceOfBank(address) + (address & 0xFFFFF)]; }

// Points at the start of the 64 KB bank within its slice; for example, $E3xxxx gives ex_offset +
// 0x30000, and the caller adds the low 16 bits.
uint8_t *CrvGetSPC7110BasePointer(uint32_t address) { return Memory.ROM + SliceOfBank(address) + (address & 0xF0000); }
