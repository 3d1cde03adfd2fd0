// The SPC7110 decompressor: a binary arithmetic decoder shared by three
// modes (bytes predicted from two bytes back, 2-bit and 4-bit pixels
// predicted from their neighbours), producing 32 bytes at a time into a
// 64-byte ring that the data port and the DMA read.
#include <cstring>

#include "chips/spc7110.h"
#include "memory/memmap.h"

namespace {

// decide subtracts probability from the coder's span. nextLPS and nextMPS are the rows a context
// moves to after each outcome.
struct EvolutionRow {
    uint8_t probability;
    uint8_t nextLPS;
    uint8_t nextMPS;  // after an MPS that renormalised
    uint8_t toggle;   // an LPS flips the context's MPS
};

// clang-format off
constexpr EvolutionRow kEvolution[53] = {
    {90,  1,  1, 1}, {37,  6,  2, 0}, {17,  8,  3, 0}, { 8, 10,  4, 0}, { 3, 12,  5, 0}, { 1, 15,  5, 0},
    {90,  7,  7, 1}, {63, 19,  8, 0}, {44, 21,  9, 0}, {32, 22, 10, 0}, {23, 23, 11, 0}, {17, 25, 12, 0},
    {12, 26, 13, 0}, { 9, 28, 14, 0}, { 7, 29, 15, 0}, { 5, 31, 16, 0}, { 4, 32, 17, 0}, { 3, 34, 18, 0},
    { 2, 35,  5, 0}, {90, 20, 20, 1}, {72, 39, 21, 0}, {58, 40, 22, 0}, {46, 42, 23, 0}, {38, 44, 24, 0},
    {31, 45, 25, 0}, {25, 46, 26, 0}, {21, 25, 27, 0}, {17, 26, 28, 0}, {14, 26, 29, 0}, {11, 27, 30, 0},
    { 9, 28, 31, 0}, { 8, 29, 32, 0}, { 7, 30, 33, 0}, { 5, 31, 34, 0}, { 4, 33, 35, 0}, { 4, 33, 36, 0},
    { 3, 34, 37, 0}, { 2, 35, 38, 0}, { 2, 36,  5, 0}, {88, 39, 40, 1}, {77, 47, 41, 0}, {67, 48, 42, 0},
    {59, 49, 43, 0}, {52, 50, 44, 0}, {46, 51, 45, 0}, {41, 44, 46, 0}, {37, 45, 24, 0}, {86, 47, 48, 1},
    {79, 47, 49, 0}, {71, 48, 50, 0}, {65, 49, 51, 0}, {60, 50, 52, 0}, {55, 51, 43, 0},
};
// clang-format on

// Mode 2's next context by the current one and the decoded bit; after
// context 1 the neighbourhood class is added.
constexpr uint8_t kMode2NextContext[15][2] = {
    {1, 2},   {3, 8},   {13, 14}, {15, 16}, {17, 18}, {19, 20}, {21, 22}, {23, 24},
    {25, 26}, {25, 26}, {25, 26}, {25, 26}, {25, 26}, {27, 28}, {29, 30},
};

// Moves `v` to the front of the first n entries, the others keeping their order.
void MoveToFront(uint8_t *list, int n, uint8_t v)
{
    // If v is not among the first n-1 entries, the search stops at the last entry, which v then
    // overwrites. For example, moving 2 in {0,1,2,3} gives {2,0,1,3}.
    int i = 0;
    while (i < n - 1 && list[i] != v)
        i++;
    for (; i > 0; i--)
        list[i] = list[i - 1];
    list[0] = v;
}

// The order of candidate pixels by the left (a), above (b) and above-left
// (c) neighbours, and the class of the neighbourhood (0-4).
int RankNeighbours(uint8_t *order, uint8_t *working, int n, uint8_t a, uint8_t b, uint8_t c)
{
    // order persists from pixel to pixel and only ever gains the a neighbour at its front; working
    // is a fresh copy for this pixel. Moving c, then b, then a to the front ranks a first, then b,
    // then c, then the rest in remembered order. For example, a=1, b=2, c=3 and order {0,1,2,3}
    // give order {1,0,2,3} and working {1,2,3,0}, class 4.
    if (order[0] != a)
        MoveToFront(order, n, a);
    std::memcpy(working, order, static_cast<size_t>(n));
    if (c != a)
        MoveToFront(working, n, c);
    if (b != c)
        MoveToFront(working, n, b);
    if (a != b)
        MoveToFront(working, n, a);
    // The classes are: 0 when all three are equal, 1 when a==b≠c, 2 when b==c≠a, 3 when a==c≠b,
    // and 4 when all differ.
    if (a == b)
        return b == c ? 0 : 1;
    if (b == c)
        return 2;
    return a == c ? 3 : 4;
}

}  // namespace

uint32_t CrvSPC7110DataROMSize()
{
    uint32_t size = Memory.ImageSize;
    if (size <= kSPC7110DataROMStart)
        return 0;
    // A 3 MB image has 2 MB of data; above 5 MB a further megabyte is excluded, so a 6 MB image
    // has 4 MB.
    return size <= 0x500000 ? size - kSPC7110DataROMStart : size - 2 * kSPC7110DataROMStart;
}

