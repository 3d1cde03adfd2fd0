// SHA-256 digest (FIPS 180-4) of a byte range.
#pragma once
#include <cstdint>
#include <type_traits>

struct SHA256Context {
    uint8_t block[64];
    uint32_t blockLength;
    uint64_t bitLength;
    uint32_t state[8];
};
static_assert(std::is_trivially_copyable_v<SHA256Context>);

// Compresses one 64-byte block into the context's state.
void CrvSha256Transform(SHA256Context &context, const uint8_t *block);
// Pads, compresses the last block(s) and writes the 32-byte digest.
void CrvSha256Final(SHA256Context &context, uint8_t *digest);
// The one-shot digest of `length` bytes at `data`.
void CrvComputeSha256(const uint8_t *data, uint32_t length, uint8_t *digest);
