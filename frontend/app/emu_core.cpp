// The bridge's lifetime, its folders and the push of settings to the core.
#include "emu_core.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "achievements/api_token_store.h"
#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "emu_config.h"
#include "emu_config_schema.h"
#include "host/cartridge.h"
#include "host/cheats.h"
#include "host/input.h"
#include "host/machine.h"
#include "host/netplay.h"
#include "host/sound.h"
#include "host/states.h"
#include "host/video.h"
#include "paused_messages.h"

namespace {
// C-style hook: user is the EmuCore pointer registered with CrvSetSampleReadyHook in initialize.
void OnSamplesReady(void *user) { static_cast<EmuCore *>(user)->samplesAvailable(); }
}  // namespace

// The first call constructs the bridge, which runs initialize; later calls return the same
// pointer.
EmuCore *EmuCore::get()
{
    // Created on the user-interface thread before any other thread exists.
    static EmuCore *core = new EmuCore();
    return core;
}

EmuCore::EmuCore() { initialize(); }

// Brings the core up in a fixed sequence: default settings and CPU flags, the hooks, memory, sound
// output and buffers, the sample hook, graphics, input mappings and cheats. Rewind values are set
// to match the member defaults, and no game is active afterwards.
void EmuCore::initialize()
{
    CrvSetDefaultCoreSettings();
    CrvSetCPUFlags(0);
    rewindBufferSize = 0;
    rewindFrameInterval = 5;
    InstallCoreHooks();
    CrvInitMemory();
    CrvPrepareAPUOutput();
    CrvInitSoundBuffers(0);
    // this is the user value OnSamplesReady casts back.
    CrvSetSampleReadyHook(&OnSamplesReady, this);
    CrvInitGraphics();
    CrvClearInputMappings();
    CrvResumeCheats();
    achievements = std::make_unique<AchievementsManager>();
    gameActive = false;
}

// Netplay threads are ended first. Battery RAM is written only when a game is running.
// Achievements are destroyed before graphics and sound output are shut down.
void EmuCore::deinitialize()
{
    endNetplay();
    if (gameActive)
        CrvAutoSaveSRAM();
    achievements.reset();
    CrvFreeGraphics();
    CrvShutDownAPUOutput();
}

// location 0 gives an empty folder, which resolveDirectory then replaces with its fallbacks.
// Location 1 gives the named subfolder of configFolder, for example "/cfg" and "sram" give
// "/cfg/sram". Any other number gives the user's own folder.
void EmuCore::setDirectory(int location, std::string &member, const std::string &folder,
                           const std::string &configFolder, const char *subfolder)
{
    if (location == 0)
        member.clear();
    else if (location == 1)
        member = configFolder + "/" + subfolder;
    else
        member = folder;
}

// A kind without a case, like an empty folder, falls through to the fallbacks. The order is the
// netplay image folder, then the ROM's folder, then the working directory, then an empty string.
std::string EmuCore::resolveDirectory(int kind)
{
    std::string folder;
    switch (kind) {
    case DirConfig: folder = configFolder; break;
    case DirSRAM: folder = sramFolder; break;
    case DirSnapshot: folder = stateFolder; break;
    case DirScreenshot: folder = screenshotFolder; break;
    case DirSPC: folder = spcFolder; break;
    case DirCheat: folder = cheatFolder; break;
    case DirPatch: folder = patchFolder; break;
    case DirBIOS: folder = biosFolder; break;
    case DirSatellaview: folder = satellaviewFolder; break;
    default: break;
    }
    // The error_code overloads keep filesystem failures from throwing. A folder that could not be
    // created is still returned.
    std::error_code ec;
    if (!folder.empty()) {
        // An existing folder is used as it is: its permissions are the
        // user's business.
        if (!std::filesystem::exists(folder, ec))
            std::filesystem::create_directories(folder, ec);
        return folder;
    }
    // A server's ROM image has no folder of ours: its files go to one.
    if (CrvNetplayServerImageLoaded())
        return netplayImageFolder();
    const std::string &rom = CrvGamePath();
    if (rom.empty())
        return {};
    // The trailing slash is kept: "/games/a.sfc" gives "/games/". A path without a slash gives an
    // empty parent, so the working directory is used instead.
    size_t slash = rom.rfind('/');
    std::string parent = slash == std::string::npos ? std::string() : rom.substr(0, slash + 1);
    if (!parent.empty() && std::filesystem::is_directory(parent, ec))
        return parent;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    return ec ? std::string() : cwd.string();
}

// An empty movie folder means the core's ROM-folder resolution.
std::string EmuCore::movieDirectory() { return movieFolder.empty() ? CrvResolveDirectory(DirROM) : movieFolder; }

void EmuCore::agePausedMessages()
{
    // Does nothing unless a game is running, paused, and drawing its messages into the picture.
    if (!gameActive || !CoreSettings.Paused || !CoreSettings.MessagesInImage)
        return;
    // An overlay canvas ages the same queue: a message it took away still
    // has to leave the picture.
    ageOnScreenMessagesNow();
    // A count unlike the stamped one means a message left, so the frozen picture is drawn again.
    if (CrvInfoMessages().size() != CrvStampedMessageCount())
        CrvRedrawPausedFrame();
}

// Inscreen always draws into the picture. Onscreen draws into it only when the canvas has no
// overlay of its own. Any other mode never draws into the picture.
void EmuCore::setCanvasDrawsOverlay(bool draws)
{
    canvasDrawsOverlay = draws;
    CoreSettings.MessagesInImage =
        displayMessages == EmuConfig::Inscreen || (displayMessages == EmuConfig::Onscreen && !canvasDrawsOverlay);
}

