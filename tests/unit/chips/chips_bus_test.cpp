// The chips on a whole cartridge: synthetic images with the chips' header
// keys, loaded and set up as the frontend does, then driven through the
// main bus: S-DD1 and SPC7110 decompression by DMA into work RAM, the
// SPC7110's data-ROM banks and port, and an image too small to be one.
#include <gtest/gtest.h>

#include <vector>

#include "../memory/cart_images.h"
#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "chips/spc7110.h"
#include "harness.h"
#include "memory/bus.h"
#include "memory/memmap.h"

namespace {

using Bytes = std::vector<uint8_t>;
using corvid::test::CartImage;

void Poke(uint32_t address, uint8_t value) { CrvWriteBusByte(value, address); }

// Channel 0 to the work-RAM port at $7E:0100: control, A address, count.
void RunDMAToWorkRAM(uint8_t control, uint32_t a, uint16_t count)
{
    Poke(0x2181, 0x00);
    Poke(0x2182, 0x01);
    Poke(0x2183, 0x00);
    Poke(0x4300, control);
    Poke(0x4301, 0x80);
    Poke(0x4302, a & 0xFF);
    Poke(0x4303, (a >> 8) & 0xFF);
    Poke(0x4304, (a >> 16) & 0xFF);
    Poke(0x4305, count & 0xFF);
    Poke(0x4306, count >> 8);
    Poke(0x420B, 0x01);
}

Bytes WorkRAM(uint32_t at, size_t n) { return Bytes(Memory.WorkRAM + at, Memory.WorkRAM + at + n); }

TEST(ChipCartridges, SDD1DecompressesWhileTheDMAReads)
{
    corvid::test::Host host;
    CartImage cart(0x200000, false, 0x32);
    cart.at(0x26) = 0x43;
    // A stream of all-ones codes (mode 0, context type 0) in megabyte 1.
    cart.image[0x108000] = 0x0F;
    for (uint32_t i = 1; i < 0x1000; i++)
        cart.image[0x108000 + i] = 0xFF;
    ASSERT_TRUE(host.loadROMImage(cart.image));
    ASSERT_EQ(CoreSettings.SDD1, 1);
    EXPECT_EQ(CrvReadBusByte(0xD08000), 0x0F);  // $D0-$DF show megabyte 1

    Poke(0x4801, 0x01);
    RunDMAToWorkRAM(0x08, 0xD08000, 16);  // fixed A address
    EXPECT_EQ(WorkRAM(0x100, 16),
              (Bytes{0xC5, 0xC5, 0xFE, 0xFE, 0xC5, 0xC5, 0x44, 0x44, 0x25, 0x25, 0x89, 0x89, 0x0C, 0x0C, 0xBD, 0xBD}));
    EXPECT_EQ(Memory.RegisterFile[0x4801], 0);

    // Megabyte 1 moved to $C0-$CF.
    Poke(0x4804, 0x01);
    EXPECT_EQ(CrvReadBusByte(0xC08000), 0x0F);
}

TEST(ChipCartridges, SPC7110DecompressesThroughTheDataPort)
{
    corvid::test::Host host;
    CartImage cart(0x300000, true, 0x3A);
    cart.at(0x26) = 0xF5;
    // Directory entry 0 at data offset $1000: mode 0, data at $002000.
    uint8_t *data = cart.image.data() + kSPC7110DataROMStart;
    data[0x1000] = 0;
    data[0x1001] = 0x00;
    data[0x1002] = 0x20;
    data[0x1003] = 0x00;
    ASSERT_TRUE(host.loadROMImage(cart.image));
    ASSERT_EQ(CoreSettings.SPC7110, 1);

    // The decoder's own answer for the same stream.
    SPC7110Decoder.init(0, 0x2000, 0);
    Bytes expected;
    for (int i = 0; i < 48; i++)
        expected.push_back(SPC7110Decoder.read());
    SPC7110Decoder.stop();

    Poke(0x4801, 0x00);
    Poke(0x4802, 0x10);
    Poke(0x4803, 0x00);
    Poke(0x4804, 0x00);
    Poke(0x4805, 0x00);
    Poke(0x4809, 0x30);
    Poke(0x480A, 0x00);
    Poke(0x4806, 0x00);
    EXPECT_EQ(CrvReadBusByte(0x00480C), 0x80);
    RunDMAToWorkRAM(0x00, 0x004800, 32);
    EXPECT_EQ(WorkRAM(0x100, 32), Bytes(expected.begin(), expected.begin() + 32));
    EXPECT_EQ(CrvReadBusByte(0x004809), 0x10);  // 48 - 32 left
    // Bank $50 is the data port too.
    EXPECT_EQ(CrvReadBusByte(0x50ABCD), expected[32]);
    EXPECT_EQ(CrvReadBusByte(0x004800), expected[33]);

    // $D0-$FF: data-ROM slices; $4810: the data-ROM port.
    EXPECT_EQ(CrvReadBusByte(0xD01001), data[0x1001 + 0x000000]);
    Poke(0x4831, 0x01);
    EXPECT_EQ(CrvReadBusByte(0xD00123), cart.image[0x200123]);
    Poke(0x4811, 0x02);
    Poke(0x4812, 0x10);
    Poke(0x4813, 0x00);
    Poke(0x4818, 0x00);
    EXPECT_EQ(CrvReadBusByte(0x004810), data[0x1002]);
    EXPECT_EQ(CrvReadBusByte(0x004810), data[0x1003]);
}

TEST(ChipCartridges, SPC7110ImageWithoutDataROMIsRefused)
{
    corvid::test::Host host;
    CartImage cart(0x100000, true, 0x3A);
    cart.at(0x26) = 0xF9;
    EXPECT_FALSE(host.loadROMImage(cart.image));
    EXPECT_TRUE(
        host.hasMessage(MsgTypeError, 1, "This SPC7110 cartridge image is too small: its data ROM starts at 1 MB."));
}

}  // namespace
