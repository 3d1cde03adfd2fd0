// SuperFX plotting: the screen set-up from SCBR/SCMR/POR, the tables of
// tile-row addresses and tile-column offsets, PLOT and RPIX for each colour
// depth, and the colour register rules of COLOR, GETC and CMODE.
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "chips/superfx.h"
#include "chips/superfx_internal.h"

namespace {

using namespace superfx;

constexpr uint32_t kHeights[4] = {128, 160, 192, 256};
constexpr uint32_t kSizeBytesPerTile[4] = {16, 32, 32, 64};
constexpr uint32_t kLayoutBytesPerTile[4] = {16, 32, 64, 64};

uint32_t RamSize() { return GSU.nRamBanks * 0x10000; }

// Byte offset into chip RAM of the pixel row holding (x, y).
uint32_t RowOffset(uint32_t x, uint32_t y)
{
    const uint32_t tile =
        static_cast<uint32_t>(GSU.apvScreen[y >> 3] - GSU.pvRam) + static_cast<uint32_t>(GSU.x[x >> 3]);
    return tile + 2 * (y & 7);
}

constexpr uint32_t PlaneOffset(int k) { return static_cast<uint32_t>((k & 1) + 0x10 * (k >> 1)); }

// The screen layouts that reach past the screen size can leave chip RAM near
// its end: such accesses wrap around inside it.
uint8_t *PlaneByte(uint32_t row, int k)
{
    uint32_t a = row + PlaneOffset(k);
    if (a >= RamSize())
        a %= RamSize();
    return GSU.pvRam + a;
}

// Byte k of planes into plane k of the row at p, under mask.
inline void MergePlane(uint8_t *p, int k, uint32_t planes, uint8_t mask)
{
    uint8_t &b = p[PlaneOffset(k)];
    b = static_cast<uint8_t>((b & ~mask) | (planes & mask));
}

// Pixel bit k of c into plane k of the row at p, for every plane at once.
template <int... K>
inline void WritePlanes(uint8_t *p, uint32_t c, uint8_t mask, std::integer_sequence<int, K...>)
{
    (MergePlane(p, K, 0u - ((c >> K) & 1), mask), ...);
}

template <int... K>
inline void WriteRowPlanes(uint8_t *p, uint64_t planes, uint8_t mask, std::integer_sequence<int, K...>)
{
    (MergePlane(p, K, static_cast<uint32_t>(planes >> (8 * K)), mask), ...);
}

// Bit i of b spread to byte i (all ones or all zeros): an 8-pixel mask as a
// byte mask, or a colour as its eight plane bytes.
constexpr std::array<uint64_t, 256> kSpread = [] {
    std::array<uint64_t, 256> t{};
    for (uint32_t b = 0; b < 256; b++)
        for (int i = 0; i < 8; i++)
            if ((b >> i) & 1)
                t[b] |= 0xFFull << (8 * i);
    return t;
}();

// The pending row's colours with colour byte i in bits 8i-8i+7.
inline uint64_t LoadColours()
{
    uint64_t x;
    std::memcpy(&x, SuperFXPixels.colours, sizeof x);
    if constexpr (std::endian::native == std::endian::big)
        x = __builtin_bswap64(x);
    return x;
}

inline void StoreColours(uint64_t x)
{
    if constexpr (std::endian::native == std::endian::big)
        x = __builtin_bswap64(x);
    std::memcpy(SuperFXPixels.colours, &x, sizeof x);
}

// Planes 2j and 2j + 1 (bytes 2j and 2j + 1 of planes) into the byte pair at
// 0x10 j, low plane first.
template <int J>
inline void StorePlanePair(uint8_t *p, uint64_t planes)
{
    uint16_t pair = static_cast<uint16_t>(planes >> (16 * J));
    if constexpr (std::endian::native == std::endian::big)
        pair = __builtin_bswap16(pair);
    std::memcpy(p + 0x10 * J, &pair, sizeof pair);
}

// A whole row: every pixel plotted, nothing of the old planes stays.
inline void StoreRowPlanes(uint8_t *p, uint64_t planes)
{
    StorePlanePair<0>(p, planes);
    StorePlanePair<1>(p, planes);
    StorePlanePair<2>(p, planes);
    StorePlanePair<3>(p, planes);
}

// Plot<8> with rows whose planes lie inside chip RAM and a program outside
// it (a plot could change the code it runs): into the pending pixel row.
inline void GatherPixel(uint32_t row, uint32_t px, uint32_t c)
{
    SuperFXPixelRow &pix = SuperFXPixels;
    if (pix.offset != row) {
        CrvFlushSuperFXPixels();
        pix.offset = row;
    }
    pix.colours[7 - (px & 7)] = static_cast<uint8_t>(c);
    pix.mask |= 0x80u >> (px & 7);
}

// Whether PLOT draws colour colr at all under POR (bit 0 plots colour 0 too).
template <int Planes>
inline bool Drawn(uint32_t colr, uint32_t por)
{
    if (por & 1)
        return true;
    if (Planes < 8)
        return (colr & 0x0F) != 0;
    return (colr & 0xFF) && ((por & 0x10) || !(por & 0x08) || (colr & 0x0F));
}

// One drawn pixel of a PLOT at column px (0-255) of line y, below the height.
template <int Planes>
inline void PlotPixel(uint32_t px, uint32_t y, uint32_t colr, uint32_t por)
{
    uint32_t c = colr;
    if (Planes < 8 && (por & 2) && ((px ^ y) & 1))
        c = colr >> 4;

    const uint32_t row = RowOffset(px, y);
    // Rows whose planes all lie inside chip RAM need no wrap per plane.
    if (row + PlaneOffset(Planes - 1) < RamSize()) [[likely]] {
        if (Planes == 8 && GSU.vPrgBankReg - 0x70 >= 4) [[likely]] {
            GatherPixel(row, px, c);
            return;
        }
        CrvFlushSuperFXPixels();
        const uint8_t mask = static_cast<uint8_t>(0x80 >> (px & 7));
        WritePlanes(GSU.pvRam + row, c, mask, std::make_integer_sequence<int, Planes>{});
        return;
    }
    CrvFlushSuperFXPixels();
    const uint8_t mask = static_cast<uint8_t>(0x80 >> (px & 7));
    for (int k = 0; k < Planes; k++) {
        uint8_t *b = PlaneByte(row, k);
        if ((c >> k) & 1)
            *b |= mask;
        else
            *b &= static_cast<uint8_t>(~mask);
    }
}

template <int Planes>
void Plot()
{
    const uint32_t x = GSU.avReg[1], y = GSU.avReg[2] & 0xFF;
    Advance();
    EndReset();
    GSU.avReg[1] = x + 1;
    const uint32_t colr = GSU.vColorReg, por = GSU.vPlotOptionReg;
    if (y < GSU.vScreenHeight && Drawn<Planes>(colr, por))
        PlotPixel<Planes>(x & 0xFF, y, colr, por);
}

// The pixels of n PLOTs in a row (R1 counting up, R2, the colour and POR
// fixed): what n single PLOTs draw, and R1 ends n further on. The run of an
// 8-bit row's pixels gathers at once: they share the row and the colour.
template <int Planes>
void PlotSpan(uint32_t n)
{
    const uint32_t x = GSU.avReg[1], y = GSU.avReg[2] & 0xFF;
    GSU.avReg[1] = x + n;
    const uint32_t colr = GSU.vColorReg, por = GSU.vPlotOptionReg;
    if (y >= GSU.vScreenHeight || !Drawn<Planes>(colr, por))
        return;
    if (Planes < 8 || GSU.vPrgBankReg - 0x70 < 4) {
        for (uint32_t i = 0; i < n; i++)
            PlotPixel<Planes>((x + i) & 0xFF, y, colr, por);
        return;
    }
    const uint32_t lineBase = static_cast<uint32_t>(GSU.apvScreen[y >> 3] - GSU.pvRam) + 2 * (y & 7);
    const uint32_t ramSize = RamSize();
    const uint64_t fill = 0x0101010101010101ull * (colr & 0xFF);
    const uint64_t planes = kSpread[colr & 0xFF];
    SuperFXPixelRow &pix = SuperFXPixels;
    for (uint32_t i = 0; i < n;) {
        const uint32_t px = (x + i) & 0xFF, bit = px & 7;
        const uint32_t run = n - i < 8 - bit ? n - i : 8 - bit;
        const uint32_t row = lineBase + static_cast<uint32_t>(GSU.x[px >> 3]);
        if (row + PlaneOffset(Planes - 1) >= ramSize) [[unlikely]] {
            for (uint32_t k = 0; k < run; k++)
                PlotPixel<Planes>(px + k, y, colr, por);
        } else if (run == 8) {
            // A whole row goes to RAM now, as its flush would write it; the
            // pending row (maybe this one) goes first. The pending row left
            // empty holds nothing its flush would write, so the whole rows
            // after it need no flush.
            CrvFlushSuperFXPixels();
            uint8_t *ram = GSU.pvRam;
            StoreRowPlanes(ram + row, planes);
            for (i += 8; n - i >= 8; i += 8) {
                const uint32_t next = lineBase + static_cast<uint32_t>(GSU.x[((x + i) & 0xFF) >> 3]);
                if (next + PlaneOffset(Planes - 1) >= ramSize) [[unlikely]]
                    break;
                StoreRowPlanes(ram + next, planes);
            }
            continue;
        } else {
            if (pix.offset != row) {
                CrvFlushSuperFXPixels();
                pix.offset = row;
            }
            // Columns bit to bit + run - 1: mask bits (and colour bytes) 7 - bit down to 8 - bit - run.
            const uint32_t bits = (0xFFu >> bit) & ~(0xFFu >> (bit + run));
            const uint64_t put = kSpread[bits];
            StoreColours((LoadColours() & ~put) | (fill & put));
            pix.mask |= bits;
        }
        i += run;
    }
}

template <int Planes>
void Rpix()
{
    CrvFlushSuperFXPixels();
    const uint32_t x = GSU.avReg[1] & 0xFF, y = GSU.avReg[2] & 0xFF;
    Advance();
    if (y < GSU.vScreenHeight) {
        const uint32_t row = RowOffset(x, y);
        const uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
        uint32_t r = 0;
        for (int k = 0; k < Planes; k++) {
            if (*PlaneByte(row, k) & mask)
                r |= 1u << k;
        }
        WriteDest(r);
        if (Planes == 8)
            GSU.vZero = r;
    }
    EndReset();
}

void SetColour(uint32_t c)
{
    if (GSU.vPlotOptionReg & 0x04)
        c = (c & 0xF0) | ((c >> 4) & 0x0F);
    if (GSU.vPlotOptionReg & 0x08)
        GSU.vColorReg = (GSU.vColorReg & 0xF0) | (c & 0x0F);
    else
        GSU.vColorReg = c & 0xFF;
}

// Row r and column c of a layout with tile = base + r x T + column offset.
void BuildTables(uint8_t *base, uint32_t mode, uint32_t height)
{
    const uint32_t t = kLayoutBytesPerTile[mode & 3];
    for (uint32_t i = 0; i < 32; i++) {
        if (height == 256) {
            GSU.apvScreen[i] = base + ((i & 15) * 16 + (i >> 4) * 512) * t;
            GSU.x[i] = static_cast<int32_t>(((i & 15) + (i >> 4) * 256) * t);
        } else {
            GSU.apvScreen[i] = base + i * t;
            GSU.x[i] = static_cast<int32_t>(i * (height / 8) * t);
        }
    }
}

}  // namespace

