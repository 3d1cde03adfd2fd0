// The DSP-1's constant data: its data ROM, built from the formulae of each
// range with the chip's own exceptions, and the sine tables of DSP1Sin.
#include <cmath>
#include <initializer_list>

#include "chips/dsp1_internal.h"

uint16_t DSP1DataROM[1024];
int16_t DSP1SineTable[256];
int16_t DSP1FineSineTable[256];

const int16_t DSP1MaxAZS[16] = {14516, 14519, 14522, 14526, 14528, 14532, 14535, 14538,
                                14542, 14544, 14548, 14551, 14554, 14557, 14560, 14564};

namespace {

constexpr double kPi = 3.14159265358979323846;

// 32768·x truncated toward zero and limited to ±32767.
int16_t Q15Truncated(double x)
{
    double v = std::trunc(32768.0 * x);
    if (v > 32767.0)
        v = 32767.0;
    if (v < -32767.0)
        v = -32767.0;
    return static_cast<int16_t>(v);
}

uint16_t Word(int16_t v) { return static_cast<uint16_t>(v); }

void FillRange(int first, int last, uint16_t value)
{
    for (int i = first; i <= last; i++)
        DSP1DataROM[i] = value;
}

void BuildDataROM()
{
    FillRange(0, 33, 0x0000);
    for (int i = 34; i <= 48; i++)
        DSP1DataROM[i] = static_cast<uint16_t>(1u << (i - 34));
    DSP1DataROM[49] = 0x7FFF;
    for (int i = 50; i <= 59; i++)
        DSP1DataROM[i] = static_cast<uint16_t>(0x4000u >> (i - 50));
    const uint16_t shifts[5] = {0x0001, 0x0008, 0x0004, 0x0002, 0x0001};
    for (int i = 0; i < 5; i++)
        DSP1DataROM[60 + i] = shifts[i];
    FillRange(65, 97, 0x0000);
    DSP1DataROM[98] = 0x8000;
    DSP1DataROM[99] = 0xFFE5;
    DSP1DataROM[100] = 0x0100;
    // Reciprocal seeds 32768·128/(128+k), rounded; never an exact half.
    for (int k = 0; k < 128; k++) {
        uint32_t d = 128u + static_cast<uint32_t>(k);
        uint32_t v = (2u * 4194304u + d) / (2u * d);
        DSP1DataROM[101 + k] = static_cast<uint16_t>(v > 0x7FFF ? 0x7FFF : v);
    }
    // Square roots of n/64 for n = 16..64; the chip's word 276 is one lower.
    for (int i = 229; i <= 277; i++)
        DSP1DataROM[i] = static_cast<uint16_t>(std::trunc(32767.0 * std::sqrt((i - 213) / 64.0)));
    DSP1DataROM[276] = 32510;
    for (int k = 0; k < 128; k++) {
        DSP1DataROM[278 + k] = Word(Q15Truncated(std::sin(2.0 * kPi * k / 256.0)));
        DSP1DataROM[406 + k] = Word(Q15Truncated(std::cos(2.0 * kPi * k / 256.0)));
    }
    const uint16_t constants1[6] = {0x6488, 0x0080, 0x03FF, 0x0116, 0x0002, 0x0080};
    for (int i = 0; i < 6; i++)
        DSP1DataROM[534 + i] = constants1[i];
    for (int k = 0; k <= 256; k++)
        DSP1DataROM[540 + k] = static_cast<uint16_t>(std::lround(32768.0 * std::acos(k / 256.0) / kPi));
    const uint16_t constants2[18] = {0x7FFF, 0x0100, 0x0080, 0x021D, 0x00C8, 0x00CE, 0x0048, 0x0A26, 0x277A,
                                     0x00CE, 0x6488, 0x14AC, 0x0001, 0x00F9, 0x00FC, 0x00FF, 0x00FC, 0x00F9};
    for (int i = 0; i < 18; i++)
        DSP1DataROM[797 + i] = constants2[i];
    FillRange(815, 1023, 0xFFFF);
}

void BuildSineTables()
{
    for (int i = 0; i < 256; i++) {
        DSP1SineTable[i] = Q15Truncated(std::sin(2.0 * kPi * i / 256.0));
        DSP1FineSineTable[i] = static_cast<int16_t>(std::trunc(32768.0 * std::sin(2.0 * kPi * i / 65536.0)));
    }
    // Entries where the chip's fine table is one above the truncated value.
    for (int i : {113, 198, 205, 212, 219, 226})
        DSP1FineSineTable[i] = static_cast<int16_t>(DSP1FineSineTable[i] + 1);
}

struct TableBuilder {
    TableBuilder()
    {
        BuildDataROM();
        BuildSineTables();
    }
} const kBuildTables;

}  // namespace
