// Reading and writing the configuration file: every key is named once and
// goes through the accessor of its kind, in both directions.
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "emu_config.h"
#include "platform/folders.h"

namespace {
using Names = std::initializer_list<const char *>;

// The 22 colour themes, one name per row of the theme table.
const Names kThemes = {"System",       "Light",       "DarkBlue",       "DarkPurple",  "DarkGreen",       "DarkRed",
                       "DarkTeal",     "DarkOrange",  "DarkFusionGray", "GreyMatter",  "UntouchedLagoon", "BabyPastel",
                       "PizzaTime",    "NimbusLight", "ScarletDevil",   "VioletAngel", "CobaltSky",       "AMOLED",
                       "AMOLEDPurple", "Ruby",        "Sapphire",       "Emerald"};
const Names kHighResolutionEffects = {"LeaveAlone", "ScaleDown", "ScaleUp"};
const Names kSoftwareFilters = {"None",  "Scanlines",  "Simple2x",   "Simple3x", "Simple4x", "SuperEagle",
                                "2xSaI", "Super2xSaI", "EPX",        "HQ2x",     "HQ3x",     "HQ4x",
                                "2xBRZ", "3xBRZ",      "4xBRZ",      "5xBRZ",    "6xBRZ",    "SharpBilinear4x",
                                "NTSC",  "NTSCRF",     "NTSCSVideo", "NTSCRGB"};
const Names kDisplayMessages = {"Onscreen", "Inscreen", "None"};
const Names kSpeedSyncMethods = {"Timer", "TimerFrameskip", "SoundSync", "Unlimited"};
const Names kSoundFilters = {"Gaussian", "Nearest", "Linear", "Cubic", "Sinc"};
const Names kPortConfigurations = {"OneController", "TwoControllers", "Mouse", "SuperScope", "Multitap"};
const Names kLocations = {"ROMDirectory", "ConfigDirectory", "Custom"};

class KeyWalker {
public:
    KeyWalker(QSettings &settings, bool write) : s(settings), writing(write) {}

    void section(const char *name) { s.beginGroup(name); }
    void end() { s.endGroup(); }

