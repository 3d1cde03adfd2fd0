// HQ2x, HQ3x and HQ4x: RGB565 scalers that blend each source pixel with the
// neighbours that differ visibly from it. Filter-table functions: pitches in
// bytes, output (scale x width) x (scale x height).
#pragma once
#include <cstdint>

void filterHQ2x(const uint16_t *src, int srcPitch, uint16_t *dst, int dstPitch, int width, int height);
void filterHQ3x(const uint16_t *src, int srcPitch, uint16_t *dst, int dstPitch, int width, int height);
void filterHQ4x(const uint16_t *src, int srcPitch, uint16_t *dst, int dstPitch, int width, int height);

// The colour comparison the scalers share, for tests: the Y, U and V of a
// code (Y in bits 16-23, U in 8-15, V in 0-7) and the difference test.
uint32_t hqYuv(uint16_t code);
bool hqColoursDiffer(uint16_t a, uint16_t b);

// The corner class (letter 'A' to 'N') of an 8-bit neighbour pattern: bit 0
// w1, 1 w2, 2 w3, 3 w4, 4 w6, 5 w7, 6 w8, 7 w9.
char hqCornerClass(int pattern);
