// The eight DMA/HDMA channels and the engines that run on them.
#pragma once
#include <cstdint>
#include <type_traits>

struct DMAChannel {
    uint8_t ReverseTransfer;
    uint8_t HDMAIndirectAddressing;
    uint8_t UnusedBit43x0;
    uint8_t AAddressFixed;
    uint8_t AAddressDecrement;
    uint8_t TransferMode;
    uint8_t BAddress;
    uint16_t AAddress;
    uint8_t ABank;
    uint16_t DMACount_Or_HDMAIndirectAddress;
    uint8_t IndirectBank;
    uint16_t Address;
    uint8_t Repeat;
    uint8_t LineCount;
    uint8_t UnknownByte;
    uint8_t DoTransfer;
};
static_assert(std::is_trivially_copyable_v<DMAChannel>);

extern DMAChannel DMA[8];
// Host pointers into the HDMA tables, one per channel (null: none cached).
extern uint8_t *HDMASourcePointers[8];

// Runs the general-purpose DMA of one channel; false when nothing moved.
bool CrvRunDMATransfer(uint8_t channel);
// Per-line HDMA: returns the channels still active.
uint8_t CrvRunHDMALine(uint8_t active);
// HDMA set-up at the start of a frame.
void CrvStartHDMAFrame();
// Channel registers to their power-on values.
void CrvClearDMAChannels();
