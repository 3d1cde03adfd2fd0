// Bit-plane expansion tables and the tile-cache flags that video-memory
// writes clear.
#pragma once
#include <cstdint>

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

// A byte of video memory at `address` changed: every cached tile that covers
// it is converted again. The hires caches also drop the tile before, whose
// right half is the written tile.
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
}

// Every tile is converted again before its next use.
void CrvClearTileCacheFlags();
