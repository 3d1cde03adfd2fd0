// What the frame loop, scheduler, resets and loader call of the controller,
// snapshot, movie and cheat services.
#pragma once
#include <cstdint>
#include <string>

#include "services/controls.h"

void CrvMovieAdvanceFrame(bool frame_end);
void CrvMovieClose(bool quiet);
bool CrvMovieIsActive();
bool CrvMovieIsPlaying();
void CrvAutoSaveOops(bool suppress);
void CrvBindCheatMemory();
void CrvRemoveAllCheatGroups();
void CrvReadCheatFile(const std::string &path);

void CrvReapplyCheats();
void CrvSaveScreenshot(int width, int height);
