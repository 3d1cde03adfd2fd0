// Inserting a cartridge into the machine: the loaders' image set up as the
// running cartridge, with the chips it holds, the line timing and the game
// fixes, then the machine's power cycle and the cartridge's cheats.
#pragma once

#include "memory/memmap.h"

// Loads and sets up a cartridge; false for an empty path or when nothing
// could be read. A failed load leaves the running cartridge as it was.
bool CrvLoadROMFile(MemoryMap &map, const char *path);
// Loads slot A and slot B (either may be empty) and sets the pair up; a
// failed load leaves the running cartridge as it was.
bool CrvLoadMultiCartFiles(MemoryMap &map, const char *pathA, const char *pathB);

// Sets up the prepared image as the running cartridge, resets the machine
// and loads the cartridge's cheats: the common end of both loaders.
void CrvStartLoadedCartridge(MemoryMap &map);
// Sets up the prepared image in map.ROM (size map.ImageSize) as the running
// cartridge and posts its information text.
void CrvSetUpLoadedROM(MemoryMap &map);

// The chips the header names: each chip's handlers, start and snapshot
// blocks (DSP, Super FX, OBC1, SA-1, S-DD1, S-RTC, Cx4, Seta, SPC7110).
void CrvChooseCartridgeChips(MemoryMap &map, const uint8_t *header);
// The title-matched fixes of timing and battery RAM that some games need.
void CrvApplyGameFixes(MemoryMap &map);
