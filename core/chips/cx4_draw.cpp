// The Cx4's drawing commands: the sprite table builder, the transform and
// line set-up, bitmap scaling and rotation, the wave distortion and the
// wire-frame renderer.
#include <cstring>

#include "chips/chip_hooks.h"
#include "chips/cx4_internal.h"

using namespace cx4;

namespace {

// Zeroes count bytes from $6000, cut at the end of the RAM.
void ClearFromStart(uint32_t count) { std::memset(Memory.C4Memory, 0, count < kRAMSize ? count : kRAMSize); }

// Sets a 4-bit pixel into the planar tiles at $6000.
void PlotPlanar(uint32_t offset, uint8_t mask, uint8_t pixel)
{
    // Bits 0 and 1 of the pixel go to bytes 0 and 1 of the tile line, and bits 2 and 3 go to bytes
    // 0x10 and 0x11. Bits are only ever set, so the area must be cleared first.
    if (pixel & 1)
        Byte(0x6000 + offset) |= mask;
    if (pixel & 2)
        Byte(0x6001 + offset) |= mask;
    if (pixel & 4)
        Byte(0x6010 + offset) |= mask;
    if (pixel & 8)
        Byte(0x6011 + offset) |= mask;
}

uint8_t SourcePixel(uint32_t byteIndex, bool high)
{
    // The source bitmap packs two pixels per byte, low nibble first; byte 0x3A gives 0xA and then
    // 3.
    uint8_t b = Byte(0x6600 + byteIndex);
    return high ? b >> 4 : b & 0x0F;
}

// The sprite table's high bits: a cursor over the 2-bit fields.
struct HighCursor {
    uint32_t byte;
    unsigned shift;
    void set(uint8_t bits)
    {
        uint8_t &b = Byte(byte);
        // Replaces just one 2-bit field. After four fields the cursor moves to the next byte at
        // shift 0.
        b = static_cast<uint8_t>((b & ~(3u << shift)) | ((bits & 3u) << shift));
        shift += 2;
        if (shift == 8)
            shift = 0, byte++;
    }
};

void BuildSpriteTable()
{
    uint8_t first = Byte(0x6626);
    // Every entry from first up to 127 gets its second byte set to 0xE0 before any entry is
    // placed.
    for (uint32_t e = first; e < 128; e++)
        Byte(0x6001 + 4 * e) = 0xE0;
    uint8_t objects = Byte(0x6620);
    if (objects == 0 || first == 128)
        return;
    // The number of entries left; for example, first = 100 leaves 28.
    uint32_t free = (128u - first) & 0xFF;
    uint32_t entry = 0x6000 + 4u * first;
    // Four entries share a byte, so for first = 6 the cursor starts at byte $6201 with shift 4.
    HighCursor high{0x6200 + first / 4u, 2u * (first & 3u)};
    uint16_t camX = Word(0x6621), camY = Word(0x6623);
    // Writes a 4-byte entry (low x, y, tile, attribute) and its 2-bit high field, then advances
    // both and uses up one free entry.
    auto put = [&](uint16_t x, uint16_t y, uint8_t tile, uint8_t attr, uint8_t bits) {
        Byte(entry) = static_cast<uint8_t>(x);
        Byte(entry + 1) = static_cast<uint8_t>(y);
        Byte(entry + 2) = tile;
        Byte(entry + 3) = attr;
        entry += 4;
        free--;
        high.set(bits);
    };
    for (uint32_t i = 0; i < objects && free > 0; i++) {
        // Objects are 16-byte records from $6220: x, y, flags at +4 and +6 combined, tile base at
        // +5 and a 24-bit shape address at +7. Positions are taken relative to the camera.
        uint32_t obj = 0x6220 + 16 * i;
        uint16_t dx = static_cast<uint16_t>(Word(obj) - camX), dy = static_cast<uint16_t>(Word(obj + 2) - camY);
        uint8_t f = Byte(obj + 6) | Byte(obj + 4);
        uint8_t tileBase = Byte(obj + 5);
        uint32_t addr = Long24(obj + 7);
        // Gives the same offset as LowROMOffset: 0x0A8123 maps to 0x50123.
        uint32_t shape = ((addr >> 1) & 0x7F8000) + (addr & 0x7FFF);
        uint8_t parts = ROMByte(shape);
        if (parts == 0) {
            // A shape with no parts places the object as one entry, with high bits 2, or 3 when
            // bit 8 of x is set.
            put(dx, dy, tileBase, f, (dx & 0x100) ? 3 : 2);
            continue;
        }
        for (uint32_t p = 0; p < parts && free > 0; p++) {
            uint32_t part = shape + 1 + 4 * p;
            uint8_t flags = ROMByte(part);
            int32_t ox = static_cast<int8_t>(ROMByte(part + 1)), oy = static_cast<int8_t>(ROMByte(part + 2));
            int32_t size = (flags & 0x20) ? -16 : -8;
            // Mirrors the part offset inside its 8- or 16-pixel size: a small part at ox = 0 moves
            // to -8.
            if (f & 0x40)
                ox = size - ox;
            if (f & 0x80)
                oy = size - oy;
            uint16_t x = static_cast<uint16_t>(dx + ox), y = static_cast<uint16_t>(dy + oy);
            // Skips parts outside -16..272 in x or -16..224 in y. x = 0xFFF0 (-16) is kept, x =
            // 273 is skipped.
            if (static_cast<uint16_t>(x + 16) > 288 || static_cast<uint16_t>(y + 16) > 240)
                continue;
            // Bit 0 holds bit 8 of x and bit 1 marks a 16-pixel part. The part's flip bits toggle
            // the object's flip bits.
            uint8_t bits = static_cast<uint8_t>(((x >> 8) & 1) | ((flags & 0x20) ? 2 : 0));
            put(x, y, static_cast<uint8_t>(tileBase + ROMByte(part + 3)), static_cast<uint8_t>(f ^ (flags & 0xC0)),
                bits);
        }
    }
}

void TransformAndSetUpLines()
{
    uint8_t ax = Byte(0x7F83), ay = Byte(0x7F86), az = Byte(0x7F89), scale = Byte(0x7F8C);
    uint16_t points = Word(0x7F80);
    // Points are 16-byte records at $6000 with x at +1, y at +5 and z at +9. The projected x+128
    // and y+80 overwrite the input x and y.
    for (uint32_t k = 0; k < points; k++) {
        uint32_t p = 0x6000 + ((16 * k) & 0x1FFF);
        Point2 r = CrvProjectC4Point(SignedWord(p + 1), SignedWord(p + 5), SignedWord(p + 9), ax, ay, az, scale);
        SetWord(p + 1, static_cast<uint16_t>(r.x + 128));
        SetWord(p + 5, static_cast<uint16_t>(r.y + 80));
    }
    // The line loop writes over these preset words, so they remain only for the first two entries
    // that no line fills.
    SetWord(0x6600, 0x0017);
    SetWord(0x6602, 0x0060);
    SetWord(0x6605, 0x0040);
    SetWord(0x6608, 0x0017);
    SetWord(0x660A, 0x0060);
    SetWord(0x660D, 0x0040);
    uint16_t lines = Word(0x6B00);
    for (uint32_t j = 0; j < lines; j++) {
        // Each point index read from $6B02 onward, times 16, picks a point record.
        uint32_t p = 0x6000 + 16u * Byte(0x6B02 + ((2 * j) & 0x1FFF));
        uint32_t q = 0x6000 + 16u * Byte(0x6B03 + ((2 * j) & 0x1FFF));
        LineStep s = CrvSetUpC4LineStep(SignedWord(p + 1), SignedWord(p + 5), SignedWord(q + 1), SignedWord(q + 5));
        uint32_t out = 0x6600 + ((8 * j) & 0x1FFF);
        // Line entries are 8 bytes from $6600: a count of at least 1, stepX at +2 and stepY at +5.
        SetWord(out, static_cast<uint32_t>(s.count > 1 ? s.count : 1));
        SetWord(out + 2, static_cast<uint16_t>(s.stepX));
        SetWord(out + 5, static_cast<uint16_t>(s.stepY));
    }
}

void ScaleBySteps()
{
    uint32_t w = Byte(0x7F89), h = Byte(0x7F8C);
    int32_t startX = SignedWord(0x7F80), startY = SignedWord(0x7F83);
    int32_t stepX = SignedWord(0x7F86), stepY = SignedWord(0x7F8F);
    // The result uses w·h/2 bytes of 4-bit pixels and is cleared because PlotPlanar only ORs.
    ClearFromStart(h * w / 2);
    if (w == 0 || h == 0)
        return;
    // Each tile row holds w/8 tiles of 32 bytes, so w = 64 gives 256.
    uint32_t rowBytes = (w / 8) * 32;
    // Destination row = y>>8, and a step of 256 copies rows 1:1. A negative y wraps to a large
    // value and is skipped.
    int32_t y = (256 - stepY) * startY;
    for (uint32_t row = 0; row < h; row++, y += stepY) {
        uint32_t py = static_cast<uint32_t>(y) >> 8;
        if (py >= h)
            continue;
        int32_t x = (256 - stepX) * startX;
        for (uint32_t j = 0; j < w; j++, x += stepX) {
            uint32_t px = static_cast<uint32_t>(x) >> 8;
            // Also drops any pixel whose index px+py·w passes 0x1FFF.
            if (px >= w || px + py * w > 0x1FFF)
                continue;
            uint8_t pixel = SourcePixel(row * (w / 2) + j / 2, j & 1);
            // For px = 10, py = 3 and w = 64, the offset is 32 + 6 = 38 with mask 0x20.
            PlotPlanar((py / 8) * rowBytes + (px / 8) * 32 + (py & 7) * 2, static_cast<uint8_t>(0x80 >> (px & 7)),
                       pixel);
        }
    }
}

void WaveDistortion()
{
    // Column m is a 2-bit-wide pixel column. kKeep clears it in both bytes, kSource copies it from
    // the source, and kFill sets it in the high byte only.
    static const uint16_t kKeep[4] = {0x3F3F, 0xCFCF, 0xF3F3, 0xFCFC};
    static const uint16_t kSource[4] = {0xC0C0, 0x3030, 0x0C0C, 0x0303};
    static const uint16_t kFill[4] = {0xC000, 0x3000, 0x0C00, 0x0300};
    uint32_t phase = Byte(0x7F83);
    auto column = [&](uint32_t base, uint32_t source, int32_t shift, int m) {
        for (int32_t k = 0; k < 40; k++) {
            // Covers 40 rows, 8 per tile, with tiles stacked 512 bytes apart.
            uint32_t at = base + (k / 8) * 512 + (k & 7) * 2;
            // With shift 0, rows 16-23 copy source rows 0-7, rows from 24 on are filled, and rows
            // below 16 stay cleared.
            int16_t j = static_cast<int16_t>(k - shift - 16);
            uint16_t word = Word(at) & kKeep[m];
            if (j >= 8)
                word |= kFill[m];
            else if (j >= 0)
                word |= Word(source + 2 * j) & kSource[m];
            SetWord(at, word);
        }
    };
    for (uint32_t c = 0; c < 16; c++) {
        uint32_t base = 0x6000 + 32 * c;
        for (int m = 0; m < 4; m++) {
            // Each tile's halves take offsets four entries apart from the 128-entry table at
            // $6B00. The phase moves 8 entries per tile column.
            column(base, 0x6A00, static_cast<int8_t>(Byte(0x6B00 + ((phase + m) & 0x7F))), m);
            column(base + 16, 0x6A10, static_cast<int8_t>(Byte(0x6B00 + ((phase + 4 + m) & 0x7F))), m);
        }
        phase = (phase + 8) & 0x7F;
    }
}

// The three big-endian coordinates a wire-frame point reference names.
struct Point3 {
    int16_t x, y, z;
};
Point3 ReadPoint(uint16_t ref)
{
    // The offset is bank $7F82 times 0x8000 plus the low 15 bits of the reference; bank 1 with ref
    // 0x8123 gives 0x8123. The coordinates are big-endian.
    uint32_t at = Byte(0x7F82) * 0x8000u + (static_cast<uint32_t>((ref >> 8) & 0x7F) << 8) + (ref & 0xFF);
    auto coord = [&](uint32_t i) { return static_cast<int16_t>((ROMByte(at + i) << 8) | ROMByte(at + i + 1)); };
    return {coord(0), coord(2), coord(4)};
}

}  // namespace