void EmuCore::updateSettings(const EmuConfig &config)
{
    // A running game is loaded into or removed from achievements only when the switch actually
    // changes.
    if (config.achievementsEnabled != achievementsEnabled) {
        achievementsEnabled = config.achievementsEnabled;
        if (gameActive) {
            if (achievementsEnabled)
                achievements->loadGame(CrvGameImage(), CrvGameImageSize());
            else
                achievements->unloadGame();
        }
    }
    // The one login of the process from the stored token.
    if (!tokenLoginTried) {
        // Set before any check, so a later push never retries the login, even one that turns
        // achievements on.
        tokenLoginTried = true;
        if (achievementsEnabled && !config.username.empty() && !config.apiToken.empty()) {
            std::string token = decryptApiToken(config.username, config.apiToken);
            if (!token.empty()) {
                achievements->loginWithToken(config.username, token);
                tokenLoginPending = true;
            }
        }
    }

    // Hardcore is never on during netplay, whether as a client (the NetPlay flag) or as the
    // server.
    bool wantHardcore = config.hardcoreMode && !CrvLoadFlag(CoreSettings.NetPlay) && !CoreSettings.NetPlayServer;
    if (wantHardcore != achievements->isHardcore()) {
        achievements->setHardcore(wantHardcore);
        if (achievements->takeResetRequest()) {
            CrvHardReset();
            if (achievementsEnabled)
                achievements->reset();
        }
    }
    // After the hardcore switch, so that cheats never run in hardcore mode,
    // not even until the next push.
    setCheatsEnabled(config.applyCheats);

    achievements->setSpectatorMode(config.spectatorMode);
    achievements->setEncoreMode(config.encoreMode);
    achievements->setTrackUnofficial(config.trackUnofficial);
    achievements->setNotifications(config.notifications);
    achievements->setLeaderboardNotifications(config.leaderboardNotifications);
    achievements->setLeaderboardTrackers(config.leaderboardTrackers);
    achievements->setProgressIndicators(config.progressIndicators);
    achievements->setChallengeIndicators(config.challengeIndicators);
    achievements->setNotificationDuration(config.notificationDuration);

    CrvNetplayServerSetOptions(config.netplaySendROM, config.netplaySyncReset);

    // Negative intervals become 0. The countdown is restarted only on a change, so pushes that
    // change nothing leave it running.
    if (static_cast<uint32_t>(std::max(config.sramSaveInterval, 0)) != sramSaveInterval) {
        sramSaveInterval = static_cast<uint32_t>(std::max(config.sramSaveInterval, 0));
        CrvRestartSRAMSaveCountdown();
    }
    CoreSettings.SRAMSaveInterval = sramSaveInterval;

    // Every setting the core takes by itself comes from its schema row; what
    // needs other settings or the bridge's state is below.
    FeedSettingsToCore(config);
    // Stored after FeedSettingsToCore; the call below then recomputes MessagesInImage with the
    // canvas state unchanged.
    displayMessages = config.displayMessages;
    setCanvasDrawsOverlay(canvasDrawsOverlay);

    // Negative rates become 0. The sound rate is readjusted only when either rate differs from the
    // core's.
    uint32_t playback = static_cast<uint32_t>(std::max(config.playbackRate, 0));
    uint32_t input = static_cast<uint32_t>(std::max(config.inputRate, 0));
    if (playback != CoreSettings.SoundPlaybackRate || input != CoreSettings.SoundInputRate) {
        CoreSettings.SoundPlaybackRate = playback;
        CoreSettings.SoundInputRate = input;
        // Half the buffer free: a rate factor of exactly 1.
        CrvAdjustSoundRate(1, 2);
    }

    // Rewind is set up only with a game running. rewindSetupPending starts true, so the first push
    // with a game sets it up even when the size has not changed. The size is in MiB: 10 gives
    // 10485760 bytes.
    if (gameActive && (rewindSetupPending || config.rewindBufferSize != rewindBufferSize)) {
        CrvSetUpRewind(static_cast<uint64_t>(std::max(config.rewindBufferSize, 0)) * 1048576);
        rewindSetupPending = false;
    }
    rewindBufferSize = config.rewindBufferSize;
    // Intervals below 2 become 1; for example 0 or -3 gives 1, and 2 stays 2.
    rewindFrameInterval = config.rewindFrameInterval < 2 ? 1 : config.rewindFrameInterval;

    highResolutionEffect = config.highResolutionEffect;
    softwareFilter = config.softwareFilter;
    ntscScanlines = config.ntscScanlines;

    // Refreshed before the setDirectory calls, which build "location 1" paths from it.
    configFolder = EmuConfig::configDirectory();
    setDirectory(config.sramLocation, sramFolder, config.sramFolder, configFolder, "sram");
    setDirectory(config.stateLocation, stateFolder, config.stateFolder, configFolder, "state");
    setDirectory(config.cheatLocation, cheatFolder, config.cheatFolder, configFolder, "cheat");
    setDirectory(config.patchLocation, patchFolder, config.patchFolder, configFolder, "patch");
    setDirectory(config.screenshotLocation, screenshotFolder, config.screenshotFolder, configFolder, "screenshots");
    setDirectory(config.biosLocation, biosFolder, config.biosFolder, configFolder, "bios");
    setDirectory(config.movieLocation, movieFolder, config.movieFolder, configFolder, "movies");
    setDirectory(config.spcLocation, spcFolder, config.spcFolder, configFolder, "spc");
    setDirectory(config.satellaviewLocation, satellaviewFolder, config.satellaviewFolder, configFolder, "satellaview");
}
