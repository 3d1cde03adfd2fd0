// The SA-1's DMA unit: the normal copy between ROM, BW-RAM and I-RAM, and
// character conversion: type 1 turns a packed bitmap into tiles for the
// main CPU's DMA, type 2 turns pixels fed row by row through $2240-$224F
// into tiles in I-RAM.
#include <algorithm>
#include <cstring>

#include "bridge/hooks.h"
#include "sa1/sa1.h"
#include "sa1/sa1_internal.h"

namespace {

inline uint8_t *IRAM() { return Memory.RegisterFile + 0x3000; }

// A run in the cartridge's BW-RAM ends with it.
inline size_t BWRAMRoom(uint32_t offset)
{
    return std::min(static_cast<size_t>(Memory.SRAMMask) + 1 - offset, CrvHostBytesBehind(Memory.SRAM + offset));
}

inline uint32_t DepthOf(uint8_t control)
{
    switch (control & 3) {
    case 0: return 8;
    case 1: return 4;
    default: return 2;
    }
}

// Row `row` of a planar tile of `depth` bits per pixel from eight pixel
// values, leftmost first: plane b's byte at 16 (b / 2) + 2 row + (b & 1),
// the leftmost pixel in bit 7.
void WritePlanarRow(const uint8_t pixels[8], uint32_t depth, uint32_t row, uint8_t *tile)
{
    for (uint32_t plane = 0; plane < depth; plane++) {
        uint8_t v = 0;
        for (uint32_t x = 0; x < 8; x++)
            v |= static_cast<uint8_t>(((pixels[x] >> plane) & 1) << (7 - x));
        tile[(plane >> 1) * 16 + row * 2 + (plane & 1)] = v;
    }
}

// For each byte of a packed bitmap of `depth` bits per pixel, its pixels'
// bits spread over one byte lane per plane: lane p holds bit p of the
// byte's pixels, its first (lowest) pixel in the lane's highest bit. A row
// is then the byte's lanes shifted into place and ORed, all planes at once.
template <uint32_t kDepth>
struct PlaneSpread {
    uint64_t lanes[256];
    constexpr PlaneSpread() : lanes()
    {
        constexpr uint32_t kPerByte = 8 / kDepth;
        for (uint32_t b = 0; b < 256; b++)
            for (uint32_t j = 0; j < kPerByte; j++)
                for (uint32_t p = 0; p < kDepth; p++)
                    if ((b >> (j * kDepth + p)) & 1)
                        lanes[b] |= uint64_t{1} << (8 * p + (kPerByte - 1 - j));
    }
};

template <uint32_t kDepth>
constexpr PlaneSpread<kDepth> kPlaneSpread{};

// One character whose bytes all lie in memory, as ConvertCharacter
// converts it.
template <uint32_t kDepth>
void ConvertWholeCharacter(const uint8_t *src, uint32_t pitch, uint8_t *out)
{
    constexpr uint32_t kPerByte = 8 / kDepth;
    const uint64_t *spread = kPlaneSpread<kDepth>.lanes;
    for (uint32_t row = 0; row < 8; row++, src += pitch) {
        uint64_t lanes = 0;
        for (uint32_t i = 0; i < kDepth; i++)
            lanes |= spread[src[i]] << (kPerByte * (kDepth - 1 - i));
        for (uint32_t p = 0; p < kDepth; p++)
            out[(p >> 1) * 16 + row * 2 + (p & 1)] = static_cast<uint8_t>(lanes >> (8 * p));
    }
}

// One character of a packed bitmap (rows `pitch` bytes apart, `depth` bits
// per pixel) into planar form: plane pairs of 8 rows x 2 bytes.
void ConvertCharacter(const uint8_t *bitmap, size_t avail, size_t at, uint32_t pitch, uint32_t depth, uint8_t *out)
{
    // A row is `depth` bytes; the last row's end inside memory: no byte
    // reads as 0.
    if (at + 7 * size_t{pitch} + depth <= avail) {
        switch (depth) {
        case 2: ConvertWholeCharacter<2>(bitmap + at, pitch, out); return;
        case 4: ConvertWholeCharacter<4>(bitmap + at, pitch, out); return;
        default: ConvertWholeCharacter<8>(bitmap + at, pitch, out); return;
        }
    }
    for (uint32_t row = 0; row < 8; row++) {
        uint8_t pixels[8];
        size_t src = at + row * pitch;
        for (uint32_t x = 0; x < 8; x++) {
            uint32_t bit = x * depth;
            size_t i = src + (bit >> 3);
            uint8_t b = i < avail ? bitmap[i] : 0;
            pixels[x] = static_cast<uint8_t>((b >> (bit & 7)) & ((1u << depth) - 1));
        }
        WritePlanarRow(pixels, depth, row, out);
    }
}

}  // namespace

