// The Cx4 reached through the bus of a Cx4 cartridge: its register window,
// the arithmetic commands, the ROM copy, the sprite builder, the wire frame
// and the "CX4" block.
#include <gtest/gtest.h>

#include "../memory/cart_images.h"
#include "../snapshot/snapshot_fixture.h"
#include "bridge/core_settings.h"
#include "chips/chip_hooks.h"
#include "chips/cx4_internal.h"
#include "harness.h"
#include "memory/bus.h"
#include "memory/memmap.h"

namespace {

// Fixture for a Cx4 cartridge. The header byte at 0x26 is set, subclasses add their ROM data, and
// the image is loaded. SetUp asserts that the core flagged the cartridge as Cx4 before any test
// touches the $6000-$7FFF window through the bus.
class Cx4Test : public ::testing::Test {
protected:
    corvid::test::Host host;
    corvid::test::CartImage cart{0x100000, false, 0x20};
    void SetUp() override
    {
        cart.at(0x26) = 0xF3;
        // Shape data and a wire-frame model in bank $08 (ROM offset 0x40000).
        Prepare();
        ASSERT_TRUE(host.loadROMImage(cart.image));
        ASSERT_EQ(CoreSettings.C4, 1);
    }
    virtual void Prepare() {}
    // Writes little-endian with one bus write per byte. For example, Put(0x7F80, 0x000100, 3)
    // writes 00, 01, 00 to $7F80-$7F82, so each byte goes through the same write path the CPU
    // would use.
    static void Put(uint32_t address, uint32_t value, int bytes)
    {
        for (int i = 0; i < bytes; i++)
            CrvWriteBusByte(static_cast<uint8_t>(value >> (8 * i)), address + i);
    }
    // Reads the highest address first and shifts each byte down, so it rebuilds the little-endian
    // value that Put wrote. For example, bytes 00 01 00 at $7F80 come back as 0x000100.
    static uint32_t Get(uint32_t address, int bytes)
    {
        uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; i--)
            v = (v << 8) | CrvReadBusByte(address + i);
        return v;
    }
    // Every test reads its results straight after this call, so the write to $7F4F must finish the
    // whole command before it returns.
    static void Run(uint8_t command) { CrvWriteBusByte(command, 0x007F4F); }
};

TEST_F(Cx4Test, RegisterWindowReadsBack)
{
    // Bank $00, $3F, $80 and $BF each reach the same byte: $6123 lands at C4Memory[0x123], which
    // is the offset from the window base $6000.
    for (uint32_t bank : {0x00u, 0x3Fu, 0x80u, 0xBFu}) {
        CrvWriteBusByte(0x5A, (bank << 16) | 0x6123);
        EXPECT_EQ(Memory.C4Memory[0x0123], 0x5A) << bank;
        EXPECT_EQ(CrvReadBusByte((bank << 16) | 0x6123), 0x5A);
    }
    // $7F5E reads 0 even after a write, while its neighbour $7F5D keeps the written 0x77.
    CrvWriteBusByte(0x77, 0x007F5E);
    EXPECT_EQ(CrvReadBusByte(0x007F5E), 0x00);
    CrvWriteBusByte(0x77, 0x007F5D);
    EXPECT_EQ(CrvReadBusByte(0x007F5D), 0x77);
    // There is no direct pointer for $7F50. The base pointer is C4Memory minus 0x6000, so adding a
    // bus address such as 0x6010 gives the same byte as the memory pointer.
    EXPECT_EQ(CrvGetC4MemPointer(0x7F50), nullptr);
    EXPECT_EQ(CrvGetC4MemPointer(0x6010), Memory.C4Memory + 0x10);
    EXPECT_EQ(CrvGetC4BasePointer(0x6010), Memory.C4Memory - 0x6000);
}

// One command test. Each input is written as three bytes, the command is run, and result_bytes
// bytes are read back at result_at.
struct ArithmeticCase {
    const char *what;
    uint8_t command;
    std::vector<std::pair<uint32_t, uint32_t>> inputs;  // address, 24-bit value (3 bytes)
    uint32_t result_at;
    int result_bytes;
    uint32_t expected;
};

