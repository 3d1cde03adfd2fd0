// Stand-in for controllers, snapshots, movies and cheats.
#include "services/services_hooks.h"

void CrvMovieAdvanceFrame(bool) {}
void CrvMovieClose(bool) {}
void CrvAutoReadJoypads() {}
bool CrvCheckControllerConflicts() { return false; }
void CrvAutoSaveOops(bool) {}
void CrvBindCheatMemory() {}
void CrvRemoveAllCheatGroups() {}
void CrvReadCheatFile(const std::string &) {}
