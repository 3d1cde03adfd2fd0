// Pieces of the main CPU shared between the frame loop, interrupts and reset.
#pragma once
#include <cstdint>

// The frame loop stops a CPU whose line time passes this many cycles.
constexpr int32_t kDeadlockCycles = 1000000;

// Whole repeats of `repeat` cycles (1 or more) that fit in `span` cycles (0
// or more), as span / repeat gives them: the idle skip runs this at every line
// event, where a division would be the slowest step.
int32_t CrvWholeRepeats(int32_t span, int32_t repeat);

// Called by the frame loop at the boundary after a WAI or STP: charges at
// once the repeats that nothing can end (see frame_loop.cpp).
void CrvSkipIdleRepeats();

// Interrupt entry: pushes PB (native mode), PC and P and jumps through the vector.
void CrvTakeNMI();
void CrvTakeIRQ();

// The 65c816 reset that both machine resets perform.
void CrvResetCPUState();
