// The binding pages as a person uses them, on a real X server with a game
// running: a key bound to A, a virtual gamepad's button to B and a key to
// the quick save by clicking their cells in Settings › Controllers and
// Shortcuts, then used in the game, and kept in the configuration file for
// the next start.
#include <SDL3/SDL.h>

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "emu_application.h"
#include "emu_config.h"
#include "input/emu_joystick_manager.h"
#include "memory/memmap.h"
#include "settings/binding_panels.h"
#include "settings/emu_settings_window.h"
#include "test_application.h"
#include "ui/emu_main_window.h"

namespace {
const QString kJoypadROM = CORVID_TEST_ROM_DIR "/controls_joypads.sfc";

// A click on a slot's cell, where it is on the screen.
void ClickCell(QTableWidget *table, int row, int column)
{
    QModelIndex index = table->model()->index(row, column);
    table->scrollTo(index);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(index).center());
}
}  // namespace

class BindingUserTest : public QObject {
    Q_OBJECT

private slots:
    void bindingsMadeInThePagesReachTheGame()
    {
        QVERIFY2(QGuiApplication::platformName() == "xcb", "runs on an X server (xvfb-run)");
        QTemporaryDir home;
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        EmuApplication app;
        app.config = std::make_unique<EmuConfig>();
        app.config->setDefaults(-1);
        app.config->displayDriver = "qt";
        app.config->soundDriver = "sdl";
        app.config->stateLocation = EmuConfig::Custom;
        app.config->stateFolder = home.filePath("states").toStdString();
        QVERIFY(QDir().mkpath(home.filePath("states")));
        app.joystickManager = std::make_unique<EmuJoystickManager>();
        SDL_VirtualJoystickDesc desc;
        SDL_INIT_INTERFACE(&desc);
        desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
        desc.naxes = 6;
        desc.nbuttons = 15;
        desc.name = "Virtual Pad";
        SDL_JoystickID gamepad = SDL_AttachVirtualJoystick(&desc);
        QVERIFY(gamepad != 0);
        app.startThread();
        app.startPollTimer();
        app.window = std::make_unique<EmuMainWindow>(&app);
        EmuMainWindow *window = MainWindowOf(app);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        app.updateSettings();
        QVERIFY(window->openFile(kJoypadROM.toStdString()));
        auto workRAM = [&](int address) {
            int value = -1;
            app.emuThread->call([&] { value = Memory.WorkRAM[address]; });
            return value;
        };
        QTRY_COMPARE_WITH_TIMEOUT(workRAM(0x200), 0xA5, 5000);

        // Controllers: the second slot of A takes j.
        MenuAction(window, {"&Options", "&Controllers…"})->trigger();
        EmuSettingsWindow *settings = window->settingsWindow();
        QVERIFY(QTest::qWaitForWindowExposed(settings));
        QTableWidget *pad = settings->controllerPanel->tableWidget_controller;
        ClickCell(pad, 4, 1);
        QCOMPARE(pad->item(4, 1)->text(), QString("..."));
        QTest::keyClick(settings->windowHandle(), Qt::Key_J);
        QCOMPARE(pad->item(4, 1)->text(), QString("J"));
        // The pad's north button into the first slot of B.
        ClickCell(pad, 5, 0);
        SDL_Joystick *joystick = app.joystickManager->devices.at(gamepad).joystick;
        SDL_SetJoystickVirtualButton(joystick, SDL_GAMEPAD_BUTTON_NORTH, true);
        QTRY_COMPARE(pad->item(5, 0)->text(), QString("Button 3"));
        SDL_SetJoystickVirtualButton(joystick, SDL_GAMEPAD_BUTTON_NORTH, false);
        // Shortcuts: the second slot of Quick Save Slot 0 takes Ctrl+K.
        settings->panelList->setCurrentRow(5);
        QTableWidget *shortcuts = settings->shortcutsPanel->tableWidget_shortcuts;
        ClickCell(shortcuts, 15, 1);
        QTest::keyPress(settings->windowHandle(), Qt::Key_Control, Qt::ControlModifier);
        QTest::keyClick(settings->windowHandle(), Qt::Key_K, Qt::ControlModifier);
        QTest::keyRelease(settings->windowHandle(), Qt::Key_Control);
        QCOMPARE(shortcuts->item(15, 1)->text(), QString("Ctrl+K"));
        settings->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        QVERIFY(!settings->isVisible());

        QWindow *surface = window->windowHandle();
        QTest::keyPress(surface, Qt::Key_J);
        QTRY_COMPARE_WITH_TIMEOUT(workRAM(0x300), 0x80, 2000);  // A
        QTest::keyRelease(surface, Qt::Key_J);
        QTRY_COMPARE_WITH_TIMEOUT(workRAM(0x300), 0, 2000);
        SDL_SetJoystickVirtualButton(joystick, SDL_GAMEPAD_BUTTON_NORTH, true);
        QTRY_COMPARE_WITH_TIMEOUT(workRAM(0x301), 0x80, 2000);  // B
        SDL_SetJoystickVirtualButton(joystick, SDL_GAMEPAD_BUTTON_NORTH, false);
        QTRY_COMPARE_WITH_TIMEOUT(workRAM(0x301), 0, 2000);
        QString state = home.filePath("states/controls_joypads.000");
        QVERIFY(!QFile::exists(state));
        QTest::keyClick(surface, Qt::Key_K, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(state), 5000);

        // Written and read again, as at the next start.
        QString path = home.filePath("pellucid-qt.conf");
        QVERIFY(app.config->config(path.toStdString(), true));
        QSettings file(path, QSettings::IniFormat);
        QCOMPARE(file.value("Controller_0/A1").toString().toLower(), QString("keyboard j"));
        EmuConfig again;
        again.setDefaults(-1);
        QVERIFY(again.config(path.toStdString(), false));
        QCOMPARE(again.controllerBindings[0][4][1], EmuBinding::keyboard(Qt::Key_J, false, false, false, false));
        QCOMPARE(again.shortcutBindings[15][1], EmuBinding::keyboard(Qt::Key_K, false, false, true, false));
        QCOMPARE(again.controllerBindings[0][5][0], app.config->controllerBindings[0][5][0]);
        app.pollTimer.reset();
        window->close();
        app.window.reset();
        SDL_DetachVirtualJoystick(gamepad);
        app.joystickManager.reset();
    }
};

QTEST_MAIN(BindingUserTest)
#include "binding_user_test.moc"
