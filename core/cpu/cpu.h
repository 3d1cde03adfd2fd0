// Entry points of the main CPU: the frame run and the resets, which are
// the host's too and declared with its calls.
#pragma once
#include "host/machine.h"
