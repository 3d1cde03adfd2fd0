// The object that owns the program: the Qt application, the configuration,
// the main window and the emulation thread; it reaches the core through the
// bridge and hands all core work to the emulation thread.
#pragma once
#include <QApplication>
#include <QObject>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "achievements/achievements_manager.h"
#include "emu_config.h"
#include "emu_core.h"
#include "emu_thread.h"
#include "host/input.h"

class AVIWriter;
class CrvSoundDriver;
class EmuCore;
class EmuJoystickManager;
class FilterState;
class QTimer;
class UnlockSound;

class EmuApplication : public QObject {
    Q_OBJECT

public:
    EmuApplication();
    ~EmuApplication();
    EmuApplication(const EmuApplication &) = delete;
    EmuApplication &operator=(const EmuApplication &) = delete;

    // Emulation thread: started and stopped, held out of the core while the
    // user-interface thread calls it, and the counted pause.
    void startThread();
    void stopThread();
    [[nodiscard]] EmuThread::Hold holdThread() { return emuThread->hold(); }
    void pause();
    void unpause();
    bool isPaused() const { return pauseCount != 0; }

    // Game operations
    void startGame();
    bool loadROM(const std::string &path);
    bool loadMultiCart(const std::string &pathA, const std::string &pathB);
    void closeGame();
    void updateSettings();
    // Hands the emulation thread a copy of the configuration, for a change
    // that nothing else applies (the canvas reads it as it draws).
    void publishSettings();
    bool saveState(int slot);
    bool loadState(int slot);
    bool saveState(const std::string &path);
    bool loadState(const std::string &path);
    void loadUndoState();
    bool loadOopsState();
    void reset();
    void powerCycle();
    void advanceFrame();
    bool takeScreenshot();
    bool saveSRAM();
    bool saveMemoryPack();
    bool canSaveMemoryPack() const;
    bool dumpSPC();
    bool startMovieRecording(const std::string &path);
    bool startMoviePlayback(const std::string &path);
    void stopMovie();
    bool isMovieActive() const;
    std::string romInformation() const;
    bool isGameActive() const;
    std::string romFolder() const;
    std::string stateDirectory() const;
    std::string movieDirectory() const;
    bool startAviRecording(const std::string &path);
    void stopAviRecording();
    bool isAviRecording() const;

    // Sound: the driver the settings name, opened afresh; and the consumer
    // of each mixed block (values may be changed in place).
    void restartAudio();
    // A sound device plays the game's sound (not only the silent output).
    bool soundOutputOpen() const { return soundDriver && !soundSilent; }
    void consumeSamples(int16_t *values, int count);

    // Binding map and input dispatch
    void updateBindings();
    void reportBinding(const EmuBinding &binding, bool pressed);
    void handleBinding(const std::string &name, bool pressed);
    bool isBound(const EmuBinding &binding) const;
    void reportPointer(int dx, int dy);
    void reportAbsolutePointer(int x, int y);
    void reportMouseButton(int button, bool pressed);
    void startPollTimer();
    void pollJoysticks();
    void restoreSwappedControllers();

    // Cheats and cheat search
    std::vector<EmuCore::CheatEntry> cheatList();
    void restoreCheats(const std::vector<EmuCore::CheatEntry> &entries, bool enabled);
    bool addCheat(const std::string &description, const std::string &code);
    int modifyCheat(int index, const std::string &description, const std::string &code);
    std::string validateCheatCode(const std::string &code);
    std::string cheatCodeProblem(const std::string &code);
    bool cheatFileKept(std::string &path, std::string &reason);
    int importCheatsFromDatabase(const std::string &path);
    void enableCheat(int index);
    void disableCheat(int index);
    void deleteCheat(int index);
    void deleteAllCheats();
    void disableAllCheats();
    void setCheatsEnabled(bool enabled);
    bool cheatsEnabled();
    void resetCheatSearch();
    std::vector<EmuCore::SearchCandidate> searchCheats(int comparison, int size, int kind, uint32_t value,
                                                       bool isSigned);

    // Netplay
    bool netplayConnect(const std::string &host, int port);
    // Joining without holding up the user interface: begun (false when
    // refused at once), then polled until it is no longer pending (a silent
    // server times out as netplayConnect's does); cancelling abandons it.
    // The emulation thread stays held meanwhile.
    bool netplayBeginConnect(const std::string &host, int port);
    EmuCore::ConnectState netplayPollConnect();
    void netplayCancelConnect();
    bool netplayConnecting() const { return connectAttempt.has_value(); }
    // `address`: the one local IPv4 address to listen on; empty for all.
    bool netplayStartServer(int port, const std::string &address = {});
    void netplayDisconnect();
    // What the status bar says of the session: empty without one.
    QString netplayStatusText() const;
    std::string netplayErrorText() const;
    bool isNetplayActive() const;
    bool isNetplayServer() const;
    void netplayResyncClients();
    void netplaySendRomToClients();
    void setNetplaySendRomOnConnect(bool enabled);
    void setNetplaySyncUsingReset(bool enabled);
    void setNetplayMaxFramesBehind(int frames);

    // Achievements
    void achievementsLogin(const std::string &user, const std::string &password);
    void achievementsLogout();
    void achievementsLoadGame();
    void achievementsIdle();
    bool achievementsLoginPending() const;
    bool achievementsLoggedIn() const;
    AchievementsUserInfo achievementsUserInfo() const;
    std::string achievementsLoginError() const;
    bool achievementsGameLoaded() const;
    AchievementsGameInfo achievementsGameSummary() const;
    std::vector<AchievementEntry> achievementsList() const;

