// Numbers stored in images, archives and patches in a fixed byte order,
// read byte by byte so that alignment and host order never matter.
#pragma once
#include <cstdint>

constexpr uint16_t CrvLoadLE16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

constexpr uint32_t CrvLoadLE32(const uint8_t *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

constexpr uint16_t CrvLoadBE16(const uint8_t *p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

constexpr uint32_t CrvLoadBE32(const uint8_t *p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
