// The S-RTC clock chip: its command state machine behind $2800 (read) and
// $2801 (write), over the shared clock digits.
#pragma once
#include <cstdint>

struct SRTCState {
    uint32_t rtc_mode;  // 0 ready, 1 command, 2 read, 3 write
    int32_t rtc_index;  // -1 before the first read of a cycle
};
extern SRTCState SRTC;

constexpr uint32_t kSRTCBlockSize = 8;

void CrvHandleSRTCNibble(uint8_t nibble);

// The block "SRT": rtc_mode and rtc_index, 4 bytes each, big-endian
// (snapshots from version 6 on); registered with "CLK" by the cartridge
// set-up.
void CrvRegisterSRTCStateBlocks();
bool CrvSRTCBlockPresent();
uint32_t CrvSRTCBlockSize(int version);
void CrvSaveSRTCBlock(uint8_t *data);
bool CrvCheckSRTCBlock(const uint8_t *data, uint32_t size, int version, const char **reason);
void CrvLoadSRTCBlock(const uint8_t *data, uint32_t size, int version);
