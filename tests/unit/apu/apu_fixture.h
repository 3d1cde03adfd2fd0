// A powered-on sound unit with its output buffers, driven line by line as
// the scheduler drives it.
#pragma once
#include <gtest/gtest.h>

#include "apu/apu.h"
#include "cpu/cpu_state.h"
#include "harness.h"

namespace corvid::test {

class APUFixture : public ::testing::Test {
protected:
    Host host;

    void SetUp() override
    {
        CrvSetAPUSpeedup(0);
        CrvInitSoundBuffers(0);
        CrvPowerOnAPU();
        CPU.Cycles = 0;
        CrvSetSampleReadyHook(nullptr, nullptr);
    }

    void TearDown() override { CrvSetSampleReadyHook(nullptr, nullptr); }

    // n line ends of 1,364 master cycles each.
    static void RunLines(int n)
    {
        for (int line = 0; line < n; line++) {
            CPU.Cycles = 1364;
            CrvSyncAPUAtLineEnd();
            CPU.Cycles = 0;
            CrvSetAPUReferenceCycle(0);
        }
    }
};

}  // namespace corvid::test
