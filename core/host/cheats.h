// Cheats as a host edits them: named groups of byte patches switched on and
// off, the cheat database, and the RAM search over work RAM, the first 64 KB
// of battery RAM and 8 KB of the register file from 0x3000, numbered one
// after the other.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct CheatCode {
    uint32_t Address;  // 0: the text did not parse
    uint8_t Byte;
    uint8_t SavedByte;  // what a switch-off writes back
    bool Conditional;
    bool ConditionMet;
    uint8_t CompareByte;
    bool Enabled;
};

struct CheatGroup {
    std::string Name;
    bool Enabled = false;
    std::vector<CheatCode> Codes;
};

constexpr uint32_t kCheatSearchRAMBytes = 0x20000;
constexpr uint32_t kCheatSearchSRAMBytes = 0x10000;
constexpr uint32_t kCheatSearchRegisterBytes = 0x2000;
constexpr uint32_t kCheatSearchRegisterOffset = 0x3000;
constexpr uint32_t kCheatSearchPositions = kCheatSearchRAMBytes + kCheatSearchSRAMBytes + kCheatSearchRegisterBytes;
// Where the frontend shows position p: 0x7E0000 + p.
constexpr uint32_t kCheatSearchShownBase = 0x7E0000;

enum CheatComparison : int32_t {
    CheatLess = 0,
    CheatGreater = 1,
    CheatLessOrEqual = 2,
    CheatGreaterOrEqual = 3,
    CheatEqual = 4,
    CheatNotEqual = 5,  // and every other value
};

struct CheatSearchState {
    uint8_t Candidates[kCheatSearchPositions / 8] = {};  // bit p % 8 of byte p / 8
    // Bound by CrvBindCheatMemory.
    uint8_t *RAM = nullptr;
    uint8_t *SRAM = nullptr;
    uint8_t *Registers = nullptr;  // from offset 0x3000
    uint8_t WatchRAM[kCheatSearchRAMBytes] = {};
    uint8_t WatchSRAM[0x80000] = {};  // all of battery RAM; the search reads the first 64 KB
    uint8_t WatchRegisters[kCheatSearchRegisterBytes] = {};
};

// The groups in their order, and the one RAM search.
const std::vector<CheatGroup> &CrvCheatGroups();
CheatSearchState &CrvCheatSearch();

// Indexes past the end are ignored.
void CrvActivateCheatGroup(uint32_t index);
void CrvDeactivateCheatGroup(uint32_t index);
void CrvRemoveCheatGroup(uint32_t index);
void CrvRemoveAllCheatGroups();
void CrvSuspendCheats();
void CrvResumeCheats();

// The new group's index, or -1 (nothing added) when no code parses.
int32_t CrvCreateCheatGroup(const std::string &name, const std::string &code_text);
// The index, or -1 for an index past the end; the on/off state is kept.
int32_t CrvUpdateCheatGroup(uint32_t index, const std::string &name, const std::string &code_text);
std::string CrvFormatCheatGroupCodes(const CheatGroup &group);
// Canonical text, "" when no code parses.
std::string CrvNormalizeCheatCodes(const std::string &code_text);
// What the cheat file reader would refuse in a code text: "" when every
// piece is a code taken whole (no text after it, bytes that fit a byte),
// else the reader's words for the first piece that is not.
std::string CrvCheatCodeProblem(const std::string &code_text);

// Writes through a temporary file; an empty list deletes the file only when
// the user removed its cheats, and a file that could not be read whole is
// never deleted or written over. A file whose name differs only in case is
// the one written, as it is the one read.
bool CrvWriteCheatFile(const std::string &path);
// The game's cheat file when it could not be read whole and is kept as it
// is (so that cheats added now are not saved), with the reason; false when
// the list is saved as usual.
bool CrvCheatFileKept(std::string &path, std::string &reason);
// 0 imported, -2 no cartridge of this ROM in the file, -1 unreadable.
int32_t CrvImportCheatDatabase(const std::string &path);

// The RAM search: each step only drops candidates. Size codes 0-3 are 1-4
// bytes (more count as 4); a value never reaches past its region.
void CrvCheatSearchReset(CheatSearchState &search);
void CrvCheatSearchByChange(CheatSearchState &search, int32_t compare, int32_t size_code, bool is_signed,
                            bool update_watch);
void CrvCheatSearchByValue(CheatSearchState &search, int32_t compare, int32_t size_code, uint32_t value, bool is_signed,
                           bool update_watch);
// `position` is a search position, or an address as shown (0x7E0000 + p).
void CrvCheatSearchByAddress(CheatSearchState &search, int32_t compare, int32_t size_code, uint32_t position,
                             bool update_watch);
