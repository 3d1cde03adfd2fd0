// Stand-in for the SA-1.
#include "sa1/sa1.h"

SA1State SA1;

void CrvRunSA1() {}
void CrvResetSA1State() {}
