// Byte streams: the line rules on every readable kind, and the seeking and
// end-of-data behaviour of each kind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "harness.h"
#include "memory/stream.h"
#include "patch_fixtures.h"

namespace {

using corvid::test::Bytes;
using corvid::test::BytesOf;

// The i / 251 term shifts the i * 7 pattern so that it does not repeat every 256 bytes, and a read
// from the wrong offset gives a different byte: i = 251 gives 1758, stored as 222.
Bytes Counting(size_t n)
{
    Bytes b(n);
    for (size_t i = 0; i < n; i++)
        b[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return b;
}

// Returns null if the archive cannot be opened or its first entry cannot be opened. On success the
// open archive goes to the stream, and callers release it with close().
ZipMemberStream *OpenFirstMember(const std::filesystem::path &zipPath)
{
    unzFile archive = unzOpen(zipPath.c_str());
    if (!archive || unzGoToFirstFile(archive) != UNZ_OK || unzOpenCurrentFile(archive) != UNZ_OK)
        return nullptr;
    return new ZipMemberStream(archive);
}

// A readable stream of each kind over the same bytes; close() releases it.
enum class Kind { Memory, PlainFile, GzipFile, ZipMember };

// Each TEST_P runs once for each Kind, so every stream kind must give the same answers over the
// same bytes.
class StreamKinds : public ::testing::TestWithParam<Kind> {
protected:
    corvid::test::Host host;

    // Memory copies the bytes into a heap buffer one byte longer than the data, so an empty input
    // still gets a buffer. The const pointer selects the read-only MemoryStream, which refuses
    // writes in the test below. PlainFile and GzipFile both open through CrvOpenFileStream in "rb"
    // mode. ZipMember writes an archive with one member.
    Stream *open(const Bytes &data)
    {
        std::filesystem::path path = host.tempDir() / "data";
        switch (GetParam()) {
        case Kind::Memory: {
            uint8_t *copy = new uint8_t[data.size() + 1];
            if (!data.empty())
                std::memcpy(copy, data.data(), data.size());
            return new MemoryStream(const_cast<const uint8_t *>(copy), data.size());
        }
        case Kind::PlainFile: corvid::test::WriteFile(path, data); return CrvOpenFileStream(path.c_str(), "rb");
        case Kind::GzipFile: corvid::test::WriteGzipFile(path, data); return CrvOpenFileStream(path.c_str(), "rb");
        case Kind::ZipMember: corvid::test::WriteZipFile(path, {{"member.txt", data}}); return OpenFirstMember(path);
        }
        // None of the four kinds reaches this line; a kind with no case returns null, and the
        // tests' ASSERT_NE on the stream then fails.
        return nullptr;
    }
};

TEST_P(StreamKinds, ReadLineStringSplitsLinesAndFlagsTheEnd)
{
    struct Line {
        std::string text;
        bool end;
    };
    struct Case {
        std::string data;
        std::vector<Line> lines;
    } cases[] = {
        {"a\nb", {{"a\n", false}, {"b", true}}},
        {"a\n", {{"a\n", false}, {"", true}}},
        {"", {{"", true}}},
        {std::string(3000, 'x') + "\nz", {{std::string(3000, 'x') + "\n", false}, {"z", true}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data.substr(0, 8));
        Stream *s = open(BytesOf(c.data));
        ASSERT_NE(s, nullptr);
        for (const Line &want : c.lines) {
            // The flag starts as the opposite of the expected value, so the test fails if
            // readLineString leaves it unchanged. The line keeps its '\n', and "a\n" gives a
            // second, empty line flagged as the end.
            bool end = !want.end;
            EXPECT_EQ(s->readLineString(&end), want.text);
            EXPECT_EQ(end, want.end);
        }
        s->close();
    }
}

// With a 4-byte buffer, each call copies at most 3 bytes plus a terminator, and a line feed ends
// the copy. "abcdef\n" therefore comes back as "abc", "def", "\n", and then null at the end of the
// data.
TEST_P(StreamKinds, ReadLineStopsAtTheSizeAndAfterTheLineFeed)
{
    Stream *s = open(BytesOf("abcdef\n"));
    ASSERT_NE(s, nullptr);
    char buffer[4];
    for (const char *want : {"abc", "def", "\n"}) {
        ASSERT_EQ(s->readLine(buffer, sizeof buffer), buffer);
        EXPECT_STREQ(buffer, want);
    }
    EXPECT_EQ(s->readLine(buffer, sizeof buffer), nullptr);
    s->close();
}

// The copy is freed with std::free, and a call after the last line gives null.
TEST_P(StreamKinds, ReadLineCopyGivesOwnedLinesThenNull)
{
    Stream *s = open(BytesOf("a\n"));
    ASSERT_NE(s, nullptr);
    char *line = s->readLineCopy();
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line, "a\n");
    std::free(line);
    EXPECT_EQ(s->readLineCopy(), nullptr);
    s->close();
}

// The call asks for 6000 bytes into a buffer filled with 0xEE and gets back 5000, the count
// actually read. At the end, read gives 0 and readChar gives -1.
TEST_P(StreamKinds, OneLargeReadEqualsByteReads)
{
    Bytes data = Counting(5000);
    Stream *bulk = open(data);
    ASSERT_NE(bulk, nullptr);
    EXPECT_EQ(bulk->size(), 5000u);
    Bytes got(6000, 0xEE);
    EXPECT_EQ(bulk->read(got.data(), got.size()), 5000u);
    got.resize(5000);
    EXPECT_EQ(got, data);
    EXPECT_EQ(bulk->read(got.data(), 1), 0u);
    EXPECT_EQ(bulk->readChar(), -1);
    bulk->close();

    Stream *bytes = open(data);
    Bytes one;
    for (int c; (c = bytes->readChar()) >= 0;)
        one.push_back(static_cast<uint8_t>(c));
    EXPECT_EQ(one, data);
    EXPECT_EQ(bytes->position(), 5000u);
    bytes->close();
}

// After 3000 bytes have been read, the seeks go backwards and forwards (4100) from the start. Each
// one must set the position and the next byte, whatever value seek returns.
TEST_P(StreamKinds, SeekFromTheStartRereads)
{
    Bytes data = Counting(5000);
    Stream *s = open(data);
    ASSERT_NE(s, nullptr);
    Bytes skip(3000);
    ASSERT_EQ(s->read(skip.data(), skip.size()), 3000u);
    struct Case {
        int32_t offset;
    } cases[] = {{0}, {4100}, {500}, {1024}, {2047}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.offset);
        // A file stream answers the new position, the others 0.
        bool file = GetParam() == Kind::PlainFile || GetParam() == Kind::GzipFile;
        EXPECT_EQ(s->seek(0, c.offset), file ? c.offset : 0);
        EXPECT_EQ(s->position(), static_cast<size_t>(c.offset));
        EXPECT_EQ(s->readChar(), data[c.offset]);
    }
    s->close();
}

// The names are indexed by the enum value, so their order must follow the declaration of Kind.
std::string KindName(const testing::TestParamInfo<Kind> &info)
{
    static const char *const names[] = {"Memory", "PlainFile", "GzipFile", "ZipMember"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Kinds, StreamKinds,
                         ::testing::Values(Kind::Memory, Kind::PlainFile, Kind::GzipFile, Kind::ZipMember), KindName);

class StreamTest : public ::testing::Test {
protected:
    corvid::test::Host host;
};

TEST_F(StreamTest, MemStreamSeeksInsideItsBufferOnly)
{
    uint8_t data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    MemoryStream s(data, sizeof data);
    struct Case {
        uint8_t origin;
        int32_t offset;
        int32_t result;
        size_t position;
    } cases[] = {
        {0, 10, 0, 10}, {0, 11, -1, 10}, {1, -20, -1, 10}, {1, -4, 0, 6},
        {2, -1, 0, 9},  {2, 1, -1, 9},   {0, -1, -1, 9},   {7, 5, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.origin) << " " << c.offset);
        EXPECT_EQ(s.seek(c.origin, c.offset), c.result);
        EXPECT_EQ(s.position(), c.position);
    }
    EXPECT_EQ(s.seek(0, 10), 0);
    EXPECT_EQ(s.readChar(), -1);
}

// Only one byte of "uvw" fits after "xyz" in the 4-byte buffer. The read-only stream writes
// nothing but still reads.
TEST_F(StreamTest, MemStreamWritesStopAtTheEndAndReadOnlyRefuses)
{
    uint8_t data[4] = {0, 0, 0, 0};
    MemoryStream writable(data, sizeof data);
    EXPECT_EQ(writable.write("xyz", 3), 3u);
    EXPECT_EQ(writable.write("uvw", 3), 1u);
    EXPECT_EQ(std::memcmp(data, "xyzu", 4), 0);

    const uint8_t fixed[3] = {7, 8, 9};
    MemoryStream readOnly(fixed, sizeof fixed);
    EXPECT_EQ(readOnly.write("abc", 3), 0u);
    EXPECT_EQ(readOnly.readChar(), 7);
    EXPECT_EQ(fixed[0], 7);
}

// Writes add to size while the position stays 0. A seek of 3 from origin 2 grows size from 7 to
// 10, and a seek of 2 from origin 0 sets size to 2.
TEST_F(StreamTest, NulStreamCountsWhatIsWritten)
{
    NullStream s;
    EXPECT_EQ(s.write("abc", 3), 3u);
    EXPECT_EQ(s.write("defg", 4), 4u);
    EXPECT_EQ(s.size(), 7u);
    EXPECT_EQ(s.position(), 0u);
    EXPECT_EQ(s.readChar(), 0);
    char line[4] = "zzz";
    EXPECT_EQ(s.readLine(line, sizeof line), nullptr);
    EXPECT_EQ(line[0], 0);
    EXPECT_EQ(s.seek(2, 3), 0);
    EXPECT_EQ(s.size(), 10u);
    EXPECT_EQ(s.seek(0, 2), 0);
    EXPECT_EQ(s.size(), 2u);
}

// Each case opens a fresh stream and reads one byte first. A target past the end, before the
// start, or from the position back beyond the start, ends at the end of the member (1500) and
// returns 0.
TEST_F(StreamTest, ZipMemberSeekPastTheEndStaysAtTheEnd)
{
    Bytes data = Counting(1500);
    std::filesystem::path path = host.tempDir() / "a.zip";
    corvid::test::WriteZipFile(path, {{"a.bin", data}});
    struct Case {
        uint8_t origin;
        int32_t offset;
    } cases[] = {{0, 1600}, {0, 5000}, {0, -3}, {2, 7}, {1, -2000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.origin) << " " << c.offset);
        ZipMemberStream *s = OpenFirstMember(path);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->readChar(), data[0]);
        EXPECT_EQ(s->seek(c.origin, c.offset), 0);
        EXPECT_EQ(s->position(), 1500u);
        uint8_t byte;
        EXPECT_EQ(s->read(&byte, 1), 0u);
        EXPECT_EQ(s->readChar(), -1);
        s->close();
    }
    // From the end backwards lands inside the member.
    ZipMemberStream *s = OpenFirstMember(path);
    EXPECT_EQ(s->seek(2, -10), 0);
    EXPECT_EQ(s->position(), 1490u);
    EXPECT_EQ(s->readChar(), data[1490]);
    s->close();
}

