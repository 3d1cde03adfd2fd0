// The snapshot's framing and the field packer.
#include <cstddef>

#include "memory/memmap.h"
#include "snapshot_fixture.h"

namespace {

using namespace snapshot_test;

// The n bytes at offset `at` as a string, zero bytes included, so the name block's terminating
// zero can be compared.
std::string Text(const std::vector<uint8_t> &s, size_t at, size_t n)
{
    return std::string(reinterpret_cast<const char *>(s.data() + at), n);
}

class SnapshotFraming : public RunningROM {};

TEST_F(SnapshotFraming, MagicNameBlockAndTheBlocksInOrder)
{
    std::vector<uint8_t> s = TakeSnapshot();
    ASSERT_GT(s.size(), 33u);
    EXPECT_EQ(Text(s, 0, 14), "#!crvsnp:0012\n");
    // The name block holds the game's title and its zero byte.
    const std::string title = Memory.Title;
    ASSERT_EQ(title, "CORVID DEMO");
    // 23 bytes: the 11-byte header plus the 11-character title and its zero byte, hence a length
    // of 12.
    EXPECT_EQ(Text(s, 14, 23), std::string("NAM:000012:CORVID DEMO\0", 23));

    std::vector<Block> blocks = ListBlocks(s);
    // The core's blocks with their version-12 lengths; no chip is present
    // and no movie runs, so the thumbnail ends the snapshot.
    const std::vector<std::pair<std::string, uint32_t>> expected = {
        {"NAM", 12},     {"CPU", 48},    {"REG", 16},    {"PPU", 2652}, {"DMA", 152}, {"VRA", 65536}, {"RAM", 131072},
        {"SRA", 524288}, {"FIL", 32768}, {"SND", 66560}, {"CTL", 91},   {"TIM", 70},  {"SHO", 734213}};
    ASSERT_EQ(blocks.size(), expected.size());
    for (size_t i = 0; i < blocks.size(); i++) {
        EXPECT_EQ(blocks[i].tag, expected[i].first) << i;
        EXPECT_EQ(blocks[i].length, expected[i].second) << blocks[i].tag;
    }
    // The last block ends exactly at the snapshot's end, so no bytes trail the blocks.
    EXPECT_EQ(blocks.back().header + 11 + blocks.back().length, s.size());
    EXPECT_EQ(Text(s, FindBlock(blocks, "CPU")->header, 11), "CPU:000048:");
}

// Blocks written and read through a memory stream.
struct BlockStream {
    // 2 MiB (2 << 20) holds the largest block written here, 1234567 bytes plus its header; the
    // writer's position is the count of bytes written.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(2 << 20);
    MemoryStream writer{bytes.data(), bytes.size()};
    size_t used() { return writer.position(); }
    std::vector<uint8_t> written() { return std::vector<uint8_t>(bytes.begin(), bytes.begin() + used()); }
};

TEST(SnapshotBlocks, LengthsOfAMillionAndMoreUseTheLongForm)
{
    // 999999 is the largest length six decimal digits can hold; 1000000 and above need the long
    // form.
    for (uint32_t length : {999999u, 1000000u, 1234567u}) {
        BlockStream b;
        std::vector<uint8_t> data(length, 0xA5);
        CrvWriteStateBlockData(b.writer, "MID", data.data(), length);
        std::vector<uint8_t> w = b.written();
        ASSERT_EQ(w.size(), 11u + length);
        if (length <= 999999) {
            EXPECT_EQ(Text(w, 0, 11), "MID:999999:");
        } else {
            EXPECT_EQ(Text(w, 0, 6), "MID:--");
            // For 1000000 the four bytes read 00 0F 42 40, rebuilt here big-endian.
            EXPECT_EQ(uint32_t(w[6]) << 24 | uint32_t(w[7]) << 16 | uint32_t(w[8]) << 8 | w[9], length);
            EXPECT_EQ(w[10], ':');
        }
        MemoryStream reader(static_cast<const uint8_t *>(w.data()), w.size());
        uint8_t *out = nullptr;
        ASSERT_EQ(CrvReadStateBlockAlloc(reader, "MID", &out, length), 1);
        EXPECT_EQ(std::memcmp(out, data.data(), length), 0);
        delete[] out;
        // Reading consumes the header and all data, leaving the reader at the end.
        EXPECT_EQ(reader.position(), w.size());
    }
}

TEST(SnapshotBlocks, DamagedHeadersAreRefusedAndNothingIsConsumed)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
    };
    auto text = [](const char *t) { return std::vector<uint8_t>(t, t + std::strlen(t)); };
    std::vector<uint8_t> topBit = text("ABC:--");
    // A long-form length with the top bit set, 0x80000001, must be refused like the other damaged
    // headers.
    topBit.insert(topBit.end(), {0x80, 0, 0, 1, ':', 1, 2});
    std::vector<uint8_t> longZero = text("ABC:--");
    longZero.insert(longZero.end(), {0, 0, 0, 0, ':'});
    const Case cases[] = {
        {"short header", text("ABC:0000")},
        {"zero length", text("ABC:000000:")},
        {"no digits", text("ABC:xxxxxx:abc")},
        {"long form with the top bit set", topBit},
        {"long form of zero", longZero},
        {"missing colon", text("ABC;000001:x")},
        {"fewer data bytes than announced", text("ABC:000010:abc")},
    };
    for (const Case &c : cases) {
        MemoryStream s(static_cast<const uint8_t *>(c.bytes.data()), c.bytes.size());
        uint8_t buffer[16];
        EXPECT_EQ(CrvReadRawStateBlock(s, "ABC", buffer, sizeof buffer), -1) << c.name;
        EXPECT_EQ(s.position(), 0u) << c.name;
        // Set to a non-null value so the check below shows the function clears it on refusal.
        uint8_t *out = reinterpret_cast<uint8_t *>(1);
        int r = CrvReadStateBlockAlloc(s, "ABC", &out, 16);
        EXPECT_LE(r, 0) << c.name;
        EXPECT_EQ(out, nullptr) << c.name;
        // A refused header leaves the stream where it was, so the caller can try another tag at
        // the same spot.
        EXPECT_EQ(s.position(), 0u) << c.name;
    }
}

