// The shared clock digits: advancing them from the host's clock in either
// chip's layout, the weekday of a date, and the "CLK" block.
#include "chips/rtc_clock.h"

#include <cstring>
#include <ctime>

#include "bridge/core_settings.h"
#include "chips/chip_hooks.h"
#include "memory/byte_order.h"
#include "services/snapshot.h"

uint8_t RTCClockData[kRTCClockDataSize];

namespace {

int64_t SystemClock() { return static_cast<int64_t>(std::time(nullptr)); }

CrvHostClock hostClock = SystemClock;

// The date and time as plain numbers. Digits that a game wrote out of range
// stay out of range until their next increment rolls them over.
struct ClockTime {
    int64_t second;
    int minute, hour, day, month, year, weekday;
};

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int month, int year)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 31;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

void NextMonth(ClockTime &t)
{
    if (t.month >= 12) {
        t.month = 1;
        t.year++;
    } else {
        t.month++;
    }
}

void AddDays(ClockTime &t, uint64_t days)
{
    t.weekday = static_cast<int>((static_cast<uint64_t>(t.weekday) + days % 7) % 7);
    while (days > 0) {
        int length = DaysInMonth(t.month, t.year);
        if (t.day == 1 && days >= static_cast<uint64_t>(length)) {
            // A whole month at once: from the 1st to the next 1st.
            days -= static_cast<uint64_t>(length);
            NextMonth(t);
            continue;
        }
        days--;
        if (t.day >= length) {
            t.day = 1;
            NextMonth(t);
        } else {
            t.day++;
        }
    }
}

// Adds `count` units to a digit pair that rolls over to 0 after `top`,
// returning the carries into the next unit. Stepping one at a time until
// the first roll keeps the rule for digits out of range; after it the rest
// is plain division.
uint64_t AddUnits(int &unit, uint64_t count, int top)
{
    uint64_t carries = 0;
    while (count > 0 && unit != 0) {
        count--;
        if (unit >= top) {
            unit = 0;
            carries++;
        } else {
            unit++;
        }
    }
    if (count > 0) {
        carries += count / static_cast<uint64_t>(top + 1);
        unit = static_cast<int>(count % static_cast<uint64_t>(top + 1));
    }
    return carries;
}

void Advance(ClockTime &t, int64_t elapsed)
{
    int64_t s = t.second + elapsed;
    t.second = s % 60;
    uint64_t hours = AddUnits(t.minute, static_cast<uint64_t>(s / 60), 59);
    uint64_t days = AddUnits(t.hour, hours, 23);
    AddDays(t, days);
}

int Digit(int index) { return RTCClockData[index] & 0x0F; }

void SetDigit(int index, int value) { RTCClockData[index] = static_cast<uint8_t>(value & 0x0F); }

uint32_t StoredTime() { return CrvLoadLE32(RTCClockData + 16); }

void StoreTime(int64_t time) { CrvStoreLE32(RTCClockData + 16, static_cast<uint32_t>(time)); }

// Seconds from the stored time to `target`. Only the low 32 bits are kept,
// so the stored time is taken as the full time nearest the target (a
// cleared record as 1970). Not positive when nothing should advance.
int64_t ElapsedSince(int64_t target)
{
    uint32_t stored = StoredTime();
    if (stored == 0)
        return target;
    return static_cast<int32_t>(static_cast<uint32_t>(target) - stored);
}

void WriteTimeDigits(const ClockTime &t)
{
    SetDigit(0, static_cast<int>(t.second % 10));
    SetDigit(1, static_cast<int>(t.second / 10));
    SetDigit(2, t.minute % 10);
    SetDigit(3, t.minute / 10);
    SetDigit(4, t.hour % 10);
    SetDigit(5, t.hour / 10);
    SetDigit(6, t.day % 10);
    SetDigit(7, t.day / 10);
    SetDigit(12, t.weekday % 7);
}

