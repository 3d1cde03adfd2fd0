// The one bridge between the program and the emulation core: folders, the
// frame and sound roads, the game-active flag, rewind, the sound-channel
// mask, the achievements glue, and the core's game files and cheats. Every
// member that touches the core runs on the emulation thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "achievements/achievements_manager.h"
#include "emu_config.h"
#include "input/emu_binding.h"
#include "host/input.h"

class EmuCore {
public:
    using FrameCallback = std::function<void(const uint16_t *pixels, int width, int height, int pitch, double rate)>;
    using SampleConsumer = std::function<void(int16_t *samples, int count)>;
    // (enabled, name, canonical codes)
    using CheatEntry = std::tuple<bool, std::string, std::string>;
    // address, current value, previous value
    struct SearchCandidate {
        uint32_t address;
        uint32_t value;
        uint32_t previous;
    };

    // The bridge, created (and the core initialised) on first use.
    static EmuCore *get();

    void initialize();
    void deinitialize();

    // Lifetime and folders
    static void setDirectory(int location, std::string &member, const std::string &folder,
                             const std::string &configFolder, const char *subfolder);
    std::string resolveDirectory(int kind);
    std::string movieDirectory();
    void updateSettings(const EmuConfig &config);
    // Whether the canvas shown draws an overlay of its own: without one,
    // messages meant for it are drawn into the picture.
    void setCanvasDrawsOverlay(bool draws);

    // Main loop step and frame road
    // What becomes of a frame the skip counts would draw, decided at the
    // V-blank before it, before it is rendered: shown; rendered only for
    // the recording (late, but the recording takes every frame); or not
    // rendered at all (late).
    enum class FramePlan { Show, RecordOnly, Skip };
    void mainLoop();
    bool finishFrame(uint16_t *pixels, int width, int height);
    void paceFrame();
    // The console's frame rate: 50 for PAL, else NTSC's.
    static double frameRate();
    void samplesAvailable();
    void setPaused(bool paused);
    bool isAlternateSpeed() const;
    void adjustSoundRate(int free, int size);
    void emptySampleRings();
    void achievementsIdle();
    void achievementsLoadGame();
    void achievementsUnloadGame();
    void achievementsLogin(const std::string &user, const std::string &password);
    void achievementsLogout();

    // Hooks
    void toggleSoundChannel(int channel);
    void setSoundChannelEnabled(int channel, bool enabled);
    static void autoSaveSRAM();

    // Game files
    // A refused file leaves the running game as it was, and running.
    bool loadROM(const std::string &path);
    bool loadMultiCart(const std::string &pathA, const std::string &pathB);
    std::string stateSlotFilename(int slot);
    bool isStateSlotUsed(int slot);
    bool loadStateSlot(int slot);
    bool saveStateSlot(int slot);
    bool loadStateFile(const std::string &path);
    bool saveStateFile(const std::string &path);
    // The state before a load, which the undo brings back: written before
    // every load, whichever way it is asked for.
    void saveUndoState();
    bool loadUndoState();
    bool loadOopsState();
    std::string resumeStateFilename();
    bool hasResumeState();
    bool readStateThumbnail(int slot, std::vector<uint16_t> &pixels, int &width, int &height);
    void reset();
    void powerCycle();
    bool hasBatteryRAM() const;
    bool saveSRAM();
    // The battery save written as the window closes; false with the reason
    // (the file and the system's words) when it could not be written.
    bool saveBatteryOnQuit(std::string &failure);
    // The text of the last error message posted, kept for whoever must show
    // it before the window that would have shown it is gone.
    void noteError(const std::string &text);
    std::string takeLastError();
    bool canSaveMemoryPack() const;
    bool saveMemoryPack();
    bool takeScreenshot();
    bool dumpSPC();
    bool startMovieRecording(const std::string &path);
    bool startMoviePlayback(const std::string &path);
    void stopMovie();
    bool isMovieActive();
    std::string romInformation();
    void showMessage(const std::string &text);
    // While paused, messages stamped into the frozen picture age by the
    // clock; the picture is stamped again when one leaves.
    void agePausedMessages();
    bool isHardcore() const;
    void leaveHardcore();

    // Controller ports, the pointer's bindings and the button queue
    void updateBindings(const EmuConfig &config);
    static bool isCoreCommand(const std::string &name);
    // The core command of every controller, mouse and Super Scope row of
    // the binding tables, with the row's bindings, in the order the binding
    // map takes them.
    static void forEachInputCommand(const EmuConfig &config,
                                    const std::function<void(const EmuConfig::Slots &, InputCommand)> &add);
    // On the user-interface thread; the emulation thread runs the queue in
    // arrival order with processButtonEvents.
    void queueButtonEvent(InputCommand command, bool pressed);
    void processButtonEvents();
    // Runs a bound command for a press or a release, on the emulation thread.
    static void runCommand(InputCommand command, bool pressed);
    // Puts the emulated pointer at (x, y), each wrapped to 16 bits.
    void placePointer(int x, int y);
    // The frontend's own ids for the mouse-driven devices: the pointer,
    // then its buttons from 1.
    static constexpr uint32_t kPointerId = 0x0F000000;

