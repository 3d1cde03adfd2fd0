// The LZMA decoder against streams made by liblzma (generated at build time
// by make_lzma_fixtures.py) and by the small encoder of these tests.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "allocation_tracker.h"
#include "lzma_test_encoder.h"
#include "memory/crc32.h"
#include "memory/lzma_decoder.h"

namespace {

using corvid::test::EncodeLzmaLiterals;
using corvid::test::LzmaTestEncoder;
using corvid::test::Reframe;
using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file.is_open()) << path;
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

struct Fixture {
    Bytes plain;
    Bytes stream;
};

Fixture LoadFixture(const std::string &name)
{
    std::string base = std::string(CORVID_LZMA_FIXTURE_DIR) + "/" + name;
    return {ReadFile(base + ".bin"), ReadFile(base + ".lzma")};
}

bool Decode(const Bytes &stream, Bytes &out)
{
    return CrvDecodeLzmaBuffer(stream.data(), int(stream.size()), out.data(), int(out.size()));
}

// An output adapter that keeps what it is handed and counts the hand-overs.
class RecordingOut final : public LzmaSink {
public:
    bool overflowed() const override { return false; }
    uint32_t bytesWritten() const override { return uint32_t(bytes.size()); }
    int32_t writeBytes(const void *data, uint32_t count, uint32_t *taken) override
    {
        const uint8_t *p = static_cast<const uint8_t *>(data);
        bytes.insert(bytes.end(), p, p + count);
        calls++;
        *taken = count;
        return 0;
    }
    Bytes bytes;
    int calls = 0;
};

// Mixed data with runs, so short repeats and matched literals both occur.
Bytes RunsAndNoise(size_t size, uint32_t seed)
{
    Bytes data;
    uint32_t x = seed;
    while (data.size() < size) {
        x = x * 1103515245 + 12345;
        uint8_t byte = uint8_t(x >> 16);
        size_t run = (x >> 28) & 3 ? 1 : 1 + ((x >> 8) & 7);
        for (size_t i = 0; i < run && data.size() < size; i++)
            data.push_back(byte);
    }
    return data;
}

TEST(LzmaDecoder, DecodesEncoderStreams)
{
    for (const char *name :
         {"text_5d", "lclppb_000", "lclppb_131", "lclppb_404", "lclppb_044", "lclppb_220", "lclppb_313", "far_match"}) {
        SCOPED_TRACE(name);
        Fixture f = LoadFixture(name);
        ASSERT_FALSE(f.plain.empty());
        Bytes out(f.plain.size());
        ASSERT_TRUE(Decode(f.stream, out));
        EXPECT_EQ(out, f.plain);

        // The same stream read from a file-like stream into an output stream.
        std::istringstream in(std::string(f.stream.begin(), f.stream.end()));
        std::ostringstream sink;
        LzmaIstreamSource input(in);
        LzmaOstreamSink output(sink);
        ASSERT_TRUE(CrvDecodeLzmaStream(input, uint32_t(f.stream.size()), output, uint32_t(f.plain.size())));
        EXPECT_EQ(output.bytesWritten(), f.plain.size());
        EXPECT_EQ(sink.str(), std::string(f.plain.begin(), f.plain.end()));
    }
    // The header holds lc 3, lp 0, pb 2 and 1 MiB, most significant byte first.
    Fixture f = LoadFixture("text_5d");
    EXPECT_EQ(Bytes(f.stream.begin(), f.stream.begin() + 5), (Bytes{0x5D, 0x00, 0x10, 0x00, 0x00}));
}

