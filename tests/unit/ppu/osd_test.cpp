// On-screen text placement and clipping, the message queue and the OSD image.
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "overlay/osd.h"
#include "ppu_fixture.h"
#include "services/snapshot_internal.h"

namespace {

constexpr uint16_t kPaper = 0x1234;

class OSDTest : public PPUTest {
protected:
    void SetUp() override
    {
        PPUTest::SetUp();
        // Every setting is a shared global; these values fix the white text colour and the row
        // layout that the positions below are worked out for.
        CoreSettings.InfoTextColor = 0xFFFF;
        CoreSettings.ShowOverscan = 0;
        CoreSettings.DisplayPressedKeys = 0;
        CoreSettings.NotificationLocation = 0;
        CoreSettings.Paused = 0;
        std::fill(GFX.Screen, GFX.Screen + 478 * 512, kPaper);
    }
    void TearDown() override
    {
        // The spare rows around the frame stay untouched.
        const uint16_t *buffer = GFX.ScreenBuffer.data();
        // Rows 0-31 of the buffer lie before the frame and everything from row 32 + 478 lies after
        // it; both must stay zero however text is clipped.
        for (uint32_t i = 0; i < 32 * 512; i++)
            ASSERT_EQ(buffer[i], 0) << i;
        for (uint32_t i = (32 + 478) * 512; i < GFX.ScreenBuffer.size(); i++)
            ASSERT_EQ(buffer[i], 0) << i;
        std::fill(GFX.Screen, GFX.Screen + 478 * 512, 0);
    }
    static uint16_t Pixel(int row, int x) { return GFX.Screen[row * 512 + x]; }
    static bool RowTouched(int row)
    {
        for (int x = 0; x < 512; x++)
            if (Pixel(row, x) != kPaper)
                return true;
        return false;
    }
    // Topmost row any drawing reached, or -1 when the frame is untouched.
    static int FirstTouchedRow()
    {
        for (int y = 0; y < 478; y++)
            if (RowTouched(y))
                return y;
        return -1;
    }
};

TEST_F(OSDTest, TextRowPositions)
{
    // Top row of row 1's text for a rendered height and overscan setting; at 224 without overscan
    // the 10-row cell spans 214-223.
    struct Case {
        int height;
        uint8_t overscan;
        int top;
    } cases[] = {
        {224, 0, 214}, {224, 1, 222}, {239, 0, 221}, {239, 1, 237}, {448, 0, 438}, {478, 0, 460},
    };
    for (const Case &c : cases) {
        std::fill(GFX.Screen, GFX.Screen + 478 * 512, kPaper);
        IPPU.RenderedHeight = c.height;
        CoreSettings.ShowOverscan = c.overscan;
        CrvDrawText("A", 1, 0, false, 1);
        EXPECT_EQ(FirstTouchedRow(), c.top) << c.height << " " << int(c.overscan);
    }
}

TEST_F(OSDTest, GlyphPixelsOutlineAndScale)
{
    // 'A' at x 10: row 1 of the cell is " .##." and row 2 ".#..#.".
    CrvDrawText("A", 1, 10, false, 1);
    // In the glyph map '.' draws a black outline pixel and '#' the text colour, here white 0xFFFF;
    // a space leaves the pixel as it was.
    const int top = 214;
    EXPECT_EQ(Pixel(top + 1, 10), kPaper);
    EXPECT_EQ(Pixel(top + 1, 11), 0x0000);
    EXPECT_EQ(Pixel(top + 1, 12), 0xFFFF);
    EXPECT_EQ(Pixel(top + 1, 13), 0xFFFF);
    EXPECT_EQ(Pixel(top + 2, 11), 0xFFFF);
    EXPECT_EQ(Pixel(top + 2, 12), 0x0000);
    std::fill(GFX.Screen, GFX.Screen + 478 * 512, kPaper);
    // At width 512 each glyph column covers two pixels, so x 10 starts at pixel 20: blank at
    // 20-21, outline at 22-23, white from 24.
    IPPU.RenderedWidth = 512;
    CrvDrawText("A", 1, 10, false, 1);
    EXPECT_EQ(Pixel(top + 1, 20), kPaper);
    EXPECT_EQ(Pixel(top + 1, 21), kPaper);  // a blank copies its left pixel
    EXPECT_EQ(Pixel(top + 1, 22), 0x0000);
    EXPECT_EQ(Pixel(top + 1, 23), 0x0000);
    EXPECT_EQ(Pixel(top + 1, 24), 0xFFFF);
    EXPECT_EQ(Pixel(top + 1, 27), 0xFFFF);
}

TEST_F(OSDTest, EveryListedGlyphHasPixelsWithinItsTrims)
{
    // The font sheet holds 16 glyphs per block from code 32, each 10 rows by 8 columns starting at
    // column (code % 16) * 8.
    auto has_pixels = [](int code) {
        for (int r = 0; r < 10; r++)
            for (int i = 0; i < 8; i++)
                if (OSDFont[(code - 32) / 16][r][(code % 16) * 8 + i] == '#')
                    return true;
        return false;
    };
    for (int code = 32; code < 256; code++) {
        // Only codes 33-126 and 161-227 carry a '#'; the space and all other codes are empty.
        bool listed = (code >= 33 && code <= 126) || (code >= 161 && code <= 227);
        EXPECT_EQ(has_pixels(code), listed) << code;
        const uint8_t *t = OSDFontTrims[code - 32];
        for (int r = 0; r < 10; r++) {
            for (int i = 0; i < 8; i++) {
                char g = OSDFont[(code - 32) / 16][r][(code % 16) * 8 + i];
                // t[0] and t[1] trim columns from the left and right; with t = {1, 2}, columns 0,
                // 6 and 7 must be blank.
                if (i < t[0] || i > 7 - t[1]) {
                    ASSERT_EQ(g, ' ') << code << " row " << r << " column " << i;
                }
                ASSERT_TRUE(g == ' ' || g == '#' || g == '.') << code;
            }
        }
    }
}

TEST_F(OSDTest, ProportionalTextRowsAndRightAlignment)
{
    // Row 5 or more moves down by three rows without the controller lines.
    CrvDrawText("A", 5, 1, false, 0);
    // Row 1 sits at 214 and rows are 10 high, so row 5 would start at 174; moved down three rows
    // it starts at 204.
    EXPECT_EQ(FirstTouchedRow(), 224 - 20);
    std::fill(GFX.Screen, GFX.Screen + 478 * 512, kPaper);
    CoreSettings.DisplayPressedKeys = 1;
    CrvDrawText("A", 5, 1, false, 0);
    // With the pressed keys line shown, row 5 is not moved: 224 - 50 = 174.
    EXPECT_EQ(FirstTouchedRow(), 224 - 50);
    // x above 128 aligns the text's last glyph with column 255.
    std::fill(GFX.Screen, GFX.Screen + 478 * 512, kPaper);
    CrvDrawText("A", 1, 200, false, 0);
    EXPECT_EQ(Pixel(214 + 2, 255), 0x0000);
    EXPECT_EQ(Pixel(214 + 2, 251), 0xFFFF);
    EXPECT_EQ(Pixel(214 + 2, 249), kPaper);
}

TEST_F(OSDTest, MessagesStackFromTheirCorner)
{
    CrvQueueInfoMessage("X", 10);
    CrvQueueInfoMessage("A\nB", 10);
    CrvDrawOSD(0);
    // Newest on rows 2 and 1, the older one on row 4.
    EXPECT_TRUE(RowTouched(204));
    EXPECT_TRUE(RowTouched(214));
    EXPECT_TRUE(RowTouched(184));
    // Row 3 (194) stays blank between the two messages, and nothing shows above the older one at
    // 184.
    EXPECT_FALSE(RowTouched(194));
    EXPECT_FALSE(RowTouched(183));
}

TEST_F(OSDTest, ClockAndFrameRatePlaces)
{
    auto touched = [](int y0, int y1, int x0, int x1) {
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++)
                if (GFX.Screen[y * 512 + x] != kPaper)
                    return true;
        return false;
    };
    CoreSettings.DisplayTime = 1;
    CrvDrawOSD(0);
    CoreSettings.DisplayTime = 0;
    EXPECT_TRUE(touched(214, 223, 0, 3));  // bottom row from the left edge
    EXPECT_FALSE(touched(214, 223, 40, 255));
    EXPECT_FALSE(touched(0, 213, 0, 511));

