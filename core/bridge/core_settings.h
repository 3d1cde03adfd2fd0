// The core's settings record: filled by the frontend, read by the whole core.
#pragma once
#include <cstdint>

struct CoreSettingsRecord {
    uint8_t SuperFX;
    uint8_t DSP;
    uint8_t SA1;
    uint8_t C4;
    uint8_t SDD1;
    uint8_t SPC7110;
    uint8_t SPC7110RTC;
    uint8_t OBC1;
    uint8_t Seta;
    uint8_t SRTC;
    uint8_t BS;
    uint8_t BSXBaseUnit;
    uint8_t BootBSXFirst;
    uint8_t MSU1;
    uint8_t MouseMaster;
    uint8_t SuperScopeMaster;
    uint8_t JustifierMaster;
    uint8_t MultiPlayer5Master;
    uint8_t MacsRifleMaster;
    uint8_t ForceLoROM;
    uint8_t ForceHiROM;
    uint8_t ForceHeader;
    uint8_t ForceNoHeader;
    uint8_t ForceInterleaved;
    uint8_t ForceInterleavedAlt;
    uint8_t ForceInterleaved3MB;
    uint8_t ForceNotInterleaved;
    uint8_t ForcePAL;
    uint8_t ForceNTSC;
    uint8_t PAL;
    uint32_t FrameTimePAL;
    uint32_t FrameTimeNTSC;
    uint32_t FrameTime;
    uint8_t SoundSync;
    uint32_t SoundPlaybackRate;
    uint32_t SoundInputRate;
    uint8_t Stereo;
    uint8_t Mute;
    uint8_t DynamicRateControl;
    uint32_t DynamicRateLimit;
    uint32_t InterpolationMethod;
    uint8_t Transparency;
    uint8_t DisabledLayers;
    uint8_t DisableGraphicWindows;
    uint16_t BackdropOverride;
    uint8_t DisplayTime;
    uint8_t DisplayFrameRate;
    uint8_t DisplayNetplayStats;
    uint8_t DisplayRAMWatches;
    uint8_t DisplayPressedKeys;
    uint8_t DisplayMovieFrame;
    uint8_t DisplayIndicators;
    uint8_t MessagesInImage;
    uint32_t DefaultMessageFrames;
    uint32_t NotificationLocation;
    uint16_t InfoTextColor;
    uint8_t BilinearFilter;
    uint8_t ShowOverscan;
    uint8_t SkipGameFixes;
    uint8_t BlockInvalidVRAMAccessDefault;
    uint8_t BlockInvalidVRAMAccess;
    uint8_t ForcedPause;
    uint8_t Paused;
    uint8_t NoGameRunning;
    uint32_t SkipFrames;
    uint32_t TurboSkipFrames;
    uint8_t TurboMode;
    uint32_t SeekFramesLeft;
    uint8_t AdvancingFrame;
    uint8_t Rewinding;
    uint8_t NetPlay;
    uint8_t NetPlayServer;
    uint8_t TruncateMovieOnStop;
    uint8_t MarkIgnoredMovieInput;
    uint8_t CheckMovieStateMatch;
    uint8_t ScreenshotRequested;
    uint8_t ScreenshotStretch;
    uint8_t StateThumbnail;
    uint8_t LoadStateInPlace;
    uint8_t ApplyCheats;
    uint8_t SkipSoftPatches;
    uint8_t IgnorePatchChecksums;
    uint8_t Patched;
    uint32_t SRAMSaveInterval;
    uint8_t SuppressOopsSnapshot;
    uint8_t AllowOpposingDpadDirections;
    uint8_t EnableShadowBuffer;
    uint32_t SuperFXClockMultiplier;
    uint32_t FastAccessCycles;
    uint32_t SlowAccessCycles;
    uint32_t ExtraSlowAccessCycles;
    uint32_t MaxSpriteTilesPerLine;

    // Run-time states the core keeps for itself.
    uint8_t EmulationStopped;     // no cartridge runs (start-up, failed load, deadlock)
    uint8_t SkipInterleaveCheck;  // loader-internal retry flag, 0 outside a load
    uint8_t AppliedPatchKind;     // 0 none, 1 IPS, 2 BPS, 3 UPS
};

extern CoreSettingsRecord CoreSettings;

// The flags the netplay threads read or change while the emulation thread
// runs (`Paused`, `ForcedPause`, `NetPlay`) are reached through these, so
// that no access is torn or reordered.
inline uint8_t CrvLoadFlag(const uint8_t &flag) { return __atomic_load_n(&flag, __ATOMIC_ACQUIRE); }
inline void CrvStoreFlag(uint8_t &flag, uint8_t value) { __atomic_store_n(&flag, value, __ATOMIC_RELEASE); }
inline void CrvSetFlagBits(uint8_t &flag, uint8_t bits) { __atomic_fetch_or(&flag, bits, __ATOMIC_ACQ_REL); }
inline void CrvClearFlagBits(uint8_t &flag, uint8_t bits)
{
    __atomic_fetch_and(&flag, static_cast<uint8_t>(~bits), __ATOMIC_ACQ_REL);
}

// The defaults the core bridge stores once at start-up.
void CrvSetDefaultCoreSettings();

// Access-cycle fields for an "Overclock" setting (0 to 3; other values act as 0).
void CrvApplyOverclock(int overclock);
// Frame times for a "FixedFrameRate" setting: at 0 or below each region's
// own, else 1000000 / rate microseconds (truncated) for both; FrameTime
// takes the NTSC one.
void CrvApplyFixedFrameRate(double rate);

// Sprite tiles drawn per line, with the console's limit and without it.
constexpr uint32_t kSpriteTilesPerLine = 34;
constexpr uint32_t kSpriteTilesUnlimited = 128;
