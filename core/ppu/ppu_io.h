// Register ports the bus and DMA reach: B-bus ($2100-$21FF) and CPU I/O ($4000-$5FFF).
#pragma once
#include <cstdint>

uint8_t CrvReadPPURegister(uint16_t address);
void CrvWritePPURegister(uint8_t value, uint16_t address);
uint8_t CrvReadCPURegister(uint16_t address);
void CrvWriteCPURegister(uint8_t value, uint16_t address);
