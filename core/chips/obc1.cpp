// The OBC1: 8 KB of RAM with a port window at $7FF0-$7FF6 onto one entry of
// a sprite table kept in that RAM, and its "OBC" and "OBM" blocks.
#include "chips/obc1.h"

#include <cstring>

#include "bridge/core_settings.h"
#include "chips/chip_hooks.h"
#include "chips/ram_block.h"
#include "memory/memmap.h"
#include "services/snapshot.h"

// The port selection state: entry address, table base and 2-bit shift.
OBC1StateRecord OBC1State;

namespace {

constexpr uint32_t kRAMSize = 0x2000;

// Offsets wrap to the 8 KB RAM, so 0x2005 reaches byte 0x0005.
uint8_t &RAM(uint32_t offset) { return Memory.OBC1Memory[offset & (kRAMSize - 1)]; }
// Four bytes per entry, so the 128 entries cover 512 bytes from basePtr. High bits sit in a table
// at basePtr + 0x200, four entries per byte: entry 5 uses byte basePtr + 0x201 at shift 2.
uint32_t Entry() { return OBC1State.basePtr + 4u * OBC1State.address; }
uint32_t HighByte() { return OBC1State.basePtr + 0x200u + OBC1State.address / 4u; }

// Bit 0 of the value chooses between the two tables.
void SelectBank(uint8_t v) { OBC1State.basePtr = (v & 1) ? 0x1800 : 0x1C00; }
void SelectEntry(uint8_t v)
{
    OBC1State.address = v & 0x7F;
    // (v * 2) & 6 picks which 2-bit pair of the shared high byte belongs to this entry: 5 gives 10
    // & 6 = 2.
    OBC1State.shift = (v * 2) & 6;
}

bool InPortWindow(uint32_t address)
{
    uint16_t a = static_cast<uint16_t>(address);
    return a >= 0x7FF0 && a <= 0x7FF6;
}

}  // namespace

uint8_t CrvReadOBC1(uint32_t address)
{
    uint16_t a = static_cast<uint16_t>(address);
    if (a >= 0x7FF0 && a <= 0x7FF3)
        return RAM(Entry() + (a - 0x7FF0));
    if (a == 0x7FF4)
        return RAM(HighByte());
    // Outside the port reads the RAM is mapped at $6000, so $7FF5 and $7FF6 read back what was
    // last written there.
    return RAM(a - 0x6000u);
}

void CrvWriteOBC1(uint8_t v, uint32_t address)
{
    uint16_t a = static_cast<uint16_t>(address);
    switch (a) {
    case 0x7FF0:
    case 0x7FF1:
    case 0x7FF2:
    case 0x7FF3: RAM(Entry() + (a - 0x7FF0)) = v; break;
    case 0x7FF4: {
        uint8_t &b = RAM(HighByte());
        // Only the selected 2-bit pair changes: with shift 2 and v = 3, bits 2..3 become 11 and
        // the other six bits stay.
        b = static_cast<uint8_t>((b & ~(3u << OBC1State.shift)) | ((v & 3u) << OBC1State.shift));
        break;
    }
    case 0x7FF5: SelectBank(v); break;
    case 0x7FF6: SelectEntry(v); break;
    default: break;
    }
    // Every write also lands in plain RAM at a - 0x6000, port writes included; reset relies on
    // this when it reads the selection back from 0x1FF5 and 0x1FF6.
    RAM(a - 0x6000u) = v;
}

uint8_t *CrvGetOBC1BasePointer(uint32_t address)
{
    // Addresses in the port window get no direct pointer, so every access there goes through
    // CrvReadOBC1 and CrvWriteOBC1.
    return InPortWindow(address) ? nullptr : Memory.OBC1Memory - 0x6000;
}

uint8_t *CrvGetOBC1MemPointer(uint32_t address)
{
    return InPortWindow(address) ? nullptr : &RAM((address & 0xFFFF) - 0x6000u);
}

void CrvResetOBC1()
{
    // With RAM filled with 0xFF, the selection read back is table 0x1800, entry 127 and shift 6.
    std::memset(Memory.OBC1Memory, 0xFF, kRAMSize);
    SelectBank(RAM(0x1FF5));
    SelectEntry(RAM(0x1FF6));
}

// Block "OBC": the three selection fields, big-endian u16 each.
bool CrvCheckOBC1State(const uint8_t *data, uint32_t size, const char **reason)
{
    if (size < 6) {
        *reason = "the OBC1 block is too short";
        return false;
    }
    uint16_t address = static_cast<uint16_t>((data[0] << 8) | data[1]);
    uint16_t base = static_cast<uint16_t>((data[2] << 8) | data[3]);
    uint16_t shift = static_cast<uint16_t>((data[4] << 8) | data[5]);
    // These are the only values SelectBank and SelectEntry can produce: an even shift up to 6, one
    // of two bases, and an entry up to 127.
    if (address > 127 || (base != 0x1800 && base != 0x1C00) || shift > 6 || (shift & 1)) {
        *reason = "the OBC1 sprite table selection is out of range";
        return false;
    }
    return true;
}

namespace {

bool Present() { return CoreSettings.OBC1 != 0; }
uint32_t StateSize(int) { return 6; }

void SaveState(uint8_t *data)
{
    const uint16_t fields[3] = {OBC1State.address, OBC1State.basePtr, OBC1State.shift};
    for (int i = 0; i < 3; i++) {
        data[2 * i] = static_cast<uint8_t>(fields[i] >> 8);
        data[2 * i + 1] = static_cast<uint8_t>(fields[i]);
    }
}
bool CheckState(const uint8_t *data, uint32_t size, int, const char **reason)
{
    return CrvCheckOBC1State(data, size, reason);
}
void LoadState(const uint8_t *data, uint32_t, int)
{
    // The same layout is read back without range checks; those checks live in CrvCheckOBC1State.
    OBC1State.address = static_cast<uint16_t>((data[0] << 8) | data[1]);
    OBC1State.basePtr = static_cast<uint16_t>((data[2] << 8) | data[3]);
    OBC1State.shift = static_cast<uint16_t>((data[4] << 8) | data[5]);
}

uint8_t *RAMBase() { return Memory.OBC1Memory; }
using RAMBlock = CrvRawRAMBlock<RAMBase, kRAMSize>;

}  // namespace

void CrvRegisterOBC1StateBlocks()
{
    CrvRegisterChipStateBlock({"OBC", Present, StateSize, SaveState, CheckState, LoadState});
    // The "OBM" block carries the whole 8 KB RAM, built from RAMBase and kRAMSize.
    CrvRegisterChipStateBlock({"OBM", Present, RAMBlock::size, RAMBlock::save, RAMBlock::check, RAMBlock::load});
}
