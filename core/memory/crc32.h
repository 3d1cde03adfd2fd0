// The standard CRC-32 (that of ZIP and gzip).
#pragma once
#include <cstddef>
#include <cstdint>

// Runs `reg` over the bytes and returns the inverted register: start with
// 0xFFFFFFFF for a plain CRC-32; pass ~result to continue over more bytes.
uint32_t computeCrc32(const uint8_t *bytes, size_t length, uint32_t reg);
