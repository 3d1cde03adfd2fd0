// Shared by the picture unit's register handlers.
#pragma once
#include <cstdint>

#include "ppu/ppu_state.h"

// Byte offset in VRAM of the word VMA.Address names, after address translation.
inline uint32_t CrvTranslatedVRAMOffset()
{
    uint32_t a = PPU.VMA.Address;
    uint32_t w = a;
    if (PPU.VMA.FullGraphicCount) {
        uint32_t m = PPU.VMA.Mask1;
        uint32_t r = a & m;
        w = (a & ~m) + (r >> PPU.VMA.Shift) + ((r & (PPU.VMA.FullGraphicCount - 1u)) << 3);
    }
    return (w << 1) & 0xFFFF;
}

inline void CrvStepVRAMAddress() { PPU.VMA.Address = static_cast<uint16_t>(PPU.VMA.Address + PPU.VMA.Increment); }

// The OAM address moved: with priority rotation the first sprite follows it.
inline void CrvFollowOAMAddress()
{
    if (PPU.OAMPriorityRotation && (PPU.OAMAddr >> 1) != PPU.FirstSprite) {
        PPU.FirstSprite = static_cast<uint8_t>((PPU.OAMAddr & 0xFF) >> 1);
        IPPU.SpritesChanged = 1;
    }
}
