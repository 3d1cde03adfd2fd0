// The main window's key handling, offscreen: which binding each key event
// makes, lone modifier keys, auto-repeat, and the capture of combinations.
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include "emu_application.h"
#include "test_application.h"
#include "ui/emu_main_window.h"

class WindowInputTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(temp.isValid());
        app = MakeTestApplication(temp);
        app->window = std::make_unique<EmuMainWindow>(app.get());
        MainWindowOf(*app)->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->window.get()));
        surface = MainWindowOf(*app)->windowHandle();
    }
    void cleanupTestCase()
    {
        app->window.reset();
        app.reset();
    }
    void init()
    {
        seen.clear();
        // Every report is seen through the capture; releases are not
        // captured, so only presses are listed.
        app->bindingCaptureCallback = [this](const EmuBinding &b) { seen.push_back(b.toString(false)); };
        app->captureSkipsModifierKeys = false;
    }

    void keysMakeBindings()
    {
        QTest::keyClick(surface, Qt::Key_D);
        QTest::keyClick(surface, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(surface, Qt::Key_G, Qt::MetaModifier);
        // A lone modifier key without its own modifier, as its release is.
        QTest::keyPress(surface, Qt::Key_Shift, Qt::ShiftModifier);
        QTest::keyRelease(surface, Qt::Key_Shift);
        // The test presses each modifier key before the key it modifies; a
        // lone modifier key comes without its own modifier, as its release.
        QCOMPARE(seen, (std::vector<std::string>{"D", "Shift", "Shift+Control", "Ctrl+Shift+O", "Meta", "Super+G",
                                                 "Shift", "Shift"}));
    }

    void autoRepeatIsNotReported()
    {
        QTest::keyPress(surface, Qt::Key_D);
        QTest::sendKeyEvent(QTest::KeyAction::Press, surface, Qt::Key_D, QString("d"), Qt::NoModifier);
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_D, Qt::NoModifier, "d", true);
        QApplication::sendEvent(surface, &repeat);
        QCOMPARE(seen.size(), size_t(2));
        QTest::keyRelease(surface, Qt::Key_D);
    }

    void captureSkipsLoneModifiers()
    {
        app->captureSkipsModifierKeys = true;
        QTest::keyPress(surface, Qt::Key_Control, Qt::ControlModifier);
        QTest::keyPress(surface, Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier);
        QTest::keyPress(surface, Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(seen, (std::vector<std::string>{"Ctrl+Alt+R"}));
    }

private:
    QTemporaryDir temp;
    std::unique_ptr<EmuApplication> app;
    QWindow *surface = nullptr;
    std::vector<std::string> seen;
};

QTEST_MAIN(WindowInputTest)
#include "window_input_test.moc"
