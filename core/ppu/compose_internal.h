// Shared by the parts of the screen composition: sprites, background layers,
// backdrop and the composition itself.
#pragma once
#include <cstdint>

#include "ppu/graphics_state.h"
#include "ppu/tile_cache.h"

// Starts a clip span of draw mode `mode`: sets ClipToBlack and tells
// whether the layer being drawn takes part in colour math there.
inline bool CrvBeginClipSpan(uint8_t mode)
{
    GFX.ClipToBlack = (mode & DrawModeColour) ? 0 : 1;
    return TileFetch.LayerMath && (mode & DrawModeMath);
}

// Most entries a line's sprite list holds: 32, or 128 with the sprite limit
// removed.
int CrvSpriteEntriesPerLine();

// Sprite pass of the screen being composed (sub 1: the sub screen): sets up
// the sprite tile fetch and drawers, then draws the pending lines' sprites.
void CrvDrawSprites(uint8_t sub, uint8_t depth_base);
// The drawing part of the sprite pass, with the fetch state, drawers and
// DepthTest already in place.
void CrvDrawSpriteColumns(uint8_t depth_base);

// One background layer (0-3) of BG modes 0-6 over lines FirstLine ..
// LastLine; zh is the depth of tiles with the priority bit, zl of the others.
void CrvDrawBG(uint32_t layer, uint8_t zh, uint8_t zl);
void CrvDrawBGMosaic(uint32_t layer, uint8_t zh, uint8_t zl);
// BG1 or BG2 with BG3's map holding per-column scroll values; vd is the
// distance in lines to the vertical entries (8), or 0 when one entry per
// column says which kind it is (BG mode 4).
void CrvDrawBGOffset(uint32_t layer, uint8_t zh, uint8_t zl, uint32_t vd);
void CrvDrawBGOffsetMosaic(uint32_t layer, uint8_t zh, uint8_t zl, uint32_t vd);
