// The sound a host plays: the output rings, their rate against the host's
// device, the voices switched on, and SPC dumps.
#pragma once
#include <cstdint>
#include <string>

bool CrvPrepareAPUOutput();
void CrvShutDownAPUOutput();
// Called whenever samples are ready to be mixed.
void CrvSetSampleReadyHook(void (*callback)(void *user), void *user);
// Bit n = voice n sounds.
void CrvSetSoundChannelMask(uint32_t mask);

// Output: rings, resampling to the playback rate, mixing, rate control.
bool CrvInitSoundBuffers(uint32_t milliseconds);
int CrvCountOutputSamples();
bool CrvMixOutputSamples(int16_t *destination, int count);
void CrvEmptySampleRings();
void CrvAdjustSoundRate(int free, int total);

bool CrvWriteSPCFile(const std::string &path);
