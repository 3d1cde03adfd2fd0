// The RTC-4513 on SPC7110 cartridges: $4840 selects the chip, $4841 takes a
// command (0x0C read, 0x03 write), a register index and then data, and
// $4842 reports each accepted access. Deselecting brings the clock up to
// date.
#include "chips/chip_hooks.h"
#include "chips/rtc_clock.h"
#include "chips/spc7110.h"

namespace {

enum : uint32_t { RTCIdle = 0, RTCAwaitCommand = 1, RTCIndexOrRead = 2, RTCWriting = 3 };
constexpr uint8_t kCommandRead = 0x0C;
constexpr uint8_t kCommandWrite = 0x03;

void ClearSeconds()
{
    RTCClockData[0] = 0;
    RTCClockData[1] = 0;
}

// What a write to a control register sets off before it is stored.
void ControlActions(uint32_t index, uint8_t value)
{
    if (index == 13) {
        if (value & 0x02)
            CrvUpdateSPC7110Clock(1);
        if (value & 0x08) {
            // Round to the nearest minute: the update after moving the
            // stored time back a minute adds it.
            CrvUpdateSPC7110Clock(0);
            int seconds = (RTCClockData[0] & 0x0F) + (RTCClockData[1] & 0x0F) * 10;
            ClearSeconds();
            if (seconds >= 30)
                CrvUpdateSPC7110Clock(60);
        }
    } else if (index == 15) {
        uint8_t held = RTCClockData[15];
        if ((value & 0x01) && !(held & 0x01)) {
            CrvUpdateSPC7110Clock(0);
            ClearSeconds();
        }
        if ((value & 0x02) && !(held & 0x02))
            CrvUpdateSPC7110Clock(0);
    }
}

}  // namespace

void CrvWriteRTC4513Select(uint8_t value)
{
    SPC7110.r4840 = value;
    if (value & 1) {
        SPC7110.r4842 = 0x80;
        SPC7110.rtc_state = RTCAwaitCommand;
    } else {
        SPC7110.rtc_state = RTCIdle;
        CrvUpdateSPC7110Clock(0);
    }
}

void CrvWriteRTC4513Data(uint8_t value)
{
    SPC7110.r4841 = value;
    switch (SPC7110.rtc_state) {
    case RTCAwaitCommand:
        if (value == kCommandRead || value == kCommandWrite) {
            SPC7110.r4842 = 0x80;
            SPC7110.rtc_mode = value;
            SPC7110.rtc_index = 0;
            SPC7110.rtc_state = RTCIndexOrRead;
        }
        break;
    case RTCIndexOrRead:
        SPC7110.r4842 = 0x80;
        SPC7110.rtc_index = value & 15u;
        if (SPC7110.rtc_mode == kCommandWrite)
            SPC7110.rtc_state = RTCWriting;
        break;
    case RTCWriting:
        SPC7110.r4842 = 0x80;
        ControlActions(SPC7110.rtc_index, value);
        RTCClockData[SPC7110.rtc_index & 15] = value & 15;
        SPC7110.rtc_index = (SPC7110.rtc_index + 1) & 15;
        break;
    default: break;
    }
}

uint8_t CrvReadRTC4513Data()
{
    if (SPC7110.rtc_state != RTCIndexOrRead && SPC7110.rtc_state != RTCWriting)
        return 0;
    SPC7110.r4842 = 0x80;
    uint8_t v = RTCClockData[SPC7110.rtc_index & 15];
    SPC7110.rtc_index = (SPC7110.rtc_index + 1) & 15;
    return v;
}
