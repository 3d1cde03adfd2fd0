// Input dispatch: the binding map built from the tables, each input routed
// to a capture, a frontend shortcut, the core's button queue or a core
// command, the shortcuts' actions and messages, and the port plan.
#include <QTemporaryDir>
#include <QtTest>

#include "bridge/core_settings.h"
#include "emu_application.h"
#include "emu_config.h"
#include "emu_core.h"
#include "ppu/graphics_state.h"
#include "input/controls.h"
#include "test_application.h"

namespace {
// The one ROM the whole run uses; it is loaded once in initTestCase and stays loaded for every
// case but withoutAGame, which closes it.
const std::string kROM = CORVID_TEST_ROM_DIR "/controls_joypads.sfc";

// Key leaves every modifier but Shift false, so Key(k) matches the binding that press(k) with no
// Ctrl reports, while press passes Ctrl as the fourth argument of EmuBinding::keyboard.
EmuBinding Key(int key, bool shift = false) { return EmuBinding::keyboard(key, shift, false, false, false); }
}  // namespace

// All cases share one application: initTestCase builds it with a running emulation thread, a
// paused core and the ROM, and init restores the defaults before each case. QtTest runs private
// slots in declaration order, which is why withoutAGame, which closes the game without reloading
// it, sits last.
class DispatchTest : public QObject {
    Q_OBJECT

private slots:
    // The emulation thread is started here and kept until cleanupTestCase; reportBinding, flush
    // and lastMessage all hand work to it.
    void initTestCase()
    {
        QVERIFY(temp.isValid());
        app = MakeTestApplication(temp);
        app->startThread();
        // Frames stay stopped; handed-over work still runs.
        app->pause();
        app->updateSettings();
        QVERIFY(app->loadROM(kROM));
        // bindingMap is built from the configured tables only after the ROM is loaded, and
        // mapKinds reads it straight.
        app->updateBindings();
    }
    void cleanupTestCase()
    {
        // The thread is stopped while the application it works on still exists; reset then
        // destroys the application.
        app->stopThread();
        app.reset();
    }
    void init()
    {
        // Each case rebinds keys, changes the frame rate, frame skip or port plan, so the defaults
        // are restored and the map rebuilt before every case. flush lets the thread finish that
        // work before the message queue is emptied, so lastMessage sees only what the case itself
        // causes.
        app->config->setDefaults(-1);
        app->updateBindings();
        flush();
        GFX.InfoMessageQueue.clear();
    }

    void mapKinds()
    {
        // The map is keyed by a binding's hash, so one key with one set of modifiers has one
        // entry; J has none, hence isBound instead of at().
        auto entry = [&](const EmuBinding &b) { return app->bindingMap.at(b.hash()); };
        QCOMPARE(entry(Key(Qt::Key_P)).name, std::string("PauseContinue"));
        // uiHandled separates the two kinds of shortcut: PauseContinue is marked, QuickLoad000 is
        // not.
        QVERIFY(entry(Key(Qt::Key_P)).uiHandled);
        QCOMPARE(entry(Key(Qt::Key_F1)).name, std::string("QuickLoad000"));
        QVERIFY(!entry(Key(Qt::Key_F1)).uiHandled);
        // Controller bindings, keyboard or mouse, share the entry name "Corvid", which the table
        // below shows is no core command.
        QCOMPARE(entry(Key(Qt::Key_D)).name, std::string("Corvid"));
        QCOMPARE(entry(EmuBinding::mouse(1)).name, std::string("Corvid"));
        QVERIFY(!app->isBound(Key(Qt::Key_J)));

        // The rows mix core commands, program shortcuts and the controller entry's name, so
        // isCoreCommand is checked in both directions.
        struct Case {
            const char *name;
            bool core;
        } names[] = {{"SoftReset", true},  {"QuickSave003", true}, {"SoundChannelsOn", true}, {"SeekToFrame", true},
                     {"SaveState", false}, {"Quit", false},        {"SpeedUp", false},        {"Corvid", false}};
        for (const Case &c : names)
            QVERIFY2(EmuCore::isCoreCommand(c.name) == c.core, c.name);
        // 44 of the 65 shortcuts are the core's commands, the rest the program's.
        int core = 0;
        // Moving one shortcut from one side to the other changes this count.
        for (int i = 0; i < kShortcutCount; i++)
            core += EmuCore::isCoreCommand(shortcutNames()[i]);
        QCOMPARE(core, 44);
    }

