/*
 * Turns bit-planar tiles in Memory.VideoRAM into 64-byte cache entries, one byte per pixel in
 * eight rows of eight, and points TileFetch at the caches and converters a layer needs.
 * CrvBuildBitPlaneTables must fill both look-up tables before any converter runs, since every
 * plane byte is expanded through them. CrvSelectTileConverter picks, by bit depth and hires
 * parity, which of IPPU's seven caches and which converters serve plain and flipped tiles.
 */
#include "ppu/tile_cache.h"

#include <cstring>

#include "memory/memmap.h"

uint32_t BitPlaneTables[8][16];
uint8_t HiresPickTables[2][256];
TileFetchState TileFetch;

namespace {

// Planes 2q and 2q + 1 of row r lie at 16q + 2r and 16q + 2r + 1.
uint32_t PlaneByteAddress(uint32_t address, uint32_t plane, uint32_t row)
{
    // Example: plane 3 of row 5 lies at address + 16 + 10 + 1 = address + 27, and the mask keeps
    // every read inside 64 KiB of video memory.
    return (address + 16 * (plane >> 1) + 2 * row + (plane & 1)) & 0xFFFF;
}

// Ors the expanded nibbles of one plane byte into a row half; zero bytes
// (the common case) cost nothing.
inline void AddPlane(uint32_t &pixels, uint32_t plane, uint32_t nibble)
{
    if (nibble)
        pixels |= BitPlaneTables[plane][nibble];
}

// Pixels 0 to 3 go to byte 8 x row and pixels 4 to 7 follow them; the result is 1 if any of the
// eight pixels is nonzero.
uint8_t StoreRow(uint8_t *entry, uint32_t row, uint32_t left, uint32_t right)
{
    std::memcpy(entry + 8 * row, &left, 4);
    std::memcpy(entry + 8 * row + 4, &right, 4);
    return (left | right) != 0;
}

// The high nibble of a plane byte holds pixels 0 to 3 and the low nibble holds pixels 4 to 7.
// Plane p adds bit p to each pixel whose bit is set, so each pixel byte ends up as its colour
// index.
template <uint32_t Planes>
uint8_t ConvertPlain(uint8_t *entry, uint32_t address)
{
    const uint8_t *vram = Memory.VideoRAM;
    bool opaque = false;
    for (uint32_t r = 0; r < 8; r++) {
        uint32_t left = 0, right = 0;
        for (uint32_t p = 0; p < Planes; p++) {
            uint32_t b = vram[PlaneByteAddress(address, p, r)];
            if (b) {
                AddPlane(left, p, b >> 4);
                AddPlane(right, p, b & 0x0F);
            }
        }
        opaque |= StoreRow(entry, r, left, right);
    }
    return opaque ? TileConverted : TileBlank;
}

// The entry covers the tile and the one after it; name 1023 pairs with name
// 0 of the same base.
template <uint32_t Planes, uint32_t Parity>
uint8_t ConvertHires(uint8_t *entry, uint32_t address, uint32_t name)
{
    const uint32_t tileBytes = 8 * Planes;
    uint32_t partner = address + tileBytes;
    // Example at 4 bits: address is base + 1023 x 32, so address + 32 is base + 32768, and moving
    // back 32768 bytes lands on the base's name 0.
    if ((name & 0x3FF) == 1023)
        partner -= 1024 * tileBytes;
    partner &= 0xFFFF;
    // Each plane byte keeps only the four pixels of this parity, as a nibble. The tile fills the
    // left half of the row and its partner fills the right half.
    const uint8_t *pick = HiresPickTables[Parity];
    const uint8_t *vram = Memory.VideoRAM;
    bool opaque = false;
    for (uint32_t r = 0; r < 8; r++) {
        uint32_t left = 0, right = 0;
        for (uint32_t p = 0; p < Planes; p++) {
            uint32_t a = vram[PlaneByteAddress(address, p, r)];
            uint32_t b = vram[PlaneByteAddress(partner, p, r)];
            if (a)
                AddPlane(left, p, pick[a]);
            if (b)
                AddPlane(right, p, pick[b]);
        }
        opaque |= StoreRow(entry, r, left, right);
    }
    return opaque ? TileConverted : TileBlank;
}

}  // namespace

uint8_t CrvConvertTile2(uint8_t *entry, uint32_t address, uint32_t) { return ConvertPlain<2>(entry, address); }
uint8_t CrvConvertTile4(uint8_t *entry, uint32_t address, uint32_t) { return ConvertPlain<4>(entry, address); }
uint8_t CrvConvertTile8(uint8_t *entry, uint32_t address, uint32_t) { return ConvertPlain<8>(entry, address); }

uint8_t CrvConvertTile2HiresEven(uint8_t *entry, uint32_t address, uint32_t name)
{
    return ConvertHires<2, 0>(entry, address, name);
}

