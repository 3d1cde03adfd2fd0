// Sharp bilinear 4x: each 4 x 4 output block interpolates between a source
// pixel and its right, lower and lower-right neighbours with S-shaped
// weights, on channel values linearised with the power 1.6.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "classic_scalers.h"
#include "scaler_internal.h"

namespace {

// w1[j] = 256 s(j / 4) for s(t) = 3t^2 - 2t^3; w0 = 256 - w1.
constexpr uint64_t kWeight0[4] = {256, 216, 128, 40};
constexpr uint64_t kWeight1[4] = {0, 40, 128, 216};

uint8_t powerEntry(int index, float power)
{
    const float value = 255.0f * std::pow(static_cast<float>(index) / 255.0f, power) + 0.5f;
    return static_cast<uint8_t>(std::clamp(static_cast<int>(value), 0, 255));
}

// The gamma tables placed in their RGB565 fields, for the way back.
struct Tables : SharpBilinearTables {
    uint16_t red565[256], green565[256], blue565[256];

    Tables()
    {
        for (int v = 0; v < 32; v++)
            linearFrom5Bit[v] = powerEntry(8 * v, 1.6f);
        for (int g = 0; g < 64; g++)
            linearFrom6Bit[g] = powerEntry(4 * g, 1.6f);
        for (int i = 0; i < 256; i++) {
            const uint8_t shown = displayFromLinear[i] = powerEntry(i, 0.625f);
            red565[i] = static_cast<uint16_t>((shown & 0xF8) << 8);
            green565[i] = static_cast<uint16_t>((shown & 0xFC) << 3);
            blue565[i] = static_cast<uint16_t>(shown >> 3);
        }
    }
};

const Tables &tables()
{
    static const Tables built;
    return built;
}

// The three linear channels in 16-bit lanes of one word (red at bit 32,
// green at 16, blue at 0), so that one multiply weighs all three: a lane
// never exceeds 255 x 256 + 128, so no lane carries into the next.
inline uint64_t linearise(const Tables &t, uint16_t p)
{
    return (uint64_t(t.linearFrom5Bit[p >> 11]) << 32) | (uint64_t(t.linearFrom6Bit[(p >> 5) & 0x3F]) << 16) |
           t.linearFrom5Bit[p & 0x1F];
}

inline uint64_t interpolate(uint64_t a, uint64_t b, int j)
{
    constexpr uint64_t kHalf = (uint64_t(128) << 32) | (128 << 16) | 128;
    constexpr uint64_t kLanes = (uint64_t(0xFF) << 32) | (0xFF << 16) | 0xFF;
    return ((a * kWeight0[j] + b * kWeight1[j] + kHalf) >> 8) & kLanes;
}

inline uint16_t toRgb565(const Tables &t, uint64_t v)
{
    return static_cast<uint16_t>(t.red565[(v >> 32) & 0xFF] | t.green565[(v >> 16) & 0xFF] | t.blue565[v & 0xFF]);
}

// The 4 x 4 block of the square a b over c d.
void buildBlock(const Tables &t, uint16_t pa, uint16_t pb, uint16_t pc, uint16_t pd, uint16_t block[4][4])
{
    const uint64_t a = linearise(t, pa), b = linearise(t, pb);
    if (pa == pc && pb == pd) {
        // Equal rows: every row of the block is the first.
        for (int j = 0; j < 4; j++)
            block[0][j] = toRgb565(t, interpolate(a, b, j));
        for (int k = 1; k < 4; k++)
            std::memcpy(block[k], block[0], 8);
        return;
    }
    const uint64_t c = linearise(t, pc), d = linearise(t, pd);
    for (int j = 0; j < 4; j++) {
        const uint64_t top = interpolate(a, b, j), bottom = interpolate(c, d, j);
        for (int k = 0; k < 4; k++)
            block[k][j] = toRgb565(t, interpolate(top, bottom, k));
    }
}

}  // namespace

const SharpBilinearTables &sharpBilinearTables() { return tables(); }

void filterSharpBilinear4x(const uint16_t *src, int srcPitch, uint16_t *dst, int dstPitch, int width, int height)
{
    sharpBilinear4x(dst, dstPitch, src, width, height, srcPitch);
}

void sharpBilinear4x(uint16_t *dst, int dstPitch, const uint16_t *src, int width, int height, int srcPitch)
{
    const Tables &t = tables();
    if (width <= 0 || height <= 0)
        return;
    // The last column and row use the square of the one before them (a
    // one-pixel picture uses its only pixel), so nothing outside is read.
    const int lastSquareX = std::max(width - 2, 0), lastSquareY = std::max(height - 2, 0);
    for (int y = 0; y < height; y++) {
        const int y0 = std::min(y, lastSquareY);
        const uint16_t *upper = sourceRow(src, srcPitch, y0);
        const uint16_t *lower = sourceRow(src, srcPitch, std::min(y0 + 1, height - 1));
        uint16_t *out[4];
        for (int k = 0; k < 4; k++)
            out[k] = outputRow(dst, dstPitch, 4 * y + k);
        // The block of the square before, reused while the square repeats
        // (all along a flat area).
        uint16_t block[4][4];
        uint64_t lastSquare = 0;
        bool haveBlock = false;
        for (int x = 0; x < width; x++) {
            const int x0 = std::min(x, lastSquareX), x1 = std::min(x0 + 1, width - 1);
            const uint16_t pa = upper[x0], pb = upper[x1], pc = lower[x0], pd = lower[x1];
            const uint64_t square = pa | (uint64_t(pb) << 16) | (uint64_t(pc) << 32) | (uint64_t(pd) << 48);
            if (!haveBlock || square != lastSquare) {
                haveBlock = true;
                lastSquare = square;
                buildBlock(t, pa, pb, pc, pd, block);
            }
            for (int k = 0; k < 4; k++)
                std::memcpy(out[k] + 4 * x, block[k], 8);
        }
    }
}