TEST(SnapshotBlocks, ShortBlocksLeaveZerosLongOnesAreCut)
{
    BlockStream b;
    const uint8_t data[6] = {1, 2, 3, 4, 5, 6};
    CrvWriteStateBlockData(b.writer, "AAA", data, 6);
    CrvWriteStateBlockData(b.writer, "BBB", data, 2);
    std::vector<uint8_t> w = b.written();
    MemoryStream s(static_cast<const uint8_t *>(w.data()), w.size());
    uint8_t *a = nullptr, *bb = nullptr;
    // AAA holds 6 bytes but only 3 are asked for: the first 3 come back and the other 3 are
    // skipped, since the reader then stands at BBB.
    ASSERT_EQ(CrvReadStateBlockAlloc(s, "AAA", &a, 3), 1);
    EXPECT_EQ(std::vector<uint8_t>(a, a + 3), (std::vector<uint8_t>{1, 2, 3}));
    // The next block is another tag: 0, nothing consumed.
    size_t before = s.position();
    uint8_t *none = nullptr;
    // A different tag returns 0 and consumes nothing, so optional blocks can be probed.
    EXPECT_EQ(CrvReadStateBlockAlloc(s, "CCC", &none, 4), 0);
    EXPECT_EQ(s.position(), before);
    ASSERT_EQ(CrvReadStateBlockAlloc(s, "BBB", &bb, 5), 1);
    // BBB holds 2 bytes and 5 are asked for: the last 3 are zeros.
    EXPECT_EQ(std::vector<uint8_t>(bb, bb + 5), (std::vector<uint8_t>{1, 2, 0, 0, 0}));
    EXPECT_EQ(s.position(), w.size());
    delete[] a;
    delete[] bb;
}

TEST(SnapshotBlocks, SkipPassesOnlyItsOwnTag)
{
    BlockStream b;
    const uint8_t data[4] = {9, 9, 9, 9};
    CrvWriteStateBlockData(b.writer, "CX4", data, 4);
    std::vector<uint8_t> w = b.written();
    MemoryStream s(static_cast<const uint8_t *>(w.data()), w.size());
    // A skip for another tag does nothing; only the matching tag moves the stream past header and
    // data.
    CrvSkipStateBlock(s, "OBM");
    EXPECT_EQ(s.position(), 0u);
    CrvSkipStateBlock(s, "CX4");
    EXPECT_EQ(s.position(), w.size());
}

