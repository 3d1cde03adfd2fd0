// Scanlines and the pixel-replicating scalers.
#include <cstring>

#include "classic_scalers.h"
#include "scaler_internal.h"

namespace {
// Each source line is written to the first of N output lines as N copies of
// every pixel, then copied whole to the other N - 1.
template <int N>
void replicate(const uint16_t *src, int srcPitch, uint16_t *dst, int dstPitch, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    const size_t rowBytes = static_cast<size_t>(width) * N * 2;
    for (int y = 0; y < height; y++) {
        const uint16_t *in = sourceRow(src, srcPitch, y);
        uint16_t *out = outputRow(dst, dstPitch, y * N);
        for (int x = 0; x < width; x++)
            for (int i = 0; i < N; i++)
                out[x * N + i] = in[x];
        for (int i = 1; i < N; i++)
            std::memcpy(outputRow(dst, dstPitch, y * N + i), out, rowBytes);
    }
}
}  // namespace

bool initClassicScalers() { return true; }

void filterScanlines(const uint16_t *src, int srcPitch, uint16_t *dst, int dstPitch, int width, int height)
{
    for (int y = 0; y < height; y++) {
        const uint16_t *in = sourceRow(src, srcPitch, y);
        uint16_t *bright = outputRow(dst, dstPitch, 2 * y);
        uint16_t *dark = outputRow(dst, dstPitch, 2 * y + 1);
        for (int x = 0; x < width; x++) {
            const uint16_t p = in[x];
            bright[x] = p;
            // Keeps a little over half of each channel, never borrowing
            // from the channel below.
            dark[x] = static_cast<uint16_t>(p - ((p >> 1) & 0x738E));
        }
    }
}

void filterSimple2x(const uint16_t *src, int srcPitch, uint16_t *dst, int dstPitch, int width, int height)
{
    replicate<2>(src, srcPitch, dst, dstPitch, width, height);
}

void filterSimple3x(const uint16_t *src, int srcPitch, uint16_t *dst, int dstPitch, int width, int height)
{
    replicate<3>(src, srcPitch, dst, dstPitch, width, height);
}

void filterSimple4x(const uint16_t *src, int srcPitch, uint16_t *dst, int dstPitch, int width, int height)
{
    replicate<4>(src, srcPitch, dst, dstPitch, width, height);
}
