// What the table filters share: rows addressed by a pitch in bytes and the
// two-pixel store of a block's half-row.
#pragma once
#include <cstdint>
#include <cstring>

inline const uint16_t *sourceRow(const uint16_t *src, int pitch, int y)
{
    return reinterpret_cast<const uint16_t *>(reinterpret_cast<const uint8_t *>(src) + static_cast<long>(y) * pitch);
}

inline uint16_t *outputRow(uint16_t *dst, int pitch, int y)
{
    return reinterpret_cast<uint16_t *>(reinterpret_cast<uint8_t *>(dst) + static_cast<long>(y) * pitch);
}

// Two neighbouring output pixels in one 32-bit store (left one first in
// memory).
inline void storePair(uint16_t *out, uint16_t left, uint16_t right)
{
    const uint32_t pair = uint32_t(left) | (uint32_t(right) << 16);
    std::memcpy(out, &pair, 4);
}
