// Stand-in for the frontend's sound device and input hooks: the device is
// always there, polls find nothing.
#include "bridge/hooks.h"

bool CrvOpenSoundDevice() { return true; }
bool CrvPollButton(uint32_t, bool &) { return false; }
bool CrvPollPointer(uint32_t, int16_t &, int16_t &) { return false; }
bool CrvPollAxis(uint32_t, int16_t &) { return true; }
void CrvHandlePortCommand(uint64_t, int16_t, int16_t) {}