uint8_t CrvReadSPC7110DataByte(uint32_t offset)
{
    uint32_t d = CrvSPC7110DataROMSize();
    // Every offset wraps modulo D; with no data ROM, every byte reads 0.
    return d ? Memory.ROM[kSPC7110DataROMStart + offset % d] : 0;
}

// Builds the bit-plane lookups. mode1Table sends the low and high bits of a byte's four 2-bit
// pixels to bits 0-3 and 8-11, and a further 4-bit shift places the older four pixels. In
// mode2Table, bit k of each of a byte's two 4-bit pixels goes to byte k, shifted 2 per byte
// position. The shifted entries never overlap, so adding the lookups acts as OR.
SPC7110Decompressor::SPC7110Decompressor()
{
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t a = 0, p = 0;
        for (uint32_t k = 0; k < 4; k++) {
            a |= ((i >> (2 * k)) & 1) << k;
            a |= ((i >> (2 * k + 1)) & 1) << (8 + k);
            p |= ((i >> k) & 1) << (8 * k);
            p |= ((i >> (k + 4)) & 1) << (8 * k + 1);
        }
        mode1Table[0][i] = a;
        mode1Table[1][i] = a << 4;
        for (uint32_t t = 0; t < 4; t++)
            mode2Table[t][i] = p << (2 * t);
    }
    stop();
}

void SPC7110Decompressor::stop()
{
    decomp_mode = 3;
    decomp_buffer_rdoffset = decomp_buffer_wroffset = decomp_buffer_length = 0;
}

uint16_t SPC7110Decompressor::planesOfMode1Row(uint32_t row) const
{
    return static_cast<uint16_t>(mode1Table[1][(row >> 8) & 0xFF] + mode1Table[0][row & 0xFF]);
}

uint32_t SPC7110Decompressor::planesOfMode2Row(uint32_t row) const
{
    return mode2Table[3][row >> 24] + mode2Table[2][(row >> 16) & 0xFF] + mode2Table[1][(row >> 8) & 0xFF] +
           mode2Table[0][row & 0xFF];
}

uint8_t SPC7110Decompressor::nextDataByte() { return CrvReadSPC7110DataByte(decomp_offset++); }

// Hands out bits most significant first. After the eighth bit it loads the next data byte, so
// input always runs one byte ahead of value.
int SPC7110Decompressor::inputBit()
{
    int bit = (input >> 7) & 1;
    input = static_cast<uint8_t>(input << 1);
    if (--bitsLeft == 0) {
        input = nextDataByte();
        bitsLeft = 8;
    }
    return bit;
}

// span is the interval width and value the code's position in it. A value above span - p means the
// LPS: value is rebased and span becomes p - 1. Otherwise span shrinks by p. Doubling then
// restores span to at least 0x7F, shifting in data bits. For example, span 0xFF, p 90 and value
// 0x10 give an MPS with span 165, no doubling, and no change of row. Returns the MPS when lps is
// 0, its complement otherwise.
int SPC7110Decompressor::decide(int x, int &lps)
{
    Context &ctx = context[x];
    const EvolutionRow &row = kEvolution[ctx.index];
    int inv = ctx.invert;
    int p = row.probability;
    if (span - p < value) {
        lps = 1;
        value = static_cast<uint8_t>(value - (span - p + 1));
        span = static_cast<uint8_t>(p - 1);
    } else {
        lps = 0;
        span = static_cast<uint8_t>(span - p);
    }
    // Tested before the loop: span ≤ 0x7E exactly when at least one doubling will follow.
    bool renormalised = span <= 0x7E;
    while (span < 0x7F) {
        span = static_cast<uint8_t>(span * 2 + 1);
        value = static_cast<uint8_t>(value * 2 + inputBit());
    }
    if (lps) {
        if (row.toggle)
            ctx.invert = static_cast<uint8_t>(inv ^ 1);
        ctx.index = row.nextLPS;
    } else if (renormalised) {
        ctx.index = row.nextMPS;
    }
    return inv ^ lps;
}

void SPC7110Decompressor::put(uint8_t byte)
{
    // Each decoder loop runs only while fewer than 32 bytes are buffered and adds at most 18, so
    // the length stays below 64 and the ring never overwrites unread bytes.
    decomp_buffer[decomp_buffer_wroffset] = byte;
    decomp_buffer_wroffset = (decomp_buffer_wroffset + 1) & 63;
    decomp_buffer_length++;
}

// value takes the first data byte and input the second. The history and candidate order restart;
// the contexts are reset by init instead.
void SPC7110Decompressor::primeCoder()
{
    span = 0xFF;
    out0 = lps0 = inv0 = 0;
    pixels = above = 0;
    for (uint8_t i = 0; i < 16; i++)
        order[i] = i;
    planeFill = 0;
    value = nextDataByte();
    input = nextDataByte();
    bitsLeft = 8;
}

