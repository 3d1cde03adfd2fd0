// The picture unit's frame as a host sees it: the frame-skip decision for
// the frame that starts, the frame counters, the frame buffer's layout and
// last frame, and the message queue and image of the on-screen display.
#include "host/machine.h"
#include "host/video.h"
#include "ppu/graphics_state.h"
#include "ppu/ppu_state.h"

void CrvCountFrameSkip(uint32_t limit, bool mayDraw)
{
    IPPU.FrameSkipCounter++;
    if (IPPU.FrameSkipCounter > limit && mayDraw) {
        IPPU.FrameSkipCounter = 0;
        IPPU.DrawThisFrame = 1;
        IPPU.SkippedFrames = 0;
    } else {
        IPPU.DrawThisFrame = 0;
        IPPU.SkippedFrames++;
    }
}

void CrvDrawThisFrame() { IPPU.DrawThisFrame = 1; }

bool CrvWillDrawThisFrame() { return IPPU.DrawThisFrame != 0; }

void CrvSkipThisFrame()
{
    IPPU.DrawThisFrame = 0;
    IPPU.SkippedFrames++;
}

uint32_t CrvTotalFrames() { return IPPU.TotalFrames; }

uint32_t CrvDrawnFramesLastSecond() { return IPPU.DrawnFramesLastSecond; }

uint32_t CrvFrameRowPitch() { return GFX.RowPitch; }

uint32_t CrvFrameRowPixels() { return GFX.RowPixels; }

bool CrvLastFrame(const uint16_t **pixels, int *width, int *height)
{
    if (IPPU.RenderedWidth <= 0 || IPPU.RenderedHeight <= 0)
        return false;
    *pixels = GFX.Screen;
    *width = IPPU.RenderedWidth;
    *height = IPPU.RenderedHeight;
    return true;
}

const std::deque<InfoMessage> &CrvInfoMessages() { return GFX.InfoMessageQueue; }

const OSDImageState &CrvOSDImage() { return GFX.OSDImage; }
