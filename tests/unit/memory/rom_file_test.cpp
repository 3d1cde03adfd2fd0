// Reading cartridge files: plain and gzip files, copier headers and their
// NSRT block, ZIP member choice, split dumps, ".msu1" packs and failures
// that must leave the running cartridge alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "cart_images.h"
#include "harness.h"
#include "memory/memmap.h"
#include "memory/rom_loader.h"
#include "patch_fixtures.h"
#include "system/cartridge.h"

namespace {

using corvid::test::Bytes;
using corvid::test::operator+;
using corvid::test::CartImage;
using corvid::test::WriteFile;
using corvid::test::WriteGzipFile;
using corvid::test::WriteZipFile;

// Message texts that are compared with the host's messages.
constexpr const char *kNoHeader = "No ROM file header found.";
constexpr const char *kOneHeader = "Found ROM file header (and ignored it).";
constexpr const char *kHeaders = "Found multiple ROM file headers (and ignored them).";
constexpr const char *kBadZip = "Invalid Zip archive.";

// Bytes that tell their position: a part's index in the top bits.
Bytes Part(uint32_t size, uint8_t index)
{
    // A byte's top three bits hold the part index and its low bits change every 0x2000 bytes;
    // Part(n, 1) at 0x4000 is 0x20 ^ 2 = 0x22.
    Bytes b(size);
    for (uint32_t i = 0; i < size; i++)
        b[i] = static_cast<uint8_t>((index << 5) ^ (i >> 13));
    return b;
}

Bytes WithCopierHeader(const Bytes &image)
{
    // 512 filler bytes of 0xAA in front of the image.
    Bytes out(512, 0xAA);
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

// A valid NSRT block in a copier header; `break_sum` spoils its checksum.
Bytes NSRTHeader(bool break_sum)
{
    // Only the 32 bytes from 0x1D0 to 0x1EF are filled; everything else stays 0.
    Bytes h(512, 0);
    h[0x1D0] = 0x21;
    std::memcpy(&h[0x1E8], "NSRT", 4);
    h[0x1EC] = 22;
    h[0x1D5] = 0x5A;
    h[0x1EE] = 0;
    h[0x1EF] = 0;
    // Sums the block while both check bytes are still 0.
    uint8_t sum = 0;
    for (int i = 0x1D0; i <= 0x1EF; i++)
        sum = static_cast<uint8_t>(sum + h[i]);
    // Both check bytes take part in the sum, and they add up to 255.
    h[0x1EE] = static_cast<uint8_t>(sum + 255);
    // The whole block then sums to h[0x1EE] itself, because adding 255 is the same as subtracting
    // 1 modulo 256. For a partial sum of 0x10 the check bytes are 0F and F0.
    h[0x1EF] = static_cast<uint8_t>(255 - h[0x1EE]);
    // The bit is flipped after the check bytes are set, so the block sum is off by one.
    if (break_sum)
        h[0x1D5] ^= 1;
    return h;
}

class ROMFileTest : public ::testing::Test {
protected:
    corvid::test::Host host;

    std::string file(const std::string &name) const { return (host.tempDir() / name).string(); }

    // Clears messages and the ROM area first, so hasMessage and romEquals see only this call.
    int32_t read(const std::string &name)
    {
        host.clearMessages();
        std::memset(Memory.ROM, 0, kMaxImageSize);
        return CrvReadROMFile(Memory, Memory.ROM, file(name).c_str(), 0xC00000);
    }

    // Compares only expected.size() bytes starting at `at`.
    bool romEquals(const Bytes &expected, uint32_t at = 0) const
    {
        return std::memcmp(Memory.ROM + at, expected.data(), expected.size()) == 0;
    }
};

// The odd size is 256 bytes over 0x100000, not 512, so the file is read whole with no header
// found.
TEST_F(ROMFileTest, PlainAndGzipFilesLoseTheirCopierHeader)
{
    struct Case {
        const char *name;
        uint32_t image;
        bool header, gzip;
        const char *message;
    } cases[] = {
        {"headed.smc", 0x100000, true, false, kOneHeader},
        {"plain.sfc", 0x100000, false, false, kNoHeader},
        {"packed.sfc.gz", 0x80000, true, true, kOneHeader},
        {"odd.sfc", 0x100100, false, false, kNoHeader},
    };
    for (const Case &c : cases) {
        Bytes image = Part(c.image, 1);
        Bytes stored = c.header ? WithCopierHeader(image) : image;
        if (c.gzip)
            WriteGzipFile(host.tempDir() / c.name, stored);
        else
            WriteFile(host.tempDir() / c.name, stored);
        EXPECT_EQ(read(c.name), int32_t(c.image)) << c.name;
        EXPECT_TRUE(romEquals(image)) << c.name;
        EXPECT_EQ(Memory.CopierHeaderCount, c.header ? 1 : 0);
        EXPECT_TRUE(host.hasMessage(3, 2, c.message)) << c.name;
        EXPECT_EQ(Memory.ROMPath, file(c.name));
    }
}

TEST_F(ROMFileTest, NSRTBlockIsKeptOnlyWhenItsChecksHold)
{
    // The broken pass runs after the good one, so its zeros show that the loader clears the block
    // rather than keeping the old one. One header is counted either way.
    for (bool broken : {false, true}) {
        Bytes stored = NSRTHeader(broken) + Part(0x80000, 2);
        WriteFile(host.tempDir() / "nsrt.smc", stored);
        ASSERT_EQ(read("nsrt.smc"), 0x80000);
        Bytes expected(32, 0);
        if (!broken)
            expected.assign(stored.begin() + 0x1D0, stored.begin() + 0x1F0);
        EXPECT_EQ(Bytes(Memory.NSRTBlock, Memory.NSRTBlock + 32), expected) << broken;
        EXPECT_EQ(Memory.CopierHeaderCount, 1);
    }
}

TEST_F(ROMFileTest, ZipMemberChoice)
{
    // Each candidate has its own part index, so romEquals shows which member was read.
    Bytes game = Part(0x80000, 3), small = Part(0x8000, 4), rom = Part(0x10000, 5);
    struct Case {
        const char *archive;
        std::vector<std::pair<std::string, Bytes>> members;
        Bytes expected;
    } cases[] = {
        // The largest member, here without its copier header.
        {"largest.zip", {{"readme.txt", Bytes(1024, 'x')}, {"game.smc", WithCopierHeader(game)}}, game},
        // A first part of a split dump stops the walk, even when smaller.
        {"first-part.zip", {{"readme.txt", Bytes(1024, 'x')}, {"game.smc", game}, {"x.1", small}}, small},
        {"program.zip", {{"big.bin", game}, {"PROGRAM.ROM", rom}, {"bigger.bin", Part(0x100000, 6)}}, rom},
        // A pack's program is taken however large its tracks are.
        {"game.msu1", {{"track-1.pcm", game}, {"program.rom", rom}}, rom},
        // Never a member beyond the buffer, whatever its name.
        {"huge.zip", {{"program.rom", Bytes(0xC00201, 0)}, {"game.sfc", small}}, small},
        // Names alike in their first 300 characters: the member is found
        // again by its place in the archive, not by a cut name.
        {"long-names.zip", {{std::string(300, 'n') + "-a.bin", small}, {std::string(300, 'n') + "-b.bin", game}}, game},
    };
    for (const Case &c : cases) {
        WriteZipFile(host.tempDir() / c.archive, c.members);
        // The returned size is the chosen member's size, with any copier header already removed.
        EXPECT_EQ(read(c.archive), int32_t(c.expected.size())) << c.archive;
        EXPECT_TRUE(romEquals(c.expected)) << c.archive;
    }
}

TEST_F(ROMFileTest, SplitDumpsAreJoined)
{
    std::vector<std::pair<std::string, Bytes>> numbered, lettered;
    Bytes joined, joined_letters;
    for (uint8_t i = 0; i < 3; i++) {
        // Every part is 0x100000 bytes, so three parts join to 0x300000.
        Bytes part = Part(0x100000, i + 1);
        numbered.push_back({"game." + std::to_string(i + 1), WithCopierHeader(part)});
        joined = joined + part;
        std::string name = "SF32104" + std::string(1, char('A' + i)) + ".078";
        lettered.push_back({name, part});
        joined_letters = joined_letters + part;
    }
    // Members out of order in the archive: the parts are found by name.
    std::swap(numbered[0], numbered[2]);
    WriteZipFile(host.tempDir() / "split.zip", numbered);
    EXPECT_EQ(read("split.zip"), 0x300000);
    EXPECT_TRUE(romEquals(joined));
    // One header is counted for each numbered part.
    EXPECT_EQ(Memory.CopierHeaderCount, 3);
    EXPECT_TRUE(host.hasMessage(3, 2, kHeaders));

    WriteZipFile(host.tempDir() / "sf.zip", lettered);
    EXPECT_EQ(read("sf.zip"), 0x300000);
    EXPECT_TRUE(romEquals(joined_letters));
    EXPECT_TRUE(host.hasMessage(3, 2, kNoHeader));

    // A missing next part ends the image; it is not an error.
    WriteZipFile(host.tempDir() / "gap.zip", {{"game.1", Part(0x80000, 1)}, {"game.3", Part(0x80000, 3)}});
    EXPECT_EQ(read("gap.zip"), 0x80000);
}

TEST_F(ROMFileTest, BadArchivesAreRefusedWithAMessage)
{
    Bytes good = Part(0x80000, 1);
    // A stored member whose data no longer matches its CRC.
    auto corrupt_copy = [&](const std::string &name, const std::vector<std::pair<std::string, Bytes>> &members,
                            const Bytes &needle) {
        // Method 0 stores data uncompressed, so the member's bytes appear as they are in the file.
        // Changing them afterwards leaves the stored CRC wrong.
        zipFile zip = zipOpen(file(name).c_str(), APPEND_STATUS_CREATE);
        for (const auto &[member, data] : members) {
            zip_fileinfo info = {};
            zipOpenNewFileInZip(zip, member.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0);
            zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size()));
            zipCloseFileInZip(zip);
        }
        zipClose(zip, nullptr);
        Bytes bytes = corvid::test::ReadFile(file(name));
        auto at = std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end());
        // This ASSERT returns only from the lambda.
        ASSERT_NE(at, bytes.end());
        at[needle.size() / 2] ^= 0xFF;
        WriteFile(file(name), bytes);
    };
    // A uniform block with a single 0x77 at 0x20000. The 32-byte needle around it starts 0x10
    // bytes earlier, so flipping needle.size()/2 = 16 hits exactly that byte.
    Bytes second(0x40000, 0x5C);
    second[0x20000] = 0x77;
    corrupt_copy("crc.zip", {{"game.1", good}, {"game.2", second}},
                 Bytes(second.begin() + 0x1FFF0, second.begin() + 0x20010));
    // 300 'z' bytes with no archive structure at all.
    WriteFile(host.tempDir() / "notzip.zip", Bytes(300, 'z'));
    // A pack that holds only tracks and no program member.
    WriteZipFile(host.tempDir() / "tracks.msu1", {{"track-1.pcm", good}, {"track-2.pcm", Part(0x100, 2)}});
    WriteZipFile(host.tempDir() / "empty.zip", {{"nothing.sfc", {}}});

    for (const char *name : {"crc.zip", "notzip.zip", "tracks.msu1", "empty.zip"}) {
        EXPECT_EQ(read(name), 0) << name;
        EXPECT_TRUE(host.hasMessage(4, 1, kBadZip)) << name;
    }
    WriteFile(host.tempDir() / "bad.jma", Bytes(64, 'j'));
    EXPECT_EQ(read("bad.jma"), 0);
    EXPECT_TRUE(host.hasMessage(4, 1, "Invalid JMA archive."));

    // Parts that together pass the buffer are refused, never written past it.
    WriteZipFile(host.tempDir() / "toolarge.zip", {{"game.1", Part(0x800000, 1)}, {"game.2", Part(0x800000, 2)}});
    EXPECT_EQ(read("toolarge.zip"), 0);
    EXPECT_TRUE(host.hasMessage(4, 1, "The ROM parts in the Zip archive are too large to join."));
    EXPECT_EQ(Memory.ROMBuffer.size(), size_t(kROMBufferSize));
}

