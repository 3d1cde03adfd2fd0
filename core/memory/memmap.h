// The emulated memories and the 4096-block read/write maps of the 24-bit bus.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/cartridge.h"
#include "host/machine.h"

// A block-map entry below 19 names a handler; any other value is a host
// pointer biased so that entry + (address & 0xFFFF) is the byte.
enum MapCode : uint8_t {
    BlkCPURegisters = 0,
    BlkPPURegisters = 1,
    BlkLowSRAM = 2,
    BlkSubCartSRAM = 3,
    BlkHighSRAM = 4,
    BlkDSP = 5,
    BlkSA1SRAM = 6,
    BlkBWRAM = 7,
    BlkBWRAMBitmap = 8,
    BlkBWRAMBitmapWindow = 9,
    BlkSPC7110ROM = 10,
    BlkSPC7110DataPort = 11,
    BlkHighSRAMReadOnly = 12,
    BlkC4 = 13,
    BlkOBC1 = 14,
    BlkSetaDSP = 15,
    BlkST018 = 16,
    BlkBSX = 17,
    BlkNone = 18,
    BlkFirstHostPointer = 19,
};

using BlockEntry = uint64_t;

constexpr uint32_t kROMBufferSize = 0xC08200;
constexpr uint32_t kRegisterFileSize = 0x8000;

struct MultiCartInfo {
    int32_t Kind;
    int32_t SizeA;
    int32_t SizeB;
    int32_t SRAMSizeCodeA;
    int32_t SRAMSizeCodeB;
    uint32_t SRAMMaskA;
    uint32_t SRAMMaskB;
    uint32_t OffsetA;
    uint32_t OffsetB;
    uint8_t *SRAMA;
    uint8_t *SRAMB;
    char PathA[261];
    char PathB[261];
};

struct MemoryMap {
    uint8_t NSRTBlock[32];
    int32_t CopierHeaderCount;
    uint8_t WorkRAM[0x20000];
    std::vector<uint8_t> ROMBuffer;
    uint8_t *ROM;
    std::vector<uint8_t> SRAMBuffer;
    uint8_t *SRAM;
    uint64_t SRAMBufferSize = 0x80000;
    uint8_t VideoRAM[0x10000];
    uint8_t *RegisterFile;
    uint8_t *BWRAMWindow;
    uint8_t *C4Memory;
    uint8_t *OBC1Memory;
    uint8_t *BSXPSRAM;  // 512 KB, sharing its place with the OBC1 RAM
    uint8_t *BIOSImage;
    BlockEntry ReadBlockMap[0x1000];
    BlockEntry WriteBlockMap[0x1000];
    uint8_t BlockHoldsROM[0x1000];
    uint8_t LargeLayout;
    std::string ROMPath;
    char Title[23];
    char GameCode[5];
    int32_t LicenseeCode;
    uint8_t RegionCode;
    uint8_t MapByte;
    uint8_t CartridgeType;
    uint8_t ROMSizeCode;
    int32_t HeaderChecksum;
    int32_t HeaderComplement;
    uint32_t ImageCRC32;
    uint8_t ImageSHA256[32];
    int32_t FrameRate;
    uint8_t IsHighROM;
    uint8_t IsLowROM;
    uint8_t SRAMSizeCode;
    uint32_t SRAMMask;
    uint32_t ImageSize;
    uint32_t ComputedChecksum;
    MultiCartInfo MultiCart;
};

extern MemoryMap Memory;

// Block of a 24-bit address.
constexpr uint32_t CrvBlockOf(uint32_t address) { return (address >> 12) & 0xFFF; }

// Biased host pointer for mapping host memory `base` at 16-bit address `start`.
inline BlockEntry CrvHostEntry(const uint8_t *base, uint32_t start)
{
    return static_cast<BlockEntry>(reinterpret_cast<uintptr_t>(base) - start);
}

inline uint8_t *CrvEntryPointer(BlockEntry entry) { return reinterpret_cast<uint8_t *>(static_cast<uintptr_t>(entry)); }

// Calls f(bank, block index) for every block of banks bank_lo..bank_hi at
// 16-bit addresses addr_lo..addr_hi (whole blocks), bank by bank.
template <typename F>
inline void CrvForEachBlock(uint32_t bank_lo, uint32_t bank_hi, uint32_t addr_lo, uint32_t addr_hi, F f)
{
    for (uint32_t bank = bank_lo; bank <= bank_hi; bank++)
        for (uint32_t block = addr_lo >> 12; block <= (addr_hi >> 12); block++)
            f(bank, (bank << 4) | block);
}

// Bytes from p to the end of the emulated memory that holds it (the ROM
// buffer with the register area, battery RAM, work RAM); 0 when p lies in
// none of them.
size_t CrvHostBytesBehind(const uint8_t *p);
void CrvFreeMemory();

// Sets a range of blocks (banks bank_lo..bank_hi, 16-bit addresses
// addr_lo..addr_hi, whole blocks) in the read map.
void CrvMapRange(MemoryMap &map, uint32_t bank_lo, uint32_t bank_hi, uint32_t addr_lo, uint32_t addr_hi,
                 BlockEntry entry, uint8_t holds_rom);

// Every entry of both maps to BlkNone and every BlockHoldsROM to 0.
void CrvClearBlockMaps(MemoryMap &map);

void CrvMapSystemArea(MemoryMap &map);
void CrvMapWorkRAM(MemoryMap &map);
void CrvMapLoROMSRAM(MemoryMap &map);
void CrvMapDSPBlocks(MemoryMap &map);
void CrvMapSetaBlocks(MemoryMap &map);
void CrvProtectROMFromWrites(MemoryMap &map);
