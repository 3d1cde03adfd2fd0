// Tile caches: bit-plane expansion tables, the converters that turn video
// memory into one byte per pixel, the record that tells the drawers how to
// fetch the current layer's tiles, and the flags that video-memory writes
// clear.
#pragma once
#include <cstdint>
#include <type_traits>

#include "ppu/ppu_state.h"

enum TileCacheFlag : uint8_t {
    TileNotConverted = 0,
    TileConverted = 1,
    TileBlank = 2,
};

// [p][n]: the nibble n of plane p as four pixel bytes, leftmost first in memory.
extern uint32_t BitPlaneTables[8][16];
// [0] packs the even pixels (bits 7, 5, 3, 1) of a plane byte into a nibble,
// [1] the odd pixels (bits 6, 4, 2, 0).
extern uint8_t HiresPickTables[2][256];

void CrvBuildBitPlaneTables();

// Converts the tile at VRAM byte `address` (tile name `name`) into the
// 64-byte cache entry; returns TileConverted or TileBlank.
using CrvTileConverter = uint8_t (*)(uint8_t *entry, uint32_t address, uint32_t name);

uint8_t CrvConvertTile2(uint8_t *entry, uint32_t address, uint32_t name);
uint8_t CrvConvertTile4(uint8_t *entry, uint32_t address, uint32_t name);
uint8_t CrvConvertTile8(uint8_t *entry, uint32_t address, uint32_t name);
// A hires entry holds the even (or odd) columns of a tile and of the tile
// that follows it, as one 8-pixel row.
uint8_t CrvConvertTile2HiresEven(uint8_t *entry, uint32_t address, uint32_t name);
uint8_t CrvConvertTile2HiresOdd(uint8_t *entry, uint32_t address, uint32_t name);
uint8_t CrvConvertTile4HiresEven(uint8_t *entry, uint32_t address, uint32_t name);
uint8_t CrvConvertTile4HiresOdd(uint8_t *entry, uint32_t address, uint32_t name);

// How the layer being drawn finds, converts and colours its tiles.
struct TileFetchState {
    CrvTileConverter Converter;      // tiles drawn without horizontal flip
    CrvTileConverter FlipConverter;  // tiles drawn with horizontal flip
    uint32_t TileWidth;              // 8 or 16
    uint32_t TileHeight;
    uint32_t OffsetTileWidth;  // BG3's tiles when it supplies per-tile offsets
    uint32_t OffsetTileHeight;
    uint32_t TileBytesLog2;    // 4, 5 or 6
    uint32_t TileBase;         // VRAM byte address of tile name 0
    uint32_t UpperNameOffset;  // added when tile-word bit 8 is set
    uint32_t PaletteBase;      // colour index of palette 0
    uint32_t PaletteFieldShift;
    uint32_t PaletteFieldMask;
    uint8_t LayerMath;       // the layer takes part in colour math
    uint8_t FieldRowOffset;  // 0 or 8: the current interlace field's rows
    uint8_t *Cache;
    uint8_t *FlipCache;
    uint8_t *CacheFlags;
    uint8_t *FlipCacheFlags;
    uint8_t DirectColour;  // 8-bit tiles take DirectColourMaps
};
static_assert(std::is_trivially_copyable_v<TileFetchState>);

extern TileFetchState TileFetch;

// Prepares TileFetch for a layer of 2, 4 or 8 bits per pixel (any other depth
// changes nothing). Hires layers of the main screen without mosaic show the
// odd columns of their 16-pixel tiles, the others the even columns.
void CrvSelectTileConverter(uint32_t BitDepth, bool Hires, bool SubScreen, bool Mosaic);

// A byte of video memory at `address` changed: every cached tile that covers
// it is converted again. The hires caches also drop the tile before, whose
// right half is the written tile, and for name 0 of a possible tile base the
// entry of that base's name 1023, which pairs with it.
inline void CrvInvalidateTileCaches(uint32_t address)
{
    uint8_t *const *f = IPPU.TileCacheFlags;
    uint32_t t2 = (address >> 4) & 0xFFF;
    uint32_t t4 = (address >> 5) & 0x7FF;
    f[0][t2] = TileNotConverted;
    f[1][t4] = TileNotConverted;
    f[2][(address >> 6) & 0x3FF] = TileNotConverted;
    f[3][t2] = TileNotConverted;
    f[4][t2] = TileNotConverted;
    f[3][(t2 - 1) & 0xFFF] = TileNotConverted;
    f[4][(t2 - 1) & 0xFFF] = TileNotConverted;
    f[5][t4] = TileNotConverted;
    f[6][t4] = TileNotConverted;
    f[5][(t4 - 1) & 0x7FF] = TileNotConverted;
    f[6][(t4 - 1) & 0x7FF] = TileNotConverted;
    // Name 0 of a tile base is also the right half of that base's name 1023.
    if ((t2 & 0x1FF) == 0) {
        f[3][(t2 + 1023) & 0xFFF] = TileNotConverted;
        f[4][(t2 + 1023) & 0xFFF] = TileNotConverted;
    }
    if ((t4 & 0xFF) == 0) {
        f[5][(t4 + 1023) & 0x7FF] = TileNotConverted;
        f[6][(t4 + 1023) & 0x7FF] = TileNotConverted;
    }
}

// Every tile is converted again before its next use.
void CrvClearTileCacheFlags();