    void keysReachTheJoypad()
    {
        // Nothing is held at the start, because init rebuilt the bindings and no case leaves a key
        // down.
        QCOMPARE(CrvGetJoypadButtons(0), uint16_t(0));
        // D is A and Up is Up on joypad 1; with both held the buttons are the OR of the two bits.
        // flush makes the thread run the handed-over events before the read.
        app->reportBinding(Key(Qt::Key_D), true);
        app->reportBinding(Key(Qt::Key_Up), true);
        flush();
        QCOMPARE(CrvGetJoypadButtons(0), uint16_t(PadA | PadUp));
        app->reportBinding(Key(Qt::Key_D), false);
        app->reportBinding(Key(Qt::Key_Up), false);
        flush();
        QCOMPARE(CrvGetJoypadButtons(0), uint16_t(0));

        // Queued events are reported in arrival order.
        auto queue = [this](int key, bool pressed) {
            // This puts the binding's command straight into the core's queue, skipping
            // reportBinding, so nothing reaches the joypad until processButtonEvents runs.
            app->core->queueButtonEvent(app->bindingMap.at(Key(key).hash()).command, pressed);
        };
        // C down then up leaves C released; S up then down leaves S held, so only S's button, X,
        // remains. With S's two events swapped the result would be 0.
        queue(Qt::Key_C, true);
        queue(Qt::Key_C, false);
        queue(Qt::Key_S, false);
        queue(Qt::Key_S, true);
        // The queue is drained on the emulation thread; call returns once that is done.
        app->emuThread->call([this] { app->core->processButtonEvents(); });
        QCOMPARE(CrvGetJoypadButtons(0), uint16_t(PadX));
        QVERIFY(!app->core->buttonEventsPending);
        // S is released so the next case does not start with X held.
        app->reportBinding(Key(Qt::Key_S), false);
        flush();
    }

    void shortcutBeatsController()
    {
        // p is PauseContinue; bound to A as well it only pauses.
        app->config->controllerBindings[0][4][1] = Key(Qt::Key_P);
        app->updateBindings();
        app->reportBinding(Key(Qt::Key_P), true);
        flush();
        // P's hash has one map entry, and it is the shortcut's, so no joypad bit is set.
        QCOMPARE(CrvGetJoypadButtons(0), uint16_t(0));
        QCOMPARE(app->bindingMap.at(Key(Qt::Key_P).hash()).name, std::string("PauseContinue"));
    }

    void captureTakesOnlyThePress()
    {
        std::vector<EmuBinding> captured;
        // While this callback is set, a press goes to it and not to the joypad.
        app->bindingCaptureCallback = [&](const EmuBinding &b) { captured.push_back(b); };
        app->reportBinding(Key(Qt::Key_D), true);
        flush();
        QCOMPARE(CrvGetJoypadButtons(0), uint16_t(0));
        // It is cleared before any check: a failing QCOMPARE returns from the slot, and a callback
        // left set would keep a reference to the local vector after it is gone.
        app->bindingCaptureCallback = nullptr;
        QCOMPARE(captured.size(), size_t(1));
        QCOMPARE(captured[0], Key(Qt::Key_D));

        // A release is never captured: it takes the normal road.
        app->reportBinding(Key(Qt::Key_D), true);
        flush();
        app->bindingCaptureCallback = [&](const EmuBinding &b) { captured.push_back(b); };
        app->reportBinding(Key(Qt::Key_D), false);
        flush();
        app->bindingCaptureCallback = nullptr;
        QCOMPARE(captured.size(), size_t(1));
        QCOMPARE(CrvGetJoypadButtons(0), uint16_t(0));
    }

