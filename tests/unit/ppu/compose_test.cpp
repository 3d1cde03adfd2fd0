// Screen composition through the real drawers: the front-to-back order of
// layers and sprites in every BG mode, sprite order, the layer-disable mask,
// and colour math against the sub screen and the fixed colour.
#include <cstring>
#include <initializer_list>
#include <map>
#include <vector>

#include "ppu/colour_tables.h"
#include "ppu/compose_internal.h"
#include "ppu/tile_cache.h"
#include "ppu_fixture.h"

namespace {

constexpr int kSprites = 4;
constexpr int kBackdrop = 5;
constexpr int BG1 = 0, BG2 = 1, BG3 = 2, BG4 = 3, OBJ = kSprites, BD = kBackdrop;

struct LayerSetup {
    int layer;      // 0-3
    bool priority;  // the map entries' priority bit
};

class ComposeTest : public PPUTest {
protected:
    void SetUp() override
    {
        PPUTest::SetUp();
        std::memset(Memory.VideoRAM, 0, sizeof Memory.VideoRAM);
        CrvClearTileCacheFlags();
        CoreSettings.DisabledLayers = 0;
        CoreSettings.Transparency = 1;
        W(0x2121, 0);
        for (int i = 0; i < 256; i++) {  // colour i is the 15-bit value i
            W(0x2122, static_cast<uint8_t>(i));
            W(0x2122, 0);
        }
        W(0x2100, 0x8F);  // the register file holds 0 after reset: force blank goes off on a change
        W(0x2100, 0x0F);
        // The screen colours follow the brightness when lines are drawn; the
        // tests read them before that.
        CrvUpdateScreenColours();
        for (int n = 0; n < 4; n++)
            W(static_cast<uint16_t>(0x2107 + n), static_cast<uint8_t>(n << 2));  // maps at byte n x 0x800
        W(0x210B, 0x21);  // BG1 tiles at byte 0x2000, BG2 at 0x4000
        W(0x210C, 0x43);  // BG3 at 0x6000, BG4 at 0x8000
        W(0x2101, 0x03);  // sprite tiles at byte 0xC000
        for (int y = 0; y < 240; y++)
            for (int n = 0; n < 4; n++)
                LineScroll[y].BG[n] = {1, 0};
        // Every sprite below the picture.
        W(0x2102, 0);
        W(0x2103, 0);
        for (int i = 0; i < 128; i++) {
            W(0x2104, 0);
            W(0x2104, 0xF0);
            W(0x2104, 0);
            W(0x2104, 0);
        }
        for (int i = 0; i < 32; i++)
            W(0x2104, 0);
        SolidTile(0xC000, 4);
    }

    static uint32_t TileBytes(int bpp) { return 8u * bpp; }

    // A tile of colour 1 everywhere.
    static void SolidTile(uint32_t address, int bpp)
    {
        std::memset(Memory.VideoRAM + address, 0, TileBytes(bpp));
        for (int r = 0; r < 8; r++)
            Memory.VideoRAM[address + 2 * r] = 0xFF;
    }

    static int Bits(int mode, int layer)
    {
        static const int bits[8][4] = {{2, 2, 2, 2}, {4, 4, 2, 0}, {4, 4, 0, 0}, {8, 4, 0, 0},
                                       {8, 2, 0, 0}, {4, 2, 0, 0}, {4, 0, 0, 0}, {0, 0, 0, 0}};
        return bits[mode][layer];  // mode 7's layer is not a tile layer
    }

    // The colour index a layer's solid tile shows: palette layer + 1.
    static int ColourIndex(int mode, int layer)
    {
        int p = layer + 1, bpp = Bits(mode, layer);
        int base = mode == 0 ? 32 * layer : 0;
        return base + (bpp == 2 ? 4 * p : bpp == 4 ? 16 * p : 0) + 1;
    }

