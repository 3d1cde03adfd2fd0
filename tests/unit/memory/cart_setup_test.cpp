// Cartridge set-up: header reading, chip and DSP choice, checksums, video
// standard, title handling, game fixes and the information texts.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "bridge/core_settings.h"
#include "chips/chip_hooks.h"
#include "cpu/timing.h"
#include "harness.h"
#include "memory/cart.h"
#include "memory/map_builders.h"
#include "system/cartridge.h"

namespace {

// A small image with an internal header; offsets as the CPU shows them at
// $FFB0-$FFDF (high-ROM) or $7FB0-$7FDF (low-ROM).
struct Cart {
    std::vector<uint8_t> image;
    uint32_t header;

    // Filler of (i >> 9) ^ (i * 3) gives varied bytes, so checksums differ between images. The
    // 0x30 header bytes are then cleared and given a title, maker "01", a game code, a map byte
    // matching the ROM kind, ROM size code 8 and licensee byte 0x33.
    Cart(uint32_t size, bool high) : image(size, 0), header(high ? 0xFFB0 : 0x7FB0)
    {
        for (uint32_t i = 0; i < size; i++)
            image[i] = static_cast<uint8_t>((i >> 9) ^ (i * 3));
        std::memset(&image[header], 0, 0x30);
        title("TEST GAME");
        at(0x00) = '0';
        at(0x01) = '1';
        std::memcpy(&image[header + 0x02], "CRVT", 4);
        at(0x25) = high ? 0x21 : 0x20;
        at(0x27) = 0x08;
        at(0x2A) = 0x33;
        image[header + 0x4C] = 0x00;  // reset vector $8000
        image[header + 0x4D] = 0x80;
    }
    uint8_t &at(uint32_t offset) { return image[header + offset]; }
    Cart &title(const std::string &t)
    {
        std::memset(&image[header + 0x10], ' ', 21);
        std::memcpy(&image[header + 0x10], t.data(), t.size());
        return *this;
    }
    // Header checksum and complement that match the image.
    Cart &sign()
    {
        // Setting the checksum to 0xFFFF and the complement to 0 first makes the sum independent
        // of the final values. A checksum byte plus its complement is always 0xFF, so the four
        // bytes add to 0x1FE either way, as 0xFF + 0xFF + 0 + 0 do.
        at(0x2C) = 0xFF;
        at(0x2D) = 0xFF;
        at(0x2E) = 0;
        at(0x2F) = 0;
        uint32_t sum = 0;
        for (uint8_t b : image)
            sum += b;
        // Only the low 16 bits go in the header, and the complement is their bitwise inverse.
        sum &= 0xFFFF;
        at(0x2E) = static_cast<uint8_t>(sum);
        at(0x2F) = static_cast<uint8_t>(sum >> 8);
        at(0x2C) = static_cast<uint8_t>(~sum);
        at(0x2D) = static_cast<uint8_t>(~sum >> 8);
        return *this;
    }
};

class CartSetUpTest : public ::testing::Test {
protected:
    corvid::test::Host host;

    // Clears the multi-cart record and the large layout, so a case that sets them cannot change
    // the cases after it.
    void SetUp() override
    {
        Memory.MultiCart = {};
        Memory.LargeLayout = 0;
    }

