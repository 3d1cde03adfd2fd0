/*
 * AES-128 in counter mode. Aes128CtrInit expands the key into the context's eleven round keys and
 * stores the first counter block. Aes128CtrXcrypt then enciphers successive counter blocks with
 * Aes128EncryptBlock and XORs the result into the data. The S-box is computed at compile time from
 * field arithmetic.
 */
#include "aes128_ctr.h"

#include <cstring>

namespace {
// Multiplies by x in GF(2^8): a carry out of the top bit is reduced with 0x1b, so 0x80 gives 0x1b.
constexpr uint8_t Times2(uint8_t x) { return uint8_t((x << 1) ^ ((x & 0x80) ? 0x1b : 0)); }

// Shift-and-add product: each set bit k of b adds a times x^k, which a holds after k doublings.
constexpr uint8_t Multiply(uint8_t a, uint8_t b)
{
    uint8_t product = 0;
    for (; b; b >>= 1, a = Times2(a))
        if (b & 1)
            product ^= a;
    return product;
}

// The S-box made from its definition: the inverse in GF(2^8) (0 for 0)
// through the affine map, so that no table of constants can be mistyped.
constexpr std::array<uint8_t, 256> MakeSbox()
{
    std::array<uint8_t, 256> box{};
    for (int x = 0; x < 256; x++) {
        uint8_t inverse = 0;
        // Searches for the y with x·y = 1; the `&& x` skips 0, whose inverse stays 0.
        for (int y = 1; y < 256 && x; y++)
            if (Multiply(uint8_t(x), uint8_t(y)) == 1)
                inverse = uint8_t(y);
        uint8_t s = inverse;
        for (int shift = 1; shift <= 4; shift++)
            s ^= uint8_t((inverse << shift) | (inverse >> (8 - shift)));
        box[x] = uint8_t(s ^ 0x63);
    }
    return box;
}
constexpr std::array<uint8_t, 256> kSbox = MakeSbox();
static_assert(kSbox[0x00] == 0x63 && kSbox[0x01] == 0x7c && kSbox[0x53] == 0xed && kSbox[0xff] == 0x16);

void SubShiftRows(uint8_t *s)
{
    // The state is column-major: byte r + 4c is row r of column c; row r
    // turns left by r columns.
    uint8_t t[16];
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++)
            t[r + 4 * c] = kSbox[s[r + 4 * ((c + r) % 4)]];
    std::memcpy(s, t, 16);
}

void MixColumns(uint8_t *s)
{
    for (int c = 0; c < 4; c++) {
        uint8_t *col = s + 4 * c;
        uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
        uint8_t all = a0 ^ a1 ^ a2 ^ a3;
        // With `all` folded in, this equals 2·a0 ^ 3·a1 ^ a2 ^ a3, using one doubling per row.
        col[0] = uint8_t(a0 ^ all ^ Times2(a0 ^ a1));
        col[1] = uint8_t(a1 ^ all ^ Times2(a1 ^ a2));
        col[2] = uint8_t(a2 ^ all ^ Times2(a2 ^ a3));
        col[3] = uint8_t(a3 ^ all ^ Times2(a3 ^ a0));
    }
}

void AddRoundKey(uint8_t *s, const uint8_t *key)
{
    for (int i = 0; i < 16; i++)
        s[i] ^= key[i];
}
}  // namespace

void Aes128CtrInit(Aes128Ctr &context, const uint8_t *key, const uint8_t *iv)
{
    uint8_t *w = context.roundKeys.data();
    std::memcpy(w, key, 16);
    uint8_t rcon = 1;
    for (int i = 16; i < 176; i += 4) {
        uint8_t t[4] = {w[i - 4], w[i - 3], w[i - 2], w[i - 1]};
        // Every fourth word is rotated, substituted and given rcon, which runs 0x01 up to 0x80,
        // then 0x1b, 0x36 over the ten round keys.
        if (i % 16 == 0) {
            uint8_t first = t[0];
            t[0] = uint8_t(kSbox[t[1]] ^ rcon);
            t[1] = kSbox[t[2]];
            t[2] = kSbox[t[3]];
            t[3] = kSbox[first];
            rcon = Times2(rcon);
        }
        for (int j = 0; j < 4; j++)
            w[i + j] = uint8_t(w[i - 16 + j] ^ t[j]);
    }
    std::memcpy(context.counter.data(), iv, 16);
    context.used = 16;
}

void Aes128EncryptBlock(const Aes128Ctr &context, const uint8_t *in, uint8_t *out)
{
    uint8_t s[16];
    std::memcpy(s, in, 16);
    const uint8_t *keys = context.roundKeys.data();
    AddRoundKey(s, keys);
    for (int round = 1; round < 10; round++) {
        SubShiftRows(s);
        MixColumns(s);
        AddRoundKey(s, keys + 16 * round);
    }
    SubShiftRows(s);
    AddRoundKey(s, keys + 160);
    std::memcpy(out, s, 16);
}

void Aes128CtrXcrypt(Aes128Ctr &context, uint8_t *data, size_t length)
{
    for (size_t i = 0; i < length; i++) {
        // A block is made only when a byte needs one, and the counter then steps, so it always
        // holds the next block. A last byte of 0xff wraps to 0 and carries into the byte before
        // it.
        if (context.used == 16) {
            Aes128EncryptBlock(context, context.counter.data(), context.stream.data());
            context.used = 0;
            // The whole block counts up as one big-endian number.
            for (int j = 15; j >= 0 && ++context.counter[j] == 0; j--) {}
        }
        data[i] ^= context.stream[context.used++];
    }
}
