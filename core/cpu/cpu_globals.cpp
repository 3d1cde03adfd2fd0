#include "cpu/cpu_state.h"
#include "cpu/timing.h"
#include "host/machine.h"

CPURegisters Registers;
CPUState CPU;
CPUInternalState ICPU;
uint8_t OpenBus;
const ChipVersionsRecord ChipVersions = {1, 3, 2};
TimingState Timings = CrvStandardTiming(false);

// What a host reads and sets of the CPU's records.
uint32_t CrvGetCPUFlags() { return CPU.Flags; }

void CrvSetCPUFlags(uint32_t flags) { CPU.Flags = flags; }

void CrvRestartSRAMSaveCountdown() { CPU.SRAMSaveCountdown = 0; }

uint32_t CrvCPUFrameCount() { return ICPU.FrameCounter; }
