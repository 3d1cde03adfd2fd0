// What the screen refresh calls of the screen composition.
#pragma once
#include <cstdint>

// Draws lines FirstLine .. LastLine of the main (0) or sub (1) screen.
void CrvRenderScreen(uint8_t sub);
// Rebuilds the per-line sprite lists from the sprite records.
void CrvBuildSpriteLines();
// Rebuilds the twelve clip-span records from the window registers.
void CrvComputeClipWindows();
// The drawing target of the current field: Screen, one row lower on the odd
// field of a double-height frame.
uint16_t *CrvFieldScreen();
