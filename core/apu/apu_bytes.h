// Little-endian 32-bit fields of the sound block.
#pragma once
#include <cstdint>

// Lowest byte first: 0x12345678 is stored as 78 56 34 12.
inline void CrvPutLE32(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

inline uint32_t CrvGetLE32(const uint8_t *p)
{
    // p[3] is widened before the 24-bit shift so that a top byte above 0x7F cannot overflow int.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
