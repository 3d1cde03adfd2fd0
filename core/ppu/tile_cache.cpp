#include "ppu/tile_cache.h"

#include <cstring>

uint32_t BitPlaneTables[8][16];
uint8_t HiresPickTables[2][256];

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
            even |= static_cast<uint8_t>(((v >> (7 - 2 * k)) & 1) << (3 - k));
            odd |= static_cast<uint8_t>(((v >> (6 - 2 * k)) & 1) << (3 - k));
        }
        HiresPickTables[0][v] = even;
        HiresPickTables[1][v] = odd;
    }
}

void CrvClearTileCacheFlags()
{
    for (int i = 0; i < 7; i++)
        if (IPPU.TileCacheFlags[i])
            std::memset(IPPU.TileCacheFlags[i], TileNotConverted, kTileCacheTiles[i]);
}