    std::fill(GFX.Screen, GFX.Screen + 478 * 512, kPaper);
    CoreSettings.DisplayFrameRate = 1;
    CrvDrawOSD(0);
    CoreSettings.DisplayFrameRate = 0;
    EXPECT_TRUE(touched(204, 213, 250, 255));  // frames per second on row 2
    EXPECT_TRUE(touched(214, 223, 250, 255));  // drawn/rate on row 1
    EXPECT_FALSE(touched(204, 223, 256, 511));
    EXPECT_FALSE(touched(204, 223, 0, 150));
}

// The overlay shows the time it is given: the same pixels as the expected text
// drawn directly.
TEST_F(OSDTest, ClockAndFrameRateComeFromTheGivenTime)
{
    // Snapshot of the plain frame, restored before each direct drawing so both pictures start
    // alike.
    const std::vector<uint16_t> paper(GFX.Screen, GFX.Screen + 478 * 512);
    auto drawn = [] { return std::vector<uint16_t>(GFX.Screen, GFX.Screen + 478 * 512); };

    // With TZ fixed to UTC the seconds given below format the same on any host: three days plus
    // 12:34:56 shows as 12:34.
    setenv("TZ", "UTC", 1);
    tzset();
    CoreSettings.DisplayTime = 1;
    CrvDrawOSD(86400 * 3 + 12 * 3600 + 34 * 60 + 56);
    CoreSettings.DisplayTime = 0;
    std::vector<uint16_t> overlay = drawn();
    EXPECT_FALSE(overlay == paper);
    std::copy(paper.begin(), paper.end(), GFX.Screen);
    CrvDrawText("12:34", 0, 0, false, 0);
    EXPECT_TRUE(overlay == drawn());

    // 120 frames over two seconds.
    CoreSettings.DisplayFrameRate = 1;
    Memory.FrameRate = 60;
    IPPU.DrawnFramesLastSecond = 59;
    // The call at 1000 sets the starting point; after 120 more frames the call at 1002 gives 120 /
    // 2 = 60 frames per second.
    CrvDrawOSD(1000);
    IPPU.TotalFrames += 120;
    std::copy(paper.begin(), paper.end(), GFX.Screen);
    CrvDrawOSD(1002);
    CoreSettings.DisplayFrameRate = 0;
    overlay = drawn();
    EXPECT_FALSE(overlay == paper);
    std::copy(paper.begin(), paper.end(), GFX.Screen);
    // The expected counters: the rate on row 2, and the drawn frames over Memory.FrameRate, 59/60,
    // on row 1.
    CrvDrawText("60 fps", 2, 256 - 7 * 6 - 1, false, 0);
    CrvDrawText("59/60", 1, 256 - 36, false, 0);
    EXPECT_TRUE(overlay == drawn());
}