    // Places the image and runs the set-up as the loader does.
    void SetUpCart(const Cart &cart, bool high)
    {
        // The whole image space is cleared so that bytes of a larger earlier image do not remain
        // past this one's size.
        std::memset(Memory.ROM, 0, kMaxImageSize);
        std::memcpy(Memory.ROM, cart.image.data(), cart.image.size());
        Memory.ImageSize = static_cast<uint32_t>(cart.image.size());
        Memory.IsHighROM = high;
        Memory.IsLowROM = !high;
        // Known starting values for the fill byte, OAM fix and text colour let the tests see
        // whether set-up changed them.
        SRAMFillByte = 0x60;
        HDMAOAMResetFix = 0;
        CoreSettings.InfoTextColor = 0xFFFF;
        CrvSetUpLoadedROM(Memory);
    }
};

struct DSPCase {
    uint8_t type, map;
    uint8_t licensee;
    bool high;
    uint32_t size;
    uint8_t dsp;
    int32_t map_type, boundary;
    CrvChipReadHandler read;
};

TEST_F(CartSetUpTest, DSPChoice)
{
    // DSP choice follows the type, map and licensee bytes and the size. With type 5 and map 0x30,
    // licensee 0xB2 gives DSP-3 where 0x33 gives DSP-1; type 3 with 0xB2 gives DSP-4, and map 0x20
    // gives DSP-2. For DSP-1 the size and ROM kind pick the map type: 512 KB gives 0, 2 MB gives
    // 1, and high-ROM gives 2.
    const DSPCase cases[] = {
        {5, 0x30, 0xB2, false, 0x80000, 3, 4, 0xC000, CrvReadDSP3},
        {5, 0x30, 0x33, false, 0x80000, 1, 0, 0xC000, CrvReadDSP1},
        {5, 0x30, 0x33, false, 0x200000, 1, 1, 0x4000, CrvReadDSP1},
        {5, 0x20, 0x33, false, 0x80000, 2, 3, 0x10000, CrvReadDSP2},
        {3, 0x30, 0xB2, false, 0x80000, 4, 5, 0xC000, CrvReadDSP4},
        {3, 0x31, 0x33, true, 0x80000, 1, 2, 0x7000, CrvReadDSP1},
    };
    for (const DSPCase &c : cases) {
        Cart cart(c.size, c.high);
        cart.at(0x26) = c.type;
        cart.at(0x25) = c.map;
        cart.at(0x2A) = c.licensee;
        SetUpCart(cart, c.high);
        EXPECT_EQ(CoreSettings.DSP, c.dsp) << int(c.type) << "/" << std::hex << int(c.map);
        EXPECT_EQ(DSPMapInfo.MapType, c.map_type);
        EXPECT_EQ(DSPMapInfo.Boundary, c.boundary);
        EXPECT_EQ(DSPReadHandler, c.read);
    }

    // The builder maps the chosen type: DSP-1 low-ROM over 1 MB at $60:0000.
    EXPECT_EQ(Memory.ReadBlockMap[CrvBlockOf(0x006000)], BlockEntry(BlkDSP));
    // An image with the default type byte yields no DSP and clears the read handler left by the
    // previous case.
    Cart plain(0x80000, false);
    SetUpCart(plain, false);
    EXPECT_EQ(CoreSettings.DSP, 0);
    EXPECT_EQ(DSPReadHandler, nullptr);
}

struct ChipCase {
    uint8_t type, map;
    bool high;
    uint8_t CoreSettingsRecord::*field;
    uint8_t value;
    const char *contents;
};

TEST_F(CartSetUpTest, ChipDetectionByTypeAndMapByte)
{
    // The same type byte can name different chips, depending on the map byte. Type 0xF5 with map
    // 0x30 gives Seta value 3 and "ST-018", while with high-ROM map 0x3A it gives SPC7110. Type
    // 0x02 has no chip and leaves SuperFX at 0.
    const ChipCase cases[] = {
        {0x13, 0x20, false, &CoreSettingsRecord::SuperFX, 1, "ROM+Super FX"},
        {0x1A, 0x30, false, &CoreSettingsRecord::SuperFX, 1, "ROM+RAM+Super FX"},
        {0x25, 0x30, false, &CoreSettingsRecord::OBC1, 1, "ROM+RAM+BAT+OBC1"},
        {0x35, 0x23, false, &CoreSettingsRecord::SA1, 1, "ROM+RAM+BAT+SA-1"},
        {0x43, 0x32, false, &CoreSettingsRecord::SDD1, 1, "ROM+S-DD1"},
        {0x55, 0x35, true, &CoreSettingsRecord::SRTC, 1, "ROM+RAM+BAT+S-RTC"},
        {0xF3, 0x20, false, &CoreSettingsRecord::C4, 1, "ROM+C4"},
        {0xF5, 0x30, false, &CoreSettingsRecord::Seta, 3, "ROM+RAM+BAT+ST-018"},
        {0xF5, 0x3A, true, &CoreSettingsRecord::SPC7110, 1, "ROM+RAM+BAT+SPC7110"},
        {0xF9, 0x3A, true, &CoreSettingsRecord::SPC7110RTC, 1, "ROM+SPC7110+RTC"},
        {0x02, 0x20, false, &CoreSettingsRecord::SuperFX, 0, "ROM+RAM+BAT"},
    };
    for (const ChipCase &c : cases) {
        Cart cart(0x100000, c.high);
        cart.at(0x26) = c.type;
        cart.at(0x25) = c.map;
        SetUpCart(cart, c.high);
        EXPECT_EQ(CoreSettings.*c.field, c.value) << std::hex << int(c.type) << int(c.map);
        EXPECT_STREQ(CrvGetCartridgeContentsText(Memory), c.contents);
    }
}

TEST_F(CartSetUpTest, SetaChipsForceBatteryRAMSizeCode2)
{
    // With type 0xF6 the ROM size byte picks the chip: 9 selects the ST011 handlers and Seta 2,
    // and 10 selects the ST010 handlers and Seta 1.
    for (uint8_t size_byte : {9, 10}) {
        Cart cart(0x100000, false);
        cart.at(0x26) = 0xF6;
        cart.at(0x25) = 0x30;
        cart.at(0x27) = size_byte;  // image byte 0x7FD7
        cart.at(0x28) = 5;
        SetUpCart(cart, false);
        bool st011 = size_byte == 9;
        EXPECT_EQ(CoreSettings.Seta, st011 ? 2 : 1);
        EXPECT_EQ(SetaReadHandler, st011 ? CrvReadST011 : CrvReadST010);
        EXPECT_EQ(SetaWriteHandler, st011 ? CrvWriteST011 : CrvWriteST010);
        // Header code 5 is overridden to 2, giving mask 0xFFF, a 4 KB window. The fill byte drops
        // to 0, and the $60:0000 block goes to the Seta DSP.
        EXPECT_EQ(Memory.SRAMSizeCode, 2);
        EXPECT_EQ(Memory.SRAMMask, 0xFFFu);
        EXPECT_EQ(SRAMFillByte, 0);
        EXPECT_EQ(Memory.ReadBlockMap[CrvBlockOf(0x600000)], BlockEntry(BlkSetaDSP));
    }
}

TEST_F(CartSetUpTest, SuperFXBatteryRAMSizeFromExtendedHeader)
{
    Cart cart(0x100000, false);
    cart.at(0x26) = 0x15;
    // Image byte 0x7FBD is header offset 0x0D, and it gives SRAM code 4 while the licensee byte is
    // 0x33. Once that byte is 0x01, the cases expect code 5 instead.
    cart.image[0x7FBD] = 4;
    SetUpCart(cart, false);
    EXPECT_EQ(Memory.SRAMSizeCode, 4);
    cart.at(0x2A) = 0x01;
    SetUpCart(cart, false);
    EXPECT_EQ(Memory.SRAMSizeCode, 5);
    // A 1 MB image in 32 KB banks: 0x100000 >> 15 = 32.
    EXPECT_EQ(SuperFXConfig.ROMBanks, 0x100000u >> 15);
}

struct RegionCase {
    uint8_t region;
    bool pal;
    const char *name;
};

TEST_F(CartSetUpTest, VideoStandardAndRegionName)
{
    CoreSettings.FrameTimePAL = 20000;
    CoreSettings.FrameTimeNTSC = 16639;
    // Region codes 2, 12 and 18 select PAL and the rest NTSC. Names stop at 13, so 14 to 19 read
    // "Unknown" whatever their video standard.
    const RegionCase cases[] = {
        {0, false, "Japan"},     {1, false, "USA and Canada"}, {2, true, "Oceania, Europe and Asia"},
        {12, true, "Indonesia"}, {13, false, "South Korea"},   {14, false, "Unknown"},
        {17, false, "Unknown"},  {18, true, "Unknown"},        {19, false, "Unknown"},
    };
    for (const RegionCase &c : cases) {
        Cart cart(0x80000, false);
        cart.at(0x29) = c.region;
        SetUpCart(cart, false);
        EXPECT_EQ(CoreSettings.PAL, c.pal ? 1 : 0) << int(c.region);
        EXPECT_EQ(Memory.FrameRate, c.pal ? 50 : 60);
        EXPECT_EQ(CoreSettings.FrameTime, c.pal ? 20000u : 16639u);
        // PAL gives 312 lines at 50 Hz and NTSC 262 at 60, with the frame times taken from the two
        // settings made above.
        EXPECT_EQ(Timings.V_Max, c.pal ? 312 : 262);
        EXPECT_STREQ(CrvGetRegionName(Memory), c.name);
    }
    // The one-shot overrides win over the header and hold for one set-up.
    Cart japan(0x80000, false);
    // Each override is cleared after the set-up that uses it.
    CoreSettings.ForcePAL = 1;
    SetUpCart(japan, false);
    EXPECT_EQ(CoreSettings.PAL, 1);
    EXPECT_EQ(CoreSettings.ForcePAL, 0);
    japan.at(0x29) = 2;
    CoreSettings.ForcePAL = 1;
    // With both overrides set, NTSC wins over both the PAL header and ForcePAL, and ForceNTSC is
    // cleared.
    CoreSettings.ForceNTSC = 1;
    SetUpCart(japan, false);
    EXPECT_EQ(CoreSettings.PAL, 0);
    EXPECT_EQ(CoreSettings.ForceNTSC, 0);

    // These timing values are expected after the last set-up here, for a title with no timing fix.
    EXPECT_EQ(Timings.H_Max, 1364);
    EXPECT_EQ(Timings.HDMAStart, 1106);
    EXPECT_EQ(Timings.RenderPos, 512);
    EXPECT_EQ(Timings.DMACPUSync, 18);
}

struct LicenseeCase {
    uint8_t byte_2a;
    char maker[2];
    int32_t code;
    const char *name;
};

TEST_F(CartSetUpTest, LicenseeFromOldAndNewStyleHeaders)
{
    // With licensee byte 0x33, the two maker characters are read as base-36 digits in either case:
    // "a4" gives 10 * 36 + 4 = 364, "ZZ" gives 35 * 36 + 35 = 1295, and a character outside 0-9
    // and A-Z gives -1. Any other byte is read as two hex digits in the same base, ignoring the
    // maker, so 0xA4 also gives 364 and 0x07 gives 7.
    const LicenseeCase cases[] = {
        {0x33, {'0', '1'}, 1, "Nintendo"}, {0x33, {'0', '*'}, -1, "Unknown"},
        {0x33, {'a', '4'}, 364, "Konami"}, {0x33, {'Z', 'Z'}, 35 * 36 + 35, "Unknown"},
        {0x01, {'x', 'x'}, 1, "Nintendo"}, {0xA4, {0, 0}, 364, "Konami"},
        {0x07, {0, 0}, 7, "Unknown"},      {0x00, {0, 0}, 0, "Unlicensed"},
    };
    for (const LicenseeCase &c : cases) {
        Cart cart(0x80000, false);
        cart.at(0x2A) = c.byte_2a;
        cart.at(0x00) = static_cast<uint8_t>(c.maker[0]);
        cart.at(0x01) = static_cast<uint8_t>(c.maker[1]);
        SetUpCart(cart, false);
        EXPECT_EQ(Memory.LicenseeCode, c.code) << std::hex << int(c.byte_2a);
        EXPECT_STREQ(CrvGetROMLicenseeName(Memory), c.name);
    }
}

TEST(LicenseeNames, TableLookups)
{
    // Codes with no table entry, including 7, 666 and the largest 32-bit value, give "Unknown",
    // while 0 gives "Unlicensed".
    EXPECT_STREQ(CrvGetLicenseeName(0), "Unlicensed");
    EXPECT_STREQ(CrvGetLicenseeName(1), "Nintendo");
    EXPECT_STREQ(CrvGetLicenseeName(7), "Unknown");
    EXPECT_STREQ(CrvGetLicenseeName(435), "Square");
    EXPECT_STREQ(CrvGetLicenseeName(665), "Yojigen");
    EXPECT_STREQ(CrvGetLicenseeName(666), "Unknown");
    EXPECT_STREQ(CrvGetLicenseeName(0xFFFFFFFFu), "Unknown");
}

struct TitleCase {
    const char *title;  // 21 header bytes (space padded by the fixture)
    uint8_t map;
    bool high;
    const char *expected;
};

TEST_F(CartSetUpTest, TitleTrimming)
{
    // The title can take a 22nd byte, the map byte at offset 0x25. After a full 21-character
    // title, high-ROM map 0x21 reads as '!'. Low-ROM map 0x20 is a space and is trimmed, and when
    // the 21st character is a space neither one is kept.
    const TitleCase cases[] = {
        {"ABCDEFGHIJKLMNOPQRSTU", 0x21, true, "ABCDEFGHIJKLMNOPQRSTU!"},
        {"ABCDEFGHIJKLMNOPQRSTU", 0x20, false, "ABCDEFGHIJKLMNOPQRSTU"},
        {"ABCDEFGHIJKLMNOPQRST ", 0x21, true, "ABCDEFGHIJKLMNOPQRST"},
        {"HELLO", 0x20, false, "HELLO"},
        {"", 0x20, false, ""},
    };
    for (const TitleCase &c : cases) {
        Cart cart(0x80000, c.high);
        cart.title(c.title);
        cart.at(0x25) = c.map;
        SetUpCart(cart, c.high);
        EXPECT_STREQ(Memory.Title, c.expected);
    }
}

TEST_F(CartSetUpTest, GameCodeIsSanitised)
{
    Cart cart(0x80000, false);
    // Image bytes 0x7FB2-0x7FB5 are header offsets 0x02-0x05. The control byte 0x01 and the high
    // byte 0xC5 both become '_'.
    cart.image[0x7FB2] = 'A';
    cart.image[0x7FB3] = 0x01;
    cart.image[0x7FB4] = 0xC5;
    cart.image[0x7FB5] = 'Z';
    SetUpCart(cart, false);
    EXPECT_STREQ(Memory.GameCode, "A__Z");
    // The prefix check sees the sanitised code, so "A_" matches.
    EXPECT_TRUE(CrvGameCodeStartsWith(Memory, "A_"));
    EXPECT_FALSE(CrvGameCodeStartsWith(Memory, "AACJ"));
}

TEST_F(CartSetUpTest, Checksums)
{
    // Power-of-two image with a matching header: good.
    Cart cart(0x100000, false);
    // Size code 0x0A states 1 KB << 10 = 1 MB, equal to the image, so the colour stays 0xFFFF.
    cart.at(0x27) = 0x0A;
    cart.sign();
    SetUpCart(cart, false);
    EXPECT_TRUE(CrvChecksumIsGood(Memory));
    EXPECT_EQ(CoreSettings.InfoTextColor, 0xFFFF);

    // 3 MB: the last megabyte counts twice; as SPC7110 the plain sum doubles.
    const uint32_t size = 0x300000;
    // The filler is written straight into the ROM buffer: a covers the first 2 MB and b the last 1
    // MB.
    for (uint32_t i = 0; i < size; i++)
        Memory.ROM[i] = static_cast<uint8_t>(i * 5 + (i >> 12));
    uint32_t a = 0, b = 0;
    for (uint32_t i = 0; i < 0x200000; i++)
        a += Memory.ROM[i];
    for (uint32_t i = 0x200000; i < size; i++)
        b += Memory.ROM[i];
    Memory.ImageSize = size;
    CoreSettings.BS = 0;
    CoreSettings.SPC7110 = 0;
    CrvComputeROMChecksum(Memory);
    // The 3 MB image is summed as 4 MB by counting its last megabyte twice, giving a + 2b. With
    // SPC7110 set, the plain sum is doubled instead.
    EXPECT_EQ(Memory.ComputedChecksum, (a + 2 * b) & 0xFFFF);
    CoreSettings.SPC7110 = 1;
    CrvComputeROMChecksum(Memory);
    EXPECT_EQ(Memory.ComputedChecksum, (2 * (a + b)) & 0xFFFF);
    CoreSettings.SPC7110 = 0;

    // Not a multiple of 32 KB: plain sum.
    Memory.ImageSize = 0x102000;
    // 0x102000 is not a multiple of 0x8000, so no mirroring is applied and the plain sum is
    // expected.
    uint32_t plain = 0;
    for (uint32_t i = 0; i < 0x102000; i++)
        plain += Memory.ROM[i];
    CrvComputeROMChecksum(Memory);
    EXPECT_EQ(Memory.ComputedChecksum, plain & 0xFFFF);

    uint32_t length = 0x180000;
    // Length 0x180000 is rounded up to the next power of two, 0x200000, and passed back through
    // the reference.
    CrvSumMirrored(Memory.ROM, length, 0x800000);
    EXPECT_EQ(length, 0x200000u);
}

TEST_F(CartSetUpTest, BadChecksumOrUnderstatedSizeTurnsTheTextYellow)
{
    Cart cart(0x100000, false);
    cart.sign();
    cart.at(0x27) = 0x09;  // states 4 Mbit for an 8 Mbit image
    cart.sign();
    SetUpCart(cart, false);
    // The checksum still agrees, so the understated size alone makes the colour 0xFFE0.
    EXPECT_TRUE(CrvChecksumIsGood(Memory));
    EXPECT_EQ(CoreSettings.InfoTextColor, 0xFFE0);

    cart.at(0x27) = 0x0A;
    cart.sign();
    // Flipping one byte after signing breaks the checksum.
    cart.image[0] ^= 0xFF;
    SetUpCart(cart, false);
    EXPECT_FALSE(CrvChecksumIsGood(Memory));
    EXPECT_EQ(CoreSettings.InfoTextColor, 0xFFE0);

    // Patch kind 2 gives colour 0xD6BF, which takes precedence over the bad-checksum colour.
    CoreSettings.AppliedPatchKind = 2;
    SetUpCart(cart, false);
    EXPECT_EQ(CoreSettings.InfoTextColor, 0xD6BF);
    CoreSettings.AppliedPatchKind = 0;
}

TEST_F(CartSetUpTest, CRCAndDigestCoverExactlyTheImage)
{
    // "123456789" is the standard CRC-32 check input, and its check value is 0xCBF43926. A match
    // shows that the CRC covers exactly these 9 bytes and none of the cleared bytes after them.
    const char digits[] = "123456789";
    std::memset(Memory.ROM, 0, 0x10000);
    std::memcpy(Memory.ROM, digits, 9);
    Memory.ImageSize = 9;
    Memory.IsHighROM = 0;
    Memory.IsLowROM = 1;
    CrvSetUpLoadedROM(Memory);
    EXPECT_EQ(Memory.ImageCRC32, 0xCBF43926u);
    static const uint8_t kDigest[32] = {0x15, 0xe2, 0xb0, 0xd3, 0xc3, 0x38, 0x91, 0xeb, 0xb0, 0xf1, 0xef,
                                        0x60, 0x9e, 0xc4, 0x19, 0x42, 0x0c, 0x20, 0xe3, 0x20, 0xce, 0x94,
                                        0xc6, 0x5f, 0xbc, 0x8c, 0x33, 0x12, 0x44, 0x8e, 0xb2, 0x25};
    EXPECT_EQ(0, std::memcmp(Memory.ImageSHA256, kDigest, 32));
}

TEST_F(CartSetUpTest, GameFixesMatchExactTitles)
{
    // Titles must match in full: "SUPER DRIFT OUT" sets the fill byte to 0, and "SUPER DRIFT OUTS"
    // gets no fix. The last two titles differ only in their final digit, and only the one ending
    // in 1 sets 0x6B.
    struct {
        const char *title;
        uint8_t fill;
        uint8_t oam_fix;
        int32_t render_pos;
        int32_t dma_sync;
    } cases[] = {
        {"SUPER DRIFT OUT", 0, 0, 512, 18},
        {"SUPER DRIFT OUTS", 0x60, 0, 512, 18},
        {"UNIRACERS 2", 0x60, 1, 512, 18},
        {"NHL '94", 0x60, 0, 32, 18},
        {"DERBY STALLION 98", 0x60, 0, 128, 18},
        {"BATTLE GRANDPRIX", 0x60, 0, 512, 20},
        {"ADVENTURES OF FRANKEN", 0x60, 0, 512, 18},  // only under PAL
        {"SFX \xC5\xB2\xC4\xB6\xDE\xDD\xC0\xDE\xD1\xD3\xC9\xB6\xDE\xC0\xD8 1", 0x6B, 0, 512, 18},
        {"SFX \xC5\xB2\xC4\xB6\xDE\xDD\xC0\xDE\xD1\xD3\xC9\xB6\xDE\xC0\xD8 2", 0x60, 0, 512, 18},
    };
    for (const auto &c : cases) {
        Cart cart(0x80000, false);
        cart.title(c.title);
        SetUpCart(cart, false);
        EXPECT_EQ(SRAMFillByte, c.fill) << c.title;
        EXPECT_EQ(HDMAOAMResetFix, c.oam_fix) << c.title;
        EXPECT_EQ(Timings.RenderPos, c.render_pos) << c.title;
        EXPECT_EQ(Timings.DMACPUSync, c.dma_sync) << c.title;
    }

    // With region 2 (PAL) this title sets RenderPos to 32, which it does not do under NTSC above.
    Cart franken(0x80000, false);
    franken.title("ADVENTURES OF FRANKEN");
    franken.at(0x29) = 2;
    SetUpCart(franken, false);
    EXPECT_EQ(Timings.RenderPos, 32);

    Cart uniracers(0x80000, false);
    uniracers.title("UNIRACERS");
    // SkipGameFixes keeps the OAM fix from being applied, so it stays at the 0 set by SetUpCart.
    CoreSettings.SkipGameFixes = 1;
    SetUpCart(uniracers, false);
    EXPECT_EQ(HDMAOAMResetFix, 0);
    CoreSettings.SkipGameFixes = 0;

    Cart circuit(0x80000, false);
    circuit.title("CIRCUIT USA");
    SetUpCart(circuit, false);
    EXPECT_EQ(Timings.APUSpeedup, 3);

    Cart hitomi(0x80000, false);
    hitomi.title("HITOMI3");
    // The header's SRAM code 3 is lowered to 1 for this title: mask 0x7FF, 2 KB, shown as 16 Kbit.
    hitomi.at(0x28) = 3;
    SetUpCart(hitomi, false);
    EXPECT_EQ(Memory.SRAMSizeCode, 1);
    EXPECT_EQ(Memory.SRAMMask, 0x7FFu);
    EXPECT_STREQ(CrvGetSRAMSizeText(Memory), "16 Kbit");
}

TEST_F(CartSetUpTest, TitleChoosesTheLayout)
{
    Cart ys(0x100000, false);
    ys.title("WANDERERS FROM YS");
    SetUpCart(ys, false);
    // For this title, low battery RAM is mapped at $F0:8000.
    EXPECT_EQ(Memory.ReadBlockMap[CrvBlockOf(0xF08000)], BlockEntry(BlkLowSRAM));

    Cart tcool(0x300000, false);
    tcool.title("SOUND NOVEL-TCOOL");
    SetUpCart(tcool, false);
    // The stored block pointer plus 0x8000 is expected to equal ROM + 0x200000, so $80:8000 reads
    // the image's third megabyte for this title.
    EXPECT_EQ(CrvEntryPointer(Memory.ReadBlockMap[CrvBlockOf(0x808000)]) + 0x8000, Memory.ROM + 0x200000);

    Cart sufami(0x300000, false);
    sufami.title("ADD-ON BASE CASSETE");
    SetUpCart(sufami, false);
    EXPECT_EQ(Memory.SRAMSizeCode, 5);
    // Here $60:8000 reaches the battery-RAM buffer, and the SRAM code is raised to 5.
    EXPECT_EQ(CrvEntryPointer(Memory.ReadBlockMap[CrvBlockOf(0x608000)]) + 0x8000, Memory.SRAM);
}

TEST_F(CartSetUpTest, SwappedExtendedLayoutReadsTheMovedHeader)
{
    // Layout 3 after the swap: the header lies in the part at 4 MB.
    Cart cart(0x600000, true);
    // The header at the usual 0xFFB0 is cleared so that only the copy at 0x40FFB0 can be read. Its
    // bytes give map 0x25, ROM size code 0x0D, SRAM code 3, region 2, licensee 1 and version 2.
    std::memset(&cart.image[0xFFB0], 0, 0x30);
    std::memcpy(&cart.image[0x40FFC0], "EXTENDED GAME        ", 21);
    cart.image[0x40FFD5] = 0x25;
    cart.image[0x40FFD7] = 0x0D;
    cart.image[0x40FFD8] = 0x03;
    cart.image[0x40FFD9] = 0x02;
    cart.image[0x40FFDA] = 0x01;
    cart.image[0x40FFDB] = 0x02;
    Memory.LargeLayout = 3;
    SetUpCart(cart, true);
    EXPECT_STREQ(Memory.Title, "EXTENDED GAME");
    EXPECT_EQ(Memory.SRAMSizeCode, 3);
    EXPECT_EQ(CoreSettings.PAL, 1);
    EXPECT_STREQ(CrvGetMapTypeName(Memory), "ExHiROM");
    // Version byte 2 is shown as "1.2", and region 2 as PAL.
    EXPECT_EQ(CrvGetROMInfoText().rfind("\"EXTENDED GAME\" (PAL) version 1.2\n", 0), 0u);
}

TEST_F(CartSetUpTest, OutsideSizesAreClamped)
{
    // A size from a netplay peer cannot reach past the image space, and a
    // battery-RAM code cannot make the bus index past the battery buffer.
    Cart cart(0x80000, false);
    // Code 12 would ask for 1 KB << 12 = 4 MB, but the mask is capped at the battery buffer size
    // minus one.
    cart.at(0x28) = 12;
    SetUpCart(cart, false);
    EXPECT_EQ(Memory.SRAMMask, static_cast<uint32_t>(Memory.SRAMBufferSize - 1));
    // Running set-up again with the largest 32-bit size cuts it to 0xC00000 bytes.
    Memory.ImageSize = 0xFFFFFFFFu;
    CrvSetUpLoadedROM(Memory);
    EXPECT_EQ(Memory.ImageSize, 0xC00000u);
}

TEST_F(CartSetUpTest, VRAMGuardFollowsItsSetting)
{
    Cart cart(0x80000, false);
    SetUpCart(cart, false);
    // The live flag is copied from its default at each set-up, so clearing the default clears it
    // on the next set-up.
    EXPECT_EQ(CoreSettings.BlockInvalidVRAMAccess, 1);
    CoreSettings.BlockInvalidVRAMAccessDefault = 0;
    SetUpCart(cart, false);
    EXPECT_EQ(CoreSettings.BlockInvalidVRAMAccess, 0);
}

TEST_F(CartSetUpTest, InformationTextLines)
{
    // A 256 KB image with type 0x02, size code 8 (256 KB = 2 Mbit), SRAM code 3 (8 KB = 64 Kbit)
    // and version byte 1. Loading it through the host runs the whole loader.
    Cart cart(0x40000, false);
    cart.at(0x26) = 0x02;
    cart.at(0x27) = 0x08;
    cart.at(0x28) = 0x03;
    cart.at(0x2B) = 0x01;
    cart.sign();
    ASSERT_TRUE(host.loadROMImage(cart.image));
    // The expected CRC is computed with zlib over the image bytes and written as eight lowercase
    // hex digits.
    uint32_t crc = static_cast<uint32_t>(crc32(0, cart.image.data(), static_cast<uInt>(cart.image.size())));
    char crc_text[16];
    std::snprintf(crc_text, sizeof crc_text, "%08x", crc);
    std::string expected = std::string("\"TEST GAME\" (NTSC) version 1.1\n") +
                           "ROM+RAM+BAT: LoROM: 2 Mbit, SRAM: 64 Kbit\n" + "ID: CRVT, CRC32: " + crc_text +
                           ", Checksum OK";
    EXPECT_EQ(CrvGetROMInfoText(), expected);
    // The same text also goes to the host as a message with the numbers 3 and 1.
    EXPECT_TRUE(host.hasMessage(3, 1, expected));

    // Fields changed after loading show up in the text, which is built on each call. Size code 6
    // reads "Corrupt", and patch kind 3 replaces the checksum verdict with "UPS patched".
    Memory.ImageCRC32 = 0xABCD;
    Memory.HeaderChecksum = 0;
    CoreSettings.AppliedPatchKind = 3;
    Memory.ROMSizeCode = 6;
    EXPECT_EQ(CrvGetROMInfoText().substr(CrvGetROMInfoText().find('\n') + 1),
              "ROM+RAM+BAT: LoROM: Corrupt, SRAM: 64 Kbit\nID: CRVT, CRC32: 0000abcd, UPS patched");
    CoreSettings.AppliedPatchKind = 0;
    // Multi-cart kind 4 shows the size as "N/A" and reports the checksum as invalid.
    Memory.MultiCart.Kind = 4;
    EXPECT_NE(CrvGetROMInfoText().find(": N/A, SRAM"), std::string::npos);
    EXPECT_NE(CrvGetROMInfoText().find(", Invalid Checksum"), std::string::npos);
    Memory.MultiCart.Kind = 0;
}

TEST_F(CartSetUpTest, ShortTexts)
{
    // Code 17 is out of range and reads "Corrupt"; code 3 with its mask reads 64 Kbit.
    Memory.SRAMSizeCode = 17;
    EXPECT_STREQ(CrvGetSRAMSizeText(Memory), "Corrupt");
    Memory.SRAMSizeCode = 3;
    Memory.SRAMMask = 0x1FFF;
    EXPECT_STREQ(CrvGetSRAMSizeText(Memory), "64 Kbit");

    // Resetting CoreSettings clears the chip flags of earlier cases, so the text lists only what
    // is set. Type 0x05 gives "ROM+RAM+BAT", and DSP-1 and MSU-1 are appended to it.
    CoreSettings = {};
    Memory.CartridgeType = 0x05;
    CoreSettings.DSP = 1;
    CoreSettings.MSU1 = 1;
    EXPECT_STREQ(CrvGetCartridgeContentsText(Memory), "ROM+RAM+BAT+DSP-1+MSU-1");
    CoreSettings = {};
    Memory.CartridgeType = 0x00;
    EXPECT_STREQ(CrvGetCartridgeContentsText(Memory), "ROM");
    CoreSettings.BS = 1;
    EXPECT_STREQ(CrvGetCartridgeContentsText(Memory), "ROM+BS");

    // With LargeLayout 0 a high-ROM image is named plain HiROM. The extended name appeared above
    // only under large layout 3.
    Memory.IsHighROM = 0;
    EXPECT_STREQ(CrvGetMapTypeName(Memory), "LoROM");
    Memory.IsHighROM = 1;
    Memory.LargeLayout = 0;
    EXPECT_STREQ(CrvGetMapTypeName(Memory), "HiROM");
}

}  // namespace

