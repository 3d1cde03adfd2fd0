// The emulation thread's hand-off, the counted pause and suspend, and that
// no frame runs while suspended.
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
    }
    void cleanupTestCase() { app.reset(); }
    void init() { app->startThread(); }
    void cleanup()
    {
        app->stopThread();
        app->core->gameActive = false;
        app->core->frameCallback = nullptr;
        app->pauseCount = app->suspendCount = 0;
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

    void nestedSuspendsResumeAtTheOutermost()
    {
        app->suspendThread();
        app->suspendThread();
        app->unsuspendThread();
        QVERIFY(app->emuThread->hasFlag(EmuThread::SUSPENDED));
        app->unsuspendThread();
        QVERIFY(!app->emuThread->hasFlag(EmuThread::SUSPENDED));
    }

    void blockingCallFromTheThreadItselfRunsAtOnce()
    {
        EmuThread *thread = app->emuThread.get();
        bool innerRan = false;
        QThread *innerThread = nullptr;
        thread->runOnThread(
            [&] {
                // Waiting for itself would never return.
                thread->runOnThread(
                    [&] {
                        innerRan = true;
                        innerThread = QThread::currentThread();
                    },
                    true);
            },
            true);
        QVERIFY(innerRan);
        QCOMPARE(innerThread, static_cast<QThread *>(thread));
    }

    void queuedCallsRunInOrder()
    {
        std::vector<int> order;
        for (int i = 0; i < 5; i++)
            app->runOnThread([&order, i] { order.push_back(i); }, false);
        app->runOnThread([] {}, true);
        QCOMPARE(order, (std::vector<int>{0, 1, 2, 3, 4}));
    }

    void blockingCallWhilePausedIsServiced()
    {
        app->pause();
        QElapsedTimer timer;
        timer.start();
        bool ran = false;
        app->runOnThread([&] { ran = true; }, true);
        QVERIFY(ran);
        QVERIFY2(timer.elapsed() < 1000, "a paused thread still services hand-offs");
        app->unpause();
    }

    void noFrameRunsWhileSuspended()
    {
        QVERIFY(app->loadROM(CORVID_TEST_ROM_DIR "/ppu_scene.sfc"));
        app->startGame();
        std::atomic<int> frames = 0;
        app->suspendThread();
        app->core->frameCallback = [&frames](const uint16_t *, int, int, int, double) { frames++; };
        app->unsuspendThread();
        QTRY_VERIFY_WITH_TIMEOUT(frames.load() > 3, 5000);

        app->suspendThread();
        int held = frames.load();
        QThread::msleep(100);
        QCOMPARE(frames.load(), held);
        app->unsuspendThread();
        QTRY_VERIFY_WITH_TIMEOUT(frames.load() > held, 5000);

        // Stopping while a game runs ends the thread; a second stop is harmless.
        app->stopThread();
        QVERIFY(!app->emuThread);
        app->stopThread();
    }

    void frameAdvanceRunsExactlyOneFrame()
    {
        app->advanceFrame();  // no game: nothing at all
        QVERIFY(app->loadROM(CORVID_TEST_ROM_DIR "/ppu_scene.sfc"));
        app->startGame();
        std::atomic<int> frames = 0;
        std::atomic<bool> advancingSeen = false;
        app->suspendThread();
        app->core->frameCallback = [&](const uint16_t *, int, int, int, double) {
            frames++;
            advancingSeen = advancingSeen || app->frameAdvancing;
        };
        app->unsuspendThread();
        QTRY_VERIFY_WITH_TIMEOUT(frames.load() > 0, 5000);

        // Emulated frames, not redraws (a message shown while paused redraws).
        app->pause();
        uint32_t before = ICPU.FrameCounter;
        QThread::msleep(50);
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
    QTemporaryDir temp;
    std::unique_ptr<EmuApplication> app;
};

QTEST_MAIN(ThreadTest)
#include "thread_test.moc"
