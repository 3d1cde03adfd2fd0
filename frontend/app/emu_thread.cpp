#include "emu_thread.h"

#include <QEventLoop>
#include <QMetaObject>

void EmuThread::runOnThread(const std::function<void()> &func, bool blocking)
{
    if (QThread::currentThread() == this) {
        func();
        return;
    }
    QMetaObject::invokeMethod(this, "runOnThread", blocking ? Qt::BlockingQueuedConnection : Qt::QueuedConnection,
                              Q_ARG(std::function<void()>, func), Q_ARG(bool, blocking));
}

void EmuThread::pause()
{
    runOnThread([this] { setFlag(PAUSED); }, true);
}

void EmuThread::unpause()
{
    runOnThread([this] { clearFlag(PAUSED); }, true);
}

void EmuThread::setMainLoop(std::function<void()> func)
{
    std::lock_guard<std::mutex> lock(mainLoopMutex);
    mainLoopFunction = std::move(func);
}

void EmuThread::run()
{
    QEventLoop loop;
    setFlag(PAUSED);
    for (;;) {
        loop.processEvents(QEventLoop::AllEvents);
        if (hasFlag(QUIT))
            break;
        if (hasFlag(PAUSED | SUSPENDED)) {
            QThread::usleep(2000);
            continue;
        }
        std::function<void()> func;
        {
            std::lock_guard<std::mutex> lock(mainLoopMutex);
            func = mainLoopFunction;
        }
        if (func)
            func();
    }
}