void CrvScaleRotateC4Bitmap(uint32_t a)
{
    int32_t xs = SignedWord(0x7F8F), ys = SignedWord(0x7F92);
    // A negative scale is replaced with 0x7FFF.
    if (xs < 0)
        xs = 0x7FFF;
    if (ys < 0)
        ys = 0x7FFF;
    uint16_t d = Word(0x7F80);
    // Width and height are rounded down to multiples of 8, so 0x3F becomes 0x38.
    uint32_t w = Byte(0x7F89) & 0xF8, h = Byte(0x7F8C) & 0xF8;
    int32_t cx = SignedWord(0x7F83), cy = SignedWord(0x7F86);
    int32_t du, dv, ru, rv;
    // du and dv are the 4.12 source steps per output pixel; ru and rv are the steps per output
    // row. The four quarter turns use exact values.
    switch (d) {
    case 0x000: du = xs, dv = 0, ru = 0, rv = ys; break;
    case 0x080: du = 0, dv = xs, ru = -ys, rv = 0; break;
    case 0x100: du = -xs, dv = 0, ru = 0, rv = -ys; break;
    case 0x180: du = 0, dv = -xs, ru = ys, rv = 0; break;
    default: {
        int32_t c = Cosine(d), s = Sine(d);
        du = (xs * c) >> 15, dv = (xs * s) >> 15, ru = -((ys * s) >> 15), rv = (ys * c) >> 15;
    }
    }
    du = static_cast<int16_t>(du), dv = static_cast<int16_t>(dv);
    ru = static_cast<int16_t>(ru), rv = static_cast<int16_t>(rv);
    // Each tile row also has a gap of a bytes. For w = h = 64 and a = 64, (16+64)·32 = 2560 bytes
    // are cleared.
    ClearFromStart(((a / 4) + w) * h / 2);
    if (w == 0 || h == 0)
        return;
    // At d = 0 with both scales 0x1000, both factors are 0, so the source starts at (0,0) and
    // copies 1:1.
    int32_t rowU = cx * (0x1000 - du - ru), rowV = cy * (0x1000 - rv - dv);
    uint32_t tileRow = 0;
    for (uint32_t row = 0; row < h; row++) {
        int32_t u = rowU, v = rowV;
        for (uint32_t px = 0; px < w; px++, u += du, v += dv) {
            uint32_t su = static_cast<uint32_t>(u) >> 12, sv = static_cast<uint32_t>(v) >> 12;
            if (su >= w || sv >= h)
                continue;
            uint32_t index = su + sv * w;
            // Bit 12 of u is set for an odd source column, which selects the high nibble.
            uint8_t pixel = SourcePixel(index / 2, u & 0x1000);
            PlotPlanar(tileRow + (row & 7) * 2 + (px / 8) * 32, static_cast<uint8_t>(0x80 >> (px & 7)), pixel);
        }
        rowU += ru, rowV += rv;
        // Every 8 rows, moves one tile row of w/8 tiles times 32 bytes, plus the gap.
        if ((row & 7) == 7)
            tileRow += 4 * w + a;
    }
}

