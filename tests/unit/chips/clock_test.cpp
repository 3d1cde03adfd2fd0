// The clocks: S-RTC commands and read cycle, the weekday of a written date,
// the advance of both digit layouts from the host time (month ends, leap
// years, year rollover, a held clock, rounding to the minute, a cleared
// record, times after 2038), and the "SRT" and "CLK" blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bridge/core_settings.h"
#include "chips/chip_hooks.h"
#include "chips/rtc_clock.h"
#include "chips/spc7110.h"
#include "chips/srtc.h"
#include "cpu/cpu_state.h"
#include "harness.h"
#include "memory/byte_order.h"
#include "memory/memmap.h"

namespace {

using Bytes = std::vector<uint8_t>;

int64_t now = 0;
int64_t TestClock() { return now; }

class ClockTest : public ::testing::Test {
protected:
    corvid::test::Host host;

    void SetUp() override
    {
        now = 1000000000;
        CrvSetHostClock(TestClock);
        std::memset(RTCClockData, 0, kRTCClockDataSize);
        CoreSettings.SRTC = 1;
    }
    void TearDown() override
    {
        CrvSetHostClock(nullptr);
        CoreSettings.SRTC = 0;
        CoreSettings.SPC7110RTC = 0;
    }
    static void Nibbles(std::initializer_list<uint8_t> values)
    {
        for (uint8_t v : values)
            CrvWriteSRTCRegister(static_cast<uint8_t>(0xF0 | v), 0x2801);  // only the low four bits count
    }
    // Digits 0-12 and the stored time.
    static void SetClock(Bytes digits, int64_t stored)
    {
        digits.resize(13, 0);
        std::memcpy(RTCClockData, digits.data(), 13);
        CrvStoreLE32(RTCClockData + 16, static_cast<uint32_t>(stored));
    }
    static Bytes Digits() { return Bytes(RTCClockData, RTCClockData + 13); }
};

TEST_F(ClockTest, SRTCReadCycle)
{
    CrvInitSRTC();
    for (int i = 0; i < 13; i++)
        RTCClockData[i] = static_cast<uint8_t>(i);
    CrvStoreLE32(RTCClockData + 16, static_cast<uint32_t>(now));
    CrvResetSRTC();
    EXPECT_EQ(CrvReadSRTCRegister(0x2800), 0x0F);
    for (int i = 0; i < 13; i++)
        EXPECT_EQ(CrvReadSRTCRegister(0x2800), i);
    EXPECT_EQ(CrvReadSRTCRegister(0x2800), 0x0F);
    now += 5;  // the next cycle starts with a fresh update
    EXPECT_EQ(CrvReadSRTCRegister(0x2800), 0x0F);
    EXPECT_EQ(CrvReadSRTCRegister(0x2800), 5);
    OpenBus = 0x33;
    EXPECT_EQ(CrvReadSRTCRegister(0x2801), 0x33);
    Nibbles({0xE});  // command mode: reads give 0
    EXPECT_EQ(CrvReadSRTCRegister(0x2800), 0);
}

TEST_F(ClockTest, SRTCWritesDatesAndComputesTheWeekday)
{
    CrvInitSRTC();
    // 1996-02-29 00:00:00: seconds, minutes, hours, day, month, year - 1000.
    Nibbles({0xE, 0x0, 0, 0, 0, 0, 0, 0, 9, 2, 2, 6, 9, 9});
    EXPECT_EQ(RTCClockData[12], 4);  // Thursday
    EXPECT_EQ(SRTC.rtc_index, 13);
    Nibbles({5});  // past the twelfth digit: ignored
    EXPECT_EQ(RTCClockData[12], 4);

    const struct {
        int year, month, day, weekday;
    } dates[] = {
        {1900, 1, 1, 1}, {1996, 2, 29, 4}, {2000, 3, 1, 3}, {2100, 3, 1, 1}, {1850, 1, 1, 1}, {2024, 13, 0, 0},
    };
    for (const auto &d : dates)
        EXPECT_EQ(CrvComputeSRTCWeekday(d.year, d.month, d.day), d.weekday) << d.year << "-" << d.month;

    // Command 4 clears the digits and keeps the stored time.
    CrvStoreLE32(RTCClockData + 16, 1234);
    Nibbles({0xE, 0x4});
    EXPECT_EQ(Digits(), Bytes(13, 0));
    EXPECT_EQ(CrvLoadLE32(RTCClockData + 16), 1234u);
    EXPECT_EQ(SRTC.rtc_mode, 0u);
}

TEST_F(ClockTest, SRTCAdvanceAcrossMonthEnds)
{
    const struct {
        Bytes from;
        int64_t seconds;
        Bytes to;
    } cases[] = {
        // 23:59:30 Mon 28 Feb 2000 + 45 s: a leap year.
        {{0, 3, 9, 5, 3, 2, 8, 2, 2, 0, 0, 10, 1}, 45, {5, 1, 0, 0, 0, 0, 9, 2, 2, 0, 0, 10, 2}},
        // The same in 2100: no 29 February.
        {{0, 3, 9, 5, 3, 2, 8, 2, 2, 0, 0, 11, 1}, 45, {5, 1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 11, 2}},
        // 31 December 1999 23:59:59 + 1 s.
        {{9, 5, 9, 5, 3, 2, 1, 3, 12, 9, 9, 9, 5}, 1, {0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 10, 6}},
        // Ten days and a bit from 25 January 2001.
        {{0, 0, 0, 0, 0, 1, 5, 2, 1, 1, 0, 10, 4}, 864000 + 3661, {1, 0, 1, 0, 1, 1, 4, 0, 2, 1, 0, 10, 0}},
        // Out-of-range minutes roll at their next increment.
        {{0, 0, 5, 7, 0, 0, 1, 0, 1, 1, 0, 10, 0}, 60, {0, 0, 0, 0, 1, 0, 1, 0, 1, 1, 0, 10, 0}},
    };
    for (const auto &c : cases) {
        SetClock(c.from, now);
        now += c.seconds;
        CrvUpdateSRTCClock();
        EXPECT_EQ(Digits(), c.to) << c.seconds;
        EXPECT_EQ(CrvLoadLE32(RTCClockData + 16), static_cast<uint32_t>(now));
    }
    // A stored time in the future or now advances nothing; it follows.
    SetClock({1, 2, 3}, now + 100);
    CrvUpdateSRTCClock();
    EXPECT_EQ(Digits(), (Bytes{1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(CrvLoadLE32(RTCClockData + 16), static_cast<uint32_t>(now));
}

TEST_F(ClockTest, ClearedRecordAdvancesFromZeroAtOnce)
{
    now = 1765000000;  // some 56 years of days to skip
    CrvUpdateSRTCClock();
    EXPECT_EQ(RTCClockData[0] + RTCClockData[1] * 10, now % 60);
    EXPECT_EQ(RTCClockData[2] + RTCClockData[3] * 10, (now / 60) % 60);
    EXPECT_EQ(RTCClockData[4] + RTCClockData[5] * 10, (now / 3600) % 24);
    EXPECT_EQ(RTCClockData[12], (now / 86400) % 7);
}

TEST_F(ClockTest, TimesAfter2038KeepAdvancing)
{
    // The stored low 32 bits read as the full time nearest now.
    for (int64_t t : {int64_t(0x7FFFFFF0), int64_t(0x80000010), int64_t(0x1000000F0)}) {
        SetClock({0, 0, 0, 0, 0, 0, 1, 0, 1, 9, 3, 10, 0}, t);
        now = t + 90;
        CrvUpdateSRTCClock();
        EXPECT_EQ(Digits(), (Bytes{0, 3, 1, 0, 0, 0, 1, 0, 1, 9, 3, 10, 0})) << t;
    }
}

TEST_F(ClockTest, RTC4513Layout)
{
    CoreSettings.SRTC = 0;
    CoreSettings.SPC7110RTC = 1;
    // 23:59:59 on 31 December 2089 + 1 s gives 1 January 2090, shown as 90.
    SetClock({9, 5, 9, 5, 3, 2, 1, 3, 2, 1, 9, 8, 0}, now);
    now += 1;
    CrvUpdateSPC7110Clock(0);
    EXPECT_EQ(Digits(), (Bytes{0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 9, 1}));

    // A held or stopped clock keeps its digits, the time moves to now.
    for (auto [reg, bit] : {std::pair{15, 0x02}, std::pair{15, 0x01}, std::pair{13, 0x01}}) {
        SetClock({1, 2, 3}, now - 500);
        RTCClockData[reg] = static_cast<uint8_t>(bit);
        CrvUpdateSPC7110Clock(0);
        EXPECT_EQ(Digits(), (Bytes{1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(CrvLoadLE32(RTCClockData + 16), static_cast<uint32_t>(now));
        RTCClockData[reg] = 0;
    }
}

TEST_F(ClockTest, RTC4513RoundsToTheMinute)
{
    CoreSettings.SRTC = 0;
    CoreSettings.SPC7110RTC = 1;
    uint32_t saved = Memory.ImageSize;
    Memory.ImageSize = 0x200000;
    CoreSettings.SPC7110 = 1;
    CrvInitSPC7110();
    for (auto [seconds, minute] : {std::pair{45, 1}, std::pair{20, 0}}) {
        SetClock(
            {static_cast<uint8_t>(seconds % 10), static_cast<uint8_t>(seconds / 10), 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0},
            now);
        CrvWriteSPC7110Register(1, 0x4840);
        CrvWriteSPC7110Register(0x03, 0x4841);
        CrvWriteSPC7110Register(13, 0x4841);
        CrvWriteSPC7110Register(0x08, 0x4841);  // round the seconds
        EXPECT_EQ(RTCClockData[0] + RTCClockData[1], 0);
        CrvWriteSPC7110Register(0x00, 0x4841);  // register 14
        CrvWriteSPC7110Register(0, 0x4840);     // deselect: the clock catches up
        EXPECT_EQ(RTCClockData[2], minute) << seconds;
        EXPECT_EQ(RTCClockData[0], 0);
    }
    CoreSettings.SPC7110 = 0;
    Memory.ImageSize = saved;
}

TEST_F(ClockTest, SnapshotBlocks)
{
    CrvInitSRTC();
    SRTC.rtc_mode = 3;
    SRTC.rtc_index = 7;
    uint8_t srt[kSRTCBlockSize];
    CrvSaveSRTCBlock(srt);
    EXPECT_EQ(Bytes(srt, srt + 8), (Bytes{0, 0, 0, 3, 0, 0, 0, 7}));
    const char *reason = nullptr;
    EXPECT_TRUE(CrvCheckSRTCBlock(srt, 8, 12, &reason));
    for (Bytes bad :
         {Bytes{0, 0, 0, 4, 0, 0, 0, 0}, Bytes{0, 0, 0, 2, 0, 0, 0, 14}, Bytes{0, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0xFE}}) {
        reason = nullptr;
        EXPECT_FALSE(CrvCheckSRTCBlock(bad.data(), 8, 12, &reason));
        EXPECT_NE(reason, nullptr);
    }
    Bytes reading = {0, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF};
    CrvLoadSRTCBlock(reading.data(), 8, 12);
    EXPECT_EQ(SRTC.rtc_mode, 2u);
    EXPECT_EQ(SRTC.rtc_index, -1);

    // "CLK" carries the 20 bytes as they are, then the clock catches up.
    SetClock({1, 2, 3, 0, 4}, now - 60);
    uint8_t clk[kRTCClockDataSize];
    CrvSaveClockBlock(clk);
    std::memset(RTCClockData, 0xEE, kRTCClockDataSize);
    EXPECT_TRUE(CrvCheckClockBlock(clk, 20, 12, &reason));
    EXPECT_FALSE(CrvCheckClockBlock(clk, 19, 12, &reason));
    CrvLoadClockBlock(clk, 20, 12);
    EXPECT_EQ(Digits(), (Bytes{1, 2, 4, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(CrvLoadLE32(RTCClockData + 16), static_cast<uint32_t>(now));
}

}  // namespace