ClockTime ReadTimeDigits()
{
    ClockTime t{};
    t.second = Digit(0) + Digit(1) * 10;
    t.minute = Digit(2) + Digit(3) * 10;
    t.hour = Digit(4) + Digit(5) * 10;
    t.day = Digit(6) + Digit(7) * 10;
    t.weekday = Digit(12);
    return t;
}

}  // namespace

void CrvSetHostClock(CrvHostClock clock) { hostClock = clock ? clock : SystemClock; }

int64_t CrvHostTimeNow() { return hostClock(); }

void CrvUpdateSRTCClock()
{
    int64_t target = CrvHostTimeNow();
    int64_t elapsed = ElapsedSince(target);
    if (elapsed > 0) {
        ClockTime t = ReadTimeDigits();
        t.month = Digit(8);
        t.year = 1000 + Digit(9) + Digit(10) * 10 + Digit(11) * 100;
        Advance(t, elapsed);
        WriteTimeDigits(t);
        SetDigit(8, t.month);
        int y = t.year - 1000;
        SetDigit(9, y % 10);
        SetDigit(10, (y / 10) % 10);
        SetDigit(11, y / 100);
    }
    StoreTime(target);
}

void CrvUpdateSPC7110Clock(int64_t offset)
{
    int64_t target = CrvHostTimeNow() - offset;
    int64_t elapsed = ElapsedSince(target);
    bool stopped = (Digit(15) & 0x03) != 0 || (Digit(13) & 0x01) != 0;
    if (elapsed > 0 && !stopped) {
        ClockTime t = ReadTimeDigits();
        t.month = Digit(8) + Digit(9) * 10;
        int y = Digit(10) + Digit(11) * 10;
        t.year = y >= 90 ? 1900 + y : 2000 + y;
        Advance(t, elapsed);
        WriteTimeDigits(t);
        SetDigit(8, t.month % 10);
        SetDigit(9, t.month / 10);
        SetDigit(10, t.year % 10);
        SetDigit(11, (t.year / 10) % 10);
    }
    StoreTime(target);
}

int CrvComputeSRTCWeekday(int year, int month, int day)
{
    if (year < 1900)
        year = 1900;
    if (month > 12)
        month = 12;
    if (day < 1)
        day = 1;
    if (day > 31)
        day = 31;
    int64_t days = 0;
    for (int y = 1900; y < year; y++)
        days += IsLeapYear(y) ? 366 : 365;
    for (int m = 1; m < month; m++)
        days += DaysInMonth(m, year);
    days += day;
    return static_cast<int>(days % 7);
}

bool CrvClockBlockPresent() { return CoreSettings.SRTC || CoreSettings.SPC7110RTC; }

uint32_t CrvClockBlockSize(int) { return kRTCClockDataSize; }

void CrvSaveClockBlock(uint8_t *data) { std::memcpy(data, RTCClockData, kRTCClockDataSize); }

// Every byte is masked or taken as a time where it is used.
bool CrvCheckClockBlock(const uint8_t *, uint32_t size, int, const char **reason)
{
    if (size < kRTCClockDataSize) {
        *reason = "the clock block is too short";
        return false;
    }
    return true;
}

void CrvLoadClockBlock(const uint8_t *data, uint32_t, int)
{
    std::memcpy(RTCClockData, data, kRTCClockDataSize);
    // The chips' own blocks come first and update the digits they had:
    // bring the restored ones up to now as well.
    if (CoreSettings.SRTC)
        CrvUpdateSRTCClock();
    if (CoreSettings.SPC7110RTC)
        CrvUpdateSPC7110Clock(0);
}

void CrvRegisterClockStateBlock()
{
    CrvRegisterChipStateBlock(
        {"CLK", CrvClockBlockPresent, CrvClockBlockSize, CrvSaveClockBlock, CrvCheckClockBlock, CrvLoadClockBlock});
}
