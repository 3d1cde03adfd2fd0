// What the CPU's registers and the line scheduler call of the controller
// ports: the latch ($4016 writes), the serial reads and the automatic read.
#pragma once
#include <cstdint>

void CrvWriteJoypadLatch(uint8_t bit);
// One serial clock of a port: $4016/$4017, or port 0/1.
uint8_t CrvReadJoypadPort(uint16_t address);
void CrvAutoReadJoypads();