SuperFXPixelRow SuperFXPixels;
SuperFXSpanOperation SuperFXPlotSpan = PlotSpan<2>;

void CrvWriteSuperFXPixels()
{
    // An 8 x 8 bit transpose: byte k of the result holds bit k of every
    // pixel's colour, which is plane k's byte. Eight pixels of one colour
    // (a span's) give that colour's bits spread, without it.
    uint64_t x = LoadColours();
    const uint32_t c = static_cast<uint32_t>(x & 0xFF);
    if (x == 0x0101010101010101ull * c) {
        x = kSpread[c];
    } else {
        uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
        x ^= t ^ (t << 7);
        t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
        x ^= t ^ (t << 14);
        t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
        x ^= t ^ (t << 28);
    }
    uint8_t *p = GSU.pvRam + SuperFXPixels.offset;
    if (SuperFXPixels.mask == 0xFF)
        StoreRowPlanes(p, x);
    else
        WriteRowPlanes(p, x, static_cast<uint8_t>(SuperFXPixels.mask), std::make_integer_sequence<int, 8>{});
    SuperFXPixels.mask = 0;
}

const SuperFXPlotEntry SuperFXPlotTable[4] = {
    {Plot<2>, Rpix<2>, PlotSpan<2>},
    {Plot<4>, Rpix<4>, PlotSpan<4>},
    {Plot<4>, Rpix<4>, PlotSpan<4>},
    {Plot<8>, Rpix<8>, PlotSpan<8>},
};

