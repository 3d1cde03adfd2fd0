#include "filter_state.h"

#include "classic_scalers.h"

// The HQ rows name their filters here when those are built in; until then
// their null function makes the dispatch fall back to the plain frame.
const FilterTableEntry filterTable[kFilterCount] = {
    {"None", nullptr, 1, 1},
    {"Scanlines", filterScanlines, 1, 2},
    {"Simple 2x", filterSimple2x, 2, 2},
    {"Simple 3x", filterSimple3x, 3, 3},
    {"Simple 4x", filterSimple4x, 4, 4},
    {"Super Eagle", filterSuperEagle, 2, 2},
    {"2xSaI", filter2xSaI, 2, 2},
    {"Super 2xSaI", filterSuper2xSaI, 2, 2},
    {"EPX", filterEPX, 2, 2},
    {"HQ2x", nullptr, 2, 2},
    {"HQ3x", nullptr, 3, 3},
    {"HQ4x", nullptr, 4, 4},
    {"2xBRZ", nullptr, 2, 2},
    {"3xBRZ", nullptr, 3, 3},
    {"4xBRZ", nullptr, 4, 4},
    {"5xBRZ", nullptr, 5, 5},
    {"6xBRZ", nullptr, 6, 6},
    {"SharpBilinear4x", filterSharpBilinear4x, 4, 4},
    {"NTSC (Composite)", nullptr, 1, 2},
    {"NTSC (RF)", nullptr, 1, 2},
    {"NTSC (S-Video)", nullptr, 1, 2},
    {"NTSC (RGB)", nullptr, 1, 2},
};

namespace {
constexpr int kNtscOutputWidth = 602;

bool isXbrzRow(int index) { return index >= Filter2xBRZ && index <= Filter6xBRZ; }
bool isNtscRow(int index) { return index >= FilterNTSCComposite && index <= FilterNTSCRGB; }

// Whether the row's filter is built in. The xBRZ and NTSC glue hook in
// here (and in the dispatch below) when their filters land.
bool isBuiltIn(int index)
{
    if (isXbrzRow(index) || isNtscRow(index))
        return false;
    return filterTable[index].function != nullptr;
}
}  // namespace

bool filterOutputSize(int index, bool ntscScanlines, int width, int height, int &outWidth, int &outHeight)
{
    if (static_cast<unsigned>(index - 1) > 20)
        return false;
    const FilterTableEntry &row = filterTable[index];
    if (isNtscRow(index)) {
        outWidth = kNtscOutputWidth;
        outHeight = ntscScanlines ? height * row.yscale : height;
    } else {
        outWidth = width * row.xscale;
        outHeight = height * row.yscale;
    }
    return true;
}

void FilterState::init()
{
    outputBuffer = {};
    xbrzSource = {};
    xbrzTarget = {};
    ntscTable.reset();
    ntscIndex = -1;
    burstPhase = 0;
    initClassicScalers();
}

bool FilterState::apply(int index, bool ntscScanlines, const uint16_t *src, int srcPitch, int width, int height,
                        const uint16_t **outPixels, int *outWidth, int *outHeight, int *outPitch)
{
    int w = 0, h = 0;
    if (!filterOutputSize(index, ntscScanlines, width, height, w, h) || !isBuiltIn(index))
        return false;
    const int pitch = w * 2;
    *outWidth = w;
    *outHeight = h;
    *outPitch = pitch;
    // A smaller frame keeps the storage; a larger one grows it (at least
    // doubling), so the buffer settles after the first frames.
    outputBuffer.resize(static_cast<size_t>(h) * w);
    uint16_t *dst = outputBuffer.data();
    // The NTSC glue (applyNtsc) and the xBRZ glue (applyXbrz with the row's
    // xscale as the factor) are called here for their rows.
    filterTable[index].function(src, srcPitch, dst, pitch, width, height);
    *outPixels = dst;
    return true;
}

const std::vector<const char *> &getFilterNames()
{
    // Built once, also when two threads ask at once.
    static const std::vector<const char *> names = [] {
        std::vector<const char *> list;
        for (const FilterTableEntry &row : filterTable)
            list.push_back(row.name);
        return list;
    }();
    return names;
}
