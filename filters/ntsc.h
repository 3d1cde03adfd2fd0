// The NTSC composite-video filter: a kernel table built from a set-up, and
// blits that turn RGB565 lines into 602-pixel lines through it.
#pragma once
#include <cstdint>

// Filter set-up; every double is nominally in -1..1 with 0 the neutral value.
struct NTSCSetup {
    double decodeRotation;              // chroma decoding axes, in half turns
    double chromaGain;                  // decoding matrix scaled by 1 + chromaGain
    double levelScale;                  // level curve scale 128 + 64 x levelScale
    double levelOffset;                 // level curve offset 256.5 + 64 x levelOffset
    double lumaRolloff;                 // luma kernel roll-off 1 + 0.032 x lumaRolloff
    double levelCurve;                  // level curve exponent 1.1333 - 0.5 x levelCurve
    double lumaBandwidth;               // luma kernel step
    double crossLuminance;              // chroma leaking into luma (-1 none)
    double crossColour;                 // luma leaking into chroma (-1 none)
    double chromaSpread;                // chroma kernel width
    int32_t blendPhases;                // average the three burst phases of every entry
    const float *decodingCoefficients;  // six values replacing the built-in matrix, or null
};

extern const NTSCSetup ntscCompositePreset;
extern const NTSCSetup ntscSVideoPreset;
extern const NTSCSetup ntscRgbPreset;

// 8,192 entries of 128 words: per burst phase 42 words, per alignment 14.
constexpr int ntscTableEntries = 8192;
constexpr int ntscEntryWords = 128;
constexpr int ntscTableBytes = ntscTableEntries * ntscEntryWords * 4;

// Table entry of an RGB565 colour: the top 4 bits of red, 5 of green, 4 of blue.
constexpr int ntscEntryOf(uint16_t c) { return ((c >> 12) << 9) | (((c >> 6) & 0x1F) << 4) | ((c >> 1) & 0xF); }

// Writes words 0-125 of every entry of `table` (ntscTableBytes long);
// a null set-up means the composite preset.
void buildNtscTable(uint32_t *table, const NTSCSetup *setup);

// The blits. srcPixelPitch is in pixels, dstPitch in bytes; burstPhase (0-2)
// is the phase of the first line and advances by one per line. Low-resolution
// lines are up to 256 pixels, high-resolution lines longer; both give 602
// output pixels for the widths the console produces (256 and 512). The
// scanline variants write a black line below every output line.
void ntscBlitLowRes(const uint32_t *table, const uint16_t *src, int srcPixelPitch, int burstPhase, int width,
                    int height, uint16_t *dst, int dstPitch);
void ntscBlitLowResScanlines(const uint32_t *table, const uint16_t *src, int srcPixelPitch, int burstPhase, int width,
                             int height, uint16_t *dst, int dstPitch);
void ntscBlitHighRes(const uint32_t *table, const uint16_t *src, int srcPixelPitch, int burstPhase, int width,
                     int height, uint16_t *dst, int dstPitch);
void ntscBlitHighResScanlines(const uint32_t *table, const uint16_t *src, int srcPixelPitch, int burstPhase, int width,
                              int height, uint16_t *dst, int dstPitch);