TEST_F(Cx4Test, ArithmeticCommands)
{
    // Worked values: 0x100 × 0x100 = 0x10000. 0xFFFFFF squared is 2^48 − 2^25 + 1, whose low 24
    // bits are 1. Distance from 3 and 0xFFFC (−4) is 5. (−2)² = 4. Angles use 512 steps per turn,
    // so 128 is straight up and 256 points left.
    const ArithmeticCase cases[] = {
        {"multiply", 0x25, {{0x7F80, 0x000100}, {0x7F83, 0x000100}}, 0x7F80, 3, 0x010000},
        {"multiply wraps to 24 bits", 0x25, {{0x7F80, 0xFFFFFF}, {0x7F83, 0xFFFFFF}}, 0x7F80, 3, 0x000001},
        {"polar x", 0x10, {{0x7F80, 0}, {0x7F83, 0x4000}}, 0x7F86, 2, 0x3FFF},
        {"polar y", 0x10, {{0x7F80, 0}, {0x7F83, 0x4000}}, 0x7F89, 2, 0},
        {"polar quarter turn y", 0x10, {{0x7F80, 128}, {0x7F83, 0x4000}}, 0x7F89, 2, 0x3F00},
        {"arc tangent of the origin", 0x1F, {{0x7F80, 0}, {0x7F83, 0}}, 0x7F86, 2, 384},
        {"arc tangent straight up", 0x1F, {{0x7F80, 0}, {0x7F83, 5}}, 0x7F86, 2, 128},
        {"arc tangent to the left", 0x1F, {{0x7F80, 0xFFFF}, {0x7F83, 0}}, 0x7F86, 2, 256},
        {"reciprocal of zero", 0x05, {{0x7F81, 0x1234}, {0x7F83, 0}}, 0x7F80, 2, 0},
        {"reciprocal", 0x05, {{0x7F81, 0x0100}, {0x7F83, 0x0002}}, 0x7F80, 2, 0x8000},
        {"distance", 0x15, {{0x7F80, 3}, {0x7F83, 0xFFFC}}, 0x7F80, 2, 5},
        {"square of -2", 0x54, {{0x7F80, 0xFFFFFE}}, 0x7F83, 3, 4},
        {"constants", 0x89, {}, 0x7F80, 3, 0x054336},
    };
    // The cases share one RAM and nothing is reset between them. Each case writes only its own
    // inputs, and the constants case writes none.
    for (const ArithmeticCase &c : cases) {
        for (auto [address, value] : c.inputs)
            Put(address, value, 3);
        Run(c.command);
        EXPECT_EQ(Get(c.result_at, c.result_bytes), c.expected) << c.what;
    }
}

TEST_F(Cx4Test, ShortCommandFormOnlyWithTheSelector)
{
    // While $7F4D holds 0x0E, the byte 0x04 acts as a command and leaves 1 at $7F80. With 0x00
    // there, the same write only stores 0x04 at $7F4F and $7F80 keeps 0x99.
    CrvWriteBusByte(0x0E, 0x007F4D);
    Put(0x7F80, 0x99, 1);
    Run(0x04);
    EXPECT_EQ(Get(0x7F80, 1), 0x01u);
    CrvWriteBusByte(0x00, 0x007F4D);
    Put(0x7F80, 0x99, 1);
    Run(0x04);
    EXPECT_EQ(Get(0x7F80, 1), 0x99u) << "0x04 is no command";
    EXPECT_EQ(Get(0x7F4F, 1), 0x04u);
}