void SPC7110Decompressor::mode0()
{
    // The decoded bit is XORed with the bit 16 decisions back, the same bit two bytes earlier.
    // lps0 ^ inv0 holds the decoded bits. Each nibble walks a binary tree, m plus the bits so far:
    // contexts 0-14 for bits 0-3 and 15-29 for bits 4-7. For example, k=2 after bits 1, 0 uses
    // context 3 + 2 = 5.
    while (decomp_buffer_length < 32) {
        for (int k = 0; k < 8; k++) {
            uint32_t n = static_cast<uint32_t>(k & 3);
            uint32_t m = (1u << n) - 1;
            int x = static_cast<int>(m + ((lps0 ^ inv0) & m)) + (k < 4 ? 0 : 15);
            int lps;
            int bit = decide(x, lps);
            uint32_t predicted = (out0 >> 15) & 1;
            out0 = (out0 << 1) | (predicted ^ static_cast<uint32_t>(bit));
            lps0 = (lps0 << 1) | static_cast<uint32_t>(lps);
            inv0 = (inv0 << 1) | static_cast<uint32_t>(bit ^ lps);
        }
        put(static_cast<uint8_t>(out0));
    }
}

void SPC7110Decompressor::mode1()
{
    while (decomp_buffer_length < 32) {
        for (int px = 0; px < 8; px++) {
            // Neighbours come from 2-bit fields 1, 7 and 8 of the history, counting the newest as
            // field 0.
            uint8_t a = (pixels >> 2) & 3, b = (pixels >> 14) & 3, c = (pixels >> 16) & 3;
            uint8_t working[4];
            int s = RankNeighbours(order, working, 4, a, b, c);
            int lps;
            int high = decide(s, lps);
            // The high bit uses contexts 0-4 by class, the low bit contexts 5-14; for example,
            // class 2 with high bit 1 uses context 10. The two bits index working, where rank 0 is
            // the best guess.
            int low = decide(5 + 2 * s + high, lps);
            pixels = (pixels << 2) | working[high * 2 + low];
        }
        uint16_t planes = planesOfMode1Row(pixels);
        put(static_cast<uint8_t>(planes >> 8));
        put(static_cast<uint8_t>(planes));
    }
}

void SPC7110Decompressor::mode2()
{
    // The four symbol bits walk kMode2NextContext, with the class added after context 1. For
    // example, bits 0 then 1 with class 4 go 0, 1, 8 + 4 = 12.
    while (decomp_buffer_length < 32) {
        for (int px = 0; px < 8; px++) {
            uint8_t a = pixels & 15, b = (pixels >> 28) & 15, c = above & 15;
            uint8_t working[16];
            int s = RankNeighbours(order, working, 16, a, b, c);
            int x = 0, symbol = 0, lps;
            for (int level = 0; level < 4; level++) {
                int bit = decide(x, lps);
                symbol = symbol * 2 + bit;
                if (level < 3)
                    x = kMode2NextContext[x][bit] + (x == 1 ? s : 0);
            }
            above = (above << 4) | b;
            pixels = (pixels << 4) | working[symbol];
        }
        uint32_t planes = planesOfMode2Row(pixels);
        // Planes 3 and 2 go out at once, while planes 1 and 0 wait in planeBuffer. Every eighth
        // row, the sixteen waiting bytes follow. planeFill survives between calls, so a group can
        // span refills.
        put(static_cast<uint8_t>(planes >> 24));
        put(static_cast<uint8_t>(planes >> 16));
        planeBuffer[planeFill++] = static_cast<uint8_t>(planes >> 8);
        planeBuffer[planeFill++] = static_cast<uint8_t>(planes);
        if (planeFill == sizeof planeBuffer) {
            for (uint8_t byte : planeBuffer)
                put(byte);
            planeFill = 0;
        }
    }
}

void SPC7110Decompressor::decodeMore()
{
    switch (decomp_mode) {
    case 0: mode0(); break;
    case 1: mode1(); break;
    case 2: mode2(); break;
    default: break;
    }
}

uint8_t SPC7110Decompressor::read()
{
    // Refills only when the ring is empty, decoding until at least 32 bytes are buffered. An idle
    // mode returns 0 without touching the ring.
    if (decomp_buffer_length == 0) {
        if (decomp_mode > 2)
            return 0;
        decodeMore();
    }
    uint8_t byte = decomp_buffer[decomp_buffer_rdoffset];
    decomp_buffer_rdoffset = (decomp_buffer_rdoffset + 1) & 63;
    decomp_buffer_length--;
    return byte;
}

// Every mode clears the ring and resets all contexts to row 0 with MPS 0. Modes above 2 stay idle.
// The skip decodes and discards bytes, so the first byte read afterwards is byte number skip.
void SPC7110Decompressor::init(uint32_t mode, uint32_t offset, uint32_t skip)
{
    decomp_mode = mode;
    decomp_offset = offset;
    decomp_buffer_rdoffset = decomp_buffer_wroffset = decomp_buffer_length = 0;
    std::memset(context, 0, sizeof context);
    if (mode > 2)
        return;
    primeCoder();
    for (uint32_t i = 0; i < skip; i++)
        read();
}
