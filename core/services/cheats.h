// Cheats: named groups of byte patches on the bus, written when a group is
// switched on, taken back when it is switched off and written again at every
// frame end where the game overwrote them; their cheat files, the cheat
// database and the RAM search share the one record.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/cheats.h"

struct CheatState {
    std::vector<CheatGroup> Groups;
    bool Enabled = false;  // the global switch
    // Set when groups were removed since the cheat file was read: only then
    // does an empty list delete the file.
    bool GroupsRemoved = false;
    // The cheat file read last, when it is kept unread, and why.
    std::string KeptFile;
    std::string KeptReason;
    CheatSearchState Search;
};

extern CheatState Cheat;

void CrvBindCheatMemory();
uint8_t CrvCheatReadByte(uint32_t address);
void CrvCheatWriteByte(uint8_t byte, uint32_t address);
void CrvRefreshCheatByte(CheatCode &code);

void CrvReapplyCheats();

bool CrvDecodeGameGenieCode(const std::string &text, uint32_t &address, uint8_t &byte);
CheatCode CrvParseCheatCode(const std::string &text);
// Cut at `separator`; empty pieces dropped, the others trimmed of blanks.
std::vector<std::string> CrvSplitText(const std::string &text, char separator);
CheatGroup CrvMakeCheatGroup(const std::string &name, const std::string &code_text);
std::string CrvFormatCheatCode(const CheatCode &code);

// Cheat files and the database.
struct BMLNode;
bool CrvReadCheatFile(const std::string &path);
// The number of "cheat" nodes that gave no group (no valid code).
uint32_t CrvImportCheatNodes(const std::vector<BMLNode> &nodes);
bool CrvReadBinaryCheatFile(const std::string &path);

bool CrvCheatCandidateSet(const CheatSearchState &search, uint32_t position);