void CrvConfigureSuperFXScreen()
{
    const uint8_t *space = GSU.pvRegisters;
    const uint8_t scmr = space[kGsuSCMR];
    uint32_t base = space[kGsuSCBR] * 1024u;
    const uint32_t h = ((scmr >> 2) & 1) | ((scmr >> 4) & 2);
    GSU.vScreenRealHeight = GSU.vScreenHeight = kHeights[h];
    GSU.vMode = scmr & 3;
    GSU.vScreenSize = h == 3 ? 0x8000 : (kHeights[h] / 8) * 32 * kSizeBytesPerTile[GSU.vMode];
    if (GSU.vPlotOptionReg & 0x10)
        GSU.vScreenHeight = 256;
    if (base + GSU.vScreenSize > RamSize())
        base = RamSize() - GSU.vScreenSize;
    GSU.pvScreenBase = GSU.pvRam + base;

    const SuperFXPlotEntry &ops = SuperFXPlotTable[GSU.vMode];
    SuperFXOpcodeTable[0x04C] = SuperFXOpcodeTable[0x24C] = ops.plot;
    SuperFXOpcodeTable[0x14C] = SuperFXOpcodeTable[0x34C] = ops.rpix;
    SuperFXPlotSpan = ops.span;
    CrvComputeSuperFXScreenPointers();
}

