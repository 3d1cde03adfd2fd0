// The cartridge as a host handles it: loading a game file (or a pair of
// them), its battery RAM and memory pack on disk, what the game is, and
// the names of the files that belong to it. Paths are POSIX.
#pragma once
#include <cstdint>
#include <string>

// The largest cartridge image, and the image space: room for one more
// copier header, which the loader removes after reading.
constexpr uint32_t kMaxCartridgeSize = 0xC00000;
constexpr uint32_t kMaxImageSize = kMaxCartridgeSize + 0x200;

// Loads and sets up a cartridge; false for an empty path or when nothing
// could be read. A failed load leaves the running cartridge as it was.
bool CrvLoadGame(const char *path);
// Slot A and slot B (either may be empty), set up as a pair; a failed load
// leaves the running cartridge as it was.
bool CrvLoadGamePair(const char *pathA, const char *pathB);

// Battery RAM to and from `path` (and the sub-cartridge's own file).
bool CrvLoadBatteryRAM(const char *path);
bool CrvSaveBatteryRAM(const char *path);
// Whether the loaded cartridge keeps RAM on a battery: only then is there a
// battery save to write.
bool CrvGameHasBatteryRAM();
// Battery RAM that does not belong to the player (a movie's own) is not
// saved over the player's files until a game's battery save is read again.
bool CrvBatterySavesWithheld();
// A memory pack to save: a Satellaview cartridge's, or a pair's second slot.
bool CrvGameHasMemoryPack();
bool CrvSaveGameMemoryPack(const char *path);

// Whether the loaded image has a plausible cartridge header; one without
// still runs.
bool CrvGameLooksLikeCartridge();
const uint8_t *CrvGameImage();
uint32_t CrvGameImageSize();
// Empty while no game file was loaded.
const std::string &CrvGamePath();
// The header's title as the cartridge holds it.
const char *CrvGameTitle();
// Frames per second of the game's video standard (0 before a load).
int32_t CrvGameFrameRate();
// What a host may watch of the running game (achievements read it): the
// 128 KB of work RAM, and the battery RAM as far as the header declares it,
// never past the buffer behind it (null, with `size` 0, when there is none).
const uint8_t *CrvWorkRAM();
const uint8_t *CrvBatteryRAM(uint64_t &size);
// Title, size, map, region, battery RAM, company and contents, a line each.
std::string CrvGameSummaryText();
// The information text posted when a game is loaded.
std::string CrvGetROMInfoText();
const char *CrvGetLicenseeName(uint32_t number);

// The stem of the loaded game's file with `extension`, in the folder of
// directory kind `kind`.
std::string CrvMakeROMFilename(const std::string &extension, int kind);
// Stem plus extension.
std::string CrvGetBaseName(const std::string &path);

// What header removal found while one file was read.
struct CrvCopierHeaderInfo {
    uint8_t NSRTBlock[32];
    int32_t CopierHeaderCount;
};
// Reads the ROM member of a ZIP archive (split dumps joined) into `buffer`,
// which holds kMaxImageSize bytes. Touches no global state, so it runs on
// any thread: header facts go to `headers` when given.
bool CrvLoadROMFromZip(const char *path, int32_t *size, uint8_t *buffer, CrvCopierHeaderInfo *headers = nullptr);
