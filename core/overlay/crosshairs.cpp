/*
 * Draws 15x15 character-art crosshair images into the finished frame, each cell repeated for
 * double width and height and clipped to the screen. Blend turns a colour argument into a pixel:
 * either the table colour alone or that colour combined with the pixel beneath.
 */
#include "overlay/crosshairs.h"

#include "ppu/graphics_state.h"
#include "render/colour_math.h"

namespace {

uint16_t Blend(uint8_t argument, uint16_t pixel)
{
    uint16_t c = CrosshairColours[argument & 15];
    if (!(argument & 0x10))
        return c;
    // With bit 4 set, the table colour is combined with the existing pixel by CrvColourHalf
    // instead of replacing it.
    return static_cast<uint16_t>(CrvColourHalf(c, pixel));
}

}  // namespace

const char *CrvGetCrosshairImage(uint32_t index) { return index < 32 ? CrosshairImages[index] : nullptr; }

void CrvDrawCrosshair(const char *image, uint8_t foreground, uint8_t background, uint16_t x, uint16_t y)
{
    if (!image || !GFX.Screen)
        return;
    const int dw = IPPU.DoubleWidth ? 1 : 0;
    const int dh = IPPU.DoubleHeight ? 1 : 0;
    // Cell 7 of 15 lands on (x, y). The int16_t cast lets x below 7 give a negative origin, e.g. x
    // = 3 gives -4 (or -8 in double width), and the columns left of 0 are skipped.
    const int32_t x0 = static_cast<int16_t>((x - 7) << dw);
    const int32_t y0 = static_cast<int16_t>((y - 7) << dh);
    const int32_t bottom = PPU.ScreenHeight << dh;
    const int32_t right = 256 << dw;
    for (int32_t i = 0; i < (15 << dh); i++) {
        int32_t row = y0 + i;
        if (row < 0)
            continue;
        if (row >= bottom)
            break;
        uint16_t *line = GFX.Screen + row * GFX.RowPixels;
        for (int32_t j = 0; j < (15 << dw); j++) {
            int32_t col = x0 + j;
            if (col < 0)
                continue;
            if (col >= right)
                break;
            // Shifting back by dh and dw maps a screen row and column to the image cell, so in
            // double size each cell covers 2x2 pixels.
            char c = image[(i >> dh) * 15 + (j >> dw)];
            uint8_t argument = c == '#' ? foreground : c == '.' ? background : 0;
            if (argument)
                line[col] = Blend(argument, line[col]);
        }
    }
}
