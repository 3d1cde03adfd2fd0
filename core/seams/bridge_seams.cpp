// Stand-in for the frontend's sound device: always there.
#include "bridge/hooks.h"

bool CrvOpenSoundDevice() { return true; }
