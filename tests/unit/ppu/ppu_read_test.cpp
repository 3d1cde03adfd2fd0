// Picture-unit register reads, the open-bus latches and the counter latches.
#include "cpu/dma.h"
#include "ppu_fixture.h"

namespace {

using ReadTest = PPUTest;

TEST_F(ReadTest, VRAMPrefetchOrder)
{
    for (int w = 0; w < 4; w++) {
        Memory.VideoRAM[0x4000 + 2 * w] = static_cast<uint8_t>(0x10 + w);
        Memory.VideoRAM[0x4001 + 2 * w] = static_cast<uint8_t>(0x80 + w);
    }
    W(0x2115, 0x00);
    W(0x2116, 0x00);
    W(0x2117, 0x20);
    // Each $2139 read returns the prefetch, refills it from the current word, then steps, so word
    // 0x2000's low byte comes out twice and three reads leave the address at 0x2003.
    EXPECT_EQ(R(0x2139), 0x10);
    EXPECT_EQ(R(0x2139), 0x10);
    EXPECT_EQ(R(0x2139), 0x11);
    EXPECT_EQ(PPU.VMA.Address, 0x2003);
    // Stepping after the high byte.
    W(0x2115, 0x80);
    // Rewriting the low address byte reloads word 0x2000; with bit 7 set the same pattern runs on
    // the high bytes through $213A.
    W(0x2116, 0x00);
    EXPECT_EQ(R(0x213A), 0x80);
    EXPECT_EQ(R(0x213A), 0x80);
    EXPECT_EQ(R(0x213A), 0x81);
    EXPECT_EQ(PPU.OpenBus1, 0x81);
}

TEST_F(ReadTest, MatrixProduct)
{
    struct Case {
        uint8_t a_lo, a_hi, b_hi;
        uint8_t r0, r1, r2;
    } cases[] = {
        {0x00, 0x01, 0xFF, 0x00, 0xFF, 0xFF},  // 256 x -1
        {0xFF, 0x7F, 0x7F, 0x81, 0x7F, 0x3F},  // 32767 x 127
        {0x00, 0x80, 0x80, 0x00, 0x00, 0x40},  // -32768 x -128
    };
    for (const Case &c : cases) {
        W(0x211B, c.a_lo);
        W(0x211B, c.a_hi);
        W(0x211C, 0x00);
        W(0x211C, c.b_hi);
        // The product is A times the signed byte last written to $211C: 32767 x 127 = 0x3F7F81, so
        // the bytes read 0x81, 0x7F, 0x3F.
        EXPECT_EQ(R(0x2134), c.r0);
        EXPECT_EQ(R(0x2135), c.r1);
        EXPECT_EQ(R(0x2136), c.r2);
        // Writing $211B sets this flag; reading the product clears it.
        EXPECT_EQ(PPU.Need16x8Multiply, 0);
    }
}

TEST_F(ReadTest, BeamCounterPhases)
{
    PPU.HBeamPosLatched = 0x0AB;
    PPU.OpenBus2 = 0;
    EXPECT_EQ(R(0x213C), 0xAB);
    // The high read puts bit 8 in bit 0 and takes bits 1-7 from OpenBus2, which the low read left
    // at 0xAB: 0xAB & 0xFE = 0xAA.
    EXPECT_EQ(R(0x213C), 0xAA);
    EXPECT_EQ(R(0x213C), 0xAB);
    R(0x213F);  // restarts at the low byte
    EXPECT_EQ(R(0x213C), 0xAB);
    PPU.VBeamPosLatched = 0x105;
    EXPECT_EQ(R(0x213D), 0x05);
    // Same rule vertically: 0x01 | (0x05 & 0xFE) = 0x05.
    EXPECT_EQ(R(0x213D), 0x05);
}

TEST_F(ReadTest, StatusByteOfPictureUnitTwo)
{
    PPU.OpenBus2 = 0;
    CPU.Cycles = 400;
    CPU.V_Counter = 10;
    R(0x2137);
    // Bit 6 reports the latch just made by $2137 and this read clears it; bit 4 follows
    // CoreSettings.PAL and bit 7 the stored register byte.
    EXPECT_EQ(R(0x213F), 0x43);
    EXPECT_EQ(R(0x213F), 0x03);
    CoreSettings.PAL = 1;
    Reg(0x213F) |= 0x80;
    EXPECT_EQ(R(0x213F), 0x93);
    CoreSettings.PAL = 0;
}

TEST_F(ReadTest, LatchDots)
{
    struct Case {
        int32_t cycles;
        int32_t h_max;
        uint16_t dot;
    } cases[] = {
        {0, 1364, 0},      {1291, 1364, 322}, {1292, 1364, 322}, {1296, 1364, 323}, {1300, 1364, 324},
        {1308, 1364, 326}, {1320, 1364, 329}, {1363, 1364, 339}, {1300, 1360, 325},
    };
    for (const Case &c : cases) {
        CPU.Cycles = c.cycles;
        Timings.H_Max = c.h_max;
        R(0x2137);
        EXPECT_EQ(PPU.HBeamPosLatched, c.dot) << c.cycles;
    }
    // $4213 bit 7 clear: $2137 latches nothing.
    Reg(0x4213) = 0x7F;
    CPU.Cycles = 0;
    R(0x2137);
    EXPECT_EQ(PPU.HBeamPosLatched, 325);
}

TEST_F(ReadTest, GunLatch)
{
    CPU.V_Counter = 50;
    CPU.Cycles = 100;
    PPU.HBeamPosLatched = 7;
    R(0x213F);  // nothing pending
    EXPECT_EQ(PPU.HBeamPosLatched, 7);
    PPU.GunVLatch = 50;
    PPU.GunHLatch = 30;  // due at cycle 120
    // At cycle 100 the gun latch, due at cycle 120, is still ahead, so this read leaves it
    // pending.
    R(0x213C);
    EXPECT_EQ(PPU.GunVLatch, 50);
    CPU.Cycles = 120;
    PPU.OpenBus2 = 0;
    R(0x213F);
    EXPECT_EQ(PPU.HBeamPosLatched, 30);
    EXPECT_EQ(PPU.VBeamPosLatched, 50);
    EXPECT_EQ(PPU.GunVLatch, kNoGunLatch);
    // The read at cycle 120 both applied the latch and consumed its flag.
    EXPECT_EQ(R(0x213F) & 0x40, 0x00);
}

TEST_F(ReadTest, OAMAndCGRAMReads)
{
    PPU.OAMData[6] = 0x11;
    PPU.OAMData[7] = 0x22;
    PPU.OAMData[512 + 4] = 0x33;
    W(0x2102, 0x03);
    EXPECT_EQ(R(0x2138), 0x11);
    EXPECT_EQ(R(0x2138), 0x22);
    EXPECT_EQ(PPU.OAMAddr, 4);
    W(0x2103, 0x01);
    W(0x2102, 0x02);
    // Bit 0 of $2103 selects the high table, where word 2 starts at byte 512 + 4.
    EXPECT_EQ(R(0x2138), 0x33);

    PPU.CGDATA[5] = 0x7ABC;
    W(0x2121, 0x05);
    PPU.OpenBus2 = 0x80;
    EXPECT_EQ(R(0x213B), 0xBC);
    EXPECT_EQ(R(0x213B), 0xFA);  // bit 7 from the byte just read
    EXPECT_EQ(PPU.CGADD, 6);
}

TEST_F(ReadTest, OpenBusAndWorkRAM)
{
    OpenBus = 0x5D;
    PPU.OpenBus1 = 0x21;
    EXPECT_EQ(R(0x2105), 0x21);  // write-only on unit 1
    EXPECT_EQ(R(0x2100), 0x5D);  // unanswered
    EXPECT_EQ(R(0x2050), 0x5D);
    PPU.SpriteOverflowFlags = 0xC0;
    PPU.OpenBus1 = 0x10;
    // The flags fill bits 6-7, bit 4 comes from OpenBus1 and bit 0 is set: 0xC0 | 0x10 | 0x01 =
    // 0xD1.
    EXPECT_EQ(R(0x213E), 0xD1);

    PPU.WRAM = 0x1FFFF;
    Memory.WorkRAM[0x1FFFF] = 0x99;
    EXPECT_EQ(R(0x2180), 0x99);
    // The 17-bit work RAM address wraps from 0x1FFFF to 0.
    EXPECT_EQ(PPU.WRAM, 0u);
    CPU.InWRAMDMAorHDMA = 1;
    // During a work RAM DMA the port returns the CPU open bus and the address does not step.
    EXPECT_EQ(R(0x2180), 0x5D);
    EXPECT_EQ(PPU.WRAM, 0u);

    // An A-to-B channel reads nothing back.
    CPU.InDMAorHDMA = 1;
    CPU.ActiveChannel = 0;
    DMA[0].ReverseTransfer = 0;
    EXPECT_EQ(R(0x213E), 0x5D);
}

}  // namespace
