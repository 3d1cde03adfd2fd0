// The S-DD1 decompressor: a context-modelled binary coder. Each output bit
// is predicted from earlier bits of its bit plane; runs of the more probable
// value (MPS) are Golomb-coded by one of eight bit generators, and each
// context's probability state walks a 33-state table.
#include <array>
#include <cstring>

#include "chips/chip_hooks.h"
#include "chips/sdd1.h"

namespace {

struct Evolution {
    uint8_t code;  // G: the generator, runs of up to 2^G
    uint8_t nextMPS;
    uint8_t nextLPS;
};

// clang-format off
constexpr Evolution kEvolution[33] = {
    {0, 25, 25}, {0,  2,  1}, {0,  3,  1}, {0,  4,  2}, {0,  5,  3}, {1,  6,  4}, {1,  7,  5}, {1,  8,  6},
    {1,  9,  7}, {2, 10,  8}, {2, 11,  9}, {2, 12, 10}, {2, 13, 11}, {3, 14, 12}, {3, 15, 13}, {3, 16, 14},
    {3, 17, 15}, {4, 18, 16}, {4, 19, 17}, {5, 20, 18}, {5, 21, 19}, {6, 22, 20}, {6, 23, 21}, {7, 24, 22},
    {7, 24, 23}, {0, 26,  1}, {1, 27,  2}, {2, 28,  4}, {3, 29,  8}, {4, 30, 12}, {5, 31, 16}, {6, 32, 18},
    {7, 24, 22},
};
// clang-format on

constexpr uint16_t kContextMasks[4][2] = {{0x1C0, 0x001}, {0x180, 0x001}, {0x0C0, 0x001}, {0x180, 0x003}};

constexpr uint8_t Reverse7(uint8_t v)
{
    uint8_t r = 0;
    for (int b = 0; b < 7; b++)
        if (v & (1 << b))
            r |= static_cast<uint8_t>(1 << (6 - b));
    return r;
}

constexpr std::array<uint8_t, 128> MakeRunCounts()
{
    std::array<uint8_t, 128> t{};
    for (int i = 0; i < 128; i++)
        t[i] = static_cast<uint8_t>(128 - Reverse7(static_cast<uint8_t>(i)));
    return t;
}

}  // namespace

constexpr std::array<uint8_t, 128> SDD1RunCountTable = MakeRunCounts();

namespace {

// The decoder's state for one call.
struct Decoder {
    const uint8_t *in;
    const uint8_t *end;  // bytes from here on read as 0
    uint8_t byte;
    int bitsLeft;
    uint8_t state[32];
    uint8_t mps[32];
    uint8_t runs[8];
    uint32_t history[8];
    uint16_t highMask, lowMask;

    int NextBit()
    {
        if (bitsLeft == 0) {
            byte = in < end ? *in : 0;
            in++;
            bitsLeft = 8;
        }
        return (byte >> --bitsLeft) & 1;
    }

    int DecodeBit(int context)
    {
        uint8_t s = state[context];
        int g = kEvolution[s].code;
        uint8_t f = runs[g];
        if (f == 0) {
            if (NextBit() == 0) {
                f = static_cast<uint8_t>((1u << g) + 128);
            } else {
                uint8_t index = static_cast<uint8_t>((1u << (7 - g)) - 1);
                for (int k = 0; k < g; k++)
                    index |= static_cast<uint8_t>(NextBit() << (6 - k));
                f = SDD1RunCountTable[index];
            }
        }
        runs[g] = static_cast<uint8_t>(f - 1);
        if (f == 1) {
            int bit = mps[context] ^ 1;
            if (s < 2)
                mps[context] ^= 1;
            state[context] = kEvolution[s].nextLPS;
            return bit;
        }
        if (f == 129) {
            runs[g] = 0;
            state[context] = kEvolution[s].nextMPS;
        }
        return mps[context];
    }

    int PlaneBit(int plane)
    {
        uint32_t h = history[plane];
        int context = (plane & 1) * 16 + static_cast<int>((h & highMask) >> 5) + static_cast<int>(h & lowMask);
        int bit = DecodeBit(context);
        history[plane] = (h << 1) | static_cast<uint32_t>(bit);
        return bit;
    }
};

Decoder decoder;

// Paired planes: row bytes of plane `first` and `first + 1`, the pair of
// planes moving on every 8 pairs through `planes` planes.
void DecodePaired(uint8_t *out, uint32_t n, int planes)
{
    uint32_t written = 0;
    for (uint32_t pair = 0; written < n; pair++) {
        int first = static_cast<int>((pair / 8) * 2) % planes;
        uint8_t a = 0, b = 0;
        for (int x = 0; x < 8; x++) {
            a = static_cast<uint8_t>((a << 1) | decoder.PlaneBit(first));
            b = static_cast<uint8_t>((b << 1) | decoder.PlaneBit(first + 1));
        }
        out[written++] = a;
        if (written < n)
            out[written++] = b;
    }
}

void DecodePixels(uint8_t *out, uint32_t n)
{
    for (uint32_t i = 0; i < n; i++) {
        uint8_t v = 0;
        for (int p = 0; p < 8; p++)
            v |= static_cast<uint8_t>(decoder.PlaneBit(p) << p);
        out[i] = v;
    }
}

}  // namespace

void CrvDecompressSDD1(uint8_t *output, const uint8_t *input, const uint8_t *end, uint16_t length)
{
    uint32_t n = length ? length : 0x10000u;
    std::memset(&decoder, 0, sizeof decoder);
    decoder.in = input;
    decoder.end = end;
    uint8_t header = input < end ? *input : 0;
    decoder.in++;
    decoder.byte = header;
    decoder.bitsLeft = 4;
    int mode = header >> 6;
    int type = (header >> 4) & 3;
    decoder.highMask = kContextMasks[type][0];
    decoder.lowMask = kContextMasks[type][1];
    switch (mode) {
    case 0: DecodePaired(output, n, 2); break;
    case 1: DecodePaired(output, n, 8); break;
    case 2: DecodePaired(output, n, 4); break;
    default: DecodePixels(output, n); break;
    }
}
