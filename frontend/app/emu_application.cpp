// The application object's lifetime, the emulation thread's start and stop,
// and the counted pause and suspend.
#include "emu_application.h"

#include <QCoreApplication>
#include <QMetaType>
#include <QThread>
#include <QTimer>

#include "avi_writer.h"
#include "emu_core.h"
#include "emu_thread.h"
#include "filter_state.h"
#include "sound/sound_driver.h"
#include "input/emu_joystick_manager.h"
#include "ui/emu_main_window.h"
#include "video/emu_canvas.h"

namespace {
EmuApplication *liveApplication = nullptr;
}

EmuApplication *getApplication() { return liveApplication; }

EmuApplication::EmuApplication()
{
    liveApplication = this;
    core = EmuCore::get();
    filterState = std::make_unique<FilterState>();
}

EmuApplication::~EmuApplication()
{
    if (liveApplication == this)
        liveApplication = nullptr;
    // Normally the window's close has stopped it already; a running thread
    // must not be destroyed, nor be in the core while it shuts down.
    stopThread();
    joysticksChangedCallback = nullptr;
    bindingCaptureCallback = nullptr;
    pollTimer.reset();
    configWriteTimer.reset();
    bindingMap.clear();
    // The window and the configuration still exist while the core shuts down.
    core->deinitialize();
    // A recording in progress is finished; the consumer goes before its driver.
    aviWriter.reset();
    emuThread.reset();
    core->sampleConsumer = nullptr;
    soundDriver.reset();
    window.reset();
    joystickManager.reset();
    config.reset();
    qtApplication.reset();
}

void EmuApplication::startThread()
{
    if (emuThread)
        return;
    auto thread = std::make_unique<EmuThread>();
    qRegisterMetaType<std::function<void()>>("std::function<void()>");
    emuThread = std::move(thread);
    emuThread->start(QThread::TimeCriticalPriority);
    while (!emuThread->hasFlag(EmuThread::PAUSED))
        QThread::yieldCurrentThread();
    emuThread->moveToThread(emuThread.get());
    emuThread->setMainLoop([this] { mainLoopStep(); });
    // pauseCount is 0 here, so this always resumes.
    unpause();
}

void EmuApplication::stopThread()
{
    if (!emuThread)
        return;
    emuThread->setFlag(EmuThread::QUIT);
    // A frame in progress finishes first; the quit bit is seen after the
    // next event pass.
    emuThread->wait();
    emuThread.reset();
}

void EmuApplication::runOnThread(const std::function<void()> &func, bool blocking)
{
    if (emuThread)
        emuThread->runOnThread(func, blocking);
}

void EmuApplication::mainLoopStep()
{
    if (!core->gameActive) {
        core->achievementsIdle();
        QThread::msleep(50);
        return;
    }
    prepareCanvasFrame();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // A pause or suspend carried out just now must hold before its caller
    // goes on.
    if (emuThread->hasFlag(EmuThread::PAUSED | EmuThread::SUSPENDED | EmuThread::QUIT))
        return;
    core->mainLoop();
}

void EmuApplication::prepareCanvasFrame()
{
    // The canvas is replaced only while the thread is suspended or between
    // passes, so it stays alive for this call.
    if (window)
        if (EmuCanvas *canvas = window->canvas)
            canvas->prepareFrame();
}

void EmuApplication::suspendThread()
{
    int before = suspendCount++;
    if (emuThread && before == 0) {
        EmuThread *thread = emuThread.get();
        thread->runOnThread([thread] { thread->setFlag(EmuThread::SUSPENDED); }, true);
    }
}

void EmuApplication::unsuspendThread()
{
    suspendCount--;
    if (emuThread && suspendCount == 0) {
        EmuThread *thread = emuThread.get();
        thread->runOnThread([thread] { thread->clearFlag(EmuThread::SUSPENDED); }, true);
    }
}

void EmuApplication::pause()
{
    pauseCount++;
    if (emuThread)
        emuThread->pause();
    core->setPaused(true);
    if (soundDriver)
        soundDriver->stop();
}

void EmuApplication::unpause()
{
    int before = pauseCount;
    pauseCount = before > 0 ? before - 1 : 0;
    if (before > 1)
        return;
    core->setPaused(false);
    if (core->gameActive && soundDriver)
        soundDriver->start();
    if (emuThread)
        emuThread->unpause();
}

void EmuApplication::configChanged()
{
    if (!config)
        return;
    if (!configWriteTimer) {
        configWriteTimer = std::make_unique<QTimer>();
        configWriteTimer->setSingleShot(true);
        QObject::connect(configWriteTimer.get(), &QTimer::timeout, [this] { writeConfig(); });
    }
    configWriteTimer->start(configWriteDelayMs);
}

bool EmuApplication::writeConfig()
{
    if (configWriteTimer)
        configWriteTimer->stop();
    if (!config)
        return false;
    // The swap lives only in memory: the file keeps the bindings as set.
    EmuConfig stored = *config;
    if (controllersSwapped)
        std::swap(stored.controllerBindings[0], stored.controllerBindings[1]);
    if (writtenConfig && *writtenConfig == stored)
        return true;
    if (!stored.config(configPath.empty() ? EmuConfig::configFilePath() : configPath, true))
        return false;
    writtenConfig = std::make_unique<EmuConfig>(std::move(stored));
    return true;
}
