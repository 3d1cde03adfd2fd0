// What the program's core bridge calls of the movie and cheat services (all
// on the emulation thread), and the services it calls that have their own
// headers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "services/controls.h"
#include "services/input_commands.h"
#include "services/movie.h"
#include "services/rewind.h"
#include "services/services_hooks.h"
#include "services/snapshot_files.h"

// Movies. Option bit 0 records from a hard reset with battery RAM.
enum : uint8_t { MovieStartFromReset = kMovieStartsFromReset };

// Cheats: named groups of codes, kept in order.
struct CheatCode {
    uint32_t Address;
    uint8_t Byte;
    uint8_t CompareByte;
    bool Conditional;
};

struct CheatGroup {
    std::string Name;
    bool Enabled;
    std::vector<CheatCode> Codes;
};

// The RAM search runs over work RAM, the first 64 KB of battery RAM and
// 8 KB of the register file from 0x3000, numbered one after the other.
constexpr uint32_t kCheatSearchRAMBytes = 0x20000;
constexpr uint32_t kCheatSearchSRAMBytes = 0x10000;
constexpr uint32_t kCheatSearchRegisterBytes = 0x2000;
constexpr uint32_t kCheatSearchRegisterOffset = 0x3000;
constexpr uint32_t kCheatSearchPositions = kCheatSearchRAMBytes + kCheatSearchSRAMBytes + kCheatSearchRegisterBytes;

enum CheatComparison : int32_t {
    CheatLess = 0,
    CheatGreater,
    CheatLessOrEqual,
    CheatGreaterOrEqual,
    CheatEqual,
    CheatNotEqual,
};

struct CheatSearchState {
    uint8_t Candidates[kCheatSearchPositions / 8];  // bit p % 8 of byte p / 8
    uint8_t *RAM;
    uint8_t *SRAM;
    uint8_t *Registers;  // from offset 0x3000
    uint8_t WatchRAM[kCheatSearchRAMBytes];
    uint8_t WatchSRAM[0x80000];
    uint8_t WatchRegisters[kCheatSearchRegisterBytes];
};

struct CheatState {
    std::vector<CheatGroup> Groups;
    CheatSearchState Search;
};

extern CheatState Cheat;

// Index of the new group, or -1 when no code parses.
int CrvCreateCheatGroup(const std::string &name, const std::string &code);
void CrvActivateCheatGroup(int index);
void CrvDeactivateCheatGroup(int index);
void CrvRemoveCheatGroup(int index);
int CrvUpdateCheatGroup(int index, const std::string &name, const std::string &code);
std::string CrvFormatCheatGroupCodes(const CheatGroup &group);
std::string CrvNormalizeCheatCodes(const std::string &code);
void CrvSuspendCheats();
void CrvResumeCheats();
// Deletes the file when there are no groups.
void CrvWriteCheatFile(const std::string &path);
// 0 imported, -2 the game is not in the database, -1 unreadable.
int CrvImportCheatDatabase(const std::string &path);
void CrvCheatSearchReset(CheatSearchState &search);
// Size code 0-3: 1 to 4 bytes.
void CrvCheatSearchByChange(CheatSearchState &search, int comparison, int sizeCode, bool isSigned, bool updateWatch);
void CrvCheatSearchByValue(CheatSearchState &search, int comparison, int sizeCode, uint32_t value, bool isSigned,
                           bool updateWatch);
void CrvCheatSearchByAddress(CheatSearchState &search, int comparison, int sizeCode, uint32_t address,
                             bool updateWatch);
