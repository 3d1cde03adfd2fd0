// The steps that concern the whole machine.
#pragma once

// The power cycle and the soft reset (CrvHardReset, CrvSoftReset).
#include "host/machine.h"

// V-blank has begun: finish the picture and hand the frame over.
void CrvEndFrame();