    // Fills the layer's whole map with tile 0 of its palette.
    static void SetUpLayer(int mode, const LayerSetup &l)
    {
        uint32_t tiles = 0x2000u * (l.layer + 1);
        SolidTile(tiles, Bits(mode, l.layer));
        SolidTile(tiles + TileBytes(Bits(mode, l.layer)), Bits(mode, l.layer));  // hires partner
        uint16_t word = static_cast<uint16_t>(((l.layer + 1) << 10) | (l.priority ? 0x2000 : 0));
        for (uint32_t e = 0; e < 1024; e++) {
            Memory.VideoRAM[l.layer * 0x800 + 2 * e] = word & 0xFF;
            Memory.VideoRAM[l.layer * 0x800 + 2 * e + 1] = word >> 8;
        }
    }

    // Sprite i as an 8 x 8 square at (x, y).
    static void SetSprite(int i, int x, int y, int palette, int priority)
    {
        W(0x2102, static_cast<uint8_t>(i * 2));
        W(0x2103, 0);
        W(0x2104, static_cast<uint8_t>(x));
        W(0x2104, static_cast<uint8_t>(y));
        W(0x2104, 0);
        W(0x2104, static_cast<uint8_t>((priority << 4) | (palette << 1)));
    }

    // Draws lines 0-7 as one pass.
    static void Render()
    {
        std::memset(GFX.DepthBuffer, 0, GFX.PlaneSize);
        std::memset(GFX.SubDepthBuffer, 0, GFX.PlaneSize);
        IPPU.FirstUndrawnLine = 0;
        IPPU.CurrentLine = 8;
        PPU.RecomputeClipWindows = 1;
        CrvRenderPendingLines();
    }

    static uint16_t MainPixel(int x = 0, int y = 0)
    {
        int column = IPPU.DoubleWidth && (PPU.BGMode == 5 || PPU.BGMode == 6) ? 2 * x + 1 : x;
        return GFX.Screen[y * 512 + column];
    }

    // What shows at (0, 0), front to back, taking away the front one each
    // time through the layer-disable mask.
    std::vector<int> FrontToBack(int mode, int sprite_palette)
    {
        std::map<uint16_t, int> who;
        for (int n = 0; n < 4; n++)
            if (Bits(mode, n))
                who[IPPU.ScreenColours[ColourIndex(mode, n)]] = n;
        who[IPPU.ScreenColours[128 + 16 * sprite_palette + 1]] = kSprites;
        return Peel(who);
    }