TEST_F(ROMFileTest, ZipReaderKeepsItsFindingsToItself)
{
    WriteZipFile(host.tempDir() / "lib.zip",
                 {{"game.1", WithCopierHeader(Part(0x80000, 1))}, {"game.2", WithCopierHeader(Part(0x80000, 2))}});
    // These preset values reveal whether the zip reader writes to Memory.
    Memory.CopierHeaderCount = 7;
    std::memset(Memory.NSRTBlock, 0x11, sizeof Memory.NSRTBlock);
    std::vector<uint8_t> buffer(kMaxImageSize);
    int32_t size = -1;
    CrvCopierHeaderInfo headers = {};
    // Passing the struct collects the header count there: one for each part.
    ASSERT_TRUE(CrvLoadROMFromZip(file("lib.zip").c_str(), &size, buffer.data(), &headers));
    EXPECT_EQ(size, 0x100000);
    EXPECT_EQ(headers.CopierHeaderCount, 2);
    // Without the struct, Memory's own fields must keep the preset values.
    ASSERT_TRUE(CrvLoadROMFromZip(file("lib.zip").c_str(), &size, buffer.data()));
    EXPECT_EQ(Memory.CopierHeaderCount, 7);
    EXPECT_EQ(Memory.NSRTBlock[31], 0x11);
}

