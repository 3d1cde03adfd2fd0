// The drawers of a pass whose lines differ in brightness, against the normal
// drawers run one line at a time with each line's level in place (as a
// pass per level draws it), on random buffers: every operation, palette and
// direct-colour tiles, the fixed-colour palettes of 2- and 4-bit tiles,
// clipping to black, clipped columns, flips and a tile that begins left of
// its line.
#include "render_fixture.h"

namespace corvid::test {
namespace {

class LevelDrawersTest : public RenderFixture {
protected:
    static constexpr uint32_t kTileBase = 0x4000;
    static constexpr uint32_t kFirstLine = 3;

    void TearDown() override
    {
        Memory.RegisterFile[0x2130] = 0;
        CrvRebuildColourTables();
        CrvBuildDirectColourMaps();
        RenderFixture::TearDown();
    }

    // The tables of `level`, as a pass of that level has them.
    void UseLevel(uint32_t level)
    {
        CrvUseBrightness(level);
        const uint8_t *row = BrightnessTable[level];
        GFX.FixedColour = CrvPackColour(row[PPU.FixedColourRed], row[PPU.FixedColourGreen], row[PPU.FixedColourBlue]);
    }
};

struct LevelCase {
    const char *what;
    uint32_t bits;  // 2, 4, or 8 in direct colour
    bool clipToBlack;
    bool clipped;    // ClippedTile from column 2, five wide
    int32_t column;  // the tile's first column on the line
};

TEST_F(LevelDrawersTest, RowsMatchOnePassPerLevel)
{
    const LevelCase cases[] = {
        {"4-bit tiles", 4, false, false, 40},      {"2-bit tiles", 2, false, false, 100},
        {"direct colour", 8, false, false, 17},    {"clipped to black", 4, true, false, 64},
        {"clipped columns", 4, false, true, 9},    {"clipped columns to black", 2, true, true, 200},
        {"left of the line", 4, false, false, -3},
    };
    for (const LevelCase &c : cases) {
        for (uint32_t op = 0; op < kColourMathOps; op++) {
            for (int round = 0; round < 6; round++) {
                SCOPED_TRACE(testing::Message() << c.what << ", operation " << op << ", round " << round);
                for (uint16_t &colour : PPU.CGDATA)
                    colour = static_cast<uint16_t>(rng() & 0x7FFF);
                PPU.FixedColourRed = static_cast<uint8_t>(rng() & 31);
                PPU.FixedColourGreen = static_cast<uint8_t>(rng() & 31);
                PPU.FixedColourBlue = static_cast<uint8_t>(rng() & 31);
                PPU.Brightness = 15;
                CrvRebuildColourTables();
                Memory.RegisterFile[0x2130] = c.bits == 8 ? 1 : 0;
                TileFetch = {};
                TileFetch.TileBase = kTileBase;
                CrvSelectTileConverter(c.bits, false, false, false);
                WriteTile(kTileBase, static_cast<int>(c.bits),
                          [&](int, int) { return (rng() & 3) ? rng() & ((1u << c.bits) - 1) : 0u; });
                CrvInvalidateTileCaches(kTileBase);
                GFX.ClipToBlack = c.clipToBlack ? 1 : 0;
                GFX.DepthTest = 20;
                GFX.DepthWrite = 10;

                // Eight lines of random levels (some repeated), one tile row each.
                const uint32_t lines = 8, row_offset = 0;
                uint32_t levels = 0;
                for (uint32_t l = 0; l < lines; l++) {
                    LineLevel[kFirstLine + l] =
                        static_cast<uint8_t>((l % 3 == 2) ? LineLevel[kFirstLine + l - 1] : rng() % 16);
                    levels |= 1u << LineLevel[kFirstLine + l];
                }
                const uint32_t word = ((rng() & 7) << 10) | (rng() & 0xC000);
                const uint32_t offset = static_cast<uint32_t>(static_cast<int32_t>(kFirstLine * 512) + c.column);

                Randomise();
                const std::vector<uint16_t> start_screen = screen;
                const std::vector<uint8_t> start_depth = depth;
                for (uint32_t l = 0; l < lines; l++) {
                    UseLevel(LineLevel[kFirstLine + l]);
                    const uint32_t o = offset + l * 512, r = row_offset + 8 * l;
                    if (c.clipped)
                        NormalClippedTileDrawers[op](word, o, 2, 5, r, 1);
                    else
                        NormalTileDrawers[op](word, o, r, 1);
                }
                const std::vector<uint16_t> want_screen = screen;
                const std::vector<uint8_t> want_depth = depth;

                screen = start_screen;
                depth = start_depth;
                const uint32_t first_level = LineLevel[kFirstLine];
                UseLevel(first_level);
                CrvBeginMixedLevels(levels, first_level, true);
                if (c.clipped)
                    LevelClippedTileDrawers[op](word, offset, 2, 5, row_offset, lines);
                else
                    LevelTileDrawers[op](word, offset, row_offset, lines);
                CrvEndMixedLevels(first_level);
                ASSERT_TRUE(screen == want_screen);
                ASSERT_TRUE(depth == want_depth);
            }
        }
    }
}

}  // namespace
}  // namespace corvid::test
