// The application object's lifetime, the emulation thread's start and stop,
// and the counted pause.
#include "emu_application.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <cstdio>
#include <QMetaType>
#include <QThread>
#include <QTimer>

#include "achievements/unlock_sound.h"
#include "avi_writer.h"
#include "emu_core.h"
#include "filter_state.h"
#include "sound/sound_driver.h"
#include "platform/thread_handover.h"
#include "input/emu_joystick_manager.h"

namespace {
EmuApplication *liveApplication = nullptr;
}

EmuApplication *getApplication() { return liveApplication; }

EmuApplication::EmuApplication()
{
    liveApplication = this;
    core = EmuCore::get();
    // The bridge outlives an application; the manager goes with the one
    // before (a test program makes several).
    if (!core->achievements)
        core->achievements = std::make_unique<AchievementsManager>();
    emuThread = std::make_unique<EmuThread>(core);
    core->runOnEmulationThread = [thread = emuThread.get()](const std::function<void()> &work) {
        thread->callOrRun(work);
    };
    // Another game now runs, as after a load: its dialogs start afresh.
    core->netplayImageLoaded = [this] {
        QMetaObject::invokeMethod(this, HandedOver([this] { emit gameChanging(); }), Qt::QueuedConnection);
    };
    filterState = std::make_unique<FilterState>();
    unlockSound = std::make_unique<UnlockSound>();
    unlockSound->loadResource();
    if (core->achievements)
        core->achievements->setUnlockSound([sound = unlockSound.get()] { sound->play(); });
}

EmuApplication::~EmuApplication()
{
    netplayCancelConnect();
    // Normally the window's close has stopped it already; a running thread
    // must not be destroyed, nor be in the core while it shuts down.
    stopThread();
    // Only now: the thread's frames ask for the application.
    if (liveApplication == this)
        liveApplication = nullptr;
    joysticksChangedCallback = nullptr;
    bindingCaptureCallback = nullptr;
    pollTimer.reset();
    configWriteTimer.reset();
    bindingMap.clear();
    // The window and the configuration still exist while the core shuts down.
    core->deinitialize();
    // The netplay threads, which hand work over by it, have ended.
    core->runOnEmulationThread = nullptr;
    core->netplayImageLoaded = nullptr;
    // A recording in progress is finished; the consumer goes before its driver.
    aviWriter.reset();
    core->sampleConsumer = nullptr;
    soundDriver.reset();
    window.reset();
    emuThread.reset();
    joystickManager.reset();
    config.reset();
    qtApplication.reset();
}

namespace {
// How long a thread without a game waits before its idle work.
constexpr int kIdleMs = 50;
}  // namespace

void EmuApplication::startThread()
{
    if (emuThread->isRunning())
        return;
    emuThread->start([this] { return mainLoopStep(); }, kIdleMs);
    // pauseCount is 0 here, so this always resumes.
    unpause();
}

void EmuApplication::stopThread() { emuThread->stop(); }

bool EmuApplication::mainLoopStep()
{
    if (!core->gameActive) {
        core->achievementsIdle();
        return false;
    }
    emuThread->prepareFrame();
    core->mainLoop();
    return true;
}

void EmuApplication::pause()
{
    pauseCount++;
    emuThread->pause();
    // The core's flag is the emulation thread's, which reads it in frames.
    emuThread->setCorePaused(true);
    if (soundDriver)
        soundDriver->stop();
}

void EmuApplication::unpause()
{
    int before = pauseCount;
    pauseCount = before > 0 ? before - 1 : 0;
    if (before > 1)
        return;
    emuThread->setCorePaused(false);
    if (core->gameActive && soundDriver)
        soundDriver->start();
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
    EmuConfig::FileReport report;
    if (!stored.config(configPath.empty() ? EmuConfig::configFilePath() : configPath, true, &report)) {
        if (report.problem != configWriteProblem)
            tellAboutConfig(report.problem);
        configWriteProblem = report.problem;
        return false;
    }
    configWriteProblem.clear();
    writtenConfig = std::make_unique<EmuConfig>(std::move(stored));
    return true;
}

void EmuApplication::readConfig()
{
    EmuConfig::FileReport report;
    const std::string path = configPath.empty() ? EmuConfig::configFilePath() : configPath;
    bool whole = config->config(path, false, &report);
    if (!report.problem.empty())
        tellAboutConfig(report.problem);
    if (!report.adjusted.empty()) {
        std::string text = "Settings in " + path + " that were ignored or changed:";
        for (size_t i = 0; i < report.adjusted.size(); i++)
            text += (i ? "; " : " ") + report.adjusted[i];
        tellAboutConfig(text + ".");
    }
    // A damaged file, once kept aside, is replaced by a sound one; values
    // brought into range are written as used. An unreadable file is not
    // touched (the write refuses it).
    if (!report.damagedCopy.empty() || (whole && !report.adjusted.empty()))
        writeConfig();
}

void EmuApplication::tellAboutConfig(const std::string &text)
{
    std::fprintf(stderr, "pellucid: %s\n", text.c_str());
    configNotices.push_back(text);
    showConfigNotices();
}

void EmuApplication::showConfigNotices()
{
    if (!qobject_cast<QMainWindow *>(window.get()) || configNotices.empty())
        return;
    QStringList lines;
    for (const std::string &text : configNotices)
        lines << QString::fromStdString(text);
    configNotices.clear();
    showInStatusBar(lines);
}

void EmuApplication::showInStatusBar(const QStringList &lines)
{
    auto *main = qobject_cast<QMainWindow *>(window.get());
    if (!main)
        return;
    // In the status bar's own label: it spans the bar, so a passing message
    // would have no room beside it.
    QLabel *label = main->statusBar()->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    if (!label) {
        main->statusBar()->showMessage(lines.join("  "));
        return;
    }
    QStringList shown = lines;
    if (!label->text().isEmpty())
        shown.prepend(label->text());
    // Wrapped: on one line a window of the default width shows only the
    // start of the first notice.
    label->setWordWrap(true);
    label->setText(shown.join("\n"));
    label->setToolTip(label->text());
}
