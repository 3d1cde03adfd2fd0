// NTSC blits: every output pixel is the sum of six table words (twelve on a
// high-resolution line), clamped per channel and packed back into RGB565.
// Seven output pixels come out of every three input pixels (six at high
// resolution).
#include "ntsc.h"

namespace {

// Clamps the three channels of a packed sum at once: below black gives 0,
// above full intensity gives full intensity. Shift 1 for six-word sums,
// 0 for twelve-word sums (twice the scale).
template <int Shift>
inline uint16_t convert(uint32_t o)
{
    const uint32_t sub = (o >> (9 - Shift)) & 0x300C03u;
    uint32_t c = 0x20280A02u - sub;
    o |= c;
    c -= sub;
    o &= c;
    return static_cast<uint16_t>(((o >> (13 - Shift)) & 0xF800u) | ((o >> (8 - Shift)) & 0x7E0u) |
                                 ((o >> (4 - Shift)) & 0x1Fu));
}

// Output pixel X of a chunk from the three slots of one stream.
template <int X>
inline uint32_t chunkSum(const uint32_t *cur0, const uint32_t *cur1, const uint32_t *cur2, const uint32_t *prev0,
                         const uint32_t *prev1, const uint32_t *prev2)
{
    return cur0[X] + cur1[(X + 12) % 7 + 14] + cur2[(X + 10) % 7 + 28] + prev0[(X + 7) % 14] + prev1[(X + 5) % 7 + 21] +
           prev2[(X + 3) % 7 + 35];
}

template <bool Scanlines>
inline void put(uint16_t *out, uint16_t *below, int x, uint16_t pixel)
{
    out[x] = pixel;
    if constexpr (Scanlines)
        below[x] = 0;
}

// The 42 words of colour c in a line's phase.
inline const uint32_t *entryWords(const uint32_t *phaseTable, uint16_t c)
{
    return phaseTable + ntscEntryWords * ntscEntryOf(c);
}

// Calls blitLine(pixels, phaseTable, out, below) for every input line: the
// phase advances by one per line, and with scanlines every input line owns
// two output lines.
template <bool Scanlines, typename BlitLine>
void forEachLine(const uint32_t *table, const uint16_t *src, int srcPixelPitch, int burstPhase, int height,
                 uint16_t *dst, int dstPitch, BlitLine blitLine)
{
    for (int r = 0; r < height; r++) {
        char *out = reinterpret_cast<char *>(dst) + static_cast<long>(r) * (Scanlines ? 2 : 1) * dstPitch;
        blitLine(src + static_cast<long>(r) * srcPixelPitch, table + 42 * ((burstPhase + r) % 3),
                 reinterpret_cast<uint16_t *>(out), reinterpret_cast<uint16_t *>(out + dstPitch));
    }
}

template <bool Scanlines>
void blitLowRes(const uint32_t *table, const uint16_t *src, int srcPixelPitch, int burstPhase, int width, int height,
                uint16_t *dst, int dstPitch)
{
    const int chunks = width >= 4 ? (width - 1) / 3 : 0;
    forEachLine<Scanlines>(
        table, src, srcPixelPitch, burstPhase, height, dst, dstPitch,
        [&](const uint16_t *line, const uint32_t *phaseTable, uint16_t *out, uint16_t *below) {
            const uint32_t *const black = phaseTable;
            const uint32_t *cur0 = black, *cur1 = black, *cur2 = entryWords(phaseTable, line[0]);
            const uint32_t *prev0 = black, *prev1 = black, *prev2 = black;
            // The chunk after the last one runs on black pixels.
            for (int chunk = 0; chunk <= chunks; chunk++, out += 7, below += 7) {
                const bool inside = chunk < chunks;
                const uint16_t *px = line + 3 * chunk + 1;
                prev0 = cur0;
                cur0 = inside ? entryWords(phaseTable, px[0]) : black;
                put<Scanlines>(out, below, 0, convert<1>(chunkSum<0>(cur0, cur1, cur2, prev0, prev1, prev2)));
                put<Scanlines>(out, below, 1, convert<1>(chunkSum<1>(cur0, cur1, cur2, prev0, prev1, prev2)));
                prev1 = cur1;
                cur1 = inside ? entryWords(phaseTable, px[1]) : black;
                put<Scanlines>(out, below, 2, convert<1>(chunkSum<2>(cur0, cur1, cur2, prev0, prev1, prev2)));
                put<Scanlines>(out, below, 3, convert<1>(chunkSum<3>(cur0, cur1, cur2, prev0, prev1, prev2)));
                prev2 = cur2;
                cur2 = inside ? entryWords(phaseTable, px[2]) : black;
                put<Scanlines>(out, below, 4, convert<1>(chunkSum<4>(cur0, cur1, cur2, prev0, prev1, prev2)));
                put<Scanlines>(out, below, 5, convert<1>(chunkSum<5>(cur0, cur1, cur2, prev0, prev1, prev2)));
                put<Scanlines>(out, below, 6, convert<1>(chunkSum<6>(cur0, cur1, cur2, prev0, prev1, prev2)));
            }
        });
}

// A high-resolution line is two low-resolution streams, its even and its odd
// pixels, the odd one a pixel later; the sum of both is converted at twice
// the scale, which averages them.
template <bool Scanlines>
void blitHighRes(const uint32_t *table, const uint16_t *src, int srcPixelPitch, int burstPhase, int width, int height,
                 uint16_t *dst, int dstPitch)
{
    const int chunks = width >= 8 ? (width - 2) / 6 : 0;
    forEachLine<Scanlines>(
        table, src, srcPixelPitch, burstPhase, height, dst, dstPitch,
        [&](const uint16_t *line, const uint32_t *phaseTable, uint16_t *out, uint16_t *below) {
            const uint32_t *const black = phaseTable;
            const uint32_t *cur[6] = {
                black, black, black, black, entryWords(phaseTable, line[0]), entryWords(phaseTable, line[1])};
            const uint32_t *prev[6] = {black, black, black, black, black, black};
            // Pixel `slot` of the chunk enters its slot just before output pixel `slot`.
            auto take = [&](int slot, bool inside, const uint16_t *px) {
                prev[slot] = cur[slot];
                cur[slot] = inside ? entryWords(phaseTable, px[slot]) : black;
            };
            auto pixel = [&]<int X>() {
                return convert<0>(chunkSum<X>(cur[0], cur[2], cur[4], prev[0], prev[2], prev[4]) +
                                  chunkSum<(X + 6) % 7>(cur[1], cur[3], cur[5], prev[1], prev[3], prev[5]));
            };
            for (int chunk = 0; chunk <= chunks; chunk++, out += 7, below += 7) {
                const bool inside = chunk < chunks;
                const uint16_t *px = line + 6 * chunk + 2;
                take(0, inside, px);
                put<Scanlines>(out, below, 0, pixel.template operator()<0>());
                take(1, inside, px);
                put<Scanlines>(out, below, 1, pixel.template operator()<1>());
                take(2, inside, px);
                put<Scanlines>(out, below, 2, pixel.template operator()<2>());
                take(3, inside, px);
                put<Scanlines>(out, below, 3, pixel.template operator()<3>());
                take(4, inside, px);
                put<Scanlines>(out, below, 4, pixel.template operator()<4>());
                take(5, inside, px);
                put<Scanlines>(out, below, 5, pixel.template operator()<5>());
                put<Scanlines>(out, below, 6, pixel.template operator()<6>());
            }
        });
}

}  // namespace

void ntscBlitLowRes(const uint32_t *table, const uint16_t *src, int srcPixelPitch, int burstPhase, int width,
                    int height, uint16_t *dst, int dstPitch)
{
    blitLowRes<false>(table, src, srcPixelPitch, burstPhase, width, height, dst, dstPitch);
}

void ntscBlitLowResScanlines(const uint32_t *table, const uint16_t *src, int srcPixelPitch, int burstPhase, int width,
                             int height, uint16_t *dst, int dstPitch)
{
    blitLowRes<true>(table, src, srcPixelPitch, burstPhase, width, height, dst, dstPitch);
}

void ntscBlitHighRes(const uint32_t *table, const uint16_t *src, int srcPixelPitch, int burstPhase, int width,
                     int height, uint16_t *dst, int dstPitch)
{
    blitHighRes<false>(table, src, srcPixelPitch, burstPhase, width, height, dst, dstPitch);
}

void ntscBlitHighResScanlines(const uint32_t *table, const uint16_t *src, int srcPixelPitch, int burstPhase, int width,
                              int height, uint16_t *dst, int dstPitch)
{
    blitHighRes<true>(table, src, srcPixelPitch, burstPhase, width, height, dst, dstPitch);
}
