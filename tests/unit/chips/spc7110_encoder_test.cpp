// SPC7110 decompressor against an arithmetic encoder written here: random
// bytes, 2-bit and 4-bit pictures are compressed by the inverse algorithm
// with its own copy of the probability table, laid into the data ROM, and
// must be read back exactly through the decompressor.
#include <gtest/gtest.h>

#include <bitset>
#include <random>
#include <vector>

#include "chips/spc7110.h"
#include "harness.h"
#include "memory/memmap.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Row {
    int probability, nextLPS, nextMPS, toggle;
};

// clang-format off
const Row kRows[53] = {
    {90,  1,  1, 1}, {37,  6,  2, 0}, {17,  8,  3, 0}, { 8, 10,  4, 0}, { 3, 12,  5, 0}, { 1, 15,  5, 0},
    {90,  7,  7, 1}, {63, 19,  8, 0}, {44, 21,  9, 0}, {32, 22, 10, 0}, {23, 23, 11, 0}, {17, 25, 12, 0},
    {12, 26, 13, 0}, { 9, 28, 14, 0}, { 7, 29, 15, 0}, { 5, 31, 16, 0}, { 4, 32, 17, 0}, { 3, 34, 18, 0},
    { 2, 35,  5, 0}, {90, 20, 20, 1}, {72, 39, 21, 0}, {58, 40, 22, 0}, {46, 42, 23, 0}, {38, 44, 24, 0},
    {31, 45, 25, 0}, {25, 46, 26, 0}, {21, 25, 27, 0}, {17, 26, 28, 0}, {14, 26, 29, 0}, {11, 27, 30, 0},
    { 9, 28, 31, 0}, { 8, 29, 32, 0}, { 7, 30, 33, 0}, { 5, 31, 34, 0}, { 4, 33, 35, 0}, { 4, 33, 36, 0},
    { 3, 34, 37, 0}, { 2, 35, 38, 0}, { 2, 36,  5, 0}, {88, 39, 40, 1}, {77, 47, 41, 0}, {67, 48, 42, 0},
    {59, 49, 43, 0}, {52, 50, 44, 0}, {46, 51, 45, 0}, {41, 44, 46, 0}, {37, 45, 24, 0}, {86, 47, 48, 1},
    {79, 47, 49, 0}, {71, 48, 50, 0}, {65, 49, 51, 0}, {60, 50, 52, 0}, {55, 51, 43, 0},
};
// clang-format on

// Mode 2's context after each of its four decisions, by context and bit.
const int kNext[15][2] = {{1, 2},   {3, 8},   {13, 14}, {15, 16}, {17, 18}, {19, 20}, {21, 22}, {23, 24},
                          {25, 26}, {25, 26}, {25, 26}, {25, 26}, {25, 26}, {27, 28}, {29, 30}};

// The coder as an interval [low, low + range) over the code bits: the more
// probable value keeps the lower part, the less probable one (probability
// p) the top p. The decoder holds the offset into the interval; the
// encoder holds low as a bit string (carries run into it) whose last eight
// bits are the window the decoder's first byte sees.
class Encoder {
public:
    std::bitset<53> visited;

    void Start()
    {
        bits_.assign(8, 0);
        range_ = 256;
        for (Context &c : contexts_)
            c = {};
        out_ = lps_ = inv_ = 0;
        pixels_ = above_ = 0;
        for (int i = 0; i < 16; i++)
            order_[i] = i;
    }

    Bytes Finish() const
    {
        Bytes out(bits_.size() / 8 + 2, 0);
        for (size_t i = 0; i < bits_.size(); i++)
            out[i / 8] |= static_cast<uint8_t>(bits_[i] << (7 - i % 8));
        return out;
    }

    // Bytes predicted bit by bit from the byte two back.
    void Mode0(const Bytes &data)
    {
        for (uint8_t byte : data)
            for (int k = 0; k < 8; k++) {
                uint32_t m = (1u << (k & 3)) - 1;
                int x = static_cast<int>(m + ((lps_ ^ inv_) & m)) + (k < 4 ? 0 : 15);
                uint32_t bit = (byte >> (7 - k)) & 1u;
                uint32_t predicted = (out_ >> 15) & 1u;
                int inv = contexts_[x].invert;
                int lps = Decision(x, static_cast<int>(bit ^ predicted));
                out_ = out_ << 1 | bit;
                lps_ = lps_ << 1 | static_cast<uint32_t>(lps);
                inv_ = inv_ << 1 | static_cast<uint32_t>(inv);
            }
    }