    // Slots run from 0 to 999 and wrap in both directions.
    void saveSlots_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("increase");
        QTest::addColumn<int>("result");
        QTest::newRow("999 up wraps") << 999 << true << 0;
        QTest::newRow("0 down wraps") << 0 << false << 999;
        QTest::newRow("5 up") << 5 << true << 6;
    }
    void saveSlots()
    {
        QFETCH(int, start);
        QFETCH(bool, increase);
        QFETCH(int, result);
        app->saveSlot = start;
        // Ctrl+Plus and Ctrl+Minus step the slot.
        press(increase ? Qt::Key_Plus : Qt::Key_Minus, false, true);
        QCOMPARE(app->saveSlot, result);
        // Every expected text has "[empty]" for the slot tried.
        QCOMPARE(lastMessage(), "Current slot: " + std::to_string(result) + " [empty]");
    }

    void speed()
    {
        // One step up from the default rate: 60.098813 × 1.1 = 66.1086943.
        press(Qt::Key_Equal);
        QCOMPARE(lastMessage(), std::string("Speed: 109%"));
        QVERIFY(std::abs(app->config->fixedFrameRate - 66.1086943) < 1e-9);

        // With the rate at 0 the first step down shows 90%, so 0 counts as 100% here; each step
        // then takes 10 points.
        app->config->fixedFrameRate = 0;
        for (const char *text : {"Speed: 90%", "Speed: 80%", "Speed: 70%"}) {
            press(Qt::Key_Minus);
            QCOMPARE(lastMessage(), std::string(text));
        }
        // Only six more steps are needed from 70% to reach 10%; the other nine show the floor
        // holds at 10 × 60.098813 / 100 = 6.0098813.
        for (int i = 0; i < 15; i++)
            press(Qt::Key_Minus);
        QVERIFY(std::abs(app->config->fixedFrameRate - 6.0098813) < 1e-9);
        QCOMPARE(lastMessage(), std::string("Speed: 10%"));
        // At 10 points a step, 99 presses reach 1000% from 10%; the rest show the cap holds at 10
        // × 60.098813.
        for (int i = 0; i < 120; i++)
            press(Qt::Key_Equal);
        QVERIFY(std::abs(app->config->fixedFrameRate - 600.98813) < 1e-9);
        QCOMPARE(lastMessage(), std::string("Speed: 1000%"));
    }

    void frameSkip()
    {
        // Shift+Minus at the default skip stays at 0, the lower end.
        press(Qt::Key_Minus, true);
        QCOMPARE(app->config->fixedFrameSkip, 0);
        QCOMPARE(lastMessage(), std::string("Frame skip: 0"));
        app->config->fixedFrameSkip = 58;
        // From 58 the first press reaches 59 and the second stays there, the upper end.
        press(Qt::Key_Equal, true);
        press(Qt::Key_Equal, true);
        QCOMPARE(app->config->fixedFrameSkip, 59);
        QCOMPARE(lastMessage(), std::string("Frame skip: 59"));
    }

    void swapControllers()
    {
        auto original = app->config->controllerBindings;
        // Key 6 exchanges the two controller tables and sets controllersSwapped.
        press(Qt::Key_6);
        QCOMPARE(lastMessage(), std::string("Swap pads: P1=Joypad2 P2=Joypad1"));
        QVERIFY(app->controllersSwapped);
        QCOMPARE(app->config->controllerBindings[1], original[0]);
        // The keys now drive joypad 2.
        app->reportBinding(Key(Qt::Key_D), true);
        flush();
        QCOMPARE(CrvGetJoypadButtons(1), uint16_t(PadA));
        // This release is flushed by the press of 6 that follows.
        app->reportBinding(Key(Qt::Key_D), false);
        press(Qt::Key_6);
        QCOMPARE(lastMessage(), std::string("Swap pads: P1=Joypad1 P2=Joypad2"));
        QVERIFY(app->config->controllerBindings == original);

        // A swap is made again and then undone by restoreSwappedControllers, with no key press.
        press(Qt::Key_6);
        app->restoreSwappedControllers();
        QVERIFY(!app->controllersSwapped);
        QVERIFY(app->config->controllerBindings == original);
    }

    void grabMouseNeedsTheMousePort()
    {
        // No window here: with TwoControllers nothing is even asked of it.
        app->config->portConfiguration = EmuConfig::TwoControllers;
        // Ctrl+G is the mouse grab; with no mouse port it queues no message.
        press(Qt::Key_G, false, true);
        QVERIFY(GFX.InfoMessageQueue.empty());
    }

    // For each port configuration the rebuilt bindings decide what each port reports. Unlisted
    // value 17 gets the same plan as OneController.
    void portPlan()
    {
        struct Case {
            int configuration;
            int32_t type0, type1;
            uint8_t id0;
            uint8_t ids1[4];
        } cases[] = {
            {EmuConfig::OneController, CtlJoypad, CtlNone, 0, {}},
            {EmuConfig::TwoControllers, CtlJoypad, CtlJoypad, 0, {1}},
            {EmuConfig::Mouse, CtlMouse, CtlJoypad, 0, {0}},
            {EmuConfig::SuperScope, CtlJoypad, CtlSuperScope, 0, {1}},  // the query names the scope 1
            {EmuConfig::Multitap, CtlJoypad, CtlMultitap, 0, {1, 2, 3, 4}},
            {17, CtlJoypad, CtlNone, 0, {}},
        };
        for (const Case &c : cases) {
            app->config->portConfiguration = c.configuration;
            app->updateBindings();
            int32_t type = -1;
            // ids is reused for both queries without being reset, so only the entries port 1 uses
            // are compared.
            uint8_t ids[4] = {};
            CrvQueryController(0, type, ids[0], ids[1], ids[2], ids[3]);
            QCOMPARE(type, c.type0);
            QCOMPARE(ids[0], c.id0);
            CrvQueryController(1, type, ids[0], ids[1], ids[2], ids[3]);
            QCOMPARE(type, c.type1);
            // Four IDs for the multitap, none for an empty port and one otherwise.
            int used = c.type1 == CtlMultitap ? 4 : c.type1 == CtlNone ? 0 : 1;
            for (int i = 0; i < used; i++)
                QCOMPARE(ids[i], c.ids1[i]);
            // Every rebuild leaves the pointer at 0, 0.
            QCOMPARE(app->core->pointerX, int16_t(0));
            QCOMPARE(app->core->pointerY, int16_t(0));
        }
    }

    // Last: without a game only Quit, OpenROM and ToggleFullscreen act.
    void withoutAGame()
    {
        // From here the core has no game, which no later case could undo.
        app->closeGame();
        app->saveSlot = 3;
        // With a game Ctrl+Plus would step the slot; here it stays at 3.
        press(Qt::Key_Plus, false, true);
        QCOMPARE(app->saveSlot, 3);
        app->reportBinding(Key(Qt::Key_Y), true);
        QVERIFY(!app->core->rewinding);
        app->reportBinding(Key(Qt::Key_Y), false);
        press(Qt::Key_6);
        QVERIFY(!app->controllersSwapped);
        // init emptied the queue, so nothing these inputs did put a message on it.
        QVERIFY(GFX.InfoMessageQueue.empty());
    }

private:
    void flush()
    {
        // call waits for its job, which lastMessage relies on to return the text; an empty job
        // therefore returns only after earlier handed-over work has run.
        app->emuThread->call([] {});
    }

    void press(int key, bool shift = false, bool ctrl = false)
    {
        // A full tap: down, then up, then wait for the thread.
        EmuBinding b = EmuBinding::keyboard(key, shift, false, ctrl, false);
        app->reportBinding(b, true);
        app->reportBinding(b, false);
        flush();
    }

    std::string lastMessage()
    {
        std::string text;
        // The queue is read on the emulation thread; an empty queue gives "", otherwise the newest
        // message, from back().
        app->emuThread->call([&] { text = GFX.InfoMessageQueue.empty() ? "" : GFX.InfoMessageQueue.back().Text; });
        return text;
    }

    // temp is declared before app, so members are destroyed in reverse order and the application
    // goes first, before its directory.
    QTemporaryDir temp;
    std::unique_ptr<EmuApplication> app;
};

QTEST_MAIN(DispatchTest)
#include "dispatch_test.moc"
