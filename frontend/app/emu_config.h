// The program's settings record: one field per configuration key, the
// controller, mouse, Super Scope and shortcut binding tables, and the
// run-time values saved while the variable-refresh overrides are on. Read
// from and written to "pellucid-qt.conf" (Qt INI format).
#pragma once
#include <array>
#include <string>
#include <vector>

#include "input/emu_binding.h"

// The 18 controller buttons, 5 Super Scope inputs and 65 shortcuts, in
// table order.
extern const char *const snesButtonNames[18];
extern const char *const superscopeButtonNames[5];
const char *const *shortcutNames();
constexpr int kShortcutCount = 65;

struct EmuConfig {
    enum FileLocation { ROMDirectory = 0, ConfigDirectory = 1, Custom = 2 };
    enum HighResolutionEffectMode { LeaveAlone = 0, ScaleDown = 1, ScaleUp = 2 };
    enum DisplayMessagesMode { Onscreen = 0, Inscreen = 1, NoMessages = 2 };
    enum SpeedSync { Timer = 0, TimerFrameskip = 1, SoundSync = 2, Unlimited = 3 };
    enum PortConfigurationMode { OneController = 0, TwoControllers = 1, Mouse = 2, SuperScope = 3, Multitap = 4 };

    static constexpr int kControllers = 5;
    static constexpr int kControllerButtons = 18;
    static constexpr int kSlots = 4;
    // List counts beyond this are taken as damaged, not as a list to grow to.
    static constexpr int kMaxListEntries = 256;

    using Slots = std::array<EmuBinding, kSlots>;

    // Run-time only, never stored.
    bool vrrOverridesActive = false;
    int savedInputRate = 0;
    double savedFixedFrameRate = 0;
    int savedSpeedSyncMethod = 0;
    bool savedVSync = false;

    // Operational
    std::string lastROMFolder, lastMultiCartFolder, lastMultiCartSlotA, lastMultiCartSlotB;
    int mainWindowWidth = 0;
    int mainWindowHeight = 0;
    bool mainWindowMaximized = false;
    int cheatDialogWidth = 0, cheatDialogHeight = 0;
    int shaderParametersDialogWidth = 0, shaderParametersDialogHeight = 0;
    std::vector<std::string> recentlyUsed;
    std::vector<std::string> libraryFolder;

    // General
    bool fullscreenOnOpen = false;
    bool disableScreensaver = false;
    bool pauseEmulationWhenUnfocused = false;
    bool backgroundGamepadInput = false;
    bool confirmSaveLoad = false;
    bool addToRegistry = false;
    bool saveStateOnClose = false;
    int theme = 0;
    bool showFrameRate = false;
    bool showPing = false;
    bool showIndicators = false;
    bool showPressedKeys = false;
    bool showTime = false;
    bool showRomInfoOnLoad = false;

    // Display
    std::string displayDriver;
    int displayDevice = 0;
    bool vsync = false;
    bool bilinearFilter = false;
    bool reduceInputLag = false;
    bool tripleBuffering = false;
    bool adjustForVRR = false;
    bool useShader = false;
    std::string shader;
    std::string lastShaderFolder;
    bool scaleImage = false;
    bool maintainAspectRatio = false;
    bool useIntegerScaling = false;
    int aspectRatioNumerator = 0;
    int aspectRatioDenominator = 0;
    bool showOverscan = false;
    bool transparency = false;
    int highResolutionEffect = LeaveAlone;
    int softwareFilter = 0;
    bool ntscScanlines = false;
    int displayMessages = Onscreen;
    int osdSize = 0;

    // Sound
    std::string soundDriver;
    std::string soundDevice;
    int playbackRate = 0;
    int bufferSize = 0;
    bool adjustInputRateAutomatically = false;
    int inputRate = 0;
    bool dynamicRateControl = false;
    double dynamicRateLimit = 0;
    bool mute = false;
    bool muteAudioDuringAlternateSpeed = false;
    bool muteAudioDuringFrameAdvance = false;
    int volumeRegular = 0;
    int volumeTurbo = 0;

