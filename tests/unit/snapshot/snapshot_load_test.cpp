// Loading snapshots of a running ROM: round trips, refusals that leave the
// machine as it was, chip blocks, older versions and the thumbnail.
#include <cstdio>

#include "apu/apu.h"
#include "cpu/cpu_state.h"
#include "cpu/dma.h"
#include "cpu/timing.h"
#include "memory/memmap.h"
#include "ppu/graphics_state.h"
#include "ppu/ppu_state.h"
#include "services/snapshot_internal.h"
#include "snapshot_fixture.h"

namespace {

using namespace snapshot_test;

// Checks snapshot loading against a ROM running under the RunningROM fixture. Tests take a
// snapshot with TakeSnapshot, run the host on, load it back with LoadSnapshot and compare blocks
// found by tag through BlockData, ListBlocks and FindBlock. Corrupt variants are made by editing
// one block's payload and splicing it back with ReplaceBlock or RemoveBlock. Each refusal is
// checked against a fresh snapshot, so a partly applied load would show. Chip blocks use a static
// fake registered under the MSU tag, older versions are built by Downgrade and OldSoundLayout, and
// the thumbnail tests read GFX.Screen directly.
class SnapshotLoad : public RunningROM {};

// Writes v little-endian into b[at] to b[at + 3], lowest byte first; for example 0x7FFFFFFF
// becomes FF FF FF 7F. The four bytes must already exist, because indexing does not check bounds.
void Put32LE(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; k++)
        b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

TEST_F(SnapshotLoad, SaveLoadSaveGivesTheSameBytes)
{
    std::vector<uint8_t> first = TakeSnapshot();
    // Running 30 frames moves the machine away from the snapshot, so a matching second snapshot
    // can only come from the load itself.
    host.runFrames(30);
    ASSERT_EQ(LoadSnapshot(first), 1);
    std::vector<uint8_t> second = TakeSnapshot();
    ASSERT_EQ(first.size(), second.size());
    // Blocks are compared one at a time so that a mismatch names its tag; PPU is left out here and
    // checked separately below.
    for (const char *tag : {"VRA", "RAM", "SRA", "FIL", "SND", "CPU", "REG", "DMA", "CTL", "TIM", "SHO"})
        EXPECT_EQ(BlockData(first, tag), BlockData(second, tag)) << tag;
    // A load asks for the clip windows to be rebuilt; apart from that flag
    // the picture unit's block is the same too.
    std::vector<uint8_t> ppu = BlockData(first, "PPU");
    ppu[2599] = 1;  // RecomputeClipWindows
    EXPECT_EQ(ppu, BlockData(second, "PPU"));
    // From a loaded state on, every byte round-trips.
    host.runFrames(30);
    ASSERT_EQ(LoadSnapshot(second), 1);
    EXPECT_EQ(TakeSnapshot(), second);
}

TEST_F(SnapshotLoad, RunningOnFromALoadMatchesRunningStraight)
{
    std::vector<uint8_t> saved = TakeSnapshot();
    host.runFrames(45);
    uint64_t straight = host.frameHash();
    // Work RAM is copied after the straight run, so the rerun from the load is compared on RAM as
    // well as on the frame hash.
    std::vector<uint8_t> ram(Memory.WorkRAM, Memory.WorkRAM + sizeof Memory.WorkRAM);
    ASSERT_EQ(LoadSnapshot(saved), 1);
    host.runFrames(45);
    EXPECT_EQ(host.frameHash(), straight);
    EXPECT_EQ(std::vector<uint8_t>(Memory.WorkRAM, Memory.WorkRAM + sizeof Memory.WorkRAM), ram);
}

// Every refusal: its code, and the machine exactly as it was.
TEST_F(SnapshotLoad, RefusedSnapshotsChangeNothing)
{
    std::vector<uint8_t> good = TakeSnapshot();
    host.runFrames(7);  // the machine now differs from the snapshot
    // Every refused load is compared against this snapshot, taken after the run rather than the
    // good one, so a load that partly applied would show as a difference.
    std::vector<uint8_t> before = TakeSnapshot();

    // Builds a copy of the good snapshot with one payload byte of one block replaced; at() throws
    // if the offset lies past that block's data.
    auto withByte = [&](const char *tag, size_t at, uint8_t value) {
        std::vector<uint8_t> data = BlockData(good, tag);
        data.at(at) = value;
        return ReplaceBlock(good, tag, data);
    };
    std::vector<uint8_t> newer = good;
    // Overwrites the four version digits at offset 9, the same place Downgrade writes them, with
    // 0013, which is newer than the current version 12; the expected result is -2.
    std::memcpy(newer.data() + 9, "0013", 4);
    std::vector<uint8_t> badMagic = good;
    badMagic[2] = 'X';
    const std::vector<Block> blocks = ListBlocks(good);
    // Truncates the file 5000 bytes past the start of the RAM block's header, so the block's
    // stated length runs past the end of the data.
    std::vector<uint8_t> cut(good.begin(), good.begin() + FindBlock(blocks, "RAM")->header + 5000);
    std::vector<uint8_t> sound = BlockData(good, "SND");
    Put32LE(sound, 65536, 0x7FFFFFFF);  // the SPC700 clock counter

    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        int code;
    };
    // Expected codes: -2 for a newer version, -1 for a malformed file or a field out of range, and
    // 0 when a required block is missing.
    const Case cases[] = {
        {"version 0013", newer, -2},
        {"bad magic", badMagic, -1},
        {"too short for the magic line", std::vector<uint8_t>(good.begin(), good.begin() + 10), -1},
        {"cut inside the work RAM", cut, -1},
        {"no TIM block", RemoveBlock(good, "TIM"), 0},
        {"no sound block", RemoveBlock(good, "SND"), 0},
        {"WhichEvent 9", withByte("CPU", 37, 9), -1},
        {"NextEvent beyond the line", withByte("CPU", 38, 0x40), -1},
        {"DMA transfer mode 8", withByte("DMA", 5, 8), -1},
        {"BGMode 9", withByte("PPU", 58, 9), -1},
        {"line length 0", withByte("TIM", 2, 0), -1},
        {"SPC700 clock counter", ReplaceBlock(good, "SND", sound), -1},
        {"a multitap pad beyond the joypads", withByte("CTL", 26 + 56, 0x40), -1},
    };
    // After each refusal a fresh snapshot must equal before byte for byte, which also proves that
    // earlier cases left nothing behind.
    for (const Case &c : cases) {
        EXPECT_EQ(LoadSnapshot(c.bytes), c.code) << c.name;
        EXPECT_EQ(TakeSnapshot(), before) << c.name << ": the machine changed";
    }
    // The unedited snapshot still loads, so each refusal came from its edit and not from the
    // loader's state.
    EXPECT_EQ(LoadSnapshot(good), 1);
}

