// The classic table filters: scanlines, pixel replication, the SaI family,
// EPX and sharp bilinear. Each has the FilterFunction arguments (src,
// srcPitch, dst, dstPitch, width, height; pitches in bytes), writes its
// whole output area and nothing outside it, and reads no pixel outside the
// source picture: neighbours past an edge are the edge pixels again.
#pragma once
#include <cstdint>

// Start-up hook of the classic filters; they need nothing set up.
bool initClassicScalers();

// 1 x 2: each line, then a darkened copy of it.
void filterScanlines(const uint16_t *src, int srcPitch, uint16_t *dst, int dstPitch, int width, int height);
// N x N copies of every pixel.
void filterSimple2x(const uint16_t *src, int srcPitch, uint16_t *dst, int dstPitch, int width, int height);
void filterSimple3x(const uint16_t *src, int srcPitch, uint16_t *dst, int dstPitch, int width, int height);
void filterSimple4x(const uint16_t *src, int srcPitch, uint16_t *dst, int dstPitch, int width, int height);

// 2 x 2 edge-following scalers.
void filterSuperEagle(const uint16_t *src, int srcPitch, uint16_t *dst, int dstPitch, int width, int height);
void filter2xSaI(const uint16_t *src, int srcPitch, uint16_t *dst, int dstPitch, int width, int height);
void filterSuper2xSaI(const uint16_t *src, int srcPitch, uint16_t *dst, int dstPitch, int width, int height);
void filterEPX(const uint16_t *src, int srcPitch, uint16_t *dst, int dstPitch, int width, int height);

// 4 x 4 interpolation with S-shaped weights on linearised channels.
void filterSharpBilinear4x(const uint16_t *src, int srcPitch, uint16_t *dst, int dstPitch, int width, int height);
void sharpBilinear4x(uint16_t *dst, int dstPitch, const uint16_t *src, int width, int height, int srcPitch);

// Channel values linearised with the power 1.6 (5- and 6-bit channels
// widened as 8v and 4g, so 31 becomes 244) and brought back with 1 / 1.6;
// built on first use.
struct SharpBilinearTables {
    uint8_t linearFrom5Bit[32];
    uint8_t linearFrom6Bit[64];
    uint8_t displayFromLinear[256];
};
const SharpBilinearTables &sharpBilinearTables();
