// Shared by the patch appliers.
#pragma once
#include <cstddef>
#include <cstdint>

// A patch never makes or addresses an image larger than this.
constexpr uint32_t kPatchedImageLimit = 0xC00000;

// The BPS/UPS variable-length number at data[pos], with pos < end; false
// when it runs past `end` or is too long to be meaningful (more than eight
// bytes, beyond 2^56).
bool CrvDecodePatchNumber(const uint8_t *data, size_t end, size_t &pos, uint64_t &value);

// The three little-endian CRC-32 values that end a BPS or UPS patch.
struct PatchFooter {
    uint32_t source;
    uint32_t target;
    uint32_t patch;
};
PatchFooter CrvReadPatchFooter(const uint8_t *data, size_t size);
uint32_t CrvPatchCRC32(const uint8_t *data, size_t size);