TEST(LzmaDecoder, HeaderLimits)
{
    Bytes data = RunsAndNoise(5000, 7);
    Bytes widest = EncodeLzmaLiterals(data, 8, 4, 4);  // properties 224
    ASSERT_EQ(widest[0], 224);
    Fixture text = LoadFixture("text_5d");

    struct Case {
        const char *what;
        Bytes stream;
        const Bytes *plain;
        bool ok;
    } cases[] = {
        {"properties 224 (lc 8, lp 4, pb 4)", widest, &data, true},
        {"properties 225", Reframe(widest, 225, 0x10000), &data, false},
        {"properties 255", Reframe(widest, 255, 0x10000), &data, false},
        {"dictionary 2^28", Reframe(text.stream, 0x5D, 1u << 28), &text.plain, true},
        {"dictionary 2^28 + 1", Reframe(text.stream, 0x5D, (1u << 28) + 1), &text.plain, false},
        {"dictionary little-endian 1 MiB", Reframe(text.stream, 0x5D, 0x00001000), &text.plain, false},
        {"header of 4 bytes", Bytes(text.stream.begin(), text.stream.begin() + 4), &text.plain, false},
        {"header of 1 byte", Bytes(text.stream.begin(), text.stream.begin() + 1), &text.plain, false},
        {"empty", Bytes(), &text.plain, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes out(c.plain->size(), 0xAA);
        EXPECT_EQ(Decode(c.stream, out), c.ok);
        if (c.ok) {
            EXPECT_EQ(out, *c.plain);
        }
    }
    // Bad properties write nothing.
    Bytes out(data.size(), 0xAA);
    EXPECT_FALSE(Decode(Reframe(widest, 225, 0x10000), out));
    EXPECT_EQ(out, Bytes(data.size(), 0xAA));
}

TEST(LzmaDecoder, WindowFollowsOutputNotDictionary)
{
    Fixture f = LoadFixture("text_5d");
    Bytes stream = Reframe(f.stream, 0x5D, 1u << 28);
    Bytes out(f.plain.size());
    corvid::test::ResetLargestAllocation();
    ASSERT_TRUE(Decode(stream, out));
    EXPECT_EQ(out, f.plain);
    // 150 KB of output: no 256 MiB (let alone 512 MiB) window.
    EXPECT_LT(corvid::test::LargestAllocation(), size_t(4) << 20);
}

TEST(LzmaDecoder, ProducesExactlyTheRequestedCount)
{
    Fixture f = LoadFixture("text_5d");
    const uint32_t n = uint32_t(f.plain.size());

    // One byte less: exactly n - 1 bytes, the byte after them untouched.
    Bytes out(n, 0xAA);
    LzmaArraySource in(f.stream.data(), uint32_t(f.stream.size()));
    LzmaArraySink room(out.data(), n);
    ASSERT_TRUE(CrvDecodeLzmaStream(in, uint32_t(f.stream.size()), room, n - 1));
    EXPECT_EQ(room.bytesWritten(), n - 1);
    EXPECT_TRUE(std::equal(out.begin(), out.end() - 1, f.plain.begin()));
    EXPECT_EQ(out.back(), 0xAA);

    // One byte more runs into the encoder's end marker.
    Bytes longer(n + 1);
    EXPECT_FALSE(Decode(f.stream, longer));

    // A 12-byte stream into 10 bytes of room: fine when 10 are asked for;
    // 8 bytes of room for 10 overflows.
    Bytes twelve = {'S', 'N', 'E', 'S', 'S', 'N', 'E', 'S', 'x', 'y', 'z', '!'};
    Bytes stream = EncodeLzmaLiterals(twelve);
    for (uint32_t space : {10u, 8u}) {
        SCOPED_TRACE(space);
        Bytes buf(space);
        LzmaArraySource input(stream.data(), uint32_t(stream.size()));
        LzmaArraySink output(buf.data(), space);
        bool ok = CrvDecodeLzmaStream(input, uint32_t(stream.size()), output, 10);
        EXPECT_EQ(ok, space == 10);
        EXPECT_EQ(output.overflowed(), space < 10);
        EXPECT_TRUE(std::equal(buf.begin(), buf.end(), twelve.begin()));
    }
}

TEST(LzmaDecoder, SlideKeepsOutputIntact)
{
    // 64 KiB dictionary: a 64 KiB + 2 MiB + 273 byte window; 3 MiB of output
    // passes through at least one slide.
    Fixture f = LoadFixture("slide_64k");
    ASSERT_GT(f.plain.size(), 0x10000u + 0x200000u);
    ASSERT_EQ(f.stream[1] << 24 | f.stream[2] << 16 | f.stream[3] << 8 | f.stream[4], 0x10000);
    LzmaArraySource in(f.stream.data(), uint32_t(f.stream.size()));
    RecordingOut out;
    ASSERT_TRUE(CrvDecodeLzmaStream(in, uint32_t(f.stream.size()), out, uint32_t(f.plain.size())));
    EXPECT_GE(out.calls, 2);
    EXPECT_EQ(out.bytes, f.plain);

    Bytes direct(f.plain.size());
    ASSERT_TRUE(Decode(f.stream, direct));
    EXPECT_EQ(direct, f.plain);
}

TEST(LzmaDecoder, MatchesMustStayInsideWhatWasProduced)
{
    // A repeat before the first byte.
    LzmaTestEncoder early(3, 0, 2, 0x10000);
    early.shortRep();
    early.literal('a');
    Bytes out(2);
    EXPECT_FALSE(Decode(early.finish(), out));

    // The same repeat after a literal is fine.
    LzmaTestEncoder later(3, 0, 2, 0x10000);
    later.literal('a');
    later.shortRep();
    later.literal('b');
    Bytes three(3);
    ASSERT_TRUE(Decode(later.finish(), three));
    EXPECT_EQ(three, (Bytes{'a', 'a', 'b'}));

    // A match 400000 bytes back needs a dictionary of at least 400000.
    Fixture f = LoadFixture("far_match");
    for (uint32_t dictionary : {0x100000u, 400000u, 399999u, 0x10000u}) {
        SCOPED_TRACE(dictionary);
        Bytes plain(f.plain.size());
        bool ok = Decode(Reframe(f.stream, 0x5D, dictionary), plain);
        EXPECT_EQ(ok, dictionary >= 400000);
        if (ok) {
            EXPECT_EQ(plain, f.plain);
        }
    }
}

TEST(LzmaDecoder, HostileStreamsFailCleanly)
{
    // Truncated and bit-flipped streams must end (true or false) without
    // reading or writing outside their buffers.
    Fixture f = LoadFixture("lclppb_131");
    for (size_t cut : {size_t(5), size_t(6), size_t(100), f.stream.size() / 2}) {
        Bytes out(f.plain.size());
        Bytes part(f.stream.begin(), f.stream.begin() + cut);
        Decode(part, out);
    }
    Bytes flipped = f.stream;
    for (size_t i = 5; i < flipped.size(); i += 97) {
        flipped[i] ^= 0x10;
        Bytes out(f.plain.size());
        Decode(flipped, out);
    }
    // Zeros after the header decode to zeros: the decoder has no way to tell.
    Bytes zeros = {0x5D, 0, 0, 1, 0, 0, 0, 0, 0, 0};
    Bytes out(1000, 0xAA);
    EXPECT_TRUE(Decode(zeros, out));
    EXPECT_EQ(out, Bytes(1000, 0));
}

TEST(Crc32, StandardCheckValues)
{
    struct Case {
        const char *text;
        uint32_t crc;
    } cases[] = {{"", 0x00000000}, {"a", 0xE8B7BE43}, {"123456789", 0xCBF43926}};
    for (const Case &c : cases)
        EXPECT_EQ(computeCrc32(reinterpret_cast<const uint8_t *>(c.text), std::strlen(c.text), 0xFFFFFFFF), c.crc)
            << c.text;

    // The result is the inverted register: carrying it on gives the CRC of
    // the whole.
    const uint8_t *digits = reinterpret_cast<const uint8_t *>("123456789");
    uint32_t first = computeCrc32(digits, 4, 0xFFFFFFFF);
    EXPECT_EQ(computeCrc32(digits + 4, 5, ~first), 0xCBF43926u);
}

}  // namespace
