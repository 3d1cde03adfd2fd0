#include "bridge/core_settings.h"

CoreSettingsRecord CoreSettings = {};

void CrvSetDefaultCoreSettings()
{
    CoreSettings.MouseMaster = 1;
    CoreSettings.SuperScopeMaster = 1;
    CoreSettings.JustifierMaster = 1;
    CoreSettings.MultiPlayer5Master = 1;
    CoreSettings.FrameTimePAL = 20000;
    CoreSettings.FrameTimeNTSC = 16639;
    CoreSettings.FrameTime = 16639;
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
    CoreSettings.MaxSpriteTilesPerLine = 34;
    CoreSettings.EmulationStopped = 1;
    CrvApplyOverclock(0);
}

void CrvApplyOverclock(int overclock)
{
    static const uint32_t table[4][2] = {{6, 8}, {6, 6}, {3, 4}, {1, 1}};
    if (overclock < 0 || overclock > 3)
        overclock = 0;
    CoreSettings.FastAccessCycles = table[overclock][0];
    CoreSettings.SlowAccessCycles = table[overclock][1];
    CoreSettings.ExtraSlowAccessCycles = 2 * table[overclock][0];
}
