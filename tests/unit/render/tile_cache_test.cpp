// Bit-plane tables, the seven converters against a plane-by-plane decode,
// blank detection, hires pairing (and name 1023), converter selection and
// the flags a video-memory write clears.
#include "render_fixture.h"

namespace corvid::test {
namespace {

class TileCacheTest : public RenderFixture {};

// The word's bytes are copied in host memory order, and the expected arrays below are written in
// that order.
std::array<uint8_t, 4> Bytes(uint32_t v)
{
    std::array<uint8_t, 4> b;
    std::memcpy(b.data(), &v, 4);
    return b;
}

TEST_F(TileCacheTest, BitPlaneTableExamples)
{
    using B = std::array<uint8_t, 4>;
    EXPECT_EQ(Bytes(BitPlaneTables[0][1]), (B{0, 0, 0, 1}));
    EXPECT_EQ(Bytes(BitPlaneTables[0][8]), (B{1, 0, 0, 0}));
    EXPECT_EQ(Bytes(BitPlaneTables[3][5]), (B{0, 8, 0, 8}));
    EXPECT_EQ(Bytes(BitPlaneTables[7][15]), (B{0x80, 0x80, 0x80, 0x80}));
    // Pixel x is bit 0x80 >> x. Table 0 packs pixels 0, 2, 4 and 6 into four bits: for example,
    // 0xAA gives 0x0F and 0x80 gives 0x08, while 0x55 has only odd pixels and gives 0. Table 1
    // packs pixels 1, 3, 5 and 7.
    EXPECT_EQ(HiresPickTables[0][0xAA], 0x0F);
    EXPECT_EQ(HiresPickTables[1][0x55], 0x0F);
    EXPECT_EQ(HiresPickTables[0][0x80], 0x08);
    EXPECT_EQ(HiresPickTables[1][0x01], 0x01);
    EXPECT_EQ(HiresPickTables[0][0x55], 0x00);
}

TEST_F(TileCacheTest, PlainConvertersMatchThePlanes)
{
    struct Case {
        CrvTileConverter convert;
        int bits;
        uint32_t address;
    };
    // The 8-bit case at 0xFFC0 reads exactly the last 64 bytes of video memory.
    const Case cases[] = {{CrvConvertTile2, 2, 0x1230}, {CrvConvertTile4, 4, 0x8460}, {CrvConvertTile8, 8, 0xFFC0}};
    for (const Case &c : cases) {
        for (int round = 0; round < 20; round++) {
            for (int i = 0; i < 64; i++)
                Memory.VideoRAM[(c.address + i) & 0xFFFF] = static_cast<uint8_t>(rng() & rng());
            uint8_t entry[64];
            ASSERT_EQ(c.convert(entry, c.address, 0), TileConverted);
            // The entry is row-major, with pixel (x, y) at index 8*y + x.
            for (int y = 0; y < 8; y++)
                for (int x = 0; x < 8; x++)
                    ASSERT_EQ(entry[8 * y + x], TilePixel(c.address, c.bits, x, y))
                        << c.bits << " bits " << x << "," << y;
        }
    }
}

TEST_F(TileCacheTest, BlankTiles)
{
    uint8_t entry[64];
    // Video memory is zeroed by SetUp, so name 8 at 0x100 starts out blank.
    EXPECT_EQ(CrvConvertTile4(entry, 0x100, 8), TileBlank);
    EXPECT_EQ(CrvConvertTile4HiresEven(entry, 0x100, 8), TileBlank);
    WriteTile(0x100, 4, [](int x, int y) { return x == 7 && y == 7 ? 8u : 0u; });
    EXPECT_EQ(CrvConvertTile4(entry, 0x100, 8), TileConverted);
    EXPECT_EQ(entry[63], 8);
    // Column 7 is odd: the even half of the pair stays blank.
    EXPECT_EQ(CrvConvertTile4HiresEven(entry, 0x100, 8), TileBlank);
    EXPECT_EQ(CrvConvertTile4HiresOdd(entry, 0x100, 8), TileConverted);
    // The partner's pixels count too: the tile before now has an odd pixel.
    EXPECT_EQ(CrvConvertTile4HiresOdd(entry, 0x0E0, 7), TileConverted);
    EXPECT_EQ(entry[63], 8);
}

// Pixel x of row y of a hires entry: the even or odd columns of the tile,
// then those of its partner.
void CheckHiresEntry(const uint8_t *entry, uint32_t address, uint32_t partner, int bits, int parity)
{
    // Each row holds four pixels of the tile's parity columns followed by four of the partner's.
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 4; x++) {
            ASSERT_EQ(entry[8 * y + x], RenderFixture::TilePixel(address, bits, 2 * x + parity, y));
            ASSERT_EQ(entry[8 * y + 4 + x], RenderFixture::TilePixel(partner, bits, 2 * x + parity, y));
        }
    }
}