TEST(SnapshotBlocks, ALengthBeyondTheStreamIsRefusedWithoutAllocating)
{
    // The long form claims 2 GB; only a few bytes follow.
    std::vector<uint8_t> w = {'M', 'I', 'D', ':', '-', '-', 0x7F, 0xFF, 0xFF, 0xFF, ':', 1, 2, 3};
    MemoryStream s(static_cast<const uint8_t *>(w.data()), w.size());
    uint8_t buffer[4];
    EXPECT_EQ(CrvReadRawStateBlock(s, "MID", buffer, sizeof buffer), -1);
    EXPECT_EQ(s.position(), 0u);
    CrvSkipStateBlock(s, "MID");
    // Skipping that block is refused as well, with the stream left at 0.
    EXPECT_EQ(s.position(), 0u);
}

// A record with every kind of field.
struct Sample {
    uint8_t b;
    uint16_t w;
    uint32_t l;
    uint64_t q;
    uint8_t bytes[3];
    uint16_t words[2];
    uint32_t longs[2];
    uint8_t *pbytes;
    uint16_t *pwords;
    uint32_t *plongs;
    uint8_t *base;
    uint8_t *inside;
    uint16_t newer;
};

// Columns as used here: record offset, base offset for relative pointers, count or byte size,
// kind, debut version, a drop marker and the name. The "gone" row has no record member (offset
// -1); its three bytes are in version 7's data and absent from version 12's.
constexpr StateFieldDesc kSampleFields[] = {
    {offsetof(Sample, b), 0, 1, FieldInteger, 6, kFieldPresent, "b"},
    {offsetof(Sample, w), 0, 2, FieldInteger, 6, kFieldPresent, "w"},
    {-1, 0, 3, FieldInteger, 6, 8, "gone"},
    {offsetof(Sample, l), 0, 4, FieldInteger, 6, kFieldPresent, "l"},
    {offsetof(Sample, q), 0, 8, FieldInteger, 6, kFieldPresent, "q"},
    {offsetof(Sample, bytes), 0, 3, FieldBytes, 6, kFieldPresent, "bytes"},
    {offsetof(Sample, words), 0, 2, FieldWords, 6, kFieldPresent, "words"},
    {offsetof(Sample, longs), 0, 2, FieldLongs, 6, kFieldPresent, "longs"},
    {offsetof(Sample, pbytes), 0, 2, FieldBytesAt, 6, kFieldPresent, "pbytes"},
    {offsetof(Sample, pwords), 0, 1, FieldWordsAt, 6, kFieldPresent, "pwords"},
    {offsetof(Sample, plongs), 0, 1, FieldLongsAt, 6, kFieldPresent, "plongs"},
    {offsetof(Sample, inside), offsetof(Sample, base), 4, FieldRelativePointer, 6, kFieldPresent, "inside"},
    {offsetof(Sample, newer), 0, 2, FieldInteger, 11, kFieldPresent, "newer"},
};
constexpr int kSampleCount = static_cast<int>(std::size(kSampleFields));

