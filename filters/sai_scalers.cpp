// Super Eagle, 2xSaI and Super 2xSaI: each source pixel becomes a 2 x 2
// block chosen by comparing it with the pixels around it, so that diagonal
// lines and edges between flat colours come out smoothed.
#include <algorithm>

#include "classic_scalers.h"
#include "scaler_internal.h"

namespace {

// Per-channel mixes of RGB565 values, rounded down, never carrying from one
// channel into the next.
inline uint16_t mixHalf(uint16_t a, uint16_t b)
{
    return static_cast<uint16_t>((a & b & 0x0821) + ((a >> 1) & 0x7BEF) + ((b >> 1) & 0x7BEF));
}

// (a + 3b) / 4: the second argument weighs three quarters.
inline uint16_t mixQuarter(uint16_t a, uint16_t b)
{
    return static_cast<uint16_t>(((((a & 0x1863) + 3 * (b & 0x1863)) >> 2) & 0x1863) + ((a >> 2) & 0x39E7) +
                                 3 * ((b >> 2) & 0x39E7));
}

inline uint16_t mixFour(uint16_t a, uint16_t b, uint16_t c, uint16_t d)
{
    const int low = (((a & 0x1863) + (b & 0x1863) + (c & 0x1863) + (d & 0x1863)) >> 2) & 0x1863;
    return static_cast<uint16_t>(low + ((a >> 2) & 0x39E7) + ((b >> 2) & 0x39E7) + ((c >> 2) & 0x39E7) +
                                 ((d >> 2) & 0x39E7));
}

// The 4 x 4 pixels around a source pixel: P(i, j) is the pixel i columns
// right and j rows down, for i and j from -1 to 2. The core is c = P(0, 0),
// r = P(1, 0), d = P(0, 1), e = P(1, 1).
struct Window {
    uint16_t p[4][4];  // [j + 1][i + 1]
    uint16_t P(int i, int j) const { return p[j + 1][i + 1]; }
    uint16_t c() const { return p[1][1]; }
    uint16_t r() const { return p[1][2]; }
    uint16_t d() const { return p[2][1]; }
    uint16_t e() const { return p[2][2]; }
};

struct Block {
    uint16_t topLeft, topRight, bottomLeft, bottomRight;
};

// Around the outer corners of c, r, d and e: how many pairs are both c (K)
// and both r (Q). The colour with fewer pairs wins the contested pixels.
struct Vote {
    int k, q;
};
inline Vote diagonalVote(const Window &w)
{
    const uint16_t c = w.c(), r = w.r();
    const uint16_t pairs[4][2] = {
        {w.P(0, -1), w.P(-1, 0)}, {w.P(1, -1), w.P(2, 0)}, {w.P(-1, 1), w.P(0, 2)}, {w.P(2, 1), w.P(1, 2)}};
    Vote v{0, 0};
    for (const auto &pair : pairs) {
        v.k += pair[0] == c && pair[1] == c;
        v.q += pair[0] == r && pair[1] == r;
    }
    return v;
}

struct SuperEagle {
    static Block block(const Window &w)
    {
        const uint16_t c = w.c(), r = w.r(), d = w.d(), e = w.e();
        if (d == r && c != e) {
            if ((w.P(-1, 1) == r && w.P(2, 0) == r) || (w.P(0, 2) == r && w.P(1, -1) == r))
                return {mixHalf(d, mixHalf(c, d)), d, d, mixHalf(d, mixHalf(d, e))};
            return {mixHalf(c, r), d, d, mixHalf(e, d)};
        }
        if (c == e && d != r) {
            if ((w.P(0, -1) == c && w.P(1, 2) == c) || (w.P(-1, 0) == c && w.P(2, 1) == c))
                return {c, mixHalf(c, mixHalf(c, r)), mixHalf(c, mixHalf(c, d)), c};
            return {c, mixHalf(r, c), mixHalf(d, e), c};
        }
        if (c == e) {  // and d == r
            if (c == r)
                return {c, c, c, c};
            const Vote v = diagonalVote(w);
            if (v.k > v.q) {
                const uint16_t m = mixHalf(c, r);
                return {m, r, r, m};
            }
            if (v.k < v.q) {
                const uint16_t m = mixHalf(r, c);
                return {c, m, m, c};
            }
            return {c, r, r, c};
        }
        if (d != c && e != r) {
            const uint16_t top = mixHalf(c, r), bottom = mixHalf(d, e);
            return {mixHalf(c, top), mixHalf(r, top), mixHalf(d, bottom), mixHalf(e, bottom)};
        }
        return {c, r, d, e};
    }
};

struct TwoXSaI {
    static Block block(const Window &w)
    {
        const uint16_t c = w.c(), r = w.r(), d = w.d(), e = w.e();
        if (d == r && c != e) {
            const bool rightIsR = (w.P(1, -1) == r && w.P(-1, 1) == c) ||
                                  (w.P(0, -1) == r && e == r && w.P(1, -1) != c && w.P(-1, -1) == c);
            const bool belowIsD = (w.P(-1, 1) == r && w.P(1, -1) == c) ||
                                  (w.P(-1, 0) == r && e == r && w.P(-1, 1) != c && w.P(-1, -1) == c);
            return {c, rightIsR ? r : mixHalf(c, r), belowIsD ? d : mixHalf(c, d), r};
        }
        if (c == e && d != r) {
            const bool rightIsC = (w.P(0, -1) == c && w.P(2, 1) == r) ||
                                  (d == c && w.P(1, -1) == c && w.P(0, -1) != r && w.P(2, -1) == r);
            const bool belowIsC = (w.P(-1, 0) == c && w.P(1, 2) == d) ||
                                  (r == c && w.P(-1, 1) == c && w.P(-1, 0) != d && w.P(-1, 2) == d);
            return {c, rightIsC ? c : mixHalf(c, r), belowIsC ? c : mixHalf(c, d), c};
        }
        if (c == e) {  // and d == r
            if (c == r)
                return {c, c, c, c};
            const Vote v = diagonalVote(w);
            const uint16_t corner = v.q > v.k ? c : v.q < v.k ? r : mixFour(e, d, r, c);
            return {c, mixHalf(c, r), mixHalf(c, d), corner};
        }
        uint16_t right, below;
        if (d == c && w.P(1, -1) == c && w.P(0, -1) != r && w.P(2, -1) == r)
            right = c;
        else if (w.P(0, -1) == r && e == r && w.P(1, -1) != c && w.P(-1, -1) == c)
            right = r;
        else
            right = mixHalf(c, r);
        if (r == c && w.P(-1, 1) == c && w.P(-1, 0) != d && w.P(-1, 2) == d)
            below = c;
        else if (w.P(-1, 0) == d && e == d && w.P(-1, 1) != c && w.P(-1, -1) == c)
            below = d;
        else
            below = mixHalf(c, d);
        return {c, right, below, mixFour(e, d, r, c)};
    }
};

struct Super2xSaI {
    static Block block(const Window &w)
    {
        const uint16_t c = w.c(), r = w.r(), d = w.d(), e = w.e();
        Block b;
        b.topLeft = (w.P(-1, 0) == d && e == d && w.P(-1, 1) != c && w.P(-1, -1) != d) ||
                            (d == r && c != e && w.P(-1, 1) == d && w.P(1, -1) != d)
                        ? mixHalf(c, d)
                        : c;
        b.bottomLeft = (r == c && w.P(-1, 1) == c && w.P(-1, 0) != d && w.P(-1, 2) != c) ||
                               (c == e && d != r && w.P(-1, 0) == c && w.P(1, 2) != c)
                           ? mixHalf(c, d)
                           : d;
        if (d == r && c != e) {
            b.topRight = b.bottomRight = r;
        } else if (c == e && d != r) {
            b.topRight = b.bottomRight = c;
        } else if (c == e) {  // and d == r
            if (c == r) {
                b.topRight = b.bottomRight = c;
            } else {
                const Vote v = diagonalVote(w);
                b.topRight = b.bottomRight = v.k > v.q ? r : v.k < v.q ? c : mixHalf(c, r);
            }
        } else {
            if (r == e && w.P(0, 2) == e && w.P(1, 2) != d && w.P(-1, 2) != e)
                b.bottomRight = mixQuarter(d, e);
            else if (d == c && w.P(1, 2) == d && w.P(0, 2) != e && w.P(2, 2) != d)
                b.bottomRight = mixQuarter(e, d);
            else
                b.bottomRight = mixHalf(d, e);
            if (e == r && w.P(0, -1) == r && w.P(1, -1) != c && w.P(-1, -1) != r)
                b.topRight = mixQuarter(c, r);
            else if (d == c && w.P(1, -1) == c && w.P(0, -1) != r && w.P(2, -1) != c)
                b.topRight = mixQuarter(r, c);
            else
                b.topRight = mixHalf(c, r);
        }
        return b;
    }
};

// One pass over the picture with a 4 x 4 window sliding along each row.
// Positions past an edge of the picture read the edge pixel instead, so
// nothing outside the picture is read, whatever memory surrounds it.
template <class Rule>
void scale2x(const uint16_t *src, int srcPitch, uint16_t *dst, int dstPitch, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    const int last = width - 1;
    for (int y = 0; y < height; y++) {
        const uint16_t *rows[4] = {sourceRow(src, srcPitch, std::max(y - 1, 0)), sourceRow(src, srcPitch, y),
                                   sourceRow(src, srcPitch, std::min(y + 1, height - 1)),
                                   sourceRow(src, srcPitch, std::min(y + 2, height - 1))};
        uint16_t *top = outputRow(dst, dstPitch, 2 * y);
        uint16_t *bottom = outputRow(dst, dstPitch, 2 * y + 1);
        Window w;
        for (int j = 0; j < 4; j++) {
            w.p[j][0] = rows[j][0];
            w.p[j][1] = rows[j][0];
            w.p[j][2] = rows[j][std::min(1, last)];
        }
        for (int x = 0; x < width; x++) {
            const int next = std::min(x + 2, last);
            for (int j = 0; j < 4; j++)
                w.p[j][3] = rows[j][next];
            const Block b = Rule::block(w);
            storePair(top + 2 * x, b.topLeft, b.topRight);
            storePair(bottom + 2 * x, b.bottomLeft, b.bottomRight);
            for (int j = 0; j < 4; j++) {
                w.p[j][0] = w.p[j][1];
                w.p[j][1] = w.p[j][2];
                w.p[j][2] = w.p[j][3];
            }
        }
    }
}

}  // namespace

void filterSuperEagle(const uint16_t *src, int srcPitch, uint16_t *dst, int dstPitch, int width, int height)
{
    scale2x<SuperEagle>(src, srcPitch, dst, dstPitch, width, height);
}

void filter2xSaI(const uint16_t *src, int srcPitch, uint16_t *dst, int dstPitch, int width, int height)
{
    scale2x<TwoXSaI>(src, srcPitch, dst, dstPitch, width, height);
}

void filterSuper2xSaI(const uint16_t *src, int srcPitch, uint16_t *dst, int dstPitch, int width, int height)
{
    scale2x<Super2xSaI>(src, srcPitch, dst, dstPitch, width, height);
}
