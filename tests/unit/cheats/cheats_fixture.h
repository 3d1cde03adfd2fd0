// A loaded 32 KB low-ROM cartridge with the cheat list empty and the global
// switch on, as after start-up and a ROM load.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness.h"
#include "memory/memmap.h"
#include "services/cheats.h"

namespace corvid::test {

// Where the image's ROM byte 0x1234 shows on the bus, and its value.
constexpr uint32_t kRomCheatAddress = 0x009234;
constexpr uint8_t kRomByte = 0xAB;

inline std::vector<uint8_t> MakeCheatTestImage(uint8_t sram_size_code)
{
    std::vector<uint8_t> image(0x8000, 0);
    image[0x1234] = kRomByte;
    image[0x7FD5] = 0x20;  // low ROM
    image[0x7FD6] = sram_size_code ? 0x02 : 0x00;
    image[0x7FD7] = 0x08;
    image[0x7FD8] = sram_size_code;
    image[0x7FFC] = 0x00;  // reset vector $8000
    image[0x7FFD] = 0x80;
    return image;
}

inline std::string ReadWholeFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::filesystem::path &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

class CheatFixture : public ::testing::Test {
protected:
    void SetUp() override { LoadImage(0); }

    void LoadImage(uint8_t sram_size_code)
    {
        CrvSuspendCheats();
        ASSERT_TRUE(host.loadROMImage(MakeCheatTestImage(sram_size_code)));
        CrvRemoveAllCheatGroups();
        CrvResumeCheats();
        host.clearMessages();
    }

    void TearDown() override { CrvRemoveAllCheatGroups(); }

    std::filesystem::path cheatFile() const { return host.tempDir() / "image.cht"; }

    Host host;
};

}  // namespace corvid::test
