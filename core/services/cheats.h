// Cheats: named groups of byte patches on the bus, written when a group is
// switched on, taken back when it is switched off and written again at every
// frame end where the game overwrote them; their cheat files, the cheat
// database and the RAM search share the one record.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct CheatCode {
    uint32_t address;  // 0: the text did not parse
    uint8_t byte;
    uint8_t saved;  // what a switch-off writes back
    bool conditional;
    bool conditionMet;
    uint8_t compare;
    bool enabled;
};

struct CheatGroup {
    std::string name;
    bool enabled = false;
    std::vector<CheatCode> codes;
};

// The search's candidate index space: work RAM, the first 64 KB of battery
// RAM, and the register file's $3000-$4FFF.
constexpr uint32_t kCheatWorkRAMSize = 0x20000;
constexpr uint32_t kCheatSRAMSize = 0x80000;
constexpr uint32_t kCheatSRAMSearchSize = 0x10000;
constexpr uint32_t kCheatRegisterStart = 0x3000;
constexpr uint32_t kCheatRegisterSize = 0x2000;
constexpr uint32_t kCheatSRAMCandidates = 0x20000;
constexpr uint32_t kCheatRegisterCandidates = 0x30000;
constexpr uint32_t kCheatCandidateCount = 0x32000;
// Where the frontend reports candidate index n: 0x7E0000 + n.
constexpr uint32_t kCheatReportedBase = 0x7E0000;

enum CheatCompare : int32_t {
    CheatLess = 0,
    CheatGreater = 1,
    CheatLessOrEqual = 2,
    CheatGreaterOrEqual = 3,
    CheatEqual = 4,
    CheatNotEqual = 5,  // and every other value
};

struct CheatState {
    std::vector<CheatGroup> groups;
    bool enabled = false;  // the global switch
    uint8_t *workRAM = nullptr;
    uint8_t *registers = nullptr;
    uint8_t *sram = nullptr;
    // Work RAM at 0, battery RAM at kCheatWorkRAMSize, the registers behind.
    uint8_t watch[kCheatWorkRAMSize + kCheatSRAMSize + kCheatRegisterSize] = {};
    uint32_t candidates[kCheatCandidateCount / 32] = {};
    // A cheat file that exists but could not be read whole is never deleted
    // or written over in this session: it may hold cheats we did not take.
    std::string unreadFile;
    // Set when groups were removed since the cheat file was read: only then
    // does an empty list delete the file.
    bool groupsRemoved = false;
};

extern CheatState Cheat;

void CrvBindCheatMemory();
uint8_t CrvCheatReadByte(uint32_t address);
void CrvCheatWriteByte(uint8_t byte, uint32_t address);
void CrvRefreshCheatByte(CheatCode &code);

// Indexes past the end are ignored.
void CrvActivateCheatGroup(uint32_t index);
void CrvDeactivateCheatGroup(uint32_t index);
void CrvRemoveCheatGroup(uint32_t index);
void CrvRemoveAllCheatGroups();
void CrvSuspendCheats();
void CrvResumeCheats();
void CrvReapplyCheats();

bool CrvDecodeGameGenieCode(const std::string &text, uint32_t &address, uint8_t &byte);
CheatCode CrvParseCheatCode(const std::string &text);
// Cut at `separator`; empty pieces dropped, the others trimmed of blanks.
std::vector<std::string> CrvSplitText(const std::string &text, char separator);
CheatGroup CrvMakeCheatGroup(const std::string &name, const std::string &code_text);
// The new group's index, or -1 (nothing added) when no code parses.
int32_t CrvCreateCheatGroup(const std::string &name, const std::string &code_text);
// The index, or -1 for an index past the end; the on/off state is kept.
int32_t CrvUpdateCheatGroup(uint32_t index, const std::string &name, const std::string &code_text);
std::string CrvFormatCheatCode(const CheatCode &code);
std::string CrvFormatCheatGroupCodes(const CheatGroup &group);
// Canonical text, "" when no code parses.
std::string CrvNormalizeCheatCodes(const std::string &code_text);

// Cheat files and the database.
struct BMLNode;
bool CrvReadCheatFile(const std::string &path);
// The number of "cheat" nodes that gave no group (no valid code).
uint32_t CrvImportCheatNodes(const std::vector<BMLNode> &nodes);
bool CrvReadBinaryCheatFile(const std::string &path);
bool CrvWriteCheatFile(const std::string &path);
// 0 imported, -2 no cartridge of this ROM in the file, -1 unreadable.
int32_t CrvImportCheatDatabase(const std::string &path);

// The RAM search. Size codes 0-3 are 1-4 bytes (more count as 4).
void CrvCheatSearchReset(CheatState &state);
void CrvCheatSearchByChange(CheatState &state, int32_t compare, int32_t size_code, bool is_signed, bool update);
void CrvCheatSearchByValue(CheatState &state, int32_t compare, int32_t size_code, uint32_t value, bool is_signed,
                           bool update);
// `index` is a candidate index, or a reported address (0x7E0000 and up).
void CrvCheatSearchByAddress(CheatState &state, int32_t compare, int32_t size_code, int32_t index, bool update);
bool CrvCheatCandidateSet(const CheatState &state, uint32_t index);
