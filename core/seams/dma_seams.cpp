// Stand-in for the DMA and HDMA engines.
#include "cpu/dma.h"

DMAChannel DMA[8];
uint8_t *HDMASourcePointers[8];

bool CrvRunDMATransfer(uint8_t) { return false; }
uint8_t CrvRunHDMALine(uint8_t active) { return active; }
void CrvStartHDMAFrame() {}
void CrvClearDMAChannels() {}