uint8_t CrvConvertTile2HiresOdd(uint8_t *entry, uint32_t address, uint32_t name)
{
    return ConvertHires<2, 1>(entry, address, name);
}

uint8_t CrvConvertTile4HiresEven(uint8_t *entry, uint32_t address, uint32_t name)
{
    return ConvertHires<4, 0>(entry, address, name);
}

uint8_t CrvConvertTile4HiresOdd(uint8_t *entry, uint32_t address, uint32_t name)
{
    return ConvertHires<4, 1>(entry, address, name);
}

namespace {

// Per bit depth: the plain cache and converter, and the hires caches and
// converters of the even and odd columns (none for 8 bits).
struct DepthConverters {
    uint32_t TileBytesLog2, PaletteFieldShift, PaletteFieldMask;
    uint32_t PlainCache, EvenCache, OddCache;
    CrvTileConverter Plain, Even, Odd;
};

// Caches 0, 3 and 4 are keyed by 16-byte tiles, caches 1, 5 and 6 by 32-byte tiles, and cache 2 by
// 64-byte tiles, the same keys CrvInvalidateTileCaches clears. At 8 bits every slot repeats cache
// 2 and its plain converter.
const DepthConverters kDepth2 = {
    4, 8, 0x1C, 0, 3, 4, CrvConvertTile2, CrvConvertTile2HiresEven, CrvConvertTile2HiresOdd};
const DepthConverters kDepth4 = {
    5, 6, 0x70, 1, 5, 6, CrvConvertTile4, CrvConvertTile4HiresEven, CrvConvertTile4HiresOdd};
const DepthConverters kDepth8 = {6, 0, 0, 2, 2, 2, CrvConvertTile8, CrvConvertTile8, CrvConvertTile8};

}  // namespace

void CrvSelectTileConverter(uint32_t BitDepth, bool Hires, bool SubScreen, bool Mosaic)
{
    const DepthConverters *d = BitDepth == 2 ? &kDepth2 : BitDepth == 4 ? &kDepth4 : BitDepth == 8 ? &kDepth8 : nullptr;
    if (!d)
        return;
    TileFetchState &f = TileFetch;
    f.TileBytesLog2 = d->TileBytesLog2;
    f.PaletteFieldShift = d->PaletteFieldShift;
    f.PaletteFieldMask = d->PaletteFieldMask;
    // Without hires, flipped and unflipped tiles share the plain cache and converter.
    uint32_t cache = d->PlainCache, flipCache = d->PlainCache;
    f.Converter = f.FlipConverter = d->Plain;
    if (Hires && BitDepth != 8) {
        // The main screen without mosaic shows the odd columns of a hires
        // tile; a flipped tile shows the other parity, mirrored.
        bool even = SubScreen || Mosaic;
        cache = even ? d->EvenCache : d->OddCache;
        flipCache = even ? d->OddCache : d->EvenCache;
        f.Converter = even ? d->Even : d->Odd;
        f.FlipConverter = even ? d->Odd : d->Even;
    }
    f.Cache = IPPU.TileCaches[cache];
    f.CacheFlags = IPPU.TileCacheFlags[cache];
    f.FlipCache = IPPU.TileCaches[flipCache];
    f.FlipCacheFlags = IPPU.TileCacheFlags[flipCache];
    // Only 8-bit layers read bit 0 of register byte 0x2130; at other depths DirectColour is 0.
    f.DirectColour = BitDepth == 8 ? (Memory.RegisterFile[0x2130] & 1) : 0;
}

void CrvBuildBitPlaneTables()
{
    for (uint32_t p = 0; p < 8; p++) {
        for (uint32_t n = 0; n < 16; n++) {
            uint8_t bytes[4];
            for (uint32_t k = 0; k < 4; k++)
                bytes[k] = (n & (8u >> k)) ? static_cast<uint8_t>(1u << p) : 0;
            std::memcpy(&BitPlaneTables[p][n], bytes, 4);
        }
    }
    for (uint32_t v = 0; v < 256; v++) {
        uint8_t even = 0, odd = 0;
        for (uint32_t k = 0; k < 4; k++) {
            // Example: 0xB4 (10110100) gives even 1100 and odd 0110.
            even |= static_cast<uint8_t>(((v >> (7 - 2 * k)) & 1) << (3 - k));
            odd |= static_cast<uint8_t>(((v >> (6 - 2 * k)) & 1) << (3 - k));
        }
        HiresPickTables[0][v] = even;
        HiresPickTables[1][v] = odd;
    }
}

void CrvClearTileCacheFlags()
{
    // Null flag arrays are skipped, and each other array is reset over its kTileCacheTiles[i]
    // entries.
    for (int i = 0; i < 7; i++)
        if (IPPU.TileCacheFlags[i])
            std::memset(IPPU.TileCacheFlags[i], TileNotConverted, kTileCacheTiles[i]);
}
