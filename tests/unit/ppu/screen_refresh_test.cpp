// The frame cycle: frame start, line latches, batched drawing, frame end.
#include <cstring>

#include "bridge/hooks.h"
#include "ppu/colour_tables.h"
#include "ppu_fixture.h"
#include "system/system.h"

namespace {

// Fixture for whole-frame tests. Colour 0 is written as a low byte and then a high byte. With
// 0x2100 at 0x0F the backdrop shows, and drawn pixels read back as 0xF800, which tells them apart
// from cleared (0) and planted marker values.
class RefreshTest : public PPUTest {
protected:
    void SetUp() override
    {
        PPUTest::SetUp();
        // Interlace state left by an earlier test would change the frame height and the field
        // handling, so it starts at zero here. Messages are kept out of the image so pixel checks
        // see only the picture.
        GFX.InterlaceCountdown = 0;
        CoreSettings.MessagesInImage = 0;
        // A visible backdrop: the stand-in composition paints it.
        W(0x2121, 0);
        W(0x2122, 0x1F);
        W(0x2122, 0x00);
        W(0x2100, 0x0F);
    }
    // Bit 7 of register 0x213F is the field flag these tests switch. The field is then even or odd
    // when CrvStartScreenRefresh reads it.
    static void StartFrame(bool odd_field = false)
    {
        if (odd_field)
            Reg(0x213F) |= 0x80;
        else
            Reg(0x213F) &= ~0x80;
        CrvStartScreenRefresh();
    }
    // Both ends are included. The line number is narrowed to 8 bits, and the ranges used stop at
    // 223.
    static void LatchLines(int first, int last)
    {
        for (int y = first; y <= last; y++)
            CrvLatchLineRegisters(static_cast<uint8_t>(y));
    }
    // Latches every line from 0 to PPU.ScreenHeight - 1 before ending the frame, so no line is
    // left pending.
    static void RunFrame(bool odd_field = false)
    {
        StartFrame(odd_field);
        LatchLines(0, PPU.ScreenHeight - 1);
        CrvEndFrame();
    }
    // Reads the screen buffer with its fixed 512 stride, whatever the frame width. In interlace,
    // row means a buffer row, so a field line y sits in row 2y or 2y + 1.
    static uint16_t Pixel(int row, int x) { return GFX.Screen[row * 512 + x]; }
};

TEST_F(RefreshTest, TwoChangesOnOneLineDrawOnce)
{
    StartFrame();
    LatchLines(0, 4);
    W(0x2132, 0xE5);
    EXPECT_EQ(GFX.FirstLine, 0u);
    EXPECT_EQ(GFX.LastLine, 4u);
    EXPECT_EQ(IPPU.FirstUndrawnLine, 5);
    GFX.LastLine = 77;  // a second pass would overwrite this
    W(0x2132, 0x25);
    EXPECT_EQ(GFX.LastLine, 77u);
}

// Screen and depth buffers start out filled with markers. A forced-blank frame must hand over an
// all-black 256 x 224 picture, yet leave every depth and every column past 255 as it was.
TEST_F(RefreshTest, ForceBlankedFrameIsBlack)
{
    W(0x2100, 0x8F);
    std::fill(GFX.Screen, GFX.Screen + 478 * 512, 0xFFFF);
    std::fill(GFX.DepthBuffer, GFX.DepthBuffer + GFX.PlaneSize, 7);
    RunFrame();
    ASSERT_EQ(host.frameWidth(), 256);
    ASSERT_EQ(host.frameHeight(), 224);
    for (uint16_t p : host.framePixels())
        ASSERT_EQ(p, 0);
    // Nothing is drawn: the depths stay for the lines that are, which clear
    // their rows first.
    for (uint32_t i = 0; i < GFX.PlaneSize; i++)
        ASSERT_EQ(GFX.DepthBuffer[i], 7);
    EXPECT_EQ(Pixel(0, 256), 0xFFFF);  // only the frame's width is cleared
}

// The frame handed over is packed at width 256, so 223 * 256 + 255 is its last pixel. That pixel
// and the first both show the backdrop, and one frame counts toward both counters.
TEST_F(RefreshTest, DrawnFrameIsHandedOver)
{
    W(0x2100, 0x0F);
    PPU.ForcedBlanking = 0;
    RunFrame();
    ASSERT_EQ(host.frameWidth(), 256);
    EXPECT_EQ(host.framePixels()[0], 0xF800);
    EXPECT_EQ(host.framePixels()[223 * 256 + 255], 0xF800);
    EXPECT_EQ(IPPU.TotalFrames, 1u);
    EXPECT_EQ(IPPU.DrawnFramesThisSecond, 1u);
}

TEST_F(RefreshTest, LineLatches)
{
    PPU.BG[0].VOffset = 0x3FF;
    PPU.BG[3].HOffset = 0x123;
    PPU.MatrixA = -2;
    StartFrame();
    CrvLatchLineRegisters(10);
    EXPECT_EQ(LineScroll[10].BG[0].VOffset, 0x400);
    EXPECT_EQ(LineScroll[10].BG[3].HOffset, 0x123);
    EXPECT_EQ(IPPU.CurrentLine, 11);
    PPU.BGMode = 7;
    PPU.BG[3].HOffset = 0x55;
    LineScroll[11].BG[3].HOffset = 0x99;
    CrvLatchLineRegisters(11);
    EXPECT_EQ(LineMatrix[11].MatrixA, -2);
    EXPECT_EQ(LineScroll[11].BG[0].VOffset, 0x400);
    EXPECT_EQ(LineScroll[11].BG[3].HOffset, 0x99);  // BG3/BG4 keep what they held
}

TEST_F(RefreshTest, ModeFiveFromLineHundredWidensTheLinesAbove)
{
    PPU.ForcedBlanking = 0;
    StartFrame();
    LatchLines(0, 99);
    CrvRenderPendingLines();
    for (int x = 0; x < 256; x++)
        GFX.Screen[x] = static_cast<uint16_t>(x);
    W(0x2105, 0x05);
    EXPECT_EQ(IPPU.DoubleWidth, 0);  // widened at the next pass
    LatchLines(100, 100);
    CrvRenderPendingLines();
    EXPECT_EQ(IPPU.DoubleWidth, 1);
    for (int x = 0; x < 256; x++) {
        ASSERT_EQ(Pixel(0, 2 * x), x);
        ASSERT_EQ(Pixel(0, 2 * x + 1), x);
    }
    EXPECT_EQ(Pixel(99, 511), 0xF800);
    LatchLines(101, 223);
    CrvEndFrame();
    EXPECT_EQ(host.frameWidth(), 512);
    EXPECT_EQ(host.framePixels()[150 * 512 + 511], 0xF800);
}

// Mode 5 with bit 0 of 0x2133 set gives a 512 x 448 frame over four alternating fields. Rows 0 and
// 1 are pre-filled with 0x1234, so the check sees which row of the pair each field wrote. Clearing
// 0x2133 returns the next frame to 224 lines.
TEST_F(RefreshTest, InterlacedFieldsAlternate)
{
    PPU.ForcedBlanking = 0;
    W(0x2105, 0x05);
    W(0x2133, 0x01);
    for (int frame = 0; frame < 4; frame++) {
        bool odd = frame & 1;
        CoreSettings.ScreenshotRequested = 1;
        std::fill(GFX.Screen, GFX.Screen + 2 * 512, 0x1234);
        RunFrame(odd);
        EXPECT_EQ(GFX.InterlaceCountdown, 1) << frame;
        EXPECT_EQ(host.frameHeight(), 448) << frame;
        EXPECT_EQ(host.frameWidth(), 512) << frame;
        // The even field fills the first row of each pair, the odd the second.
        EXPECT_EQ(Pixel(odd ? 1 : 0, 0), 0xF800) << frame;
        EXPECT_EQ(Pixel(odd ? 0 : 1, 0), 0x1234) << frame;
        // Only the frame that ends on the odd field is a finished frame.
        EXPECT_EQ(CoreSettings.ScreenshotRequested, odd ? 0 : 1) << frame;
    }
    CoreSettings.ScreenshotRequested = 0;
    W(0x2133, 0x00);
    RunFrame(false);
    EXPECT_EQ(GFX.InterlaceCountdown, 0);
    EXPECT_EQ(host.frameHeight(), 224);
}

TEST_F(RefreshTest, InterlaceSwitchedOnMidFrameInModeFive)
{
    PPU.ForcedBlanking = 0;
    W(0x2105, 0x05);
    StartFrame();
    LatchLines(0, 49);
    CrvRenderPendingLines();
    for (int y = 0; y < 50; y++)
        std::fill(GFX.Screen + y * 512, GFX.Screen + (y + 1) * 512, static_cast<uint16_t>(y + 1));
    W(0x2133, 0x01);
    LatchLines(50, 50);
    CrvRenderPendingLines();
    EXPECT_EQ(IPPU.DoubleHeight, 1);
    EXPECT_EQ(GFX.InterlaceCountdown, 2);
    EXPECT_EQ(Pixel(2, 0), 1);
    EXPECT_EQ(Pixel(3, 0), 2);
    EXPECT_EQ(Pixel(98, 0), 49);
    EXPECT_EQ(Pixel(99, 511), 50);
    EXPECT_EQ(Pixel(0, 0), 1);  // rows 0 and 1 keep what they held
    LatchLines(51, 223);
    CrvEndFrame();
    EXPECT_EQ(host.frameHeight(), 448);
}

// An interval of 0 clears the dirty flag without calling the hook. An interval of 1 sets a
// 60-frame countdown on the dirty frame. The save fires on the 60th frame after it, not the 59th,
// and the flag is cleared then.
TEST_F(RefreshTest, AutoSaveCountdown)
{
    int saves = 0;
    // The lambda has no capture, so it reaches saves through this static pointer.
    static int *counter;
    counter = &saves;
    CrvHooks.autoSaveSRAM = [] { ++*counter; };
    CoreSettings.SRAMSaveInterval = 0;
    CPU.SRAMDirty = 1;
    RunFrame();
    EXPECT_EQ(CPU.SRAMDirty, 0);
    EXPECT_EQ(saves, 0);

    CoreSettings.SRAMSaveInterval = 1;
    CPU.SRAMDirty = 1;
    RunFrame();
    EXPECT_EQ(CPU.SRAMSaveCountdown, 60);
    for (int f = 0; f < 59; f++)
        RunFrame();
    EXPECT_EQ(saves, 0);
    RunFrame();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(CPU.SRAMDirty, 0);
    CrvHooks.autoSaveSRAM = nullptr;
}

// Sixty frames fill one second. The drawn count moves to DrawnFramesLastSecond and
// FramesThisSecond starts again from 0. The message image generation still rises once per frame
// with no message queued.
TEST_F(RefreshTest, FrameCountersAndTheEmptyQueue)
{
    uint32_t generation = GFX.OSDImage.ImageGeneration;
    for (int f = 0; f < 60; f++)
        RunFrame();
    EXPECT_EQ(IPPU.DrawnFramesLastSecond, 60u);
    EXPECT_EQ(IPPU.FramesThisSecond, 0u);
    EXPECT_EQ(IPPU.TotalFrames, 60u);
    EXPECT_EQ(GFX.OSDImage.ImageGeneration, generation + 60);
}

// A beginFrame hook that returns false stops the frame entirely: nothing is drawn or finished, no
// counter moves, and the queued message keeps all 5 of its frames. Once the hook is cleared, the
// next frame counts and ages the message to 4.
TEST_F(RefreshTest, RefusedFrameStopsItsCountersToo)
{
    CrvQueueInfoMessage("kept", 5);
    CrvHooks.beginFrame = [] { return false; };
    RunFrame();
    CrvHooks.beginFrame = nullptr;
    EXPECT_EQ(IPPU.DrawThisFrame, 0);
    EXPECT_EQ(IPPU.TotalFrames, 0u);
    EXPECT_EQ(IPPU.FramesThisSecond, 0u);
    EXPECT_EQ(GFX.InfoMessageQueue.front().FramesLeft, 5);
    EXPECT_EQ(host.framesFinished(), 0);
    // An undrawn frame still counts and ages the messages.
    RunFrame();
    EXPECT_EQ(IPPU.TotalFrames, 1u);
    EXPECT_EQ(GFX.InfoMessageQueue.front().FramesLeft, 4);
}

// The fixed colour 0x2132 sets all three channels to 31. Under brightness 8 (0x2100 = 0x08), each
// channel is stored as 17, the brightest value of that brightness row.
TEST_F(RefreshTest, FixedColourFollowsBrightness)
{
    PPU.ForcedBlanking = 0;
    W(0x2132, 0xFF);  // all channels 31
    W(0x2131, 0x01);
    W(0x2100, 0x08);
    StartFrame();
    LatchLines(0, 0);
    CrvRenderPendingLines();
    EXPECT_EQ(GFX.FixedColour, CrvPackColour(17, 17, 17));
}

}  // namespace
