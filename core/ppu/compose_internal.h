// Shared by the parts of the screen composition: sprites, background layers,
// backdrop and the composition itself.
#pragma once
#include <cstdint>

// Most entries a line's sprite list holds: 32, or 128 with the sprite limit
// removed.
int CrvSpriteEntriesPerLine();
