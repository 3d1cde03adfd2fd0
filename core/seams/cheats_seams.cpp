// Stand-in for cheats: none is applied.
#include "services/frontend_services.h"

// Binding, clearing and reapplying do nothing here, so the shared Cheat record below is the only
// cheat state these calls leave behind.
void CrvBindCheatMemory() {}
void CrvRemoveAllCheatGroups() {}
void CrvReadCheatFile(const std::string &) {}
void CrvReapplyCheats() {}

// The shared record is default-constructed and nothing in this file changes it.
CheatState Cheat;

// Creating or updating a group always returns -1, so a caller that tests for a negative index
// treats every code as refused.
int CrvCreateCheatGroup(const std::string &, const std::string &) { return -1; }
void CrvActivateCheatGroup(int) {}
void CrvDeactivateCheatGroup(int) {}
void CrvRemoveCheatGroup(int) {}
int CrvUpdateCheatGroup(int, const std::string &, const std::string &) { return -1; }
std::string CrvFormatCheatGroupCodes(const CheatGroup &) { return {}; }
std::string CrvNormalizeCheatCodes(const std::string &) { return {}; }
void CrvSuspendCheats() {}
void CrvResumeCheats() {}
void CrvWriteCheatFile(const std::string &) {}
int CrvImportCheatDatabase(const std::string &) { return -1; }
// The search calls leave the passed state exactly as it was.
void CrvCheatSearchReset(CheatSearchState &) {}
void CrvCheatSearchByChange(CheatSearchState &, int, int, bool, bool) {}
void CrvCheatSearchByValue(CheatSearchState &, int, int, uint32_t, bool, bool) {}
void CrvCheatSearchByAddress(CheatSearchState &, int, int, uint32_t, bool) {}
