#include "emu_config.h"

#include <QSettings>
#include <QString>
#include <QStringList>
#include <initializer_list>

#include "platform/folders.h"

namespace {
// Reads or writes each key through one call, so that both directions name a
// key once and treat it alike.
class KeyWalker {
public:
    KeyWalker(QSettings &settings, bool write) : s(settings), writing(write) {}

    void section(const char *name) { s.beginGroup(name); }
    void end() { s.endGroup(); }

    void value(const char *key, bool &v)
    {
        if (writing)
            s.setValue(key, v);
        else if (s.contains(key))
            v = s.value(key).toBool();
    }
    void value(const char *key, int &v)
    {
        if (writing)
            s.setValue(key, v);
        else if (s.contains(key))
            v = s.value(key).toInt();
    }
    void value(const char *key, double &v)
    {
        if (writing)
            s.setValue(key, v);
        else if (s.contains(key))
            v = s.value(key).toDouble();
    }
    void value(const char *key, std::string &v)
    {
        if (writing)
            s.setValue(key, QString::fromStdString(v));
        else if (s.contains(key))
            v = s.value(key).toString().toStdString();
    }
    // Stored by name; read back without regard to case.
    void value(const char *key, int &v, std::initializer_list<const char *> names)
    {
        QStringList list;
        for (const char *n : names)
            list << n;
        if (writing) {
            if (v >= 0 && v < list.size())
                s.setValue(key, list[v]);
            return;
        }
        if (!s.contains(key))
            return;
        QString text = s.value(key).toString().toLower();
        for (int i = 0; i < list.size(); i++)
            if (list[i].toLower() == text) {
                v = i;
                return;
            }
    }

private:
    QSettings &s;
    bool writing;
};

const std::initializer_list<const char *> kLocations = {"ROMDirectory", "ConfigDirectory", "Custom"};
}  // namespace

void EmuConfig::setDefaults(int)
{
    std::string keptLastROMFolder = lastROMFolder, keptBiosFolder = biosFolder;
    bool keptMaximized = mainWindowMaximized;
    *this = EmuConfig();
    lastROMFolder = keptLastROMFolder;
    biosFolder = keptBiosFolder;
    mainWindowMaximized = keptMaximized;

    mainWindowWidth = 640;
    mainWindowHeight = 480;
    showIndicators = true;
    showRomInfoOnLoad = true;
    sramSaveInterval = 30;
    transparency = true;
    playbackRate = 48000;
    inputRate = 32040;
    dynamicRateLimit = 0.005;
    fastForwardSkipFrames = 9;
    rewindBufferSize = 10;
    rewindFrameInterval = 5;
    superFXClockMultiplier = 100;
    soundFilter = 2;
    biosLocation = ConfigDirectory;
    achievementsEnabled = true;
}

