// The clock digits shared by the S-RTC and the SPC7110's RTC-4513, and how
// they follow the host's clock: each update adds the seconds passed since
// the time stored with the digits.
#pragma once
#include <cstddef>
#include <cstdint>

// RTCClockData (declared in chip_hooks.h): bytes 0-15 are the sixteen 4-bit
// clock registers, bytes 16-19 the low 32 bits of the host time of the last
// update, little-endian. The same 20 bytes are the ".rtc" file and "CLK".
constexpr size_t kRTCClockDataSize = 20;

// The host clock in whole seconds since 1970 (UTC). Tests set their own;
// null puts the system clock back.
using CrvHostClock = int64_t (*)();
void CrvSetHostClock(CrvHostClock clock);
int64_t CrvHostTimeNow();

// Brings the S-RTC digits (month in register 8, year - 1000 in 9-11) up to
// the host time.
void CrvUpdateSRTCClock();
// Brings the RTC-4513 digits (two-digit month and year) up to the host time
// less `offset` seconds; a held or stopped clock only takes the new time.
void CrvUpdateSPC7110Clock(int64_t offset);
// 0 = Sunday.
int CrvComputeSRTCWeekday(int year, int month, int day);

// The block "CLK": the 20 bytes as they are. Registered with the snapshot
// engine with either clock chip's blocks.
void CrvRegisterClockStateBlock();
bool CrvClockBlockPresent();
uint32_t CrvClockBlockSize(int version);
void CrvSaveClockBlock(uint8_t *data);
bool CrvCheckClockBlock(const uint8_t *data, uint32_t size, int version, const char **reason);
void CrvLoadClockBlock(const uint8_t *data, uint32_t size, int version);
