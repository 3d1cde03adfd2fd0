// Light-gun and mouse crosshairs drawn into the finished frame.
#pragma once
#include <cstdint>

// 32 slots of 225-character images; slots 17-31 are empty (null).
extern const char *const CrosshairImages[32];
extern const uint16_t CrosshairColours[16];

// The image of a slot, or null for an empty slot or an index of 32 or more.
const char *CrvGetCrosshairImage(uint32_t index);
// Draws the image centred on (x, y) of the SNES screen. A colour argument of 0
// leaves its pixels undrawn; bits 0-3 pick the colour, bit 4 halves it with
// the picture.
void CrvDrawCrosshair(const char *image, uint8_t foreground, uint8_t background, uint16_t x, uint16_t y);