TEST_F(Cx4Test, ROMCopyStaysInsideTheRAM)
{
    // Bank $01 $8000 is ROM offset 0x8000 in the low-ROM layout.
    for (uint32_t i = 0; i < 0x20; i++)
        Memory.ROM[0x8000 + i] = static_cast<uint8_t>(0xA0 + i);
    // Copy setup: the source address $8000 in bank $01, a length of 0x10 bytes, and the
    // destination $6100, which is offset 0x100. The write to $7F47 starts the copy, so exactly
    // 0xA0-0xAF fill offsets 0x100-0x10F and 0x110 stays 0.
    Put(0x7F40, 0x8000, 2);
    Put(0x7F42, 0x01, 1);
    Put(0x7F43, 0x10, 2);
    Put(0x7F45, 0x6100, 2);
    CrvWriteBusByte(0, 0x007F47);
    EXPECT_EQ(Memory.C4Memory[0x100], 0xA0);
    EXPECT_EQ(Memory.C4Memory[0x10F], 0xAF);
    EXPECT_EQ(Memory.C4Memory[0x110], 0x00);
    // A copy that runs past the end of the RAM is cut there.
    uint8_t after = Memory.C4Memory[0x2000];
    // The length is 0xFFFF but the destination $7FF8 is offset 0x1FF8, so only 8 bytes fit before
    // 0x2000. The byte at 0x2000 must keep its earlier value.
    Put(0x7F43, 0xFFFF, 2);
    Put(0x7F45, 0x7FF8, 2);
    CrvWriteBusByte(0, 0x007F47);
    EXPECT_EQ(Memory.C4Memory[0x1FF8], 0xA0);
    EXPECT_EQ(Memory.C4Memory[0x2000], after);
}

TEST(Cx4Tables, SineAndCosine)
{
    // The sine and cosine tables use 512 steps per turn and peak at ±32767. So 128 is a quarter
    // turn, 256 a half turn, and 768 wraps to 256.
    EXPECT_EQ(cx4::Cosine(0), 32767);
    EXPECT_EQ(cx4::Cosine(128), 0);
    EXPECT_EQ(cx4::Sine(128), 32767);
    EXPECT_EQ(cx4::Cosine(256), -32767);
    EXPECT_EQ(cx4::Sine(384), -32767);
    EXPECT_EQ(cx4::Cosine(512 + 256), -32767) << "the angle wraps";
}

TEST(Cx4Routines, LineStepsAndVectors)
{
    // From (0,0) to (10,5) the count is the longer span plus one (11). The steps are in 1/256
    // pixel: x moves 0x100 per step and y 128. Towards (−2,−8), y leads with −256 (0xFF00) and x
    // takes −2/8 × 256 = −64. Equal end points give a count of 0.
    cx4::LineStep s = CrvSetUpC4LineStep(0, 0, 10, 5);
    EXPECT_EQ(s.count, 11);
    EXPECT_EQ(s.stepX, 0x100);
    EXPECT_EQ(s.stepY, 128);
    s = CrvSetUpC4LineStep(0, 0, -2, -8);
    EXPECT_EQ(s.count, 9);
    EXPECT_EQ(s.stepX, -64);
    EXPECT_EQ(s.stepY, static_cast<int16_t>(0xFF00));
    s = CrvSetUpC4LineStep(4, 4, 4, 4);
    EXPECT_EQ(s.count, 0);
    // A zero vector stays zero. Scaling (100,0) with 50 gives x 49, not 50.
    cx4::Point2 v = CrvScaleC4Vector(0, 0, 100);
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, 0);
    v = CrvScaleC4Vector(100, 0, 50);
    EXPECT_EQ(v.x, 49);
    EXPECT_EQ(v.y, 0);
    // With the last argument 256 and the four middle arguments 0, the point (100,0) comes back
    // unchanged.
    cx4::Point2 r = CrvRotateC4Point(100, 0, 0, 0, 0, 0, 256);
    EXPECT_EQ(r.x, 100);
    EXPECT_EQ(r.y, 0);
}

class Cx4SpriteTest : public Cx4Test {
protected:
    void Prepare() override
    {
        // Shape at ROM 0x40000: two parts, the second far below the screen.
        // Shape at 0x40010: no parts.
        uint8_t *rom = &cart.image[0x40000];
        // The shape's first byte is its part count (2). The shape at 0x40010 is a single 0, which
        // means no parts.
        const uint8_t shape[] = {2, 0x20, 0x04, 0xFC, 0x03, 0x00, 0x00, 0x7F, 0x01};
        std::copy(std::begin(shape), std::end(shape), rom);
        rom[0x10] = 0;
    }
    // Each object record is 16 bytes from $6220: x and y as two bytes each, three fixed bytes at
    // +4 to +6, then a three-byte shape address at +7. For example, 0x088000 is bank $08 $8000,
    // the ROM offset 0x40000 that Prepare filled.
    static void Object(int i, uint16_t x, uint16_t y, uint32_t shape)
    {
        uint32_t o = 0x6220 + 16 * i;
        Put(o, x, 2);
        Put(o + 2, y, 2);
        Put(o + 4, 0x00, 1);
        Put(o + 5, 0x40, 1);
        Put(o + 6, 0x31, 1);
        Put(o + 7, shape, 3);
    }
};

