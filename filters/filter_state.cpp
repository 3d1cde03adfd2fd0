/*
 * FilterState::apply sends a finished RGB565 frame through one of 22 table rows, each with a name,
 * a function and x and y scales. apply checks the index, sizes the reused output buffer and then
 * calls the NTSC path, the xBRZ path or the row's own function. The NTSC path keeps one kernel
 * table, rebuilt when the NTSC mode changes, and a burst phase that moves on each frame. The xBRZ
 * path copies the frame into 32-bit pixels. On first use it starts a thread that builds the
 * distance table, and it splits the scaling into row bands run by a worker pool. init empties the
 * buffers and caches, and the destructor joins the builder thread.
 */
#include "filter_state.h"

#include <algorithm>
#include <new>

#include "classic_scalers.h"
#include "hq_scalers.h"
#include "ntsc.h"
#include "scaler_internal.h"
#include "xbrz.h"
#include "xbrz_bands.h"

// Row positions must match the FilterIndex values. A null function outside the NTSC and xBRZ rows
// means the row is not built in, as with None.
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
    {"HQ2x", filterHQ2x, 2, 2},
    {"HQ3x", filterHQ3x, 3, 3},
    {"HQ4x", filterHQ4x, 4, 4},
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
// NTSC rows are always this wide, whatever the source width.
constexpr int kNtscOutputWidth = 602;

bool isXbrzRow(int index) { return index >= Filter2xBRZ && index <= Filter6xBRZ; }

// Whether the row's filter is built in.
bool isBuiltIn(int index)
{
    if (isNtscFilter(index) || isXbrzRow(index))
        return true;
    return filterTable[index].function != nullptr;
}

// hardware_concurrency may report 0; the clamp turns that into 1 and caps large counts at 8.
int defaultXbrzThreads() { return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8); }
}  // namespace