TEST(SnapshotFields, EveryKindPacksBigEndianAndUnpacksBack)
{
    uint8_t memory[16] = {};
    uint8_t pb[2] = {0xAB, 0xCD};
    uint16_t pw[1] = {0x1234};
    uint32_t pl[1] = {0x89ABCDEF};
    Sample s{0x11, 0x2233, 0x44556677, 0x8899AABBCCDDEEFFull, {1, 2, 3}, {0x0102, 0x0304}, {0x05060708, 0x090A0B0C}, pb,
             pw,   pl,     memory,     memory + 10,           0xBEEF};
    // 44 bytes at version 12: the "gone" field is absent and "newer", debuting in 11, is present.
    ASSERT_EQ(CrvStateFieldsSize(kSampleFields, kSampleCount, 12), 1 + 2 + 4 + 8 + 3 + 4 + 8 + 2 + 2 + 4 + 4 + 2u);
    std::vector<uint8_t> out(CrvStateFieldsSize(kSampleFields, kSampleCount, 12));
    CrvPackStateFields("SMP", &s, kSampleFields, kSampleCount, out.data());
    const std::vector<uint8_t> expected = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB,
                                           0xCC, 0xDD, 0xEE, 0xFF, 1,    2,    3,    0x01, 0x02, 0x03, 0x04,
                                           0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0xAB, 0xCD, 0x12,
                                           0x34, 0x89, 0xAB, 0xCD, 0xEF, 0,    0,    0,    10,   0xBE, 0xEF};
    EXPECT_EQ(out, expected);

    uint8_t otherMemory[16] = {};
    uint8_t qb[2] = {};
    uint16_t qw[1] = {};
    uint32_t ql[1] = {};
    Sample t{};
    t.pbytes = qb;
    t.pwords = qw;
    t.plongs = ql;
    // Because t.base differs from s.base, the unpacked pointer lands at otherMemory + 10, not at
    // the packed record's memory.
    t.base = otherMemory;  // a kind-7 pointer lands in its base's memory
    // The return value is the byte after the last one consumed, here the end of the packed data.
    const uint8_t *end = CrvUnpackStateFields(&t, kSampleFields, kSampleCount, out.data(), 12);
    EXPECT_EQ(end, out.data() + out.size());
    EXPECT_EQ(t.b, s.b);
    EXPECT_EQ(t.w, s.w);
    EXPECT_EQ(t.l, s.l);
    EXPECT_EQ(t.q, s.q);
    EXPECT_EQ(std::memcmp(t.bytes, s.bytes, 3), 0);
    EXPECT_EQ(t.words[1], 0x0304);
    EXPECT_EQ(t.longs[1], 0x090A0B0Cu);
    EXPECT_EQ(qb[1], 0xCD);
    EXPECT_EQ(qw[0], 0x1234);
    EXPECT_EQ(ql[0], 0x89ABCDEFu);
    EXPECT_EQ(t.inside, otherMemory + 10);
    EXPECT_EQ(t.newer, 0xBEEF);
}

TEST(SnapshotFields, OlderVersionsSkipDroppedBytesAndLackNewerFields)
{
    // Version 7: the dropped 3 bytes are present, "newer" is not.
    EXPECT_EQ(CrvStateFieldsSize(kSampleFields, kSampleCount, 7), 1 + 2 + 3 + 4 + 8 + 3 + 4 + 8 + 2 + 2 + 4 + 4u);
    // 45 bytes at version 7: the three "gone" bytes are included and "newer" is left out.
    std::vector<uint8_t> data(CrvStateFieldsSize(kSampleFields, kSampleCount, 7), 0);
    data[0] = 0x42;
    // Offsets follow from the layout: b at 0, w at 1 and 2, the dropped field at 3 to 5, then l's
    // big-endian bytes from 6.
    data[3] = data[4] = data[5] = 0xFF;  // the dropped field
    data[6] = 0x01;                      // l's top byte
    uint8_t pb[2];
    uint16_t pw[1];
    uint32_t pl[1];
    uint8_t memory[4];
    Sample t{};
    t.pbytes = pb;
    t.pwords = pw;
    t.plongs = pl;
    t.base = memory;
    // Preset so the check below shows that unpacking older data leaves a newer field untouched.
    t.newer = 0x5555;
    EXPECT_EQ(CrvUnpackStateFields(&t, kSampleFields, kSampleCount, data.data(), 7), data.data() + data.size());
    EXPECT_EQ(t.b, 0x42);
    EXPECT_EQ(t.l, 0x01000000u);
    EXPECT_EQ(t.newer, 0x5555);  // not in version 7: kept
    // Version 5 has no fields at all.
    EXPECT_EQ(CrvStateFieldsSize(kSampleFields, kSampleCount, 5), 0u);
}

TEST(SnapshotFields, AFieldFromAFutureVersionIsReportedAndLeftOut)
{
    const StateFieldDesc bad[] = {
        {0, 0, 1, FieldInteger, 6, kFieldPresent, "kept"},
        {1, 0, 1, FieldInteger, 13, kFieldPresent, "future"},
    };
    uint8_t record[2] = {7, 8};
    uint8_t out[2] = {0, 0};
    testing::internal::CaptureStderr();
    // A field debuting in 13, above the current 12, is reported on stderr with the block name and
    // left out of the packed data.
    CrvPackStateFields("BAD", record, bad, 2, out);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("BAD[", 0), 0u) << err;
    EXPECT_NE(err.find("]: field has bad debuted_in value 13, > 12."), std::string::npos) << err;
    // The size counts only the valid field, so the 2-byte output buffer keeps its second byte at
    // 0.
    EXPECT_EQ(CrvStateFieldsSize(bad, 2, 12), 1u);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 0);
}

}  // namespace