TEST_F(SnapshotLoad, ALongerBlockLosesItsExcessAShorterOneLeavesZeros)
{
    std::vector<uint8_t> good = TakeSnapshot();
    std::vector<uint8_t> fil = BlockData(good, "FIL");
    std::vector<uint8_t> longer = fil;
    // FIL grows by 10000 bytes of 0xEE; the load still succeeds, and only the first
    // kRegisterFileSize bytes reach the register file.
    longer.resize(fil.size() + 10000, 0xEE);
    ASSERT_EQ(LoadSnapshot(ReplaceBlock(good, "FIL", longer)), 1);
    EXPECT_EQ(std::vector<uint8_t>(Memory.RegisterFile, Memory.RegisterFile + kRegisterFileSize), fil);

    std::vector<uint8_t> ram = BlockData(good, "RAM");
    // RAM is cut to 1000 bytes. Byte 999 comes from the block, and every byte from 1000 to the end
    // of work RAM must read zero instead of keeping its old value.
    ram.resize(1000);
    ASSERT_EQ(LoadSnapshot(ReplaceBlock(good, "RAM", ram)), 1);
    EXPECT_EQ(Memory.WorkRAM[999], ram[999]);
    EXPECT_EQ(Memory.WorkRAM[1000], 0);
    EXPECT_EQ(Memory.WorkRAM[sizeof Memory.WorkRAM - 1], 0);
}

