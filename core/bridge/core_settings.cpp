/*
 * Fills the shared settings record with start-up defaults and derives two groups of fields from
 * frontend settings. The defaults end by applying overclock 0 and frame rate 0, so a fresh record
 * gets access cycles 6, 8 and 12 and each region's own frame time.
 */
#include "bridge/core_settings.h"

#include <algorithm>
#include <cmath>

CoreSettingsRecord CoreSettings = {};

void CrvSetDefaultCoreSettings()
{
    CoreSettings.MouseMaster = 1;
    CoreSettings.SuperScopeMaster = 1;
    CoreSettings.JustifierMaster = 1;
    CoreSettings.MultiPlayer5Master = 1;
    CoreSettings.SoundPlaybackRate = 48000;
    CoreSettings.SoundInputRate = 32040;
    CoreSettings.Stereo = 1;
    CoreSettings.DynamicRateLimit = 5;
    CoreSettings.InterpolationMethod = 2;
    CoreSettings.DisplayIndicators = 1;
    CoreSettings.DefaultMessageFrames = 120;
    CoreSettings.BlockInvalidVRAMAccessDefault = 1;
    CoreSettings.BlockInvalidVRAMAccess = 1;
    CoreSettings.NoGameRunning = 1;
    CoreSettings.TurboSkipFrames = 9;
    CoreSettings.StateThumbnail = 1;
    CoreSettings.SuperFXClockMultiplier = 100;
    CoreSettings.MaxSpriteTilesPerLine = kSpriteTilesPerLine;
    CoreSettings.EmulationStopped = 1;
    CrvApplyOverclock(0);
    CrvApplyFixedFrameRate(0);
}

// Out-of-range input falls back to row 0. ExtraSlow is always twice Fast: overclock 2 gives 3, 4
// and 6.
void CrvApplyOverclock(int overclock)
{
    static const uint32_t table[4][2] = {{6, 8}, {6, 6}, {3, 4}, {1, 1}};
    if (overclock < 0 || overclock > 3)
        overclock = 0;
    CoreSettings.FastAccessCycles = table[overclock][0];
    CoreSettings.SlowAccessCycles = table[overclock][1];
    CoreSettings.ExtraSlowAccessCycles = 2 * table[overclock][0];
}

void CrvApplyFixedFrameRate(double rate)
{
    // The negated test also sends NaN to the region defaults.
    if (!(rate > 0)) {
        CoreSettings.FrameTimeNTSC = 16639;
        CoreSettings.FrameTimePAL = 20000;
    } else {
        // 60 fps gives trunc(16666.67) = 16666. The clamp keeps tiny rates within uint32_t before
        // the cast: 0.0001 would give 1e10.
        double t = std::min(std::trunc(1000000.0 / rate), 4294967295.0);
        CoreSettings.FrameTimeNTSC = CoreSettings.FrameTimePAL = static_cast<uint32_t>(t);
    }
    CoreSettings.FrameTime = CoreSettings.FrameTimeNTSC;
}
