// Window registers to clip spans: region boundaries, window masks, overlap
// logic, the colour window's modes and the per-screen span lists.
#include <gtest/gtest.h>

#include <vector>

#include "bridge/core_settings.h"
#include "harness.h"
#include "memory/memmap.h"
#include "ppu/composition.h"
#include "ppu/ppu_state.h"

namespace {

struct Span {
    int left, right, mode;
    bool operator==(const Span &o) const { return left == o.left && right == o.right && mode == o.mode; }
};

std::ostream &operator<<(std::ostream &os, const Span &s)
{
    return os << "[" << s.left << "," << s.right << ") mode " << s.mode;
}

std::vector<Span> Spans(int screen, int target)
{
    const ClipSpans &c = IPPU.Clips[screen][target];
    std::vector<Span> v;
    for (int i = 0; i < c.SpanCount; i++)
        v.push_back({c.Left[i], c.Right[i], c.DrawMode[i]});
    return v;
}

struct WindowCase {
    const char *name;
    uint8_t w1l, w1r, w2l, w2r;
    // Windows of target BG1 (t = 0) and of the colour window (t = 5).
    bool bg1_w1, bg1_w2, bg1_in1, bg1_in2;
    uint8_t bg1_logic;
    bool cw_w1, cw_w2, cw_in1, cw_in2;
    uint8_t cw_logic;
    uint8_t r212e, r212f, r2130;
    bool windows_off;
    std::vector<Span> main_bg1, sub_bg1, main_cw, sub_cw;
};

class ClipWindowsTest : public ::testing::TestWithParam<WindowCase> {
protected:
    corvid::test::Host host_;
};

TEST_P(ClipWindowsTest, SpansFollowTheWindows)
{
    const WindowCase &c = GetParam();
    for (int t = 0; t < 6; t++) {
        PPU.ClipWindow1Enable[t] = PPU.ClipWindow2Enable[t] = 0;
        PPU.ClipWindow1Inside[t] = PPU.ClipWindow2Inside[t] = 1;
        PPU.ClipWindowOverlapLogic[t] = 0;
    }
    PPU.Window1Left = c.w1l;
    PPU.Window1Right = c.w1r;
    PPU.Window2Left = c.w2l;
    PPU.Window2Right = c.w2r;
    PPU.ClipWindow1Enable[0] = c.bg1_w1;
    PPU.ClipWindow2Enable[0] = c.bg1_w2;
    PPU.ClipWindow1Inside[0] = c.bg1_in1;
    PPU.ClipWindow2Inside[0] = c.bg1_in2;
    PPU.ClipWindowOverlapLogic[0] = c.bg1_logic;
    PPU.ClipWindow1Enable[5] = c.cw_w1;
    PPU.ClipWindow2Enable[5] = c.cw_w2;
    PPU.ClipWindow1Inside[5] = c.cw_in1;
    PPU.ClipWindow2Inside[5] = c.cw_in2;
    PPU.ClipWindowOverlapLogic[5] = c.cw_logic;
    Memory.RegisterFile[0x212E] = c.r212e;
    Memory.RegisterFile[0x212F] = c.r212f;
    Memory.RegisterFile[0x2130] = c.r2130;
    CoreSettings.DisableGraphicWindows = c.windows_off;

    CrvComputeClipWindows();

    EXPECT_EQ(Spans(0, 0), c.main_bg1) << "main BG1";
    EXPECT_EQ(Spans(1, 0), c.sub_bg1) << "sub BG1";
    EXPECT_EQ(Spans(0, 5), c.main_cw) << "main colour window";
    EXPECT_EQ(Spans(1, 5), c.sub_cw) << "sub colour window";
    // Targets without windows follow the colour window on both screens.
    EXPECT_EQ(Spans(1, 3), Spans(1, 5));
    for (int t = 0; t < 6; t++) {
        // Sub-screen spans are never clipped to black.
        for (const Span &s : Spans(1, t))
            EXPECT_TRUE(s.mode & DrawModeColour) << "target " << t;
    }
}

const Span kWhole = {0, 256, 3};

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, ClipWindowsTest,
    ::testing::Values(
        WindowCase{"BothEmptyOutsideMasksAll", 1, 0, 1, 0, true, false, false, true, 0, false, false, true, true, 0,
                   0x01, 0x00, 0x00, false, {}, {kWhole}, {kWhole}, {kWhole}},
        WindowCase{"BothEmptyInsideMasksNothing", 1, 0, 1, 0, true, false, true, true, 0, false, false, true, true, 0,
                   0x01, 0x01, 0x00, false, {kWhole}, {kWhole}, {kWhole}, {kWhole}},
        WindowCase{"Window1WholeLineHides", 0, 255, 1, 0, true, false, true, true, 0, false, false, true, true, 0,
                   0x01, 0x01, 0x00, false, {}, {}, {kWhole}, {kWhole}},
        WindowCase{"LeftZeroAndRight255AddNoPoints", 0, 99, 200, 255, true, true, true, true, 0, false, false, true,
                   true, 0, 0x01, 0x00, 0x00, false, {{100, 200, 3}}, {kWhole}, {kWhole}, {kWhole}},
        // Window 2 equal to window 1 adds nothing; XOR of two equal masks
        // is empty, so nothing is hidden.
        WindowCase{"SameBoundsAddNoPoints", 50, 99, 50, 99, true, true, true, true, 2, false, false, true, true, 0,
                   0x01, 0x00, 0x00, false, {kWhole}, {kWhole}, {kWhole}, {kWhole}},
        // Window 2 starting right after window 1 shares the point: AND of
        // the two is empty, OR covers 50-149.
        WindowCase{"TouchingWindowsSharePoint", 50, 99, 100, 149, true, true, true, true, 0, false, false, true, true,
                   0, 0x01, 0x00, 0x00, false, {{0, 50, 3}, {150, 256, 3}}, {kWhole}, {kWhole}, {kWhole}},
        WindowCase{"FiveRegionsOr", 20, 49, 100, 149, true, true, true, true, 0, false, false, true, true, 0, 0x01,
                   0x00, 0x00, false, {{0, 20, 3}, {50, 100, 3}, {150, 256, 3}}, {kWhole}, {kWhole}, {kWhole}},
        // A mask applied on the sub screen only.
        WindowCase{"SubScreenMask", 20, 49, 100, 149, true, true, true, true, 0, false, false, true, true, 0, 0x00,
                   0x01, 0x00, false, {kWhole}, {{0, 20, 3}, {50, 100, 3}, {150, 256, 3}}, {kWhole}, {kWhole}},
        WindowCase{"MaskNotAppliedEqualsEmptyMask", 20, 49, 1, 0, true, false, false, true, 0, false, false, true,
                   true, 0, 0x00, 0x00, 0x00, false, {kWhole}, {kWhole}, {kWhole}, {kWhole}},
        WindowCase{"WindowsOffFollowColourWindow", 20, 49, 1, 0, true, false, true, true, 0, true, false, true, true,
                   0, 0x01, 0x01, 0xA0, true, {{0, 20, 3}, {50, 256, 3}}, {{0, 20, 3}, {20, 50, 1}, {50, 256, 3}},
                   {{0, 20, 3}, {20, 50, 0}, {50, 256, 3}}, {{0, 20, 3}, {20, 50, 1}, {50, 256, 3}}},
        WindowCase{"AllBlackNoMath", 20, 49, 100, 149, false, false, true, true, 0, false, false, true, true, 0, 0x00,
                   0x00, 0xF0, false, {}, {{0, 256, 1}}, {{0, 256, 0}}, {{0, 256, 1}}},
        WindowCase{"XnorKeepsMiddle", 100, 149, 1, 0, true, true, true, true, 3, false, false, true, true, 0, 0x01,
                   0x00, 0x00, false, {{100, 150, 3}}, {kWhole}, {kWhole}, {kWhole}},
        // Clip to black outside the colour window (window 1): the regions
        // keep their own modes on the main screen and merge on the sub.
        WindowCase{"ColourWindowModes", 20, 49, 1, 0, false, false, true, true, 0, true, false, true, true, 0, 0x00,
                   0x00, 0x40, false, {{0, 20, 2}, {20, 50, 3}, {50, 256, 2}}, {kWhole},
                   {{0, 20, 2}, {20, 50, 3}, {50, 256, 2}}, {kWhole}},
        // Regions black without math are left out of main-screen layer
        // records, and the gap keeps equal spans apart.
        WindowCase{"BlackRegionBreaksChain", 20, 49, 1, 0, false, false, true, true, 0, true, false, true, true, 0,
                   0x00, 0x00, 0xA0, false, {{0, 20, 3}, {50, 256, 3}}, {{0, 20, 3}, {20, 50, 1}, {50, 256, 3}},
                   {{0, 20, 3}, {20, 50, 0}, {50, 256, 3}}, {{0, 20, 3}, {20, 50, 1}, {50, 256, 3}}},
        // Colour window from both windows with AND: only the overlap 40-49.
        WindowCase{"ColourWindowAnd", 20, 49, 40, 99, false, false, true, true, 0, true, true, true, true, 1, 0x00,
                   0x00, 0x80, false, {{0, 40, 3}, {40, 50, 2}, {50, 256, 3}}, {kWhole},
                   {{0, 40, 3}, {40, 50, 2}, {50, 256, 3}}, {kWhole}}),
    [](const ::testing::TestParamInfo<WindowCase> &info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