// A chip block as an owner registers it.
struct FakeChip {
    // Static switches that the tests flip: present decides whether the chip takes part, refuse
    // makes Check fail, and loads and loaded record the calls to Load.
    static inline bool present = true;
    static inline bool refuse = false;
    static inline int loads = 0;
    static inline std::vector<uint8_t> loaded;
    static bool Present() { return present; }
    // The size depends on the snapshot version: 5 bytes from version 10 on, 3 before. The 5
    // matches the five bytes Save writes.
    static uint32_t Size(int version) { return version >= 10 ? 5 : 3; }
    static void Save(uint8_t *data)
    {
        const uint8_t bytes[5] = {1, 2, 3, 4, 5};
        std::memcpy(data, bytes, 5);
    }
    // Accepts only when refuse is off and the first byte is 1, as Save writes it; on refusal it
    // also fills in reason.
    static bool Check(const uint8_t *data, uint32_t, int, const char **reason)
    {
        if (refuse || data[0] != 1)
            *reason = "the fake chip's index";
        return !refuse && data[0] == 1;
    }
    static void Load(const uint8_t *data, uint32_t size, int)
    {
        loads++;
        loaded.assign(data, data + size);
    }
};

// Static members outlive a test, so SetUp resets the switches before registering the fake under
// MSU. TearDown unregisters it so that later tests see no chip block.
class SnapshotChipBlocks : public RunningROM {
protected:
    void SetUp() override
    {
        RunningROM::SetUp();
        FakeChip::present = true;
        FakeChip::refuse = false;
        FakeChip::loads = 0;
        ASSERT_TRUE(CrvRegisterChipStateBlock(
            {"MSU", FakeChip::Present, FakeChip::Size, FakeChip::Save, FakeChip::Check, FakeChip::Load}));
    }
    void TearDown() override { CrvUnregisterChipStateBlock("MSU"); }
};

TEST_F(SnapshotChipBlocks, RegistrationRefusesUnknownTagsAndMissingFunctions)
{
    // XYZ is refused as a tag that registration does not accept, and SFX is refused because its
    // Check and Load are null.
    EXPECT_FALSE(CrvRegisterChipStateBlock(
        {"XYZ", FakeChip::Present, FakeChip::Size, FakeChip::Save, FakeChip::Check, FakeChip::Load}));
    EXPECT_FALSE(
        CrvRegisterChipStateBlock({"SFX", FakeChip::Present, FakeChip::Size, FakeChip::Save, nullptr, nullptr}));
}

TEST_F(SnapshotChipBlocks, APresentChipsBlockIsWrittenInOrderCheckedAndLoaded)
{
    std::vector<uint8_t> s = TakeSnapshot();
    std::vector<Block> blocks = ListBlocks(s);
    ASSERT_GE(blocks.size(), 3u);
    // The chip block sits after TIM and just before SHO, which stays last; its length is 5, the
    // Size for the current version.
    EXPECT_EQ(blocks[blocks.size() - 2].tag, "MSU");
    EXPECT_EQ(blocks[blocks.size() - 2].length, 5u);
    EXPECT_EQ(blocks[blocks.size() - 3].tag, "TIM");
    EXPECT_EQ(blocks.back().tag, "SHO");

    ASSERT_EQ(LoadSnapshot(s), 1);
    // The load calls Load exactly once, with exactly the bytes Save wrote.
    EXPECT_EQ(FakeChip::loads, 1);
    EXPECT_EQ(FakeChip::loaded, (std::vector<uint8_t>{1, 2, 3, 4, 5}));

    // Its check refuses: nothing at all is applied.
    FakeChip::refuse = true;
    // Three frames make the machine differ from s, so any applied part of the refused load would
    // show in the comparison.
    host.runFrames(3);
    std::vector<uint8_t> before = TakeSnapshot();
    EXPECT_EQ(LoadSnapshot(s), -1);
    // The count stays at 1: a failing Check stops the load before any block, chip or core, is
    // applied.
    EXPECT_EQ(FakeChip::loads, 1);
    EXPECT_EQ(TakeSnapshot(), before);
}

TEST_F(SnapshotChipBlocks, WithoutTheChipsBlockTheLoadIsRefusedWithZero)
{
    FakeChip::present = false;
    // Saved with the chip absent, so no MSU block is written. With the chip present again, the
    // load is refused with 0, the code for a missing required block.
    std::vector<uint8_t> without = TakeSnapshot();
    EXPECT_EQ(FindBlock(ListBlocks(without), "MSU"), nullptr);
    FakeChip::present = true;
    EXPECT_EQ(LoadSnapshot(without), 0);
    EXPECT_EQ(FakeChip::loads, 0);
}