    // Rows of eight 2-bit pixels, bit 1 of each in the first byte.
    void Mode1(const std::vector<int> &pixels)
    {
        for (int pixel : pixels) {
            int a = (pixels_ >> 2) & 3, b = (pixels_ >> 14) & 3, c = (pixels_ >> 16) & 3;
            int s = 0, working[4];
            Rank(4, a, b, c, working, s);
            int symbol = IndexOf(working, 4, pixel);
            Decision(s, symbol >> 1);
            Decision(5 + 2 * s + (symbol >> 1), symbol & 1);
            pixels_ = pixels_ << 2 | static_cast<uint32_t>(pixel);
        }
    }

    // Rows of eight 4-bit pixels, four decisions each down a tree of contexts.
    void Mode2(const std::vector<int> &pixels)
    {
        for (int pixel : pixels) {
            int a = pixels_ & 15, b = (pixels_ >> 28) & 15, c = above_ & 15;
            int s = 0, working[16];
            Rank(16, a, b, c, working, s);
            int symbol = IndexOf(working, 16, pixel);
            int x = 0;
            for (int level = 3; level >= 0; level--) {
                int bit = (symbol >> level) & 1;
                Decision(x, bit);
                if (level)
                    x = kNext[x][bit] + (x == 1 ? s : 0);
            }
            above_ = above_ << 4 | static_cast<uint32_t>(b);
            pixels_ = pixels_ << 4 | static_cast<uint32_t>(pixel);
        }
    }

private:
    struct Context {
        int row = 0, invert = 0;
    };
    std::vector<int> bits_;
    int range_ = 256;
    Context contexts_[32];
    uint32_t out_ = 0, lps_ = 0, inv_ = 0;
    uint32_t pixels_ = 0, above_ = 0;
    int order_[16] = {};

    // Codes decision `bit` in context x; returns whether it was the less
    // probable value.
    int Decision(int x, int bit)
    {
        Context &ctx = contexts_[x];
        const Row &row = kRows[ctx.row];
        visited.set(static_cast<size_t>(ctx.row));
        int lps = bit ^ ctx.invert;
        if (lps) {
            Add(range_ - row.probability);
            range_ = row.probability;
        } else {
            range_ -= row.probability;
        }
        bool shifted = range_ < 0x80;
        while (range_ < 0x80) {
            range_ *= 2;
            bits_.push_back(0);
        }
        if (lps) {
            ctx.invert ^= row.toggle;
            ctx.row = row.nextLPS;
        } else if (shifted) {
            ctx.row = row.nextMPS;
        }
        return lps;
    }

    void Add(int v)
    {
        int carry = 0;
        for (size_t i = bits_.size(); (v || carry) && i-- > 0; v >>= 1) {
            int sum = bits_[i] + (v & 1) + carry;
            bits_[i] = sum & 1;
            carry = sum >> 1;
        }
    }

    static void ToFront(int *list, int n, int v)
    {
        int i = IndexOf(list, n, v);
        for (; i > 0; i--)
            list[i] = list[i - 1];
        list[0] = v;
    }

    static int IndexOf(const int *list, int n, int v)
    {
        for (int i = 0; i < n; i++)
            if (list[i] == v)
                return i;
        ADD_FAILURE() << v << " not in the order list";
        return 0;
    }

    // Candidate order by the neighbours, and the neighbourhood class.
    void Rank(int n, int a, int b, int c, int *working, int &s)
    {
        if (order_[0] != a)
            ToFront(order_, n, a);
        for (int i = 0; i < n; i++)
            working[i] = order_[i];
        if (c != a)
            ToFront(working, n, c);
        if (b != c)
            ToFront(working, n, b);
        if (a != b)
            ToFront(working, n, a);
        s = a == b ? (b == c ? 0 : 1) : b == c ? 2 : a == c ? 3 : 4;
    }
};

// A picture of `rows` rows of eight pixels of `depth` bits: each pixel
// repeats the one above or the one to its left, or at the given odds
// (1 in `odds`) takes a random value.
std::vector<int> Picture(std::mt19937 &rng, int rows, int depth, int odds)
{
    std::vector<int> p(static_cast<size_t>(rows) * 8);
    int values = 1 << depth;
    for (size_t i = 0; i < p.size(); i++) {
        uint32_t roll = rng() % static_cast<uint32_t>(odds);
        if (roll == 0 || i < 8)
            p[i] = static_cast<int>(rng() % static_cast<uint32_t>(values));
        else
            p[i] = roll % 2 ? p[i - 8] : p[i - 1];
    }
    return p;
}

// The bit of plane `plane` of a row's eight pixels, the first in bit 7.
uint8_t Plane(const std::vector<int> &p, size_t row, int plane)
{
    uint8_t v = 0;
    for (size_t x = 0; x < 8; x++)
        v = static_cast<uint8_t>(v << 1 | ((p[row * 8 + x] >> plane) & 1));
    return v;
}

