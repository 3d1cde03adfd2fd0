// The object that owns the program: the Qt application, the configuration,
// the main window and the emulation thread; it reaches the core through the
// bridge and hands all core work to the emulation thread.
#pragma once
#include <QApplication>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emu_config.h"

class AVIWriter;
class CrvSoundDriver;
class EmuCore;
class EmuMainWindow;
class EmuThread;

class EmuApplication {
public:
    EmuApplication();
    ~EmuApplication();
    EmuApplication(const EmuApplication &) = delete;
    EmuApplication &operator=(const EmuApplication &) = delete;

    // Emulation thread and hand-off
    void startThread();
    void stopThread();
    void suspendThread();
    void unsuspendThread();
    void pause();
    void unpause();
    bool isPaused() const { return pauseCount != 0; }
    // Runs func on the emulation thread, waiting for it when blocking; not
    // at all when there is no thread.
    void runOnThread(const std::function<void()> &func, bool blocking);

    // Game operations
    void startGame();
    bool loadROM(const std::string &path);
    bool loadMultiCart(const std::string &pathA, const std::string &pathB);
    void closeGame();
    void updateSettings();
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
    void consumeSamples(int16_t *values, int count);

    // The input rate that matches a display refreshing at `hz`.
    static int automaticInputRate(double hz);

    std::unique_ptr<QApplication> qtApplication;
    std::unique_ptr<EmuConfig> config;
    std::unique_ptr<EmuMainWindow> window;
    std::unique_ptr<CrvSoundDriver> soundDriver;
    std::unique_ptr<EmuThread> emuThread;
    std::unique_ptr<AVIWriter> aviWriter;
    EmuCore *core = nullptr;
    int saveSlot = 0;
    int pauseCount = 0;
    int suspendCount = 0;
    bool controllersSwapped = false;
    std::atomic<bool> frameAdvancing = false;

private:
    void mainLoopStep();
    bool confirmSlot(int slot, bool saving);
    void reportAviStop();
};

// Scales each value by volume / 100, truncated and clamped; 100 leaves the
// block as it is.
void ApplyVolume(int16_t *values, int count, int volume);

// The live application object, or null.
EmuApplication *getApplication();

QString iconPrefix();
QStringList romNameFilters();
QString romFileDialogFilter();
std::vector<std::string> romExtensionsForRegistry();