void CrvRunSA1CharConversion1(uint8_t bank, uint16_t address, uint32_t n)
{
    uint8_t control = Memory.RegisterFile[0x2231];
    uint32_t depth = DepthOf(control);
    uint32_t char_log = depth == 8 ? 6 : (depth == 4 ? 5 : 4);  // log2(8 x depth)
    uint32_t chars = 1u << ((control >> 2) & 7);
    uint32_t pitch = depth * chars;   // one bitmap line
    uint32_t line_bytes = 8 * pitch;  // one character line
    uint32_t base = address & ~(line_bytes - 1);

    const uint8_t *bitmap;
    uint8_t *block = CrvGetBlockHostPointer((static_cast<uint32_t>(bank) << 16) | base);
    if (block) {
        bitmap = block + base;
    } else {
        CrvPostFormattedMessage(MsgTypeWarning, 13, "SA-1: DMA from non-block address $%02X:%04X", bank, base);
        bitmap = Memory.ROM + base;
    }
    // Reads stop at the end of the memory behind the pointer; past it the
    // bitmap reads as 0.
    size_t avail = CrvHostBytesBehind(bitmap);

    uint32_t offset = address & (line_bytes - 1);
    uint32_t first = chars - ((line_bytes - offset) >> char_log);
    uint32_t covered = line_bytes - offset;
    uint32_t written = 0;
    uint8_t *out = CrvSA1ConversionArea();
    for (uint32_t line = 0;; line++) {
        for (uint32_t c = line == 0 ? first : 0; c < chars; c++) {
            ConvertCharacter(bitmap, avail, size_t(line) * line_bytes + c * depth, pitch, depth, out + written);
            written += 8 * depth;
            if (written >= n)
                return;
        }
        if (line > 0)
            covered += line_bytes;
        if (covered >= n)
            return;
    }
}

void CrvRunSA1NormalDMA()
{
    const uint8_t *rf = Memory.RegisterFile;
    const uint8_t control = rf[0x2230];
    const uint32_t s = rf[0x2232] | (rf[0x2233] << 8);
    const uint32_t d = rf[0x2235] | (rf[0x2236] << 8) | (static_cast<uint32_t>(rf[0x2237]) << 16);
    uint32_t n = rf[0x2238] | (rf[0x2239] << 8);
    const uint32_t mask = Memory.SRAMMask;

    const uint8_t *src;
    size_t src_room;
    switch (control & 3) {
    case 1: {
        const uint32_t offset = (s | (static_cast<uint32_t>(rf[0x2234]) << 16)) & mask;
        src = Memory.SRAM + offset;
        src_room = BWRAMRoom(offset);
        n &= mask;
        break;
    }
    case 2:
    case 3:
        src = IRAM() + (s & 0x3FF);
        src_room = CrvHostBytesBehind(src);
        n &= 0x3FF;
        break;
    default: {
        const BlockEntry e = SA1.ReadMap[CrvBlockOf(s | (static_cast<uint32_t>(rf[0x2234]) << 16))];
        src = (e >= BlkFirstHostPointer ? CrvEntryPointer(e) : Memory.ROM) + s;
        src_room = CrvHostBytesBehind(src);
        break;
    }
    }

    uint8_t *dst;
    size_t dst_room;
    if (control & 0x04) {
        const uint32_t offset = d & mask;
        dst = Memory.SRAM + offset;
        dst_room = BWRAMRoom(offset);
        n &= mask;
        CPU.SRAMDirty = 1;
    } else {
        dst = IRAM() + (d & 0x3FF);
        dst_room = CrvHostBytesBehind(dst);
        n &= 0x3FF;
    }

    // Runs stop at the end of the memory they are in, source or destination.
    const size_t count = std::min({static_cast<size_t>(n), src_room, dst_room});
    if (count)
        std::memmove(dst, src, count);
    CrvRaiseSA1Interrupt(0x20);
}

void CrvStepSA1CharConversion2()
{
    const uint8_t *rf = Memory.RegisterFile;
    const uint32_t pair = SA1.in_char_dma & 7;
    std::memcpy(CrvSA1ConversionArea() + 16 * pair, rf + 0x2240, 16);
    const uint32_t c = pair + 1;
    SA1.in_char_dma = static_cast<uint8_t>(c & 7);
    if (c == 4 || c == 8)
        CrvRunSA1CharConversion2();
}

void CrvRunSA1CharConversion2()
{
    const uint8_t *rf = Memory.RegisterFile;
    const uint32_t depth = DepthOf(rf[0x2231]);
    // After the eighth row pair the second tile, right behind the first.
    const uint32_t half = SA1.in_char_dma == 0 ? 1 : 0;
    uint8_t *tile = IRAM() + ((static_cast<uint32_t>(rf[0x2236] & 7) << 8) | rf[0x2235]) + half * 8 * depth;
    const uint8_t *rows = CrvSA1ConversionArea() + 64 * half;
    for (uint32_t r = 0; r < 8; r++)
        WritePlanarRow(rows + 8 * r, depth, r, tile);
}
