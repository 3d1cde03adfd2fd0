// The S-RTC: commands and digits arrive as nibbles on $2801, a read cycle
// on $2800 gives 0x0F, the thirteen digits and 0x0F again.
#include "chips/srtc.h"

#include <cstring>

#include "bridge/core_settings.h"
#include "chips/chip_hooks.h"
#include "chips/rtc_clock.h"
#include "cpu/cpu_state.h"
#include "memory/byte_order.h"
#include "services/snapshot.h"

// The one chip record; its two fields are all the "SRT" block saves, and every handler here reads
// or changes them.
SRTCState SRTC;

namespace {

enum : uint32_t { SRTCReady = 0, SRTCCommand = 1, SRTCRead = 2, SRTCWrite = 3 };

constexpr int kDigitCount = 13;   // seconds to weekday
constexpr int kFirstVersion = 6;  // snapshots before it have no "SRT"

// Index -1 makes the next read of $2800 return 0x0F and start the digit sequence.
void StartReadCycle()
{
    SRTC.rtc_mode = SRTCRead;
    SRTC.rtc_index = -1;
    CrvUpdateSRTCClock();
}

void WriteDigit(uint8_t nibble)
{
    // After the twelfth digit the index is 13, so nibbles that come later are ignored until a new
    // command resets the index.
    if (SRTC.rtc_index < 0 || SRTC.rtc_index >= 12)
        return;
    RTCClockData[SRTC.rtc_index++] = nibble;
    if (SRTC.rtc_index == 12) {
        const uint8_t *r = RTCClockData;
        // The weekday is derived, not written: digits 9-11 give the year, so 9, 9, 4 in r[11],
        // r[10], r[9] give 900+90+4+1000 = 1994.
        int year = r[11] * 100 + r[10] * 10 + r[9] + 1000;
        RTCClockData[12] = static_cast<uint8_t>(CrvComputeSRTCWeekday(year, r[8], r[6] + r[7] * 10));
        SRTC.rtc_index = 13;
    }
}

}  // namespace

void CrvInitSRTC()
{
    StartReadCycle();
    std::memset(RTCClockData, 0, kRTCClockDataSize);
}

void CrvResetSRTC() { StartReadCycle(); }

void CrvHandleSRTCNibble(uint8_t nibble)
{
    switch (nibble) {
    // 0xF is ignored, 0xE waits for a command, and 0xD starts a new read cycle from any mode.
    case 0xF: return;
    case 0xE: SRTC.rtc_mode = SRTCCommand; return;
    case 0xD:
        SRTC.rtc_mode = SRTCRead;
        SRTC.rtc_index = -1;
        return;
    default: break;
    }
    if (SRTC.rtc_mode == SRTCCommand) {
        // Command 4 zeroes the 13 digits, command 0 starts writing at digit 0, and any other
        // command returns to ready.
        if (nibble == 4) {
            std::memset(RTCClockData, 0, kDigitCount);
            SRTC.rtc_mode = SRTCReady;
            SRTC.rtc_index = -1;
        } else if (nibble == 0) {
            SRTC.rtc_mode = SRTCWrite;
            SRTC.rtc_index = 0;
        } else {
            SRTC.rtc_mode = SRTCReady;
        }
    } else if (SRTC.rtc_mode == SRTCWrite) {
        WriteDigit(nibble);
    }
}

// Only the low nibble counts, and the address is not checked.
void CrvWriteSRTCRegister(uint8_t value, uint16_t) { CrvHandleSRTCNibble(value & 0x0F); }

uint8_t CrvReadSRTCRegister(uint16_t address)
{
    if (address != 0x2800)
        return OpenBus;
    if (SRTC.rtc_mode != SRTCRead)
        return 0;
    // A read cycle refreshes the clock and returns 0x0F, then digits 0-12, then 0x0F again with
    // index -1, so the next read starts over.
    if (SRTC.rtc_index < 0) {
        CrvUpdateSRTCClock();
        SRTC.rtc_index = 0;
        return 0x0F;
    }
    if (SRTC.rtc_index < kDigitCount)
        return RTCClockData[SRTC.rtc_index++];
    SRTC.rtc_index = -1;
    return 0x0F;
}

bool CrvSRTCBlockPresent() { return CoreSettings.SRTC != 0; }

// Snapshots older than version 6 carry no block, so their size is 0.
uint32_t CrvSRTCBlockSize(int version) { return version >= kFirstVersion ? kSRTCBlockSize : 0; }

void CrvSaveSRTCBlock(uint8_t *data)
{
    CrvStoreBE32(data, SRTC.rtc_mode);
    CrvStoreBE32(data + 4, static_cast<uint32_t>(SRTC.rtc_index));
}

bool CrvCheckSRTCBlock(const uint8_t *data, uint32_t size, int version, const char **reason)
{
    if (version < kFirstVersion)
        return true;  // no block to apply
    if (size < kSRTCBlockSize) {
        *reason = "the S-RTC block is too short";
        return false;
    }
    if (CrvLoadBE32(data) > SRTCWrite) {
        *reason = "the S-RTC mode is out of range";
        return false;
    }
    // The index picks a clock register; 13 ends a read or a write.
    int32_t index = static_cast<int32_t>(CrvLoadBE32(data + 4));
    // -1 is kept as valid because it marks a read cycle that has not started yet.
    if (index < -1 || index > kDigitCount) {
        *reason = "the S-RTC register index is out of range";
        return false;
    }
    return true;
}

void CrvLoadSRTCBlock(const uint8_t *data, uint32_t, int version)
{
    if (version < kFirstVersion)
        return;
    SRTC.rtc_mode = CrvLoadBE32(data);
    SRTC.rtc_index = static_cast<int32_t>(CrvLoadBE32(data + 4));
    // Refreshes the clock digits so that they match the loaded cycle state.
    CrvUpdateSRTCClock();
}

void CrvRegisterSRTCStateBlocks()
{
    CrvRegisterChipStateBlock(
        {"SRT", CrvSRTCBlockPresent, CrvSRTCBlockSize, CrvSaveSRTCBlock, CrvCheckSRTCBlock, CrvLoadSRTCBlock});
    CrvRegisterClockStateBlock();
}
