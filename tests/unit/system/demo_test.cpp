// The demo ROM end to end: its V-blank handler counts one frame per frame and
// moves the scroll and the sprites, its picture and its tune are pinned.
#include <gtest/gtest.h>

#include <cstdlib>

#include "harness.h"
#include "memory/memmap.h"

namespace {

uint16_t WorkRAMWord(uint32_t offset)
{
    return static_cast<uint16_t>(Memory.WorkRAM[offset] | (Memory.WorkRAM[offset + 1] << 8));
}

class DemoTest : public ::testing::Test {
protected:
    corvid::test::Host host;
    void SetUp() override { ASSERT_TRUE(host.loadROM(std::string(CORVID_TEST_ROM_DIR) + "/demo.sfc")); }
};

TEST_F(DemoTest, VBlankHandlerRunsOncePerFrame)
{
    host.runFrames(60);
    uint16_t frames = WorkRAMWord(0x00);
    ASSERT_GT(frames, 0) << "the NMI handler never ran";
    uint8_t sprite_x = Memory.WorkRAM[0x10];
    host.runFrames(10);
    EXPECT_EQ(WorkRAMWord(0x00), frames + 10);
    EXPECT_EQ(WorkRAMWord(0x02), WorkRAMWord(0x00));  // BG1 scrolls one pixel per frame
    EXPECT_NE(Memory.WorkRAM[0x10], sprite_x);
    EXPECT_GE(host.framesFinished(), 10);
}

TEST_F(DemoTest, PictureAndTuneArePinned)
{
    host.captureSamples(true);
    host.runFrames(120);
    ASSERT_EQ(host.frameWidth(), 256);
    ASSERT_EQ(host.frameHeight(), 224);
    const uint64_t kFrameHash = 0x9db34194b130766bull;
    if (host.frameHash() != kFrameHash) {
        std::string golden = std::string(CORVID_TEST_DATA_DIR) + "/demo_frame120.png";
        std::string report = corvid::test::CompareFrameWithPNG(host, golden, ::testing::TempDir(), "demo_frame120");
        ADD_FAILURE() << "frame hash 0x" << std::hex << host.frameHash() << std::dec << ": "
                      << (report.empty() ? "the picture matches; the pinned hash is stale" : report);
    }

    // The tune: two seconds of 16-bit stereo, not silent, the same every run.
    const std::vector<int16_t> &s = host.samples();
    ASSERT_GT(s.size(), 2u * 48000);
    int peak = 0;
    for (int16_t v : s)
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_GT(peak, 1000) << "the tune is silent";
    const uint64_t kSoundHash = 0xe7738a35eaf7fd35ull;
    EXPECT_EQ(corvid::test::Fnv1a64(s.data(), s.size() * sizeof(int16_t)), kSoundHash);
}

}  // namespace
