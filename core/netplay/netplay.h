// The parts of netplay that its own files and the tests share; what a host
// drives is in host/netplay.h.
#pragma once
#include <cstdint>

#include "host/netplay.h"

bool CrvNetplayLoadROM(const char *name);
void CrvNetplayPollInput();
void CrvNetplaySetWarningMessage(const char *text);
// Returns the warning text and clears it (for the main loop's pick-up).
bool CrvNetplayTakeWarningMessage(char out[200]);
// Microseconds of the monotonic clock, kept as 32 bits.
uint32_t CrvNetplayMicroseconds();
bool CrvNetplayStartSockets();
bool CrvNetplayServerRunning();
void CrvNetplayBroadcastSwapJoypads();
void CrvNetplayDrainHeartbeats();
