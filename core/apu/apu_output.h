// Internals of the sound output shared by the clock, the lifecycle and the
// SPC dump.
#pragma once
#include <cstdint>

#include "apu/apu_records.h"

// Recomputes the resampling ratios of both rings from the rates, the
// speed-up and the dynamic factor.
void CrvUpdateSoundRatios();
// Resamples up to count values out of one ring.
void CrvSampleRingRead(SampleRing &ring, int16_t *destination, int count);
// Empties a ring that has a buffer.
void CrvEmptySampleRing(SampleRing &ring);
// Empties the MSU-1 mix buffer (its storage stays until process exit).
void CrvClearMSU1MixBuffer();
// Puts the frontend's voice switches back into the S-DSP (after a state load).
void CrvReapplySoundChannelMask();
