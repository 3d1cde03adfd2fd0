// S-DD1 bank registers: each of $4804-$4807 shows one 1 MB slice of the ROM
// in 16 banks of $C0-$FF. The values live in the register area, so a
// snapshot carries them with it.
#include "chips/sdd1.h"

#include "chips/chip_hooks.h"
#include "memory/memmap.h"

namespace {

constexpr uint32_t kSliceSize = 0x100000;

}  // namespace

void CrvWriteSDD1BankRegister(uint8_t index, uint8_t slice)
{
    uint32_t first = 0xC0 + 16u * (index & 3);
    const uint8_t *base = Memory.ROM + (slice & 7u) * kSliceSize;
    CrvForEachBlock(first, first + 15, 0x0000, 0xFFFF, [&](uint32_t bank, uint32_t block) {
        Memory.ReadBlockMap[block] = CrvHostEntry(base + (bank - first) * 0x10000, 0);
    });
}

void CrvResetSDD1()
{
    for (uint32_t r = 0x4800; r <= 0x4803; r++)
        Memory.RegisterFile[r] = 0;
    for (uint8_t i = 0; i < 4; i++) {
        Memory.RegisterFile[0x4804 + i] = i;
        CrvWriteSDD1BankRegister(i, i);
    }
}

void CrvRestoreSDD1AfterLoad()
{
    for (uint8_t i = 0; i < 4; i++)
        CrvWriteSDD1BankRegister(i, Memory.RegisterFile[0x4804 + i] & 7);
}