// A second stream opened with "ab" adds to the file. Reading back gives both writes as one 12-byte
// text, and size reports the uncompressed length. A seek from the end returns -1 and keeps the
// position at 12, and offset 3 holds 's'.
TEST_F(StreamTest, GzipFilesAreWrittenAppendedAndReadBack)
{
    std::string path = (host.tempDir() / "state.gz").string();
    FileStream *w = CrvOpenFileStream(path.c_str(), "wb");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->write("first;", 6), 6u);
    w->close();
    FileStream *a = CrvOpenFileStream(path.c_str(), "ab");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->write("second", 6), 6u);
    a->close();

    // The file starts with the gzip magic bytes, so the writer compressed the data instead of
    // storing the text as it is.
    std::ifstream raw(path, std::ios::binary);
    EXPECT_EQ(raw.get(), 0x1F);
    EXPECT_EQ(raw.get(), 0x8B);

    FileStream *r = CrvOpenFileStream(path.c_str(), "rb");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->readChar(), 'f');
    EXPECT_EQ(r->size(), 12u);
    EXPECT_EQ(r->position(), 0u);
    char text[13] = {};
    EXPECT_EQ(r->read(text, 12), 12u);
    EXPECT_STREQ(text, "first;second");
    EXPECT_EQ(r->seek(2, 0), -1);
    EXPECT_EQ(r->position(), 12u);
    EXPECT_EQ(r->seek(0, 3), 3);
    EXPECT_EQ(r->readChar(), 's');
    r->close();
}

