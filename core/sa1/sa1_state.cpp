// The SA-1 record the CPU loop and the map builders read.
#include "sa1/sa1.h"

SA1State SA1;
