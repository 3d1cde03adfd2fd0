// AES-128 (FIPS 197) in counter mode (NIST SP 800-38A): the cipher of the
// stored achievements login. Only the forward cipher is needed, since
// counter mode enciphers and deciphers with the same call.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

struct Aes128Ctr {
    // The eleven round keys, 16 bytes each.
    std::array<uint8_t, 176> roundKeys;
    // The next counter block and the key stream made from the current one;
    // `used` bytes of the stream are spent (16 before the first byte).
    std::array<uint8_t, 16> counter;
    std::array<uint8_t, 16> stream;
    size_t used;
};

// Prepares a context from a 16-byte key and the first counter block.
void Aes128CtrInit(Aes128Ctr &context, const uint8_t *key, const uint8_t *iv);
// Enciphers or deciphers `length` bytes in place, going on from where the
// previous call stopped.
void Aes128CtrXcrypt(Aes128Ctr &context, uint8_t *data, size_t length);
// One block through the forward cipher.
void Aes128EncryptBlock(const Aes128Ctr &context, const uint8_t *in, uint8_t *out);
