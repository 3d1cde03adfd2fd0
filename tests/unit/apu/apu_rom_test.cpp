// End to end: a main-CPU program of our own uploads an SPC700 program
// through the boot ROM's port handshake, reads its answer back, and the
// voice it starts reaches the host as samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "harness.h"
#include "memory/memmap.h"

namespace {

std::vector<int16_t> Play(corvid::test::Host &host, int frames)
{
    EXPECT_TRUE(host.loadROM(std::string(CORVID_TEST_ROM_DIR) + "/apu_sound.sfc"));
    host.setPlaybackRate(32040);  // the S-DSP's samples unchanged
    host.captureSamples(true);
    host.runFrames(frames);
    return host.samples();
}

TEST(APUROMTest, UploadRunsAndAnswersThroughThePorts)
{
    corvid::test::Host host;
    std::vector<int16_t> samples = Play(host, 60);
    ASSERT_EQ(Memory.WorkRAM[0x0410], 0xA5) << "the program did not finish";
    EXPECT_EQ(Memory.WorkRAM[0x0400], 0x68);  // $1234 doubled
    EXPECT_EQ(Memory.WorkRAM[0x0401], 0x24);
    EXPECT_EQ(Memory.WorkRAM[0x0402], 0x5A);

    // About one second of sound at 32,040 Hz, handed over at line ends.
    EXPECT_GT(host.samplesNotifications(), 100);
    EXPECT_NEAR(static_cast<double>(samples.size()) / 2, 32040.0 * 60 / 60.0988, 600);

    // The last half second: loud, and periodic with the square wave's 16 samples.
    std::vector<int> left;
    for (size_t k = samples.size() / 2; k + 1 < samples.size(); k += 2)
        left.push_back(samples[k]);
    ASSERT_GT(left.size(), 4000u);
    EXPECT_GT(*std::max_element(left.begin(), left.end()), 3000);
    EXPECT_LT(*std::min_element(left.begin(), left.end()), -3000);
    int bestLag = 0;
    double best = -1e300;
    for (int lag = 4; lag <= 24; lag++) {
        double sum = 0;
        for (size_t k = 0; k + lag < left.size(); k++)
            sum += static_cast<double>(left[k]) * left[k + lag];
        if (sum > best) {
            best = sum;
            bestLag = lag;
        }
    }
    EXPECT_EQ(bestLag, 16);
}

TEST(APUROMTest, SoundIsDeterministic)
{
    uint64_t hashes[2];
    for (uint64_t &h : hashes) {
        corvid::test::Host host;
        std::vector<int16_t> samples = Play(host, 40);
        h = corvid::test::Fnv1a64(samples.data(), samples.size() * sizeof(int16_t));
    }
    EXPECT_EQ(hashes[0], hashes[1]);
}

}  // namespace
