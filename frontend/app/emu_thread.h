// The thread the core runs on. It services handed-over work between frames
// and runs the installed main-loop function while neither paused nor
// suspended.
#pragma once
#include <QThread>
#include <atomic>
#include <functional>
#include <mutex>

class EmuThread : public QThread {
    Q_OBJECT

public:
    enum Flag : int { PAUSED = 1, SUSPENDED = 2, QUIT = 8 };

    explicit EmuThread(QObject *parent = nullptr) : QThread(parent) {}

    void pause();
    void unpause();
    void setMainLoop(std::function<void()> func);
    void setFlag(int flag) { flags.fetch_or(flag); }
    void clearFlag(int flag) { flags.fetch_and(~flag); }
    bool hasFlag(int flag) const { return (flags.load() & flag) != 0; }

public slots:
    // Runs func on this thread: at once when called here, else queued
    // (between frames, in order) or blocking until it has run.
    void runOnThread(const std::function<void()> &func, bool blocking = false);

protected:
    void run() override;

private:
    std::function<void()> mainLoopFunction;
    std::mutex mainLoopMutex;
    std::atomic<int> flags = 0;
};
