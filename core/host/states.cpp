// The host's rewind ring: the core's one.
#include "host/states.h"

#include "services/rewind.h"

bool CrvSetUpRewind(uint64_t bytes) { return RewindRing.setup(bytes); }

int CrvRecordRewind() { return RewindRing.record(); }

int CrvRewindStep() { return RewindRing.stepBack(); }
