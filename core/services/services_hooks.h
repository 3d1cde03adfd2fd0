// What the frame loop, scheduler, resets and loader call of the controller,
// snapshot, movie and cheat services.
#pragma once
#include <string>

void CrvMovieAdvanceFrame(bool frame_end);
void CrvMovieClose(bool quiet);
void CrvAutoReadJoypads();
bool CrvCheckControllerConflicts();
void CrvAutoSaveOops(bool suppress);
void CrvBindCheatMemory();
void CrvRemoveAllCheatGroups();
void CrvReadCheatFile(const std::string &path);
