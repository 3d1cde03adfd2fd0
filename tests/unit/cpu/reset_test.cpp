// Power cycle and soft reset: registers, memories, timing state, and which
// neighbours are reset in which order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bridge/core_settings.h"
#include "cpu/cpu_state.h"
#include "cpu/cpu_tables.h"
#include "cpu/timing.h"
#include "harness.h"
#include "input/controls.h"
#include "memory/memmap.h"
#include "neighbour_calls.h"
#include "system/system.h"

using corvid::test::CallNames;
using corvid::test::neighbourCalls;

namespace {

// Each test starts from a freshly loaded image with an empty call log, and with registers, run
// state and memories moved away from their reset values, so every expectation shows that the reset
// wrote the field.
class ResetTest : public ::testing::Test {
protected:
    corvid::test::Host host;

    void SetUp() override
    {
        // A 128 KB low-ROM image whose reset vector points at $8123.
        std::vector<uint8_t> image(0x20000, 0xEA);
        // The reset vector sits at $7FFC/$7FFD of a low-ROM image, low byte first, so these two
        // bytes make $8123.
        image[0x7FFC] = 0x23;
        image[0x7FFD] = 0x81;
        // A fatal failure here stops SetUp, and googletest then skips the test body.
        ASSERT_TRUE(host.loadROMImage(image));
        // Cleared after loading, so calls made by the load itself are not in the log.
        neighbourCalls.clear();
        SpoilState();
    }