    // Reads the settings file over the defaults. What it ignored, brought
    // into range or could not read is told once (on the standard error
    // stream, and in the main window's status bar once there is one); a
    // file that needed mending is written sound at once.
    void readConfig();
    // Settings are written a moment after they change, several changes in a
    // row giving one write, so that a crash loses no more than that moment.
    void configChanged();
    // Writes the settings now when they differ from what was last written
    // (a controller swap is left out); false when the write failed, which
    // is told once for each new reason.
    bool writeConfig();
    // Shows what was kept for the main window, once it is up.
    void showConfigNotices();
    // What the settings file had to say, not yet shown in a window.
    std::vector<std::string> configNotices;
    // Where the settings are written (empty: the usual file), and the wait.
    std::string configPath;
    int configWriteDelayMs = 500;

    // The input rate that matches a display refreshing at `hz`.
    static int automaticInputRate(double hz);

    std::unique_ptr<QApplication> qtApplication;
    std::unique_ptr<EmuConfig> config;
    std::unique_ptr<EmuJoystickManager> joystickManager;
    // The program's top-level window; what only it can do is asked for
    // through the signals below.
    std::unique_ptr<QWidget> window;
    std::unique_ptr<CrvSoundDriver> soundDriver;
    std::unique_ptr<AVIWriter> aviWriter;
    // Mixed into the game's sound when an achievement unlocks.
    std::unique_ptr<UnlockSound> unlockSound;
    // The software filters' buffers; used by the frame callback only.
    std::unique_ptr<FilterState> filterState;
    EmuCore *core = nullptr;
    // Exists as long as the application does; runs between startThread
    // and stopThread.
    std::unique_ptr<EmuThread> emuThread;
    int saveSlot = 0;
    int pauseCount = 0;
    bool controllersSwapped = false;
    struct BindingEntry {
        std::string name;
        bool uiHandled;
        // What the core runs for it, parsed once when the map is built; its
        // marks keep the last pressed state.
        InputCommand command;
    };
    // Binding hash to what it does: the one map every input is looked up in.
    std::map<uint32_t, BindingEntry> bindingMap;
    std::unique_ptr<QTimer> pollTimer;
    std::unique_ptr<QTimer> configWriteTimer;
    // What the file holds now, as far as this program wrote it.
    std::unique_ptr<EmuConfig> writtenConfig;
    // Armed by a binding panel: takes the next press instead of dispatch.
    std::function<void(const EmuBinding &)> bindingCaptureCallback;
    bool captureSkipsModifierKeys = false;
    std::function<void()> joysticksChangedCallback;
    std::atomic<bool> frameAdvancing = false;
    // The last slot save or load was declined at its confirmation question
    // (both give false; only a failure is worth a warning).
    bool slotQuestionDeclined = false;
    // A connection attempt in progress: the hold it keeps, where it goes
    // and when it gives up.
    struct ConnectAttempt {
        EmuThread::Hold hold;
        std::string host;
        int port;
        std::chrono::steady_clock::time_point deadline;
    };
    std::optional<ConnectAttempt> connectAttempt;
    // The session this program runs, watched while it lasts: a session
    // that ends by itself (the server gone, a refused ROM image) is told.
    struct NetplaySession {
        bool server;
        std::string address;
        int port;
    };
    std::optional<NetplaySession> netplaySession;
    std::unique_ptr<QTimer> netplayWatchTimer;

signals:
    void openFileRequested();
    void fullscreenToggleRequested();
    void pauseToggleRequested();
    void frameAdvanceRequested();
    void mouseGrabToggleRequested();
    void cheatsEditorRequested();
    void cheatSearchRequested();
    // Another game has loaded, or a netplay server's image replaced the
    // game (the cheat dialogs close).
    void gameChanging();
    // The global cheats switch was set (it may have stayed as it was).
    void cheatsSwitched();
    // The bindings were rebuilt (a mouse port takes the mouse).
    void bindingsChanged();
    // A netplay session began, changed or ended (the status bar's text).
    void netplayStatusChanged(const QString &text);

private:
    bool mainLoopStep();
    // What every game load does first: false without a core.
    bool beginLoad();
    // What a load that succeeded does to the game before it.
    void leavePreviousGame();
    // The ".resume" state of the game just loaded, when the settings ask.
    void resumeIfAsked();
    bool openSoundDriver(std::unique_ptr<CrvSoundDriver> driver);
    void reportNoSound();
    // Lines added to the status bar's text, where they can be read.
    void showInStatusBar(const QStringList &lines);
    bool noSoundReported = false;
    bool soundSilent = false;
    void tellAboutConfig(const std::string &text);
    // The last reason a write failed, told once.
    std::string configWriteProblem;
    bool confirmSlot(int slot, bool saving);
    void reportAviStop();
    void handleGameBinding(const std::string &name, bool pressed);
    void swapControllers1and2();
    void changeSpeed(bool faster);
    void showMessage(const std::string &text);
    void beginNetplaySession(bool server, const std::string &address, int port);
    void endNetplaySession();
    void watchNetplay();
    QString shownNetplayStatus;
};

// Scales each value by volume / 100, truncated and clamped; 100 leaves the
// block as it is.
void ApplyVolume(int16_t *values, int count, int volume);

// The live application object, or null.
EmuApplication *getApplication();

QStringList romNameFilters();
QString romFileDialogFilter();
std::vector<std::string> romExtensionsForRegistry();
