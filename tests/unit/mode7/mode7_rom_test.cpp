// The mode7_tilted_plane test ROM through the whole machine: HDMA loads the
// matrix on every line, so the rotated plane comes nearer towards the bottom
// of the screen. Spot pixels are worked out from the ROM's own registers and
// data; the frame is pinned by its hash and written out as a PNG on a
// mismatch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "memory/memmap.h"
#include "ppu/colour_tables.h"
#include "ppu/graphics_state.h"

namespace {

constexpr uint64_t kPerspectiveHash = 0x5c1159bee3f41419;
// The same plane with the brightness changed on every line.
constexpr uint64_t kFadeHash = 0x4c745fd67b397017;

// The ROM's palette entry i as the screen shows it at full brightness.
uint16_t PaletteColour(uint32_t i) { return CrvPackColour(i & 31, (i >> 2) & 31, (255 - i) >> 3); }

// The ROM's plane: its tile map and characters, and character 0 outside.
uint32_t PlanePixel(int64_t u, int64_t v)
{
    uint32_t px = static_cast<uint32_t>(u & 7), py = static_cast<uint32_t>(v & 7);
    if (u < 0 || v < 0 || u > 1023 || v > 1023)
        return 200 + ((px ^ py) & 3);
    uint32_t tile = 1 + ((((v >> 3) >> 1) + ((u >> 3) >> 1)) & 7);
    if (px == 7 && py == 7)
        return 0;
    if (px == 0 || py == 0)
        return 1;
    return tile * 16 + ((px + py) & 7) + 8;
}

// The colour at line, column worked out from the ROM's registers: centre
// (512, 512), offsets (384, 400), the line's matrix from its HDMA table.
uint16_t ExpectedColour(int64_t line, int64_t x)
{
    int64_t s = 16384 / (line + 16);
    int64_t a = s * 232 / 256, b = s * 108 / 256, c = -b, d = a;
    int64_t dx = 384 - 512, dy = 400 - 512, yy = line + 1;
    auto r64 = [](int64_t p) { return p & ~int64_t{63}; };
    int64_t px = r64(a * dx) + r64(b * dy) + r64(b * yy) + 512 * 256 + a * x;
    int64_t py = r64(c * dx) + r64(d * dy) + r64(d * yy) + 512 * 256 + c * x;
    return PaletteColour(PlanePixel(px >> 8, py >> 8));
}

TEST(Mode7ROM, PerspectivePlane)
{
    corvid::test::Host host;
    ASSERT_TRUE(host.loadROM(CORVID_TEST_ROM_DIR "/mode7_tilted_plane.sfc"));
    host.runFrames(6);
    ASSERT_EQ(Memory.WorkRAM[0x0200], 0xA5) << "the program did not reach its loop";
    ASSERT_EQ(host.frameWidth(), 256);
    ASSERT_EQ(host.frameHeight(), 224);

    // Each line latched its own matrix: the scale falls line by line.
    EXPECT_EQ(LineMatrix[0].MatrixA, 16384 / 16 * 232 / 256);
    EXPECT_EQ(LineMatrix[100].MatrixB, 16384 / 116 * 108 / 256);
    EXPECT_EQ(LineMatrix[223].MatrixC, -(16384 / 239 * 108 / 256));

    const std::vector<uint16_t> &frame = host.framePixels();
    for (int line : {0, 1, 37, 100, 180, 223})
        for (int x : {0, 1, 64, 128, 200, 255})
            EXPECT_EQ(frame[line * 256 + x], ExpectedColour(line, x)) << "line " << line << " column " << x;

    uint64_t hash = host.frameHash();
    if (hash != kPerspectiveHash) {
        std::string path = ::testing::TempDir() + "mode7_tilted_plane.png";
        host.writeFramePNG(path);
        ADD_FAILURE() << "frame hash 0x" << std::hex << hash << ", picture written to " << path;
    }
}

TEST(Mode7ROM, PerspectivePlaneUnderABrightnessGradient)
{
    corvid::test::Host host;
    ASSERT_TRUE(host.loadROM(CORVID_TEST_ROM_DIR "/mode7_fade_plane.sfc"));
    host.runFrames(6);
    ASSERT_EQ(Memory.WorkRAM[0x0200], 0xA5) << "the program did not reach its loop";
    uint64_t hash = host.frameHash();
    if (hash != kFadeHash) {
        std::string path = ::testing::TempDir() + "mode7_fade_plane.png";
        host.writeFramePNG(path);
        ADD_FAILURE() << "frame hash 0x" << std::hex << hash << ", picture written to " << path;
    }
}

}  // namespace
