// SuperFX plotting: PLOT and RPIX in each colour depth and screen height,
// the transparency and dither rules, the colour register rules, and where
// the screen lies in chip RAM. Pixels are read back from RAM through a
// layout written here from the tile format.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "superfx_fixture.h"

namespace corvid::test {
namespace {

constexpr int kPlanes[4] = {2, 4, 4, 8};
constexpr uint32_t kLayoutBytes[4] = {16, 32, 64, 64};

// Byte of plane 0 of pixel (x, y)'s row, as an offset from the screen base.
uint32_t RowAddress(uint32_t mode, uint32_t height, uint32_t x, uint32_t y)
{
    const uint32_t c = x >> 3, r = y >> 3;
    const uint32_t tile =
        height == 256 ? (r >> 4) * 512 + (c >> 4) * 256 + (r & 15) * 16 + (c & 15) : c * (height / 8) + r;
    return tile * kLayoutBytes[mode] + 2 * (y & 7);
}

uint32_t PixelAt(const std::vector<uint8_t> &ram, uint32_t base, uint32_t mode, uint32_t height, uint32_t x, uint32_t y)
{
    const uint32_t row = base + RowAddress(mode, height, x, y);
    uint32_t colour = 0;
    for (int k = 0; k < kPlanes[mode]; k++)
        if (ram[(row + (k & 1) + 0x10 * (k >> 1)) % ram.size()] & (0x80 >> (x & 7)))
            colour |= 1u << k;
    return colour;
}

struct PlotCase {
    std::string name;
    uint8_t scmr;  // colour mode and height bits
    uint8_t por, colr;
    uint16_t x, y;
    uint32_t expected;  // colour at (x & 0xFF, y); all ones where nothing was plotted
};

class SuperFXPlot : public SuperFXTest, public ::testing::WithParamInterface<PlotCase> {};

uint32_t HeightOf(uint8_t scmr, uint8_t por)
{
    static const uint32_t heights[4] = {128, 160, 192, 256};
    return (por & 0x10) ? 256 : heights[((scmr >> 2) & 1) | ((scmr >> 4) & 2)];
}

TEST_P(SuperFXPlot, PlotsOnePixel)
{
    const PlotCase &c = GetParam();
    std::fill(ram_.begin(), ram_.end(), 0xFF);
    Code(0, {0x4C, 0x00, 0x01});
    SetReg(1, c.x);
    SetReg(2, c.y);
    GSU.vColorReg = c.colr;
    GSU.vPlotOptionReg = c.por;
    Run(0, c.scmr);
    ASSERT_FALSE(Sfr(kSfrGO));
    EXPECT_EQ(Reg(1), static_cast<uint16_t>(c.x + 1));
    const uint32_t mode = c.scmr & 3;
    EXPECT_EQ(PixelAt(ram_, 0, mode, HeightOf(c.scmr, c.por), c.x & 0xFF, c.y), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Pixels, SuperFXPlot,
                         ::testing::Values(PlotCase{"DitherEvenTakesLowNibble", 1, 0x02, 0x21, 0, 0, 1},
                                           PlotCase{"DitherOddTakesHighNibble", 1, 0x02, 0x21, 1, 0, 2},
                                           PlotCase{"TransparentTestsColourBeforeDither", 1, 0x02, 0x30, 1, 0, 15},
                                           PlotCase{"TransparentEvenPixel", 1, 0x02, 0x30, 0, 0, 15},
                                           PlotCase{"OpaqueDitherOdd", 1, 0x03, 0x30, 1, 0, 3},
                                           PlotCase{"OpaqueDitherEven", 1, 0x03, 0x30, 0, 0, 0},
                                           PlotCase{"TwoBitTransparencyLooksAtFourBits", 0, 0x00, 0x04, 3, 5, 0},
                                           PlotCase{"TwoBitTransparent", 0, 0x00, 0x10, 3, 5, 3},
                                           PlotCase{"EightBitFrozenNibbleTransparent", 3, 0x08, 0x40, 9, 9, 255},
                                           PlotCase{"EightBitObjIgnoresNibble", 3, 0x18, 0x40, 9, 9, 0x40},
                                           PlotCase{"EightBitZeroTransparent", 3, 0x00, 0x00, 9, 9, 255},
                                           PlotCase{"EightBitDoesNotDither", 3, 0x02, 0x21, 1, 0, 0x21},
                                           PlotCase{"TwoBit", 0, 0x00, 0x03, 13, 21, 3},
                                           PlotCase{"FourBit", 1, 0x00, 0x0A, 13, 21, 0x0A},
                                           PlotCase{"FourBitWideLayout", 2, 0x00, 0x05, 200, 100, 0x05},
                                           PlotCase{"EightBit", 3, 0x00, 0xC5, 13, 21, 0xC5},
                                           PlotCase{"Height160", 0x05, 0x00, 0x07, 200, 150, 0x07},
                                           PlotCase{"Height192", 0x21, 0x00, 0x09, 250, 190, 0x09},
                                           PlotCase{"ObjLayoutFromScmr", 0x25, 0x00, 0x06, 130, 250, 0x06},
                                           PlotCase{"ObjLayoutFromPor", 0x01, 0x10, 0x0B, 140, 200, 0x0B},
                                           PlotCase{"XWrapsAt256", 1, 0x00, 0x0C, 0x123, 7, 0x0C}),
                         [](const ::testing::TestParamInfo<PlotCase> &info) { return info.param.name; });

TEST_F(SuperFXTest, PlotBelowTheScreenOnlyMovesX)
{
    std::fill(ram_.begin(), ram_.end(), 0xFF);
    Code(0, {0x4C, 0x00, 0x01});
    SetReg(1, 5);
    SetReg(2, 128);
    GSU.vColorReg = 1;
    Run(0, 1);
    EXPECT_EQ(Reg(1), 6);
    for (uint8_t b : ram_)
        ASSERT_EQ(b, 0xFF);
}

TEST_F(SuperFXTest, RpixReadsBackAndSetsZeroOnlyInEightBitMode)
{
    // PLOT, DEC R1, RPIX into R0; then RPIX of an empty pixel into R3.
    Code(0, {0x4C, 0xE1, 0x3D, 0x4C, 0xD2, 0x13, 0x3D, 0x4C, 0x00, 0x01});
    SetReg(1, 13);
    SetReg(2, 21);
    GSU.vColorReg = 0xC5;
    Run(0, 3);
    EXPECT_EQ(Reg(0), 0xC5);
    EXPECT_EQ(Reg(3), 0);
    EXPECT_TRUE(Sfr(kSfrZ));

    Code(0, {0x13, 0x3D, 0x4C, 0x00, 0x01});
    SetReg(3, 0x1234);
    Write(0x3030, 0);  // Z clear
    Run(0, 1);
    EXPECT_EQ(Reg(3), 0);
    EXPECT_FALSE(Sfr(kSfrZ));
}

// Two pixels of colour 0xA5 at (3, 0) and (4, 0), 8 bits per pixel: plane 0
// of their row (RAM 0) becomes 0x18, plane 1 (RAM 1) stays 0. Whatever the
// chip reads or writes in RAM next sees them there, and a later store wins.
TEST_F(SuperFXTest, PlottedPixelsAreInRamForTheNextAccess)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> code;
        int ram_byte;  // -1: check R0
        uint16_t expected;
    } cases[] = {
        {"LDB", {0x4C, 0x4C, 0x3D, 0x43, 0x00, 0x01}, -1, 0x18},
        {"LDW", {0x4C, 0x4C, 0x43, 0x00, 0x01}, -1, 0x0018},
        {"LM", {0x4C, 0x4C, 0x3D, 0xF0, 0x00, 0x00, 0x00, 0x01}, -1, 0x0018},
        {"LMS", {0x4C, 0x4C, 0x3D, 0xA0, 0x00, 0x00, 0x01}, -1, 0x0018},
        // ROMB $70: the ROM buffer reads RAM bank 0 when R14 is loaded.
        {"ROM buffer", {0xA0, 0x70, 0x3F, 0xDF, 0x4C, 0x4C, 0xFE, 0x00, 0x00, 0xEF, 0x00, 0x01}, -1, 0x18},
        {"STB", {0x4C, 0x4C, 0xA0, 0x81, 0x3D, 0x33, 0x00, 0x01}, 0, 0x81},
        {"STW", {0x4C, 0x4C, 0xA0, 0x81, 0x33, 0x00, 0x01}, 1, 0xFF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Configure(64, 60, 262);
        std::fill(ram_.begin(), ram_.end(), 0);
        std::fill(rom_.begin() + kLowView, rom_.begin() + kLowView + 32, 0x01);
        std::memcpy(&rom_[kLowView], c.code.data(), c.code.size());
        SetReg(1, 3);
        SetReg(2, 0);
        SetReg(3, 0);
        GSU.vColorReg = 0xA5;
        Run(0, 3);
        ASSERT_FALSE(Sfr(kSfrGO));
        if (c.ram_byte < 0) {
            EXPECT_EQ(Reg(0), c.expected);
            EXPECT_EQ(PixelAt(ram_, 0, 3, 128, 4, 0), 0xA5u);
        } else {
            EXPECT_EQ(ram_[c.ram_byte], c.expected);
        }
    }
}

TEST_F(SuperFXTest, RpixOutsideTheScreenStillEndsThePrefix)
{
    // TO R3, ALT1, RPIX (row 200 of 128), then 0x96: ASR, not DIV2, into R0.
    Code(0, {0x13, 0x3D, 0x4C, 0x96, 0x00, 0x01});
    SetReg(0, 0xFFFF);
    SetReg(2, 200);
    SetReg(3, 0x1234);
    Run(0, 1);
    EXPECT_EQ(Reg(3), 0x1234);
    EXPECT_EQ(Reg(0), 0xFFFF);
}

TEST_F(SuperFXTest, ColourRules)
{
    struct {
        uint8_t por, colr, source, expected;
    } cases[] = {
        {0x04, 0x00, 0xAB, 0xAA}, {0x08, 0x50, 0x0C, 0x5C}, {0x00, 0x50, 0x1C, 0x1C}, {0x0C, 0x50, 0xE1, 0x5E}};
    for (const auto &c : cases) {
        Code(0, {0x4E, 0x00, 0x01});
        SetReg(0, c.source);
        GSU.vColorReg = c.colr;
        GSU.vPlotOptionReg = c.por;
        Run(0);
        EXPECT_EQ(GSU.vColorReg, c.expected) << std::hex << int(c.por) << " " << int(c.source);
    }
    // GETC takes the ROM buffer: IWT R14, 0x2000; GETC.
    rom_[kLowView + 0x2000] = 0x9D;
    Code(0, {0xFE, 0x00, 0x20, 0xDF, 0x00, 0x01});
    GSU.vPlotOptionReg = 0;
    Run(0);
    EXPECT_EQ(GSU.vColorReg, 0x9Du);
}

TEST_F(SuperFXTest, CmodeObjHeightKeepsScmrColourMode)
{
    std::fill(ram_.begin(), ram_.end(), 0xFF);
    // CMODE from R0 = 0x10, then PLOT at (20, 200) on a 128-line 4-bit SCMR.
    Code(0, {0x3D, 0x4E, 0x4C, 0x00, 0x01});
    SetReg(0, 0x10);
    SetReg(1, 20);
    SetReg(2, 200);
    GSU.vColorReg = 0x05;
    GSU.vPlotOptionReg = 0;
    Run(0, 1);
    EXPECT_EQ(PixelAt(ram_, 0, 1, 256, 20, 200), 5u);
    EXPECT_EQ(GSU.vMode, 1u);
}

TEST_F(SuperFXTest, ScreenAtTheEndOfRamIsPulledBack)
{
    Write(0x3038, 0x7F);
    Code(0, {0x4C, 0x00, 0x01});
    GSU.vColorReg = 0x81;
    Run(0, 3);
    EXPECT_EQ(GSU.pvScreenBase - ram_.data(), 0x18000);
    EXPECT_EQ(PixelAt(ram_, 0x18000, 3, 128, 0, 0), 0x81u);
}

TEST_F(SuperFXTest, TwoBitLayoutSteps)
{
    Run(0, 0);
    EXPECT_EQ(GSU.x[1] - GSU.x[0], 0x100);
    EXPECT_EQ(GSU.apvScreen[1] - GSU.apvScreen[0], 0x10);
}

// The wide 4-bit layout reaches past a screen placed at the end of RAM;
// such pixels wrap inside chip RAM and read back the same.
TEST_F(SuperFXTest, LayoutPastTheEndOfRamWrapsInsideIt)
{
    Write(0x3038, 0x7F);
    // PLOT, DEC R1, RPIX into R3.
    Code(0, {0x4C, 0xE1, 0x13, 0x3D, 0x4C, 0x00, 0x01});
    SetReg(1, 255);
    SetReg(2, 191);
    GSU.vColorReg = 0x0D;
    Run(0, 0x22);
    EXPECT_EQ(Reg(3), 0x0D);
    const uint32_t base = static_cast<uint32_t>(GSU.pvScreenBase - ram_.data());
    EXPECT_EQ(base, 0x20000u - 0x6000u);
    EXPECT_EQ(PixelAt(ram_, base, 2, 192, 255, 191), 0x0Du);
}

// LOOP with PLOT in its delay slot, looping to itself, is the span idiom;
// a run of any budget must leave what as many single-instruction runs leave:
// registers, flags, the pipe and every RAM byte, at every budget.
struct SpanCase {
    const char *name;
    uint8_t scmr, scbr, pbr, por, colr;
    uint16_t x, y, r12;
    uint16_t entry, r13;  // code entry; R13, where each LOOP goes
};

void PrintTo(const SpanCase &c, std::ostream *os) { *os << c.name; }

struct ChipPicture {
    std::vector<uint8_t> ram, space;
    uint32_t pipe, zero, sign;
    bool operator==(const ChipPicture &) const = default;
};

class SuperFXSpan : public SuperFXTest, public ::testing::WithParamInterface<SpanCase> {
protected:
    // The chip set up for the case, its registers loaded and GO set.
    void Start(const SpanCase &c)
    {
        Configure(64, 60, 262);
        for (size_t i = 0; i < ram_.size(); i++)
            ram_[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
        uint8_t *code = c.pbr == 0x70 ? &ram_[0] : &rom_[kLowView];
        // At 0, 0x10 and 0x20: LOOP, PLOT, STOP, NOP; at 0x30 LOOP, INC R3.
        for (uint32_t at : {0x00u, 0x10u, 0x20u, 0x30u}) {
            const uint8_t bytes[4] = {0x3C, static_cast<uint8_t>(at == 0x30 ? 0xD3 : 0x4C), 0x00, 0x01};
            std::memcpy(code + at, bytes, sizeof bytes);
        }
        // At 0x40: PLOT, DEC R1, colour 0x77, then the span from the same
        // pixel at 0x45: its first row is already pending.
        const uint8_t pending[] = {0x4C, 0xE1, 0xA0, 0x77, 0x4E, 0x3C, 0x4C, 0x00, 0x01};
        std::memcpy(code + 0x40, pending, sizeof pending);
        const uint16_t regs[16] = {0, c.x, c.y, 0, 0, 0, 0, 0, 0, 0, 0, 0, c.r12, c.r13, 0, c.entry};
        for (int n = 0; n < 16; n++) {
            space_[2 * n] = static_cast<uint8_t>(regs[n]);
            space_[2 * n + 1] = static_cast<uint8_t>(regs[n] >> 8);
        }
        space_[kGsuSFR] = kSfrGO;
        space_[kGsuPBR] = c.pbr;
        space_[kGsuSCBR] = c.scbr;
        space_[kGsuSCMR] = static_cast<uint8_t>(kScmrRON | kScmrRAN | c.scmr);
        GSU.vSCBRDirty = 1;
        GSU.vColorReg = c.colr;
        GSU.vPlotOptionReg = c.por;
        CrvLoadSuperFXRegisters();
    }
    ChipPicture Picture()
    {
        CrvWriteBackSuperFXRegisters();
        return {ram_, space_, GSU.vPipe, GSU.vZero, GSU.vSign};
    }
};

TEST_P(SuperFXSpan, AnyBudgetEndsAsSingleSteps)
{
    const SpanCase &c = GetParam();
    const uint32_t budgets[] = {4, 5, 6, 7, 9, 40, 41, 300, 301, 140000};
    std::vector<ChipPicture> stepped;
    Start(c);
    uint32_t done = 0;
    for (uint32_t budget : budgets) {
        for (; done < budget; done++)
            CrvRunSuperFX(1);
        stepped.push_back(Picture());
    }
    EXPECT_FALSE(GSU.vStatusReg & kSfrGO) << "the program should have stopped";
    for (size_t i = 0; i < std::size(budgets); i++) {
        SCOPED_TRACE(budgets[i]);
        Start(c);
        CrvRunSuperFX(budgets[i]);
        EXPECT_TRUE(Picture() == stepped[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Spans, SuperFXSpan,
    ::testing::Values(SpanCase{"EightBitAcrossRows", 0x23, 0, 0, 0x00, 0x5A, 3, 10, 40, 0, 0},
                      SpanCase{"EightBitColumnsWrapAt256", 0x23, 0, 0, 0x00, 0xA7, 250, 5, 20, 0, 0},
                      SpanCase{"R12ZeroTurnsAllTheWayRound", 0x23, 0, 0, 0x00, 0x81, 0, 0, 0, 0, 0},
                      SpanCase{"BelowTheScreen", 0x23, 0, 0, 0x00, 0x81, 0, 200, 30, 0, 0},
                      SpanCase{"ColourZeroTransparent", 0x23, 0, 0, 0x00, 0x00, 8, 8, 30, 0, 0},
                      SpanCase{"FrozenNibbleTransparent", 0x23, 0, 0, 0x08, 0x40, 8, 8, 30, 0, 0},
                      SpanCase{"ObjModeLines", 0x23, 0, 0, 0x10, 0x40, 8, 230, 30, 0, 0},
                      SpanCase{"FourBitDither", 0x21, 0, 0, 0x02, 0x21, 1, 9, 30, 0, 0},
                      SpanCase{"TwoBit", 0x00, 0, 0, 0x00, 0x03, 7, 100, 30, 0, 0},
                      SpanCase{"EightBitPastTheEndOfRam", 0x27, 0xFF, 0, 0x00, 0x3C, 200, 200, 50, 0, 0},
                      // OBJ lines over a 192-line screen at the end of RAM: from
                      // line 128, columns 128-255 wrap and columns 0-127 do not.
                      SpanCase{"IntoTheWrappingColumns", 0x23, 0xFF, 0, 0x10, 0x5A, 100, 130, 60, 0, 0},
                      SpanCase{"OutOfTheWrappingColumns", 0x23, 0xFF, 0, 0x10, 0x5A, 236, 130, 60, 0, 0},
                      SpanCase{"FourBitWidePastTheEndOfRam", 0x22, 0x7F, 0, 0x00, 0x0D, 230, 191, 40, 0, 0},
                      SpanCase{"PlotsOverItsCodeInRam", 0x03, 0, 0x70, 0x00, 0x3C, 0, 0, 20, 0, 0},
                      SpanCase{"DelaySlotElsewhere", 0x23, 0, 0, 0x00, 0x66, 16, 16, 30, 0x10, 0x20},
                      SpanCase{"TargetIsNoSpan", 0x23, 0, 0, 0x00, 0x66, 16, 16, 30, 0, 0x30},
                      SpanCase{"WholeRowOverAPendingPixel", 0x23, 0, 0, 0x00, 0x66, 8, 16, 30, 0x40, 0x45},
                      SpanCase{"PartRowOverAPendingPixel", 0x23, 0, 0, 0x00, 0x66, 5, 16, 30, 0x40, 0x45}),
    [](const ::testing::TestParamInfo<SpanCase> &info) { return info.param.name; });

}  // namespace
}  // namespace corvid::test