void CrvDrawC4WireFrame()
{
    // Edge records in ROM are 5 bytes: point A, point B and a colour. The count is read from
    // $6295.
    uint32_t list = LowROMOffset(Long24(0x7F80));
    uint8_t ax = Byte(0x7F86), ay = Byte(0x7F87), az = Byte(0x7F88);
    int16_t scale = Byte(0x7F90);
    uint16_t edges = Word(0x6295);
    auto ref = [&](uint32_t edge, uint32_t at) {
        uint32_t e = list + 5 * edge + at;
        return static_cast<uint16_t>((ROMByte(e) << 8) | ROMByte(e + 1));
    };
    for (uint32_t i = 0; i < edges; i++) {
        uint16_t refA = ref(i, 0);
        // Uses the last earlier edge whose end is not 0xFFFF. If there is none, refA stays 0xFFFF.
        if (refA == 0xFFFF) {
            // Starts where an earlier edge ended.
            for (uint32_t back = i; back > 0; back--) {
                refA = ref(back - 1, 2);
                if (refA != 0xFFFF)
                    break;
            }
        }
        Point3 a = ReadPoint(refA), b = ReadPoint(ref(i, 2));
        uint8_t colour = ROMByte(list + 5 * i + 4);
        Point2 ra = CrvRotateC4Point(a.x, a.y, a.z, ax, ay, az, scale);
        Point2 rb = CrvRotateC4Point(b.x, b.y, b.z, ax, ay, az, scale);
        // Shifts by 48 into the 96-pixel drawing area.
        int16_t x1 = static_cast<int16_t>(ra.x + 48), y1 = static_cast<int16_t>(ra.y + 48);
        int16_t x2 = static_cast<int16_t>(rb.x + 48), y2 = static_cast<int16_t>(rb.y + 48);
        LineStep s = CrvSetUpC4LineStep(x1, y1, x2, y2);
        int32_t X = x1 * 256, Y = y1 * 256;
        int32_t count = s.count > 1 ? s.count : 1;
        for (int32_t n = 0; n < count; n++, X += s.stepX, Y += s.stepY) {
            // Only points 1-95 on both axes, in 8.8 fixed point, are drawn.
            if (X < 256 || X > 0x5FFF || Y < 256 || Y > 0x5FFF)
                continue;
            uint32_t x = static_cast<uint32_t>(X) >> 8, y = static_cast<uint32_t>(Y) >> 8;
            // These are 2-plane tiles of 16 bytes, 12 per tile row. For x = 10 and y = 9 the
            // address is $63D2. The farthest byte stays below $6300+0x900.
            uint32_t at = 0x6300 + (y / 8) * 192 + (x / 8) * 16 + (y & 7) * 2;
            uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
            // Overwrites both planes instead of ORing, so a later edge covers an earlier one.
            Byte(at) = static_cast<uint8_t>((Byte(at) & ~bit) | ((colour & 1) ? bit : 0));
            Byte(at + 1) = static_cast<uint8_t>((Byte(at + 1) & ~bit) | ((colour & 2) ? bit : 0));
        }
    }
}

void CrvRunC4SpriteCommand()
{
    // $7F4D picks the drawing; sub-commands 3 and 7 differ only in the gap after each tile row.
    switch (Byte(0x7F4D)) {
    case 0: BuildSpriteTable(); break;
    case 3: CrvScaleRotateC4Bitmap(0); break;
    case 5: TransformAndSetUpLines(); break;
    case 7: CrvScaleRotateC4Bitmap(64); break;
    case 8: CrvDrawC4WireFrame(); break;
    case 11: ScaleBySteps(); break;
    case 12: WaveDistortion(); break;
    default: break;
    }
}
