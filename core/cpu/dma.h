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
// Host pointers to the next HDMA data byte of each channel (null: resolve
// again, or read through the bus). Never saved.
extern uint8_t *HDMASourcePointers[8];

// Runs the general-purpose DMA of one channel; false when HDMA took the
// channel in the middle and cut the transfer short.
bool CrvRunDMATransfer(uint8_t channel);
// The time step after each DMA byte; false once HDMA has run on the channel
// during the current $420B write.
bool CrvTickDMAByte(uint8_t channel);
// The DMAs a $420B write starts, channel 0 first. HDMA on a channel ends its
// DMA, also one still waiting for its turn.
void CrvRunDMAChannels(uint8_t mask);
// $2118 without address translation, for the DMA's VRAM word path.
void CrvDMAWriteVRAMLow(uint8_t value);
// Channel registers to their power-on values (and the HDMA pointers dropped).
void CrvClearDMAChannels();
// Whether restored channel records (a snapshot, a netplay peer) can drive
// the engines: every field they use as a table index is in range. On
// failure `reason` (if given) names the offending field.
bool CrvCheckDMAState(const DMAChannel (&channels)[8], const char **reason);

// HDMA set-up at the start of a frame.
void CrvStartHDMAFrame();
// Per-line HDMA for the channels in the mask: returns those still active.
uint8_t CrvRunHDMALine(uint8_t mask);
// Reads the channel's next line-count entry; false when its table ended.
bool CrvFetchHDMALineCount(int channel);
// Host pointer of the byte at a 24-bit address, or null (read via the bus).
uint8_t *CrvGetHDMASourcePointer(uint32_t address);
// Drops every cached HDMA pointer. Whatever replaces the memory they may
// point into (reset, snapshot load, cartridge set-up) calls this.
void CrvClearHDMASourcePointers();
