// Composes the pending lines of one screen (main, or the sub screen that
// colour math and the hires layouts combine with it): sprites, then the
// background layers of the BG mode with fixed depth values, then the
// backdrop. Which layer shows at a pixel is decided by the depths alone.
#include "bridge/core_settings.h"
#include "memory/memmap.h"
#include "ppu/compose_internal.h"
#include "ppu/composition.h"
#include "ppu/graphics_state.h"
#include "ppu/ppu_state.h"
#include "ppu/tile_cache.h"
#include "render/drawers.h"

namespace {

enum class LayerKind : uint8_t { Plain, Offset };

struct LayerEntry {
    uint8_t Layer;
    uint8_t Bits;
    uint8_t PaletteBase;
    uint8_t HighDepth;  // above the depth base, tiles with the priority bit
    uint8_t LowDepth;
    LayerKind Kind;
};

struct ModeLayers {
    uint8_t Count;
    LayerEntry Layers[4];
    uint32_t OffsetDistance;  // vertical-entry distance of the offset modes
};

// BG modes 0-6 in drawing order. Mode 1's BG3 high depth is raised with the
// BG3 priority bit (below).
constexpr ModeLayers kModeLayers[7] = {
    {4,
     {{0, 2, 0, 15, 11, LayerKind::Plain},
      {1, 2, 32, 14, 10, LayerKind::Plain},
      {2, 2, 64, 7, 3, LayerKind::Plain},
      {3, 2, 96, 6, 2, LayerKind::Plain}},
     0},
    {3,
     {{0, 4, 0, 15, 11, LayerKind::Plain}, {1, 4, 0, 14, 10, LayerKind::Plain}, {2, 2, 0, 7, 3, LayerKind::Plain}},
     0},
    {2, {{0, 4, 0, 15, 7, LayerKind::Offset}, {1, 4, 0, 11, 3, LayerKind::Offset}}, 8},
    {2, {{0, 8, 0, 15, 7, LayerKind::Plain}, {1, 4, 0, 11, 3, LayerKind::Plain}}, 0},
    {2, {{0, 8, 0, 15, 7, LayerKind::Offset}, {1, 2, 0, 11, 3, LayerKind::Offset}}, 0},
    {2, {{0, 4, 0, 15, 7, LayerKind::Plain}, {1, 2, 0, 11, 3, LayerKind::Plain}}, 0},
    {1, {{0, 4, 0, 15, 7, LayerKind::Offset}}, 8},
};

uint32_t TileSize(uint8_t big) { return big ? 16 : 8; }

void DrawLayer(const LayerEntry &e, const ModeLayers &mode, uint8_t sub, uint8_t zb, uint8_t math_bits)
{
    const uint8_t bg_mode = PPU.BGMode;
    const bool hires = bg_mode == 5 || bg_mode == 6;
    const BGLayerState &bg = PPU.BG[e.Layer];
    TileFetchState &f = TileFetch;
    f.PaletteBase = e.PaletteBase;
    f.LayerMath = (math_bits >> e.Layer) & 1;
    f.TileWidth = hires ? 8 : TileSize(bg.BGSize);
    f.TileHeight = TileSize(bg.BGSize);
    CrvSelectTileConverter(e.Bits, hires, sub, PPU.BGMosaic[e.Layer] != 0);

    uint8_t high = e.HighDepth;
    if (bg_mode == 1 && e.Layer == 2 && PPU.BG3Priority)
        high = 17;
    const uint8_t zh = static_cast<uint8_t>(zb + high), zl = static_cast<uint8_t>(zb + e.LowDepth);
    const bool mosaic = PPU.BGMosaic[e.Layer] && (hires || PPU.Mosaic >= 2);

    if (e.Kind == LayerKind::Offset) {
        f.OffsetTileWidth = bg_mode == 6 ? 8 : TileSize(PPU.BG[2].BGSize);
        f.OffsetTileHeight = TileSize(PPU.BG[2].BGSize);
        if (mosaic)
            CrvDrawBGOffsetMosaic(e.Layer, zh, zl, mode.OffsetDistance);
        else
            CrvDrawBGOffset(e.Layer, zh, zl, mode.OffsetDistance);
    } else if (mosaic) {
        CrvDrawBGMosaic(e.Layer, zh, zl);
    } else {
        CrvDrawBG(e.Layer, zh, zl);
    }
}

void DrawMode7Layer(const ClipSpans &clips, CrvMode7Drawer math, CrvMode7Drawer plain, uint8_t zb)
{
    for (int k = 0; k < clips.SpanCount; k++) {
        (CrvBeginClipSpan(clips.DrawMode[k]) ? math : plain)(clips.Left[k], clips.Right[k], zb);
    }
}

}  // namespace

void CrvRenderScreen(uint8_t sub)
{
    const uint8_t *rf = Memory.RegisterFile;
    const uint8_t shown = static_cast<uint8_t>(~CoreSettings.DisabledLayers);
    uint8_t layers, zb;
    if (sub) {
        GFX.Target = GFX.SubScreen;
        GFX.TargetDepth = GFX.SubDepthBuffer;
        GFX.ActiveClips = IPPU.Clips[1];
        layers = rf[0x212D] & shown;
        // Layer pixels carry 0x20 only where colour math takes the sub screen.
        zb = (rf[0x2130] & 2) ? 32 : 0;
    } else {
        GFX.Target = CrvFieldScreen();
        GFX.TargetDepth = GFX.DepthBuffer;
        GFX.ActiveClips = IPPU.Clips[0];
        layers = rf[0x212C] & shown;
        zb = 32;
    }
    const uint8_t math_bits = sub ? 0 : rf[0x2131];

    if (layers & 0x10)
        CrvDrawSprites(sub, zb);

    TileFetch.UpperNameOffset = 0;
    CrvSelectDrawers(PPU.BGMode, sub, 0);

    if (PPU.BGMode < 7) {
        const ModeLayers &mode = kModeLayers[PPU.BGMode];
        for (int n = 0; n < mode.Count; n++)
            if (layers & (1 << mode.Layers[n].Layer))
                DrawLayer(mode.Layers[n], mode, sub, zb, math_bits);
    } else {
        if (layers & 1) {
            TileFetch.LayerMath = math_bits & 1;
            DrawMode7Layer(GFX.ActiveClips[0], GFX.MathMode7BG1Drawer, GFX.PlainMode7BG1Drawer, zb);
        }
        if ((layers & 2) && (rf[0x2133] & 0x40)) {
            TileFetch.LayerMath = (math_bits >> 1) & 1;
            DrawMode7Layer(GFX.ActiveClips[1], GFX.MathMode7BG2Drawer, GFX.PlainMode7BG2Drawer, zb);
        }
    }

    TileFetch.LayerMath = (math_bits >> 5) & 1;
    const ClipSpans &colour = GFX.ActiveClips[5];
    for (int k = 0; k < colour.SpanCount; k++) {
        CrvBackdropDrawer draw =
            CrvBeginClipSpan(colour.DrawMode[k]) ? GFX.MathBackdropDrawer : GFX.PlainBackdropDrawer;
        draw(GFX.FirstLine * GFX.LineStride, colour.Left[k], colour.Right[k]);
    }
}