TEST_F(Cx4SpriteTest, BuildsEntriesAndSkipsPartsOffScreen)
{
    // With 0 objects and a start entry of 120, the run only hides entries 120-127. Their y byte
    // (+1 of each 4-byte entry) becomes 0xE0, and entry 119 is left as it was.
    CrvWriteBusByte(0x00, 0x007F4D);
    Put(0x6626, 120, 1);
    Put(0x6620, 0, 1);
    Run(0x00);
    for (uint32_t e = 120; e < 128; e++)
        EXPECT_EQ(Memory.C4Memory[4 * e + 1], 0xE0) << e;
    EXPECT_EQ(Memory.C4Memory[4 * 119 + 1], 0x00);

    // The second run starts at entry 0 with two objects and an origin of x 0x10, y 0 at
    // $6621/$6623.
    Put(0x6626, 0, 1);
    Put(0x6620, 2, 1);
    Put(0x6621, 0x0010, 2);
    Put(0x6623, 0x0000, 2);
    Object(0, 0x0030, 0x00C0, 0x088000);
    Object(1, 0x0120, 0x0300, 0x088010);  // far away, still one large entry
    Run(0x00);
    const uint8_t *ram = Memory.C4Memory;
    // x = 0x30 − 0x10 origin + 4 = 0x24, and y = 0xC0 − 4.
    EXPECT_EQ(ram[0], 0x20 + 4);
    EXPECT_EQ(ram[1], 0xC0 - 4);
    EXPECT_EQ(ram[2], 0x43);
    EXPECT_EQ(ram[3], 0x31);
    // The second object's entry follows at once: the off-screen part used no slot.
    EXPECT_EQ(ram[4], 0x10);
    EXPECT_EQ(ram[5], 0x00);
    EXPECT_EQ(ram[6], 0x40);
    EXPECT_EQ(ram[9], 0xE0) << "the next entry is still hidden";
    // The high table holds two bits per entry: entry 0 gives 0x2 and entry 1 gives 0x3 shifted
    // left by 2, so the low nibble is 0x0E.
    EXPECT_EQ(ram[0x200] & 0x0F, 0x2 | (0x3 << 2)) << "large, then large with x bit 8";
}

// Fixture with three points at bank $08 $8100 (6 bytes each: three big-endian 16-bit coordinates)
// and two 5-byte edge records at $8200.
class Cx4WireTest : public Cx4Test {
protected:
    void Prepare() override
    {
        // Points at bank $08: (0, 0, 0), (10, 0, 0) and (0, 10, 0), big-endian.
        uint8_t *rom = &cart.image[0x40000];
        const uint8_t points[] = {0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0};
        std::copy(std::begin(points), std::end(points), rom + 0x100);
        // Edges: (0x0100 -> 0x0106) in colour 3, then (previous end -> 0x010C) in colour 1.
        const uint8_t edges[] = {0x01, 0x00, 0x01, 0x06, 0x03, 0xFF, 0xFF, 0x01, 0x0C, 0x01};
        std::copy(std::begin(edges), std::end(edges), rom + 0x200);
    }
    static bool Pixel(uint32_t x, uint32_t y, int plane)
    {
        // The bitmap starts at 0x300 as 8x8 tiles of 16 bytes, 12 tiles per 192-byte row. Each
        // pixel row is two bytes (plane 0, then plane 1), and bit 7 is the leftmost pixel. For
        // example, (48,48) is at 0x300 + 6×192 + 6×16 = 0x7E0.
        uint32_t at = 0x300 + (y / 8) * 192 + (x / 8) * 16 + (y & 7) * 2 + plane;
        return Memory.C4Memory[at] & (0x80 >> (x & 7));
    }
};

