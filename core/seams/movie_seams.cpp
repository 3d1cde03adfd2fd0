// Stand-in for input movies: none plays.
#include "services/services_hooks.h"

void CrvMovieAdvanceFrame(bool) {}
void CrvMovieClose(bool) {}
bool CrvMovieIsActive() { return false; }
bool CrvMovieIsPlaying() { return false; }
