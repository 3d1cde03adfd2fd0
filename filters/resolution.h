// In-place width changes of a finished RGB565 frame (the high-resolution
// effect): pitch is in bytes.
#pragma once
#include <cstdint>

// Frames at least 512 wide: each horizontal pixel pair becomes its average.
void halveHighResolutionWidth(uint16_t *pixels, int pitch, int &width, int &height);
// Frames at most 256 wide: every pixel is doubled; rows must hold 2 x width.
void doubleLowResolutionWidth(uint16_t *pixels, int pitch, int &width, int &height);
