// What the scheduler, resets, cartridge set-up and the B-bus registers call
// of the sound processor.
#pragma once
#include <cstdint>

void CrvSyncAPUAtLineEnd();
void CrvSetAPUReferenceCycle(int32_t cycle);
void CrvSetAPUSpeedup(int32_t hack);
void CrvPowerOnAPU();
void CrvWarmResetAPU();

// The four CPU-side ports: each access first brings the sound CPU up to the
// main CPU's time.
uint8_t CrvReadAPUPort(uint8_t port);
void CrvWriteAPUPort(uint8_t port, uint8_t value);
