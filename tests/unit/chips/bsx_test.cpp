// The BS-X base unit through the bus of a cartridge loaded by the real
// set-up: recognising the BIOS and memory packs, the BIOS file, the map the
// MMC registers build, the flash commands and the "BSX" block.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../memory/cart_images.h"
#include "../memory/patch_fixtures.h"
#include "../snapshot/snapshot_fixture.h"
#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "chips/bsx.h"
#include "chips/chip_hooks.h"
#include "cpu/cpu_state.h"
#include "harness.h"
#include "memory/bus.h"
#include "memory/cart_filenames.h"
#include "memory/memmap.h"
#include "memory/multicart.h"
#include "system/cartridge.h"
#include "system/system.h"

namespace {

using corvid::test::Bytes;
using corvid::test::CartImage;
using corvid::test::WriteFile;

// Reads go through the main bus decode, so they see whatever the BS-X map and MMC registers
// currently select rather than a raw buffer.
uint8_t Read(uint32_t a) { return CrvReadBusByte(a); }
// CrvWriteBusByte takes the value first and the address second; this wrapper puts the address
// first, like Read.
void Write(uint32_t a, uint8_t v) { CrvWriteBusByte(v, a); }
// Once a BS-X cartridge is loaded, the memory pack's flash is the ROM buffer, so flash offsets
// index Memory.ROM directly.
uint8_t *Flash() { return Memory.ROM; }

// A 1 MB low-ROM image with map byte 0x20 and the BIOS title. RecognisesTheBIOSAndMemoryPacks
// expects both BS and BSXBaseUnit to be set for it, while the same image without the title is a
// plain cartridge.
Bytes BIOSImage()
{
    CartImage bios(0x100000, false, 0x20);
    bios.title("Satellaview BS-X");
    return bios.image;
}

// A memory pack image: its header passes the pack tests at the chosen place.
CartImage PackImage(bool high)
{
    // The bytes written through at() sit at the header place chosen by high.
    // RecognisesTheBIOSAndMemoryPacks shows both layouts are taken as BS packs.
    CartImage pack(0x100000, high, 0x80);
    pack.at(0x26) = 0x10;
    pack.at(0x27) = 0x00;
    pack.at(0x28) = 0x20;
    // PackHeaderAndBIOSBuffer expects Memory.ROM[0x7FD0] to be 0x03 after loading, so the set-up
    // shifts 0x0C right past its two clear low bits: 0x0C >> 2 = 0x03.
    pack.at(0x20) = 0x0C;  // an even block-allocation byte, stored shifted
    return pack;
}

// A short BIOS file, accepted because it carries the title.
Bytes BIOSFile(uint8_t mark)
{
    // Every byte is mark, so a test can tell which file was loaded from any BIOS byte. At 32 KB
    // the file is short, and PackHeaderAndBIOSBuffer shows the BIOS buffer past it reads as zero.
    Bytes b(0x8000, mark);
    // The literal is 16 title characters plus 5 spaces, copied as 21 bytes without its terminator.
    std::memcpy(&b[0x7FC0], "Satellaview BS-X     ", 21);
    return b;
}

// Stages a value and applies the staged registers.
void Apply(uint32_t reg, uint8_t v)
{
    // The bank number selects the MMC register: register n lives at $n:5000, so Apply(12, 0x80)
    // stages $0C:5000.
    Write((reg << 16) | 0x5000, v);
    // Writing 0x80 to register 14 commits everything staged, not just reg.
    // MapIsRebuiltOnlyWhenStagedValuesChanged shows the map is rebuilt only when some staged value
    // differs from the applied one.
    Write(0x0E5000, 0x80);
}

TEST(BSXSetUp, RecognisesTheBIOSAndMemoryPacks)
{
    const struct {
        const char *name;
        Bytes image;
        bool bs, base_unit, high, low;
    } cases[] = {
        {"BIOS", BIOSImage(), true, true, false, true},
        {"low pack", PackImage(false).image, true, false, false, true},
        {"high pack", PackImage(true).image, true, false, true, false},
        {"plain cartridge", CartImage(0x100000, false, 0x20).image, false, false, false, true},
    };
    // Each case gets a fresh Host and a BIOS file in its folder, so only the image's header
    // decides the flags. The plain cartridge shows the file alone does not make a cartridge BS.
    for (const auto &c : cases) {
        corvid::test::Host host;
        WriteFile(host.tempDir() / "BS-X.bin", BIOSFile(0x11));
        ASSERT_TRUE(host.loadROMImage(c.image)) << c.name;
        EXPECT_EQ(CoreSettings.BS, c.bs) << c.name;
        EXPECT_EQ(CoreSettings.BSXBaseUnit, c.base_unit) << c.name;
        EXPECT_EQ(Memory.IsHighROM, c.high) << c.name;
        EXPECT_EQ(Memory.IsLowROM, c.low) << c.name;
    }
}

TEST(BSXSetUp, PackHeaderAndBIOSBuffer)
{
    corvid::test::Host host;
    WriteFile(host.tempDir() / "BS-X.bin", BIOSFile(0x11));
    // With BootBSXFirst a loaded pack also pulls in the BIOS file and boots it. That sets bootup
    // and maps the file at $00:8000.
    CoreSettings.BootBSXFirst = 1;
    CartImage pack = PackImage(false);
    ASSERT_TRUE(host.loadROMImage(pack.image));
    EXPECT_EQ(Memory.ROM[0x7FD0], 0x03) << "0x0C shifted down to its lowest set bit";
    EXPECT_EQ(BSX.bootup, 1);
    EXPECT_EQ(Memory.BIOSImage[0], 0x11);
    EXPECT_EQ(Read(0x008000), 0x11) << "the reset maps the BIOS at $00:8000";
    // $80:FFC0 reaches BIOS offset 0x7FC0, where BIOSFile put the title's first letter.
    EXPECT_EQ(Read(0x80FFC0), 'S');
    EXPECT_EQ(Read(0x018000), 0x00) << "past the short file the buffer is empty";
    EXPECT_EQ(Read(0xC07FD0), 0x03) << "the pack itself is the flash";
    // Message id 40 is the BIOS warning that BIOSFallbacksAndRefusals checks for; none may appear
    // when the file loads.
    for (const auto &m : host.messages())
        EXPECT_NE(m.id, 40) << m.text;
}

TEST(BSXSetUp, FirmwareIsFoundInTheBIOSFolderLikeTheSufamiBIOS)
{
    corvid::test::Host host;
    std::filesystem::path firmware = host.tempDir() / "firmware";
    // The BIOS folder is redirected to a subfolder. The mixed-case file names show that the lookup
    // ignores case, and CrvFirmwarePath reports the name as it is on disk.
    host.setDirectory(DirBIOS, firmware);
    WriteFile(firmware / "bs-x.BIN", BIOSFile(0x22));
    // A 256 KB Sufami Turbo BIOS image: its two header strings, with every other byte 0xB1.
    Bytes sufami(0x40000, 0xB1);
    std::memcpy(sufami.data(), "BANDAI SFC-ADX", 14);
    std::memcpy(sufami.data() + 16, "SFC-ADX BACKUP", 14);
    WriteFile(firmware / "Stbios.Bin", sufami);

    ASSERT_TRUE(host.loadROMImage(PackImage(true).image));
    EXPECT_EQ(Memory.BIOSImage[0x100], 0x22);
    EXPECT_EQ(CrvFirmwarePath("BS-X", ".bin"), (firmware / "bs-x.BIN").string());
    EXPECT_EQ(CrvFirmwarePath("STBIOS", ".bin"), (firmware / "Stbios.Bin").string());

    Bytes game(0x80000, 0x5A);
    std::memcpy(game.data(), "BANDAI SFC-ADX", 14);
    std::memcpy(game.data() + 16, "SFC-ADX GAME  ", 14);
    WriteFile(host.tempDir() / "game.st", game);
    // A Sufami Turbo game loaded as a multicart (Kind 4) must find its BIOS in the same redirected
    // folder, copied to the start of ROM.
    ASSERT_TRUE(CrvLoadMultiCartFiles(Memory, (host.tempDir() / "game.st").c_str(), ""));
    EXPECT_EQ(Memory.MultiCart.Kind, 4);
    EXPECT_EQ(Memory.ROM[0x100], 0xB1) << "the Sufami Turbo BIOS from the same folder";
}

TEST(BSXSetUp, BIOSFallbacksAndRefusals)
{
    const struct {
        const char *name;
        const char *file;  // written to the BIOS folder, or none
        Bytes data;
        bool loaded;
        const char *message;  // the start of the one warning, or none
    } cases[] = {
        {"second name", "BS-X.bios", BIOSFile(0x33), true, nullptr},
        {"no BIOS", nullptr, {}, false, "No BS-X BIOS (BS-X.bin or BS-X.bios) in "},
        {"short, untitled", "BS-X.bin", Bytes(0x1000, 0x44), false, "/"},
        {"a folder of that name", "BS-X.bin/", {}, false, "Cannot read the BS-X BIOS "},
    };
    for (const auto &c : cases) {
        corvid::test::Host host;
        // A trailing slash means a directory named BS-X.bin is created, so the name exists but
        // cannot be read as a file.
        if (c.file && std::string(c.file).back() == '/')
            std::filesystem::create_directory(host.tempDir() / "BS-X.bin");
        else if (c.file)
            WriteFile(host.tempDir() / c.file, c.data);
        CoreSettings.BootBSXFirst = 1;
        ASSERT_TRUE(host.loadROMImage(PackImage(false).image)) << c.name;
        EXPECT_EQ(BSX.bootup, c.loaded ? 1 : 0) << c.name;
        // Only the "second name" case loads, and its file is filled with 0x33.
        EXPECT_EQ(Memory.BIOSImage[0], c.loaded ? 0x33 : 0x00) << c.name;
        int warnings = 0;
        for (const auto &m : host.messages()) {
            if (m.id != 40)
                continue;
            warnings++;
            EXPECT_EQ(m.type, MsgTypeWarning);
            // rfind(prefix, 0) == 0 is a starts-with test. With no expected message the prefix "?"
            // makes any warning fail. In the "short, untitled" case the text starts with "/", the
            // absolute path of the rejected file.
            EXPECT_EQ(m.text.rfind(c.message ? c.message : "?", 0), 0u) << c.name << ": " << m.text;
        }
        // Exactly one id-40 warning is expected when a message is listed, none otherwise.
        EXPECT_EQ(warnings, c.message ? 1 : 0) << c.name;
    }
}

TEST(BSXSetUp, APairsPackTakesCommandsBeforeAnyRead)
{
    corvid::test::Host host;
    ASSERT_TRUE(host.loadROMImage(PackImage(false).image));  // leaves its flash behind
    CartImage cart(0x100000, false, 0x20);
    // With this game code in the header the multicart loader pairs the cartridge with the pack
    // left by the first load, giving Kind 3 and the pack at 1 MB into ROM.
    std::memcpy(&cart.at(0x02), "ZABJ", 4);
    WriteFile(host.tempDir() / "ready.sfc", cart.image);
    ASSERT_TRUE(CrvLoadMultiCartFiles(Memory, (host.tempDir() / "ready.sfc").c_str(), ""));
    ASSERT_EQ(Memory.MultiCart.Kind, 3);
    ASSERT_EQ(Memory.MultiCart.OffsetB, 0x100000u);
    uint8_t *pack = Memory.ROM + 0x100000;
    pack[0x40010] = 0x12;
    const uint8_t game = Memory.ROM[0x40010];

    Write(0xC4B456, 0x20);  // the pack's blocks at $C0-$EF go through the unit
    // 0x20 followed by 0xD0 is the block-erase sequence that EraseRanges uses. The byte checked
    // lies inside the block it reaches.
    Write(0xC4B456, 0xD0);
    EXPECT_EQ(pack[0x40010], 0xFF) << "the pack's 64 KB block was erased";
    EXPECT_EQ(Memory.ROM[0x40010], game) << "not the cartridge's own ROM";
}

// The BIOS itself is loaded: the memory pack is the cleared first megabyte.
class BSXUnit : public ::testing::Test {
protected:
    corvid::test::Host host;
    Bytes bios = BIOSImage();
    void SetUp() override
    {
        // The reset during loading clears the pack, so the patterns must be written after loading,
        // never before.
        ASSERT_TRUE(host.loadROMImage(bios));
        ASSERT_EQ(CoreSettings.BSXBaseUnit, 1);
        Fill();
    }
    // Reset with known bytes in the pack and the PSRAM.
    void Restart()
    {
        // The hard reset zeroes the pack again (ResetClearsThePackAndMapsTheBIOS checks this), so
        // Fill reseeds both memories.
        CrvHardReset();
        Fill();
    }
    void Fill()
    {
        // The pack is 1 MB and the PSRAM 512 KB.
        for (uint32_t i = 0; i < 0x100000; i++)
            Flash()[i] = flash(i);
        for (uint32_t i = 0; i < 0x80000; i++)
            Memory.BSXPSRAM[i] = psram(i);
    }
    // The offset >> 16 term makes each 64 KB block differ. Example: flash(0x12345) = low byte of
    // 0x12345*7 + 1 = 0x7F6E4, so 0xE4 ^ 0x55 = 0xB1.
    static uint8_t flash(uint32_t offset) { return static_cast<uint8_t>((offset * 7 + (offset >> 16)) ^ 0x55); }
    // The offset >> 15 term makes each 32 KB piece differ, so a read from the wrong low-ROM bank
    // shows up.
    static uint8_t psram(uint32_t offset) { return static_cast<uint8_t>(offset * 3 + (offset >> 15) + 0x21); }
    // Flash blocks go through the unit's commands.
    void CommandMode() { Apply(12, 0x80); }
};

TEST_F(BSXUnit, ResetClearsThePackAndMapsTheBIOS)
{
    CrvHardReset();
    // Checks the reset's clearing before Fill overwrites it.
    EXPECT_EQ(Flash()[0x12345], 0);
    Fill();
    const struct {
        uint32_t address;
        uint8_t expected;
    } reads[] = {
        {0x008000, bios[0x0000]},   {0x01FFFF, bios[0xFFFF]},   {0x1F8000, bios[0xF8000]},  {0x818123, bios[0x8123]},
        {0x308000, psram(0x08000)}, {0x37FFFF, psram(0x7FFFF)}, {0x700000, psram(0x00000)}, {0x771234, psram(0x71234)},
        {0x208000, flash(0x08000)}, {0x3F8000, flash(0xF8000)}, {0x400000, flash(0x00000)}, {0xC12345, flash(0x12345)},
        {0xFFFFFF, flash(0xFFFFF)}, {0xA08000, flash(0x08000)}, {0x025000, 0x80},           {0x045000, 0x00},
        {0x0E5000, 0x80},
    };
    // The table covers the reset layout. $1F:8000 reaches BIOS offset 0x1F*0x8000 = 0xF8000, and
    // $81:8123 mirrors $01:8123 (offset 0x8123). The last three rows read registers 2, 4 and 14
    // back.
    for (const auto &r : reads)
        EXPECT_EQ(Read(r.address), r.expected) << std::hex << r.address;

    // $10:5234 lands on SRAM 0x234, and $17:5FFF on 7*0x1000 + 0xFFF = 0x7FFF: each bank $10-$17
    // gives 4 KB at $5000-$5FFF.
    Write(0x101234 + 0x4000, 0x5A);
    Write(0x175FFF, 0xA5);
    EXPECT_EQ(Memory.SRAM[0x0234], 0x5A) << "$10:5234";
    EXPECT_EQ(Memory.SRAM[0x7FFF], 0xA5);
    Write(0x7E0010, 0x77);
    EXPECT_EQ(Memory.WorkRAM[0x10], 0x77);
    // Bank $74 is four 64 KB banks past $70, where PSRAM offset 0 is mapped, so it lands on
    // 0x40000.
    Write(0x740000, 0x99);
    EXPECT_EQ(Memory.BSXPSRAM[0x40000], 0x99);
    Write(0xC12345, 0x00);
    EXPECT_EQ(Flash()[0x12345], flash(0x12345)) << "plain flash blocks are read-only";
    Write(0x008000, 0x00);
    EXPECT_EQ(Memory.BIOSImage[0], bios[0]) << "so is the BIOS";
}

TEST_F(BSXUnit, MapIsRebuiltOnlyWhenStagedValuesChanged)
{
    const uint32_t block = CrvBlockOf(0xC00000);
    // The entry is replaced by BlkNone as a marker: only a rebuild puts the real entry back.
    const BlockEntry sentinel = Memory.ReadBlockMap[block];
    Memory.ReadBlockMap[block] = BlkNone;
    // Both values equal what the registers already hold, so nothing is marked dirty.
    Write(0x025000, 0x80);  // the value it holds
    Write(0x095000, 0x80);
    EXPECT_EQ(BSX.dirty, 0);
    // With nothing dirty this write just stores 0 in register 14 and leaves the marker in place.
    Write(0x0E5000, 0x00);
    EXPECT_EQ(Memory.ReadBlockMap[block], BlockEntry(BlkNone)) << "nothing changed: no rebuild";
    EXPECT_EQ(BSX.MMC[14], 0x00);

    // A changed value sets dirty, but the map stays as it was until register 14 gets 0x80.
    Write(0x065000, 0x00);
    EXPECT_EQ(BSX.dirty, 1);
    EXPECT_EQ(Read(0x308000), psram(0x8000)) << "staged only";
    // The commit rebuilds the map, clears dirty and copies the applied values into prevMMC.
    Write(0x0E5000, 0x80);
    EXPECT_EQ(BSX.dirty, 0);
    EXPECT_EQ(Memory.ReadBlockMap[block], sentinel);
    EXPECT_EQ(BSX.prevMMC[6], 0x00);
    EXPECT_EQ(Read(0x518123), psram(0x18123)) << "PSRAM moved to base $10 (and $50)";
    EXPECT_EQ(Read(0x308000), flash(0x8000));
}

TEST_F(BSXUnit, RegistersChooseTheLayout)
{
    // Each row: registers written (staged, then applied together), then
    // reads that show where things went.
    struct Reg {
        uint32_t number;
        uint8_t value;
    };
    enum Region { FlashAt, PSRAMAt, BIOSAt, Nothing };
    struct Probe {
        uint32_t address;
        Region region;
        uint32_t offset;
    };
    const struct {
        const char *name;
        std::vector<Reg> regs;
        std::vector<Probe> probes;
    } cases[] = {
        {"low-ROM flash",
         {{2, 0x00}},
         {{0xC18000, FlashAt, 0x08000},
          {0xC10000, FlashAt, 0x08000},
          {0xDF7FFF, FlashAt, 0xFFFFF},
          {0x208000, FlashAt, 0x00000},
          {0x218000, FlashAt, 0x08000}}},
        {"low-ROM PSRAM, c and d set",
         {{2, 0x00}},
         {{0x608000, PSRAMAt, 0x00000},
          {0x600000, PSRAMAt, 0x00000},
          {0x6F7FFF, PSRAMAt, 0x7FFFF},
          {0x700000, PSRAMAt, 0x00000},
          {0x7DFFFF, PSRAMAt, 0x6FFFF}}},
        {"low-ROM PSRAM at $00, $80 and $F0",
         {{2, 0x00}, {4, 0x80}, {5, 0x00}, {6, 0x00}, {7, 0x00}},
         {{0x008000, PSRAMAt, 0x00000},
          {0x0FFFFF, PSRAMAt, 0x7FFFF},
          {0x108000, FlashAt, 0x80000},
          {0x808000, BIOSAt, 0x00000},
          {0x888000, BIOSAt, 0x40000},
          {0xF00000, PSRAMAt, 0x00000},
          {0xF08000, PSRAMAt, 0x00000},
          {0xFFFFFF, PSRAMAt, 0x7FFFF}}},
        {"high-ROM PSRAM at $00 and $80",
         {{4, 0x80}, {5, 0x00}, {6, 0x00}, {7, 0x00}, {8, 0x00}},
         {{0x008000, PSRAMAt, 0x08000},
          {0x400000, PSRAMAt, 0x00000},
          {0x878000, PSRAMAt, 0x78000},
          {0xC71234, PSRAMAt, 0x71234},
          {0x088000, FlashAt, 0x88000}}},
        {"no PSRAM, no BIOS",
         {{3, 0x00}, {7, 0x00}, {8, 0x00}},
         {{0x308000, FlashAt, 0x08000},
          {0x708000, FlashAt, 0x08000},
          {0x008000, FlashAt, 0x08000},
          {0x006000, Nothing, 0},
          {0x807FFF, Nothing, 0}}},
    };
    // Restart before each case keeps the previous layout from leaking in. For example, in "low-ROM
    // flash" $DF:7FFF reaches 0x1F*0x8000 + 0x7FFF = 0xFFFFF, and $C1:0000 mirrors $C1:8000.
    for (const auto &c : cases) {
        Restart();
        for (const Reg &r : c.regs)
            Write((r.number << 16) | 0x5000, r.value);
        // All of a case's registers are staged first and then applied in one commit, the way Apply
        // applies them.
        Write(0x0E5000, 0x80);
        for (const Probe &p : c.probes) {
            if (p.region == Nothing) {
                // Unmapped places are checked in the block map because a read from them has no
                // defined value.
                EXPECT_EQ(Memory.ReadBlockMap[CrvBlockOf(p.address)], BlockEntry(BlkNone))
                    << c.name << " " << std::hex << p.address;
                continue;
            }
            // The expected byte is recomputed from the same patterns Fill wrote, at the flash,
            // PSRAM or BIOS offset the row names.
            uint8_t expected = p.region == FlashAt   ? flash(p.offset)
                               : p.region == PSRAMAt ? psram(p.offset)
                                                     : bios[p.offset];
            EXPECT_EQ(Read(p.address), expected) << c.name << " " << std::hex << p.address;
        }
    }
}

TEST_F(BSXUnit, EraseRanges)
{
    const struct {
        const char *name;
        bool low;
        uint32_t address;  // flash offset 0x23456 in that layout
        uint8_t first;
        uint32_t from, to;
    } cases[] = {
        {"64 KB, high-ROM", false, 0xC23456, 0x20, 0x20000, 0x2FFFF},
        {"64 KB, low-ROM", true, 0xC4B456, 0x20, 0x20000, 0x2FFFF},
        {"whole pack", false, 0xC23456, 0xA7, 0x00000, 0xFFFFF},
        {"no erase after another byte", false, 0xC23456, 0x21, 1, 0},
    };
    for (const auto &c : cases) {
        Restart();
        // This only stages the low-ROM layout; the commit inside CommandMode applies it together
        // with register 12.
        if (c.low)
            Write(0x025000, 0x00);
        CommandMode();
        // 0x20 then 0xD0 erases the 64 KB block holding the address, and 0xA7 then 0xD0 erases the
        // whole pack. After 0x21, 0xD0 erases nothing, shown by the empty range 1 to 0.
        Write(c.address, c.first);
        Write(c.address, 0xD0);
        // The offsets sit on both sides of the edges of the 64 KB block at 0x20000-0x2FFFF, plus
        // both ends of the pack.
        for (uint32_t at : {0x00000u, 0x1FFFFu, 0x20000u, 0x23456u, 0x2FFFFu, 0x30000u, 0xFFFFFu}) {
            bool erased = at >= c.from && at <= c.to;
            EXPECT_EQ(Flash()[at], erased ? 0xFF : flash(at)) << c.name << " " << std::hex << at;
        }
    }
}

TEST_F(BSXUnit, CommandsStatusAndProgramming)
{
    CommandMode();
    const uint32_t at = 0xC12000;  // flash 0x12000
    Flash()[0x12000] = 0x3C;

    // After 0x70 the next read gives the status 0x80 once; the read after it returns the flash
    // byte again.
    Write(at, 0x70);
    EXPECT_EQ(Read(at), 0x80) << "status once";
    EXPECT_EQ(Read(at), 0x3C);

    Write(at, 0x10);
    // Programming ANDs the data into the cell: 0x3C & 0x0F = 0x0C.
    Write(at, 0x0F);
    EXPECT_EQ(Flash()[0x12000], 0x0C) << "programming clears bits only";
    // After a program the next write is taken as a command, which flash_command's low byte
    // records.
    Write(at, 0xFF);
    EXPECT_EQ(Flash()[0x12000], 0x0C) << "the next write is a command";
    EXPECT_EQ(BSX.flash_command & 0xFF, 0xFF);
    EXPECT_EQ(Read(at), 0x0C);

    // After 0x71 some even addresses read fixed values instead of flash, while $C1:0006 still
    // reads the pack.
    Write(at, 0x71);
    EXPECT_EQ(Read(0xC10002), 0xC0);
    EXPECT_EQ(Read(0xC18004), 0x82);
    EXPECT_EQ(Read(0xC10006), flash(0x10006));
    // After 0x75, even offsets from $C0:FF00 give fixed bytes and odd offsets read the flash
    // underneath.
    Write(at, 0x75);
    EXPECT_EQ(Read(0xC0FF00), 0x4D);
    EXPECT_EQ(Read(0xC0FF02), 0x50);
    EXPECT_EQ(Read(0xC0FF06), 0x1A);
    EXPECT_EQ(Read(0xC0FF12), 0x00);
    EXPECT_EQ(Read(0xC0FF01), flash(0xFF01)) << "odd offsets read the flash";
    EXPECT_EQ(Read(0xC0FF14), flash(0xFF14));
    // Command 0x00 returns both areas to plain flash reads.
    Write(at, 0x00);
    EXPECT_EQ(Read(0xC10002), flash(0x10002));
    EXPECT_EQ(Read(0xC0FF00), flash(0xFF00));

    BSX.flash_enable = 1;  // only a snapshot sets it
    EXPECT_EQ(Read(0xC05555), 0x80);
    // Command 0x50 clears flash_enable, and $C0:5555 reads the flash again.
    Write(at, 0x50);
    EXPECT_EQ(Read(0xC05555), flash(0x5555));
}

TEST_F(BSXUnit, ProgramFetchFollowsTheBank)
{
    CommandMode();
    // In command mode the pack's banks are handled as BlkBSX rather than as a plain pointer, yet a
    // program fetch still gets a base whose bytes match bus reads.
    EXPECT_EQ(Memory.ReadBlockMap[CrvBlockOf(0xC30000)], BlockEntry(BlkBSX));
    for (uint32_t a : {0xC31234u, 0x408000u, 0xFFFFF0u}) {
        CrvSetProgramFetchBase(a);
        ASSERT_NE(CPU.FetchBase, nullptr);
        EXPECT_EQ(CPU.FetchBase[a & 0xFFFF], Read(a)) << std::hex << a;
    }
    // $03:5000 is an MMC register, so no fetch base is given there.
    CrvSetProgramFetchBase(0x035000);
    EXPECT_EQ(CPU.FetchBase, nullptr) << "the MMC registers are no memory";
}

TEST_F(BSXUnit, SnapshotRoundTripKeepsStagedRegisters)
{
    Write(0x065000, 0x00);
    // Apply commits the staged register 6 as well, which is why the PSRAM base is $20.
    Apply(2, 0x00);         // applied: low-ROM layout, PSRAM base $20
    Write(0x055000, 0x00);  // staged only
    BSX.PPU[0x14] = 0x07;
    BSX.out_index = 5;
    BSX.flash_command = 0x12345678;
    BSX.test2192[20] = 0xAB;
    // A full copy, used to compare the register arrays after the load.
    BSXState before = BSX;
    std::vector<uint8_t> snap = snapshot_test::TakeSnapshot();
    std::vector<uint8_t> data = snapshot_test::BlockData(snap, "BSX");
    ASSERT_EQ(data.size(), kBSXBlockSize);
    // In the block, bytes 6-9 hold flash_command high byte first (0x12345678 becomes 12 34 56 78),
    // and out_index is at byte 18.
    EXPECT_EQ(data[18], 5) << "out_index after six flags and three words";
    EXPECT_EQ(std::vector<uint8_t>(data.begin() + 6, data.begin() + 10),
              (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78}));

