// The emulation thread's hand-off, the counted pause and the nested holds,
// and that no frame runs while held or paused.
#include <QAbstractButton>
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
#include "cpu/cpu_state.h"
#include "memory/memmap.h"
#include "test_application.h"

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
