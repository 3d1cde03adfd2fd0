#include "memory/crc32.h"

#include <zlib.h>

uint32_t computeCrc32(const uint8_t *bytes, size_t length, uint32_t reg)
{
    // zlib keeps the register inverted between calls, with the same table.
    return uint32_t(crc32_z(~reg & 0xFFFFFFFFu, bytes, length));
}
