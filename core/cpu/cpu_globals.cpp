#include "cpu/cpu_state.h"
#include "cpu/timing.h"

CPURegisters Registers;
CPUState CPU;
CPUInternalState ICPU;
uint8_t OpenBus;
const ChipVersionsRecord ChipVersions = {1, 3, 2};
TimingState Timings = CrvStandardTiming(false);