TEST_F(OSDTest, TextIsClippedToTheFrame)
{
    std::string tall;
    for (int i = 0; i < 60; i++)
        tall += "A\n";
    // Sixty lines of 'A' are 600 rows, far more than 224, so the text must be cut at row 0; the
    // TearDown check catches any row written above the frame.
    CrvDrawText(tall.c_str(), 1, 1, true, 0);
    EXPECT_TRUE(RowTouched(0));
    // Right-aligned text wider than the line starts left of column 0.
    std::fill(GFX.Screen, GFX.Screen + 478 * 512, kPaper);
    std::string wide(80, 'M');
    CrvDrawText(wide.c_str(), 1, 200, false, 0);
    // Row 213 column 511 stays kPaper: the part left of column 0 is dropped, not wrapped onto the
    // end of the row above.
    EXPECT_EQ(Pixel(213, 511), kPaper);
    EXPECT_TRUE(RowTouched(215));
    // Long monospace text stops at the right edge.
    std::fill(GFX.Screen, GFX.Screen + 478 * 512, kPaper);
    CrvDrawText(wide.c_str(), 1, 250, false, 1);
    // Starting at 250 the text runs past column 255; column 0 of row 215 stays kPaper, so none of
    // it reaches the left edge.
    EXPECT_EQ(Pixel(215, 0), kPaper);
}

