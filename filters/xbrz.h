// The xBRZ scaler: edge-directed enlargement of 32-bit pixel images by 2 to
// 6. Pixel words hold blue in bits 0-7, green 8-15, red 16-23 and, in the
// two alpha formats, alpha in 24-31. Images are packed rows (no pitch): the
// target is (width x factor) x (height x factor) pixels.
#pragma once
#include <cstddef>
#include <cstdint>

enum XBRZColourFormat : int32_t {
    // The top byte is no colour: distances and mixes ignore it, exact
    // comparisons and whole copies keep it.
    XBRZColourRGB = 0,
    XBRZColourAlpha = 1,
    // Alpha-aware, distances computed per pair (no table).
    XBRZColourAlphaDirect = 2,
};

struct XBRZConfig {
    double lumaWeight = 1.0;  // read by XBRZColourAlphaDirect only
    double sameColourTolerance = 30.0;
    double dominantRatio = 3.6;
    double steepRatio = 2.2;
    uint64_t spare = 0;  // unused
};

// Scales the source rows [firstRow, endRow) (clamped to the image) into
// target rows firstRow x factor to endRow x factor - 1, and writes nothing
// else; bands [0, k) and [k, height) give the same target as one call, so
// disjoint bands may run on several threads at once. A factor outside 2-6,
// an unknown format, an empty band or width <= 0 leave the target as it is.
// The first distance of an RGB or alpha scale builds the 64 MiB distance
// table (once per process); it throws std::bad_alloc when that fails.
void xbrzScale(size_t factor, const uint32_t *source, uint32_t *target, int width, int height, XBRZColourFormat format,
               const XBRZConfig &config, int firstRow, int endRow);

// The same scale in XBRZColourRGB with each distance computed as the table
// would hold it: identical output, no table, slower. The glue uses it while
// the table is being built.
void xbrzScaleRgbUntabled(size_t factor, const uint32_t *source, uint32_t *target, int width, int height,
                          const XBRZConfig &config, int firstRow, int endRow);

// Colour distances (YCbCr with BT.2020 luma weights). The order of the two
// pixels counts for the table-based ones: differences are a minus b,
// quantised to odd steps.
double pixelDistanceRgb(uint32_t a, uint32_t b);
double pixelDistanceAlpha(uint32_t a, uint32_t b);
double pixelDistanceAlphaDirect(uint32_t a, uint32_t b, double lumaWeight);

// 2^24 single-precision distances, indexed by the three channel steps
// (red in bits 16-23); built on first use, then only read.
class ColourDistanceTable {
public:
    static constexpr size_t kEntries = size_t(1) << 24;
    // The one table, built first (by one thread; others wait) when needed.
    static const ColourDistanceTable &instance();
    // Whether instance() would return without building.
    static bool isBuilt();
    // Entry k computed directly: what the table holds at k.
    static float computeEntry(uint32_t k);
    static uint32_t indexOf(uint32_t a, uint32_t b)
    {
        const auto step = [](uint32_t x, uint32_t y, int shift) {
            return static_cast<uint32_t>((int((x >> shift) & 0xFF) - int((y >> shift) & 0xFF) + 255) >> 1);
        };
        return (step(a, b, 16) << 16) | (step(a, b, 8) << 8) | step(a, b, 0);
    }
    float operator[](uint32_t k) const { return entries[k]; }

    ColourDistanceTable(const ColourDistanceTable &) = delete;
    ColourDistanceTable &operator=(const ColourDistanceTable &) = delete;
    ~ColourDistanceTable();

private:
    ColourDistanceTable();
    float *entries;
};
