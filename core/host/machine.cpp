// The host's reach into the machine's run state.
#include "host/machine.h"

#include "cpu/cpu_state.h"
#include "ppu/ppu_state.h"

uint32_t CrvGetCPUFlags() { return CPU.Flags; }

void CrvSetCPUFlags(uint32_t flags) { CPU.Flags = flags; }

void CrvRestartSRAMSaveCountdown() { CPU.SRAMSaveCountdown = 0; }

// The counter rises each frame and draws once it passes `limit` while drawing is allowed. With
// limit 2, counts 1 and 2 skip and count 3 draws and resets. While `mayDraw` is false, the count
// keeps growing.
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

// Forces a draw without touching the skip counters.
void CrvDrawThisFrame() { IPPU.DrawThisFrame = 1; }

uint32_t CrvCPUFrameCount() { return ICPU.FrameCounter; }

uint32_t CrvTotalFrames() { return IPPU.TotalFrames; }

uint32_t CrvDrawnFramesLastSecond() { return IPPU.DrawnFramesLastSecond; }
