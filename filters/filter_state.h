// The software filters' table, their state and the dispatch that runs the
// chosen filter on a finished RGB565 frame (red in bits 11-15, green 5-10,
// blue 0-4; pitches in bytes).
#pragma once
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class XbrzBandWorkers;

// A table filter: writes (width x xscale) x (height x yscale) pixels at dst
// and nothing outside them.
using FilterFunction = void (*)(const uint16_t *src, int srcPitch, uint16_t *dst, int dstPitch, int width, int height);

struct FilterTableEntry {
    const char *name;
    // Null for the rows the dispatch serves itself (None, xBRZ, NTSC) and
    // for rows whose filter is not built in.
    FilterFunction function;
    int xscale;
    int yscale;
};

// Row numbers are the configuration's SoftwareFilter values.
inline constexpr int kFilterCount = 22;
extern const FilterTableEntry filterTable[kFilterCount];

enum FilterIndex {
    FilterNone = 0,
    FilterScanlines = 1,
    FilterHQ2x = 9,
    FilterHQ3x = 10,
    FilterHQ4x = 11,
    Filter2xBRZ = 12,
    Filter6xBRZ = 16,
    FilterSharpBilinear4x = 17,
    FilterNTSCComposite = 18,
    FilterNTSCRF = 19,
    FilterNTSCSVideo = 20,
    FilterNTSCRGB = 21,
};

// The four NTSC rows, the only ones the NTSC scanlines option is for.
inline bool isNtscFilter(int index) { return index >= FilterNTSCComposite && index <= FilterNTSCRGB; }

// The output of filter `index` on a width x height frame; false (nothing
// written) for an index without a filter row (0 and anything outside 1-21).
bool filterOutputSize(int index, bool ntscScanlines, int width, int height, int &outWidth, int &outHeight);

// The xBRZ glue's pixel words: each channel at the top of its byte (red in
// bits 16-23), low bits zero, top byte 0; and back, from the top bits.
inline uint32_t xbrzPixelFromRgb565(uint16_t c)
{
    return ((uint32_t(c) << 8) & 0xF80000) | ((uint32_t(c) << 5) & 0xFC00) | ((uint32_t(c) & 0x1F) << 3);
}
inline uint16_t rgb565FromXbrzPixel(uint32_t p)
{
    return static_cast<uint16_t>(((p >> 8) & 0xF800) | ((p >> 5) & 0x7E0) | ((p >> 3) & 0x1F));
}

// One per application; every call comes from the emulation thread.
class FilterState {
public:
    FilterState();
    ~FilterState();
    FilterState(const FilterState &) = delete;
    FilterState &operator=(const FilterState &) = delete;

    void init();
    // Runs filter `index` on the frame. True when the index names a filter
    // that is built in: the output (valid until the next call) is then
    // described by the four results. False, with nothing written, for
    // "None" and anything else; the caller then shows the frame itself.
    bool apply(int index, bool ntscScanlines, const uint16_t *src, int srcPitch, int width, int height,
               const uint16_t **outPixels, int *outWidth, int *outHeight, int *outPitch);
    // NTSC filter `index` (18-21) into 602-pixel rows at dst: builds the
    // kernel table when the mode differs from the last one, then advances
    // the burst phase (0, 1, 2, 0 ...) for the next frame.
    void applyNtsc(int index, bool ntscScanlines, const uint16_t *src, int srcPitch, int width, int height,
                   uint16_t *dst, int dstPitch);
    // The xBRZ glue: factor 2-6 on an RGB565 frame, (width x factor) x
    // (height x factor) pixels written at dst.
    void applyXbrz(int factor, const uint16_t *src, int srcPitch, int width, int height, uint16_t *dst, int dstPitch);
    // Threads that share an xBRZ frame, the calling one included; at least 1.
    // By default one per core, up to 8.
    void setXbrzThreads(int threads);
    int xbrzThreads() const { return xbrzThreadCount; }

private:
    // RGB565 rows packed at output width x 2 bytes; reused frame to frame.
    std::vector<uint16_t> outputBuffer;
    // The xBRZ glue's 32-bit copy of the source and the scaler's output.
    std::vector<uint32_t> xbrzSource;
    std::vector<uint32_t> xbrzTarget;
    // The NTSC kernel table (4 MiB of words), built for filter ntscIndex.
    std::unique_ptr<uint32_t[]> ntscTable;
    int ntscIndex = -1;
    int burstPhase = 0;

    int xbrzThreadCount = 1;
    std::unique_ptr<XbrzBandWorkers> xbrzWorkers;
    // Builds the xBRZ distance table while the first xBRZ frames are scaled
    // without it.
    std::thread xbrzTableBuilder;
};

// The 22 display names of the filter table, in row order; one shared list.
const std::vector<const char *> &getFilterNames();