TEST_F(Cx4WireTest, DrawsEdgesAndChainsPoints)
{
    Put(0x7F80, 0x088200, 3);
    Put(0x7F86, 0, 3);  // no rotation
    Put(0x6295, 2, 2);
    Put(0x7F90, 0xFF, 1);  // scale just under 1
    // Setting 0xFF here shows that command 0x01 clears the bitmap before it draws.
    Memory.C4Memory[0x300] = 0xFF;
    Run(0x01);
    EXPECT_EQ(Memory.C4Memory[0x300], 0x00) << "command 0x01 clears first";
    // First edge: (48,48) to (57,48) in colour 3.
    EXPECT_TRUE(Pixel(48, 48, 0));
    EXPECT_TRUE(Pixel(48, 48, 1));
    EXPECT_TRUE(Pixel(57, 48, 0));
    EXPECT_FALSE(Pixel(58, 48, 0));
    EXPECT_TRUE(Pixel(52, 48, 1));
    // The second edge starts at (57,48) and runs down-left to (48,57) in colour 1.
    EXPECT_TRUE(Pixel(53, 52, 0));
    EXPECT_FALSE(Pixel(53, 52, 1));
    // Colour 1 sets plane 0 only, yet plane 1 at (57,48), set by the colour-3 edge, is now clear.
    // Drawing the point again replaced both planes rather than adding to them.
    EXPECT_FALSE(Pixel(57, 48, 1)) << "the shared end point was redrawn";
    EXPECT_TRUE(Pixel(48, 57, 0));
}

// The "CX4" block holds the 0x2000-byte RAM. Clearing a byte between saving and loading proves the
// load restores it.
TEST_F(Cx4Test, SnapshotCarriesTheRAM)
{
    Memory.C4Memory[0x1234] = 0x5A;
    std::vector<uint8_t> snap = snapshot_test::TakeSnapshot();
    EXPECT_EQ(snapshot_test::BlockData(snap, "CX4").size(), 0x2000u);
    Memory.C4Memory[0x1234] = 0;
    ASSERT_EQ(snapshot_test::LoadSnapshot(snap), 1);
    EXPECT_EQ(Memory.C4Memory[0x1234], 0x5A);
}

TEST(Cx4WindowROM, MirrorsMasksAndEmptyAreas)
{
    corvid::test::Host host;
    // The program's results are only valid once it has stored 0xA5 at WorkRAM $02FF within two
    // frames.
    ASSERT_TRUE(host.loadROM(CORVID_TEST_ROM_DIR "/cx4_window.sfc"));
    ASSERT_EQ(CoreSettings.C4, 1);
    host.runFrames(2);
    ASSERT_EQ(Memory.WorkRAM[0x02FF], 0xA5) << "the program did not finish";
    // The byte read back by each row of the program's table.
    const struct {
        const char *what;
        uint8_t read;
    } rows[] = {
        {"$6123 seen at $7123", 0x5A},
        {"$7456 lands at $6456", 0x3C},
        {"$6BFF seen at $7BFF", 0x81},
        {"$6C10 plain RAM", 0x42},
        {"$7F48", 0x01},
        {"$7F4C", 0x03},
        {"$7F4E", 0x7F},
        {"$7F50", 0x77},
        {"$7F51", 0x01},
        {"$7F52", 0x01},
        {"$7F4D keeps all bits", 0xFF},
        {"$7F5E", 0x00},
        {"$7F85 seen at $7FC5", 0xAB},
        {"$7FE0 lands at $7FA0", 0xCD},
        {"$7FAF seen at $7FEF", 0xE7},
        {"$7FB0 holds nothing", 0x00},
        {"$7FBF", 0x00},
        {"$7FF0", 0x00},
        {"$7FFF", 0x00},
    };
    // Row i of the table is the byte the program stored at WorkRAM $0200 + i, in the same order.
    for (size_t i = 0; i < std::size(rows); i++)
        EXPECT_EQ(Memory.WorkRAM[0x0200 + i], rows[i].read) << rows[i].what;
}

}  // namespace
