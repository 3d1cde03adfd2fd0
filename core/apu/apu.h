// What the scheduler, resets, cartridge set-up, the B-bus registers, the
// save-state engine and the frontend call of the sound processor.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Catch-up with the main CPU.
void CrvSyncAPUAtLineEnd();
void CrvSetAPUReferenceCycle(int32_t cycle);
void CrvSetAPUSpeedup(int32_t hack);
void CrvSetSampleReadyHook(void (*callback)(void *user), void *user);

// The four CPU-side ports: each access first brings the sound CPU up to the
// main CPU's time.
uint8_t CrvReadAPUPort(uint8_t port);
void CrvWriteAPUPort(uint8_t port, uint8_t value);

// Lifecycle and the frontend's voice switches (bit n = voice n sounds).
void CrvPowerOnAPU();
void CrvWarmResetAPU();
bool CrvPrepareAPUOutput();
void CrvShutDownAPUOutput();
void CrvSetSoundChannelMask(uint32_t mask);

// Output: rings, resampling to the playback rate, mixing, rate control.
bool CrvInitSoundBuffers(uint32_t milliseconds);
int CrvCountOutputSamples();
bool CrvMixOutputSamples(int16_t *destination, int count);
void CrvEmptySampleRings();
void CrvAdjustSoundRate(int free, int total);

// The "SND" block of save states.
constexpr size_t kAPUStateSize = 66560;
constexpr int kAPUStateVersion = 12;
void CrvSaveAPUState(uint8_t *block);
// Checks a block of the current layout without applying it.
bool CrvCheckAPUState(const uint8_t *block, size_t size, const char **reason);
// Each refuses a short or damaged block (false) and then changes nothing.
bool CrvLoadAPUState(const uint8_t *block, size_t size);
bool CrvLoadOldAPUState(const uint8_t *block, size_t size);
// The block of a snapshot of `version`: older layouts converted or read.
bool CrvLoadAPUSnapshotBlock(uint8_t *block, size_t size, int version);

// SPC dumps.
void CrvDumpSPCOnNextKeyOn();
void CrvOnKeyOnSPCDump();
bool CrvWriteSPCFile(const std::string &path);