    // Emulation
    int speedSyncMethod = Timer;
    double fixedFrameRate = 0;
    int fastForwardSkipFrames = 0;
    int fixedFrameSkip = 0;
    int maxFrameSkip = 0;
    int rewindBufferSize = 0;
    int rewindFrameInterval = 0;
    bool applyCheats = false;
    bool aviHighResolution = false;
    bool allowInvalidVRAMAccess = false;
    bool allowOpposingDpadDirections = false;
    int overclock = 0;
    bool removeSpriteLimit = false;
    bool enableShadowBuffer = false;
    int superFXClockMultiplier = 0;
    int soundFilter = 0;

    // Files: where each kind of file goes, and its folder for Custom.
    int sramLocation = ROMDirectory, stateLocation = ROMDirectory, cheatLocation = ROMDirectory;
    int patchLocation = ROMDirectory, exportLocation = ROMDirectory, screenshotLocation = ROMDirectory;
    int biosLocation = ROMDirectory, movieLocation = ROMDirectory, spcLocation = ROMDirectory;
    int satellaviewLocation = ROMDirectory;
    std::string sramFolder, stateFolder, cheatFolder, patchFolder, exportFolder, screenshotFolder, biosFolder,
        movieFolder, spcFolder, satellaviewFolder;
    int sramSaveInterval = 0;

    // Ports
    int portConfiguration = OneController;

    // Netplay
    std::string netplayLastROM, netplayLastHost;
    // The address a server listens on: empty for every local address.
    std::string netplayListenAddress;
    int netplayLastPort = 0;
    int netplayDefaultPort = 0;
    bool netplaySyncReset = false;
    bool netplaySendROM = false;
    int netplayMaxFrameLoss = 0;
    bool netplayIsServer = false;

    // RetroAchievements
    bool achievementsEnabled = false;
    bool hardcoreMode = false;
    bool spectatorMode = false;
    bool encoreMode = false;
    bool trackUnofficial = false;
    bool notifications = false;
    bool leaderboardNotifications = false;
    bool leaderboardTrackers = false;
    bool progressIndicators = false;
    bool challengeIndicators = false;
    int notificationDuration = 0;
    int notificationLocation = 0;
    std::string username;
    // Kept enciphered as the achievements login made it.
    std::string apiToken;

    // Binding tables
    std::array<std::array<Slots, kControllerButtons>, kControllers> controllerBindings;
    std::array<Slots, 2> mouseBindings;
    std::array<Slots, 5> superscopeBindings;
    std::array<Slots, kShortcutCount> shortcutBindings;

    // Resets one section (the settings window's panel number), every one
    // for -1; true when a value that needs the display or the sound driver
    // rebuilt was changed.
    bool setDefaults(int section = -1);
    // What reading or writing the file met, in words for the user.
    struct FileReport {
        // Keys read that were ignored or brought into range, with the reason.
        std::vector<std::string> adjusted;
        // What kept the file from being read or written whole; empty when
        // nothing did.
        std::string problem;
        // Where a damaged file was kept aside; empty when none was.
        std::string damagedCopy;
    };
    // Reads the file into the record (keys it lacks keep their values; a
    // value its page does not allow is brought to the nearest one it does),
    // or writes every key; the written file replaces the old one whole.
    // False when the file could not be read or written whole. A file that
    // exists but cannot be read is never written over.
    bool config(const std::string &path, bool write, FileReport *report = nullptr);
    void setVrrOverrides(bool enable);

    bool operator==(const EmuConfig &) const = default;

    static std::string configDirectory();
    static std::string configFilePath();
    static const char *const *defaultShortcutKeys();

private:
    void setDefaultControllerBindings();
    void setDefaultShortcutBindings();
};
