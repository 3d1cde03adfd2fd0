#include "resolution.h"

namespace {
// Average of two RGB565 pixels, each channel rounded down.
inline uint16_t Average565(uint16_t a, uint16_t b)
{
    return static_cast<uint16_t>(((a & b) + (((a ^ b) & 0xF7DE) >> 1)));
}
}  // namespace

void halveHighResolutionWidth(uint16_t *pixels, int pitch, int &width, int &height)
{
    if (width < 512)
        return;
    const int rowPixels = pitch / 2;
    const int half = width / 2;
    for (int y = 0; y < height; y++) {
        uint16_t *row = pixels + static_cast<long>(y) * rowPixels;
        for (int x = 0; x < half; x++)
            row[x] = Average565(row[2 * x], row[2 * x + 1]);
    }
    width = half;
}

void doubleLowResolutionWidth(uint16_t *pixels, int pitch, int &width, int &height)
{
    if (width > 256)
        return;
    const int rowPixels = pitch / 2;
    for (int y = 0; y < height; y++) {
        uint16_t *row = pixels + static_cast<long>(y) * rowPixels;
        // Back to front, so that no source pixel is overwritten before use.
        for (int x = width - 1; x >= 0; x--)
            row[2 * x] = row[2 * x + 1] = row[x];
    }
    width *= 2;
}
