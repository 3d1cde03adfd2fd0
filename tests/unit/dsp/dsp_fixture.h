// Shared helpers of the DSP tests: the chips' byte-wide data registers
// driven directly through their handlers.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "chips/chip_hooks.h"
#include "chips/dsp.h"

namespace corvid::test {

using DSPWrite = void (*)(uint8_t, uint32_t);
using DSPRead = uint8_t (*)(uint32_t);

// Sixteen-bit words as the chips take them: low byte first.
inline std::vector<uint8_t> Words(std::initializer_list<int> words)
{
    std::vector<uint8_t> out;
    for (int w : words) {
        out.push_back(static_cast<uint8_t>(w));
        out.push_back(static_cast<uint8_t>(w >> 8));
    }
    return out;
}

inline void Send(DSPWrite write, uint32_t address, const std::vector<uint8_t> &bytes)
{
    for (uint8_t b : bytes)
        write(b, address);
}

inline std::vector<uint8_t> Receive(DSPRead read, uint32_t address, size_t count)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < count; i++)
        out.push_back(read(address));
    return out;
}

inline std::vector<int16_t> ReceiveWords(DSPRead read, uint32_t address, size_t count)
{
    std::vector<int16_t> out;
    for (size_t i = 0; i < count; i++) {
        uint8_t lo = read(address);
        uint8_t hi = read(address);
        out.push_back(static_cast<int16_t>(lo | (hi << 8)));
    }
    return out;
}

// Every test starts from the reset records with the given register layout.
class DSPTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CrvResetDSP();
        DSPMapInfo = {0, 0xC000};
    }
    void TearDown() override { DSPMapInfo = {0, 0}; }
};

}  // namespace corvid::test