// Mode 1: each row as its bit-1 byte then its bit-0 byte.
Bytes Mode1Bytes(const std::vector<int> &p)
{
    Bytes out;
    for (size_t r = 0; r < p.size() / 8; r++) {
        out.push_back(Plane(p, r, 1));
        out.push_back(Plane(p, r, 0));
    }
    return out;
}

// Mode 2: tiles of eight rows, the rows' bit-3/bit-2 pairs and then their
// bit-1/bit-0 pairs.
Bytes Mode2Bytes(const std::vector<int> &p)
{
    Bytes out;
    for (size_t tile = 0; tile < p.size() / 64; tile++)
        for (int planes = 3; planes > 0; planes -= 2)
            for (size_t r = tile * 8; r < tile * 8 + 8; r++) {
                out.push_back(Plane(p, r, planes));
                out.push_back(Plane(p, r, planes - 1));
            }
    return out;
}

class SPC7110EncoderTest : public ::testing::Test {
protected:
    corvid::test::Host host;
    SPC7110Decompressor &d = SPC7110Decoder;
    uint32_t savedSize = 0;
    Encoder encoder;

    void SetUp() override
    {
        savedSize = Memory.ImageSize;
        Memory.ImageSize = 0x200000;
    }
    void TearDown() override
    {
        d.stop();
        Memory.ImageSize = savedSize;
    }
    // Lays the stream into the data ROM at `offset` (zeros after it) and
    // reads n bytes through the decompressor.
    Bytes Decode(uint32_t mode, uint32_t offset, const Bytes &stream, size_t n)
    {
        uint8_t *data = Memory.ROM + kSPC7110DataROMStart;
        std::fill(data, data + 0x100000, uint8_t{0});
        std::copy(stream.begin(), stream.end(), data + offset);
        d.init(mode, offset, 0);
        Bytes out(n);
        for (uint8_t &b : out)
            b = d.read();
        return out;
    }
};

TEST_F(SPC7110EncoderTest, RandomDataOfEveryModeRoundTrips)
{
    std::mt19937 rng(7110);
    const int odds[] = {1, 2, 4, 12, 40, 150, 1000};
    for (int o : odds) {
        SCOPED_TRACE(testing::Message() << "odds 1/" << o);
        // Mode 0: bytes that repeat the one two back with a few bits flipped.
        Bytes bytes(1 + rng() % 3000);
        for (size_t i = 0; i < bytes.size(); i++) {
            uint8_t flip = 0;
            for (int b = 0; b < 8; b++)
                if (rng() % static_cast<uint32_t>(o + 1) == 0)
                    flip |= static_cast<uint8_t>(1 << b);
            bytes[i] = static_cast<uint8_t>((i >= 2 ? bytes[i - 2] : 0) ^ flip);
        }
        encoder.Start();
        encoder.Mode0(bytes);
        ASSERT_EQ(Decode(0, 0x1234, encoder.Finish(), bytes.size()), bytes) << "mode 0";

        std::vector<int> twoBit = Picture(rng, 1 + static_cast<int>(rng() % 600), 2, o);
        encoder.Start();
        encoder.Mode1(twoBit);
        Bytes expected = Mode1Bytes(twoBit);
        ASSERT_EQ(Decode(1, 0x40000, encoder.Finish(), expected.size()), expected) << "mode 1";

        std::vector<int> fourBit = Picture(rng, 8 * (1 + static_cast<int>(rng() % 60)), 4, o);
        encoder.Start();
        encoder.Mode2(fourBit);
        expected = Mode2Bytes(fourBit);
        ASSERT_EQ(Decode(2, 0x80001, encoder.Finish(), expected.size()), expected) << "mode 2";
    }
    // Both sides went through every row of the probability table.
    EXPECT_TRUE(encoder.visited.all()) << encoder.visited;
}

TEST_F(SPC7110EncoderTest, StreamAcrossTheEndOfTheDataROM)
{
    std::mt19937 rng(4806);
    std::vector<int> p = Picture(rng, 64, 4, 6);
    encoder.Start();
    encoder.Mode2(p);
    Bytes stream = encoder.Finish();
    ASSERT_GT(stream.size(), 40u);
    // The stream's first 16 bytes at the end of the data ROM, the rest at its start.
    uint8_t *data = Memory.ROM + kSPC7110DataROMStart;
    std::fill(data, data + 0x100000, uint8_t{0});
    std::copy(stream.begin(), stream.begin() + 16, data + 0x100000 - 16);
    std::copy(stream.begin() + 16, stream.end(), data);
    d.init(2, 0x100000 - 16, 0);
    Bytes out(p.size() / 2);
    for (uint8_t &b : out)
        b = d.read();
    EXPECT_EQ(out, Mode2Bytes(p));
}

}  // namespace
