// The chips' special DMA sources: SA-1 character conversion (with reads
// kept inside the memory behind the pointer), S-DD1 and SPC7110 hand-over.
#include <string>
#include <vector>

#include "chips/chip_hooks.h"
#include "dma_fixture.h"

namespace corvid::test {
namespace {

class DMASourcesTest : public DMAFixture {
protected:
    void SetUp() override
    {
        DMAFixture::SetUp();
        CoreSettings.SA1 = 1;
        SA1.in_char_dma = 1;
        PPU.VMA.High = 1;
    }

    // Planar characters of a packed bitmap, pixel by pixel: characters per
    // line `chars`, depth bits per pixel, characters (line, column) in order.
    static std::vector<uint8_t> Planar(const uint8_t *bitmap, int depth, int chars,
                                       const std::vector<std::pair<int, int>> &which)
    {
        std::vector<uint8_t> out;
        int pitch = chars * depth;  // bytes per bitmap line
        for (auto [line, column] : which) {
            std::vector<uint8_t> ch(8 * depth, 0);
            for (int y = 0; y < 8; y++) {
                for (int x = 0; x < 8; x++) {
                    int X = column * 8 + x, Y = line * 8 + y;
                    int bit = X * depth;
                    int pixel = (bitmap[Y * pitch + bit / 8] >> (bit % 8)) & ((1 << depth) - 1);
                    for (int p = 0; p < depth; p++)
                        if (pixel & (1 << p))
                            ch[(p / 2) * 16 + y * 2 + (p % 2)] |= static_cast<uint8_t>(0x80 >> x);
                }
            }
            out.insert(out.end(), ch.begin(), ch.end());
        }
        return out;
    }

