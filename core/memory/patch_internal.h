// Shared by the patch appliers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class Stream;

// The BPS/UPS variable-length number at data[pos], with pos < end; false
// when it runs past `end` or is too long to be meaningful (more than eight
// bytes, beyond 2^56).
bool CrvDecodePatchNumber(const uint8_t *data, size_t end, size_t &pos, uint64_t &value);

// A whole BPS or UPS patch; it ends in three little-endian CRC-32 values.
struct LoadedPatch {
    std::vector<uint8_t> bytes;
    size_t footerStart;  // where the 12-byte footer begins
    uint32_t sourceCRC;  // UPS: input
    uint32_t targetCRC;  // UPS: output
};

// Reads the patch; false unless it has at least `minSize` bytes, begins with
// the 4-byte `magic` and its own CRC-32 (of all but the last 4 bytes) matches.
bool CrvLoadCheckedPatch(Stream *stream, const char *magic, size_t minSize, LoadedPatch &patch);
