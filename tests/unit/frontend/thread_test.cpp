// The emulation thread's hand-off, the counted pause and the nested holds,
// and that no frame runs while held or paused.
#include <QAbstractButton>
#include <QCheckBox>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <filesystem>
#include <fstream>

#include "bridge/core_settings.h"
#include "emu_application.h"
#include "emu_core.h"
#include "emu_config.h"
#include "emu_thread.h"
#include "frame_sink.h"
#include "thread_settings.h"
#include "cpu/cpu_state.h"
#include "platform/frame_throttle.h"
#include "settings/emu_settings_window.h"
#include "ui/settings_host.h"
#include "memory/memmap.h"
#include "ppu/graphics_state.h"
#include "test_application.h"

namespace {
// Ten frame periods pass at every reading: every frame is late.
std::atomic<int64_t> lateNow = 0;
int64_t LateClock() { return lateNow += 10 * 16639; }

// A display that counts the frames it is handed.
class CountingSink : public FrameSink {
public:
    void output(const uint16_t *, int, int, QImage::Format, int, double) override { shown++; }
    std::atomic<int> shown = 0;
};
}  // namespace

class ThreadTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(temp.isValid());
        app = MakeTestApplication(temp);
        EmuThread *thread = app->emuThread.get();
        connect(
            thread, &EmuThread::waiting, thread, [this] { waits++; }, Qt::DirectConnection);
    }
    void cleanupTestCase() { app.reset(); }
    void init() { app->startThread(); }
    void cleanup()
    {
        app->stopThread();
        app->core->gameActive = false;
        app->core->frameCallback = nullptr;
        app->pauseCount = 0;
    }

    void startsUnpausedAndIdle()
    {
        QVERIFY(!app->isPaused());
        QVERIFY(!app->emuThread->hasFlag(EmuThread::PAUSED));
        QVERIFY(!app->emuThread->hasFlag(EmuThread::SUSPENDED));
        QCOMPARE(CoreSettings.Paused, 0);
    }

    void pausesAreCounted()
    {
        app->pause();
        app->pause();
        app->unpause();
        QVERIFY(app->isPaused());
        QCOMPARE(app->pauseCount, 1);
        QVERIFY(app->emuThread->hasFlag(EmuThread::PAUSED));
        QCOMPARE(CoreSettings.Paused, 1);
        app->unpause();
        QVERIFY(!app->isPaused());
        QVERIFY(!app->emuThread->hasFlag(EmuThread::PAUSED));
        QCOMPARE(CoreSettings.Paused, 0);
        // One more never goes below zero and still resumes.
        app->pause();
        app->unpause();
        app->unpause();
        QCOMPARE(app->pauseCount, 0);
        QVERIFY(!app->emuThread->hasFlag(EmuThread::PAUSED));
    }

    void nestedHoldsResumeAtTheOutermost()
    {
        {
            EmuThread::Hold outer = app->holdThread();
            {
                EmuThread::Hold inner = app->holdThread();
            }
            QVERIFY(app->emuThread->hasFlag(EmuThread::SUSPENDED));
        }
        QVERIFY(!app->emuThread->hasFlag(EmuThread::SUSPENDED));
        // A hold that outlives its thread lets a new thread run freely.
        {
            EmuThread::Hold stale = app->holdThread();
            app->stopThread();
            app->startThread();
        }
        QVERIFY(!app->emuThread->hasFlag(EmuThread::SUSPENDED));
        {
            EmuThread::Hold again = app->holdThread();
            QVERIFY(app->emuThread->hasFlag(EmuThread::SUSPENDED));
        }
        QVERIFY(!app->emuThread->hasFlag(EmuThread::SUSPENDED));
    }

    void blockingCallFromTheThreadItselfRunsAtOnce()
    {
        EmuThread *thread = app->emuThread.get();
        bool innerRan = false;
        QThread *innerThread = nullptr;
        QThread *outerThread = nullptr;
        thread->call([&] {
            outerThread = QThread::currentThread();
            // Waiting for itself would never return.
            thread->call([&] {
                innerRan = true;
                innerThread = QThread::currentThread();
            });
        });
        QVERIFY(innerRan);
        QVERIFY(outerThread != QThread::currentThread());
        QCOMPARE(innerThread, outerThread);
    }

    void queuedCallsRunInOrder()
    {
        std::vector<int> order;
        for (int i = 0; i < 5; i++)
            app->emuThread->post([&order, i] { order.push_back(i); });
        app->emuThread->call([] {});
        QCOMPARE(order, (std::vector<int>{0, 1, 2, 3, 4}));
    }

    void blockingCallWhilePausedIsServiced()
    {
        app->pause();
        QElapsedTimer timer;
        timer.start();
        bool ran = false;
        app->emuThread->call([&] { ran = true; });
        QVERIFY(ran);
        QVERIFY2(timer.elapsed() < 1000, "a paused thread still services hand-offs");
        app->unpause();
    }

    void noFrameRunsWhileSuspended()
    {
        QVERIFY(app->loadROM(CORVID_TEST_ROM_DIR "/ppu_scene.sfc"));
        app->startGame();
        std::atomic<int> frames = 0;
        {
            EmuThread::Hold hold = app->holdThread();
            app->core->frameCallback = [&frames](const uint16_t *, int, int, int, double) { frames++; };
        }
        QTRY_VERIFY_WITH_TIMEOUT(frames.load() > 3, 5000);

        int held = 0;
        {
            EmuThread::Hold hold = app->holdThread();
            held = frames.load();
            waitForIdleTurn();
            QCOMPARE(frames.load(), held);
        }
        QTRY_VERIFY_WITH_TIMEOUT(frames.load() > held, 5000);

        // Stopping while a game runs ends the thread; a second stop is harmless.
        app->stopThread();
        QVERIFY(!app->emuThread->isRunning());
        app->stopThread();
    }

    // While paused the thread's clock ages the messages drawn into the
    // picture, but not while the thread is held: the core is the holder's.
    void pausedMessagesWaitWhileHeld()
    {
        QVERIFY(app->loadROM(CORVID_TEST_ROM_DIR "/ppu_scene.sfc"));
        app->startGame();
        app->pause();
        QVERIFY(app->emuThread->call([] { return CoreSettings.MessagesInImage != 0; }));
        {
            EmuThread::Hold hold = app->holdThread();
            GFX.InfoMessageQueue = {{"held", 1}};
            // Many turns of the paused thread's message clock.
            int seen = waits.load();
            QTRY_VERIFY_WITH_TIMEOUT(waits.load() > seen + 6, 5000);
            QCOMPARE(GFX.InfoMessageQueue.size(), size_t(1));
            QCOMPARE(GFX.InfoMessageQueue.front().FramesLeft, 1);
        }
        QTRY_VERIFY_WITH_TIMEOUT(app->emuThread->call([] { return GFX.InfoMessageQueue.empty(); }), 5000);
        app->unpause();
    }

    void frameAdvanceRunsExactlyOneFrame()
    {
        app->advanceFrame();  // no game: nothing at all
        QVERIFY(app->loadROM(CORVID_TEST_ROM_DIR "/ppu_scene.sfc"));
        app->startGame();
        std::atomic<int> frames = 0;
        std::atomic<bool> advancingSeen = false;
        {
            EmuThread::Hold hold = app->holdThread();
            app->core->frameCallback = [&](const uint16_t *, int, int, int, double) {
                frames++;
                advancingSeen = advancingSeen || app->frameAdvancing;
            };
        }
        QTRY_VERIFY_WITH_TIMEOUT(frames.load() > 0, 5000);

        // Emulated frames, not redraws (a message shown while paused redraws).
        app->pause();
        uint32_t before = ICPU.FrameCounter;
        waitForIdleTurn();
        QCOMPARE(ICPU.FrameCounter, before);
        app->advanceFrame();
        QCOMPARE(ICPU.FrameCounter, before + 1);
        QVERIFY(advancingSeen);
        QVERIFY(!app->frameAdvancing);
        QCOMPARE(CoreSettings.Paused, 1);
        app->advanceFrame();
        QCOMPARE(ICPU.FrameCounter, before + 2);

        app->core->achievements->setHardcore(true);
        app->advanceFrame();
        QCOMPARE(ICPU.FrameCounter, before + 2);
        // Said on the thread, whose paused clock ages the messages.
        QTRY_VERIFY(app->emuThread->call([] {
            return !GFX.InfoMessageQueue.empty() &&
                   GFX.InfoMessageQueue.back().Text == "Frame Advance is disabled in Hardcore Mode.";
        }));
        app->core->achievements->setHardcore(false);
        app->unpause();
        app->stopThread();  // before the counters above go out of scope
    }

    void resumingAGameLeavesHardcore()
    {
        // The game's folder gets a ".resume" state beside it.
        std::filesystem::path folder = temp.filePath("resume").toStdString();
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(CORVID_TEST_ROM_DIR "/ppu_scene.sfc", folder / "scene.sfc");
        std::ofstream(folder / "scene.resume") << "x";

        app->config->hardcoreMode = true;
        app->updateSettings();
        QVERIFY(app->core->isHardcore());
        app->config->saveStateOnClose = false;
        QVERIFY(app->loadROM((folder / "scene.sfc").string()));
        QVERIFY(app->core->isHardcore());  // not resumed, hardcore kept

        app->config->saveStateOnClose = true;
        QVERIFY(app->loadROM((folder / "scene.sfc").string()));
        QVERIFY(!app->core->isHardcore());
        app->config->hardcoreMode = false;
        app->config->saveStateOnClose = false;
    }

    void stateSlotsRoundTripOnTheThread()
    {
        std::filesystem::path folder = temp.filePath("states").toStdString();
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(CORVID_TEST_ROM_DIR "/ppu_scene.sfc", folder / "scene.sfc");
        QVERIFY(!app->saveState(1));  // no game
        QVERIFY(app->loadROM((folder / "scene.sfc").string()));
        app->startGame();
        QVERIFY(app->saveState(1));
        QVERIFY(std::filesystem::exists(folder / "scene.001"));
        QVERIFY(app->loadState(1));
        // Every load keeps what it replaced as the undo state.
        QVERIFY(std::filesystem::exists(folder / "scene.undo"));
        QVERIFY(!app->loadState(2));
        app->stopThread();
    }

    void slotQuestionsOnlyForUsedSlots()
    {
        std::filesystem::path folder = temp.filePath("slots").toStdString();
        std::filesystem::create_directories(folder);
        Memory.ROMPath = (folder / "game.sfc").string();
        app->updateSettings();
        app->config->confirmSaveLoad = true;
        int questions = 0;
        // Answers No to every question box that opens.
        QTimer answer;
        connect(&answer, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                    questions++;
                    box->button(QMessageBox::No)->click();
                }
        });
        answer.start(10);

        app->core->gameActive = true;
        app->saveState(3);  // slot 3 unused: saved without a question
        QCOMPARE(questions, 0);
        std::ofstream(folder / "game.003") << "x";
        QVERIFY(!app->loadState(3));
        QCOMPARE(questions, 1);
        QVERIFY(!app->saveState(3));
        QCOMPARE(questions, 2);
        app->config->confirmSaveLoad = false;
        app->core->gameActive = false;
        Memory.ROMPath.clear();
    }

    // The emulation thread reads the copy it was handed, never the record
    // the settings pages write; the pages hand it every change, also one
    // that nothing else applies.
    void theThreadReadsItsOwnCopyOfTheSettings()
    {
        auto onThread = [this] { return app->emuThread->call([this] { return SettingsHere(*app->config).vsync; }); };
        app->config->vsync = false;
        app->updateSettings();
        app->config->vsync = true;
        QCOMPARE(onThread(), false);
        QCOMPARE(SettingsHere(*app->config).vsync, true);
        app->publishSettings();
        QCOMPARE(onThread(), true);

        EmuSettingsWindow window(nullptr, app->config.get(), SettingsHostForApplication(app.get()));
        auto *box = window.findChild<QCheckBox *>("checkBox_vsync");
        QVERIFY(box);
        box->click();
        QCOMPARE(app->config->vsync, false);
        QCOMPARE(onThread(), false);
    }

    // Under "Timer with Frame Skipping" a late frame is dropped before the
    // core renders it, not after it was drawn and filtered; the recording
    // still takes every emulated frame, which is rendered for it alone.
    void aLateFrameIsSkippedBeforeItIsRendered()
    {
        app->config->speedSyncMethod = EmuConfig::TimerFrameskip;
        app->config->maxFrameSkip = 0;
        QVERIFY(app->loadROM(CORVID_TEST_ROM_DIR "/ppu_scene.sfc"));
        app->startGame();
        CountingSink sink;
        std::atomic<int> rendered = 0, forDisplay = 0;
        {
            EmuThread::Hold hold = app->holdThread();
            FrameThrottle::setClock(LateClock);
            app->emuThread->setFrameSink(&sink);
            EmuCore::FrameCallback road = app->core->frameCallback;
            app->core->frameCallback = [&, road](const uint16_t *pixels, int width, int height, int pitch,
                                                 double rate) {
                rendered++;
                forDisplay += app->core->frameToShow;
                road(pixels, width, height, pitch, rate);
            };
        }
        auto emulated = [this] { return app->emuThread->call([] { return ICPU.FrameCounter; }); };
        // The frame decided before the clock ran late may still come.
        uint32_t before = emulated();
        QTRY_VERIFY_WITH_TIMEOUT(emulated() > before + 1, 5000);
        rendered = 0;
        forDisplay = 0;
        before = emulated();
        QTRY_VERIFY_WITH_TIMEOUT(emulated() > before + 10, 5000);
        {
            EmuThread::Hold hold = app->holdThread();
            QCOMPARE(rendered.load(), 0);
            QCOMPARE(sink.shown.load(), 0);
        }

        QVERIFY(app->startAviRecording(temp.filePath("late.avi").toStdString()));
        {
            EmuThread::Hold hold = app->holdThread();
            before = ICPU.FrameCounter;
            rendered = 0;
        }
        QTRY_VERIFY_WITH_TIMEOUT(rendered.load() > 10, 5000);
        {
            EmuThread::Hold hold = app->holdThread();
            // All but the frame decided before the recording began.
            QVERIFY(ICPU.FrameCounter - before - uint32_t(rendered.load()) <= 1);
            QCOMPARE(forDisplay.load(), 0);
            QCOMPARE(sink.shown.load(), 0);
            app->stopAviRecording();
            app->emuThread->setFrameSink(nullptr);
            FrameThrottle::setClock(nullptr);
        }
        app->stopThread();  // before the counters above go out of scope
        app->config->speedSyncMethod = EmuConfig::Timer;
        app->core->planFrame = nullptr;
    }

private:
    // Hands the thread a piece of work and waits until, after it, the loop
    // has come round to waiting again: whatever that turn would have run,
    // it has had its chance to.
    void waitForIdleTurn()
    {
        int seen = app->emuThread->call([this] { return waits.load(); });
        QTRY_VERIFY_WITH_TIMEOUT(waits.load() > seen, 5000);
    }

    QTemporaryDir temp;
    // How often the thread has waited for work.
    std::atomic<int> waits = 0;
    std::unique_ptr<EmuApplication> app;
};

QTEST_MAIN(ThreadTest)
#include "thread_test.moc"
