// Two-cartridge loads: Sufami Turbo with its BIOS and up to two games,
// Satellaview-ready cartridges with a memory pack, and the refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "cart_images.h"
#include "harness.h"
#include "memory/memmap.h"
#include "memory/multicart.h"
#include "patch_fixtures.h"
#include "system/cartridge.h"

namespace {

using corvid::test::Bytes;
using corvid::test::CartImage;
using corvid::test::WriteFile;

// Builds an image filled with mark and carrying the two identifying strings at offsets 0 and 16; a
// BIOS also gets the 0x50 header bytes from 0x7FB0 up to 0x8000, copied from a CartImage with the
// title below, so it carries a cartridge header as well.
Bytes SufamiImage(uint32_t size, bool bios, uint8_t mark)
{
    Bytes b(size, mark);
    std::memcpy(b.data(), "BANDAI SFC-ADX", 14);
    std::memcpy(b.data() + 16, bios ? "SFC-ADX BACKUP" : "SFC-ADX GAME  ", 14);
    if (bios) {
        CartImage header(0x10000, false, 0x20);
        header.title("ADD-ON BASE CASSETE");
        std::memcpy(&b[0x7FB0], &header.image[0x7FB0], 0x50);
    }
    return b;
}

// SetUp writes a fresh BIOS into the temporary directory before every test, so a test that deletes
// or truncates STBIOS.bin does not affect the others.
class MultiCartTest : public ::testing::Test {
protected:
    corvid::test::Host host;
    Bytes bios = SufamiImage(0x40000, true, 0xB1);

    void SetUp() override { WriteFile(host.tempDir() / "STBIOS.bin", bios); }