namespace {

TEST_F(CartSetUpTest, SatellaviewHeaderAndChecksum)
{
    // The BS-X code decides that an image is a BS cartridge; here the flags
    // are set by hand to read its header and sum it as set-up does.
    Cart cart(0x100000, false);
    // A BS header keeps only the first 16 title bytes and pads the rest with spaces. Offset 0x28
    // is read as its map byte (0x30), and the cases expect ROM code 10, SRAM code 5, type 0xE5 and
    // region 0.
    cart.title("BS GAME TITLE 16CHARS");
    cart.at(0x28) = 0x30;
    cart.at(0x29) = 0x00;
    std::memcpy(Memory.ROM, cart.image.data(), cart.image.size());
    Memory.ImageSize = 0x100000;
    Memory.IsHighROM = 0;
    CoreSettings.BS = 1;
    CoreSettings.BSXBaseUnit = 0;
    CrvParseROMHeader(Memory, Memory.ROM + 0x7FB0);
    EXPECT_STREQ(Memory.Title, "BS GAME TITLE 16      ");
    EXPECT_EQ(Memory.ROMSizeCode, 10);
    EXPECT_EQ(Memory.SRAMSizeCode, 5);
    EXPECT_EQ(Memory.MapByte, 0x30);
    EXPECT_EQ(Memory.CartridgeType, 0xE5);
    EXPECT_EQ(Memory.RegionCode, 0);

    // The expected sum leaves out the 0x30 header bytes at 0x7FB0-0x7FDF.
    uint32_t sum = 0;
    for (uint32_t i = 0; i < 0x100000; i++)
        sum += (i >= 0x7FB0 && i < 0x7FE0) ? 0 : Memory.ROM[i];
    CrvComputeROMChecksum(Memory);
    EXPECT_EQ(Memory.ComputedChecksum, sum & 0xFFFF);
    EXPECT_STREQ(CrvGetCartridgeContentsText(Memory), "ROM+RAM+BAT+BS");
    // Cleared so that later tests do not start with a BS cartridge.
    CoreSettings.BS = 0;
}

}  // namespace