    // Renders, names what shows at (0, 0) by its colour, hides it through
    // the layer-disable mask and renders again, down to the backdrop.
    static std::vector<int> Peel(std::map<uint16_t, int> who)
    {
        who[IPPU.ScreenColours[0]] = kBackdrop;
        std::vector<int> order;
        for (int guard = 0; guard < 6; guard++) {
            Render();
            auto it = who.find(MainPixel());
            int id = it == who.end() ? -1 : it->second;
            order.push_back(id);
            if (id < 0 || id == kBackdrop)
                break;
            CoreSettings.DisabledLayers |= static_cast<uint8_t>(1 << id);
        }
        CoreSettings.DisabledLayers = 0;
        return order;
    }
};

struct OrderCase {
    const char *name;
    int mode;
    bool bg3_priority;
    std::vector<LayerSetup> layers;
    int sprite_priority;
    std::vector<int> expected;
};

class ComposeOrderTest : public ComposeTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(ComposeOrderTest, DepthsDecideWhatShows)
{
    const OrderCase &c = GetParam();
    W(0x2105, static_cast<uint8_t>(c.mode | (c.bg3_priority ? 0x08 : 0)));
    uint8_t main = 0x10;
    for (const LayerSetup &l : c.layers) {
        SetUpLayer(c.mode, l);
        main |= static_cast<uint8_t>(1 << l.layer);
    }
    if (c.mode == 2 || c.mode == 4 || c.mode == 6)
        W(0x2109, 0x50);  // BG3's map, which holds the offsets, is empty
    W(0x212C, main);
    SetSprite(0, 0, 0, 2, c.sprite_priority);
    EXPECT_EQ(FrontToBack(c.mode, 2), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ComposeOrderTest,
    ::testing::Values(
        OrderCase{
            "Mode0High", 0, false, {{0, true}, {1, true}, {2, true}, {3, true}}, 2, {BG1, BG2, OBJ, BG3, BG4, BD}},
        OrderCase{
            "Mode0Low", 0, false, {{0, false}, {1, false}, {2, false}, {3, false}}, 1, {BG1, BG2, OBJ, BG3, BG4, BD}},
        OrderCase{
            "Mode0Mixed", 0, false, {{0, false}, {1, false}, {2, true}, {3, true}}, 0, {BG1, BG2, BG3, BG4, OBJ, BD}},
        OrderCase{"Mode1Bg3InFront", 1, true, {{0, true}, {1, true}, {2, true}}, 3, {BG3, OBJ, BG1, BG2, BD}},
        OrderCase{"Mode1Bg3Behind", 1, false, {{0, true}, {1, true}, {2, true}}, 3, {OBJ, BG1, BG2, BG3, BD}},
        OrderCase{"Mode1Low", 1, true, {{0, false}, {1, false}, {2, false}}, 0, {BG1, BG2, OBJ, BG3, BD}},
        OrderCase{"Mode2", 2, false, {{0, false}, {1, true}}, 1, {BG2, OBJ, BG1, BD}},
        OrderCase{"Mode3", 3, false, {{0, true}, {1, false}}, 2, {BG1, OBJ, BG2, BD}},
        OrderCase{"Mode4", 4, false, {{0, false}, {1, false}}, 0, {BG1, OBJ, BG2, BD}},
        OrderCase{"Mode5", 5, false, {{0, false}, {1, true}}, 1, {BG2, OBJ, BG1, BD}},
        OrderCase{"Mode6", 6, false, {{0, true}}, 3, {OBJ, BG1, BD}},
        // Mode 7's layer belongs to its own renderer; sprites and the
        // backdrop are composed around it.
        OrderCase{"Mode7", 7, false, {}, 0, {OBJ, BD}}),
    [](const ::testing::TestParamInfo<OrderCase> &info) { return std::string(info.param.name); });

TEST_F(ComposeTest, Mode7ExtBGOnlyWithItsBit)
{
    // Every map entry is tile 1, whose pixels are 0x81: BG1 shows colour
    // 0x81, the EXTBG layer colour 1 at its high depth.
    for (uint32_t i = 0; i < 0x4000; i++)
        Memory.VideoRAM[2 * i] = 1;
    for (uint32_t k = 0; k < 64; k++)
        Memory.VideoRAM[2 * (64 + k) + 1] = 0x81;
    for (LineMatrixRecord &m : LineMatrix)
        m = {0x100, 0, 0, 0x100, 0, 0, 0, 0};
    W(0x2105, 7);
    W(0x212C, 0x02);
    Render();
    EXPECT_EQ(MainPixel(), IPPU.ScreenColours[0]);  // BG2 enabled, but not EXTBG
    W(0x2133, 0x40);
    Render();
    EXPECT_EQ(MainPixel(), IPPU.ScreenColours[1]);
    W(0x212C, 0x13);
    SetSprite(0, 0, 0, 2, 1);
    std::map<uint16_t, int> who = {
        {IPPU.ScreenColours[0x81], BG1}, {IPPU.ScreenColours[1], BG2}, {IPPU.ScreenColours[128 + 32 + 1], OBJ}};
    EXPECT_EQ(Peel(who), (std::vector<int>{BG2, OBJ, BG1, BD}));
}

TEST_F(ComposeTest, EarlierSpriteWinsAtAnyPriority)
{
    W(0x2105, 1);
    W(0x212C, 0x10);
    SetSprite(0, 0, 0, 1, 0);
    SetSprite(1, 4, 0, 2, 3);  // overlaps columns 4-7
    Render();
    EXPECT_EQ(MainPixel(5), IPPU.ScreenColours[128 + 16 + 1]);
    EXPECT_EQ(MainPixel(9), IPPU.ScreenColours[128 + 32 + 1]);
}

TEST_F(ComposeTest, DisabledLayersHideOnBothScreens)
{
    W(0x2105, 1);
    SetUpLayer(1, {0, false});
    W(0x212C, 0x01);
    W(0x212D, 0x01);
    CoreSettings.DisabledLayers = 0x01;
    Render();
    EXPECT_EQ(MainPixel(), IPPU.ScreenColours[0]);
}

// BG1 (colour 17: red 17) on the main screen, BG2 (colour 33: red 1, green 1)
// on the sub screen, the fixed colour red 3. Expected pixels are RGB565 worked
// out by hand per channel: red in bits 11-15, green's five bits in 6-10 with
// bit 5 a copy of bit 10 (or the sixth bit a halving leaves), blue in 0-4.
class ColourMathTest : public ComposeTest {
protected:
    void SetUp() override
    {
        ComposeTest::SetUp();
        W(0x2105, 1);
        SetUpLayer(1, {0, false});
        SetUpLayer(1, {1, false});
        W(0x212C, 0x01);
        W(0x212D, 0x02);
        W(0x2132, 0x20 | 3);  // fixed colour: red 3
    }
};

constexpr uint16_t kMain = 17 << 11;  // 0x8800

struct MathCase {
    const char *name;
    uint8_t main_screen, sub_screen;  // $212C, $212D
    uint8_t source, operation;        // $2130, $2131
    uint16_t expected;
};

class ColourMathOpTest : public ColourMathTest, public ::testing::WithParamInterface<MathCase> {};

TEST_P(ColourMathOpTest, PixelAtTheOrigin)
{
    const MathCase &c = GetParam();
    W(0x212C, c.main_screen);
    W(0x212D, c.sub_screen);
    W(0x2130, c.source);
    W(0x2131, c.operation);
    Render();
    EXPECT_EQ(MainPixel(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Operations, ColourMathOpTest,
                         ::testing::Values(
                             // red 17 + 1, green 0 + 1
                             MathCase{"AddsTheSubScreen", 0x01, 0x02, 0x02, 0x01, (18 << 11) | (1 << 6)},
                             // red 17 - 1, green 0 - 1 stops at 0
                             MathCase{"SubtractsTheSubScreen", 0x01, 0x02, 0x02, 0x81, 16 << 11},
                             // red (17 + 1) / 2; the six-bit greens 0 and 2 halve to 1, bit 5
                             MathCase{"HalfAddOfTheSubScreen", 0x01, 0x02, 0x02, 0x41, (9 << 11) | (1 << 5)},
                             // red (17 - 1) / 2, green stops at 0
                             MathCase{"HalfSubtractOfTheSubScreen", 0x01, 0x02, 0x02, 0xC1, 8 << 11},
                             // red 17 + 3
                             MathCase{"FixedColourWhenTheSubScreenIsNotTheSource", 0x01, 0x02, 0x00, 0x01, 20 << 11},
                             // red 17 - 3
                             MathCase{"SubtractsTheFixedColour", 0x01, 0x02, 0x00, 0x81, 14 << 11},
                             // math on BG2 only, which is not on the main screen
                             MathCase{"LayerWithoutItsBitKeepsItsColour", 0x01, 0x02, 0x02, 0x02, kMain},
                             // the black backdrop + red 3
                             MathCase{"BackdropTakesMathWithItsBit", 0x00, 0x00, 0x00, 0x20, 3 << 11}),
                         [](const ::testing::TestParamInfo<MathCase> &info) { return std::string(info.param.name); });

TEST_F(ColourMathTest, ColourWindowClipsToBlackAndStopsMath)
{
    W(0x2126, 10);  // window 1: 10-19
    W(0x2127, 19);
    W(0x2125, 0x20);         // colour window: window 1, inside
    W(0x2130, 0x50 | 0x02);  // clip to black outside, no math outside
    W(0x2131, 0x01);
    Render();
    EXPECT_EQ(MainPixel(15), (18 << 11) | (1 << 6));  // BG1 + BG2
    EXPECT_EQ(MainPixel(5), 0);
    EXPECT_EQ(MainPixel(30), 0);
}

TEST_F(ColourMathTest, LayerWindowShowsTheLayerBehind)
{
    SetUpLayer(1, {1, false});
    W(0x212C, 0x03);
    W(0x212D, 0x00);
    W(0x2126, 10);
    W(0x2127, 19);
    W(0x2123, 0x02);  // BG1: window 1, inside
    W(0x212E, 0x01);
    Render();
    EXPECT_EQ(MainPixel(15), (1 << 11) | (1 << 6));  // BG2 through the window
    EXPECT_EQ(MainPixel(5), kMain);
}

}  // namespace
