// SHA-256 against the standard digests, across the padding edges.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "memory/sha256.h"

namespace {

// Writes each of the 32 digest bytes as two lowercase hex digits, giving the 64-character form the
// expected digests use; the three-byte buffer holds the two digits and the terminator that
// snprintf adds.
std::string Hex(const uint8_t *digest)
{
    std::string out;
    char two[3];
    for (int i = 0; i < 32; i++) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        out += two;
    }
    return out;
}

// The length is narrowed to uint32_t, so these inputs must stay below 4 GiB; the empty vector
// passes a length of 0.
std::string Digest(const std::vector<uint8_t> &data)
{
    uint8_t digest[32];
    CrvComputeSha256(data.data(), static_cast<uint32_t>(data.size()), digest);
    return Hex(digest);
}

std::vector<uint8_t> Bytes(const std::string &s) { return {s.begin(), s.end()}; }

TEST(Sha256, StandardMessages)
{
    EXPECT_EQ(Digest({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Digest(Bytes("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Digest(Bytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

// SHA-256 appends a 0x80 byte and an 8-byte length to each message, so 55 bytes is the longest
// that fits one 64-byte block, 56 needs a second block, and 119 and 120 are the same boundary one
// block later.
TEST(Sha256, LengthsAroundTheLastBlock)
{
    const struct {
        size_t length;
        const char *digest;
    } cases[] = {
        {55, "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {56, "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {63, "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {64, "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {65, "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
        {119, "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
        {120, "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Digest(std::vector<uint8_t>(c.length, 'a')), c.digest) << c.length << " bytes";
}

// Builds a 4 MiB pattern: i * 7 + (i >> 8) is cut to one byte, so i = 256 gives 1793, stored as
// 0x01.
TEST(Sha256, FourMegabyteImage)
{
    std::vector<uint8_t> image(4 << 20);
    for (size_t i = 0; i < image.size(); i++)
        image[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    EXPECT_EQ(Digest(image), "04ac01bf62aafda524b0e948f4c2f2d7448e3f2c8cf9e73d0b50c57bb84dae52");
}

}  // namespace