TEST_F(ROMFileTest, FailedLoadLeavesTheRunningCartridgeAlone)
{
    CartImage cart(0x100000, false, 0x20);
    WriteFile(host.tempDir() / "running.sfc", cart.image);
    ASSERT_TRUE(host.loadROM(host.tempDir() / "running.sfc"));
    EXPECT_STREQ(Memory.Title, "CORVID LOADER TEST");
    uint32_t crc = Memory.ImageCRC32;
    // A snapshot of the running cartridge, taken to compare after each failed load.
    Bytes before(Memory.ROM, Memory.ROM + kMaxImageSize);

    WriteZipFile(host.tempDir() / "broken.zip", {{"game.1", Part(0x800000, 1)}, {"game.2", Part(0x800000, 2)}});
    WriteFile(host.tempDir() / "empty.sfc", {});
    // Too-large parts, an empty file and a missing file must each fail without changing the ROM,
    // its path or its CRC.
    for (const char *name : {"broken.zip", "empty.sfc", "absent.sfc"}) {
        host.clearMessages();
        EXPECT_FALSE(CrvLoadROMFile(Memory, file(name).c_str())) << name;
        EXPECT_TRUE(std::memcmp(Memory.ROM, before.data(), before.size()) == 0) << name;
        EXPECT_EQ(Memory.ROMPath, file("running.sfc"));
        EXPECT_EQ(Memory.ImageCRC32, crc);
    }
    EXPECT_FALSE(CrvLoadROMFile(Memory, ""));
    EXPECT_FALSE(CrvLoadROMFile(Memory, nullptr));
}

TEST_F(ROMFileTest, EmptyOrCutFilesAreReported)
{
    WriteFile(host.tempDir() / "empty.sfc", {});
    EXPECT_EQ(read("empty.sfc"), 0);
    EXPECT_TRUE(host.hasMessage(4, 1, "The ROM file " + file("empty.sfc") + " is empty."));

    // A gzip file cut in the middle of its data.
    WriteGzipFile(host.tempDir() / "cut.sfc.gz", Part(0x80000, 1));
    // Keeps half of the compressed bytes, so the stream ends partway through its data.
    std::filesystem::resize_file(host.tempDir() / "cut.sfc.gz",
                                 std::filesystem::file_size(host.tempDir() / "cut.sfc.gz") / 2);
    EXPECT_EQ(read("cut.sfc.gz"), 0);
    EXPECT_TRUE(host.hasMessage(4, 1, "The ROM file " + file("cut.sfc.gz") + " is damaged or cut short."));
}

}  // namespace
