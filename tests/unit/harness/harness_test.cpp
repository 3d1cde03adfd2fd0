// The headless host: ROM loading, hooks, frame capture and PNG output.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "bridge/hooks.h"
#include "harness.h"
#include "memory/bus.h"

namespace {

using corvid::test::Host;

// Each case loads into a fresh Host and reads the header back through the bus rather than from the
// file, so the address mapping is tested along with the loader.
TEST(HarnessTest, AssembledROMsLoadAndMapTheirHeader)
{
    struct Case {
        const char *file;
        const char *title;
    } cases[] = {
        {"smoke_lorom.sfc", "CORVID SMOKE LOROM"},
        {"smoke_hirom.sfc", "CORVID SMOKE HIROM"},
        {"demo.sfc", "CORVID DEMO"},
    };
    for (const Case &c : cases) {
        Host host;
        ASSERT_TRUE(host.loadROM(std::string(CORVID_TEST_ROM_DIR) + "/" + c.file)) << c.file;
        // All three assembled images are expected to be 0x20000 bytes.
        EXPECT_EQ(Memory.ImageSize, 0x20000u);
        std::string title;
        // The title field is 21 bytes from $00:FFC0. Only the prefix as long as the expected title
        // is compared, so whatever pads the rest of the field does not matter.
        for (uint32_t i = 0; i < 21; i++)
            title += static_cast<char>(CrvReadBusByte(0x00FFC0 + i));
        EXPECT_EQ(title.substr(0, std::string(c.title).size()), c.title);
        // The reset vector points into the program at $00:8000-$FFFF.
        uint16_t reset = CrvReadBusWord(0x00FFFC);
        EXPECT_GE(reset, 0x8000) << c.file;
        // The internal checksum and its complement agree.
        uint16_t complement = CrvReadBusWord(0x00FFDC), checksum = CrvReadBusWord(0x00FFDE);
        // The XOR gives 0xFFFF only when each word is the bitwise inverse of the other, for
        // example 0x1234 with 0xEDCB.
        EXPECT_EQ(complement ^ checksum, 0xFFFF) << c.file;
        // The checksum is the low 16 bits of the sum of every image byte. A uint32_t cannot
        // overflow here: at most 0x20000 × 255 = 33,423,360.
        uint32_t sum = 0;
        for (uint32_t i = 0; i < Memory.ImageSize; i++)
            sum += Memory.ROM[i];
        EXPECT_EQ(sum & 0xFFFF, checksum) << c.file;
    }
}

TEST(HarnessTest, MissingOrEmptyFilesDoNotLoad)
{
    Host host;
    EXPECT_FALSE(host.loadROM(host.tempDir() / "absent.sfc"));
    // Building and closing an ofstream leaves a zero-byte file, which must be refused just like a
    // path that does not exist.
    std::ofstream(host.tempDir() / "empty.sfc").close();
    EXPECT_FALSE(host.loadROM(host.tempDir() / "empty.sfc"));
}

TEST(HarnessTest, MessagesAreRecordedAndFoldersAreTemporary)
{
    Host host;
    // A recorded message is matched on type, number and text together, so the same text under
    // another type does not match.
    CrvPostMessage(MsgTypeInfo, 7, "hello");
    EXPECT_TRUE(host.hasMessage(MsgTypeInfo, 7, "hello"));
    EXPECT_FALSE(host.hasMessage(MsgTypeError, 7, "hello"));
    // Battery RAM resolves to the host's temporary folder, so save files from tests land there.
    EXPECT_EQ(CrvResolveDirectory(DirSRAM), host.tempDir().string());
    EXPECT_TRUE(std::filesystem::is_directory(host.tempDir()));
}

TEST(HarnessTest, FrameCaptureHashAndPNG)
{
    Host host;
    // Rows have a 512-pixel stride but only 256 pixels are shown. The capture must step by the
    // stride and copy only the width. The uint16_t cast keeps the low 16 bits, so pixel (1,0) is
    // 0x081F.
    std::vector<uint16_t> buffer(512 * 224, 0);
    for (int y = 0; y < 224; y++)
        for (int x = 0; x < 256; x++)
            buffer[y * 512 + x] = static_cast<uint16_t>((x << 11) | (y << 5) | 0x1F);
    buffer[0 * 512 + 300] = 0x1234;  // beyond the 256-pixel width: not captured
    CrvFinishFrame(buffer.data(), 256, 224);
    ASSERT_EQ(host.frameWidth(), 256);
    ASSERT_EQ(host.frameHeight(), 224);
    // Finding pixel (1,0) at index 1 shows that the captured rows are packed at the width, not at
    // the stride.
    EXPECT_EQ(host.framePixels()[1], buffer[1]);
    EXPECT_EQ(host.framesFinished(), 1);
    uint64_t hash = host.frameHash();
    // Only the uncaptured pixel changes, so an equal hash shows the hash covers just the captured
    // 256 columns.
    buffer[0 * 512 + 300] = 0x4321;
    CrvFinishFrame(buffer.data(), 256, 224);
    EXPECT_EQ(host.frameHash(), hash);

    auto png = host.tempDir() / "frame.png";
    ASSERT_TRUE(host.writeFramePNG(png));
    std::ifstream in(png, std::ios::binary);
    char magic[8] = {};
    in.read(magic, 8);
    // A PNG signature has "PNG" at bytes 1 to 3, after its leading non-ASCII byte.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

TEST(HarnessTest, Fnv1aKnownValues)
{
    // With no bytes folded in, FNV-1a returns its 64-bit offset basis unchanged.
    EXPECT_EQ(corvid::test::Fnv1a64("", 0), 0xcbf29ce484222325ull);
    EXPECT_EQ(corvid::test::Fnv1a64("a", 1), 0xaf63dc4c8601ec8cull);
}

}  // namespace
