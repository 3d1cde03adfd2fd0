// Saved machines as a host keeps them: snapshot files and their thumbnails,
// the rewind ring and input movies. Callers keep the emulation still during
// every call.
#pragma once
#include <cstdint>
#include <string>

// Written through a temporary file that replaces `name` only once every
// write and the close succeeded; a failure is posted and the old file kept.
bool CrvSaveStateFile(const char *name);
bool CrvLoadStateFile(const char *name);
// The file of numbered slot n: the ROM's stem with n as a three-digit
// extension ("000"...), in the save-state folder.
std::string CrvStateSlotFilename(int slot);
// Only the thumbnail of a snapshot file (gzip or plain): 1 with *pixels a
// new[] RGB565 picture (the caller delete[]s it) of *width x *height;
// otherwise the reader's code (0 when the snapshot has none, -1 when the
// file can't be read) and no picture.
int CrvReadStateFileScreenshot(const char *name, uint16_t **pixels, int *width, int *height);

// The rewind ring: about `bytes` of history (false, and off, when that
// holds no snapshot of the running machine); a snapshot taken now (1, or
// 0 when the ring is off); one step back (1 while rewinding may go on).
bool CrvSetUpRewind(uint64_t bytes);
int CrvRecordRewind();
int CrvRewindStep();

// Movies. Option bit 0 records from a hard reset with battery RAM.
constexpr uint8_t kMovieStartsFromReset = 0x01;
// 1 on success.
int CrvMovieStartRecording(const char *path, uint8_t mask, uint8_t options, const uint16_t *metadata,
                           uint32_t metadataLength);
int CrvMovieStartPlayback(const char *path, bool read_only);
void CrvMovieClose(bool quiet);
bool CrvMovieIsActive();
