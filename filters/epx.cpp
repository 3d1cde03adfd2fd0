// EPX: each pixel becomes a 2 x 2 block whose corners take the colour of the
// two direct neighbours that meet there when those two are equal.
#include <algorithm>

#include "classic_scalers.h"
#include "scaler_internal.h"

void filterEPX(const uint16_t *src, int srcPitch, uint16_t *dst, int dstPitch, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    const int last = width - 1;
    for (int y = 0; y < height; y++) {
        // A neighbour past the picture's edge is the pixel itself.
        const uint16_t *above = sourceRow(src, srcPitch, std::max(y - 1, 0));
        const uint16_t *row = sourceRow(src, srcPitch, y);
        const uint16_t *below = sourceRow(src, srcPitch, std::min(y + 1, height - 1));
        uint16_t *top = outputRow(dst, dstPitch, 2 * y);
        uint16_t *bottom = outputRow(dst, dstPitch, 2 * y + 1);
        for (int x = 0; x < width; x++) {
            const uint16_t c = row[x], up = above[x], down = below[x];
            const uint16_t left = row[std::max(x - 1, 0)], right = row[std::min(x + 1, last)];
            if (left == right || up == down) {
                storePair(top + 2 * x, c, c);
                storePair(bottom + 2 * x, c, c);
                continue;
            }
            storePair(top + 2 * x, left == up ? up : c, right == up ? right : c);
            storePair(bottom + 2 * x, left == down ? left : c, right == down ? down : c);
        }
    }
}
