// What the scheduler, resets, cartridge set-up, the B-bus registers and the
// save-state engine call of the sound processor; what a host calls is in
// host/sound.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/sound.h"

// Catch-up with the main CPU.
void CrvSyncAPUAtLineEnd();
void CrvSetAPUReferenceCycle(int32_t cycle);
void CrvSetAPUSpeedup(int32_t hack);

// The four CPU-side ports: each access first brings the sound CPU up to the
// main CPU's time.
uint8_t CrvReadAPUPort(uint8_t port);
void CrvWriteAPUPort(uint8_t port, uint8_t value);

// Lifecycle (the host's output is in host/sound.h).
void CrvPowerOnAPU();
void CrvWarmResetAPU();

// The "SND" block of save states.
constexpr size_t kAPUStateSize = 66560;
constexpr int kAPUStateVersion = 12;
void CrvSaveAPUState(uint8_t *block);
// Checks a block of the current layout without applying it.
bool CrvCheckAPUState(const uint8_t *block, size_t size, const char **reason);
// Each refuses a short or damaged block (false) and then changes nothing.
bool CrvLoadAPUState(const uint8_t *block, size_t size);
bool CrvLoadOldAPUState(const uint8_t *block, size_t size);
// SPC700 clocks from the catch-up point (referenceCycle, remainder) to the
// main CPU's `cycles`, as the older layout's times are read against.
uint32_t CrvSMPClocksSince(int32_t cycles, int32_t referenceCycle, uint32_t remainder);
// The older layout checked as strictly as the current one, for `elapsed`
// clocks since the catch-up point in force when it will be applied.
bool CrvCheckOldAPUState(const uint8_t *block, size_t size, uint32_t elapsed, const char **reason);
// A block of versions 8 to 11 rearranged into the current layout (a copy;
// the caller's block stays as it is). False when it is too short.
bool CrvConvertAPUSnapshotBlock(const uint8_t *block, size_t size, int version, std::vector<uint8_t> &out);
// The block of a snapshot of `version`, any layout, checked without applying.
bool CrvCheckAPUSnapshotBlock(const uint8_t *block, size_t size, int version, uint32_t elapsed, const char **reason);
// The block of a snapshot of `version`: older layouts converted or read.
bool CrvLoadAPUSnapshotBlock(const uint8_t *block, size_t size, int version);

// SPC dumps.
void CrvDumpSPCOnNextKeyOn();
void CrvOnKeyOnSPCDump();
