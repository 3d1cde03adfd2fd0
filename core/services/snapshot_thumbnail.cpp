// The snapshot's thumbnail: the current frame at 5 bits per colour, and its
// drawing back into the screen buffer after a load.
#include <cstring>

#include "overlay/osd.h"
#include "ppu/graphics_state.h"
#include "ppu/ppu_state.h"
#include "services/snapshot_internal.h"

namespace {

uint16_t *ScreenLine(int y)
{
    // Steps by RowPitch bytes rather than by pixels, so any padding at the end of each screen line
    // is skipped.
    return reinterpret_cast<uint16_t *>(reinterpret_cast<uint8_t *>(GFX.Screen) +
                                        static_cast<size_t>(y) * GFX.RowPitch);
}

}  // namespace

void CrvBuildThumbnail(StateScreenshot &shot)
{
    // The thumbnail takes the rendered size, cut down to the thumbnail's maximum; a negative size
    // becomes 0, so the loops below then store nothing.
    int w = IPPU.RenderedWidth < kThumbnailMaxWidth ? IPPU.RenderedWidth : kThumbnailMaxWidth;
    int h = IPPU.RenderedHeight < kThumbnailMaxHeight ? IPPU.RenderedHeight : kThumbnailMaxHeight;
    if (w < 0)
        w = 0;
    if (h < 0)
        h = 0;
    shot.Width = static_cast<uint16_t>(w);
    shot.Height = static_cast<uint16_t>(h);
    shot.Interlaced = GFX.InterlaceCountdown;
    // Clearing all of Data first means that bytes past the stored picture read as 0.
    std::memset(shot.Data, 0, sizeof shot.Data);
    uint8_t *out = shot.Data;
    for (int y = 0; y < h; y++) {
        const uint16_t *line = ScreenLine(y);
        for (int x = 0; x < w; x++) {
            // Each pixel becomes three 5-bit values: bits 11-15, 6-10 and 0-4, with bit 5 dropped.
            // For example, 0xFFFF stores 31, 31, 31. Rows are packed at w x 3 bytes with no
            // padding.
            uint16_t p = line[x];
            *out++ = static_cast<uint8_t>(p >> 11);
            *out++ = static_cast<uint8_t>((p >> 6) & 31);
            *out++ = static_cast<uint8_t>(p & 31);
        }
    }
}

void CrvDrawThumbnail(const StateScreenshot &shot)
{
    int w = shot.Width < kThumbnailMaxWidth ? shot.Width : kThumbnailMaxWidth;
    int h = shot.Height < kThumbnailMaxHeight ? shot.Height : kThumbnailMaxHeight;
    IPPU.RenderedWidth = w;
    IPPU.RenderedHeight = h;
    GFX.InterlaceCountdown = shot.Interlaced;

    // Wider or taller pictures than the buffer are halved: pairs of pixels
    // averaged, every other line kept. Reading stops at the end of Data.
    const bool halveX = shot.Width > kThumbnailMaxWidth;
    const bool halveY = shot.Height > kThumbnailMaxHeight;
    // The stride of a stored row comes from the stored width even when w was cut down, so each
    // stored row is still found where CrvBuildThumbnail put it.
    const size_t rowBytes = static_cast<size_t>(shot.Width) * 3;
    const size_t lineStep = halveY ? 2 : 1;
    int y = 0;
    // When halving, stored advances by 2 rows for every screen row, so screen row y reads stored
    // row 2y. The loop ends when the screen rows or the stored rows run out.
    for (size_t stored = 0; y < h && stored < shot.Height; stored += lineStep, y++) {
        uint16_t *line = ScreenLine(y);
        size_t row = stored * rowBytes;
        for (int x = 0; x < w; x++) {
            // When halving, each screen pixel takes two stored pixels (6 bytes), so x = 10 reads
            // stored pixels 20 and 21.
            size_t at = row + static_cast<size_t>(x) * (halveX ? 6 : 3);
            uint16_t p = 0;
            if (halveX) {
                // A pixel whose bytes would reach past the end of Data is drawn as 0.
                if (at + 6 <= kThumbnailDataSize) {
                    const uint8_t *a = shot.Data + at;
                    // Each channel is the mean of the pair, rounded down: (31 + 30) >> 1 = 30.
                    p = CrvThumbnailPixel(static_cast<uint8_t>((a[0] + a[3]) >> 1),
                                          static_cast<uint8_t>((a[1] + a[4]) >> 1),
                                          static_cast<uint8_t>((a[2] + a[5]) >> 1));
                }
            } else if (at + 3 <= kThumbnailDataSize) {
                const uint8_t *a = shot.Data + at;
                p = CrvThumbnailPixel(a[0], a[1], a[2]);
            }
            line[x] = p;
        }
    }
    // Lines below the drawn picture are zeroed up to the thumbnail's maximum height.
    for (; y < kThumbnailMaxHeight; y++)
        std::memset(ScreenLine(y), 0, GFX.RowPitch);
    CrvForgetStampedFrame();
}
