// The composition ROMs through the whole machine: every tile BG mode with
// sprites at all priorities, colour math with the sub screen and with the
// fixed colour inside windows, mosaic, and interlaced hires. Each picture is
// pinned by its hash; on a mismatch it is written out as a PNG to look at.
#include <gtest/gtest.h>

#include <string>

#include "bridge/core_settings.h"
#include "harness.h"

namespace {

struct ComposeROM {
    const char *name;
    int width, height;
    uint64_t hash;
};

class ComposeROMTest : public ::testing::TestWithParam<ComposeROM> {};

TEST_P(ComposeROMTest, PictureMatchesItsHash)
{
    const ComposeROM &c = GetParam();
    corvid::test::Host host;
    ASSERT_TRUE(host.loadROM(std::string(CORVID_TEST_ROM_DIR) + "/ppu_compose_" + c.name + ".sfc"));
    CoreSettings.Transparency = 1;
    host.runFrames(16);  // set-up takes about eight frames; an even count ends on the odd field
    ASSERT_EQ(host.frameWidth(), c.width);
    ASSERT_EQ(host.frameHeight(), c.height);
    uint64_t hash = host.frameHash();
    if (hash != c.hash) {
        std::string path = ::testing::TempDir() + "ppu_compose_" + c.name + ".png";
        host.writeFramePNG(path);
        ADD_FAILURE() << "frame hash 0x" << std::hex << hash << ", picture written to " << path;
    }
}

INSTANTIATE_TEST_SUITE_P(
    ROMs, ComposeROMTest,
    ::testing::Values(ComposeROM{"mode0", 256, 224, 0x705d088ee117b681},
                      ComposeROM{"mode1", 256, 224, 0x44c2cc245fab2d3f},
                      ComposeROM{"mode2", 256, 224, 0x75d4eee37c502d32},
                      ComposeROM{"mode3", 256, 224, 0x60d742907574593e},
                      ComposeROM{"mode4", 256, 224, 0xb72d147d0c0decb4},
                      ComposeROM{"mode5", 512, 224, 0xc661f859f45d5162},
                      ComposeROM{"mode6", 512, 224, 0x817027ec5c68c9c0},
                      ComposeROM{"math_add", 256, 224, 0x8c6d0b54129afe73},
                      ComposeROM{"math_sub", 256, 224, 0xf8778850597361fb},
                      ComposeROM{"mosaic", 256, 224, 0x6f733151c531bafc},
                      ComposeROM{"interlace", 512, 448, 0xad7a0ed1cbff48c5}),
    [](const ::testing::TestParamInfo<ComposeROM> &info) { return std::string(info.param.name); });

}  // namespace
