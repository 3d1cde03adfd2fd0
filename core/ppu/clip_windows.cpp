// Window registers to span lists: the two windows cut the 256-pixel line into
// at most five regions; each screen and window target gets the runs of
// regions it is drawn in, with the colour window's clip-to-black and
// math-prevention modes. The drawers then loop over spans, never test
// windows per pixel.
#include "bridge/core_settings.h"
#include "memory/memmap.h"
#include "ppu/composition.h"
#include "ppu/ppu_state.h"

namespace {

struct Regions {
    int16_t Point[7];  // Point[0] = 0 < ... < Point[Count] = 256
    int Count;
};

// Inserts v into the sorted boundary list, searching from index `from`;
// returns the index v stands at.
int InsertPoint(Regions &r, int from, int v)
{
    int i = from;
    while (i <= r.Count && r.Point[i] < v)
        i++;
    if (i <= r.Count && r.Point[i] == v)
        return i;
    for (int k = r.Count; k >= i; k--)
        r.Point[k + 1] = r.Point[k];
    r.Point[i] = static_cast<int16_t>(v);
    r.Count++;
    return i;
}

Regions BuildRegions()
{
    Regions r = {{0, 256}, 1};
    if (PPU.Window1Left <= PPU.Window1Right) {
        if (PPU.Window1Left > 0) {
            r.Point[1] = PPU.Window1Left;
            r.Point[2] = 256;
            r.Count = 2;
        }
        if (PPU.Window1Right != 255) {
            r.Point[r.Count + 1] = 256;
            r.Point[r.Count] = static_cast<int16_t>(PPU.Window1Right + 1);
            r.Count++;
        }
    }
    if (PPU.Window2Left <= PPU.Window2Right) {
        int i = InsertPoint(r, 0, PPU.Window2Left);
        InsertPoint(r, i, PPU.Window2Right + 1);
    }
    return r;
}

// Bit k set: region k lies inside the window.
uint8_t WindowMask(const Regions &r, uint8_t left, uint8_t right)
{
    if (left > right)
        return 0;
    int i = 0;
    while (r.Point[i] != left)
        i++;
    int j = i;
    while (r.Point[j] != right + 1)
        j++;
    uint8_t m = 0;
    for (int k = i; k < j; k++)
        m |= static_cast<uint8_t>(1u << k);
    return m;
}

uint8_t TargetMask(int t, uint8_t m1, uint8_t m2)
{
    bool w1 = PPU.ClipWindow1Enable[t], w2 = PPU.ClipWindow2Enable[t];
    uint8_t a = PPU.ClipWindow1Inside[t] ? m1 : static_cast<uint8_t>(~m1);
    uint8_t b = PPU.ClipWindow2Inside[t] ? m2 : static_cast<uint8_t>(~m2);
    if (w1 && w2) {
        switch (PPU.ClipWindowOverlapLogic[t] & 3) {
        case 0: return a | b;
        case 1: return a & b;
        case 2: return a ^ b;
        default: return static_cast<uint8_t>(~(a ^ b));
        }
    }
    if (w1)
        return a;
    if (w2)
        return b;
    return 0;
}

// $2130 two-bit field to a region set: none, outside, inside, everywhere.
uint8_t ColourWindowSet(uint32_t field, uint8_t cw)
{
    switch (field & 3) {
    case 0: return 0;
    case 1: return static_cast<uint8_t>(~cw);
    case 2: return cw;
    default: return 0xFF;
    }
}

// Appends region k, merged into the last span when that one ends where the
// region starts and has the same mode (a skipped region in between leaves a
// gap, so it never merges).
void AddRegion(ClipSpans &c, const Regions &r, int k, uint8_t mode)
{
    int n = c.SpanCount;
    if (n > 0 && c.Right[n - 1] == r.Point[k] && c.DrawMode[n - 1] == mode) {
        c.Right[n - 1] = static_cast<uint16_t>(r.Point[k + 1]);
    } else {
        c.Left[n] = static_cast<uint16_t>(r.Point[k]);
        c.Right[n] = static_cast<uint16_t>(r.Point[k + 1]);
        c.DrawMode[n] = mode;
        c.SpanCount = static_cast<uint8_t>(n + 1);
    }
}

}  // namespace

void CrvComputeClipWindows()
{
    const Regions r = BuildRegions();
    const uint8_t m1 = WindowMask(r, PPU.Window1Left, PPU.Window1Right);
    const uint8_t m2 = WindowMask(r, PPU.Window2Left, PPU.Window2Right);

    uint8_t masks[6];
    for (int t = 0; t < 6; t++)
        masks[t] = (t < 5 && CoreSettings.DisableGraphicWindows) ? 0 : TargetMask(t, m1, m2);

    const uint8_t reg2130 = Memory.RegisterFile[0x2130];
    const uint8_t black = ColourWindowSet(reg2130 >> 6, masks[5]);
    const uint8_t no_math = ColourWindowSet(reg2130 >> 4, masks[5]);
    uint8_t dm[5];
    for (int k = 0; k < r.Count; k++)
        dm[k] = static_cast<uint8_t>(((black >> k) & 1 ? 0 : DrawModeColour) | ((no_math >> k) & 1 ? 0 : DrawModeMath));

    for (int sub = 0; sub < 2; sub++) {
        ClipSpans &c = IPPU.Clips[sub][5];
        c = {};
        for (int k = 0; k < r.Count; k++)
            AddRegion(c, r, k, static_cast<uint8_t>(dm[k] | (sub ? DrawModeColour : 0)));
    }

    const uint8_t main_mask_on = Memory.RegisterFile[0x212E];
    const uint8_t sub_mask_on = Memory.RegisterFile[0x212F];
    for (int t = 0; t < 5; t++) {
        for (int sub = 0; sub < 2; sub++) {
            ClipSpans &c = IPPU.Clips[sub][t];
            c = {};
            bool masked = (((sub ? sub_mask_on : main_mask_on) >> t) & 1) != 0;
            for (int k = 0; k < r.Count; k++) {
                bool hidden = masked && ((masks[t] >> k) & 1);
                if (hidden || (!sub && dm[k] == 0))
                    continue;
                AddRegion(c, r, k, static_cast<uint8_t>(dm[k] | (sub ? DrawModeColour : 0)));
            }
        }
    }
}
