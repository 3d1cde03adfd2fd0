// CPU I/O registers: arithmetic, status reads, DMA channel registers and the
// timer IRQ position.
#include "cpu/dma.h"
#include "ppu_fixture.h"

namespace {

using CPUIOTest = PPUTest;

void WC(uint16_t address, uint8_t v) { CrvWriteCPURegister(v, address); }
uint8_t RC(uint16_t address) { return CrvReadCPURegister(address); }

TEST_F(CPUIOTest, MultiplyAndDivide)
{
    WC(0x4202, 0xFF);
    WC(0x4203, 0xFF);
    EXPECT_EQ(Reg(0x4216), 0x01);
    EXPECT_EQ(Reg(0x4217), 0xFE);
    // The multiplier shows in the quotient register.
    EXPECT_EQ(RC(0x4214), 0xFF);
    EXPECT_EQ(RC(0x4215), 0x00);
    struct Case {
        uint16_t dividend;
        uint8_t divisor;
        uint16_t quotient, remainder;
    } cases[] = {
        {0x1234, 0x00, 0xFFFF, 0x1234},
        {0x1234, 0x10, 0x0123, 0x0004},
        {0xFFFF, 0xFF, 0x0101, 0x0000},
        {0x0005, 0x07, 0x0000, 0x0005},
    };
    for (const Case &c : cases) {
        WC(0x4204, c.dividend & 0xFF);
        WC(0x4205, c.dividend >> 8);
        WC(0x4206, c.divisor);
        EXPECT_EQ(RC(0x4214) | RC(0x4215) << 8, c.quotient) << c.dividend << "/" << int(c.divisor);
        EXPECT_EQ(RC(0x4216) | RC(0x4217) << 8, c.remainder) << c.dividend << "/" << int(c.divisor);
    }
}

TEST_F(CPUIOTest, InterruptFlagsReportOnce)
{
    OpenBus = 0xFF;
    Reg(0x4210) = 0x82;
    EXPECT_EQ(RC(0x4210), 0xF2);
    EXPECT_EQ(RC(0x4210), 0x72);
    CPU.IRQLine = 1;
    CPU.IRQTransition = 1;
    EXPECT_EQ(RC(0x4211), 0xFF);
    EXPECT_EQ(CPU.IRQLine, 0);
    EXPECT_EQ(CPU.IRQTransition, 0);
    EXPECT_EQ(RC(0x4211), 0x7F);
    // Read-only registers keep what the hardware put there.
    Reg(0x4214) = 0x12;
    WC(0x4210, 0x00);
    WC(0x4214, 0x00);
    EXPECT_EQ(Reg(0x4210), 0x02);
    EXPECT_EQ(RC(0x4214), 0x12);
}

TEST_F(CPUIOTest, HVStatus)
{
    OpenBus = 0;
    struct Case {
        int32_t v, cycles;
        uint8_t status;
    } cases[] = {
        {100, 500, 0x00}, {100, 1096, 0x40}, {100, 10, 0x40}, {225, 500, 0x81}, {227, 500, 0x81}, {228, 500, 0x80},
    };
    for (const Case &c : cases) {
        CPU.V_Counter = c.v;
        CPU.Cycles = c.cycles;
        EXPECT_EQ(RC(0x4212), c.status) << c.v << " " << c.cycles;
    }
}

TEST_F(CPUIOTest, OpenBusAndJoypadPorts)
{
    OpenBus = 0x3C;
    for (uint16_t a : {0x4200, 0x4207, 0x420F, 0x4220, 0x4100, 0x5000})
        EXPECT_EQ(RC(a), 0x3C) << std::hex << a;
    // The ports answer for both addresses (nothing plugged here).
    EXPECT_EQ(RC(0x4016), 0x3C & 0xFC);
    EXPECT_EQ(RC(0x4017), 0x3C & 0xFC);
    WC(0x4017, 0x55);
    EXPECT_EQ(Reg(0x4017), 0x00);
}

TEST_F(CPUIOTest, DMAChannelRegisters)
{
    DMA[5] = {};
    WC(0x4350, 0xDB);
    EXPECT_EQ(DMA[5].ReverseTransfer, 1);
    EXPECT_EQ(DMA[5].HDMAIndirectAddressing, 1);
    EXPECT_EQ(DMA[5].AAddressDecrement, 1);
    EXPECT_EQ(DMA[5].AAddressFixed, 1);
    EXPECT_EQ(DMA[5].TransferMode, 3);
    EXPECT_EQ(RC(0x4350), 0xDB);
    struct Case {
        uint8_t v;
        uint8_t count;
        uint8_t repeat;
        uint8_t back;
    } lines[] = {
        {0x00, 128, 0, 0x00},
        {0x80, 128, 1, 0x80},
        {0x05, 5, 1, 0x05},
        {0x85, 5, 0, 0x85},
    };
    for (const Case &c : lines) {
        WC(0x435A, c.v);
        EXPECT_EQ(DMA[5].LineCount, c.count) << int(c.v);
        EXPECT_EQ(DMA[5].Repeat, c.repeat) << int(c.v);
        EXPECT_EQ(RC(0x435A), c.back) << int(c.v);
    }
    uint8_t table = 0;
    HDMASourcePointers[5] = &table;
    WC(0x4356, 0x12);
    EXPECT_EQ(HDMASourcePointers[5], nullptr);
    EXPECT_EQ(DMA[5].DMACount_Or_HDMAIndirectAddress, 0x1200);
    OpenBus = 0x77;
    EXPECT_EQ(RC(0x435C), 0x77);
    // Nothing reaches the channels while a transfer runs.
    CPU.InDMAorHDMA = 1;
    WC(0x4351, 0x18);
    EXPECT_EQ(RC(0x4351), 0x77);
    CPU.InDMAorHDMA = 0;
    EXPECT_EQ(RC(0x4351), 0x00);
}

TEST_F(CPUIOTest, HTimerPosition)
{
    struct Case {
        uint16_t h;
        int16_t position;
    } cases[] = {
        {0, 14 - 4}, {1, 14 + 4}, {322, 14 + 1288}, {323, 14 + 1294}, {327, 14 + 1312}, {339, 14 + 1360},
    };
    for (const Case &c : cases) {
        WC(0x4207, c.h & 0xFF);
        WC(0x4208, c.h >> 8);
        EXPECT_EQ(PPU.HTimerPosition, c.position) << c.h;
    }
}

TEST_F(CPUIOTest, NextTimerIRQ)
{
    // H timer only: this line while the dot is ahead, else the next one.
    WC(0x4207, 100);
    WC(0x4208, 0);
    CPU.V_Counter = 10;
    CPU.Cycles = 0;
    WC(0x4200, 0x10);
    EXPECT_EQ(Timings.NextIRQTimer, 14 + 400);
    CPU.Cycles = 500;
    CrvUpdateIRQPosition(false);
    EXPECT_EQ(Timings.NextIRQTimer, 14 + 400 + 1364);

    // V timer only, on the current line: T - 4 after now; re-armed a frame later.
    WC(0x4200, 0x00);
    EXPECT_EQ(Timings.NextIRQTimer, kNoIRQTimer);
    CPU.V_Counter = 20;
    CPU.Cycles = 300;
    WC(0x4209, 20);
    WC(0x420A, 0);
    WC(0x4200, 0x20);
    EXPECT_EQ(Timings.NextIRQTimer, 300 + 10);
    CrvUpdateIRQPosition(false);
    EXPECT_EQ(Timings.NextIRQTimer, 262 * 1364 + 10);

    // Both: dot 100 of line 30.
    WC(0x4209, 30);
    WC(0x4200, 0x30);
    EXPECT_EQ(Timings.NextIRQTimer, 10 * 1364 + 414);

    // A line beyond the frame never fires.
    for (uint16_t line : {262, 300, 0x1FF}) {
        WC(0x4209, line & 0xFF);
        WC(0x420A, line >> 8);
        EXPECT_EQ(Timings.NextIRQTimer, kNoIRQTimer) << line;
    }
    // Except line 262 of an interlaced frame.
    IPPU.Interlace = 1;
    WC(0x4209, 6);
    EXPECT_NE(Timings.NextIRQTimer, kNoIRQTimer);
}

TEST_F(CPUIOTest, ShortLineOfTheOddField)
{
    // H timer on line 239, target on line 240 of an odd field: 4 cycles early.
    Reg(0x213F) = 0x80;
    WC(0x4207, 100);
    WC(0x4208, 0);
    CPU.V_Counter = 239;
    CPU.Cycles = 1000;
    WC(0x4200, 0x10);
    EXPECT_EQ(Timings.NextIRQTimer, 414 + 1364 - 4);
    Reg(0x213F) = 0x00;
    CrvUpdateIRQPosition(false);
    EXPECT_EQ(Timings.NextIRQTimer, 414 + 1364);
}

TEST_F(CPUIOTest, VTimerAcrossTheShortLine)
{
    // Line 240 is 4 cycles short on the odd field of a non-interlaced frame;
    // a target in the next frame crosses it on the field that follows.
    struct Case {
        uint8_t field;
        int32_t v;
        uint16_t target;
        int32_t next;
    } cases[] = {
        {0x80, 100, 250, 150 * 1364 - 4 + 10},
        {0x00, 100, 250, 150 * 1364 + 10},
        {0x80, 250, 100, 12 * 1364 + 100 * 1364 + 10},
        {0x00, 250, 245, 12 * 1364 + 245 * 1364 - 4 + 10},
        {0x80, 200, 100, 62 * 1364 - 4 + 100 * 1364 + 10},
    };
    for (const Case &c : cases) {
        Reg(0x213F) = c.field;
        CPU.V_Counter = c.v;
        CPU.Cycles = 0;
        PPU.VTimerEnabled = 1;
        PPU.HTimerEnabled = 0;
        PPU.IRQVBeamPos = c.target;
        CrvUpdateIRQPosition(false);
        EXPECT_EQ(Timings.NextIRQTimer, c.next) << int(c.field) << " " << c.v << " " << c.target;
    }
}

TEST_F(CPUIOTest, InterruptEnableSideEffects)
{
    CPU.IRQLine = 1;
    CPU.IRQTransition = 1;
    WC(0x4200, 0x81);
    EXPECT_EQ(CPU.IRQLine, 0);
    EXPECT_EQ(Timings.IRQFlagChanging & 4, 0);
    // NMI enabled inside V-blank with the flag up: raised at once.
    WC(0x4200, 0x01);
    CPU.V_Counter = 230;
    Reg(0x4210) = 0x82;
    WC(0x4200, 0x81);
    EXPECT_EQ(Timings.IRQFlagChanging & 4, 4);
    EXPECT_EQ(Reg(0x4200), 0x81);
}

TEST_F(CPUIOTest, CounterLatchThroughTheIOPort)
{
    CPU.V_Counter = 77;
    CPU.Cycles = 400;
    WC(0x4201, 0x00);  // bit 7 falls while $4213 bit 7 is set
    EXPECT_EQ(PPU.VBeamPosLatched, 77);
    EXPECT_EQ(PPU.HBeamPosLatched, 100);
    EXPECT_EQ(Reg(0x4213), 0x00);
    CPU.V_Counter = 90;
    WC(0x4201, 0x00);  // no edge this time
    EXPECT_EQ(PPU.VBeamPosLatched, 77);
}

}  // namespace