bool EmuConfig::config(const std::string &path, bool write)
{
    QSettings settings(QString::fromStdString(path), QSettings::IniFormat);
    KeyWalker k(settings, write);

    k.section("Operational");
    k.value("LastROMFolder", lastROMFolder);
    k.value("MainWindowWidth", mainWindowWidth);
    k.value("MainWindowHeight", mainWindowHeight);
    k.value("MainWindowMaximized", mainWindowMaximized);
    k.end();

    k.section("General");
    k.value("ConfirmSaveLoad", confirmSaveLoad);
    k.value("SaveStateOnClose", saveStateOnClose);
    k.value("ShowFrameRate", showFrameRate);
    k.value("ShowPing", showPing);
    k.value("ShowIndicators", showIndicators);
    k.value("ShowPressedKeys", showPressedKeys);
    k.value("ShowTime", showTime);
    k.value("ShowRomInfoOnLoad", showRomInfoOnLoad);
    k.end();

    k.section("Display");
    k.value("DisplayDriver", displayDriver);
    k.value("DisplayDevice", displayDevice);
    k.value("VSync", enableVSync);
    k.value("ReduceInputLag", reduceInputLag);
    k.value("TripleBuffering", tripleBuffering);
    k.value("BilinearFilter", bilinearFilter);
    k.value("UseShader", useShader);
    k.value("Shader", shaderFile);
    k.value("ScaleImage", scaleImage);
    k.value("MaintainAspectRatio", maintainAspectRatio);
    k.value("UseIntegerScaling", useIntegerScaling);
    k.value("AspectRatioNumerator", aspectRatioNumerator);
    k.value("AspectRatioDenominator", aspectRatioDenominator);
    k.value("ShowOverscan", showOverscan);
    k.value("Transparency", transparency);
    k.value("HighResolutionEffect", highResolutionEffect, {"LeaveAlone", "ScaleDown", "ScaleUp"});
    k.value("DisplayMessages", displayMessages, {"Onscreen", "Inscreen", "None"});
    k.value("OSDSize", osdSize);
    k.end();

    k.section("Sound");
    k.value("PlaybackRate", playbackRate);
    k.value("AdjustInputRateAutomatically", adjustInputRateAutomatically);
    k.value("InputRate", inputRate);
    k.value("DynamicRateControl", dynamicRateControl);
    k.value("DynamicRateLimit", dynamicRateLimit);
    k.value("Mute", mute);
    k.end();

    k.section("Emulation");
    k.value("SpeedSyncMethod", speedSyncMethod, {"Timer", "TimerFrameskip", "SoundSync", "Unlimited"});
    k.value("FixedFrameRate", fixedFrameRate);
    k.value("FastForwardSkipFrames", fastForwardSkipFrames);
    k.value("FixedFrameSkip", fixedFrameSkip);
    k.value("MaxFrameSkip", maxFrameSkip);
    k.value("RewindBufferSize", rewindBufferSize);
    k.value("RewindFrameInterval", rewindFrameInterval);
    k.value("ApplyCheats", applyCheats);
    k.value("AllowInvalidVRAMAccess", allowInvalidVRAMAccess);
    k.value("AllowOpposingDpadDirections", allowOpposingDpadDirections);
    k.value("Overclock", overclock);
    k.value("RemoveSpriteLimit", removeSpriteLimit);
    k.value("EnableShadowBuffer", enableShadowBuffer);
    k.value("SuperFXClockMultiplier", superFXClockMultiplier);
    k.value("SoundFilter", soundFilter, {"Gaussian", "Nearest", "Linear", "Cubic", "Sinc"});
    k.end();

    k.section("Files");
    k.value("SRAMLocation", sramLocation, kLocations);
    k.value("SRAMFolder", sramFolder);
    k.value("StateLocation", stateLocation, kLocations);
    k.value("StateFolder", stateFolder);
    k.value("CheatLocation", cheatLocation, kLocations);
    k.value("CheatFolder", cheatFolder);
    k.value("PatchLocation", patchLocation, kLocations);
    k.value("PatchFolder", patchFolder);
    k.value("ScreenshotLocation", screenshotLocation, kLocations);
    k.value("ScreenshotFolder", screenshotFolder);
    k.value("BiosLocation", biosLocation, kLocations);
    k.value("BiosFolder", biosFolder);
    k.value("MovieLocation", movieLocation, kLocations);
    k.value("MovieFolder", movieFolder);
    k.value("SPCLocation", spcLocation, kLocations);
    k.value("SPCFolder", spcFolder);
    k.value("SatellaviewLocation", satellaviewLocation, kLocations);
    k.value("SatellaviewFolder", satellaviewFolder);
    k.value("SRAMSaveInterval", sramSaveInterval);
    k.end();

    k.section("RetroAchievements");
    k.value("Enabled", achievementsEnabled);
    k.value("HardcoreMode", hardcoreMode);
    k.end();

    if (write)
        settings.sync();
    return settings.status() == QSettings::NoError;
}

std::string EmuConfig::configDirectory() { return platform::ConfigDirectory(); }

std::string EmuConfig::configFilePath() { return configDirectory() + "/" + platform::kConfigFileName; }
