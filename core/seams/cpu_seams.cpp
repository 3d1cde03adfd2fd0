// Stand-in for the line scheduler and frame loop.
#include "cpu/cpu.h"
#include "cpu/cpu_state.h"

#include <climits>

void CrvProcessTimingEvent()
{
    CPU.NextEvent = INT_MAX;
}

void CrvRunFrame()
{
    CPU.Flags |= CPUFlagFrameEnd;
}

void CrvHardReset() {}
void CrvSoftReset() {}
