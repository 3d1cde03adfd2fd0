// The DSP reset and the save-state blocks "DP1", "DP2" and "DP4": their
// exact sizes, a round trip, and blocks whose counters would reach outside
// the chips' buffers, refused without touching the live record.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <vector>

#include "dsp_fixture.h"

namespace {

using corvid::test::DSPTest;
using corvid::test::Send;
using corvid::test::Words;

// Ties a block's tag and exact byte size to its save, check and load functions and to the live
// record those functions read and write, so each test can loop over all three chips alike.
struct Block {
    const char *tag;
    size_t size;
    void (*save)(uint8_t *);
    // Returns false for a bad block and sets the reason when given a pointer. A null pointer is
    // also accepted, as the truncation loop below shows.
    bool (*check)(const uint8_t *, size_t, const char **);
    bool (*load)(const uint8_t *, size_t);
    void *record;
    size_t record_size;
};

// Three blocks only: there is no DSP-3 block. The array index is what Corruption.chip refers to.
const Block kBlocks[] = {
    {"DP1", kDSP1StateSize, CrvSaveDSP1State, CrvCheckDSP1State, CrvLoadDSP1State, &DSP1, sizeof DSP1},
    {"DP2", kDSP2StateSize, CrvSaveDSP2State, CrvCheckDSP2State, CrvLoadDSP2State, &DSP2, sizeof DSP2},
    {"DP4", kDSP4StateSize, CrvSaveDSP4State, CrvCheckDSP4State, CrvLoadDSP4State, &DSP4, sizeof DSP4},
};

using DSPStateTest = DSPTest;

// Some state in each record, with a last field that is not zero.
void BusyChips()
{
    // Each chip's writes are preceded by the register layout its tests use. For DSP-1 there are
    // two complete commands, then command 0x00 with one parameter byte, which is why in_index is 1
    // after the round trip.
    DSPMapInfo = {0, 0xC000};
    Send(CrvWriteDSP1, 0x308000, {0x01});
    Send(CrvWriteDSP1, 0x308000, Words({0x7FFF, 0x1000, 0x2000, 0x3000}));
    Send(CrvWriteDSP1, 0x308000, {0x38});
    Send(CrvWriteDSP1, 0x308000, Words({1, 2, 3, 4}));
    Send(CrvWriteDSP1, 0x308000, {0x00, 0x00});  // half-way through a multiply
    DSPMapInfo = {3, 0x10000};
    Send(CrvWriteDSP2, 0x208000, {0x03, 0x05, 0x0D, 0x09, 0x04});
    DSPMapInfo = {5, 0xC000};
    Send(CrvWriteDSP4, 0x308000, Words({0x000E, 0x000B, 20, 30, 0x4567}));
    // OAM_Row[31] is set directly so that the record's last field is not zero, which makes a save
    // that stops early show up.
    DSP4.OAM_Row[31] = 7;
}

TEST_F(DSPStateTest, BlocksHaveTheirSizeAndRoundTrip)
{
    BusyChips();
    std::vector<std::vector<uint8_t>> blocks, records;
    for (const Block &b : kBlocks) {
        // Sixteen 0xAA guard bytes past the block catch a save that writes beyond its stated size.
        std::vector<uint8_t> block(b.size + 16, 0xAA);
        b.save(block.data());
        EXPECT_EQ(std::vector<uint8_t>(block.end() - 16, block.end()), std::vector<uint8_t>(16, 0xAA)) << b.tag;
        blocks.push_back(block);
        records.emplace_back(static_cast<uint8_t *>(b.record), static_cast<uint8_t *>(b.record) + b.record_size);
    }
    // The reset comes between save and load, so the memcmp can only pass if the load itself
    // restores every byte of each record.
    CrvResetDSP();
    for (size_t i = 0; i < std::size(kBlocks); i++) {
        const Block &b = kBlocks[i];
        ASSERT_TRUE(b.load(blocks[i].data(), b.size)) << b.tag;
        EXPECT_EQ(std::memcmp(records[i].data(), b.record, b.record_size), 0) << b.tag;
    }
    EXPECT_EQ(DSP1.Op38R, 4);
    EXPECT_EQ(DSP1.in_index, 1u);
    EXPECT_EQ(DSP4.OAM_Row[31], 7);
}

TEST_F(DSPStateTest, BigEndianFieldsInBlockOrder)
{
    DSP1.in_count = 0x01020304;
    DSP1.CentreX = 0x1234;
    DSP1.matrixB[0][1] = 0x5678;
    DSP1.Op38D = -2;
    std::vector<uint8_t> block(kDSP1StateSize);
    CrvSaveDSP1State(block.data());
    // in_count 0x01020304 sits at bytes 3 to 6, most significant byte first.
    EXPECT_EQ(block[3], 0x01);
    EXPECT_EQ(block[6], 0x04);
    EXPECT_EQ(block[1043], 0x12);  // after the header and both buffers
    EXPECT_EQ(block[1044], 0x34);
    EXPECT_EQ(block[1091 + 2 * 4], 0x56);  // row 0 of A, then row 0 of B
    // Op38D -2 is 0xFFFE, stored big-endian in the last two bytes of the block.
    EXPECT_EQ(block[kDSP1StateSize - 2], 0xFF);
    EXPECT_EQ(block[kDSP1StateSize - 1], 0xFE);
}

struct Corruption {
    const char *what;
    int chip;  // index in kBlocks
    size_t offset;
    std::vector<uint8_t> bytes;
};

TEST_F(DSPStateTest, RefusesCountersOutsideTheBuffers)
{
    // Offsets point into a freshly saved block and the bytes are big-endian: 0x00000201 is 513,
    // and 0x00000801 is 2049, above the 2048 bound that the traffic test holds for out_index plus
    // out_count.
    const Corruption cases[] = {
        {"DP1 in_count past the buffer", 0, 3, {0x00, 0x00, 0x02, 0x01}},
        {"DP1 in_index past in_count", 0, 7, {0x00, 0x00, 0x00, 0x09}},
        {"DP1 out_index far out", 0, 15, {0x7F, 0xFF, 0xFF, 0xFF}},
        {"DP1 out_count beyond a dump", 0, 11, {0x00, 0x00, 0x08, 0x01}},
        {"DP2 out_count past the buffer", 1, 10, {0x00, 0x00, 0x02, 0x01}},
        {"DP2 row length", 1, 1043, {0x00, 0x00, 0x10, 0x00}},
        {"DP2 negative scale length", 1, 1058, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"DP4 in_index past in_count", 2, 8, {0x00, 0x00, 0x01, 0x00}},
        {"DP4 object word index", 2, 1227, {0x00, 0x28}},
        {"DP4 command state", 2, 1047, {0x40}},
    };
    BusyChips();
    for (const Corruption &c : cases) {
        const Block &b = kBlocks[c.chip];
        std::vector<uint8_t> block(b.size);
        b.save(block.data());
        std::memcpy(&block[c.offset], c.bytes.data(), c.bytes.size());
        std::vector<uint8_t> before(static_cast<uint8_t *>(b.record), static_cast<uint8_t *>(b.record) + b.record_size);
        const char *reason = nullptr;
        // A corrupted block must fail the check with a reason, must fail to load, and must leave
        // the live record byte for byte as it was.
        EXPECT_FALSE(b.check(block.data(), block.size(), &reason)) << c.what;
        EXPECT_NE(reason, nullptr) << c.what;
        EXPECT_FALSE(b.load(block.data(), block.size())) << c.what;
        EXPECT_EQ(std::memcmp(before.data(), b.record, b.record_size), 0) << c.what << ": record changed";
    }
    for (const Block &b : kBlocks) {
        std::vector<uint8_t> block(b.size);
        b.save(block.data());
        // One byte short is refused even though the contents are valid, while the full-size copy
        // passes.
        EXPECT_FALSE(b.check(block.data(), b.size - 1, nullptr)) << b.tag << " truncated";
        EXPECT_TRUE(b.check(block.data(), b.size, nullptr)) << b.tag;
    }
}

TEST_F(DSPStateTest, ResetClearsAllFourRecords)
{
    BusyChips();
    // DSP-3 fields are set directly, since BusyChips does not touch that chip.
    DSP3.map_width = 40;
    DSP3.terrain[100] = 5;
    CrvResetDSP();
    EXPECT_EQ(DSP1.waiting4command, 1);
    EXPECT_EQ(DSP1.first_parameter, 1);
    EXPECT_EQ(DSP1.matrixA[0][0], 0);
    EXPECT_EQ(DSP2.waiting4command, 1);
    EXPECT_EQ(DSP2.Op05Transparent, 0);
    EXPECT_EQ(DSP3.map_width, 0);
    EXPECT_EQ(DSP3.terrain[100], 0);
    // DSP-3 resets to non-zero register values, 0x0080 and 0x0084, not to all zeros.
    EXPECT_EQ(DSP3.data_reg, 0x0080);
    EXPECT_EQ(DSP3.status_reg, 0x0084);
    EXPECT_EQ(DSP4.waiting4command, 1);
    EXPECT_EQ(DSP4.OAM_Row[31], 0);
}

}  // namespace