    // State changed after the snapshot, so the load has to restore it.
    Apply(3, 0x00);
    BSX.out_index = 0;
    BSX.PPU[0x14] = 0;
    ASSERT_EQ(snapshot_test::LoadSnapshot(snap), 1);
    EXPECT_EQ(std::memcmp(BSX.MMC, before.MMC, 16), 0);
    EXPECT_EQ(std::memcmp(BSX.prevMMC, before.prevMMC, 16), 0);
    // dirty comes back with the staged value, so the change staged before the snapshot takes
    // effect at the next commit.
    EXPECT_EQ(BSX.dirty, 1) << "the staged change is still pending";
    EXPECT_EQ(BSX.out_index, 5);
    EXPECT_EQ(BSX.PPU[0x14], 0x07);
    EXPECT_EQ(BSX.test2192[20], 0xAB);
    EXPECT_EQ(Read(0x218123), psram(0x08123)) << "the applied map: PSRAM at $20";
    Write(0x0E5000, 0x80);
    EXPECT_EQ(Read(0x218123), Flash()[0x08123]) << "the staged c = 0 moves it to $00";
}

TEST_F(BSXUnit, DamagedBlockIsRefusedWithNothingChanged)
{
    std::vector<uint8_t> snap = snapshot_test::TakeSnapshot();
    std::vector<uint8_t> data = snapshot_test::BlockData(snap, "BSX");
    // State changed after the snapshot, so a refused load that touched anything would show.
    Apply(3, 0x00);
    BSX.out_index = 9;
    const BSXState now = BSX;
    const BlockEntry entry = Memory.ReadBlockMap[CrvBlockOf(0x308000)];

    std::vector<uint8_t> bad_index = data;
    // 23 and 0xFF are refused below while 22 is accepted at the end.
    bad_index[18] = 23;
    std::vector<uint8_t> far_index = data;
    far_index[18] = 0xFF;
    for (const auto *block : {&bad_index, &far_index}) {
        EXPECT_EQ(snapshot_test::LoadSnapshot(snapshot_test::ReplaceBlock(snap, "BSX", *block)), -1);
        // Both the whole state, compared byte for byte, and the map entry must be unchanged after
        // a refusal.
        EXPECT_EQ(std::memcmp(&BSX, &now, sizeof now), 0);
        EXPECT_EQ(Memory.ReadBlockMap[CrvBlockOf(0x308000)], entry);
    }
    // A snapshot of a BS-X cartridge without the block loads with result 0.
    EXPECT_EQ(snapshot_test::LoadSnapshot(snapshot_test::RemoveBlock(snap, "BSX")), 0) << "required";

    data[18] = 22;
    EXPECT_EQ(snapshot_test::LoadSnapshot(snapshot_test::ReplaceBlock(snap, "BSX", data)), 1);
    EXPECT_EQ(BSX.out_index, 22);
}

TEST(BSXSnapshot, OnlyBSCartridgesWriteTheBlock)
{
    corvid::test::Host host;
    // A plain cartridge's snapshot has no BSX block; a pack's has one of kBSXBlockSize bytes.
    ASSERT_TRUE(host.loadROMImage(CartImage(0x100000, false, 0x20).image));
    EXPECT_TRUE(snapshot_test::BlockData(snapshot_test::TakeSnapshot(), "BSX").empty());
    ASSERT_TRUE(host.loadROMImage(PackImage(true).image));
    EXPECT_EQ(snapshot_test::BlockData(snapshot_test::TakeSnapshot(), "BSX").size(), kBSXBlockSize);
}

}  // namespace
