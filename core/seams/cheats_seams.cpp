// Stand-in for cheats: none is applied.
#include "services/services_hooks.h"

void CrvBindCheatMemory() {}
void CrvRemoveAllCheatGroups() {}
void CrvReadCheatFile(const std::string &) {}
void CrvReapplyCheats() {}
