// The rows of the settings schema, section by section in the file's order.
#include "emu_config_schema.h"

#include <algorithm>
#include <cstdint>

#include "bridge/core_settings.h"
#include "emu_config.h"
#include "filter_state.h"
#include "host/netplay.h"

namespace {
using Page = SettingsPage;
using C = EmuConfig;

// The 22 colour themes, one name per row of the theme table.
constexpr const char *kThemes[] = {"System",          "Light",      "DarkBlue",   "DarkPurple",     "DarkGreen",
                                   "DarkRed",         "DarkTeal",   "DarkOrange", "DarkFusionGray", "GreyMatter",
                                   "UntouchedLagoon", "BabyPastel", "PizzaTime",  "NimbusLight",    "ScarletDevil",
                                   "VioletAngel",     "CobaltSky",  "AMOLED",     "AMOLEDPurple",   "Ruby",
                                   "Sapphire",        "Emerald"};
// Indexed by HighResolutionEffectMode, so each name's position equals the enum value it stands for
// (LeaveAlone 0, ScaleDown 1, ScaleUp 2).
constexpr const char *kHighResolutionEffects[] = {"LeaveAlone", "ScaleDown", "ScaleUp"};
// The 22 names written to the file for the software filter, by filter number, with "None" at 0 as
// the default. The names the page shows come from getFilterNames() instead; the SoftwareFilter row
// passes those separately, so the file's names and the shown ones may differ.
constexpr const char *kSoftwareFilters[] = {
    "None", "Scanlines", "Simple2x",   "Simple3x", "Simple4x", "SuperEagle", "2xSaI", "Super2xSaI", "EPX",
    "HQ2x", "HQ3x",      "HQ4x",       "2xBRZ",    "3xBRZ",    "4xBRZ",      "5xBRZ", "6xBRZ",      "SharpBilinear4x",
    "NTSC", "NTSCRF",    "NTSCSVideo", "NTSCRGB"};
// Indexed by DisplayMessagesMode. The enum's NoMessages (2) is written as "None".
constexpr const char *kDisplayMessages[] = {"Onscreen", "Inscreen", "None"};
// Indexed by SpeedSync, so the SoundSync entry sits at 2, the value the SpeedSyncMethod feed
// compares against.
constexpr const char *kSpeedSyncMethods[] = {"Timer", "TimerFrameskip", "SoundSync", "Unlimited"};
// As the page lists them, by the core's interpolation number.
constexpr const char *kSoundFilters[] = {"Nearest", "Linear", "Gaussian", "Cubic", "Sinc"};
// Files of earlier versions named the same numbers so ("Linear" was 2).
constexpr const char *kEarlierSoundFilters[] = {"Gaussian", "Nearest", "Linear", "Cubic", "Sinc"};
// The overclock levels as the pages show them, by number.
constexpr const char *kOverclockLevels[] = {"None", "Auto-FastROM", "Low", "High"};
// Indexed by PortConfigurationMode, from OneController at 0 to Multitap at 4.
constexpr const char *kPortConfigurations[] = {"OneController", "TwoControllers", "Mouse", "SuperScope", "Multitap"};
// Indexed by FileLocation and shared by every Files location row; Custom (2) is the case where the
// matching folder key is used.
constexpr const char *kLocations[] = {"ROMDirectory", "ConfigDirectory", "Custom"};
// The only values the DisplayDriver text row allows. Its default "vulkan" is the first entry.
constexpr const char *kDisplayDrivers[] = {"vulkan", "opengl", "qt"};
// The only values the SoundDriver text row allows, with the default "cubeb" first.
constexpr const char *kSoundDrivers[] = {"cubeb", "sdl"};

// Turns a signed setting into an unsigned core value, raising negatives to zero. For example, -3
// gives 0 and 7 gives 7, so a negative value never wraps to a huge unsigned number.
uint32_t NotNegative(int value) { return static_cast<uint32_t>(std::max(value, 0)); }

// A boolean row. Pass rebuilds as true only for a flag whose change needs the display or sound
// driver rebuilt, as UseShader does.
SettingRow Flag(const char *section, const char *key, Page page, bool C::*member, bool fallback,
                void (*feed)(const bool &) = nullptr, bool rebuilds = false)
{
    // The empty braces leave the allowed-names list empty, and no range is given, so a flag row
    // has neither.
    return {section, key, page, SettingField<bool>{member, fallback, feed}, {}, rebuilds};
}

// An integer row with an inclusive range; per the header, a value read outside it is brought to
// the nearest end. Rows like DisplayDevice, PlaybackRate and BufferSize set rebuilds, so changing
// them asks for a driver rebuild.
SettingRow Number(const char *section, const char *key, Page page, int C::*member, int fallback, SettingRange range,
                  void (*feed)(const int &) = nullptr, bool rebuilds = false)
{
    // The names list stays empty, so the file holds the plain number, limited only by the range.
    return {section, key, page, SettingField<int>{member, fallback, feed}, {}, rebuilds, range};
}

// A number the pages show by name (the value is the index), stored as the
// number itself.
SettingRow Levels(const char *section, const char *key, Page page, int C::*member, int fallback,
                  std::span<const char *const> shownNames, void (*feed)(const int &))
{
    // The range runs from 0 to the last index. With the four overclock names this gives {0, 3}, so
    // a stored 7 is brought to 3. shownNames must not be empty, because size() - 1 is computed on
    // an unsigned size.
    SettingRange range = {0, double(shownNames.size() - 1)};
    // shownNames is the last member here and the names list is left empty, so the names only label
    // the page. The file still gets the integer.
    return {section, key, page, SettingField<int>{member, fallback, feed}, {}, false, range, shownNames};
}

// A floating-point row with a range. It never sets rebuilds, so FixedFrameRate and
// DynamicRateLimit do not ask for a driver rebuild.
SettingRow Real(const char *section, const char *key, Page page, double C::*member, double fallback, SettingRange range,
                void (*feed)(const double &) = nullptr)
{
    // Like Flag and Number, this leaves the allowed-names list empty; the range comes after
    // rebuilds in the row's member order.
    return {section, key, page, SettingField<double>{member, fallback, feed}, {}, false, range};
}

// A string row. A non-empty allowed list limits the text to those exact strings (DisplayDriver,
// SoundDriver). Every other text row, such as the folders and netplay host, accepts any string.
SettingRow Text(const char *section, const char *key, Page page, std::string C::*member, const char *fallback,
                bool rebuilds = false, std::span<const char *const> allowed = {})
{
    // The feed is always null, so FeedSettingsToCore never passes any text value to the core. The
    // const char* fallback becomes the field's std::string default.
    return {section, key, page, SettingField<std::string>{member, fallback, nullptr}, allowed, rebuilds};
}

// An integer the file stores by name. Its value is the index into names, so the names array order
// must match the enum or table the member is read as. shownNames can give different labels for the
// page, as SoftwareFilter does.
SettingRow Choice(const char *section, const char *key, Page page, int C::*member, int fallback,
                  std::span<const char *const> names, void (*feed)(const int &) = nullptr,
                  std::span<const char *const> shownNames = {})
{
    // Choice rows set no range and never set rebuilds. The names list alone bounds the value.
    return {section, key, page, SettingField<int>{member, fallback, feed}, names, false, {}, shownNames};
}

// Builds every row in one list. Section and page are independent: SRAMSaveInterval is stored under
// Files but belongs to the General page, and the window sizes belong to AnyPage. Rows are fed to
// the core in this order.
std::vector<SettingRow> MakeRows()
{
    // Each helper returns a fully built SettingRow, so the whole table is a single brace list that
    // becomes the returned vector.
    return {
        Text("Operational", "LastROMFolder", Page::Kept, &C::lastROMFolder, ""),
        Text("Operational", "LastMultiCartFolder", Page::Kept, &C::lastMultiCartFolder, ""),
        Text("Operational", "LastMultiCartSlotA", Page::Kept, &C::lastMultiCartSlotA, ""),
        Text("Operational", "LastMultiCartSlotB", Page::Kept, &C::lastMultiCartSlotB, ""),
        Number("Operational", "MainWindowWidth", Page::AnyPage, &C::mainWindowWidth, 640, {0, 16384}),
        Number("Operational", "MainWindowHeight", Page::AnyPage, &C::mainWindowHeight, 480, {0, 16384}),
        Flag("Operational", "MainWindowMaximized", Page::Kept, &C::mainWindowMaximized, false),
        Number("Operational", "ShaderParametersDialogWidth", Page::Kept, &C::shaderParametersDialogWidth, 0,
               {0, 16384}),
        Number("Operational", "ShaderParametersDialogHeight", Page::Kept, &C::shaderParametersDialogHeight, 0,
               {0, 16384}),
        Number("Operational", "CheatDialogWidth", Page::Kept, &C::cheatDialogWidth, 0, {0, 16384}),
        Number("Operational", "CheatDialogHeight", Page::Kept, &C::cheatDialogHeight, 0, {0, 16384}),

        Flag("General", "FullscreenOnOpen", Page::General, &C::fullscreenOnOpen, false),
        Flag("General", "DisableScreensaver", Page::General, &C::disableScreensaver, true),
        Flag("General", "PauseEmulationWhenUnfocused", Page::General, &C::pauseEmulationWhenUnfocused, true),
        Flag("General", "BackgroundGamepadInput", Page::General, &C::backgroundGamepadInput, false),
        Flag("General", "ConfirmSaveLoad", Page::General, &C::confirmSaveLoad, false),
        Flag("General", "AddToRegistry", Page::General, &C::addToRegistry, false),
        Flag("General", "SaveStateOnClose", Page::General, &C::saveStateOnClose, false),
        Flag("General", "ShowFrameRate", Page::General, &C::showFrameRate, false,
             [](const bool &v) { CoreSettings.DisplayFrameRate = v; }),
        Flag("General", "ShowPing", Page::General, &C::showPing, false,
             [](const bool &v) { CoreSettings.DisplayNetplayStats = v; }),
        Flag("General", "ShowIndicators", Page::General, &C::showIndicators, true,
             [](const bool &v) { CoreSettings.DisplayIndicators = v; }),
        Flag("General", "ShowPressedKeys", Page::General, &C::showPressedKeys, false,
             [](const bool &v) { CoreSettings.DisplayPressedKeys = v; }),
        Flag("General", "ShowTime", Page::General, &C::showTime, false,
             [](const bool &v) { CoreSettings.DisplayTime = v; }),
        Flag("General", "ShowRomInfoOnLoad", Page::General, &C::showRomInfoOnLoad, true),
        Choice("General", "Theme", Page::General, &C::theme, 0, kThemes),

        Text("Display", "DisplayDriver", Page::Display, &C::displayDriver, "vulkan", true, kDisplayDrivers),
        Number("Display", "DisplayDevice", Page::Display, &C::displayDevice, 0, {0, 63}, nullptr, true),
        Flag("Display", "VSync", Page::Display, &C::vsync, true),
        Flag("Display", "ReduceInputLag", Page::Display, &C::reduceInputLag, true),
        Flag("Display", "TripleBuffering", Page::Display, &C::tripleBuffering, false),
        // The OpenGL shader chain's default filtering; the other canvases read the key itself.
        Flag("Display", "BilinearFilter", Page::Display, &C::bilinearFilter, true,
             [](const bool &v) { CoreSettings.BilinearFilter = v; }),
        Flag("Display", "AdjustForVRR", Page::Display, &C::adjustForVRR, false),
        Flag("Display", "UseShader", Page::Display, &C::useShader, false, nullptr, true),
        Text("Display", "Shader", Page::Display, &C::shader, ""),
        Text("Display", "LastShaderFolder", Page::Display, &C::lastShaderFolder, ""),
        Flag("Display", "ScaleImage", Page::Display, &C::scaleImage, true),
        Flag("Display", "MaintainAspectRatio", Page::Display, &C::maintainAspectRatio, true),
        Flag("Display", "UseIntegerScaling", Page::Display, &C::useIntegerScaling, false),
        Number("Display", "AspectRatioNumerator", Page::Display, &C::aspectRatioNumerator, 4, {1, 256}),
        Number("Display", "AspectRatioDenominator", Page::Display, &C::aspectRatioDenominator, 3, {1, 256}),
        Flag("Display", "ShowOverscan", Page::Display, &C::showOverscan, false,
             [](const bool &v) { CoreSettings.ShowOverscan = v; }),
        Flag("Display", "Transparency", Page::Display, &C::transparency, true,
             [](const bool &v) { CoreSettings.Transparency = v; }),
        Choice("Display", "HighResolutionEffect", Page::Display, &C::highResolutionEffect, C::LeaveAlone,
               kHighResolutionEffects),
        Choice("Display", "SoftwareFilter", Page::Display, &C::softwareFilter, 0, kSoftwareFilters, nullptr,
               getFilterNames()),
        Flag("Display", "NTSCScanlines", Page::Display, &C::ntscScanlines, true),
        Choice("Display", "DisplayMessages", Page::Display, &C::displayMessages, C::Onscreen, kDisplayMessages,
               [](const int &v) { CoreSettings.MessagesInImage = v == C::Inscreen; }),
        Number("Display", "OSDSize", Page::Display, &C::osdSize, 24, {8, 256}),

        Text("Sound", "SoundDriver", Page::Sound, &C::soundDriver, "cubeb", true, kSoundDrivers),
        Text("Sound", "SoundDevice", Page::Sound, &C::soundDevice, ""),
        Number("Sound", "PlaybackRate", Page::Sound, &C::playbackRate, 48000, {8000, 192000}, nullptr, true),
        Number("Sound", "BufferSize", Page::Sound, &C::bufferSize, 64, {16, 256}, nullptr, true),
        Flag("Sound", "AdjustInputRateAutomatically", Page::Sound, &C::adjustInputRateAutomatically, false),
        Number("Sound", "InputRate", Page::Sound, &C::inputRate, 32040, {31800, 32200}),
        Flag("Sound", "DynamicRateControl", Page::Sound, &C::dynamicRateControl, false,
             [](const bool &v) { CoreSettings.DynamicRateControl = v; }),
        // In thousandths, truncated.
        Real("Sound", "DynamicRateLimit", Page::Sound, &C::dynamicRateLimit, 0.005, {0, 0.05},
             [](const double &v) { CoreSettings.DynamicRateLimit = static_cast<uint32_t>(std::max(v, 0.0) * 1000); }),
        // Bit 7 is the core's own (a rewind step plays).
        Flag("Sound", "Mute", Page::Sound, &C::mute, false,
             [](const bool &v) { CoreSettings.Mute = static_cast<uint8_t>((CoreSettings.Mute & 0x80) | (v ? 1 : 0)); }),
        Flag("Sound", "MuteAudioDuringAlternateSpeed", Page::Sound, &C::muteAudioDuringAlternateSpeed, false),
        Flag("Sound", "MuteAudioDuringFrameAdvance", Page::Sound, &C::muteAudioDuringFrameAdvance, false),
        Number("Sound", "VolumeRegular", Page::Sound, &C::volumeRegular, 100, {0, 100}),
        Number("Sound", "VolumeTurbo", Page::Sound, &C::volumeTurbo, 100, {0, 100}),

        Choice("Emulation", "SpeedSyncMethod", Page::Emulation, &C::speedSyncMethod, C::Timer, kSpeedSyncMethods,
               [](const int &v) { CoreSettings.SoundSync = v == C::SoundSync; }),
        Real("Emulation", "FixedFrameRate", Page::Emulation, &C::fixedFrameRate, 0.0, {0, 120},
             [](const double &v) { CrvApplyFixedFrameRate(v); }),
        Number("Emulation", "FastForwardSkipFrames", Page::Emulation, &C::fastForwardSkipFrames, 9, {1, 15},
               [](const int &v) { CoreSettings.TurboSkipFrames = NotNegative(v); }),
        Number("Emulation", "FixedFrameSkip", Page::Emulation, &C::fixedFrameSkip, 0, {0, 59},
               [](const int &v) { CoreSettings.SkipFrames = NotNegative(v); }),
        Number("Emulation", "MaxFrameSkip", Page::Emulation, &C::maxFrameSkip, 0, {0, 59}),
        Number("Emulation", "RewindBufferSize", Page::Emulation, &C::rewindBufferSize, 10, {0, 99}),
        Number("Emulation", "RewindFrameInterval", Page::Emulation, &C::rewindFrameInterval, 5, {1, 99}),
        Flag("Emulation", "ApplyCheats", Page::Emulation, &C::applyCheats, false),
        Flag("Emulation", "AVIHighResolution", Page::Emulation, &C::aviHighResolution, false),
        Flag("Emulation", "AllowInvalidVRAMAccess", Page::Emulation, &C::allowInvalidVRAMAccess, false,
             [](const bool &v) { CoreSettings.BlockInvalidVRAMAccess = !v; }),
        Flag("Emulation", "AllowOpposingDpadDirections", Page::Emulation, &C::allowOpposingDpadDirections, false,
             [](const bool &v) { CoreSettings.AllowOpposingDpadDirections = v; }),
        // The table has four rows; a value beyond them takes the nearest.
        Levels("Emulation", "Overclock", Page::Emulation, &C::overclock, 0, kOverclockLevels,
               [](const int &v) { CrvApplyOverclock(std::clamp(v, 0, 3)); }),
        Flag("Emulation", "RemoveSpriteLimit", Page::Emulation, &C::removeSpriteLimit, false,
             [](const bool &v) {
                 // Both directions write a constant, so turning the flag off restores the normal
                 // per-line limit instead of keeping the unlimited value.
                 CoreSettings.MaxSpriteTilesPerLine = v ? kSpriteTilesUnlimited : kSpriteTilesPerLine;
             }),
        Flag("Emulation", "EnableShadowBuffer", Page::Emulation, &C::enableShadowBuffer, false,
             [](const bool &v) { CoreSettings.EnableShadowBuffer = v; }),
        Number("Emulation", "SuperFXClockMultiplier", Page::Emulation, &C::superFXClockMultiplier, 100, {50, 1000},
               [](const int &v) { CoreSettings.SuperFXClockMultiplier = NotNegative(v); }),
        Choice("Emulation", "SoundFilter", Page::Emulation, &C::soundFilter, 2, kSoundFilters,
               [](const int &v) { CoreSettings.InterpolationMethod = static_cast<uint32_t>(v); }),

        Choice("Ports", "PortConfiguration", Page::Controllers, &C::portConfiguration, C::OneController,
               kPortConfigurations),

        Choice("Files", "SRAMLocation", Page::Files, &C::sramLocation, C::ROMDirectory, kLocations),
        Choice("Files", "StateLocation", Page::Files, &C::stateLocation, C::ROMDirectory, kLocations),
        Choice("Files", "CheatLocation", Page::Files, &C::cheatLocation, C::ROMDirectory, kLocations),
        Choice("Files", "PatchLocation", Page::Files, &C::patchLocation, C::ROMDirectory, kLocations),
        Choice("Files", "ExportLocation", Page::Files, &C::exportLocation, C::ROMDirectory, kLocations),
        Choice("Files", "ScreenshotLocation", Page::Files, &C::screenshotLocation, C::ROMDirectory, kLocations),
        Choice("Files", "MovieLocation", Page::Files, &C::movieLocation, C::ROMDirectory, kLocations),
        Choice("Files", "SPCLocation", Page::Files, &C::spcLocation, C::ROMDirectory, kLocations),
        Choice("Files", "SatellaviewLocation", Page::Files, &C::satellaviewLocation, C::ROMDirectory, kLocations),
        Text("Files", "SRAMFolder", Page::Files, &C::sramFolder, ""),
        Text("Files", "StateFolder", Page::Files, &C::stateFolder, ""),
        Text("Files", "CheatFolder", Page::Files, &C::cheatFolder, ""),
        Text("Files", "PatchFolder", Page::Files, &C::patchFolder, ""),
        Text("Files", "ExportFolder", Page::Files, &C::exportFolder, ""),
        Text("Files", "ScreenshotFolder", Page::Files, &C::screenshotFolder, ""),
        // No reset clears it.
        Text("Files", "BiosFolder", Page::Kept, &C::biosFolder, ""),
        Text("Files", "MovieFolder", Page::Files, &C::movieFolder, ""),
        Text("Files", "SPCFolder", Page::Files, &C::spcFolder, ""),
        Text("Files", "SatellaviewFolder", Page::Files, &C::satellaviewFolder, ""),
        Choice("Files", "BiosLocation", Page::Files, &C::biosLocation, C::ConfigDirectory, kLocations),
        Number("Files", "SRAMSaveInterval", Page::General, &C::sramSaveInterval, 30, {0, 1000}),

        Text("Netplay", "LastROM", Page::Everything, &C::netplayLastROM, ""),
        Text("Netplay", "LastHost", Page::Everything, &C::netplayLastHost, ""),
        Text("Netplay", "ListenAddress", Page::Everything, &C::netplayListenAddress, ""),
        Number("Netplay", "LastPort", Page::Everything, &C::netplayLastPort, 6096, {1, 65535}),
        Number("Netplay", "DefaultPort", Page::Everything, &C::netplayDefaultPort, 6096, {1, 65535}),
        Flag("Netplay", "SyncReset", Page::Everything, &C::netplaySyncReset, true),
        Flag("Netplay", "SendROM", Page::Everything, &C::netplaySendROM, false),
        Number("Netplay", "MaxFrameLoss", Page::Everything, &C::netplayMaxFrameLoss, 15, {1, 240},
               [](const int &v) { CrvNetplaySetMaxFrameLoss(v); }),
        Flag("Netplay", "IsServer", Page::Everything, &C::netplayIsServer, false),

        Flag("RetroAchievements", "Enabled", Page::Achievements, &C::achievementsEnabled, true),
        Flag("RetroAchievements", "HardcoreMode", Page::Achievements, &C::hardcoreMode, false),
        Flag("RetroAchievements", "SpectatorMode", Page::Achievements, &C::spectatorMode, false),
        Flag("RetroAchievements", "EncoreMode", Page::Achievements, &C::encoreMode, false),
        Flag("RetroAchievements", "TrackUnofficial", Page::Achievements, &C::trackUnofficial, false),
        Flag("RetroAchievements", "Notifications", Page::Achievements, &C::notifications, true),
        Flag("RetroAchievements", "LeaderboardNotifications", Page::Achievements, &C::leaderboardNotifications, true),
        Flag("RetroAchievements", "LeaderboardTrackers", Page::Achievements, &C::leaderboardTrackers, true),
        Flag("RetroAchievements", "ProgressIndicators", Page::Achievements, &C::progressIndicators, false),
        Flag("RetroAchievements", "ChallengeIndicators", Page::Achievements, &C::challengeIndicators, false),
        Number("RetroAchievements", "NotificationDuration", Page::Achievements, &C::notificationDuration, 5, {1, 30}),
        // Both on-screen displays place their message stack by it.
        Number("RetroAchievements", "NotificationLocation", Page::Achievements, &C::notificationLocation, 0, {0, 3},
               [](const int &v) { CoreSettings.NotificationLocation = static_cast<uint32_t>(std::clamp(v, 0, 3)); }),
        Text("RetroAchievements", "Username", Page::Everything, &C::username, ""),
        Text("RetroAchievements", "ApiToken", Page::Everything, &C::apiToken, ""),
    };
}
}  // namespace

