// The Seta chips on the buses of their cartridges: the ST010's operations
// on the battery RAM, the ST011's and ST018's protocols and the "ST0" block.
#include <gtest/gtest.h>

#include "../memory/cart_images.h"
#include "../snapshot/snapshot_fixture.h"
#include "bridge/core_settings.h"
#include "chips/seta.h"
#include "harness.h"
#include "memory/bus.h"
#include "memory/memmap.h"

namespace {

constexpr uint32_t kChip = 0x680000;  // address bit 19 set: registers and RAM

class SetaTest : public ::testing::Test {
protected:
    corvid::test::Host host;
    // Builds a 512 KB image with the given bytes at 0x26 and 0x27, loads it and checks which Seta
    // kind the loader picked: the tests expect 1 for ST010, 2 for ST011 and 3 for ST018.
    void Load(uint8_t type, uint8_t romSize, int expected)
    {
        corvid::test::CartImage cart(0x80000, false, 0x30);
        cart.at(0x26) = type;
        cart.at(0x27) = romSize;
        ASSERT_TRUE(host.loadROMImage(cart.image));
        ASSERT_EQ(CoreSettings.Seta, expected);
    }
    // Words are little-endian: -4 goes out as 0xFC at offset and 0xFF at offset + 1.
    static void PutWord(uint32_t offset, int value)
    {
        CrvWriteBusByte(static_cast<uint8_t>(value), kChip + offset);
        CrvWriteBusByte(static_cast<uint8_t>(value >> 8), kChip + offset + 1);
    }
    // The int16_t cast makes bytes 0xF4 0xFF read back as -12, so signed results compare directly.
    static int16_t GetWord(uint32_t offset)
    {
        return static_cast<int16_t>(CrvReadBusByte(kChip + offset) | (CrvReadBusByte(kChip + offset + 1) << 8));
    }
    // The enable write to 0x600000 (bit 19 clear) must come first, or the op byte only lands in
    // RAM; writing 0x80 to offset 0x21 then starts the operation.
    static void Execute(uint8_t op)
    {
        CrvWriteBusByte(0, 0x600000);  // enables the control registers
        CrvWriteBusByte(op, kChip + 0x20);
        CrvWriteBusByte(0x80, kChip + 0x21);
    }
};

// Inputs are written before Execute and results read after it; words are plain ints, compared as
// int16_t.
struct OpCase {
    const char *what;
    uint8_t op;
    std::vector<std::pair<uint32_t, int>> inputs;   // offset, word
    std::vector<std::pair<uint32_t, int>> results;  // offset, word
};

TEST_F(SetaTest, ST010Operations)
{
    Load(0xF6, 0x0A, 1);
    EXPECT_EQ(CrvReadBusByte(0x600021), 0x80) << "bit 19 clear";
    const OpCase cases[] = {
        {"distance", 4, {{0, 3}, {2, -4}}, {{16, 5}}},
        {"product", 6, {{0, 3}, {2, -2}}, {{0x10, -12}, {0x12, -1}}},
        {"scaled products", 3, {{0, 2}, {2, 3}, {4, 5}}, {{0x10, 20}, {0x12, 0}, {0x14, 30}}},
        {"sort",
         2,
         {{0x24, 3}, {0x40, 1}, {0x42, 3}, {0x44, 2}, {0x80, 10}, {0x82, 30}, {0x84, 20}},
         {{0x40, 3}, {0x42, 2}, {0x44, 1}, {0x80, 30}, {0x82, 20}, {0x84, 10}}},
        {"direction", 1, {{0, 5}, {2, 5}}, {{6, 5}, {16, static_cast<int16_t>(0xA000)}, {4, 0}}},
        {"direction straight down", 1, {{0, 0}, {2, -5}}, {{4, 0x4000}, {16, 0}}},
        {"rotation", 8, {{0, 100}, {2, 0}, {4, 0}}, {{16, 99}, {18, 0}}},
        {"rotation tables", 7, {{0, 0}}, {{0xF0, 895}, {0x510, 895}, {0x250, 0}, {0x3B0, 0}, {0x0F0 + 2 * 175, 42}}},
    };
    // The cases share the chip's RAM in order, so a case's words stay for the next ones unless
    // overwritten; the rotation tables case writes only offset 0.
    for (const OpCase &c : cases) {
        for (auto [offset, word] : c.inputs)
            PutWord(offset, word);
        Execute(c.op);
        for (auto [offset, word] : c.results)
            EXPECT_EQ(GetWord(offset), static_cast<int16_t>(word)) << c.what << " at " << offset;
        EXPECT_EQ(ST010State.op_reg, 0) << c.what;
        EXPECT_EQ(ST010State.execute, 0) << c.what;
    }
}

TEST_F(SetaTest, ST010RegistersNeedTheControlEnable)
{
    Load(0xF6, 0x0A, 1);
    // Clearing the state first makes op_reg 0, so a nonzero value later can only come from the
    // enabled write.
    ST010State = {};
    CrvWriteBusByte(0x06, kChip + 0x20);
    EXPECT_EQ(ST010State.op_reg, 0) << "stored in RAM only";
    CrvWriteBusByte(0x00, 0x600000);
    EXPECT_EQ(ST010State.control_enable, 1);
    CrvWriteBusByte(0x06, kChip + 0x20);
    EXPECT_EQ(CrvReadBusByte(kChip + 0x20), 0x06);

    // The ST0 block holds the chip state; clearing it before the load shows the snapshot alone
    // brings back op_reg and the enable.
    std::vector<uint8_t> snap = snapshot_test::TakeSnapshot();
    ASSERT_EQ(snapshot_test::BlockData(snap, "ST0").size(), 35u);
    ST010State = {};
    ASSERT_EQ(snapshot_test::LoadSnapshot(snap), 1);
    EXPECT_EQ(ST010State.op_reg, 0x06);
    EXPECT_EQ(ST010State.control_enable, 1);
}

TEST_F(SetaTest, ST011CommandFourCompletesAtOnce)
{
    Load(0xF6, 0x09, 2);
    // Marks offsets 300 and 302 with 0x55 so that command 4 at offset 0 is seen to zero them
    // before any further bus access.
    EXPECT_EQ(CrvReadBusByte(kChip + 1), 0xFF);
    CrvWriteBusByte(0x55, kChip + 300);
    CrvWriteBusByte(0x55, kChip + 302);
    CrvWriteBusByte(0x04, kChip + 0);
    EXPECT_EQ(CrvReadBusByte(kChip + 300), 0x00);
    EXPECT_EQ(CrvReadBusByte(kChip + 302), 0x00);
}

TEST_F(SetaTest, ST018AnswersItsHandshake)
{
    Load(0xF5, 0x0A, 3);
    EXPECT_EQ(CrvReadBusByte(0x003804), 0x81) << "no reply pending";
    EXPECT_EQ(CrvReadBusByte(0x003800), 0x00);
    // The handshake bytes 00 FF 00 end in 0xFF00: a reply of two bytes follows.
    for (uint8_t b : {0x00, 0xFF, 0x00})
        CrvWriteBusByte(b, 0x003804);
    EXPECT_EQ(CrvReadBusByte(0x003804), 0x81);
    EXPECT_EQ(CrvReadBusByte(0x003804), 0x81);
}

}  // namespace