TEST_F(StreamTest, FileStreamOpenFailuresAndDescriptors)
{
    EXPECT_EQ(CrvOpenFileStream((host.tempDir() / "missing").c_str(), "rb"), nullptr);
    EXPECT_EQ(CrvOpenFileStreamFromDescriptor(-1, "rb"), nullptr);

    std::filesystem::path path = host.tempDir() / "plain";
    corvid::test::WriteFile(path, BytesOf("0123456789"));
    // The descriptor is moved to offset 4 before the stream is made, and the first byte read, '4',
    // shows that the stream starts where the descriptor stands.
    int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, 4, SEEK_SET), 4);
    FileStream *s = CrvOpenFileStreamFromDescriptor(fd, "rb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->readChar(), '4');
    s->close();
}

TEST_F(StreamTest, CorruptGzipDataReadsAsNothing)
{
    // A gzip header followed by data that does not inflate.
    Bytes bad = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3};
    // A valid ten-byte gzip header followed by 32 bytes of 0xFF; the read must report 0 bytes.
    bad.insert(bad.end(), 32, 0xFF);
    std::filesystem::path path = host.tempDir() / "bad.gz";
    corvid::test::WriteFile(path, bad);
    FileStream *s = CrvOpenFileStream(path.c_str(), "rb");
    ASSERT_NE(s, nullptr);
    uint8_t buffer[64];
    EXPECT_EQ(s->read(buffer, sizeof buffer), 0u);
    s->close();
}

}  // namespace
