// The IPL boot ROM: its anchors, the boot to the $AA/$BB handshake, the
// vectors it supplies, and a program uploaded through the four ports with
// the SPC700 driven directly.
#include "apu/apu.h"
#include "spc700_fixture.h"

namespace {

using corvid::test::SMPTest;

class SMPBootTest : public SMPTest {
protected:
    void SetUp() override
    {
        SMPTest::SetUp();
        CrvPowerOnSMP(SMP);
    }

    // Runs the SPC700 in slices until port `n` reads `value` (or gives up).
    static bool WaitForPort(int n, uint8_t value)
    {
        for (int k = 0; k < 2000; k++) {
            if (CrvReadAPUPort(static_cast<uint8_t>(n)) == value)
                return true;
            SMP.clockCounter -= 32;
            CrvRunSMP(SMP);
        }
        return false;
    }
};

TEST_F(SMPBootTest, ROMAnchors)
{
    const uint8_t start[] = {0xCD, 0xEF, 0xBD, 0xE8, 0x00, 0xC6, 0x1D, 0xD0};
    EXPECT_EQ(0, std::memcmp(CrvSMPBootROM, start, sizeof start));
    EXPECT_EQ(CrvSMPBootROM[62], 0xC0);
    EXPECT_EQ(CrvSMPBootROM[63], 0xFF);
    EXPECT_EQ(CrvSMPBootROM[0x1E], 0xE4);
    EXPECT_EQ(CrvSMPBootROM[0x1F], 0xF5);
}

TEST_F(SMPBootTest, BootSignalsReadyOnPortsZeroAndOne)
{
    SMP.ram[0x0080] = 0x5A;  // the boot clears the zero page
    SMP.clockCounter = -3000;
    CrvRunSMP(SMP);
    EXPECT_EQ(SMP.ram[0xF4], 0xAA);
    EXPECT_EQ(SMP.ram[0xF5], 0xBB);
    EXPECT_EQ(CrvReadAPUPort(0), 0xAA);
    EXPECT_EQ(CrvReadAPUPort(1), 0xBB);
    EXPECT_EQ(SMP.ram[0x0080], 0x00);
    EXPECT_EQ(SMP.SP, 0xEF);
}

TEST_F(SMPBootTest, TcallZeroAndBrkUseTheROMVector)
{
    auto run = [](uint8_t op, uint8_t rom) {
        CrvPowerOnSMP(SMP);
        SMP.bootROMEnabled = rom;
        SMP.PC = 0x0200;
        SMP.ram[0x0200] = op;
        SMP.ram[0xFFDE] = 0x00;
        SMP.ram[0xFFDF] = 0x30;
        SMP.clockCounter = -1;
        CrvRunSMP(SMP);
        return SMP.PC;
    };
    for (uint8_t op : {0x01, 0x0F}) {
        EXPECT_EQ(run(op, 1), 0xF5E4) << int(op);
        EXPECT_EQ(run(op, 0), 0x3000) << int(op);
    }
}

// The upload protocol as a main-CPU program performs it.
TEST_F(SMPBootTest, UploadsAndRunsAProgramThroughThePorts)
{
    const uint16_t origin = 0x0300;
    const std::vector<uint8_t> program = {
        0x8F, 0x00, 0xF1,  // MOV $F1,#$00: boot ROM off
        0xE4, 0xF4,        // MOV A,$F4: the last counter the CPU wrote
        0x60,              // CLRC
        0x88, 0x34,        // ADC A,#$34
        0xC4, 0xF5,        // MOV $F5,A
        0xE5, 0xC0, 0xFF,  // MOV A,!$FFC0: RAM now
        0xC4, 0xF6,        // MOV $F6,A
        0x8F, 0x77, 0xF4,  // MOV $F4,#$77: done
        0xEF,              // SLEEP
    };
    ASSERT_TRUE(WaitForPort(0, 0xAA));
    ASSERT_TRUE(WaitForPort(1, 0xBB));

    // Destination, "transfer" command, then $CC to start.
    CrvWriteAPUPort(2, origin & 0xFF);
    CrvWriteAPUPort(3, origin >> 8);
    CrvWriteAPUPort(1, 0x01);
    CrvWriteAPUPort(0, 0xCC);
    ASSERT_TRUE(WaitForPort(0, 0xCC));
    for (size_t k = 0; k < program.size(); k++) {
        CrvWriteAPUPort(1, program[k]);
        CrvWriteAPUPort(0, static_cast<uint8_t>(k));
        ASSERT_TRUE(WaitForPort(0, static_cast<uint8_t>(k))) << k;
    }
    // Entry point, "jump" command, and a counter that skips one value.
    uint8_t kick = static_cast<uint8_t>(program.size() + 1);
    CrvWriteAPUPort(2, origin & 0xFF);
    CrvWriteAPUPort(3, origin >> 8);
    CrvWriteAPUPort(1, 0x00);
    CrvWriteAPUPort(0, kick);
    ASSERT_TRUE(WaitForPort(0, kick) || CrvReadAPUPort(0) == 0x77);
    ASSERT_TRUE(WaitForPort(0, 0x77));

    EXPECT_EQ(0, std::memcmp(SMP.ram + origin, program.data(), program.size()));
    EXPECT_EQ(CrvReadAPUPort(1), kick + 0x34);
    EXPECT_EQ(CrvReadAPUPort(2), 0x00);  // RAM under the ROM is clear
    EXPECT_EQ(SMP.bootROMEnabled, 0);
    EXPECT_EQ(SMP.PC, origin + program.size() - 1);
}

}  // namespace
