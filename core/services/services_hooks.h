// What the frame loop, scheduler, resets and loader call of the controller,
// snapshot, movie and cheat services.
#pragma once
#include <cstdint>
#include <string>

#include "services/cheats.h"
#include "services/controls.h"
#include "services/screenshot.h"

void CrvMovieAdvanceFrame(bool frame_end);
void CrvMovieClose(bool quiet);
bool CrvMovieIsActive();
bool CrvMovieIsPlaying();
void CrvAutoSaveOops(bool suppress);