// Exposes the current sound filter names, in which the index is the core's interpolation number,
// for code outside this file.
std::span<const char *const> SoundFilterNames() { return kSoundFilters; }

// The name order used by older files. Looking up the same name in the two lists can give different
// numbers for the first three entries: "Gaussian" is 0 here but 2 in SoundFilterNames(). A reader
// has to know which list a file was written with before turning a name into a number.
std::span<const char *const> EarlierSoundFilterNames() { return kEarlierSoundFilters; }

// Every caller gets a reference to the same table. The spans in its rows point into the static
// constexpr arrays above, so they stay valid for the whole run.
const std::vector<SettingRow> &SettingRows()
{
    // MakeRows runs once, on the first call, and getFilterNames() is evaluated then. A
    // function-local static is initialised exactly once even when several threads call at the same
    // time.
    static const std::vector<SettingRow> rows = MakeRows();
    // The reference stays valid after the call returns, because the vector is static.
    return rows;
}

// Pushes the record's current values into the core's global settings by calling each row's feed.
// Call it again after the record changes; the core does not read the record itself. Values are
// passed on as they are, so any range checks happen only inside feeds such as Overclock's clamp or
// NotNegative.
void FeedSettingsToCore(const EmuConfig &config)
{
    // Rows are visited in table order. The Mute feed keeps bit 7 of CoreSettings.Mute, so feeding
    // it again never clears the core's own bit.
    for (const SettingRow &row : SettingRows())
        std::visit(
            [&config](const auto &field) {
                // Rows built without a feed hold a null pointer and are skipped. For the others,
                // the generic lambda reads the member of the matching type through the
                // pointer-to-member, so each feed gets its own field's type.
                if (field.feed)
                    field.feed(config.*field.member);
            },
            row.field);
}
