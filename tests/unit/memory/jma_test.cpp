// The JMA reader against archives built here: a small writer lays out the
// header, the solid or chunked data area and the member table.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

#include "cart_images.h"
#include "harness.h"
#include "lzma_test_encoder.h"
#include "memory/crc32.h"
#include "memory/jma.h"
#include "memory/memmap.h"
#include "memory/rom_loader.h"
#include "patch_fixtures.h"
#include "system/cartridge.h"

namespace {

using Bytes = std::vector<uint8_t>;
using corvid::test::EncodeLzmaLiterals;

// Writes v big-endian, most significant byte first, the order in which the archive stores its
// numbers.
void PutU32(Bytes &out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

void PutU16(Bytes &out, uint16_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// CRC-32 seeded with 0xFFFFFFFF, used both for member records and for chunk checks.
uint32_t Crc(const Bytes &b) { return computeCrc32(b.data(), b.size(), 0xFFFFFFFF); }

struct Member {
    Member(std::string n, Bytes d, std::string c = "", uint16_t dt = 0, uint16_t tm = 0)
        : name(std::move(n)), data(std::move(d)), comment(std::move(c)), date(dt), time(tm)
    {
    }
    std::string name;
    Bytes data;
    std::string comment;
    uint16_t date;
    uint16_t time;
};

// chunkSize 0 writes one solid stream, and any other value splits the joined member data into
// chunks of that size. table replaces the records built from the members, so a test can declare
// sizes or names that the data does not have.
struct Layout {
    uint8_t version = 1;
    uint32_t chunkSize = 0;
    bool compressTable = false;
    std::optional<Bytes> table;  // records written instead of the members'
};

// chunks lets a test find a chunk's length word and, after it, that chunk's stream and CRC.
struct Built {
    Bytes bytes;
    std::vector<size_t> chunks;  // offset of each chunk's length word
};

Built BuildJma(const std::vector<Member> &members, const Layout &layout = {})
{
    Built built;
    Bytes &out = built.bytes;
    // The header is "JMA", a zero, 'N', the version byte and then the chunk size. The header test
    // alters bytes 3 to 5.
    out = {'J', 'M', 'A', 0, 'N', layout.version};
    PutU32(out, layout.chunkSize);

    Bytes all;
    for (const Member &m : members)
        all.insert(all.end(), m.data.begin(), m.data.end());
    if (layout.chunkSize == 0) {
        // Solid layout: one length word, then one stream for all members joined end to end.
        Bytes stream = EncodeLzmaLiterals(all);
        PutU32(out, uint32_t(stream.size()));
        out.insert(out.end(), stream.begin(), stream.end());
    } else {
        // Each chunk has its own length word and stream, then the CRC of the compressed stream
        // rather than of the data. The last chunk may be short.
        for (size_t at = 0; at < all.size(); at += layout.chunkSize) {
            size_t end = std::min(all.size(), at + layout.chunkSize);
            Bytes stream = EncodeLzmaLiterals(Bytes(all.begin() + at, all.begin() + end));
            built.chunks.push_back(out.size());
            PutU32(out, uint32_t(stream.size()));
            out.insert(out.end(), stream.begin(), stream.end());
            PutU32(out, Crc(stream));
        }
    }

    Bytes records;
    // Each record is the name, a NUL, the comment, a NUL, then the size, CRC, date and time. That
    // is 14 bytes plus the name and comment, so a one-letter name with no comment takes 15.
    for (const Member &m : members) {
        records.insert(records.end(), m.name.begin(), m.name.end());
        records.push_back(0);
        records.insert(records.end(), m.comment.begin(), m.comment.end());
        records.push_back(0);
        PutU32(records, uint32_t(m.data.size()));
        PutU32(records, Crc(m.data));
        PutU16(records, m.date);
        PutU16(records, m.time);
    }
    if (layout.table)
        records = *layout.table;
    Bytes table;
    // A compressed table begins with a zero byte and the length of the uncompressed records,
    // followed by the stream.
    if (layout.compressTable) {
        table.push_back(0);
        PutU32(table, uint32_t(records.size()));
        Bytes stream = EncodeLzmaLiterals(records);
        table.insert(table.end(), stream.begin(), stream.end());
    } else {
        table = records;
    }
    out.insert(out.end(), table.begin(), table.end());
    // A four-byte trailer holds the table's length, which lets the table be found from the end of
    // the file.
    PutU32(out, uint32_t(table.size()));
    return built;
}

// Bytes that differ with every offset and seed, with some runs.
Bytes Pattern(size_t size, uint32_t seed)
{
    Bytes data(size);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; i++) {
        // In each 64 bytes, the first 48 come from xorshift steps and the last 16 repeat byte 47,
        // so the data has both noise and runs.
        if (i % 64 >= 48) {
            data[i] = data[i - 1];
            continue;
        }
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data[i] = uint8_t(x);
    }
    return data;
}

// Long runs: cheap to encode even at 12 MiB.
Bytes Runs(size_t size, uint8_t seed)
{
    Bytes data(size);
    // The value changes every 4096 bytes, so even a 12 MiB member is made of long runs.
    for (size_t i = 0; i < size; i++)
        data[i] = uint8_t((i >> 12) * 7 + seed);
    return data;
}

// Returns the JMAError code the call threw, or 0 if it returned normally, so errors can be
// compared as integers.
template <class F>
int ErrorOf(F &&f)
{
    try {
        f();
    } catch (JMAError e) {
        return e;
    }
    return 0;
}

class JmaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep each test's directory apart from other runs at the
        // same time, and TearDown removes it.
        dir_ =
            std::filesystem::temp_directory_path() / ("corvid-jma-" + std::to_string(getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Write(const Bytes &bytes, const std::string &name = "test.jma")
    {
        std::string path = (dir_ / name).string();
        corvid::test::WriteFile(path, bytes);
        return path;
    }

    Bytes Extract(const std::string &path, const std::string &member, size_t size)
    {
        // A fresh archive is opened for each extraction, so no state carries over from one
        // extraction to the next.
        JMAArchive archive(path);
        Bytes out(size);
        archive.extractMember(member, out.data(), out.size());
        return out;
    }

    std::filesystem::path dir_;
};

TEST_F(JmaTest, ListsAndExtractsEveryLayout)
{
    // 14 March 2001, 13:45:58.
    const uint16_t date = uint16_t((21 << 9) | (3 << 5) | 14);
    const uint16_t time = uint16_t((13 << 11) | (45 << 5) | 29);
    std::vector<Member> members = {{"a.smc", Pattern(5000, 1), "first", date, time},
                                   {"b.smc", Pattern(9000, 2)},
                                   {"readme.txt", Pattern(100, 3), "notes"}};
    // Version 0 is accepted like 1; the last case shows it with the chunked layout and a
    // compressed table.
    struct Case {
        const char *what;
        Layout layout;
    } cases[] = {
        {"solid, plain table", {1, 0, false, {}}},
        {"solid, compressed table", {1, 0, true, {}}},
        {"chunked, plain table", {1, 0x1000, false, {}}},
        {"chunked, compressed table", {0, 0x1000, true, {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = Write(BuildJma(members, c.layout).bytes);
        JMAArchive archive(path);
        std::vector<JMAFileInfo> list = archive.listMembers();
        ASSERT_EQ(list.size(), members.size());
        for (size_t i = 0; i < members.size(); i++) {
            EXPECT_EQ(list[i].name, members[i].name);
            EXPECT_EQ(list[i].comment, members[i].comment);
            EXPECT_EQ(list[i].size, members[i].data.size());
            EXPECT_EQ(list[i].crc32, Crc(members[i].data));
            Bytes out(members[i].data.size());
            archive.extractMember(members[i].name, out.data(), out.size());
            EXPECT_EQ(out, members[i].data) << members[i].name;
        }
        std::tm when{};
        // localtime_r must give back the packed fields, so the reader is expected to have built
        // datetime in local time.
        ASSERT_NE(localtime_r(&list[0].datetime, &when), nullptr);
        EXPECT_EQ(when.tm_year, 101);
        EXPECT_EQ(when.tm_mon, 2);
        EXPECT_EQ(when.tm_mday, 14);
        EXPECT_EQ(when.tm_hour, 13);
        EXPECT_EQ(when.tm_min, 45);
        EXPECT_EQ(when.tm_sec, 58);

        // 14100 is 5000 + 9000 + 100, exactly the three members joined, and the starts fall at
        // offsets 0, 5000 and 14000.
        Bytes all(14100);
        std::vector<uint8_t *> starts = archive.decompressAll(all.data(), all.size());
        ASSERT_EQ(starts.size(), 3u);
        EXPECT_EQ(starts[0], all.data());
        EXPECT_EQ(starts[1], all.data() + 5000);
        EXPECT_EQ(starts[2], all.data() + 14000);
        EXPECT_TRUE(std::equal(members[2].data.begin(), members[2].data.end(), starts[2]));
    }
}

TEST_F(JmaTest, HeaderIsChecked)
{
    Bytes good = BuildJma({{"a.smc", Pattern(300, 1)}}).bytes;
    // Byte 5 is the version: 0 and 1 open, and 2 or more give JmaBadVersion. Changing the 'N' at
    // byte 4 or the zero at byte 3 gives JmaBadArchive.
    struct Case {
        const char *what;
        size_t offset;
        uint8_t value;
        int error;
    } cases[] = {
        {"version 0", 5, 0, 0},
        {"version 1", 5, 1, 0},
        {"version 2", 5, 2, JmaBadVersion},
        {"version 255", 5, 255, JmaBadVersion},
        {"signature", 4, 'M', JmaBadArchive},
        {"signature zero", 3, '0', JmaBadArchive},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = good;
        bytes[c.offset] = c.value;
        std::string path = Write(bytes);
        EXPECT_EQ(ErrorOf([&] { JMAArchive archive(path); }), c.error);
    }
    EXPECT_EQ(ErrorOf([&] { JMAArchive archive((dir_ / "missing.jma").string()); }), JmaNotOpen);
    // Files cut to 0, 5, 9 or 13 bytes end before the 10-byte header and the first length word are
    // complete.
    for (size_t size : {0, 5, 9, 13}) {
        std::string path = Write(Bytes(good.begin(), good.begin() + size));
        EXPECT_EQ(ErrorOf([&] { JMAArchive archive(path); }), JmaBadArchive) << size;
    }

    Bytes version2 = good;
    version2[5] = 2;
    Bytes rom(0x1000);
    // The loader reports a bad version as size 0 instead of letting the error out.
    EXPECT_EQ(CrvLoadROMFromJMA(Write(version2).c_str(), rom.data()), 0u);
}

TEST_F(JmaTest, TableLengthAndShortTables)
{
    Bytes good = BuildJma({{"a.smc", Pattern(300, 1)}}).bytes;
    // Only the trailer is replaced; the table bytes stay in place.
    auto with_length = [&](uint32_t length) {
        Bytes bytes = good;
        bytes.resize(bytes.size() - 4);
        PutU32(bytes, length);
        return bytes;
    };
    const uint32_t size = uint32_t(good.size());
    // A length of file size minus 10 puts the table start inside the header, and 0xFFFFFFFF is
    // larger than the whole file.
    EXPECT_EQ(ErrorOf([&] { JMAArchive a(Write(with_length(size - 10))); }), JmaBadArchive);
    EXPECT_EQ(ErrorOf([&] { JMAArchive a(Write(with_length(0xFFFFFFFF))); }), JmaBadArchive);

    // A table of 14 bytes or less holds no members; 15 bytes hold one.
    Bytes fourteen = {'x', 0, 0, 0, 0, 1, 0x2C, 0, 0, 0, 0, 0, 0, 0};
    std::string path = Write(BuildJma({{"a.smc", Pattern(300, 1)}}, {1, 0, false, fourteen}).bytes);
    {
        JMAArchive archive(path);
        EXPECT_TRUE(archive.listMembers().empty());
        Bytes out(300);
        EXPECT_EQ(ErrorOf([&] { archive.extractMember("x", out.data(), out.size()); }), JmaMemberMissing);
    }
    Bytes rom(0x1000);
    // The loader finds no member to load and returns 0.
    EXPECT_EQ(CrvLoadROMFromJMA(path.c_str(), rom.data()), 0u);

    Bytes fifteen = {'x', 0, 0, 0, 0, 1, 0x2C, 0, 0, 0, 0, 0, 0, 0, 0};
    JMAArchive one(Write(BuildJma({{"a.smc", Pattern(300, 1)}}, {1, 0, false, fifteen}).bytes));
    ASSERT_EQ(one.listMembers().size(), 1u);
    EXPECT_EQ(one.listMembers()[0].name, "x");
    EXPECT_EQ(one.listMembers()[0].size, 300u);

    // An empty table (length 0) holds no members either.
    JMAArchive empty(Write(with_length(0)));
    EXPECT_TRUE(empty.listMembers().empty());
}

TEST_F(JmaTest, ChunkedExtractionStartsInTheRightChunk)
{
    // 0x18000 + 0x20000 = 0x38000 bytes in 0x10000-byte chunks makes four chunks. two.bin starts
    // 0x8000 into chunk 1 and runs to the end of chunk 3.
    Bytes one = Pattern(0x18000, 1);
    Bytes two = Pattern(0x20000, 2);
    Built built = BuildJma({{"one.bin", one}, {"two.bin", two}}, {1, 0x10000, false, {}});
    ASSERT_EQ(built.chunks.size(), 4u);  // the last chunk holds 0x8000 bytes

    std::string path = Write(built.bytes);
    EXPECT_EQ(Extract(path, "two.bin", two.size()), two);
    EXPECT_EQ(Extract(path, "one.bin", one.size()), one);

    // Chunk 0 is never read for the second member: it starts in chunk 1 at
    // offset 0x8000.
    auto flip_crc = [&](size_t chunk) {
        Bytes bytes = built.bytes;
        size_t at = built.chunks[chunk];
        uint32_t length = uint32_t(bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3]);
        // The CRC follows the length word and the stream. Offset +3 is its low byte, since it is
        // stored big-endian.
        bytes[at + 4 + length + 3] ^= 0x01;
        return Write(bytes, "flipped" + std::to_string(chunk) + ".jma");
    };
    std::string bad0 = flip_crc(0);
    EXPECT_EQ(Extract(bad0, "two.bin", two.size()), two);
    // one.bin lies in chunks 0 and 1, so the bad CRC in chunk 0 is found. decompressAll reads
    // every chunk and fails as well.
    EXPECT_EQ(ErrorOf([&] { Extract(bad0, "one.bin", one.size()); }), JmaBadArchive);
    EXPECT_EQ(ErrorOf([&] {
                  JMAArchive archive(bad0);
                  Bytes all(one.size() + two.size());
                  archive.decompressAll(all.data(), all.size());
              }),
              JmaBadArchive);
    // ...and it ends in chunk 3.
    std::string bad3 = flip_crc(3);
    EXPECT_EQ(ErrorOf([&] { Extract(bad3, "two.bin", two.size()); }), JmaBadArchive);
    // one.bin ends in chunk 1 and never reads chunk 3.
    EXPECT_EQ(Extract(bad3, "one.bin", one.size()), one);
}

TEST_F(JmaTest, ChunksLargerThanTheChunkSize)
{
    // Noise does not compress: every chunk's stream is longer than its
    // 0x100 bytes of data.
    Bytes noise(0x380);
    uint32_t x = 99;
    for (uint8_t &b : noise) {
        x = x * 1664525 + 1013904223;
        b = uint8_t(x >> 24);
    }
    // 0x180 and 0x200 bytes over 0x100-byte chunks, so two starts half way into chunk 1. Reaching
    // it means stepping over each stream by its stored length, which here exceeds 0x100.
    Bytes one(noise.begin(), noise.begin() + 0x180);
    Bytes two(noise.begin() + 0x180, noise.end());
    Built built = BuildJma({{"one", one}, {"two", two}}, {1, 0x100, false, {}});
    const Bytes &b = built.bytes;
    size_t at = built.chunks[1];
    ASSERT_GT(uint32_t(b[at] << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]), 0x100u);
    std::string path = Write(b);
    EXPECT_EQ(Extract(path, "two", two.size()), two);
    EXPECT_EQ(Extract(path, "one", one.size()), one);
}

TEST_F(JmaTest, NamesMatchExactly)
{
    std::string single = Write(BuildJma({{"a.smc", Pattern(700, 1)}}).bytes, "single.jma");
    // Lookup is case-sensitive, needs the full name, does not trim spaces, and matches nothing for
    // an empty name.
    for (const char *name : {"A.SMC", "a.sm", "a.smc ", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ErrorOf([&] { Extract(single, name, 700); }), JmaMemberMissing);
    }
    EXPECT_EQ(Extract(single, "a.smc", 700), Pattern(700, 1));

    std::string with_empty = Write(BuildJma({{"a.smc", Pattern(700, 1)}, {"empty", {}}}).bytes, "empty.jma");
    // Asking for the zero-byte member gives JmaMemberMissing.
    EXPECT_EQ(ErrorOf([&] { Extract(with_empty, "empty", 10); }), JmaMemberMissing);

    // The caller's buffer bounds what is written.
    EXPECT_EQ(ErrorOf([&] {
                  JMAArchive archive(single);
                  // 699 bytes is one short of the 700-byte member. with_empty holds 700 bytes in
                  // all, so decompressAll needs 700 too.
                  Bytes out(699);
                  archive.extractMember("a.smc", out.data(), out.size());
              }),
              JmaBufferTooSmall);
    EXPECT_EQ(ErrorOf([&] {
                  JMAArchive archive(with_empty);
                  Bytes out(699);
                  archive.decompressAll(out.data(), out.size());
              }),
              JmaBufferTooSmall);
}

TEST_F(JmaTest, LoaderChoosesTheLargestMemberThatFits)
{
    struct Case {
        const char *what;
        std::vector<Member> members;
        Layout layout;
        int chosen;  // index into members, or -1 for none
    };
    // Among equal sizes the first member is taken. 0xC00200 bytes is accepted and one more is not,
    // so the smaller member wins there. With a repeated name, the first member's 100 bytes come
    // back, not the later 200.
    std::vector<Case> cases = {
        {"equal sizes: the first", {{"a.smc", Runs(0x200000, 1)}, {"b.smc", Runs(0x200000, 2)}}, {}, 0},
        {"capacity and one byte more", {{"fits", Runs(0xC00200, 3)}, {"too big", Runs(0xC00201, 4)}}, {}, 0},
        {"only too big", {{"too big", Runs(0xC00201, 5)}}, {}, -1},
        {"largest in the middle", {{"s", Runs(100, 6)}, {"l", Runs(3000, 7)}, {"m", Runs(2000, 8)}}, {}, 1},
        {"chunked", {{"s", Runs(0x30000, 9)}, {"l", Runs(0x50000, 10)}}, {1, 0x10000, false, {}}, 1},
        {"one member", {{"only.sfc", Pattern(0x8000, 11)}}, {}, 0},
        {"later duplicate name", {{"rom", Runs(100, 12)}, {"rom", Runs(200, 13)}}, {}, 0},
    };
    // The 0xEE guard bytes past kMaxImageSize must stay unchanged, showing that nothing is written
    // beyond the image space.
    const size_t guard = 64;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = Write(BuildJma(c.members, c.layout).bytes);
        Bytes rom(kMaxImageSize + guard, 0xEE);
        uint32_t size = CrvLoadROMFromJMA(path.c_str(), rom.data());
        if (c.chosen < 0) {
            EXPECT_EQ(size, 0u);
            continue;
        }
        const Bytes &want = c.members[c.chosen].data;
        ASSERT_EQ(size, want.size());
        EXPECT_TRUE(std::equal(want.begin(), want.end(), rom.begin()));
        EXPECT_TRUE(std::all_of(rom.begin() + kMaxImageSize, rom.end(), [](uint8_t b) { return b == 0xEE; }));
    }
}

TEST_F(JmaTest, GameLoadsFromAnArchiveWithoutItsCopierHeader)
{
    corvid::test::Host host;
    corvid::test::CartImage cart(0x10000, false, 0x20);
    // The 512 zero bytes before the image form a copier-style header. The member is larger than
    // notes.txt, so it is chosen, and the loader drops the prefix so the image starts at ROM[0].
    Bytes member(512, 0x00);
    member.insert(member.end(), cart.image.begin(), cart.image.end());
    std::string path = Write(BuildJma({{"notes.txt", Runs(300, 1)}, {"game.smc", member}}).bytes, "game.jma");
    ASSERT_TRUE(CrvLoadROMFile(Memory, path.c_str()));
    EXPECT_TRUE(std::equal(cart.image.begin(), cart.image.end(), Memory.ROM));
    EXPECT_EQ(Memory.ROMPath, path);
    EXPECT_STREQ(Memory.Title, "CORVID LOADER TEST");
    EXPECT_TRUE(host.hasMessage(3, 2, "Found ROM file header (and ignored it)."));
}

TEST_F(JmaTest, HostileDeclarationsAreRefused)
{
    std::vector<Member> pair = {{"one", Pattern(0x300, 1)}, {"two", Pattern(0x300, 2)}};
    Built chunked = BuildJma(pair, {1, 0x100, false, {}});

    // A chunk length far past the end of the file.
    Bytes huge_chunk = chunked.bytes;
    // Overwrites chunk 3's length word with 0xFFFFFFFF, far past the end of the file.
    for (int i = 0; i < 4; i++)
        huge_chunk[chunked.chunks[3] + i] = 0xFF;
    std::string path = Write(huge_chunk, "chunk.jma");
    EXPECT_EQ(ErrorOf([&] { Extract(path, "two", 0x300); }), JmaBadArchive);

    // A chunk size of 4 GiB - 1 with little data: one short chunk.
    Built big_chunks = BuildJma(pair, {1, 0xFFFFFFFF, false, {}});
    // All 0x600 bytes fall in one chunk, and two is still found 0x300 bytes into it.
    EXPECT_EQ(Extract(Write(big_chunks.bytes, "bigchunks.jma"), "two", 0x300), pair[1].data);

    // A record with an empty comment, the given size, a zero CRC, and zero date and time written
    // as one four-byte word.
    auto record = [](const std::string &name, uint32_t size) {
        Bytes r(name.begin(), name.end());
        r.push_back(0);
        r.push_back(0);
        PutU32(r, size);
        PutU32(r, 0);
        PutU32(r, 0);
        return r;
    };
    auto open_with_table = [&](const Bytes &table, bool compress) {
        std::string p = Write(BuildJma(pair, {1, 0, compress, table}).bytes, "table.jma");
        return ErrorOf([&] { JMAArchive archive(p); });
    };
    Bytes two_records = record("one", 0x300);
    Bytes second = record("two", 0x300);
    two_records.insert(two_records.end(), second.begin(), second.end());
    // A well-formed table opens both plain and compressed, even with zero CRCs, so each refusal
    // below comes from its own fault.
    EXPECT_EQ(open_with_table(two_records, false), 0);
    EXPECT_EQ(open_with_table(two_records, true), 0);

    // Every table below is written uncompressed. The last one is three bytes starting with the
    // zero that BuildJma uses to mark a compressed table.
    struct Case {
        const char *what;
        Bytes table;
    } cases[] = {
        {"member sizes beyond 256 MiB",
         [&] {
             // 0x08000000 + 0x08000001 comes to one byte over 0x10000000 in total.
             Bytes t = record("one", 0x08000000);
             Bytes u = record("two", 0x08000001);
             t.insert(t.end(), u.begin(), u.end());
             return t;
         }()},
        {"record cut short", Bytes(two_records.begin(), two_records.end() - 1)},
        {"name running to the end", Bytes(20, 'n')},
        {"empty name",
         [&] {
             Bytes t = record("one", 0x300);
             Bytes u = record("", 0x300);
             t.insert(t.end(), u.begin(), u.end());
             t.push_back('z');  // more than 14 bytes left
             return t;
         }()},
        {"compressed header cut short", Bytes{0, 0, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(open_with_table(c.table, false), JmaBadArchive) << c.what;

    // A compressed table declaring 4 GiB of records.
    Bytes bytes = BuildJma(pair, {1, 0, true, {}}).bytes;
    // The table here is under 64 KB, so the trailer's low two bytes give its length.
    size_t table_length = size_t(bytes[bytes.size() - 2] << 8 | bytes[bytes.size() - 1]);
    size_t table_start = bytes.size() - 4 - table_length;
    // Bytes 1 to 4 after the zero marker are the declared uncompressed length, set here to
    // 0xFFFFFFFF.
    for (int i = 1; i <= 4; i++)
        bytes[table_start + i] = 0xFF;
    std::string huge_table = Write(bytes, "hugetable.jma");
    EXPECT_EQ(ErrorOf([&] { JMAArchive archive(huge_table); }), JmaBadArchive);
}

}  // namespace
