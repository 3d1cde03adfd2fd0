// Two cartridges in one image (Sufami Turbo, Satellaview-ready cartridges
// with a memory pack) and the files a cartridge keeps on disk: battery RAM
// (".srm"), clock data (".rtc") and the memory pack.
#pragma once
#include <cstdint>

#include "memory/memmap.h"

// Loads slot A and slot B (either may be empty) and sets the pair up; a
// failed load leaves the running cartridge as it was.
bool CrvLoadMultiCartFiles(MemoryMap &map, const char *pathA, const char *pathB);
// Recognises the pair in the ROM buffer (map.MultiCart filled by the
// loader), arranges it and sets it up; false when it is no known pair.
bool CrvSetUpMultiCart(MemoryMap &map);

// Battery RAM to and from `path` (and the sub-cartridge's own file).
bool CrvLoadSRAMFile(MemoryMap &map, const char *path);
bool CrvSaveSRAMFile(MemoryMap &map, const char *path);
// Whether the loaded cartridge keeps RAM on a battery: only then is there a
// battery save to write.
bool CrvHasBatteryRAM(const MemoryMap &map);
// Battery RAM that does not belong to the player (a movie's own) is not
// saved over the player's files until a game's battery save is read again.
void CrvWithholdBatterySaves();
// The clock chips' 20 bytes in the cartridge's ".rtc" file.
bool CrvReadClockFile();
bool CrvWriteClockFile();
// The 1 MB memory pack of a Satellaview cartridge.
bool CrvSaveMemoryPack(MemoryMap &map, const char *path);
