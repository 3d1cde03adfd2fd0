// The machine's frame end, run as V-blank starts: the picture unit draws what
// is left, then the input frame closes, the frame goes to the host (with a
// screenshot and the on-screen text when asked), cheats are written back and
// the battery RAM is saved when its countdown runs out.
#include <ctime>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "cpu/cpu_state.h"
#include "input/controls.h"
#include "memory/memmap.h"
#include "overlay/osd.h"
#include "ppu/graphics_state.h"
#include "ppu/ppu.h"
#include "services/cheats.h"
#include "services/screenshot.h"
#include "system/system.h"

namespace {

void RunAutoSave()
{
    // In a netplay session the battery RAM may be the server's: saving it
    // would overwrite the player's own file.
    if (!CPU.SRAMDirty || CrvLoadFlag(CoreSettings.NetPlay))
        return;
    if (CPU.SRAMSaveCountdown != 0) {
        if (--CPU.SRAMSaveCountdown == 0) {
            CrvAutoSaveSRAM();
            CPU.SRAMDirty = 0;
        }
    } else {
        uint32_t frames = static_cast<uint32_t>(Memory.FrameRate) * CoreSettings.SRAMSaveInterval;
        CPU.SRAMSaveCountdown = static_cast<int32_t>(frames);
        if (frames == 0)
            CPU.SRAMDirty = 0;
    }
}

}  // namespace

void CrvEndFrame()
{
    CrvEndScreenRefresh();
    CrvFinishInputFrame();
    if (IPPU.DrawThisFrame) {
        if (CrvScreenIsFirstField()) {
            CrvForgetStampedFrame();
            CrvContinueFrame(GFX.Screen, IPPU.RenderedWidth, IPPU.RenderedHeight);
        } else {
            if (CoreSettings.ScreenshotRequested)
                CrvSaveScreenshot(IPPU.RenderedWidth, IPPU.RenderedHeight);
            if (CoreSettings.MessagesInImage)
                CrvStampOSD(std::time(nullptr));
            else
                CrvForgetStampedFrame();
            CrvFinishFrame(GFX.Screen, IPPU.RenderedWidth, IPPU.RenderedHeight);
        }
    }
    CrvReapplyCheats();
    RunAutoSave();
}