    void value(const QString &key, bool &v)
    {
        if (writing)
            s.setValue(key, v);
        else if (s.contains(key))
            v = s.value(key).toBool();
    }
    void value(const QString &key, int &v)
    {
        if (writing)
            s.setValue(key, v);
        else if (s.contains(key))
            v = s.value(key).toInt();
    }
    void value(const QString &key, double &v)
    {
        if (writing)
            s.setValue(key, v);
        else if (s.contains(key))
            v = s.value(key).toDouble();
    }
    void value(const QString &key, std::string &v)
    {
        if (writing)
            s.setValue(key, QString::fromStdString(v));
        else if (s.contains(key))
            v = s.value(key).toString().toStdString();
    }
    // Stored by name, read back without regard to case; a value outside the
    // list is written as the default's name.
    void value(const QString &key, int &v, Names names, int defaultIndex)
    {
        int count = int(names.size());
        if (writing) {
            int index = v >= 0 && v < count ? v : defaultIndex;
            s.setValue(key, QString(names.begin()[index]));
            return;
        }
        if (!s.contains(key))
            return;
        QString text = s.value(key).toString().toLower();
        for (int i = 0; i < count; i++)
            if (QString(names.begin()[i]).toLower() == text) {
                v = i;
                return;
            }
    }
    void value(const QString &key, EmuBinding &v)
    {
        if (writing) {
            s.setValue(key, QString::fromStdString(v.toConfigString()));
        } else if (s.contains(key)) {
            std::string text = s.value(key).toString().toStdString();
            v = EmuBinding::fromConfigString(text);
        }
    }
    void list(const QString &stem, std::vector<std::string> &entries)
    {
        int count = int(entries.size());
        value(stem + "Entries", count);
        if (!writing)
            entries.resize(std::clamp(count, 0, EmuConfig::kMaxListEntries));
        for (size_t i = 0; i < entries.size(); i++)
            value(stem + QString::number(i), entries[i]);
    }
    void slotKeys(const QString &stem, EmuConfig::Slots &bindings)
    {
        for (int i = 0; i < EmuConfig::kSlots; i++)
            value(stem + QString::number(i), bindings[i]);
    }

private:
    QSettings &s;
    bool writing;
};

// The file is written whole beside the old one and then put in its place,
// private to the user: it holds the achievements login.
class PrivateReplacement {
public:
    explicit PrivateReplacement(const QString &path) : target(path), temp(path + ".XXXXXX")
    {
        temp.setAutoRemove(true);
        if (!temp.open())
            return;
        // Keys this program does not name stay in the file.
        QFile old(target);
        if (old.open(QIODevice::ReadOnly))
            temp.write(old.readAll());
        temp.close();
        ready = temp.error() == QFileDevice::NoError;
    }
    bool isReady() const { return ready; }
    QString path() const { return temp.fileName(); }
    bool commit()
    {
        QFile::setPermissions(temp.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
            return false;
        temp.setAutoRemove(false);
        return true;
    }

private:
    QString target;
    QTemporaryFile temp;
    bool ready = false;
};
}  // namespace

static void WalkKeys(EmuConfig &c, KeyWalker &k)
{
    k.section("Operational");
    k.value("LastROMFolder", c.lastROMFolder);
    k.value("LastMultiCartFolder", c.lastMultiCartFolder);
    k.value("LastMultiCartSlotA", c.lastMultiCartSlotA);
    k.value("LastMultiCartSlotB", c.lastMultiCartSlotB);
    k.value("MainWindowWidth", c.mainWindowWidth);
    k.value("MainWindowHeight", c.mainWindowHeight);
    k.value("MainWindowMaximized", c.mainWindowMaximized);
    k.value("ShaderParametersDialogWidth", c.shaderParametersDialogWidth);
    k.value("ShaderParametersDialogHeight", c.shaderParametersDialogHeight);
    k.value("CheatDialogWidth", c.cheatDialogWidth);
    k.value("CheatDialogHeight", c.cheatDialogHeight);
    k.list("RecentlyUsed", c.recentlyUsed);
    k.list("LibraryFolder", c.libraryFolder);
    k.end();

    k.section("General");
    k.value("FullscreenOnOpen", c.fullscreenOnOpen);
    k.value("DisableScreensaver", c.disableScreensaver);
    k.value("PauseEmulationWhenUnfocused", c.pauseEmulationWhenUnfocused);
    k.value("BackgroundGamepadInput", c.backgroundGamepadInput);
    k.value("ConfirmSaveLoad", c.confirmSaveLoad);
    k.value("AddToRegistry", c.addToRegistry);
    k.value("SaveStateOnClose", c.saveStateOnClose);
    k.value("ShowFrameRate", c.showFrameRate);
    k.value("ShowPing", c.showPing);
    k.value("ShowIndicators", c.showIndicators);
    k.value("ShowPressedKeys", c.showPressedKeys);
    k.value("ShowTime", c.showTime);
    k.value("ShowRomInfoOnLoad", c.showRomInfoOnLoad);
    k.value("Theme", c.theme, kThemes, 0);
    k.end();

    k.section("Display");
    k.value("DisplayDriver", c.displayDriver);
    k.value("DisplayDevice", c.displayDevice);
    k.value("VSync", c.vsync);
    k.value("ReduceInputLag", c.reduceInputLag);
    k.value("TripleBuffering", c.tripleBuffering);
    k.value("BilinearFilter", c.bilinearFilter);
    k.value("AdjustForVRR", c.adjustForVRR);
    k.value("UseShader", c.useShader);
    k.value("Shader", c.shader);
    k.value("LastShaderFolder", c.lastShaderFolder);
    k.value("ScaleImage", c.scaleImage);
    k.value("MaintainAspectRatio", c.maintainAspectRatio);
    k.value("UseIntegerScaling", c.useIntegerScaling);
    k.value("AspectRatioNumerator", c.aspectRatioNumerator);
    k.value("AspectRatioDenominator", c.aspectRatioDenominator);
    k.value("ShowOverscan", c.showOverscan);
    k.value("Transparency", c.transparency);
    k.value("HighResolutionEffect", c.highResolutionEffect, kHighResolutionEffects, 0);
    k.value("SoftwareFilter", c.softwareFilter, kSoftwareFilters, 0);
    k.value("NTSCScanlines", c.ntscScanlines);
    k.value("DisplayMessages", c.displayMessages, kDisplayMessages, 0);
    k.value("OSDSize", c.osdSize);
    k.end();

    k.section("Sound");
    k.value("SoundDriver", c.soundDriver);
    k.value("SoundDevice", c.soundDevice);
    k.value("PlaybackRate", c.playbackRate);
    k.value("BufferSize", c.bufferSize);
    k.value("AdjustInputRateAutomatically", c.adjustInputRateAutomatically);
    k.value("InputRate", c.inputRate);
    k.value("DynamicRateControl", c.dynamicRateControl);
    k.value("DynamicRateLimit", c.dynamicRateLimit);
    k.value("Mute", c.mute);
    k.value("MuteAudioDuringAlternateSpeed", c.muteAudioDuringAlternateSpeed);
    k.value("MuteAudioDuringFrameAdvance", c.muteAudioDuringFrameAdvance);
    k.value("VolumeRegular", c.volumeRegular);
    k.value("VolumeTurbo", c.volumeTurbo);
    k.end();

    k.section("Emulation");
    k.value("SpeedSyncMethod", c.speedSyncMethod, kSpeedSyncMethods, 0);
    k.value("FixedFrameRate", c.fixedFrameRate);
    k.value("FastForwardSkipFrames", c.fastForwardSkipFrames);
    k.value("FixedFrameSkip", c.fixedFrameSkip);
    k.value("MaxFrameSkip", c.maxFrameSkip);
    k.value("RewindBufferSize", c.rewindBufferSize);
    k.value("RewindFrameInterval", c.rewindFrameInterval);
    k.value("ApplyCheats", c.applyCheats);
    k.value("AVIHighResolution", c.aviHighResolution);
    k.value("AllowInvalidVRAMAccess", c.allowInvalidVRAMAccess);
    k.value("AllowOpposingDpadDirections", c.allowOpposingDpadDirections);
    k.value("Overclock", c.overclock);
    k.value("RemoveSpriteLimit", c.removeSpriteLimit);
    k.value("EnableShadowBuffer", c.enableShadowBuffer);
    k.value("SuperFXClockMultiplier", c.superFXClockMultiplier);
    k.value("SoundFilter", c.soundFilter, kSoundFilters, 2);
    k.end();

    k.section("Ports");
    k.value("PortConfiguration", c.portConfiguration, kPortConfigurations, 0);
    k.end();

    for (int controller = 0; controller < EmuConfig::kControllers; controller++) {
        k.section(("Controller_" + std::to_string(controller)).c_str());
        for (int button = 0; button < EmuConfig::kControllerButtons; button++)
            k.slotKeys(snesButtonNames[button], c.controllerBindings[controller][button]);
        k.end();
    }
    k.section("MouseButtons");
    k.slotKeys("ClickL", c.mouseBindings[0]);
    k.slotKeys("ClickR", c.mouseBindings[1]);
    k.end();
    k.section("SuperscopeButtons");
    for (int input = 0; input < 5; input++)
        k.slotKeys(superscopeButtonNames[input], c.superscopeBindings[input]);
    k.end();
    k.section("Shortcuts");
    for (int i = 0; i < kShortcutCount; i++)
        k.slotKeys(shortcutNames()[i], c.shortcutBindings[i]);
    k.end();

    k.section("Files");
    k.value("SRAMLocation", c.sramLocation, kLocations, 0);
    k.value("StateLocation", c.stateLocation, kLocations, 0);
    k.value("CheatLocation", c.cheatLocation, kLocations, 0);
    k.value("PatchLocation", c.patchLocation, kLocations, 0);
    k.value("ExportLocation", c.exportLocation, kLocations, 0);
    k.value("ScreenshotLocation", c.screenshotLocation, kLocations, 0);
    k.value("MovieLocation", c.movieLocation, kLocations, 0);
    k.value("SPCLocation", c.spcLocation, kLocations, 0);
    k.value("SatellaviewLocation", c.satellaviewLocation, kLocations, 0);
    k.value("SRAMFolder", c.sramFolder);
    k.value("StateFolder", c.stateFolder);
    k.value("CheatFolder", c.cheatFolder);
    k.value("PatchFolder", c.patchFolder);
    k.value("ExportFolder", c.exportFolder);
    k.value("ScreenshotFolder", c.screenshotFolder);
    k.value("BiosFolder", c.biosFolder);
    k.value("MovieFolder", c.movieFolder);
    k.value("SPCFolder", c.spcFolder);
    k.value("SatellaviewFolder", c.satellaviewFolder);
    k.value("BiosLocation", c.biosLocation, kLocations, 1);
    k.value("SRAMSaveInterval", c.sramSaveInterval);
    k.end();

    k.section("Netplay");
    k.value("LastROM", c.netplayLastROM);
    k.value("LastHost", c.netplayLastHost);
    k.value("LastPort", c.netplayLastPort);
    k.value("DefaultPort", c.netplayDefaultPort);
    k.value("SyncReset", c.netplaySyncReset);
    k.value("SendROM", c.netplaySendROM);
    k.value("MaxFrameLoss", c.netplayMaxFrameLoss);
    k.value("IsServer", c.netplayIsServer);
    k.end();

    k.section("RetroAchievements");
    k.value("Enabled", c.achievementsEnabled);
    k.value("HardcoreMode", c.hardcoreMode);
    k.value("SpectatorMode", c.spectatorMode);
    k.value("EncoreMode", c.encoreMode);
    k.value("TrackUnofficial", c.trackUnofficial);
    k.value("Notifications", c.notifications);
    k.value("LeaderboardNotifications", c.leaderboardNotifications);
    k.value("LeaderboardTrackers", c.leaderboardTrackers);
    k.value("ProgressIndicators", c.progressIndicators);
    k.value("ChallengeIndicators", c.challengeIndicators);
    k.value("NotificationDuration", c.notificationDuration);
    k.value("NotificationLocation", c.notificationLocation);
    k.value("Username", c.username);
    k.value("ApiToken", c.apiToken);
    k.end();
}

bool EmuConfig::config(const std::string &path, bool write)
{
    QString target = QString::fromStdString(path);
    if (!write) {
        QSettings settings(target, QSettings::IniFormat);
        KeyWalker k(settings, false);
        WalkKeys(*this, k);
        return settings.status() == QSettings::NoError;
    }

    PrivateReplacement replacement(target);
    if (!replacement.isReady())
        return false;
    {
        QSettings settings(replacement.path(), QSettings::IniFormat);
        KeyWalker k(settings, true);
        WalkKeys(*this, k);
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return false;
    }
    return replacement.commit();
}

std::string EmuConfig::configDirectory() { return platform::ConfigDirectory(); }

std::string EmuConfig::configFilePath() { return configDirectory() + "/" + platform::kConfigFileName; }
