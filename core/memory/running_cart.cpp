// The running cartridge as a host reaches it: loads into the one memory
// map, its battery RAM and memory pack files, the facts of its header and
// the summary text.
#include <algorithm>
#include <cstring>

#include "host/cartridge.h"
#include "memory/cart.h"
#include "memory/memmap.h"
#include "memory/multicart.h"
#include "memory/rom_loader.h"
#include "system/cartridge.h"

bool CrvLoadGame(const char *path) { return CrvLoadROMFile(Memory, path); }

bool CrvLoadGamePair(const char *pathA, const char *pathB) { return CrvLoadMultiCartFiles(Memory, pathA, pathB); }

bool CrvLoadBatteryRAM(const char *path) { return CrvLoadSRAMFile(Memory, path); }

bool CrvSaveBatteryRAM(const char *path) { return CrvSaveSRAMFile(Memory, path); }

bool CrvGameHasBatteryRAM() { return CrvHasBatteryRAM(Memory); }

bool CrvGameHasMemoryPack() { return CoreSettings.BS || (Memory.MultiCart.Kind == 3 && Memory.MultiCart.SizeB > 0); }

bool CrvSaveGameMemoryPack(const char *path) { return CrvSaveMemoryPack(Memory, path); }

// A header that scores below zero both ways is no cartridge header: text
// or other data given a cartridge's name.
bool CrvGameLooksLikeCartridge()
{
    const int32_t offset = Memory.LargeLayout == 2 || Memory.LargeLayout == 3 ? 0x400000 : 0;
    return std::max(CrvScoreHiROMHeader(Memory, false, offset), CrvScoreLoROMHeader(Memory, false, offset)) >= 0;
}

const uint8_t *CrvGameImage() { return Memory.ROM; }

uint32_t CrvGameImageSize() { return Memory.ImageSize; }

const std::string &CrvGamePath() { return Memory.ROMPath; }

const char *CrvGameTitle() { return Memory.Title; }

int32_t CrvGameFrameRate() { return Memory.FrameRate; }

const uint8_t *CrvWorkRAM() { return Memory.WorkRAM; }

const uint8_t *CrvBatteryRAM(uint64_t &size)
{
    size = 0;
    const uint32_t mask = Memory.SRAMMask;
    if (mask == 0 || mask == 0xFFFFFFFFu || !Memory.SRAM)
        return nullptr;
    size = std::min<uint64_t>(uint64_t{mask} + 1, Memory.SRAMBufferSize);
    return Memory.SRAM;
}

std::string CrvGameSummaryText()
{
    std::string title(Memory.Title, strnlen(Memory.Title, sizeof Memory.Title));
    std::string text;
    text += "Title: " + title + "\n";
    text += "Size: " + std::to_string(Memory.ROMSizeCode < 32 ? 1ull << Memory.ROMSizeCode : 0) + " KB\n";
    text += std::string("Map: ") + CrvGetMapTypeName(Memory) + "\n";
    text += std::string("Region: ") + CrvGetRegionName(Memory) + "\n";
    text += std::string("SRAM: ") + CrvGetSRAMSizeText(Memory) + "\n";
    text += std::string("Company: ") + CrvGetROMLicenseeName(Memory) + "\n";
    text += std::string("Cart contents: ") + CrvGetCartridgeContentsText(Memory) + "\n";
    return text;
}