    // Runs a conversion DMA from bank:address to VRAM 0 (word mode).
    static void Convert(uint8_t control, uint8_t bank, uint16_t address, uint16_t count)
    {
        Memory.RegisterFile[0x2231] = control;
        PPU.VMA.Address = 0;
        Channel(0, 1, 0x18, bank, address, count);
        ASSERT_TRUE(CrvRunDMATransfer(0));
    }
};

TEST_F(DMASourcesTest, SA1ConvertsBitmapsToCharacters)
{
    struct Case {
        uint8_t control;  // depth code in bits 0-1, log2(characters per line) in bits 2-4
        int depth;
        int chars;
    } cases[] = {{0x00, 8, 1}, {0x05, 4, 2}, {0x0A, 2, 4}, {0x0F, 2, 8}, {0x1D, 4, 128}};
    Fill(Memory.ROM, 0x10000, 0x35);
    for (const Case &c : cases) {
        std::memset(Memory.VideoRAM, 0, sizeof Memory.VideoRAM);
        int line = 8 * c.depth * c.chars;
        Convert(c.control, 0x40, 0, static_cast<uint16_t>(2 * line));
        std::vector<std::pair<int, int>> which;
        for (int l = 0; l < 2; l++)
            for (int col = 0; col < c.chars; col++)
                which.push_back({l, col});
        std::vector<uint8_t> want = Planar(Memory.ROM, c.depth, c.chars, which);
        ASSERT_EQ(0, std::memcmp(Memory.VideoRAM, want.data(), want.size())) << int(c.control);
    }
}

TEST_F(DMASourcesTest, SA1ConversionStartsInsideACharacterLine)
{
    // 4 bits per pixel, 2 characters per line (64 bytes): from offset 0x20
    // of the line the first character converted is the second one.
    Fill(Memory.ROM, 0x1000, 0x61);
    Convert(0x05, 0x40, 0x0120, 96);
    std::vector<uint8_t> want = Planar(Memory.ROM + 0x100, 4, 2, {{0, 1}, {1, 0}, {1, 1}});
    EXPECT_EQ(0, std::memcmp(Memory.VideoRAM, want.data(), want.size()));
    EXPECT_EQ(DMA[0].AAddress, 0x0120 + 96);
}

TEST_F(DMASourcesTest, SA1ConversionStopsAtTheEndOfTheMemory)
{
    // Bank $41 maps the last 4 KB of battery RAM at $0000; a conversion of
    // 8 KB must not read past the buffer: the rest converts as zeros.
    uint8_t *last = Memory.SRAMBuffer.data() + Memory.SRAMBuffer.size() - 0x1000;
    std::memset(last, 0xFF, 0x1000);
    CrvMapRange(Memory, 0x41, 0x41, 0x0000, 0xFFFF, CrvHostEntry(last, 0), 0);
    Convert(0x02, 0x41, 0x0000, 0x2000);  // 2 bits per pixel, 1 character per line
    for (int i = 0; i < 0x1000; i++)
        ASSERT_EQ(Memory.VideoRAM[i], 0xFF) << i;
    for (int i = 0x1000; i < 0x2000; i++)
        ASSERT_EQ(Memory.VideoRAM[i], 0x00) << i;
}

TEST_F(DMASourcesTest, SA1ConversionOfACharacterCutByTheEndOfTheMemory)
{
    // 4 bits per pixel, 2 characters per line (rows 8 bytes apart): the
    // memory ends one byte before the first character's last, and inside
    // the second's row 6.
    constexpr int kInMemory = 7 * 8 + 4 - 1;
    uint8_t *last = Memory.SRAMBuffer.data() + Memory.SRAMBuffer.size() - kInMemory;
    for (int i = 0; i < kInMemory; i++)
        last[i] = static_cast<uint8_t>(0x3C + 7 * i);
    CrvMapRange(Memory, 0x41, 0x41, 0x0000, 0xFFFF, CrvHostEntry(last, 0), 0);
    Convert(0x05, 0x41, 0x0000, 64);
    std::vector<uint8_t> bitmap(128, 0);
    std::copy(last, last + kInMemory, bitmap.begin());
    std::vector<uint8_t> want = Planar(bitmap.data(), 4, 2, {{0, 0}, {0, 1}});
    EXPECT_EQ(0, std::memcmp(Memory.VideoRAM, want.data(), want.size()));
}

TEST_F(DMASourcesTest, SA1ConversionWithoutHostMemoryUsesTheROMStart)
{
    Fill(Memory.ROM, 0x1000, 0x17);
    Convert(0x06, 0x4F, 0x0050, 32);  // 2 bpp, 2 characters per line: base 0x0040
    EXPECT_TRUE(host->hasMessage(2, 13, "SA-1: DMA from non-block address $4F:0040"));
    std::vector<uint8_t> want = Planar(Memory.ROM + 0x40, 2, 2, {{0, 1}, {1, 0}});
    EXPECT_EQ(0, std::memcmp(Memory.VideoRAM, want.data(), want.size()));
}

TEST_F(DMASourcesTest, NoConversionOutsideItsConditions)
{
    // Not armed, another bank or another register: plain bytes.
    Fill(Memory.ROM, 0x100, 0x44);
    SA1.in_char_dma = 0;
    Convert(0x02, 0x40, 0, 16);
    EXPECT_EQ(0, std::memcmp(Memory.VideoRAM, Memory.ROM, 16));
    SA1.in_char_dma = 1;
    std::memset(Memory.VideoRAM, 0, 16);
    Convert(0x02, 0x00, 0x8000, 16);
    EXPECT_EQ(0, std::memcmp(Memory.VideoRAM, Memory.ROM, 16));
}

TEST_F(DMASourcesTest, SDD1TakesFixedTransfersAndClearsItsFlag)
{
    CoreSettings.SA1 = 0;
    CoreSettings.SDD1 = 1;
    Memory.RegisterFile[0x4801] = 0x01;
    DMAChannel &d = Channel(0, 0, 0x80, 0x40, 0x1000, 0x10);
    d.AAddressFixed = 1;
    Fill(Memory.ROM + 0x1000, 0x10, 0x70);
    EXPECT_TRUE(CrvRunDMATransfer(0));
    EXPECT_EQ(d.AAddress, 0x1010);  // the decompressor's output steps
    EXPECT_EQ(Memory.RegisterFile[0x4801], 0);
    EXPECT_NE(0, std::memcmp(Memory.WorkRAM, Memory.ROM + 0x1000, 0x10));

    // An ordinary transfer clears the flag too and reads memory.
    Memory.RegisterFile[0x4801] = 0x01;
    Channel(0, 0, 0x80, 0x40, 0x1000, 0x10);
    PPU.WRAM = 0x100;
    EXPECT_TRUE(CrvRunDMATransfer(0));
    EXPECT_EQ(Memory.RegisterFile[0x4801], 0);
    EXPECT_EQ(0, std::memcmp(Memory.WorkRAM + 0x100, Memory.ROM + 0x1000, 0x10));
}

TEST_F(DMASourcesTest, SPC7110DataPortCountsDownAndKeepsTheAddress)
{
    CoreSettings.SA1 = 0;
    CoreSettings.SPC7110 = 1;
    SPC7110.r4809 = 0x08;
    SPC7110.r480a = 0x00;
    Channel(0, 0, 0x80, 0x00, 0x4800, 0x10);
    PPU.WRAM = 0x200;
    EXPECT_TRUE(CrvRunDMATransfer(0));
    EXPECT_EQ(DMA[0].AAddress, 0x4800);
    EXPECT_EQ(SPC7110.r4809, 0xF8);  // 8 - 16, modulo 65536
    EXPECT_EQ(SPC7110.r480a, 0xFF);
    EXPECT_EQ(PPU.WRAM, 0x210u);
    EXPECT_EQ(CPU.Cycles, 8 + 8 * 16);
}

}  // namespace
}  // namespace corvid::test
