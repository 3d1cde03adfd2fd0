// The sound unit's shared records.
#include "apu/apu_records.h"

// Starts at the non-PAL ratio with no speed-up, matching what CrvSetAPUSpeedup(0) computes there.
APUClockState APUClock = {0, 0, 15664, 328125, 256, 1.0, 0, {0, 0, 0, 0}, 0, 0, 0};
SampleReadyHookRecord SampleReadyHook;
SampleRing mainRing = {0, 0, 0, nullptr, 1.0f, 0.0f, {}, {}};
SampleRing msu1Ring = {0, 0, 0, nullptr, 1.0f, 0.0f, {}, {}};
