// Cartridge set-up and identification: header, chips, map builder,
// checksums, video standard, game fixes and the information texts.
#pragma once
#include <cstdint>
#include <string>

#include "bridge/core_settings.h"
#include "host/cartridge.h"
#include "memory/memmap.h"

// Filled into battery RAM before its file is read; set by set-up and fixes.
extern uint8_t SRAMFillByte;
// Read by HDMA: resets the OAM address at HDMA time (one game needs it).
extern uint8_t HDMAOAMResetFix;

// Sets up the prepared image in map.ROM (size map.ImageSize) as the running
// cartridge and posts its information text.
void CrvSetUpLoadedROM(MemoryMap &map);
// Offset of the internal header block (the byte shown at $FFB0/$7FB0) in the image.
uint32_t CrvROMHeaderOffset(const MemoryMap &map);
void CrvParseROMHeader(MemoryMap &map, const uint8_t *header);
void CrvComputeROMChecksum(MemoryMap &map);
// Byte sum with the image's last part repeated up to the next power of two;
// `length` becomes the mirrored length.
uint32_t CrvSumMirrored(const uint8_t *data, uint32_t &length, uint32_t top_bit);
void CrvApplyGameFixes(MemoryMap &map);
bool CrvGameCodeStartsWith(const MemoryMap &map, const char *text);
// True when the header checksum and its complement agree with the image.
bool CrvChecksumIsGood(const MemoryMap &map);
// Battery RAM of a size code: 1024 << code bytes, 0 for code 0, never more
// than `capacity`; the mask is that size - 1 (0 for code 0).
uint32_t CrvSRAMBytesFor(uint32_t code, uint64_t capacity);
uint32_t CrvSRAMMaskFor(uint8_t code, uint64_t buffer_size);

// A Satellaview cartridge, as opposed to the BS-X base unit.
inline bool CrvIsBSCartridge() { return CoreSettings.BS && !CoreSettings.BSXBaseUnit; }

// The texts shown for the loaded cartridge.
const char *CrvGetMapTypeName(const MemoryMap &map);
const char *CrvGetCartridgeContentsText(const MemoryMap &map);
const char *CrvGetSRAMSizeText(const MemoryMap &map);
const char *CrvGetRegionName(const MemoryMap &map);
const char *CrvGetROMLicenseeName(const MemoryMap &map);
