// Snapshot files (gzip), the automatic "oops" snapshot, snapshots in memory
// buffers, measuring, the messages of a failed load and the thumbnail
// preview. Callers keep the emulation still during every call.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/states.h"

class Stream;

// Saves "<ROM stem>.oops" when more than 300 seconds passed since the last
// snapshot save, load or call here (never on the first call, nor with
// `suppress`); every call restarts that clock.
void CrvAutoSaveOops(bool suppress);
// The clock the "oops" rule reads, in seconds (null: the host's clock).
void CrvSetOopsClock(int64_t (*now)());

size_t CrvMeasureStateSize();
// Bytes past the end of the buffer are dropped. True even then.
bool CrvWriteStateToBuffer(uint8_t *buffer, size_t size);
// The same, returning the snapshot's whole size (above `size` when cut).
size_t CrvWriteStateToBufferMeasured(uint8_t *buffer, size_t size);
int CrvReadStateFromBuffer(const uint8_t *buffer, size_t size);
void CrvReportStateError(int code, const char *baseName);

// Only the thumbnail: 1 with *pixels a new[] RGB565 picture (the caller
// delete[]s it) of *width x *height; otherwise the reader's code (0 when
// the snapshot has none) and no picture.
int CrvReadStateScreenshot(Stream &stream, uint16_t **pixels, int *width, int *height);
