// Entry points of the main CPU that the host calls.
#pragma once

#include "host/machine.h"
