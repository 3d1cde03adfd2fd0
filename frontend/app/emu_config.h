// The program's settings: one field per configuration key, read from and
// written to "pellucid-qt.conf" (Qt INI format).
#pragma once
#include <string>

struct EmuConfig {
    enum FileLocation { ROMDirectory = 0, ConfigDirectory = 1, Custom = 2 };
    enum HighResolutionEffectMode { LeaveAlone = 0, ScaleDown = 1, ScaleUp = 2 };
    enum DisplayMessagesMode { Onscreen = 0, Inscreen = 1, NoMessages = 2 };
    enum SpeedSync { Timer = 0, TimerFrameskip = 1, SoundSync = 2, Unlimited = 3 };

    // Run-time only, never stored.
    bool vrrOverridesActive = false;

    // Operational
    std::string lastROMFolder;
    int mainWindowWidth = 0;
    int mainWindowHeight = 0;
    bool mainWindowMaximized = false;

    // General
    bool confirmSaveLoad = false;
    bool saveStateOnClose = false;
    bool showFrameRate = false;
    bool showPing = false;
    bool showIndicators = false;
    bool showPressedKeys = false;
    bool showTime = false;
    bool showRomInfoOnLoad = false;
    int sramSaveInterval = 0;

    // Display
    std::string displayDriver = "vulkan";
    int displayDevice = 0;
    bool enableVSync = true;
    bool reduceInputLag = true;
    bool tripleBuffering = false;
    bool bilinearFilter = true;
    bool useShader = false;
    std::string shaderFile;
    bool scaleImage = true;
    bool maintainAspectRatio = true;
    bool useIntegerScaling = false;
    int aspectRatioNumerator = 4;
    int aspectRatioDenominator = 3;
    int osdSize = 24;
    bool showOverscan = false;
    bool transparency = false;
    int highResolutionEffect = LeaveAlone;
    int displayMessages = Onscreen;

    // Sound
    int playbackRate = 0;
    bool adjustInputRateAutomatically = false;
    int inputRate = 0;
    bool dynamicRateControl = false;
    double dynamicRateLimit = 0;
    bool mute = false;

    // Emulation
    int speedSyncMethod = Timer;
    double fixedFrameRate = 0;
    int fastForwardSkipFrames = 0;
    int fixedFrameSkip = 0;
    int maxFrameSkip = 0;
    int rewindBufferSize = 0;
    int rewindFrameInterval = 0;
    bool applyCheats = false;
    bool allowInvalidVRAMAccess = false;
    bool allowOpposingDpadDirections = false;
    int overclock = 0;
    bool removeSpriteLimit = false;
    bool enableShadowBuffer = false;
    int superFXClockMultiplier = 0;
    int soundFilter = 0;

    // Files: location and folder of each kind of file.
    int sramLocation = ROMDirectory, stateLocation = ROMDirectory, cheatLocation = ROMDirectory;
    int patchLocation = ROMDirectory, screenshotLocation = ROMDirectory, biosLocation = ROMDirectory;
    int movieLocation = ROMDirectory, spcLocation = ROMDirectory, satellaviewLocation = ROMDirectory;
    std::string sramFolder, stateFolder, cheatFolder, patchFolder, screenshotFolder, biosFolder, movieFolder, spcFolder,
        satellaviewFolder;

    // RetroAchievements
    bool achievementsEnabled = false;
    bool hardcoreMode = false;

    // Every section (-1) back to its defaults.
    void setDefaults(int section = -1);
    // Reads the file into the record (keys it lacks keep their values), or
    // writes every key. False when the file cannot be read or written.
    bool config(const std::string &path, bool write);

    static std::string configDirectory();
    static std::string configFilePath();
};