TEST_F(SnapshotChipBlocks, ABlockOfAnAbsentChipIsPassedOver)
{
    std::vector<uint8_t> with = TakeSnapshot();
    FakeChip::present = false;
    // A chip that is not present skips its block in the snapshot, and the load still succeeds.
    EXPECT_EQ(LoadSnapshot(with), 1);
    EXPECT_EQ(FakeChip::loads, 0);
    // Nobody registered the tag at all: the same.
    CrvUnregisterChipStateBlock("MSU");
    EXPECT_EQ(LoadSnapshot(with), 1);
}

// The snapshot of the current version rewritten as an older one writes it.
std::vector<uint8_t> Downgrade(const std::vector<uint8_t> &s, int version, const std::vector<uint8_t> &sound,
                               uint8_t irqActive = 0)
{
    std::vector<uint8_t> out = s;
    char digits[8];
    // snprintf writes four digits and a terminator; only the four digits are copied over offset 9,
    // so version 6 becomes 0006.
    std::snprintf(digits, sizeof digits, "%04d", version);
    std::memcpy(out.data() + 9, digits, 4);
    std::vector<uint8_t> ppu = BlockData(s, "PPU");
    ppu.pop_back();
    ppu.pop_back();               // VRAMReadBuffer
    ppu.erase(ppu.begin() + 63);  // CGSavedByte
    out = ReplaceBlock(out, "PPU", ppu);
    std::vector<uint8_t> tim = BlockData(s, "TIM");
    // TIM is cut to 66 bytes for version 7 and later, 61 before; CTL is cut to 86 for every older
    // version.
    tim.resize(version >= 7 ? 66 : 61);
    out = ReplaceBlock(out, "TIM", tim);
    std::vector<uint8_t> ctl = BlockData(s, "CTL");
    ctl.resize(86);
    out = ReplaceBlock(out, "CTL", ctl);
    // Up to version 6 the CPU block is 56 bytes: the first 16, then a byte holding irqActive, then
    // bytes 16 to 42, then 12 zero bytes.
    if (version <= 6) {
        std::vector<uint8_t> cpu = BlockData(s, "CPU");
        std::vector<uint8_t> old(cpu.begin(), cpu.begin() + 16);
        old.push_back(irqActive);
        old.insert(old.end(), cpu.begin() + 16, cpu.begin() + 43);
        old.insert(old.end(), 12, 0);
        out = ReplaceBlock(out, "CPU", old);
    }
    // The sound block is always replaced by the caller's bytes, which must already be in the old
    // layout.
    return ReplaceBlock(out, "SND", sound);
}

