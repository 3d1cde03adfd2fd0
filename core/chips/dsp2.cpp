// DSP-2: the pixel coprocessor. Converts packed 4-bit pixel rows into
// planar tiles, overlays, mirrors and scales rows, and multiplies.
#include "chips/chip_hooks.h"
#include "chips/dsp.h"

DSP2State DSP2;

namespace {

DSP2State &D = DSP2;

bool InDataRange(uint32_t address)
{
    uint32_t a = address & 0xFFFF;
    return (a >= 0x6000 && a <= 0x6FFF) || (a >= 0x8000 && a <= 0xBFFF);
}

uint8_t Param(uint32_t i) { return D.parameters[i % kDSPBufferSize]; }

// Eight rows of eight packed pixels into one tile of four bit planes.
void ConvertTile()
{
    for (int i = 0; i < 32; i++)
        D.output[i] = 0;
    for (int r = 0; r < 8; r++)
        for (int p = 0; p < 8; p++) {
            uint8_t b = D.parameters[4 * r + p / 2];
            int pixel = (p & 1) ? (b & 0x0F) : (b >> 4);
            for (int k = 0; k < 4; k++) {
                static const int kPlaneByte[4] = {0, 1, 16, 17};
                if (pixel & (1 << k))
                    D.output[kPlaneByte[k] + 2 * r] |= static_cast<uint8_t>(0x80 >> p);
            }
        }
    D.out_count = 32;
}

// Row B over row A: B's transparent nibbles show A.
void Overlay()
{
    D.Op05HasLen = 0;
    const uint8_t clear = D.Op05Transparent & 0x0F;
    const uint32_t len = static_cast<uint32_t>(D.Op05Len);
    for (uint32_t i = 0; i < len; i++) {
        uint8_t a = Param(i), b = Param(len + i);
        uint8_t hi = (b >> 4) == clear ? (a & 0xF0) : (b & 0xF0);
        uint8_t lo = (b & 0x0F) == clear ? (a & 0x0F) : (b & 0x0F);
        D.output[i % kDSPBufferSize] = static_cast<uint8_t>(hi | lo);
    }
    D.out_count = len;
}

// The row reversed pixel by pixel.
void Mirror()
{
    D.Op06HasLen = 0;
    const uint32_t len = static_cast<uint32_t>(D.Op06Len);
    for (uint32_t i = 0; i < len; i++) {
        uint8_t b = Param(i);
        D.output[(len - 1 - i) % kDSPBufferSize] = static_cast<uint8_t>((b << 4) | (b >> 4));
    }
    D.out_count = len;
}

// A row of Op0DInLen pixels stretched or shrunk to Op0DOutLen bytes.
void Scale()
{
    D.Op0DHasLen = 0;
    const uint64_t in = static_cast<uint32_t>(D.Op0DInLen), out = static_cast<uint32_t>(D.Op0DOutLen);
    D.out_count = static_cast<uint32_t>(out);
    uint64_t step = in <= out ? 0x10000 : (in << 17) / (2 * out + 1);
    auto pixel = [&](uint64_t k) {
        uint64_t pos = k * step;
        uint8_t b = Param(static_cast<uint32_t>(pos >> 17));
        return (pos & 0x10000) ? (b & 0x0F) : (b >> 4);
    };
    for (uint64_t i = 0; i < out; i++)
        D.output[i % kDSPBufferSize] = static_cast<uint8_t>((pixel(2 * i) << 4) | pixel(2 * i + 1));
}

// The length bytes of 0x05, 0x06 and 0x0D: the data follow without a new
// command byte unless the last length byte was zero.
void LengthPhase(uint8_t &has_len, uint32_t count, uint8_t last)
{
    D.in_index = 0;
    D.in_count = count;
    has_len = 1;
    if (last != 0)
        D.waiting4command = 0;
}

void Complete()
{
    D.waiting4command = 1;
    D.out_index = 0;
    switch (D.command) {
    case 0x01: ConvertTile(); break;
    case 0x03: D.Op05Transparent = D.parameters[0]; break;
    case 0x05:
        if (D.Op05HasLen) {
            Overlay();
        } else {
            D.Op05Len = D.parameters[0];
            LengthPhase(D.Op05HasLen, 2u * static_cast<uint32_t>(D.Op05Len), D.parameters[0]);
        }
        break;
    case 0x06:
        if (D.Op06HasLen) {
            Mirror();
        } else {
            D.Op06Len = D.parameters[0];
            LengthPhase(D.Op06HasLen, static_cast<uint32_t>(D.Op06Len), D.parameters[0]);
        }
        break;
    case 0x09: {
        D.Op09Word1 = static_cast<uint16_t>(D.parameters[0] | (D.parameters[1] << 8));
        D.Op09Word2 = static_cast<uint16_t>(D.parameters[2] | (D.parameters[3] << 8));
        uint32_t product = uint32_t(D.Op09Word1) * D.Op09Word2;
        for (int i = 0; i < 4; i++)
            D.output[i] = static_cast<uint8_t>(product >> (8 * i));
        D.out_count = 4;
        break;
    }
    case 0x0D:
        if (D.Op0DHasLen) {
            Scale();
        } else {
            D.Op0DInLen = D.parameters[0];
            D.Op0DOutLen = D.parameters[1];
            LengthPhase(D.Op0DHasLen, static_cast<uint32_t>(D.Op0DInLen + 1) >> 1, D.parameters[1]);
        }
        break;
    default: break;
    }
}

uint32_t ParameterCount(uint8_t command)
{
    switch (command) {
    case 0x01: return 32;
    case 0x03:
    case 0x05:
    case 0x06: return 1;
    case 0x09: return 4;
    case 0x0D: return 2;
    default: return 0;
    }
}

}  // namespace

uint8_t CrvReadDSP2(uint32_t address)
{
    if (!InDataRange(address))
        return 0x80;
    if (D.out_count == 0)
        return 0xFF;
    uint8_t b = D.output[D.out_index % kDSPBufferSize];
    D.out_index++;
    if (D.out_index >= D.out_count)
        D.out_count = 0;
    return b;
}

void CrvWriteDSP2(uint8_t byte, uint32_t address)
{
    if (!InDataRange(address))
        return;
    if (D.waiting4command) {
        D.command = byte;
        D.in_index = 0;
        D.waiting4command = 0;
        D.in_count = ParameterCount(byte);
        if (D.in_count == 0) {
            D.waiting4command = 1;
            D.out_index = 0;
        }
        return;
    }
    D.parameters[D.in_index % kDSPBufferSize] = byte;
    D.in_index++;
    // At or past the count: a data phase of zero bytes (0x0D with no input
    // pixels) completes at the next byte instead of taking bytes for ever.
    if (D.in_index >= D.in_count)
        Complete();
}
