// Every command of DSP-1, DSP-2 and DSP-4 with random parameters, and the
// DSP-3 under random accesses: the counters stay inside the buffers (and,
// under the sanitizers, the arithmetic stays defined).
#include <gtest/gtest.h>

#include <random>

#include "dsp_fixture.h"

namespace {

using corvid::test::DSPTest;

using DSPTrafficTest = DSPTest;

TEST_F(DSPTrafficTest, DSP1CommandsWithRandomParameters)
{
    // A fixed seed makes every run send the same traffic, so a failing command can be reproduced.
    std::mt19937 rng(1);
    DSPMapInfo = {0, 0xC000};
    for (int round = 0; round < 20000; round++) {
        uint8_t command = static_cast<uint8_t>(rng() % 0x40);
        CrvWriteDSP1(command, 0x308000);
        // Random bytes are fed until the command has taken all its parameters. The loop relies on
        // every command 0x00 to 0x3F ending.
        while (!DSP1.waiting4command)
            CrvWriteDSP1(static_cast<uint8_t>(rng()), 0x308000);
        // Commands without results leave a cut-short dump's counters as they were.
        ASSERT_LE(DSP1.out_index + DSP1.out_count, 2048u) << std::hex << int(command);
        // Zero to eleven reads leave results partly read before the next command, which exercises
        // the cut-short dumps the assertion checks.
        int reads = static_cast<int>(rng() % 12);
        for (int i = 0; i < reads; i++)
            CrvReadDSP1(0x308000);
    }
}

TEST_F(DSPTrafficTest, DSP2CommandsWithRandomParameters)
{
    std::mt19937 rng(2);
    DSPMapInfo = {3, 0x10000};
    const uint8_t commands[] = {0x01, 0x03, 0x05, 0x06, 0x09, 0x0D, 0x02};
    for (int round = 0; round < 5000; round++) {
        CrvWriteDSP2(commands[rng() % std::size(commands)], 0x208000);
        // The guard caps each command at 1000 parameter bytes, so a command that never returns to
        // waiting cannot hang the test.
        for (int guard = 0; !DSP2.waiting4command && guard < 1000; guard++)
            CrvWriteDSP2(static_cast<uint8_t>(rng()), 0x208000);
        ASSERT_LE(DSP2.out_count, kDSPBufferSize);
        ASSERT_LE(DSP2.in_count, kDSPBufferSize);
        // The output is drained fully so that the next command starts with nothing pending.
        while (DSP2.out_count)
            CrvReadDSP2(0x208000);
    }
}

TEST_F(DSPTrafficTest, DSP3RandomAccesses)
{
    std::mt19937 rng(3);
    DSPMapInfo = {4, 0xC000};
    const uint8_t commands[] = {0x02, 0x03, 0x06, 0x07, 0x0C, 0x10, 0x18, 0x1C, 0x1E, 0x1F, 0x38, 0x3E};
    for (int round = 0; round < 3000; round++) {
        // 0x84 is the status an idle DSP-3 shows. A command byte is sent only then, and only half
        // the time, before 200 mixed random reads and writes.
        if (DSP3.status_reg == 0x84 && rng() % 2)
            CrvWriteDSP3(commands[rng() % std::size(commands)], 0x208000);
        for (int i = 0; i < 200; i++) {
            if (rng() % 2)
                CrvWriteDSP3(static_cast<uint8_t>(rng()), 0x208000);
            else
                CrvReadDSP3(0x208000);
        }
        ASSERT_LE(DSP3.block_len, 8);
        ASSERT_LE(DSP3.block_pos, 8);
    }
}

TEST_F(DSPTrafficTest, DSP4CommandsWithRandomChunks)
{
    std::mt19937 rng(4);
    DSPMapInfo = {5, 0xC000};
    const uint16_t commands[] = {0x0000, 0x0001, 0x0003, 0x0005, 0x0006, 0x0007, 0x0008, 0x0009,
                                 0x000A, 0x000B, 0x000D, 0x000E, 0x000F, 0x0010, 0x0011};
    // Half the words are 0x8000, 0x8001, 0x9000 or 0, with one eighth each, because 0x8000 ends
    // resumable commands. The other half are fully random.
    auto word = [&]() -> uint16_t {
        switch (rng() % 8) {
        case 0: return 0x8000;
        case 1: return 0x8001;
        case 2: return 0x9000;
        case 3: return 0;
        default: return static_cast<uint16_t>(rng());
        }
    };
    for (int round = 0; round < 4000; round++) {
        uint16_t command = commands[rng() % std::size(commands)];
        CrvWriteDSP4(static_cast<uint8_t>(command), 0x308000);
        CrvWriteDSP4(static_cast<uint8_t>(command >> 8), 0x308000);
        for (int chunk = 0; chunk < 40; chunk++) {
            // Pending results are read first, because a write while results are pending drops one
            // of them.
            while (DSP4.out_count)
                CrvReadDSP4(0x308000);
            if (DSP4.waiting4command)
                break;
            // Words go in until the chip waits with no partial input. The loop stops after a low
            // byte that ends the command, so the high byte is not taken as a new command, and
            // stops when in_index returns to 0, so that step's output is drained.
            while (!DSP4.waiting4command || DSP4.in_index != 0) {
                uint16_t w = word();
                CrvWriteDSP4(static_cast<uint8_t>(w), 0x308000);
                if (DSP4.waiting4command)
                    break;
                CrvWriteDSP4(static_cast<uint8_t>(w >> 8), 0x308000);
                if (DSP4.in_index == 0)
                    break;
            }
            ASSERT_LE(DSP4.out_count, kDSPBufferSize);
            ASSERT_LE(DSP4.in_count, kDSPBufferSize);
            ASSERT_GE(DSP4.OAM_index, 0);
            ASSERT_LE(DSP4.OAM_index, 16);
        }
        while (DSP4.out_count)
            CrvReadDSP4(0x308000);
        // A command still running after 40 chunks is cut off by a reset, so that the next round
        // starts at a command.
        if (!DSP4.waiting4command)
            CrvResetDSP();
    }
}

}  // namespace
