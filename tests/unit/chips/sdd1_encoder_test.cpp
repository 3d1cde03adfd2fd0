// S-DD1 decompressor against an encoder written here: random graphics of
// every bit-plane mode and context model are compressed by the inverse
// algorithm and must come back exactly. The encoder keeps its own copy of
// the probability states, so a wrong entry on either side shows.
#include <gtest/gtest.h>

#include <bitset>
#include <random>
#include <vector>

#include "chips/chip_hooks.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct State {
    int code, nextMPS, nextLPS;
};

// clang-format off
const State kStates[33] = {
    {0, 25, 25}, {0, 2, 1},   {0, 3, 1},   {0, 4, 2},   {0, 5, 3},   {1, 6, 4},   {1, 7, 5},   {1, 8, 6},
    {1, 9, 7},   {2, 10, 8},  {2, 11, 9},  {2, 12, 10}, {2, 13, 11}, {3, 14, 12}, {3, 15, 13}, {3, 16, 14},
    {3, 17, 15}, {4, 18, 16}, {4, 19, 17}, {5, 20, 18}, {5, 21, 19}, {6, 22, 20}, {6, 23, 21}, {7, 24, 22},
    {7, 24, 23}, {0, 26, 1},  {1, 27, 2},  {2, 28, 4},  {3, 29, 8},  {4, 30, 12}, {5, 31, 16}, {6, 32, 18},
    {7, 24, 22},
};
// clang-format on

const int kMasks[4][2] = {{0x1C0, 0x001}, {0x180, 0x001}, {0x0C0, 0x001}, {0x180, 0x003}};

// Runs the probability model forward over the bits in decoding order. A
// run of generator G is opened by its first bit and closed by 2^G more
// probable bits (coded 0) or by a less probable bit after k of them (coded
// 1 and then 2^G - 1 - k in G bits, least significant first). The decoder
// reads a run's code when the run opens, so each run reserves its place in
// the stream then and fills it when it closes.
class Encoder {
public:
    std::bitset<33> visited;

    Bytes Encode(const Bytes &data, int mode, int type)
    {
        m_ = Model{};
        m_.high = kMasks[type][0];
        m_.low = kMasks[type][1];
        if (mode == 3) {
            for (uint8_t byte : data)
                for (int p = 0; p < 8; p++)
                    Bit(p, (byte >> p) & 1);
        } else {
            int planes = mode == 0 ? 2 : mode == 2 ? 4 : 8;
            for (size_t pair = 0; pair * 2 < data.size(); pair++) {
                int first = static_cast<int>(pair / 8 * 2) % planes;
                uint8_t a = data[pair * 2];
                uint8_t b = pair * 2 + 1 < data.size() ? data[pair * 2 + 1] : 0;
                for (int x = 7; x >= 0; x--) {
                    Bit(first, (a >> x) & 1);
                    Bit(first + 1, (b >> x) & 1);
                }
            }
        }
        for (Run &r : m_.runs)
            if (r.open)  // only more probable bits so far: a full run covers them
                m_.slots[r.slot] = {1, 0};

        std::vector<int> bits;
        for (const Code &code : m_.slots)
            for (int k = 0; k < code.length; k++)
                bits.push_back((code.bits >> k) & 1);
        Bytes out(1 + (bits.size() + 4) / 8 + 1, 0);
        out[0] = static_cast<uint8_t>((mode << 6) | (type << 4));
        for (size_t i = 0; i < bits.size(); i++) {
            size_t at = i + 4;  // the header's low nibble holds the first coded bits
            out[at / 8] |= static_cast<uint8_t>(bits[i] << (7 - at % 8));
        }
        return out;
    }

private:
    struct Run {
        bool open = false;
        size_t slot = 0;
        int count = 0;
    };

    // A run's code bits, the first in bit 0.
    struct Code {
        int length = 0, bits = 0;
    };
    struct Model {
        int state[32] = {};
        int mps[32] = {};
        uint32_t history[8] = {};
        int high = 0, low = 0;
        Run runs[8];
        std::vector<Code> slots;  // run codes in the order the runs open
    } m_;

    void Bit(int plane, int bit)
    {
        uint32_t h = m_.history[plane];
        int x = (plane & 1) * 16 + static_cast<int>((h & static_cast<uint32_t>(m_.high)) >> 5) +
                static_cast<int>(h & static_cast<uint32_t>(m_.low));
        m_.history[plane] = (h << 1) | static_cast<uint32_t>(bit);

        int s = m_.state[x];
        int g = kStates[s].code;
        visited.set(static_cast<size_t>(s));
        Run &r = m_.runs[g];
        if (!r.open) {
            r = {true, m_.slots.size(), 0};
            m_.slots.emplace_back();
        }
        if (bit == m_.mps[x]) {
            if (++r.count == 1 << g) {
                m_.slots[r.slot] = {1, 0};
                r.open = false;
                m_.state[x] = kStates[s].nextMPS;
            }
            return;
        }
        int rest = (1 << g) - 1 - r.count;
        m_.slots[r.slot] = {1 + g, 1 | rest << 1};
        r.open = false;
        if (s < 2)
            m_.mps[x] ^= 1;
        m_.state[x] = kStates[s].nextLPS;
    }
};

// Graphics-like bytes: each repeats the byte `lag` places back with each
// bit flipped at the given odds (1 in `odds`), so a low flip rate keeps the
// contexts in their long-run states and a high one in their short ones.
Bytes Picture(std::mt19937 &rng, size_t n, int lag, int odds)
{
    Bytes out(n);
    for (size_t i = 0; i < n; i++) {
        uint8_t prev = i >= static_cast<size_t>(lag) ? out[i - static_cast<size_t>(lag)] : 0;
        uint8_t flip = 0;
        for (int b = 0; b < 8; b++)
            if (static_cast<int>(rng() % static_cast<uint32_t>(odds)) == 0)
                flip |= static_cast<uint8_t>(1 << b);
        out[i] = prev ^ flip;
    }
    return out;
}

Bytes Decompress(const Bytes &stream, size_t length)
{
    Bytes out(length ? length : 0x10000, 0xEE);
    CrvDecompressSDD1(out.data(), stream.data(), stream.data() + stream.size(), static_cast<uint16_t>(length));
    return out;
}

TEST(SDD1Encoder, RandomGraphicsOfEveryModeAndContextModelRoundTrip)
{
    std::mt19937 rng(59);
    Encoder encoder;
    const int odds[] = {2, 5, 20, 90, 400, 3000};
    for (int mode = 0; mode < 4; mode++)
        for (int type = 0; type < 4; type++)
            for (int o : odds) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << " type " << type << " flip odds 1/" << o);
                // An odd length leaves the last pair's second row undecoded
                // output; the paired modes still decode it.
                size_t length = 1 + rng() % 1200;
                Bytes data = Picture(rng, length, mode == 3 ? 1 : 2, o);
                Bytes stream = encoder.Encode(data, mode, type);
                ASSERT_EQ(Decompress(stream, length), data);
            }
    // The data reached every probability state, so each row of the table
    // was used by both sides.
    EXPECT_TRUE(encoder.visited.all()) << encoder.visited;
}

TEST(SDD1Encoder, FullLengthTransferRoundTrips)
{
    std::mt19937 rng(5959);
    Encoder encoder;
    for (int mode = 0; mode < 4; mode++) {
        SCOPED_TRACE(mode);
        Bytes data = Picture(rng, 0x10000, mode == 3 ? 1 : 16, 60);
        ASSERT_EQ(Decompress(encoder.Encode(data, mode, mode), 0), data);
    }
}

}  // namespace