TEST_F(OSDTest, QueueLimitsAndAgeing)
{
    // The queue keeps four messages, dropping the oldest; a length of 0 takes the default of 120
    // frames.
    for (const char *t : {"one", "two", "three", "four", "five"})
        CrvQueueInfoMessage(t, 0);
    ASSERT_EQ(GFX.InfoMessageQueue.size(), 4u);
    EXPECT_EQ(GFX.InfoMessageQueue.front().Text, "two");
    EXPECT_EQ(GFX.InfoMessageQueue.back().FramesLeft, 120);

    CrvClearInfoMessages();
    // With a default of zero frames, a 0-length message is not queued at all.
    CoreSettings.DefaultMessageFrames = 0;
    CrvQueueInfoMessage("dropped", 0);
    EXPECT_TRUE(GFX.InfoMessageQueue.empty());
    CoreSettings.DefaultMessageFrames = 120;

    CrvQueueInfoMessage("brief", 120);
    uint32_t pixels[4] = {1, 2, 3, 4};
    CrvSetOSDImage(pixels, 2, 2);
    uint32_t generation = GFX.OSDImage.ImageGeneration;
    // A 120-frame message survives 119 ageing calls and goes on the 120th; the image goes with it,
    // leaving width 0, no pixels and the generation one higher.
    for (int f = 0; f < 119; f++)
        CrvAgeInfoMessages();
    EXPECT_EQ(GFX.InfoMessageQueue.size(), 1u);
    EXPECT_EQ(GFX.OSDImage.ImageWidth, 2);
    CrvAgeInfoMessages();
    EXPECT_TRUE(GFX.InfoMessageQueue.empty());
    EXPECT_EQ(GFX.OSDImage.ImageWidth, 0);
    EXPECT_TRUE(GFX.OSDImage.ImagePixels.empty());
    EXPECT_EQ(GFX.OSDImage.ImageGeneration, generation + 1);
}

TEST_F(OSDTest, ImageWithoutPixelsIsNoImage)
{
    // Null pixels or a negative width both give no image, yet each call still counts as a new
    // generation, so two calls add 2.
    uint32_t generation = GFX.OSDImage.ImageGeneration;
    CrvSetOSDImage(nullptr, 64, 64);
    EXPECT_EQ(GFX.OSDImage.ImageWidth, 0);
    EXPECT_EQ(GFX.OSDImage.ImageHeight, 0);
    uint32_t pixel = 7;
    CrvSetOSDImage(&pixel, -1, 5);
    EXPECT_EQ(GFX.OSDImage.ImageWidth, 0);
    EXPECT_TRUE(GFX.OSDImage.ImagePixels.empty());
    EXPECT_EQ(GFX.OSDImage.ImageGeneration, generation + 2);
}

TEST_F(OSDTest, PausedQueueShowsTheFrameAtOnce)
{
    // Queuing while paused has the host finish one frame at once, so the message shows without the
    // game running.
    CoreSettings.Paused = 1;
    CrvQueueInfoMessage("paused", 0);
    CoreSettings.Paused = 0;
    EXPECT_EQ(host.framesFinished(), 1);
}

// The core draws the messages into the picture: a message posted while
// paused is stamped over the frozen frame as it was before its own text, so
// text that moved or left leaves nothing behind.
class PausedStampTest : public OSDTest {
protected:
    void SetUp() override
    {
        OSDTest::SetUp();
        // A picture on which any text left behind shows.
        for (uint32_t i = 0; i < 478 * 512; i++)
            GFX.Screen[i] = static_cast<uint16_t>(i * 37);
        IPPU.RenderedWidth = 256;
        IPPU.RenderedHeight = 224;
        // Only the queue is stamped.
        CoreSettings.DisplayTime = CoreSettings.DisplayFrameRate = 0;
        CoreSettings.MessagesInImage = 1;
        CrvClearInfoMessages();
    }
    void TearDown() override
    {
        CoreSettings.MessagesInImage = 0;
        CrvClearInfoMessages();
        // Drop the kept copy of the frame so the next test starts without one.
        CrvForgetStampedFrame();
        OSDTest::TearDown();
    }
    static std::vector<uint16_t> Picture() { return {GFX.Screen, GFX.Screen + 478 * 512}; }
    // What a frame end would stamp over picture with the queue as it is now.
    static std::vector<uint16_t> StampedOver(const std::vector<uint16_t> &picture)
    {
        // The live screen is saved, the given picture drawn over and captured, then the live
        // screen put back, so the check itself changes nothing.
        const std::vector<uint16_t> now = Picture();
        std::copy(picture.begin(), picture.end(), GFX.Screen);
        CrvDrawOSD(0);
        std::vector<uint16_t> out = Picture();
        std::copy(now.begin(), now.end(), GFX.Screen);
        return out;
    }
};

