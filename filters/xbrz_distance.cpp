// Colour distances of the xBRZ scaler and the table that serves the RGB and
// alpha formats. Built with exact floating point: the entries must be the
// same on every machine.
#include <atomic>

#include "xbrz_internal.h"

float ColourDistanceTable::computeEntry(uint32_t k)
{
    const double dR = 2 * int((k >> 16) & 0xFF) - 255;
    const double dG = 2 * int((k >> 8) & 0xFF) - 255;
    const double dB = 2 * int(k & 0xFF) - 255;
    return static_cast<float>(yCbCrDistance(dR, dG, dB, 1.0));
}

ColourDistanceTable::ColourDistanceTable() : entries(new float[kEntries])
{
    for (uint32_t k = 0; k < kEntries; k++)
        entries[k] = computeEntry(k);
}

ColourDistanceTable::~ColourDistanceTable() { delete[] entries; }

namespace {
std::atomic<bool> tableBuilt{false};
}

const ColourDistanceTable &ColourDistanceTable::instance()
{
    // One-time initialisation: concurrent first users wait for one build; a
    // failed allocation leaves it undone for the next lookup.
    static const ColourDistanceTable table;
    tableBuilt.store(true, std::memory_order_release);
    return table;
}

bool ColourDistanceTable::isBuilt() { return tableBuilt.load(std::memory_order_acquire); }

double pixelDistanceRgb(uint32_t a, uint32_t b)
{
    return ColourDistanceTable::instance()[ColourDistanceTable::indexOf(a, b)];
}

double pixelDistanceAlpha(uint32_t a, uint32_t b)
{
    return alphaWeightedDistance(a, b, ColourDistanceTable::instance()[ColourDistanceTable::indexOf(a, b)]);
}

double pixelDistanceAlphaDirect(uint32_t a, uint32_t b, double lumaWeight)
{
    return pixelDistanceAlphaDirectInline(a, b, lumaWeight);
}
