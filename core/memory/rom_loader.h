// Loading a cartridge image: reading plain, gzip, ZIP and JMA files,
// removing copier headers, finding the internal header and putting
// interleaved or swapped images in order before set-up.
#pragma once
#include <cstdint>

#include "memory/memmap.h"

constexpr uint32_t kCopierHeaderSize = 512;

// Loads and sets up a cartridge; false for an empty path or when nothing
// could be read. A failed load leaves the running cartridge as it was.
bool CrvLoadROMFile(MemoryMap &map, const char *path);

// Reads one file into `buffer` (room for kMaxImageSize bytes), removes its
// copier headers and returns the image size; 0 on failure.
int32_t CrvReadROMFile(MemoryMap &map, uint8_t *buffer, const char *path, int32_t limit);

// Removes one 512-byte copier header from `data` when the size calls for it;
// returns the new size.
uint32_t CrvStripCopierHeaders(CrvCopierHeaderInfo &headers, uint32_t size, uint8_t *data);
uint32_t CrvStripCopierHeaders(MemoryMap &map, uint32_t size, uint8_t *data);

// Likelihood that the header at map.ROM + offset (+ 512 with skip_header)
// is a high-ROM or a low-ROM header.
int32_t CrvScoreHiROMHeader(const MemoryMap &map, bool skip_header, int32_t offset);
int32_t CrvScoreLoROMHeader(const MemoryMap &map, bool skip_header, int32_t offset);

// Finds the header, puts the image in order and sets the cartridge up.
// False either asks the caller to read the file again, when it has just
// switched the interleave check off, or refuses the image (an error was
// posted).
bool CrvPrepareROMImage(MemoryMap &map, int32_t size);

// Undoes the block interleave of `units` 64 KB units in place.
void CrvDeinterleaveBlocks(uint8_t *data, uint32_t units);