void CrvComputeSuperFXScreenPointers()
{
    if (static_cast<int32_t>(GSU.vMode) == GSU.vPrevMode &&
        static_cast<int32_t>(GSU.vScreenHeight) == GSU.vPrevScreenHeight && GSU.vSCBRDirty == 0)
        return;
    GSU.vSCBRDirty = 0;
    BuildTables(GSU.pvScreenBase, GSU.vMode, GSU.vScreenHeight);
    GSU.vPrevMode = static_cast<int32_t>(GSU.vMode);
    GSU.vPrevScreenHeight = static_cast<int32_t>(GSU.vScreenHeight);
}

void CrvRebuildSuperFXScreenTables()
{
    if (GSU.vPrevMode < 0 || GSU.vPrevScreenHeight < 0) {
        BuildTables(GSU.pvScreenBase, 0, 128);
        return;
    }
    BuildTables(GSU.pvScreenBase, static_cast<uint32_t>(GSU.vPrevMode), static_cast<uint32_t>(GSU.vPrevScreenHeight));
}

void CrvSuperFXColour()
{
    SetColour(*GSU.pvSreg);
    Advance();
    EndReset();
}

void CrvSuperFXGetColour()
{
    SetColour(GSU.vRomBuffer);
    Advance();
    EndReset();
}

void CrvSuperFXCMode()
{
    GSU.vPlotOptionReg = *GSU.pvSreg;
    GSU.vScreenHeight = (GSU.vPlotOptionReg & 0x10) ? 256 : GSU.vScreenRealHeight;
    CrvComputeSuperFXScreenPointers();
    Advance();
    EndReset();
}
