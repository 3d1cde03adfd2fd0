// What the machine's frame end, resets and cartridge changes call of the
// movie engine, and the "oops" snapshot taken before a state is replaced.
#pragma once

void CrvMovieAdvanceFrame(bool frame_end);
void CrvMovieClose(bool quiet);
bool CrvMovieIsActive();
bool CrvMovieIsPlaying();
void CrvAutoSaveOops(bool suppress);
