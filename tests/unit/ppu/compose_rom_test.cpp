// The composition ROMs through the whole machine: every tile BG mode with
// sprites at all priorities, colour math with the sub screen and with the
// fixed colour inside windows, mosaic, interlaced hires, the brightness
// changed on every line (with capped adds, direct colour, clipping to
// black, mosaic and hires), and a mode-1 scene with windows. Each picture is pinned by its hash and kept as a PNG in
// data/; a frame that differs is compared with it pixel for pixel and
// written out with a diff image.
#include <gtest/gtest.h>

#include <string>

#include "bridge/core_settings.h"
#include "harness.h"

namespace {

struct ComposeROM {
    const char *name;  // the ROM is ppu_<name>.sfc, its picture data/<name>.png
    int width, height;
    uint64_t hash;
};

class ComposeROMTest : public ::testing::TestWithParam<ComposeROM> {};

TEST_P(ComposeROMTest, PictureMatches)
{
    const ComposeROM &c = GetParam();
    corvid::test::Host host;
    ASSERT_TRUE(host.loadROM(std::string(CORVID_TEST_ROM_DIR) + "/ppu_" + c.name + ".sfc"));
    CoreSettings.Transparency = 1;
    host.runFrames(16);  // set-up takes about eight frames; an even count ends on the odd field
    ASSERT_EQ(host.frameWidth(), c.width);
    ASSERT_EQ(host.frameHeight(), c.height);
    if (host.frameHash() != c.hash) {
        std::string golden = std::string(CORVID_TEST_DATA_DIR) + "/" + c.name + ".png";
        std::string report = corvid::test::CompareFrameWithPNG(host, golden, ::testing::TempDir(), c.name);
        ADD_FAILURE() << "frame hash 0x" << std::hex << host.frameHash() << std::dec << ": "
                      << (report.empty() ? "the picture matches; the pinned hash is stale" : report);
    }
}

INSTANTIATE_TEST_SUITE_P(ROMs, ComposeROMTest,
                         ::testing::Values(ComposeROM{"compose_mode0", 256, 224, 0x705d088ee117b681},
                                           ComposeROM{"compose_mode1", 256, 224, 0x44c2cc245fab2d3f},
                                           ComposeROM{"compose_mode2", 256, 224, 0x75d4eee37c502d32},
                                           ComposeROM{"compose_mode3", 256, 224, 0x60d742907574593e},
                                           ComposeROM{"compose_mode4", 256, 224, 0xb72d147d0c0decb4},
                                           ComposeROM{"compose_mode5", 512, 224, 0xc661f859f45d5162},
                                           ComposeROM{"compose_mode6", 512, 224, 0x817027ec5c68c9c0},
                                           ComposeROM{"compose_math_add", 256, 224, 0x8c6d0b54129afe73},
                                           ComposeROM{"compose_math_sub", 256, 224, 0xf8778850597361fb},
                                           ComposeROM{"compose_mosaic", 256, 224, 0x6f733151c531bafc},
                                           ComposeROM{"compose_interlace", 512, 448, 0xad7a0ed1cbff48c5},
                                           ComposeROM{"compose_fade", 256, 224, 0xdf5bbf759ade7a1f},
                                           ComposeROM{"compose_fade_direct", 256, 224, 0x3dd35ef7000594bb},
                                           ComposeROM{"compose_fade_mosaic", 256, 224, 0x931f1633d98f3e57},
                                           ComposeROM{"compose_fade_hires", 512, 224, 0x487559d4f91bf56c},
                                           ComposeROM{"scene", 256, 224, 0x47e3b8f540e8ed09}),
                         [](const ::testing::TestParamInfo<ComposeROM> &info) { return std::string(info.param.name); });

}  // namespace