TEST_F(TileCacheTest, HiresConvertersPairTheTileWithTheNextOne)
{
    struct Case {
        CrvTileConverter convert;
        int bits, parity;
        uint32_t address, name, partner;
    };
    // The partner is the next tile: 16 bytes on for two bits, 32 for four. For example, 0xE000 +
    // 511*16 = 0xFFF0, whose partner 0x10000 wraps to 0.
    const Case cases[] = {
        {CrvConvertTile2HiresEven, 2, 0, 0x4020, 2, 0x4030},
        {CrvConvertTile2HiresOdd, 2, 1, 0x4020, 2, 0x4030},
        {CrvConvertTile4HiresEven, 4, 0, 0x6040, 2, 0x6060},
        {CrvConvertTile4HiresOdd, 4, 1, 0x6040, 2, 0x6060},
        // Name 1023 takes name 0 of the same base as its right half.
        {CrvConvertTile2HiresEven, 2, 0, 0x4000 + 1023 * 16, 1023, 0x4000},
        {CrvConvertTile4HiresOdd, 4, 1, 0x2000 + 1023 * 32, 1023, 0x2000},
        // Base $C000, 4 bits: name 1023 lies past $FFFF and wraps; its partner is the base.
        {CrvConvertTile4HiresEven, 4, 0, (0xC000 + 1023 * 32) & 0xFFFF, 1023, 0xC000},
        // A partner past $FFFF wraps to the start of video memory.
        {CrvConvertTile2HiresOdd, 2, 1, 0xE000 + 511 * 16, 511, 0x0000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.address);
        // All of video memory is randomised, so a partner read from the wrong place shows up as a
        // mismatch.
        for (uint32_t i = 0; i < 0x10000; i++)
            Memory.VideoRAM[i] = static_cast<uint8_t>(rng());
        uint8_t entry[64];
        c.convert(entry, c.address, c.name);
        CheckHiresEntry(entry, c.address, c.partner, c.bits, c.parity);
    }
}

TEST_F(TileCacheTest, ConverterSelection)
{
    struct Case {
        uint32_t bits;
        bool hires, sub, mosaic;
        CrvTileConverter convert, flipConvert;
        int cache, flipCache;
        uint32_t log2, shift, mask;
    };
    // Hires with the sub screen or with mosaic puts the even converter first, plus caches 3 or 5.
    // Hires on the main screen without mosaic swaps the pair. The 8-bit cases ignore hires. log2
    // is the tile's byte count: 16, 32 or 64.
    const Case cases[] = {
        {2, false, true, true, CrvConvertTile2, CrvConvertTile2, 0, 0, 4, 8, 0x1C},
        {2, true, true, false, CrvConvertTile2HiresEven, CrvConvertTile2HiresOdd, 3, 4, 4, 8, 0x1C},
        {2, true, false, true, CrvConvertTile2HiresEven, CrvConvertTile2HiresOdd, 3, 4, 4, 8, 0x1C},
        {2, true, false, false, CrvConvertTile2HiresOdd, CrvConvertTile2HiresEven, 4, 3, 4, 8, 0x1C},
        {4, false, false, false, CrvConvertTile4, CrvConvertTile4, 1, 1, 5, 6, 0x70},
        {4, true, true, false, CrvConvertTile4HiresEven, CrvConvertTile4HiresOdd, 5, 6, 5, 6, 0x70},
        {4, true, false, false, CrvConvertTile4HiresOdd, CrvConvertTile4HiresEven, 6, 5, 5, 6, 0x70},
        {8, false, false, false, CrvConvertTile8, CrvConvertTile8, 2, 2, 6, 0, 0},
        {8, true, false, false, CrvConvertTile8, CrvConvertTile8, 2, 2, 6, 0, 0},
    };
    Memory.RegisterFile[0x2130] = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " hires " << c.hires << " sub " << c.sub);
        TileFetch = {};
        CrvSelectTileConverter(c.bits, c.hires, c.sub, c.mosaic);
        EXPECT_EQ(TileFetch.Converter, c.convert);
        EXPECT_EQ(TileFetch.FlipConverter, c.flipConvert);
        EXPECT_EQ(TileFetch.Cache, IPPU.TileCaches[c.cache]);
        EXPECT_EQ(TileFetch.CacheFlags, IPPU.TileCacheFlags[c.cache]);
        EXPECT_EQ(TileFetch.FlipCache, IPPU.TileCaches[c.flipCache]);
        EXPECT_EQ(TileFetch.FlipCacheFlags, IPPU.TileCacheFlags[c.flipCache]);
        EXPECT_EQ(TileFetch.TileBytesLog2, c.log2);
        EXPECT_EQ(TileFetch.PaletteFieldShift, c.shift);
        EXPECT_EQ(TileFetch.PaletteFieldMask, c.mask);
        EXPECT_EQ(TileFetch.DirectColour, c.bits == 8 ? 1 : 0) << "direct colour is for 8-bit layers only";
    }
    Memory.RegisterFile[0x2130] = 0;
    CrvSelectTileConverter(8, false, false, false);
    EXPECT_EQ(TileFetch.DirectColour, 0);

    TileFetchState before = TileFetch;
    // A depth of 3 bits is expected to leave every byte of TileFetch unchanged.
    CrvSelectTileConverter(3, false, false, false);
    EXPECT_EQ(std::memcmp(&before, &TileFetch, sizeof before), 0) << "other depths change nothing";
}

