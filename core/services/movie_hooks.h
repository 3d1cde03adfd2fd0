// What the snapshot engine asks of the movie engine besides whether a movie
// runs (CrvMovieIsActive): the movie data a snapshot carries and the check
// of that data on load.
#pragma once
#include <cstdint>

bool CrvMovieIsReadOnly();
// Bytes of the movie data written into a snapshot ("MID").
uint32_t CrvMovieSnapshotDataSize();
void CrvMovieWriteSnapshotData(uint8_t *data);
// 1 when a snapshot's movie data fit the active movie, else the snapshot
// reader's negative code; changes nothing.
int CrvMovieCheckSnapshotData(const uint8_t *data, uint32_t size);
// Applies checked movie data and refreshes the frame text.
void CrvMovieLoadSnapshotData(const uint8_t *data, uint32_t size);
