// Finding the header of a raw image and putting the image in order: header
// scores, a missed copier header, interleaved dumps (and the retry when a
// conversion proves wrong), large-image layouts and the swap repair.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bridge/core_settings.h"
#include "cart_images.h"
#include "harness.h"
#include "memory/memmap.h"
#include "memory/rom_loader.h"
#include "patch_fixtures.h"

namespace {

using corvid::test::Bytes;
using corvid::test::CartImage;
using corvid::test::Interleave;
using corvid::test::WriteFile;

constexpr const char *kConverting = "ROM image is in interleaved format - converting...";
constexpr const char *kLied = "ROM lied about its type! Trying again.";
constexpr const char *kSwapped = "Fixing swapped ExHiROM...";

class PrepareTest : public ::testing::Test {
protected:
    corvid::test::Host host;

    // Loads the image through a file, as the frontend would.
    bool load(const Bytes &image, const char *name = "game.sfc")
    {
        WriteFile(host.tempDir() / name, image);
        host.clearMessages();
        return host.loadROM(host.tempDir() / name);
    }
    int count(int32_t type, int32_t id, const std::string &text) const
    {
        int n = 0;
        for (const auto &m : host.messages())
            n += m.type == type && m.id == id && m.text == text;
        return n;
    }
    bool romEquals(const Bytes &expected) const
    {
        return std::memcmp(Memory.ROM, expected.data(), expected.size()) == 0;
    }
};

TEST_F(PrepareTest, HeaderScoreRows)
{
    // Each row changes one thing of a good header and gives the change of
    // the high-ROM score (header at 0xFFB0) and of the low-ROM score (0x7FB0).
    struct Row {
        const char *what;
        std::function<void(CartImage &)> change;
        int hi, lo;
    } rows[] = {
        {"map byte bit 0", [](CartImage &c) { c.at(0x25) = 0x21; }, +2, -3},
        {"map byte 0x23", [](CartImage &c) { c.at(0x25) = 0x23; }, 0, +2 - 3},
        {"map byte bits 2-3", [](CartImage &c) { c.at(0x25) = 0x2C; }, -2, -2},
        {"title byte 0xFFD4 not a space", [](CartImage &c) { c.at(0x24) = 'X'; }, -2, 0},
        {"checksum pair broken", [](CartImage &c) { c.at(0x2C) ^= 1; }, -3, -3},
        {"checksum zero",
         [](CartImage &c) {
             c.at(0x2C) = c.at(0x2D) = 0xFF;
             c.at(0x2E) = c.at(0x2F) = 0;
         },
         -1, -1},
        {"licensee not 0x33", [](CartImage &c) { c.at(0x2A) = 0x01; }, -2, -2},
        {"reset vector below $8000", [](CartImage &c) { c.at(0x4D) = 0x7F; }, -6, -6},
        {"reset vector above $FFB0",
         [](CartImage &c) {
             c.at(0x4C) = 0xC0;
             c.at(0x4D) = 0xFF;
         },
         -2, -2},
        {"size byte 0x0D", [](CartImage &c) { c.at(0x27) = 0x0D; }, -1, -1},
        {"size byte 0x06", [](CartImage &c) { c.at(0x27) = 0x06; }, 0, 0},
        {"size byte 0x25", [](CartImage &c) { c.at(0x27) = 0x25; }, -1, -1},
        {"game code not printable", [](CartImage &c) { c.at(0x03) = 0x01; }, -1, -1},
        {"title not printable",
         [](CartImage &c) {
             c.at(0x11) = 0x00;
             c.at(0x12) = 0x7F;
         },
         -1, -1},
    };
    CartImage base_hi(0x20000, true, 0x20), base_lo(0x20000, false, 0x20);
    base_hi.at(0x24) = ' ';
    auto score = [](const CartImage &c, bool high) {
        std::memset(Memory.ROM, 0, 0x20000);
        std::memcpy(Memory.ROM, c.image.data(), c.image.size());
        Memory.ImageSize = 0x20000;
        return high ? CrvScoreHiROMHeader(Memory, false, 0) : CrvScoreLoROMHeader(Memory, false, 0);
    };
    // The good header with map byte 0x20: low-ROM 3 + 3 + 2 + 2 + 2 = 12,
    // high-ROM 2 (title byte) + 3 + 2 + 2 = 9.
    int hi0 = score(base_hi, true), lo0 = score(base_lo, false);
    EXPECT_EQ(hi0, 9);
    EXPECT_EQ(lo0, 12);
    for (const Row &r : rows) {
        CartImage hi = base_hi, lo = base_lo;
        r.change(hi);
        r.change(lo);
        EXPECT_EQ(score(hi, true) - hi0, r.hi) << r.what;
        EXPECT_EQ(score(lo, false) - lo0, r.lo) << r.what;
    }

    // Size-dependent rows, and the 512-byte skip.
    CartImage big(0x20000, true, 0x20);
    std::memcpy(Memory.ROM, big.image.data(), big.image.size());
    big.at(0x27) = 0x0D;
    std::memcpy(Memory.ROM + 512, big.image.data(), big.image.size());
    Memory.ImageSize = 0x500000;
    EXPECT_EQ(CrvScoreHiROMHeader(Memory, true, 0), 9 + 3 + 4 - 1);
    CartImage lo(0x20000, false, 0x20);
    std::memcpy(Memory.ROM, lo.image.data(), lo.image.size());
    Memory.ImageSize = 0x1000001;
    EXPECT_EQ(CrvScoreLoROMHeader(Memory, false, 0), 12 - 2);
}

TEST_F(PrepareTest, EqualScoresGiveLowROM)
{
    // The same header bytes at both positions; map byte 0x01 gives high-ROM
    // its +2 and the size rule gives low-ROM the same.
    CartImage cart(0x20000, false, 0x01);
    cart.at(0x24) = 'X';
    std::memcpy(&cart.image[0xFFB0], &cart.image[0x7FB0], 0x50);
    std::memcpy(Memory.ROM, cart.image.data(), cart.image.size());
    Memory.ImageSize = 0x20000;
    ASSERT_EQ(CrvScoreHiROMHeader(Memory, false, 0), CrvScoreLoROMHeader(Memory, false, 0));
    ASSERT_TRUE(load(cart.image));
    EXPECT_EQ(Memory.IsLowROM, 1);
    EXPECT_EQ(Memory.IsHighROM, 0);
}

TEST_F(PrepareTest, MissedCopierHeaderIsRemovedWithAHint)
{
    // 0x80100 bytes: the size rule sees no header, but 500 of the first 512
    // bytes are zero and the header scores better 512 bytes in.
    CartImage cart(0x7FF00, false, 0x20);
    Bytes stored(512, 0);
    for (int i = 0; i < 12; i++)
        stored[i * 40] = 0x99;
    stored = corvid::test::operator+(stored, cart.image);
    ASSERT_TRUE(load(stored));
    EXPECT_TRUE(host.hasMessage(3, 22, "Try 'force no-header' option if the game doesn't work"));
    EXPECT_TRUE(romEquals(cart.image));
    EXPECT_EQ(Memory.ImageSize, 0x80000u);
    EXPECT_EQ(Memory.CopierHeaderCount, 0);

    // The same bytes with a real header found by size are left alone.
    Bytes headed(512, 0);
    headed = corvid::test::operator+(headed, CartImage(0x80000, false, 0x20).image);
    ASSERT_TRUE(load(headed));
    EXPECT_FALSE(host.hasMessage(3, 22, "Try 'force no-header' option if the game doesn't work"));
}

TEST_F(PrepareTest, InterleavedHighROMIsPutInOrder)
{
    // A 2 MB high-ROM game stored interleaved: its header shows up at the
    // low-ROM position with map byte 0x21.
    CartImage real(0x200000, true, 0x21);
    Bytes stored = Interleave(real.image, 32);
    ASSERT_EQ(stored[0x7FD5], 0x21);
    ASSERT_TRUE(load(stored));
    EXPECT_EQ(count(3, 5, kConverting), 1);
    EXPECT_EQ(count(3, 4, kLied), 0);
    EXPECT_EQ(Memory.IsHighROM, 1);
    EXPECT_TRUE(romEquals(real.image));
    EXPECT_STREQ(Memory.Title, "CORVID LOADER TEST");
}

TEST_F(PrepareTest, ContradictedConversionIsReadAgainUnconverted)
{
    // A low-ROM header that claims map byte 0x21; after the conversion a
    // stronger low-ROM header comes to the front, so the scores contradict
    // the high-ROM result and the file is read again without conversion.
    CartImage cart(0x200000, false, 0x21);
    CartImage decoy(0x10000, false, 0x20);
    std::memcpy(&cart.image[0x100000 + 0x7FB0], &decoy.image[0x7FB0], 0x50);
    ASSERT_TRUE(load(cart.image));
    EXPECT_EQ(count(3, 5, kConverting), 1);
    EXPECT_EQ(count(3, 4, kLied), 1);
    EXPECT_EQ(Memory.IsLowROM, 1);
    EXPECT_TRUE(romEquals(cart.image));
    EXPECT_EQ(CoreSettings.SkipInterleaveCheck, 0);
}

TEST_F(PrepareTest, DumpWithoutResetVectorsIsDeinterleavedSilently)
{
    CartImage real(0x100000, false, 0x20);
    // No stored position may show a reset vector in $8000-$FFFF.
    real.image[0xFFFD] = 0x10;
    real.image[0x1FFFD] = 0x10;
    // Nor 512 bytes further, where a missed copier header would put them.
    real.image[0x181FD] = 0x10;
    real.image[0x281FD] = 0x10;
    Bytes stored = Interleave(real.image, 16);
    ASSERT_LT(stored[0x7FFD], 0x80);
    ASSERT_LT(stored[0xFFFD], 0x80);
    ASSERT_TRUE(load(stored));
    EXPECT_TRUE(romEquals(real.image));
    EXPECT_EQ(count(3, 5, kConverting), 0);
    EXPECT_EQ(Memory.IsLowROM, 1);
}

TEST_F(PrepareTest, DeinterleaveBlockOrder)
{
    // Three units: output block 2k is input block 3 + k, 2k + 1 is input k;
    // a seventh block stays where it is.
    Bytes data(7 * 0x8000);
    for (uint32_t b = 0; b < 7; b++)
        std::memset(&data[b * 0x8000], int(b + 1), 0x8000);
    CrvDeinterleaveBlocks(data.data(), 3);
    const uint8_t expected[] = {4, 1, 5, 2, 6, 3, 7};
    for (uint32_t b = 0; b < 7; b++) {
        EXPECT_EQ(data[b * 0x8000], expected[b]) << b;
        EXPECT_EQ(data[b * 0x8000 + 0x7FFF], expected[b]) << b;
    }
}

TEST_F(PrepareTest, LargeImageLayouts)
{
    // A 6 MB extended high-ROM image with its header in the part at 4 MB.
    CartImage real(0x600000, true, 0x25, 0x400000);
    real.at(0x27) = 0x0D;
    ASSERT_TRUE(load(real.image));
    EXPECT_EQ(Memory.LargeLayout, 2);
    EXPECT_EQ(count(3, 5, kSwapped), 0);
    EXPECT_TRUE(romEquals(real.image));

    // The same data stored small part first.
    Bytes swapped(real.image.begin() + 0x400000, real.image.end());
    swapped.insert(swapped.end(), real.image.begin(), real.image.begin() + 0x400000);
    ASSERT_TRUE(load(swapped));
    EXPECT_EQ(Memory.LargeLayout, 3);
    EXPECT_EQ(count(3, 5, kSwapped), 1);
    EXPECT_TRUE(romEquals(real.image));

    // A Super FX image keeps the small layout.
    CartImage fx(0x600000, false, 0x20);
    fx.at(0x26) = 0x1A;
    ASSERT_TRUE(load(fx.image));
    EXPECT_EQ(Memory.LargeLayout, 0);
}

TEST_F(PrepareTest, ExtendedMapByteOnSmallImageChangesNothing)
{
    // Map byte 0x35 at the low-ROM position asks for the extended manner,
    // which needs a part beyond 4 MB: a 2 MB image is left as it is.
    for (uint8_t map : {0x25, 0x35}) {
        CartImage cart(0x200000, false, map);
        ASSERT_TRUE(load(cart.image));
        EXPECT_EQ(count(3, 5, kConverting), 0);
        EXPECT_EQ(count(3, 5, kSwapped), 0);
        EXPECT_TRUE(romEquals(cart.image));
        EXPECT_EQ(Memory.IsLowROM, 1);
    }
}

TEST_F(PrepareTest, InMemoryImagesArePreparedToo)
{
    CartImage real(0x100000, true, 0x21);
    ASSERT_TRUE(host.loadROMImage(Interleave(real.image, 16)));
    EXPECT_TRUE(romEquals(real.image));
    EXPECT_EQ(Memory.IsHighROM, 1);
}

}  // namespace
