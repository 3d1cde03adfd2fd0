// The emulation thread: the core runs on it, and the rest of the program
// reaches the core only through this object. Its operations marshal
// themselves onto the thread, blocking or queued (between frames, in
// order); it tells the user interface what happened through its signals.
// While paused, held or without a game it blocks on its event loop.
#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "emu_core.h"
#include "frame_pacer.h"
#include "platform/thread_handover.h"

struct EmuConfig;
class FrameSink;

class EmuThread : public QObject {
    Q_OBJECT

public:
    enum Flag : int { PAUSED = 1, SUSPENDED = 2, QUIT = 8 };

    // Keeps the main loop out of the core while it lives, so that the
    // user-interface thread may call the core itself; holds nest. Queued
    // work still runs between the loop's turns. A hold taken before the
    // thread starts, or outliving the thread it was taken on, does nothing.
    class Hold {
    public:
        explicit Hold(EmuThread *thread);
        Hold(Hold &&other) noexcept;
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;
        Hold &operator=(Hold &&) = delete;
        ~Hold();

    private:
        QPointer<EmuThread> thread;
        int generation = -1;
    };

    explicit EmuThread(EmuCore *core, QObject *parent = nullptr);
    ~EmuThread() override;

    // Starts the thread, running `step` over and over while it is neither
    // paused nor held; `step` returns false when there was nothing to run
    // (no game), and the thread then waits for work, but for no longer than
    // `idleMs`, so that `step` can do its idle work.
    void start(std::function<bool()> step, int idleMs);
    // The frame in progress ends first.
    void stop();
    // Both may be asked on any thread (a netplay thread hands work over).
    bool isRunning() const { return context.load() != nullptr; }
    bool isCurrentThread() const
    {
        QThread *running = workerThread.load();
        return running && QThread::currentThread() == running;
    }
    bool hasFlag(int flag) const { return (flags.load() & flag) != 0; }

    // Runs f on the thread and returns its result; at once when called
    // there; nothing (a value-initialised result) when the thread is not
    // running.
    template <typename F>
    std::invoke_result_t<F &> call(F &&f);
    // Blocking on the running thread, else at once: nothing else reaches
    // the core then.
    template <typename F>
    std::invoke_result_t<F &> callOrRun(F &&f);
    // Queues f to run on the thread between frames, in order.
    template <typename F>
    void post(F &&f);

    [[nodiscard]] Hold hold() { return Hold(this); }
    void pause();
    void unpause();
    // The core's own pause flag (EmuCore::setPaused), set on the thread.
    void setCorePaused(bool paused);

    // The frame road: the canvas the thread shows frames on (none drops
    // them), set between frames; how many have arrived and at what rate.
    void setFrameSink(FrameSink *sink);
    // On the thread, before a frame at the console's `rate` is emulated:
    // true when it is late and is to be skipped, as the settings ask.
    bool skipLateFrame(double rate);
    // On the thread, for every frame to be shown: shown, then paced to its
    // due time, as the settings ask.
    void showFrame(const uint16_t *pixels, int width, int height, int bytesPerLine, double rate);
    // On the thread, before each emulated frame: the canvas's step.
    void prepareFrame();
    FramePacer &framePacer() { return pacer; }
    int framesShown() const { return shownFrames.load(); }
    double frameRate() const { return lastFrameRate.load(); }

    // Operations on the core, each on the thread. The settings go to the
    // core and become the thread's own copy of the configuration.
    void updateSettings(const EmuConfig &config);
    // Only the thread's copy, queued: for a setting nothing else applies.
    void publishSettings(const EmuConfig &config);
    bool saveStateSlot(int slot);
    bool loadStateSlot(int slot);
    bool saveStateFile(const std::string &path);
    bool loadStateFile(const std::string &path);
    void loadUndoState();
    void reset();
    void powerCycle();
    bool takeScreenshot();
    // One emulated frame while paused; `advancing` is set meanwhile.
    void advanceFrame(std::atomic<bool> &advancing);
    void showMessage(const std::string &text);
    void showSlotMessage(int slot);
    void processButtonEvents();
    void reportButton(uint32_t id, bool pressed);
    void runCommand(InputCommand command, bool pressed);
    // The sound chip's channel mask, which the core's own toggles change
    // too; both at once when the thread does not run.
    uint32_t soundChannelMask();
    void setSoundChannelEnabled(int channel, bool enabled);
    void saveUndoState();
    void movePointer(int dx, int dy);
    void placePointer(int x, int y);
    void restoreCheats(const std::vector<EmuCore::CheatEntry> &entries, bool enabled);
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

signals:
    void pausedChanged(bool paused);
    // A frame reached the display, at the console's rate `rate`.
    void frameShown(double rate);
    void coreError(const QString &text);
    // The loop has nothing to run and waits for work.
    void waiting();

private:
    void run(const std::function<bool()> &step, int idleMs);
    void setFlag(int flag) { flags.fetch_or(flag); }
    void clearFlag(int flag) { flags.fetch_and(~flag); }
    void setPausedFlag(bool paused);
    template <typename F>
    void invoke(F &&f, bool blocking);

    void takeSettings(const EmuConfig &config);

    EmuCore *core;
    // The emulation thread's copy of the configuration (SettingsHere).
    EmuConfig settings;
    bool hasSettings = false;
    FrameSink *frameSink = nullptr;
    FramePacer pacer;
    std::atomic<int> shownFrames = 0;
    std::atomic<double> lastFrameRate = 0;
    std::unique_ptr<QThread> worker;
    std::atomic<QThread *> workerThread = nullptr;
    std::atomic<QObject *> context = nullptr;
    std::atomic<int> flags = 0;
    int holds = 0;
    int generation = 0;
};

template <typename F>
void EmuThread::invoke(F &&f, bool blocking)
{
    if (!blocking) {
        QMetaObject::invokeMethod(context.load(), HandedOver<std::decay_t<F>>(std::forward<F>(f)),
                                  Qt::QueuedConnection);
        return;
    }
    // The caller waits until f has run; what f did is then its own.
    char returned = 0;
    QMetaObject::invokeMethod(context.load(), HandedOver([&f, &returned] {
                                  f();
                                  HandOver(&returned);
                              }),
                              Qt::BlockingQueuedConnection);
    TakeOver(&returned);
}

template <typename F>
std::invoke_result_t<F &> EmuThread::call(F &&f)
{
    using Result = std::invoke_result_t<F &>;
    if (!isRunning()) {
        if constexpr (std::is_void_v<Result>)
            return;
        else
            return Result{};
    }
    if (isCurrentThread())
        return f();
    if constexpr (std::is_void_v<Result>) {
        invoke([&f] { f(); }, true);
    } else {
        Result result{};
        invoke([&f, &result] { result = f(); }, true);
        return result;
    }
}

template <typename F>
std::invoke_result_t<F &> EmuThread::callOrRun(F &&f)
{
    if (!isRunning())
        return f();
    return call(std::forward<F>(f));
}

template <typename F>
void EmuThread::post(F &&f)
{
    if (!isRunning())
        return;
    if (isCurrentThread()) {
        f();
        return;
    }
    invoke(std::forward<F>(f), false);
}