bool filterOutputSize(int index, bool ntscScanlines, int width, int height, int &outWidth, int &outHeight)
{
    // The unsigned wrap accepts only 1 to 21: index 0 becomes a huge value, and 22 gives 21 > 20.
    if (static_cast<unsigned>(index - 1) > 20)
        return false;
    const FilterTableEntry &row = filterTable[index];
    if (isNtscFilter(index)) {
        outWidth = kNtscOutputWidth;
        // NTSC height doubles, from yscale 2, only with the scanlines option.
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
    // With the table gone and ntscIndex at -1, the next NTSC frame allocates and builds the table
    // again.
    ntscTable.reset();
    ntscIndex = -1;
    burstPhase = 0;
    xbrzThreadCount = defaultXbrzThreads();
    // Dropping the pool makes the next xBRZ frame create it with the current thread count.
    xbrzWorkers.reset();
    initClassicScalers();
}

FilterState::FilterState() { init(); }

FilterState::~FilterState()
{
    // A std::thread that is destroyed while still joinable ends the program, so the builder is
    // joined here.
    if (xbrzTableBuilder.joinable())
        xbrzTableBuilder.join();
}

void FilterState::setXbrzThreads(int threads)
{
    threads = std::max(threads, 1);
    // The pool is dropped only when the count changes; it is recreated lazily on the next xBRZ
    // frame.
    if (threads != xbrzThreadCount)
        xbrzWorkers.reset();
    xbrzThreadCount = threads;
}

void FilterState::applyXbrz(int factor, const uint16_t *src, int srcPitch, int width, int height, uint16_t *dst,
                            int dstPitch)
{
    // Negative sizes count as 0. Both buffers are resized before the early return, so an empty
    // frame leaves them empty.
    const size_t sourcePixels = static_cast<size_t>(std::max(width, 0)) * std::max(height, 0);
    xbrzSource.resize(sourcePixels);
    xbrzTarget.resize(sourcePixels * factor * factor);
    if (sourcePixels == 0)
        return;
    for (int y = 0; y < height; y++) {
        const uint16_t *row = sourceRow(src, srcPitch, y);
        // Rows are packed at width pixels each, so the source pitch is not kept.
        std::transform(row, row + width, xbrzSource.begin() + static_cast<long>(y) * width, xbrzPixelFromRgb565);
    }

    // The first frames must not wait for the 64 MiB distance table: they
    // compute each distance as the table will hold it (the same picture)
    // while another thread builds it.
    const bool tabled = ColourDistanceTable::isBuilt();
    // The builder is never joined before the destructor, so joinable stays true after it finishes
    // and at most one builder is started per object.
    if (!tabled && !xbrzTableBuilder.joinable())
        xbrzTableBuilder = std::thread([] {
            // bad_alloc is caught inside the thread because an exception leaving the thread
            // function would end the program.
            try {
                ColourDistanceTable::instance();
            } catch (const std::bad_alloc &) {
                // Left unbuilt; the frames keep computing their distances.
            }
        });

    if (!xbrzWorkers)
        xbrzWorkers = std::make_unique<XbrzBandWorkers>(xbrzThreadCount);
    // Bands write disjoint target rows; each converts its own rows back.
    const int bands = std::min(height, xbrzWorkers->threads() * 2);
    const int rowLength = width * factor;
    const XBRZConfig config{1.0, 30.0, 3.6, 2.2, 0};
    xbrzWorkers->run(bands, [&](int band) {
        // Band bounds are computed in long. For height 224 in 8 bands, band 2 covers rows 56 to
        // 83.
        const int first = static_cast<int>(static_cast<long>(height) * band / bands);
        const int end = static_cast<int>(static_cast<long>(height) * (band + 1) / bands);
        // tabled is read once before the bands start, so every band of a frame takes the same
        // path.
        if (tabled)
            xbrzScale(factor, xbrzSource.data(), xbrzTarget.data(), width, height, XBRZColourRGB, config, first, end);
        else
            xbrzScaleRgbUntabled(factor, xbrzSource.data(), xbrzTarget.data(), width, height, config, first, end);
        // A band converts only its own target rows. With factor 3, source rows 56 to 83 become
        // target rows 168 to 251.
        for (int ty = first * factor; ty < end * factor; ty++) {
            const uint32_t *row = xbrzTarget.data() + static_cast<long>(ty) * rowLength;
            std::transform(row, row + rowLength, outputRow(dst, dstPitch, ty), rgb565FromXbrzPixel);
        }
    });
}

bool FilterState::apply(int index, bool ntscScanlines, const uint16_t *src, int srcPitch, int width, int height,
                        const uint16_t **outPixels, int *outWidth, int *outHeight, int *outPitch)
{
    int w = 0, h = 0;
    // The index is checked before anything is written, so a false result leaves all four results
    // untouched.
    if (!filterOutputSize(index, ntscScanlines, width, height, w, h) || !isBuiltIn(index))
        return false;
    // Rows are packed at 2 bytes per pixel.
    const int pitch = w * 2;
    *outWidth = w;
    *outHeight = h;
    *outPitch = pitch;
    // A smaller frame keeps the storage; a larger one grows it (at least
    // doubling), so the buffer settles after the first frames.
    outputBuffer.resize(static_cast<size_t>(h) * w);
    uint16_t *dst = outputBuffer.data();
    if (isNtscFilter(index))
        applyNtsc(index, ntscScanlines, src, srcPitch, width, height, dst, pitch);
    else if (isXbrzRow(index))
        applyXbrz(filterTable[index].xscale, src, srcPitch, width, height, dst, pitch);
    else
        filterTable[index].function(src, srcPitch, dst, pitch, width, height);
    *outPixels = dst;
    return true;
}

void FilterState::applyNtsc(int index, bool ntscScanlines, const uint16_t *src, int srcPitch, int width, int height,
                            uint16_t *dst, int dstPitch)
{
    // The table is built on the first NTSC frame and rebuilt whenever the NTSC mode changes.
    if (!ntscTable || ntscIndex != index) {
        // RF is the composite set-up without phase blending.
        NTSCSetup setup = index == FilterNTSCSVideo ? ntscSVideoPreset
                          : index == FilterNTSCRGB  ? ntscRgbPreset
                                                    : ntscCompositePreset;
        setup.blendPhases = index == FilterNTSCRF ? 0 : 1;
        // Allocated zeroed on the first NTSC frame, then kept; the two words
        // of every entry the builder leaves alone stay zero.
        if (!ntscTable)
            ntscTable = std::make_unique<uint32_t[]>(ntscTableBytes / 4);
        buildNtscTable(ntscTable.get(), &setup);
        ntscIndex = index;
    }
    // Sources up to 256 pixels wide use the low-resolution blitters.
    const bool lowRes = width <= 256;
    auto blit = lowRes ? (ntscScanlines ? ntscBlitLowResScanlines : ntscBlitLowRes)
                       : (ntscScanlines ? ntscBlitHighResScanlines : ntscBlitHighRes);
    // The source pitch is passed in pixels rather than bytes.
    blit(ntscTable.get(), src, srcPitch >> 1, burstPhase, width, height, dst, dstPitch);
    burstPhase = (burstPhase + 1) % 3;
}

const std::vector<const char *> &getFilterNames()
{
    // Built once, also when two threads ask at once.
    static const std::vector<const char *> names = [] {
        std::vector<const char *> list;
        // The list holds the table's own name pointers in row order.
        for (const FilterTableEntry &row : filterTable)
            list.push_back(row.name);
        return list;
    }();
    return names;
}
