// Shared set-up for the SPC700 tests: a powered-on SPC700 with the boot ROM
// switched off, programs placed in RAM, and runs measured pass by pass.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "apu/apu_records.h"
#include "apu/sdsp.h"
#include "apu/spc700.h"
#include "row_fixture.h"

namespace corvid::test {

class SMPTest : public corvid::test::RowFixture {
protected:
    static constexpr uint16_t kOrigin = 0x0200;

    void SetUp() override
    {
        CrvPowerOnSMP(SMP);
        CrvPowerOnSDSP();
        SMP.bootROMEnabled = 0;
        SMP.PC = kOrigin;
        std::memset(SMP.scratch, 0, sizeof SMP.scratch);
        APUClock.dspClockDebt = 0;
        std::memset(APUClock.inputPorts, 0, sizeof APUClock.inputPorts);
        std::memset(SDSP.regs, 0, sizeof SDSP.regs);
        std::memset(SDSP.visibleRegs, 0, sizeof SDSP.visibleRegs);
    }

    static void Poke(uint16_t address, std::initializer_list<uint8_t> bytes)
    {
        for (uint8_t b : bytes)
            SMP.ram[address++] = b;
    }

    static void Poke(uint16_t address, const std::vector<uint8_t> &bytes)
    {
        for (uint8_t b : bytes)
            SMP.ram[address++] = b;
    }

    static void Program(std::initializer_list<uint8_t> bytes) { Poke(kOrigin, bytes); }

    // One pass of the run loop from a counter of -1; returns its clocks.
    static int RunPass()
    {
        SMP.clockCounter = -1;
        CrvRunSMP(SMP);
        return SMP.clockCounter + 1;
    }

    // The passes of one instruction, each started from a counter of -1.
    static std::vector<int> RunInstruction()
    {
        std::vector<int> passes;
        do
            passes.push_back(RunPass());
        while (SMP.cycleStep != 0 && passes.size() < 16);
        return passes;
    }

    // Runs with a budget of n clocks; returns the clocks spent.
    static int RunClocks(int n)
    {
        SMP.clockCounter = -n;
        CrvRunSMP(SMP);
        return SMP.clockCounter + n;
    }

    static uint8_t PSW()
    {
        return static_cast<uint8_t>(SMP.N << 7 | SMP.V << 6 | SMP.P << 5 | SMP.B << 4 | SMP.H << 3 | SMP.I << 2 |
                                    SMP.Z << 1 | SMP.C);
    }

    static void SetPSW(uint8_t psw)
    {
        uint8_t *f[8] = {&SMP.C, &SMP.Z, &SMP.I, &SMP.H, &SMP.B, &SMP.P, &SMP.V, &SMP.N};
        for (int i = 0; i < 8; i++)
            *f[i] = (psw >> i) & 1;
    }
};

}  // namespace corvid::test