TEST_F(SnapshotLoad, AVersionNineSnapshotGetsTheSoundBlockRearranged)
{
    std::vector<uint8_t> s = TakeSnapshot();
    std::vector<uint8_t> sound = BlockData(s, "SND");
    std::vector<uint8_t> old = sound;
    // Version 9 kept these 16 bytes at 66214. They are moved there from 66342 and zeroed at 66342,
    // so the load has to move them back.
    std::memcpy(old.data() + 66214, sound.data() + 66342, 16);
    std::memset(old.data() + 66342, 0, 16);
    std::vector<uint8_t> v9 = Downgrade(s, 9, old);
    // Set before the load to show that a version 9 load resets this field instead of keeping its
    // value.
    PPU.VRAMReadBuffer = 0x1234;
    // The APU adjustment message goes to stderr; capturing it lets the test look for both version
    // numbers.
    testing::internal::CaptureStderr();
    ASSERT_EQ(LoadSnapshot(v9), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Adjusting old APU snapshot (snapshot version 9, current is 12)"), std::string::npos) << err;
    EXPECT_EQ(PPU.VRAMReadBuffer, 0);  // newer than version 9: as the reset left it
    std::vector<uint8_t> now = TakeSnapshot();
    EXPECT_EQ(BlockData(now, "RAM"), BlockData(s, "RAM"));
    EXPECT_EQ(BlockData(now, "CPU"), BlockData(s, "CPU"));
    // The clock fields came from their old place.
    std::vector<uint8_t> loadedSound = BlockData(now, "SND");
    EXPECT_EQ(std::vector<uint8_t>(loadedSound.begin() + 66342, loadedSound.begin() + 66358),
              std::vector<uint8_t>(sound.begin() + 66342, sound.begin() + 66358));
}

// The sound unit's older layout, built from a current block.
std::vector<uint8_t> OldSoundLayout(const std::vector<uint8_t> &current, uint16_t timerNext)
{
    // Built in order: the first 65536 bytes of the current block, 32 zero bytes, the register
    // values, five more bytes, bytes 65700 to 66341 of the current block, three timers of five
    // bytes each, then nine zero bytes. The total is 66246 bytes.
    std::vector<uint8_t> b(current.begin(), current.begin() + 65536);
    b.resize(b.size() + 32, 0);                            // register blocks
    b.insert(b.end(), {0xC0, 0xFF, 0, 0, 0, 0x02, 0xEF});  // PC, A, X, Y, PSW, SP
    b.insert(b.end(), {0, 0x10, 0x00, 0x05, 0x00});        // extra, times
    b.insert(b.end(), current.begin() + 65700, current.begin() + 66342);
    for (int n = 0; n < 3; n++)
        b.insert(b.end(), {static_cast<uint8_t>(timerNext), static_cast<uint8_t>(timerNext >> 8), 1, 2, 0});
    b.insert(b.end(), 9, 0);
    return b;
}

TEST_F(SnapshotLoad, AVersionSixSnapshotIsConverted)
{
    // Current event e was saved by version 6 as 2e - 1 (1 for the first).
    CPU.WhichEvent = LineEndEvent;
    std::vector<uint8_t> s = TakeSnapshot();
    std::vector<uint8_t> cpu = BlockData(s, "CPU");
    // The event is rewritten in the version 6 encoding, so the check below that WhichEvent is
    // LineEndEvent again shows that the load maps it back.
    cpu[37] = 2 * LineEndEvent - 1;
    cpu[14] |= 0x08;  // Flags bit 11: the IRQ line
    cpu[15] |= 0x80;  // Flags bit 7: a pending NMI
    std::vector<uint8_t> withOldCPU = ReplaceBlock(s, "CPU", cpu);
    // irqActive 0x04 goes into the inserted CPU byte. Any bit other than bit 1 makes IRQExternal
    // 1, while 0x02 alone leaves it at 0, as the second load checks.
    std::vector<uint8_t> v6 = Downgrade(withOldCPU, 6, OldSoundLayout(BlockData(s, "SND"), 0x40), 0x04);

    // Unlike the version 9 adjustment, the version 6 conversion message goes to stdout.
    testing::internal::CaptureStdout();
    ASSERT_EQ(LoadSnapshot(v6), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Converting old snapshot version 6 to 12"), std::string::npos) << out;
    EXPECT_EQ(CPU.WhichEvent, LineEndEvent);
    EXPECT_EQ(CPU.NMIPending, 1);
    EXPECT_EQ(CPU.IRQLine, 1);
    EXPECT_EQ(CPU.IRQTransition, 0);
    EXPECT_EQ(CPU.IRQExternal, 1);  // a bit other than bit 1 was active
    EXPECT_EQ(BlockData(TakeSnapshot(), "RAM"), BlockData(s, "RAM"));

    std::vector<uint8_t> onlyBitOne = Downgrade(withOldCPU, 6, OldSoundLayout(BlockData(s, "SND"), 0x40), 0x02);
    testing::internal::CaptureStdout();
    ASSERT_EQ(LoadSnapshot(onlyBitOne), 1);
    // The output is read only to end the capture.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(CPU.IRQExternal, 0);
}

TEST_F(SnapshotLoad, TheOlderSoundLayoutIsCheckedBeforeAnythingChanges)
{
    std::vector<uint8_t> s = TakeSnapshot();
    // A timer whose next tick lies a whole 16-bit time away: its stage would wrap.
    std::vector<uint8_t> v6 = Downgrade(s, 6, OldSoundLayout(BlockData(s, "SND"), 0xFFFF));
    std::vector<uint8_t> before = TakeSnapshot();
    EXPECT_EQ(LoadSnapshot(v6), -1);
    EXPECT_EQ(TakeSnapshot(), before);
    // A cut one.
    std::vector<uint8_t> shortSound = OldSoundLayout(BlockData(s, "SND"), 0x40);
    // The old layout is cut to 65600 bytes, which lands 20 bytes into the range copied from offset
    // 65700, so the block is too short to convert.
    shortSound.resize(65600);
    EXPECT_EQ(LoadSnapshot(Downgrade(s, 6, shortSound)), -1);
    EXPECT_EQ(TakeSnapshot(), before);
}

TEST(SnapshotThumbnail, GreenIsWidenedByRepeatingItsTopBit)
{
    // Red goes to bits 11 to 15, green to bits 6 to 10 with its top bit copied into bit 5, and
    // blue to bits 0 to 4. Green 16 has its top bit set, so bit 5 is set; green 15 leaves bit 5
    // clear, and green 31 sets it.
    EXPECT_EQ(CrvThumbnailPixel(31, 16, 0), 0xF800 | 16 << 6 | 1 << 5);
    EXPECT_EQ(CrvThumbnailPixel(0, 15, 31), 15 << 6 | 31);
    EXPECT_EQ(CrvThumbnailPixel(1, 31, 1), 1 << 11 | 31 << 6 | 1 << 5 | 1);
}

// Pixel steps y lines of RowPitch bytes into GFX.Screen, then x 16-bit pixels along the line.
class SnapshotThumbnailDrawing : public RunningROM {
protected:
    std::unique_ptr<StateScreenshot> shot{new StateScreenshot()};
    uint16_t Pixel(int x, int y) const
    {
        return reinterpret_cast<const uint16_t *>(reinterpret_cast<const uint8_t *>(GFX.Screen) + y * GFX.RowPitch)[x];
    }
};

TEST_F(SnapshotThumbnailDrawing, BuiltFromTheScreenAndDrawnBack)
{
    // The thumbnail stores three bytes per pixel, one 5-bit value per colour, at (y * 256 + x) * 3
    // for the 256 x 224 picture.
    CrvBuildThumbnail(*shot);
    EXPECT_EQ(shot->Width, 256);
    EXPECT_EQ(shot->Height, 224);
    uint16_t p = Pixel(100, 50);
    const uint8_t *stored = shot->Data + (50 * 256 + 100) * 3;
    EXPECT_EQ(stored[0], p >> 11);
    EXPECT_EQ(stored[1], (p >> 6) & 31);
    EXPECT_EQ(stored[2], p & 31);
    // The byte just past the 256 x 224 picture must be zero.
    EXPECT_EQ(shot->Data[256 * 224 * 3], 0);

    // All 478 lines are filled with 0xFF first, so only the draw itself can clear the lines below
    // the picture.
    std::memset(GFX.Screen, 0xFF, GFX.RowPitch * 478);
    CrvDrawThumbnail(*shot);
    EXPECT_EQ(Pixel(100, 50), CrvThumbnailPixel(stored[0], stored[1], stored[2]));
    EXPECT_EQ(Pixel(0, 224), 0);  // lines below the picture are cleared
    EXPECT_EQ(Pixel(511, 477), 0);
}

TEST_F(SnapshotThumbnailDrawing, LargerPicturesAreHalvedAndReadingStopsAtTheEnd)
{
    shot->Width = 1024;
    shot->Height = 960;
    std::memset(shot->Data, 0, sizeof shot->Data);
    // First stored line: pixels 0 and 1 are (10, 20, 30) and (20, 11, 0).
    const uint8_t first[6] = {10, 20, 30, 20, 11, 0};
    std::memcpy(shot->Data, first, 6);
    // Stored line 2 becomes screen line 1.
    shot->Data[2 * 1024 * 3] = 31;
    CrvDrawThumbnail(*shot);
    EXPECT_EQ(IPPU.RenderedWidth, 512);
    EXPECT_EQ(IPPU.RenderedHeight, 478);
    // The mix rounds down: (10 + 20) / 2 = 15, (20 + 11) / 2 = 15 and (30 + 0) / 2 = 15.
    EXPECT_EQ(Pixel(0, 0), CrvThumbnailPixel(15, 15, 15));
    // Red 31 beside a stored pixel that is all zero gives 15.
    EXPECT_EQ(Pixel(0, 1), CrvThumbnailPixel(15, 0, 0));
    // 734,208 bytes hold 239 stored lines of 1024 pixels: screen lines past
    // the data stay black (120 screen lines draw from it).
    EXPECT_EQ(Pixel(0, 300), 0);
}

}  // namespace
