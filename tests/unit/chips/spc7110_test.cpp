// SPC7110 registers: the data-ROM port and its modes, pointer adjust,
// multiply and divide, decompression start, data-ROM slices, the battery
// RAM switch, the RTC-4513 protocol and the "S71" block.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bridge/core_settings.h"
#include "chips/chip_hooks.h"
#include "chips/rtc_clock.h"
#include "chips/spc7110.h"
#include "cpu/cpu_state.h"
#include "harness.h"
#include "memory/byte_order.h"
#include "memory/memmap.h"

namespace {

int64_t FixedNow() { return 1700000000; }

class SPC7110Test : public ::testing::Test {
protected:
    corvid::test::Host host;
    uint32_t savedSize = 0;

    void SetUp() override
    {
        savedSize = Memory.ImageSize;
        Memory.ImageSize = 0x300000;  // data ROM of 2 MB
        for (uint32_t i = 0; i < 0x300000; i++)
            Memory.ROM[i] = static_cast<uint8_t>(i ^ (i >> 8) ^ (i >> 16));
        CoreSettings.SPC7110 = 1;
        CoreSettings.SPC7110RTC = 1;
        CrvSetHostClock(FixedNow);
        CrvInitSPC7110();
    }
    void TearDown() override
    {
        CoreSettings.SPC7110 = CoreSettings.SPC7110RTC = 0;
        CrvSetHostClock(nullptr);
        SPC7110.decomp.stop();
        Memory.ImageSize = savedSize;
    }
    static void W(uint16_t address, uint8_t value) { CrvWriteSPC7110Register(value, address); }
    static uint8_t R(uint16_t address) { return CrvReadSPC7110Register(address); }
    static uint8_t Data(uint32_t offset) { return Memory.ROM[0x100000 + offset % 0x200000]; }
    static void Port(uint32_t p, uint16_t o, uint16_t s, uint8_t mode)
    {
        W(0x4811, p & 0xFF);
        W(0x4812, (p >> 8) & 0xFF);
        W(0x4813, (p >> 16) & 0xFF);
        W(0x4816, s & 0xFF);
        W(0x4817, s >> 8);
        W(0x4818, mode);
        W(0x4814, o & 0xFF);
        W(0x4815, o >> 8);
    }
    static uint32_t P() { return SPC7110.r4811 | (SPC7110.r4812 << 8) | (SPC7110.r4813 << 16); }
    static uint16_t O() { return static_cast<uint16_t>(SPC7110.r4814 | (SPC7110.r4815 << 8)); }
};

TEST_F(SPC7110Test, DataPortModes)
{
    // $4818 before the whole pointer was written is dropped.
    W(0x4811, 0);
    W(0x4818, 0x02);
    EXPECT_EQ(SPC7110.r4818, 0);
    EXPECT_EQ(R(0x4810), 0);  // nor does the port answer yet

    const struct {
        uint8_t mode;
        uint32_t p;
        uint16_t o, s;
        uint32_t read1, read2, p_after;
        uint16_t o_after;
    } cases[] = {
        {0x00, 0x1000, 0, 0, 0x1000, 0x1001, 0x1002, 0},          // pointer steps by 1
        {0x02, 0x1000, 5, 0, 0x1005, 0x1006, 0x1000, 7},          // offset mode: the offset steps
        {0x11, 0x1000, 0, 2, 0x1000, 0x1000, 0x1000, 4},          // step moves the offset
        {0x01, 0x2000, 0, 3, 0x2000, 0x2003, 0x2006, 0},          // step register
        {0x05, 0x2000, 0, 0xFFFF, 0x2000, 0x1FFF, 0x1FFE, 0},     // signed step
        {0x0A, 0x2000, 0xFFFF, 0, 0x1FFF, 0x2000, 0x2000, 1},     // signed offset
        {0x00, 0x1FFFFF, 0, 0, 0x1FFFFF, 0x200000, 0x200001, 0},  // past D wraps to 0
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode 0x" << std::hex << int(c.mode));
        Port(c.p, c.o, c.s, c.mode);
        EXPECT_EQ(R(0x4810), Data(c.read1));
        EXPECT_EQ(R(0x4810), Data(c.read2));
        EXPECT_EQ(P(), c.p_after);
        EXPECT_EQ(O(), c.o_after);
    }

    // $481A reads pointer + offset; kind 11 then moves a register by it.
    Port(0x3000, 4, 0, 0x00);
    EXPECT_EQ(R(0x481A), Data(0x3004));
    EXPECT_EQ(P(), 0x3000u);
    Port(0x3000, 4, 0, 0x60);
    EXPECT_EQ(R(0x481A), Data(0x3004));
    EXPECT_EQ(P(), 0x3004u);
    Port(0x3000, 4, 0, 0x70);
    EXPECT_EQ(R(0x481A), Data(0x3004));
    EXPECT_EQ(O(), 8);
}

TEST_F(SPC7110Test, PointerAdjustAfterBothOffsetBytes)
{
    Port(0x1000, 0, 0, 0x42);  // 16-bit offset kind: both writes adjust
    EXPECT_EQ(P(), 0x1000u);
    W(0x4814, 0x10);
    EXPECT_EQ(P(), 0x1010u);   // the latches stay set: each write adds again
    Port(0x1000, 0, 0, 0x2A);  // 8-bit signed
    W(0x4814, 0xFE);
    W(0x4815, 0x00);
    EXPECT_EQ(P(), 0x1000u - 4);
    Port(0x1000, 0, 0, 0x52);  // bit 4: no adjust
    W(0x4814, 0x10);
    EXPECT_EQ(P(), 0x1000u);
}

TEST_F(SPC7110Test, MultiplyAndDivide)
{
    const struct {
        bool is_signed, divide;
        uint32_t a;  // multiplicand (16 bits) or dividend
        uint16_t b;  // multiplier or divisor
        uint32_t result;
        uint16_t remainder;
    } cases[] = {
        {false, false, 0x1234, 0x5678, 0x1234u * 0x5678u, 0},
        {true, false, 0xFFFE, 3, static_cast<uint32_t>(-6), 0},
        {false, true, 100000, 7, 14285, 5},
        {true, true, static_cast<uint32_t>(-7), 2, static_cast<uint32_t>(-3), static_cast<uint16_t>(-1)},
        {false, true, 0x12345678, 0, 0, 0x5678},
        {true, true, 0x80000000u, 0xFFFF, 0x80000000u, 0},  // does not fit: no trap
    };
    for (const auto &c : cases) {
        W(0x482E, c.is_signed ? 1 : 0);
        for (int i = 0; i < 4; i++)
            W(static_cast<uint16_t>(0x4820 + i), static_cast<uint8_t>(c.a >> (8 * i)));
        uint16_t low = c.divide ? 0x4826 : 0x4824;
        W(low, c.b & 0xFF);
        W(static_cast<uint16_t>(low + 1), c.b >> 8);
        uint32_t r = R(0x4828) | (R(0x4829) << 8) | (R(0x482A) << 16) | (static_cast<uint32_t>(R(0x482B)) << 24);
        EXPECT_EQ(r, c.result) << c.a << " " << c.b;
        if (c.divide) {
            EXPECT_EQ(R(0x482C) | (R(0x482D) << 8), c.remainder);
        }
        EXPECT_EQ(R(0x482F), 0x80);
        EXPECT_EQ(R(0x482F), 0x00);
    }
    W(0x482E, 0);
    EXPECT_EQ(R(0x4820) | R(0x4828) | R(0x482C), 0);
}

TEST_F(SPC7110Test, DecompressionStartReadsTheDirectory)
{
    // Entry 1 of a directory just before the end of the data ROM: its
    // offset bytes wrap to the start.
    uint32_t base = 0x200000 - 6;
    Memory.ROM[0x100000 + base + 4] = 1;  // mode
    Memory.ROM[0x100000 + base + 5] = 0x01;
    Memory.ROM[0x100000 + 0] = 0x23;
    Memory.ROM[0x100000 + 1] = 0x45;
    W(0x4801, base & 0xFF);
    W(0x4802, (base >> 8) & 0xFF);
    W(0x4803, base >> 16);
    W(0x4804, 1);
    W(0x4805, 3);  // skip 3 << mode
    W(0x4806, 0);
    EXPECT_EQ(SPC7110.decomp.decomp_mode, 1u);
    EXPECT_EQ(SPC7110.decomp.decomp_buffer_length, 32u - 6);
    EXPECT_EQ(R(0x480C), 0x80);
    EXPECT_EQ(R(0x480C), 0x00);
    // The port counts down as it reads.
    W(0x4809, 0x00);
    W(0x480A, 0x00);
    R(0x4800);
    EXPECT_EQ(SPC7110.r4809, 0xFF);
    EXPECT_EQ(SPC7110.r480a, 0xFF);
    EXPECT_EQ(SPC7110.decomp.decomp_buffer_length, 32u - 7);
}

TEST_F(SPC7110Test, DataROMSlices)
{
    auto bank = [](uint32_t address) { return CrvReadSPC7110DataROM(address); };
    EXPECT_EQ(bank(0xD01234), Memory.ROM[0x101234]);  // after reset: 0, 1, 2
    EXPECT_EQ(bank(0xE01234), Memory.ROM[0x201234]);
    EXPECT_EQ(bank(0xF01234), Memory.ROM[0x101234]);  // 2 MB modulo D = 0
    W(0x4831, 1);
    EXPECT_EQ(bank(0xDF0001), Memory.ROM[0x2F0001]);
    EXPECT_EQ(CrvGetSPC7110BasePointer(0xDF8000), Memory.ROM + 0x2F0000);
    W(0x4833, 0x0B);  // only bits 0-2: slice 3, 3 MB modulo D = 1 MB
    EXPECT_EQ(SPC7110.fx_offset, 0x200000u);
}

TEST_F(SPC7110Test, BatteryRAMSwitchIsKeptOverResetAndLoad)
{
    auto code = [](uint32_t address) { return Memory.ReadBlockMap[CrvBlockOf(address)]; };
    W(0x4830, 0x80);
    EXPECT_EQ(code(0x006000), BlockEntry(BlkHighSRAM));
    EXPECT_EQ(code(0x307FFF), BlockEntry(BlkHighSRAM));
    W(0x4830, 0x00);
    EXPECT_EQ(code(0x006000), BlockEntry(BlkHighSRAMReadOnly));
    EXPECT_EQ(code(0x307000), BlockEntry(BlkHighSRAMReadOnly));

    W(0x4830, 0x80);
    uint8_t block[kSPC7110BlockSize];
    CrvSaveSPC7110Block(block);
    CrvResetSPC7110();
    EXPECT_EQ(code(0x006000), BlockEntry(BlkHighSRAMReadOnly));
    CrvLoadSPC7110Block(block, sizeof block, 12);
    EXPECT_EQ(code(0x006000), BlockEntry(BlkHighSRAM));
}

TEST_F(SPC7110Test, RTC4513Protocol)
{
    for (int i = 0; i < 16; i++)
        RTCClockData[i] = static_cast<uint8_t>(i < 13 ? i + 1 : 0);
    CrvStoreLE32(RTCClockData + 16, static_cast<uint32_t>(FixedNow()));  // up to date
    W(0x4840, 1);
    EXPECT_EQ(R(0x4842), 0x80);
    EXPECT_EQ(R(0x4842), 0x00);
    W(0x4841, 0x0C);
    W(0x4841, 0);
    for (int i = 0; i < 13; i++)
        EXPECT_EQ(R(0x4841), i + 1);
    R(0x4841);
    R(0x4841);
    R(0x4841);
    EXPECT_EQ(R(0x4841), 1);  // the 17th read wraps to register 0

    // Writing: command 3, index 4, then digits.
    W(0x4840, 0);
    W(0x4840, 1);
    W(0x4841, 0x03);
    W(0x4841, 4);
    W(0x4841, 0x12);  // stored as its low four bits
    EXPECT_EQ(RTCClockData[4], 0x02);
    EXPECT_EQ(SPC7110.rtc_index, 5u);

    // Without the clock the registers are not there.
    CoreSettings.SPC7110RTC = 0;
    OpenBus = 0x5A;
    EXPECT_EQ(R(0x4841), 0x5A);
    EXPECT_EQ(R(0x4842), 0x5A);
    W(0x4841, 0x07);
    EXPECT_EQ(RTCClockData[5], 6);
}

TEST_F(SPC7110Test, SnapshotBlockChecksAndRebuilds)
{
    W(0x4831, 1);
    SPC7110.decomp.init(0, 0x100, 5);
    uint8_t block[kSPC7110BlockSize];
    CrvSaveSPC7110Block(block);
    EXPECT_EQ(CrvSPC7110BlockSize(12), 219u);
    EXPECT_EQ(CrvSPC7110BlockSize(5), 0u);

    const char *reason = nullptr;
    EXPECT_TRUE(CrvCheckSPC7110Block(block, sizeof block, 12, &reason));
    const struct {
        int at;
        uint8_t value;
    } bad[] = {
        {146, 64},  // read position
        {150, 70},  // write position
        {154, 65},  // length
        {154, 30},  // length that disagrees with the positions
        {155, 53},  // context row
        {156, 2},   // context MPS
        {70, 16},   // RTC register index
        {62, 4},    // RTC state
    };
    for (const auto &b : bad) {
        uint8_t copy[kSPC7110BlockSize];
        std::memcpy(copy, block, sizeof copy);
        copy[b.at] = b.value;
        reason = nullptr;
        EXPECT_FALSE(CrvCheckSPC7110Block(copy, sizeof copy, 12, &reason)) << b.at;
        EXPECT_NE(reason, nullptr);
    }
    EXPECT_FALSE(CrvCheckSPC7110Block(block, 100, 12, &reason));

    // Restored: the ring as it was, the slice offsets from their registers.
    uint8_t copy[kSPC7110BlockSize];
    std::memcpy(copy, block, sizeof copy);
    std::memset(copy + 44, 0x7F, 12);  // dx/ex/fx offsets, never trusted
    CrvInitSPC7110();
    CrvLoadSPC7110Block(copy, sizeof copy, 12);
    EXPECT_EQ(SPC7110.r4831, 1);
    EXPECT_EQ(SPC7110.dx_offset, 0x200000u);
    EXPECT_EQ(SPC7110.ex_offset, 0x200000u);
    EXPECT_EQ(SPC7110.decomp.decomp_buffer_length, 27u);
    EXPECT_EQ(SPC7110.decomp.decomp_buffer_rdoffset, 5u);
    uint8_t again[kSPC7110BlockSize];
    CrvSaveSPC7110Block(again);
    std::memcpy(copy + 44, block + 44, 12);
    EXPECT_EQ(0, std::memcmp(again, copy, sizeof again));
}

}  // namespace
