// Crosshair images, colours, half transparency and clipping.
#include <algorithm>

#include "overlay/crosshairs.h"
#include "ppu_fixture.h"

namespace {

// Fill colour that is neither white 0xFFFF nor black 0x0000, so every pixel the drawer writes
// stands out from the untouched ones.
constexpr uint16_t kPaper = 0x1234;

class CrosshairTest : public PPUTest {
protected:
    void SetUp() override
    {
        PPUTest::SetUp();
        std::fill(GFX.Screen, GFX.Screen + 478 * 512, kPaper);
    }
    void TearDown() override
    {
        // The 32 rows of the buffer ahead of the frame must stay zero; the clipping test draws
        // near row 0, and any write above the frame would land here.
        const uint16_t *buffer = GFX.ScreenBuffer.data();
        for (uint32_t i = 0; i < 32 * 512; i++)
            ASSERT_EQ(buffer[i], 0) << i;
        std::fill(GFX.Screen, GFX.Screen + 478 * 512, 0);
        IPPU.DoubleWidth = IPPU.DoubleHeight = 0;
    }
    static uint16_t Pixel(int row, int x) { return GFX.Screen[row * 512 + x]; }
};

TEST_F(CrosshairTest, Slots)
{
    for (uint32_t i = 0; i <= 16; i++)
        EXPECT_NE(CrvGetCrosshairImage(i), nullptr) << i;
    for (uint32_t i = 17; i <= 40; i++)
        EXPECT_EQ(CrvGetCrosshairImage(i), nullptr) << i;
    // A null image draws nothing, and slot 0's image leaves the whole 25 x 25 area around the
    // centre at kPaper.
    CrvDrawCrosshair(nullptr, 5, 1, 128, 112);
    CrvDrawCrosshair(CrvGetCrosshairImage(0), 5, 1, 128, 112);
    for (int y = 100; y < 125; y++)
        for (int x = 115; x < 140; x++)
            ASSERT_EQ(Pixel(y, x), kPaper);
}

TEST_F(CrosshairTest, WholeCellPlus)
{
    CrvDrawCrosshair(CrvGetCrosshairImage(3), 5, 1, 128, 112);
    // Image 3 with arguments 5 and 1 is a white plus whose arms reach 7 pixels either side of the
    // centre: columns 121-135 and rows 105-119.
    for (int x = 121; x <= 135; x++)
        EXPECT_EQ(Pixel(112, x), 0xFFFF) << x;
    for (int y = 105; y <= 119; y++)
        EXPECT_EQ(Pixel(y, 128), 0xFFFF) << y;
    EXPECT_EQ(Pixel(112, 120), kPaper);
    EXPECT_EQ(Pixel(112, 136), kPaper);
    EXPECT_EQ(Pixel(104, 128), kPaper);
    EXPECT_EQ(Pixel(120, 128), kPaper);
    // Black pixels border the arms, but the corner diagonal from the arm tips stays untouched.
    EXPECT_EQ(Pixel(105, 127), 0x0000);
    EXPECT_EQ(Pixel(111, 121), 0x0000);
    EXPECT_EQ(Pixel(105, 121), kPaper);
}

TEST_F(CrosshairTest, ColourArguments)
{
    CrvDrawCrosshair(CrvGetCrosshairImage(3), 0, 6, 128, 112);
    EXPECT_EQ(Pixel(112, 128), kPaper);
    EXPECT_EQ(Pixel(111, 128 - 3), 0xF800);
    std::fill(GFX.Screen, GFX.Screen + 478 * 512, 0);
    CrvDrawCrosshair(CrvGetCrosshairImage(3), 0x15, 0, 128, 112);
    // Over a black screen the arguments 0x15 and 0 give 0x7BEF at the centre, the per-channel half
    // of white.
    EXPECT_EQ(Pixel(112, 128), 0x7BEF);
    EXPECT_EQ(Pixel(111, 125), 0x0000);
}

TEST_F(CrosshairTest, ClippedAtTheEdges)
{
    CrvDrawCrosshair(CrvGetCrosshairImage(3), 5, 1, 2, 2);
    // Centred at (2, 2) the left and top arms would start 5 pixels off screen; they are cut at
    // column 0 and row 0, leaving 0-9.
    for (int x = 0; x <= 9; x++)
        EXPECT_EQ(Pixel(2, x), 0xFFFF) << x;
    EXPECT_EQ(Pixel(0, 2), 0xFFFF);
    EXPECT_EQ(Pixel(9, 2), 0xFFFF);
    EXPECT_EQ(Pixel(10, 2), kPaper);

    CrvDrawCrosshair(CrvGetCrosshairImage(3), 5, 1, 254, 110);
    EXPECT_EQ(Pixel(110, 247), 0xFFFF);
    EXPECT_EQ(Pixel(110, 255), 0xFFFF);
    // The arm stops at column 255 and does not wrap onto the start of the next row.
    EXPECT_EQ(Pixel(110, 256), kPaper);
    EXPECT_EQ(Pixel(111, 0), kPaper);

    // The bottom limit is the screen height.
    CrvDrawCrosshair(CrvGetCrosshairImage(3), 5, 1, 100, 222);
    EXPECT_EQ(Pixel(223, 100), 0xFFFF);
    EXPECT_EQ(Pixel(224, 100), kPaper);
}

TEST_F(CrosshairTest, DoubledLayouts)
{
    IPPU.DoubleWidth = 1;
    IPPU.DoubleHeight = 1;
    CrvDrawCrosshair(CrvGetCrosshairImage(3), 5, 1, 128, 112);
    // Top left at (210, 242); each character covers 2 x 2 pixels.
    EXPECT_EQ(Pixel(224, 242), 0xFFFF);
    EXPECT_EQ(Pixel(225, 271), 0xFFFF);
    EXPECT_EQ(Pixel(224, 241), kPaper);
    EXPECT_EQ(Pixel(224, 272), kPaper);
    EXPECT_EQ(Pixel(210, 257), 0xFFFF);
    EXPECT_EQ(Pixel(211, 255), 0x0000);
    EXPECT_EQ(Pixel(210, 253), kPaper);
    // The bottom limit doubles too.
    CrvDrawCrosshair(CrvGetCrosshairImage(3), 5, 1, 100, 222);
    // Centre row 222 doubles to 444, so the arm reaches row 447 and stops at 448, twice 224.
    EXPECT_EQ(Pixel(447, 200), 0xFFFF);
    EXPECT_EQ(Pixel(448, 200), kPaper);
}

}  // namespace