TEST_F(PausedStampTest, MessageStampedOverTheFrameBeforeItsText)
{
    const std::vector<uint16_t> clean = Picture();
    // The long message is stamped at frame end, so the picture now holds its text.
    CrvQueueInfoMessage("Frame end text WWWWWWWW", 0);
    CrvStampOSD(0);
    ASSERT_NE(Picture(), clean);

    CoreSettings.Paused = 1;
    CrvQueueInfoMessage("Saved", 0);
    // The new message redraws the frame once: the frame as it was before any text, with both
    // messages stamped afresh, not new text drawn over the old.
    EXPECT_EQ(host.framesFinished(), 1);
    EXPECT_EQ(Picture(), StampedOver(clean));
    EXPECT_EQ(CrvStampedMessageCount(), 2u);

    // Both leave: the frame is as it was drawn.
    CrvClearInfoMessages();
    // With the queue empty the redraw brings back the frame exactly as drawn and keeps no stamped
    // messages.
    CrvRedrawPausedFrame();
    CoreSettings.Paused = 0;
    EXPECT_EQ(Picture(), clean);
    EXPECT_EQ(CrvStampedMessageCount(), 0u);
}

TEST_F(PausedStampTest, NewPictureWhilePausedIsNotUndone)
{
    CrvQueueInfoMessage("Frame end text", 0);
    CrvStampOSD(0);
    CrvClearInfoMessages();

    // A state loaded while paused draws its thumbnail over the frame.
    CoreSettings.Paused = 1;
    auto shot = std::make_unique<StateScreenshot>();
    shot->Width = 256;
    shot->Height = 224;
    shot->Interlaced = 0;
    for (size_t i = 0; i < sizeof shot->Data; i++)
        shot->Data[i] = static_cast<uint8_t>(i * 7);
    // The thumbnail replaces the frame while paused; from here the loaded picture is the base that
    // stamping starts from.
    CrvDrawThumbnail(*shot);
    const std::vector<uint16_t> loaded = Picture();
    CrvQueueInfoMessage("Loaded", 0);
    EXPECT_EQ(Picture(), StampedOver(loaded));
    CrvClearInfoMessages();
    CrvRedrawPausedFrame();
    CoreSettings.Paused = 0;
    // Clearing returns to the thumbnail picture, not to the frame from before the load.
    EXPECT_EQ(Picture(), loaded);
}

TEST_F(PausedStampTest, NothingKeptWithoutText)
{
    CrvStampOSD(0);
    EXPECT_EQ(CrvStampedMessageCount(), 0u);
    const std::vector<uint16_t> clean = Picture();
    CoreSettings.Paused = 1;
    CrvQueueInfoMessage("Saved", 0);
    CrvClearInfoMessages();
    CrvRedrawPausedFrame();
    CoreSettings.Paused = 0;
    EXPECT_EQ(Picture(), clean);
}

TEST_F(OSDTest, JoypadLine)
{
    char line[24];
    // Each button has its own column and shows only when its bit is set: 0x8000 and 0x1000 fill
    // the B and S columns, and the rest stay blank.
    CrvFormatJoypadLine(line, 1, 1, 0x8000 | 0x1000);
    EXPECT_STREQ(line, "#1 1:       B      S   ");
    CrvFormatJoypadLine(line, 2, 8, 0xFFF0 | 0x000E);
    EXPECT_STREQ(line,
                 "#2 8: \xE0\xE2\xE1\xE3"
                 "0ABYX1LR2Ss  ");
}

}  // namespace