TEST_F(TileCacheTest, VideoMemoryWriteClearsExactlyTheCoveringEntries)
{
    struct Case {
        uint32_t address;
        std::vector<std::pair<int, uint32_t>> cleared;  // (cache, entry)
    };
    // The plain caches clear the entry holding the byte: 0x2005 gives 0x200 in cache 0, 0x100 in
    // cache 1 and 0x80 in cache 2. The hires caches also clear the previous entry, which uses this
    // tile as its partner. When the byte lies in name 0 of the base at 0x0000 or 0x2000, they also
    // clear that base's name-1023 entry: 0x2000 + 1023*16 = 0x5FF0 gives 0x5FF in cache 3, and
    // 0x2000 + 1023*32 = 0x9FE0 gives 0x4FF in cache 5.
    const Case cases[] = {
        // Name 0 of base 0: also the name-1023 entries that take it as their right half.
        {0x0000,
         {{0, 0},
          {1, 0},
          {2, 0},
          {3, 0},
          {3, 4095},
          {3, 1023},
          {4, 0},
          {4, 4095},
          {4, 1023},
          {5, 0},
          {5, 2047},
          {5, 1023},
          {6, 0},
          {6, 2047},
          {6, 1023}}},
        {0x2005,
         {{0, 0x200},
          {1, 0x100},
          {2, 0x80},
          {3, 0x200},
          {3, 0x1FF},
          {3, 0x5FF},
          {4, 0x200},
          {4, 0x1FF},
          {4, 0x5FF},
          {5, 0x100},
          {5, 0xFF},
          {5, 0x4FF},
          {6, 0x100},
          {6, 0xFF},
          {6, 0x4FF}}},
        {0x0035, {{0, 3}, {1, 1}, {2, 0}, {3, 3}, {3, 2}, {4, 3}, {4, 2}, {5, 1}, {5, 0}, {6, 1}, {6, 0}}},
        {0xFFFF,
         {{0, 4095},
          {1, 2047},
          {2, 1023},
          {3, 4095},
          {3, 4094},
          {4, 4095},
          {4, 4094},
          {5, 2047},
          {5, 2046},
          {6, 2047},
          {6, 2046}}},
    };
    for (const Case &c : cases) {
        // Every flag starts out TileConverted, so a clear shows up as TileNotConverted, and an
        // extra or missing clear fails.
        for (int i = 0; i < 7; i++)
            std::memset(IPPU.TileCacheFlags[i], TileConverted, kTileCacheTiles[i]);
        CrvInvalidateTileCaches(c.address);
        for (int i = 0; i < 7; i++) {
            for (uint32_t e = 0; e < kTileCacheTiles[i]; e++) {
                bool expect = std::count(c.cleared.begin(), c.cleared.end(), std::make_pair(i, e)) > 0;
                ASSERT_EQ(IPPU.TileCacheFlags[i][e], expect ? TileNotConverted : TileConverted)
                    << std::hex << "address " << c.address << " cache " << i << " entry " << e;
            }
        }
    }
}

}  // namespace
}  // namespace corvid::test