    std::string put(const std::string &name, const Bytes &data)
    {
        WriteFile(host.tempDir() / name, data);
        return (host.tempDir() / name).string();
    }
    // Messages are cleared first so that hasMessage sees only what this load reported.
    bool load(const std::string &a, const std::string &b)
    {
        host.clearMessages();
        return CrvLoadMultiCartFiles(Memory, a.c_str(), b.c_str());
    }
    // Compares expected against the loaded ROM starting at byte offset at.
    bool romEquals(const Bytes &expected, uint32_t at) const
    {
        return std::memcmp(Memory.ROM + at, expected.data(), expected.size()) == 0;
    }
};

TEST_F(MultiCartTest, SufamiTurboSlots)
{
    // Both slots empty: the BIOS alone.
    ASSERT_TRUE(load("", ""));
    EXPECT_EQ(Memory.MultiCart.Kind, 4);
    EXPECT_EQ(Memory.ImageSize, 0x40000u);
    EXPECT_EQ(Memory.ROMPath, (host.tempDir() / "STBIOS.bin").string());
    EXPECT_TRUE(romEquals(bios, 0));

    // A game in slot A lands behind the BIOS with 16 KB of battery RAM.
    Bytes game_a = SufamiImage(0x80000, false, 0xA1), game_b = SufamiImage(0x100000, false, 0xB2);
    std::string a = put("a.st", game_a);
    ASSERT_TRUE(load(a, ""));
    // Slot A starts at 0x40000, directly after the 256 KB BIOS, and the BIOS bytes stay in front
    // of it.
    EXPECT_EQ(Memory.MultiCart.OffsetA, 0x40000u);
    EXPECT_TRUE(romEquals(game_a, 0x40000));
    EXPECT_TRUE(romEquals(bios, 0));
    EXPECT_EQ(Memory.MultiCart.SRAMSizeCodeA, 4);
    EXPECT_EQ(Memory.SRAMSizeCode, 4);
    // Size code 4 gives a 16 KB window, hence the mask 0x3FFF.
    EXPECT_EQ(Memory.SRAMMask, 0x3FFFu);
    EXPECT_EQ(Memory.ROMPath, a);
    EXPECT_EQ(CoreSettings.InfoTextColor, 0x043F);

    // Two games; then a slot-B file that is no Sufami Turbo game is dropped.
    ASSERT_TRUE(load(a, put("b.st", game_b)));
    EXPECT_EQ(Memory.MultiCart.SizeB, 0x100000);
    EXPECT_EQ(Memory.MultiCart.SRAMSizeCodeB, 4);
    // Slot B's battery RAM starts 0x10000 bytes into SRAM, and its game is placed at ROM offset
    // 0x400000.
    EXPECT_EQ(Memory.MultiCart.SRAMB, Memory.SRAM + 0x10000);
    EXPECT_TRUE(romEquals(game_b, 0x400000));
    ASSERT_TRUE(load(a, put("big.st", Bytes(0x180000, 0x42))));
    EXPECT_EQ(Memory.MultiCart.SizeB, 0);
    // Slot B alone.
    ASSERT_TRUE(load("", put("b.st", game_b)));
    EXPECT_EQ(Memory.MultiCart.SizeA, 0);
    // With slot A empty, ROMPath names the slot B file rather than the BIOS.
    EXPECT_EQ(Memory.ROMPath, (host.tempDir() / "b.st").string());
}

TEST_F(MultiCartTest, RefusedPairsKeepTheRunningCartridge)
{
    CartImage running(0x80000, false, 0x20);
    ASSERT_TRUE(host.loadROM(put("running.sfc", running.image)));
    // A snapshot of the whole ROM buffer; every refused load below must leave it, ROMPath and Kind
    // exactly as the running cartridge left them.
    Bytes before(Memory.ROM, Memory.ROM + kMaxImageSize);
    Bytes game = SufamiImage(0x80000, false, 0xA1);

    // The large-a case holds 0x400400 bytes, which runs past 0x400000, the offset where a slot B
    // game is placed.
    struct Case {
        std::string a, b;
        std::string message;
        std::function<void()> prepare;
    } cases[] = {
        {put("plain.sfc", CartImage(0x80000, false, 0x20).image), "",
         "These cartridges do not make a pair: neither a Sufami Turbo nor a Satellaview cartridge.", [] {}},
        {"", put("huge.bin", Bytes(0x800400, 1)), "The slot B file is too large.", [] {}},
        {put("large-a.sfc", Bytes(0x400400, 2)), put("b.st", game), "The slot A file is too large to pair with slot B.",
         [] {}},
        {put("a.st", game), "",
         "Cannot open the Sufami Turbo BIOS " + (host.tempDir() / "STBIOS.bin").string() + ": not found.",
         [&] { std::filesystem::remove(host.tempDir() / "STBIOS.bin"); }},
        {put("a.st", game), "", "STBIOS.bin is not a Sufami Turbo BIOS.",
         [&] { WriteFile(host.tempDir() / "STBIOS.bin", Bytes(bios.begin(), bios.end() - 1)); }},
        {std::string(300, 'x'), "", "The cartridge file path is too long.", [] {}},
    };
    for (Case &c : cases) {
        // The cases run in order, so the case that rewrites STBIOS.bin one byte short also puts a
        // file back after the previous case deleted it.
        c.prepare();
        EXPECT_FALSE(load(c.a, c.b)) << c.a << " " << c.b;
        EXPECT_TRUE(host.hasMessage(4, 1, c.message)) << c.message;
        EXPECT_TRUE(std::memcmp(Memory.ROM, before.data(), before.size()) == 0) << c.a;
        EXPECT_EQ(Memory.ROMPath, (host.tempDir() / "running.sfc").string());
        EXPECT_EQ(Memory.MultiCart.Kind, 0);
    }
}

TEST_F(MultiCartTest, SatellaviewReadyCartridgeGetsAnErasedPack)
{
    // With game code ZABJ and the value 3 at offset 0x28, the cartridge loads as kind 3, and that
    // byte becomes slot A's SRAM size code with mask 0x1FFF.
    CartImage cart(0x100000, false, 0x20);
    std::memcpy(&cart.at(0x02), "ZABJ", 4);
    cart.at(0x28) = 3;
    std::string a = put("bs.sfc", cart.image);
    ASSERT_TRUE(load(a, ""));
    EXPECT_EQ(Memory.MultiCart.Kind, 3);
    // With slot B empty, a 1 MB pack of erased 0xFF bytes sits directly after the 1 MB cartridge,
    // at 0x100000.
    EXPECT_EQ(Memory.MultiCart.OffsetB, 0x100000u);
    EXPECT_EQ(Memory.MultiCart.SizeB, 0x100000);
    EXPECT_EQ(Memory.MultiCart.SRAMSizeCodeA, 3);
    EXPECT_EQ(Memory.MultiCart.SRAMMaskA, 0x1FFFu);
    EXPECT_TRUE(romEquals(Bytes(0x100000, 0xFF), 0x100000));

    std::string pack = (host.tempDir() / "pack.bs").string();
    // Saving writes that erased pack out unchanged.
    ASSERT_TRUE(CrvSaveMemoryPack(Memory, pack.c_str()));
    EXPECT_EQ(corvid::test::ReadFile(pack), Bytes(0x100000, 0xFF));

    // With a pack file in slot B, the pack is that file.
    Bytes pack_b(0x100000, 0x3C);
    ASSERT_TRUE(load(a, put("pack_b.bs", pack_b)));
    // A pack file given in slot B is placed at 0x400000 instead.
    EXPECT_EQ(Memory.MultiCart.OffsetB, 0x400000u);
    EXPECT_TRUE(romEquals(pack_b, 0x400000));

    // Game codes of the SA-1 pack cartridges give kind 5.
    std::memcpy(&cart.at(0x02), "ZBPJ", 4);
    ASSERT_TRUE(load(put("sa1.sfc", cart.image), ""));
    EXPECT_EQ(Memory.MultiCart.Kind, 5);

    // A plain cartridge has no pack to save.
    ASSERT_TRUE(host.loadROM(put("plain.sfc", CartImage(0x80000, false, 0x20).image)));
    // Saving fails for a cartridge that has no pack.
    EXPECT_FALSE(CrvSaveMemoryPack(Memory, pack.c_str()));
}

TEST_F(MultiCartTest, AMemoryPackThatCannotBeReadIsNotWrittenOver)
{
    CartImage cart(0x100000, false, 0x20);
    std::memcpy(&cart.at(0x02), "ZABJ", 4);
    std::string a = put("bs.sfc", cart.image);
    std::filesystem::path pack = host.tempDir() / "pack.bs";
    // The link names itself, so opening it fails with too many levels of symbolic links.
    std::filesystem::create_symlink("pack.bs", pack);

    // The cartridge starts with an erased pack; the file is named as unread.
    ASSERT_TRUE(load(a, pack.string()));
    EXPECT_EQ(Memory.MultiCart.Kind, 3);
    EXPECT_TRUE(
        host.hasMessage(4, 1, "Cannot open the ROM file " + pack.string() + ": Too many levels of symbolic links."));
    host.clearMessages();
    // Because the pack could not be read, saving refuses, and afterwards the link still exists and
    // still names the same target.
    EXPECT_FALSE(CrvSaveMemoryPack(Memory, pack.c_str()));
    EXPECT_TRUE(host.hasMessage(
        4, 1, "The memory pack " + pack.string() + " was not saved: it could not be read, so it is kept as it is."));
    EXPECT_TRUE(std::filesystem::is_symlink(pack));
    EXPECT_EQ(std::filesystem::read_symlink(pack), "pack.bs");
}

}  // namespace