    // Leaves every register and run-state field far from its reset value.
    void SpoilState()
    {
        Registers.A.W = 0x1234;
        Registers.X.W = 0xABCD;
        Registers.Y.W = 0x5678;
        Registers.S.W = 0x1F02;
        Registers.D.W = 0x4300;
        Registers.DB = 0x7E;
        Registers.P.W = 0x00CB;  // native, N V D Z C set, I clear
        ICPU.ShiftedDB = 0x7E0000;
        CPU.Flags = CPUFlagFrameEnd | CPUFlagHalted | 0x3;
        CPU.Cycles = 900;
        CPU.V_Counter = 100;
        CPU.NMIPending = 1;
        CPU.IRQLine = 1;
        CPU.IRQExternal = 1;
        CPU.WaitingForInterrupt = 1;
        CPU.ActiveChannel = 3;
        CPU.InDMAorHDMA = 0;
        CPU.SRAMDirty = 1;
        Timings.H_Max = 1360;
        Timings.V_Max = 263;
        Timings.NMITriggerPos = 12;
        Timings.NextIRQTimer = 500;
        Timings.IRQFlagChanging = 3;
        Timings.WRAMRefreshPos = 534;
        Memory.WorkRAM[0x100] = 0x99;
        Memory.VideoRAM[0x100] = 0x98;
        Memory.RegisterFile[0x1234] = 0x97;
    }
};

TEST_F(ResetTest, PowerCycle)
{
    CrvHardReset();
    EXPECT_EQ(Registers.A.W, 0);
    EXPECT_EQ(Registers.X.W, 0);
    EXPECT_EQ(Registers.Y.W, 0);
    EXPECT_EQ(Registers.S.W, 0x01FF);
    EXPECT_EQ(Registers.D.W, 0);
    EXPECT_EQ(Registers.DB, 0);
    EXPECT_EQ(Registers.PC.s.PB, 0);
    EXPECT_EQ(Registers.PC.s.PCw, 0x8123);
    EXPECT_EQ(Registers.P.W, 0x0134);
    EXPECT_EQ(ICPU.Carry, 0);
    // The flag fields hold values rather than bits: ICPU.Zero is nonzero while Z is clear, and N
    // sits in bit 7 of ICPU.Negative.
    EXPECT_NE(ICPU.Zero, 0);
    EXPECT_EQ(ICPU.Negative & 0x80, 0);
    EXPECT_EQ(ICPU.Overflow, 0);
    EXPECT_EQ(ICPU.ShiftedDB, 0u);
    // 182, plus the vector word read from slow ROM.
    EXPECT_EQ(CPU.Cycles, 182 + 16);
    // The last byte read is the vector's high byte, $81.
    EXPECT_EQ(OpenBus, 0x81);
    // Power-on fills all 128 KB of work RAM with one value and clears all 64 KB of video RAM.
    EXPECT_TRUE(std::all_of(Memory.WorkRAM, Memory.WorkRAM + 0x20000, [](uint8_t b) { return b == 0x55; }));
    EXPECT_TRUE(std::all_of(Memory.VideoRAM, Memory.VideoRAM + 0x10000, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(Memory.RegisterFile[0x1234], 0);
}

TEST_F(ResetTest, RunStateAfterEitherReset)
{
    // Both resets must leave the same run state; SpoilState runs again each time, so the second
    // reset cannot pass on the first one's values.
    for (void (*reset)() : {CrvHardReset, CrvSoftReset}) {
        SpoilState();
        reset();
        // SpoilState set CPUFlagFrameEnd, CPUFlagHalted and the low bits 0x3; only those low bits
        // survive.
        EXPECT_EQ(CPU.Flags, 0x3u);
        EXPECT_EQ(CPU.V_Counter, 0);
        // 182 is also the count Cycles holds before the reset vector is read.
        EXPECT_EQ(CPU.PrevCycles, 182);
        EXPECT_EQ(CPU.NMIPending, 0);
        EXPECT_EQ(CPU.IRQLine, 0);
        EXPECT_EQ(CPU.IRQExternal, 0);
        EXPECT_EQ(CPU.WaitingForInterrupt, 0);
        EXPECT_EQ(CPU.ActiveChannel, -1);
        EXPECT_EQ(CPU.SRAMDirty, 0);
        EXPECT_EQ(CPU.WhichEvent, RenderEvent);
        EXPECT_EQ(CPU.NextEvent, Timings.RenderPos);
        EXPECT_EQ(CPU.MemSpeed, 8);
        EXPECT_EQ(CPU.FastROMSpeed, 8);
        EXPECT_NE(CPU.FetchBase, nullptr);
        EXPECT_EQ(Timings.H_Max, 1364);
        EXPECT_EQ(Timings.V_Max, 262);
        EXPECT_EQ(Timings.NMITriggerPos, kNoNMITrigger);
        EXPECT_EQ(Timings.NextIRQTimer, kNoIRQTimer);
        EXPECT_EQ(Timings.IRQFlagChanging, 0);
        EXPECT_EQ(Timings.WRAMRefreshPos, 538);
        EXPECT_EQ(ICPU.OpcodeTable, OpcodesE1);
        EXPECT_EQ(ICPU.OpLengthTable, OpLengthsM1X1);
    }
}

TEST_F(ResetTest, SoftResetKeepsMemoriesAndA)
{
    CrvSoftReset();
    EXPECT_EQ(Memory.WorkRAM[0x100], 0x99);
    EXPECT_EQ(Memory.VideoRAM[0x100], 0x98);
    // The register file is cleared by a soft reset as well.
    EXPECT_EQ(Memory.RegisterFile[0x1234], 0);
    EXPECT_EQ(Registers.A.W, 0x1234);
    // With X set, the index registers keep only their low bytes: $ABCD becomes $00CD and $5678
    // becomes $0078.
    EXPECT_EQ(Registers.X.W, 0x00CD);
    EXPECT_EQ(Registers.Y.W, 0x0078);
    // S's low byte $02 minus 3 wraps to $FF, and the high byte is forced to $01.
    EXPECT_EQ(Registers.S.W, 0x01FF);  // low byte 3 lower, page 1
    EXPECT_EQ(Registers.D.W, 0);
    EXPECT_EQ(Registers.DB, 0);
    // E, M, X and I set, D clear; N, V, Z and C kept.
    EXPECT_EQ(Registers.P.W, 0x01F7);
    // Carry, Zero, Negative and Overflow keep the N, V, Z and C that SpoilState's $CB set.
    EXPECT_EQ(ICPU.Carry, 1);
    EXPECT_EQ(ICPU.Zero, 0);
    EXPECT_EQ(ICPU.Negative & 0x80, 0x80);
    EXPECT_EQ(ICPU.Overflow, 1);
    EXPECT_EQ(Registers.PC.s.PCw, 0x8123);
    EXPECT_EQ(CPU.Cycles, 182 + 16);
}

TEST_F(ResetTest, NeighboursResetInOrder)
{
    const std::vector<std::string> chips = {"ResetDSP", "ResetSuperFX", "ResetSA1State", "ResetSDD1", "ResetSPC7110",
                                            "ResetC4",  "ResetOBC1",    "ResetSRTC",     "ResetMSU1"};
    struct Case {
        const char *name;
        void (*reset)();
        bool chips_present;
        // Value for CoreSettings.BS; the soft reset calls ResetBSX only when it is set, while the
        // power cycle calls it in every case here.
        uint8_t bs;
        std::vector<std::string> head;  // calls before the chip resets
    };
    const Case cases[] = {
        {"power cycle",
         CrvHardReset,
         true,
         0,
         {"AutoSaveOops", "ResetBSX", "ResetPPU", "ClearDMAChannels", "PowerOnAPU", "InitMSU1"}},
        {"power cycle, no chips",
         CrvHardReset,
         false,
         0,
         {"AutoSaveOops", "ResetBSX", "ResetPPU", "ClearDMAChannels", "PowerOnAPU", "InitMSU1"}},
        {"soft reset",
         CrvSoftReset,
         true,
         0,
         {"AutoSaveOops", "SoftResetPPU", "ClearDMAChannels", "WarmResetAPU", "InitMSU1"}},
        {"soft reset, Satellaview",
         CrvSoftReset,
         false,
         1,
         {"AutoSaveOops", "ResetBSX", "SoftResetPPU", "ClearDMAChannels", "WarmResetAPU", "InitMSU1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t on = c.chips_present ? 1 : 0;
        CoreSettings.DSP = c.chips_present ? 2 : 0;
        CoreSettings.SuperFX = CoreSettings.SA1 = CoreSettings.SDD1 = CoreSettings.SPC7110 = on;
        CoreSettings.C4 = CoreSettings.OBC1 = CoreSettings.SRTC = CoreSettings.MSU1 = on;
        CoreSettings.BS = c.bs;
        neighbourCalls.clear();
        c.reset();
        std::vector<std::string> expected = c.head;
        if (c.chips_present)
            expected.insert(expected.end(), chips.begin(), chips.end());
        // BindCheatMemory comes last whichever reset runs, and whether chips are present or not.
        expected.push_back("BindCheatMemory");
        EXPECT_EQ(CallNames(), expected);
        // Index 0 is AutoSaveOops, the first name in every expected list.
        EXPECT_EQ(neighbourCalls[0].arg, 0);  // the oops snapshot is not suppressed
    }
}

// The controller ports reset with the machine: the latch, the serial
// positions and the device plugged in since the last latch; a power cycle
// also clears the mice's speed and the Justifiers' gun select.
TEST_F(ResetTest, ControllerPortsResetWithTheMachine)
{
    struct Case {
        const char *name;
        void (*reset)();
        bool power;
    };
    const Case cases[] = {{"power cycle", CrvHardReset, true}, {"soft reset", CrvSoftReset, false}};
    // Saved so the port's own device can be put back after the cases.
    const int32_t pending = Ports.PendingDevice[0];
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Ports.JoypadLatch = 1;
        Ports.SerialReadIndex[0][0] = 5;
        Ports.SerialReadIndex[1][1] = 7;
        Ports.PendingDevice[0] = 2;
        // Device 2 is pending and 0 is live; the reset must make the pending device live.
        Ports.LiveDevice[0] = 0;
        Mice[0].Status = 0x31;
        Justifier.Buttons = JustifierSelect;
        c.reset();
        EXPECT_EQ(Ports.JoypadLatch, 0);
        EXPECT_EQ(Ports.SerialReadIndex[0][0], 0);
        EXPECT_EQ(Ports.SerialReadIndex[1][1], 0);
        EXPECT_EQ(Ports.LiveDevice[0], 2);
        EXPECT_EQ(Mice[0].Status, c.power ? 0x01 : 0x31);
        EXPECT_EQ(Justifier.Buttons, c.power ? 0 : JustifierSelect);
    }
    Ports.PendingDevice[0] = Ports.LiveDevice[0] = pending;
    Mice[0].Status = 0x01;
    Justifier.Buttons = 0;
}

}  // namespace
