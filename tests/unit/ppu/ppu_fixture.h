// A reset picture unit on an NTSC line grid, with the harness's hooks.
#pragma once
#include <gtest/gtest.h>

#include "bridge/core_settings.h"
#include "cpu/cpu_io.h"
#include "cpu/cpu_state.h"
#include "cpu/timing.h"
#include "harness.h"
#include "memory/memmap.h"
#include "ppu/graphics_state.h"
#include "overlay/osd.h"
#include "ppu/ppu.h"
#include "ppu/ppu_io.h"

class PPUTest : public ::testing::Test {
protected:
    corvid::test::Host host;

    void SetUp() override
    {
        // Each test zeroes the CPU and timing globals before the reset, since globals keep their
        // values from one test to the next.
        CPU = {};
        CPU.ActiveChannel = -1;
        Timings = {};
        // 1364 master cycles per line and 262 lines form the grid that the dot, timer and latch
        // expectations in the tests are traced against.
        Timings.H_Max_Master = Timings.H_Max = 1364;
        Timings.V_Max = 262;
        Timings.HBlankStart = 1096;
        Timings.HBlankEnd = 20;
        Timings.IRQTriggerCycles = 14;
        Timings.DMACPUSync = 18;
        Memory.FrameRate = 60;
        GFX.InfoMessageQueue.clear();
        CrvResetPPU();
        IPPU.TotalFrames = 0;  // as cartridge set-up leaves it
    }

    static uint8_t &Reg(uint16_t address) { return Memory.RegisterFile[address]; }
    // The write entry point takes the value first and the address second.
    static void W(uint16_t address, uint8_t v) { CrvWritePPURegister(v, address); }
    static uint8_t R(uint16_t address) { return CrvReadPPURegister(address); }
};
