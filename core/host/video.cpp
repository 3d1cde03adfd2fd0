// The host's view of the frame buffer and the on-screen messages.
#include "host/video.h"

#include "ppu/graphics_state.h"
#include "ppu/ppu_state.h"

uint32_t CrvFrameRowPitch() { return GFX.RowPitch; }

uint32_t CrvFrameRowPixels() { return GFX.RowPixels; }

bool CrvLastFrame(const uint16_t **pixels, int *width, int *height)
{
    // Both rendered sides must be positive; otherwise none of the outputs is written and the
    // caller's values stay as they were.
    if (IPPU.RenderedWidth <= 0 || IPPU.RenderedHeight <= 0)
        return false;
    *pixels = GFX.Screen;
    *width = IPPU.RenderedWidth;
    *height = IPPU.RenderedHeight;
    return true;
}

// A reference to the live queue, so later frames change what the caller sees through it.
const std::deque<InfoMessage> &CrvInfoMessages() { return GFX.InfoMessageQueue; }

const OSDImageState &CrvOSDImage() { return GFX.OSDImage; }
