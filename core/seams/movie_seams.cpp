// Stand-in for input movies: none plays.
#include "services/movie_hooks.h"
#include "services/services_hooks.h"
#include "services/frontend_services.h"

void CrvMovieAdvanceFrame(bool) {}
void CrvMovieClose(bool) {}
bool CrvMovieIsActive() { return false; }
// Recording and playback both return 0 without touching the named file, and the activity queries
// stay false either way.
int CrvMovieStartRecording(const char *, uint8_t, uint8_t, const char *, int) { return 0; }
int CrvMovieStartPlayback(const char *, bool) { return 0; }
bool CrvMovieIsPlaying() { return false; }
bool CrvMovieReadOnly() { return false; }
// Snapshots carry no movie bytes: the size is 0, the writer copies nothing, and the check returns
// 1 for any data.
uint32_t CrvMovieSnapshotDataSize() { return 0; }
void CrvMovieWriteSnapshotData(uint8_t *) {}
int CrvMovieCheckSnapshotData(const uint8_t *, uint32_t) { return 1; }
void CrvMovieLoadSnapshotData(const uint8_t *, uint32_t) {}