    // Cheats
    std::vector<CheatEntry> cheatList();
    void restoreCheats(const std::vector<CheatEntry> &entries, bool cheatsOn);
    void setCheatsEnabled(bool on);
    bool cheatsEnabled() const;
    bool addCheat(const std::string &name, const std::string &code);
    int modifyCheat(int index, const std::string &name, const std::string &code);
    void disableAllCheats();
    std::string validateCheatCode(const std::string &code);
    // "" when the cheat file reader would take the code text as it stands.
    static std::string cheatCodeProblem(const std::string &code);
    // The game's cheat file, when it is kept unread and so not saved.
    bool cheatFileKept(std::string &path, std::string &reason);
    int importCheatsFromDatabase(const std::string &path);
    std::vector<SearchCandidate> searchCheats(int comparison, int size, int kind, uint32_t value, bool isSigned);

    // Netplay: starting, joining and leaving a session, and the joypad
    // words moved in and out of the core around each netplay frame.
    bool netplayConnect(const std::string &host, int port);
    // `address`: the one local IPv4 address to listen on; empty for all.
    bool netplayStartServer(int port, const std::string &address = {});
    void netplayDisconnect();
    std::string netplayErrorText();
    bool connectToServer(const std::string &host, int port);
    // Joining in steps, for a caller that must not wait: begun (false when
    // refused at once), asked until settled, then completed (the machine
    // starts afresh) or abandoned.
    enum class ConnectState { Pending, Connected, Failed };
    bool beginConnect(const std::string &host, int port);
    ConnectState connectState();
    void completeConnect();
    void abandonConnect();
    void setConnectTimedOut();
    // True when the frame must be skipped: the server's joypads are late.
    bool syncNetplayJoypads();
    void restoreLocalJoypads();
    void pollNetplayInput();
    // The main loop's netplay messages: warnings and players who joined.
    void showNetplayMessages();
    // Ends every netplay thread quietly (at shut-down).
    void endNetplay();
    // Where the files of a server's ROM image go: a folder of our own.
    std::string netplayImageFolder();

    std::string configFolder;
    std::string sramFolder;
    std::string stateFolder;
    std::string cheatFolder;
    std::string patchFolder;
    std::string screenshotFolder;
    std::string biosFolder;
    std::string movieFolder;
    std::string spcFolder;
    std::string satellaviewFolder;
    int highResolutionEffect = EmuConfig::LeaveAlone;
    // The software filter the frame callback runs (an index of filterTable).
    int softwareFilter = 0;
    bool ntscScanlines = false;
    int displayMessages = EmuConfig::Onscreen;
    bool canvasDrawsOverlay = false;
    int rewindBufferSize = 0;
    int rewindFrameInterval = 5;
    bool rewinding = false;
    bool rewindSetupPending = true;
    uint32_t soundChannelMask = 255;
    FrameCallback frameCallback;
    // How another thread (a netplay one) has work run where the core runs,
    // between frames, and waits for it; set by the application.
    std::function<void(const std::function<void()> &work)> runOnEmulationThread;
    // The netplay server's ROM image replaced the game (on a netplay thread).
    std::function<void()> netplayImageLoaded;
    // Asked with the console's frame rate; none shows every frame.
    std::function<FramePlan(double rate)> planFrame;
    // False while the frame being handed out is for the recording alone.
    bool frameToShow = true;
    SampleConsumer sampleConsumer;
    // Read on the user-interface thread.
    std::atomic<bool> gameActive = false;
    std::unique_ptr<AchievementsManager> achievements;
    bool achievementsEnabled = true;
    bool tokenLoginTried = false;
    bool tokenLoginPending = false;
    // The emulated pointer, moved on the emulation thread.
    int16_t pointerX = 0;
    int16_t pointerY = 0;
    std::vector<std::pair<InputCommand, bool>> buttonEvents;
    std::mutex buttonMutex;
    std::atomic<bool> buttonEventsPending = false;
    uint32_t localJoypads[8] = {};
    uint32_t netplayJoypads[8] = {};
    std::string lastNetplayMessage;
    bool announcedPlayers[8] = {};
    // Whether the last loaded file had a plausible cartridge header; one
    // without is run but kept out of the recent files.
    bool lastLoadLooksLikeCartridge = true;
    // What was said of such a file, for the window to show; else empty.
    std::string lastLoadWarning;
    // 20 ms checks while a connection is set up (tests shorten them).
    int netplayConnectChecks = 750;

private:
    EmuCore();
    void applySoundChannelMask();
    void finishPendingLogin();

    bool netplayPadsLoaded = false;
    // The CPU's flags before a connection reset the machine.
    uint32_t connectFlags = 0;
    std::mutex errorMutex;
    std::string lastError;
    uint32_t sramSaveInterval = 0;
    int lastFrameHeight = 0;
    std::vector<int16_t> mixBuffer;
};

// Installs the bridge's functions in the core's hook record.
void InstallCoreHooks();
// The same for netplay's own hook record.
void InstallNetplayHooks();
