// The hacks, netplay, state preview and multicart dialogs offscreen, on the
// running program: what they show, what they store, and what they start.
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <arpa/inet.h>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>

#include "bridge/core_settings.h"
#include "emu_application.h"
#include "emu_config.h"
#include "emu_core.h"
#include "modal_answers.h"
#include "netplay/netplay.h"
#include "netplay/netplay_internal.h"
#include "netplay_peer.h"
#include "settings/settings_panels.h"
#include "test_application.h"
#include "ui/emu_main_window.h"
#include "ui/hacks_dialog.h"
#include "ui/multicart_dialog.h"
#include "ui/netplay_dialog.h"
#include "ui/state_preview_dialog.h"

using netplay_test::Listener;

namespace {
// Every modal message box that shows while it lives is answered with
// `button`; their titles and texts are kept.
class BoxAnswerer {
public:
    // Polls every 10 ms rather than waiting for a signal, because a modal box runs its own event
    // loop and blocks the call that opened it; the timer still fires inside that nested loop, so
    // the box gets answered while the test's click or trigger has not yet returned.
    explicit BoxAnswerer(QMessageBox::StandardButton button)
    {
        QObject::connect(&timer, &QTimer::timeout, [this, button] {
            // Only a visible QMessageBox that is the active modal widget is handled; a modal
            // dialog of another type, or no modal at all, lets the tick pass with nothing
            // recorded.
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // Recorded as "title / text", the form the tests compare against, in the order the
            // boxes appeared.
            seen << box->windowTitle() + " / " + box->text();
            // If the box has no button of the requested kind, Ok is clicked instead, so an
            // answerer built with No still closes a plain error box.
            box->button(box->button(button) ? button : QMessageBox::Ok)->click();
        });
        timer.start(10);
    }
    QStringList seen;

private:
    QTimer timer;
};

// The port number comes from a Listener that is destroyed when this returns; the netplay tests use
// it as a port where their own code holds nothing, so a client gets a refused connection there.
int FreePort()
{
    Listener probe;
    return probe.port();
}

// Each dialog tested here is expected to hold one button box; the first found is used to reach its
// standard buttons.
QDialogButtonBox *Buttons(QDialog *dialog) { return dialog->findChild<QDialogButtonBox *>(); }
}  // namespace

// QtTest runs these private slots in declaration order against one shared application and window,
// so tests lean on each other: the slot 5 state saved in previewBanksReplaceEveryButton is loaded
// by previewLoadClosesAccepted, and quittingWhileConnecting must stay last because it closes the
// window. Tests that change config or core state set it back at their end.
class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every test: builds the application, its emulation thread and main window,
    // and loads a game so the dialogs act on a running program.
    void initTestCase()
    {
        QVERIFY(temp.isValid());
        app = MakeTestApplication(temp);
        // Set before startThread so the thread starts with them; TwoControllers is the baseline
        // the netplay tests return to after changing ports.
        app->config->soundDriver = "sdl";
        app->config->displayDriver = "qt";
        app->config->pauseEmulationWhenUnfocused = false;
        app->config->portConfiguration = EmuConfig::TwoControllers;
        // The thread is started before the window is made, so the window is built over a running
        // emulation thread.
        app->startThread();
        app->window = std::make_unique<EmuMainWindow>(app.get());
        // A raw pointer into the window app->window owns; it stays valid until cleanupTestCase
        // resets that owner.
        window = MainWindowOf(*app);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The game beside its state files.
        QVERIFY(QDir().mkpath(temp.filePath("games")));
        // The ROM is copied into the temporary folder so its state files land there too;
        // previewCancelDoesNothing lists that folder and would see any file written.
        rom = temp.filePath("games/ppu_scene.sfc");
        QVERIFY(QFile::copy(CORVID_TEST_ROM_DIR "/ppu_scene.sfc", rom));
        // openFile reports failure through its result, and nothing below can run without a game.
        QVERIFY(window->openFile(rom.toStdString()));
        // Past the frames the scene takes to be drawn.
        QTRY_VERIFY_WITH_TIMEOUT(window->framesShown() > 30, 10000);
    }
    // The window may already be closed by quittingWhileConnecting, so closing is conditional; the
    // window is reset before the application it was built on.
    void cleanupTestCase()
    {
        if (window->isVisible())
            window->close();
        app->window.reset();
        app.reset();
    }

    // The SuperFX spin box clamps to 50..1000 in steps of 10: 40 becomes 50, 2000 becomes 1000,
    // and one step up from 100 gives 110, shown with the "%" suffix.
    void hacksSuperFXBoxLimits()
    {
        HacksDialog dialog(window, app.get());
        QSpinBox *box = dialog.superFXClock;
        QCOMPARE(box->suffix(), QString("%"));
        box->setValue(40);
        QCOMPARE(box->value(), 50);
        box->setValue(2000);
        QCOMPARE(box->value(), 1000);
        box->setValue(100);
        box->stepBy(1);
        QCOMPARE(box->value(), 110);
        QCOMPARE(box->text(), QString("110%"));
    }

    // Two rows: leaving with Cancel and leaving with OK after pressing Set Defaults.
    void hacksSetDefaultsThenCancelOrOk_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("cancel") << false;
        QTest::newRow("ok") << true;
    }
    // Puts non-default hacks in the config and the core, checks the dialog shows them, then checks
    // that Set Defaults changes only the widgets and that only OK stores them.
    void hacksSetDefaultsThenCancelOrOk()
    {
        QFETCH(bool, ok);
        EmuConfig &config = *app->config;
        // Overclock 3 and sound filter 4 are indexes into the combo lists checked in
        // hacksShowThePageLists: "High" and "Sinc".
        config.superFXClockMultiplier = 300;
        config.overclock = 3;
        config.soundFilter = 4;
        config.allowInvalidVRAMAccess = config.enableShadowBuffer = config.removeSpriteLimit = true;
        // Pushes the config into CoreSettings, so the Cancel row can check the core still has 300
        // afterwards.
        app->updateSettings();
        const EmuConfig before = config;

        HacksDialog dialog(window, app.get());
        QCOMPARE(dialog.superFXClock->value(), 300);
        QCOMPARE(dialog.overclock->currentText(), QString("High"));
        QCOMPARE(dialog.interpolation->currentText(), QString("Sinc"));
        QVERIFY(dialog.invalidVRAM->isChecked() && dialog.echoBuffer->isChecked() && dialog.spriteLimit->isChecked());
        // open() shows the dialog window-modally without a nested loop, so the test keeps control
        // and can click its buttons directly.
        dialog.open();
        QPushButton *defaults = nullptr;
        // Set Defaults has no standard button role, so it is found by its text among the box's
        // buttons.
        for (QAbstractButton *button : Buttons(&dialog)->buttons())
            if (button->text() == "Set Defaults")
                defaults = qobject_cast<QPushButton *>(button);
        QVERIFY(defaults);
        defaults->click();
        QCOMPARE(dialog.superFXClock->value(), 100);
        // Default sound filter index 2, which the dialog labels with the hardware note.
        QCOMPARE(dialog.interpolation->currentText(), QString("Gaussian (SNES Hardware)"));
        // Shown, not stored.
        QVERIFY(config == before);

        // The data row decides which of the two standard buttons ends the dialog.
        Buttons(&dialog)->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        QCOMPARE(dialog.result(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
        if (!ok) {
            QVERIFY(config == before);
            QCOMPARE(int(CoreSettings.SuperFXClockMultiplier), 300);
            return;
        }
        // Defaults as stored: clock 100, overclock 0 ("None"), filter 2, and all three flags off.
        QCOMPARE(config.superFXClockMultiplier, 100);
        QCOMPARE(config.overclock, 0);
        QCOMPARE(config.soundFilter, 2);
        QVERIFY(!config.allowInvalidVRAMAccess && !config.enableShadowBuffer && !config.removeSpriteLimit);
        // And the running game has them.
        QCOMPARE(int(CoreSettings.SuperFXClockMultiplier), 100);
        // The interpolation method matches soundFilter 2 one to one.
        QCOMPARE(int(CoreSettings.InterpolationMethod), 2);
        // With removeSpriteLimit off the core gets 34 sprite tiles per line.
        QCOMPARE(int(CoreSettings.MaxSpriteTilesPerLine), 34);
        // BlockInvalidVRAMAccess has the opposite sense of allowInvalidVRAMAccess: with the allow
        // flag off, blocking is on.
        QVERIFY(CoreSettings.BlockInvalidVRAMAccess);
        QVERIFY(!CoreSettings.EnableShadowBuffer);
    }

    // The settings page and the dialog both read and write the same EmuConfig; a value set in one
    // shows in the other once it is rebuilt or shown again.
    void hacksAndTheEmulationPageShareTheirValues()
    {
        SettingsHost host;
        // Routes the page's changes through the application so they reach the core as the main
        // program's settings would.
        host.updateSettings = [this] { app->updateSettings(); };
        EmulationPanel page(app->config.get(), &host);
        page.show();
        auto *pageClock = page.findChild<QSpinBox *>("spinBox_superfx_clock_speed");
        QVERIFY(pageClock);
        // Written by the page into the shared config, which the dialog built next reads.
        pageClock->setValue(250);
        {
            HacksDialog dialog(window, app.get());
            QCOMPARE(dialog.superFXClock->value(), 250);
            dialog.superFXClock->setValue(700);
            dialog.spriteLimit->setChecked(true);
            dialog.open();
            Buttons(&dialog)->button(QDialogButtonBox::Ok)->click();
        }
        // Hiding and showing the page again makes it show the config as OK left it: 700 and the
        // sprite limit removed.
        page.hide();
        page.show();
        QCOMPARE(pageClock->value(), 700);
        QVERIFY(page.findChild<QCheckBox *>("checkBox_remove_sprite_limit")->isChecked());
        // Back to the values other tests expect.
        app->config->removeSpriteLimit = false;
        app->config->superFXClockMultiplier = 100;
    }

    // The dialog and the page build the hacks from the same lists; the
    // dialog marks the console's own filter.
    void hacksShowThePageLists()
    {
        SettingsHost host;
        EmulationPanel page(app->config.get(), &host);
        HacksDialog dialog(window, app.get());
        // Collects a combo box's item texts in order, so whole lists compare in one step.
        auto items = [](QComboBox *box) {
            QStringList texts;
            for (int i = 0; i < box->count(); i++)
                texts << box->itemText(i);
            return texts;
        };
        QCOMPARE(items(dialog.overclock), QStringList({"None", "Auto-FastROM", "Low", "High"}));
        QCOMPARE(items(dialog.overclock), items(page.findChild<QComboBox *>("comboBox_overclock")));
        QStringList filters = items(page.findChild<QComboBox *>("comboBox_sound_filter"));
        QCOMPARE(filters, QStringList({"Nearest", "Linear", "Gaussian", "Cubic", "Sinc"}));
        // The dialog's filter list equals the page's except at index 2, where it names the
        // console's own filter.
        filters[2] = "Gaussian (SNES Hardware)";
        QCOMPARE(items(dialog.interpolation), filters);
        auto *pageClock = page.findChild<QSpinBox *>("spinBox_superfx_clock_speed");
        // Minimum, maximum and step compared as one list, so a difference in any shows in one
        // failure.
        QCOMPARE(QList<int>({dialog.superFXClock->minimum(), dialog.superFXClock->maximum(),
                             dialog.superFXClock->singleStep()}),
                 QList<int>({pageClock->minimum(), pageClock->maximum(), pageClock->singleStep()}));
    }

    // OK stores the six hacks and nothing else: a setting changed elsewhere
    // while the dialog is open (a speed shortcut, say) keeps its new value.
    void hacksOkStoresOnlyTheHacks()
    {
        // Snapshot for restoring at the end and for the expected overclock.
        EmuConfig &config = *app->config;
        const EmuConfig before = config;
        HacksDialog dialog(window, app.get());
        dialog.open();
        dialog.overclock->setFocus();
        // Down on the focused combo moves one item on, so overclock becomes one more than before;
        // after the earlier tests that is 0 to 1.
        QTest::keyClick(dialog.overclock, Qt::Key_Down);
        dialog.echoBuffer->setChecked(true);
        // Changed behind the open dialog, as a setting from elsewhere would be; OK must leave it
        // at 55.
        config.fixedFrameRate = 55;
        // removeSpriteLimit is one of the six hacks, so OK overwrites this outside change with the
        // unchecked box the dialog still shows.
        config.removeSpriteLimit = true;
        Buttons(&dialog)->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(config.overclock, before.overclock + 1);
        QVERIFY(config.enableShadowBuffer);
        QCOMPARE(config.fixedFrameRate, 55.0);
        // The dialog showed it off, and OK stores what it showed.
        QVERIFY(!config.removeSpriteLimit);
        QVERIFY(CoreSettings.EnableShadowBuffer);
        // Puts back the whole config and pushes it to the core, so the enabled shadow buffer does
        // not carry into later tests.
        config = before;
        app->updateSettings();
    }

    // The warning box before the hacks dialog is answered with Cancel in one row and Ok in the
    // other.
    void hacksMenuAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("cancel") << int(QMessageBox::Cancel);
        QTest::newRow("ok") << int(QMessageBox::Ok);
    }
    // Triggering the menu entry shows a warning box first; the answerer answers it, and only Ok
    // leads on to the hacks dialog, which the watch timer rejects as soon as it is modal.
    // trigger() returns only after both modal loops have ended.
    void hacksMenuAsksFirst()
    {
        QFETCH(int, answer);
        bool opened = false;
        // A second timer is needed because the answerer only handles QMessageBox and leaves the
        // HacksDialog alone.
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            if (auto *dialog = qobject_cast<HacksDialog *>(QApplication::activeModalWidget())) {
                opened = true;
                dialog->reject();
            }
        });
        watch.start(10);
        BoxAnswerer answerer{QMessageBox::StandardButton(answer)};
        // The path follows the menu texts with their mnemonic ampersands.
        QAction *hacks = MenuAction(window, {"&Emulation", "&Hacks…"});
        QVERIFY(hacks->isEnabled());
        hacks->trigger();
        // Exactly one box, whichever the answer, and it is the warning.
        QCOMPARE(answerer.seen.size(), 1);
        QVERIFY(
            answerer.seen[0].startsWith("Warning: Unsupported / The settings in this dialog should only be used "
                                        "for\ncompatibility"));
        QCOMPARE(opened, answer == QMessageBox::Ok);
    }

    // The third constructor argument preselects server mode; in server mode the address field is
    // disabled and the button reads "Host", and switching to client enables the address and makes
    // it "Connect".
    void netplayModeFollowsTheChoice()
    {
        NetplayDialog dialog(window, app.get(), true);
        QCOMPARE(dialog.windowTitle(), QString("Netplay"));
        QVERIFY(dialog.serverChoice->isChecked());
        QVERIFY(!dialog.serverAddress->isEnabled());
        QCOMPARE(dialog.acceptButton->text(), QString("Host"));
        dialog.clientChoice->click();
        QVERIFY(dialog.serverAddress->isEnabled());
        QCOMPARE(dialog.acceptButton->text(), QString("Connect"));
        NetplayDialog client(window, app.get(), false);
        QVERIFY(client.clientChoice->isChecked() && client.serverAddress->isEnabled());
        QCOMPARE(client.acceptButton->text(), QString("Connect"));

        // Port takes 1..65535 and max frames behind 1..240; one below the minimum and one above
        // the maximum each clamp to that end.
        const std::pair<QSpinBox *, std::pair<int, int>> ranges[] = {{dialog.port, {1, 65535}},
                                                                     {dialog.maxFramesBehind, {1, 240}}};
        for (const auto &[box, range] : ranges) {
            box->setValue(range.first - 1);
            QCOMPARE(box->value(), range.first);
            box->setValue(range.second + 1);
            QCOMPARE(box->value(), range.second);
        }
    }

    // Netplay with hardcore mode on asks first; answering No must leave the whole config as it
    // was, one-controller port setting included, start no attempt or client thread, and keep the
    // dialog open.
    void netplayHardcoreDeclinedChangesNothing()
    {
        app->config->hardcoreMode = true;
        app->config->portConfiguration = EmuConfig::OneController;
        const EmuConfig before = *app->config;
        NetplayDialog dialog(window, app.get(), false);
        dialog.serverAddress->setText("127.0.0.1");
        // A port nothing here holds, so an attempt would fail if one were started anyway.
        dialog.port->setValue(FreePort());
        dialog.open();
        BoxAnswerer answerer(QMessageBox::No);
        dialog.acceptButton->click();
        QCOMPARE(answerer.seen,
                 QStringList{"Hardcore Mode / Netplay is not compatible with Hardcore Mode. Continuing will disable "
                             "Hardcore Mode. Do you want to continue?"});
        QVERIFY(*app->config == before);
        QVERIFY(!dialog.isConnecting() && !app->netplayConnecting());
        QVERIFY(!NetplayClient.thread.joinable());
        QVERIFY(dialog.isVisible());
        // Back to the baseline for the following tests.
        app->config->hardcoreMode = false;
        app->config->portConfiguration = EmuConfig::TwoControllers;
    }

    // A refused connection: what was typed is kept all the same.
    void netplayPortsAndAFailedConnection_data()
    {
        // ports is the setting before connecting, after the setting expected afterwards, told
        // whether a Controller Ports box comes before the error.
        QTest::addColumn<int>("ports");
        QTest::addColumn<int>("after");
        QTest::addColumn<bool>("told");
        // Only one controller is changed to two for netplay and announced; mouse, Super Scope and
        // multitap stay as they are with no extra box.
        QTest::newRow("one controller") << int(EmuConfig::OneController) << int(EmuConfig::TwoControllers) << true;
        QTest::newRow("mouse") << int(EmuConfig::Mouse) << int(EmuConfig::Mouse) << false;
        QTest::newRow("super scope") << int(EmuConfig::SuperScope) << int(EmuConfig::SuperScope) << false;
        QTest::newRow("multitap") << int(EmuConfig::Multitap) << int(EmuConfig::Multitap) << false;
    }
    void netplayPortsAndAFailedConnection()
    {
        QFETCH(int, ports);
        QFETCH(int, after);
        QFETCH(bool, told);
        app->config->portConfiguration = ports;
        // A port nothing listens on, so the connection is refused.
        const int port = FreePort();
        NetplayDialog dialog(window, app.get(), false);
        dialog.serverAddress->setText("127.0.0.1");
        dialog.port->setValue(port);
        dialog.open();
        // Ok answers both boxes of the "one controller" row.
        BoxAnswerer answerer(QMessageBox::Ok);
        dialog.acceptButton->click();
        // The failure arrives after the click returns, so both checks poll until the attempt has
        // ended and its boxes were shown.
        QTRY_VERIFY(!dialog.isConnecting());
        QTRY_VERIFY(answerer.seen.size() == (told ? 2 : 1));
        if (told)
            QVERIFY(
                answerer.seen[0].startsWith("Controller Ports / This machine's Controller Ports are set to \"One "
                                            "Controller\""));
        QVERIFY2(answerer.seen.last().startsWith("Netplay Error / Connection to remote server socket refused"),
                 qPrintable(answerer.seen.last()));
        // Host, port and client mode are stored though the connection failed, and the port also
        // becomes the default port.
        QCOMPARE(app->config->portConfiguration, after);
        QCOMPARE(app->config->netplayLastHost, std::string("127.0.0.1"));
        QCOMPARE(app->config->netplayLastPort, port);
        QCOMPARE(app->config->netplayDefaultPort, port);
        QVERIFY(!app->config->netplayIsServer);
        // Open for another try; the game runs on.
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.acceptButton->isEnabled());
        // The pause the attempt put on the core is lifted once it fails; polled because that
        // happens after the box closes.
        QTRY_COMPARE(int(CrvLoadFlag(CoreSettings.ForcedPause)), 0);
        // The data rows changed the ports; this puts the baseline back.
        app->config->portConfiguration = EmuConfig::TwoControllers;
    }

    // A server that takes the connection and never answers: the program
    // goes on, the dialog says it is connecting, and Cancel ends it.
    void netplayConnectingCanBeCancelled()
    {
        // Kept alive for the whole test so the client's connection is taken and then left
        // unanswered.
        Listener silent;
        NetplayDialog dialog(window, app.get(), false);
        dialog.serverAddress->setText("127.0.0.1");
        dialog.port->setValue(silent.port());
        dialog.open();
        dialog.acceptButton->click();
        // The click returns while the attempt is still running: the dialog reports it is
        // connecting rather than blocking until it ends.
        QVERIFY(dialog.isConnecting());
        QVERIFY(dialog.status->isVisible());
        // The status line names the address and the chosen port.
        QCOMPARE(dialog.status->text(), QString("Connecting to 127.0.0.1:%1…").arg(silent.port()));
        // Accept and the port field are disabled so a second attempt cannot start over the first.
        QVERIFY(!dialog.acceptButton->isEnabled());
        QVERIFY(!dialog.port->isEnabled());
        // The event loop runs meanwhile.
        bool ticked = false;
        // A timer firing shows the event loop keeps running during the attempt.
        QTimer::singleShot(50, [&] { ticked = true; });
        QTRY_VERIFY(ticked);
        QVERIFY(dialog.isConnecting());
        // Bit 0 of ForcedPause is set while connecting, so the core is held paused.
        QVERIFY(CrvLoadFlag(CoreSettings.ForcedPause) & 1);

        // Escape rejects the dialog, and that ends the attempt: no client thread left joinable, no
        // session, and the pause cleared.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!app->netplayConnecting());
        QVERIFY(!NetplayClient.thread.joinable());
        QVERIFY(!app->isNetplayActive());
        QCOMPARE(int(CrvLoadFlag(CoreSettings.ForcedPause)), 0);
        // The game runs again.
        const int frames = window->framesShown();
        QTRY_VERIFY_WITH_TIMEOUT(window->framesShown() > frames + 3, 5000);
    }

    void netplaySilentServerTimesOut()
    {
        // The count of checks before giving up is cut to 5 so a silent server times out quickly;
        // the old count is kept to put back.
        const int checks = app->core->netplayConnectChecks;
        app->core->netplayConnectChecks = 5;
        Listener silent;
        NetplayDialog dialog(window, app.get(), false);
        dialog.serverAddress->setText("127.0.0.1");
        dialog.port->setValue(silent.port());
        dialog.open();
        BoxAnswerer answerer(QMessageBox::Ok);
        dialog.acceptButton->click();
        QTRY_COMPARE(answerer.seen.size(), 1);
        // Put back once the box has been seen and before the checks on its text, so a failure
        // there still leaves the count restored.
        app->core->netplayConnectChecks = checks;
        QVERIFY2(answerer.seen[0].startsWith("Netplay Error / Connection attempt timed out."),
                 qPrintable(answerer.seen[0]));
        // After a timeout the dialog stays open for another try and the core pause is cleared, as
        // after a refused connection.
        QVERIFY(dialog.isVisible() && !dialog.isConnecting());
        QVERIFY(!app->netplayConnecting());
        QCOMPARE(int(CrvLoadFlag(CoreSettings.ForcedPause)), 0);
    }

    // An empty address is refused with a box saying what to enter; no attempt starts and the core
    // is not left paused.
    void netplayAnEmptyAddressSaysWhatToDo()
    {
        NetplayDialog dialog(window, app.get(), false);
        dialog.serverAddress->clear();
        dialog.port->setValue(FreePort());
        dialog.open();
        BoxAnswerer answerer(QMessageBox::Ok);
        dialog.acceptButton->click();
        QTRY_COMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen[0],
                 QString("Netplay Error / Enter the server's address: its host name or IPv4 address."));
        QVERIFY(dialog.isVisible() && !dialog.isConnecting());
        QCOMPARE(int(CrvLoadFlag(CoreSettings.ForcedPause)), 0);
    }

    // The server's own address takes the place of the one a client goes
    // to; it listens only there, and the status bar says so while it runs.
    void netplayServerListensWhereChosenAndSaysSo()
    {
        // The status bar label is found by object name and is hidden while there is no session.
        auto *status = window->findChild<QLabel *>("netplayStatus");
        QVERIFY(status);
        QVERIFY(!status->isVisible());
        const int port = FreePort();
        {
            NetplayDialog dialog(window, app.get(), true);
            // isVisibleTo is used because the dialog is not shown yet: the listen-address combo
            // stands in server mode, the address field in client mode, and each switch of mode
            // swaps them.
            QVERIFY(dialog.listenAddress->isVisibleTo(&dialog));
            QVERIFY(!dialog.serverAddress->isVisibleTo(&dialog));
            // Item 0 means every address and carries null data; chosen addresses carry their text
            // as data.
            QCOMPARE(dialog.listenAddress->itemText(0), QString("All addresses (0.0.0.0)"));
            QVERIFY(dialog.listenAddress->itemData(0).isNull());
            dialog.clientChoice->click();
            QVERIFY(dialog.serverAddress->isVisibleTo(&dialog));
            QVERIFY(!dialog.listenAddress->isVisibleTo(&dialog));
            dialog.serverChoice->click();
            // Loopback is looked up by its data and is never item 0, which is the every-address
            // entry.
            const int loopback = dialog.listenAddress->findData(QString("127.0.0.1"));
            QVERIFY(loopback > 0);
            dialog.listenAddress->setCurrentIndex(loopback);
            dialog.port->setValue(port);
            dialog.open();
            // Hosting starts at once, so the dialog is accepted on the click with no connecting
            // phase.
            dialog.acceptButton->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        QVERIFY(app->isNetplayServer() && app->isNetplayActive());
        QCOMPARE(app->config->netplayListenAddress, std::string("127.0.0.1"));
        sockaddr_in bound = {};
        socklen_t length = sizeof bound;
        QCOMPARE(getsockname(NetplayServer.listenFd, reinterpret_cast<sockaddr *>(&bound), &length), 0);
        QCOMPARE(QString(inet_ntoa(bound.sin_addr)), QString("127.0.0.1"));
        QVERIFY(status->isVisible());
        QCOMPARE(status->text(), QString("Netplay server listening on 127.0.0.1:%1 (1 player)").arg(port));
        {
            // A new server dialog preselects the stored listen address.
            NetplayDialog again(window, app.get(), true);
            QCOMPARE(again.listenAddress->currentData().toString(), QString("127.0.0.1"));
        }
        // Disconnecting from the menu stops the server and hides the status label.
        MenuAction(window, {"&Netplay", "&Disconnect from Server"})->trigger();
        QVERIFY(!app->isNetplayServer());
        QVERIFY(!status->isVisible());
        // Cleared so later servers are not bound only to loopback.
        app->config->netplayListenAddress.clear();
    }

    void netplayJoinsAServerAndHosts()
    {
        // A server of the netplay core, without a player of its own.
        const int port = FreePort();
        // A server started through the netplay core with no local player, so the dialog's client
        // is its only client.
        QVERIFY(CrvNetplayStartServer(port, "127.0.0.1"));
        {
            NetplayDialog dialog(window, app.get(), false);
            dialog.serverAddress->setText("127.0.0.1");
            dialog.port->setValue(port);
            dialog.open();
            dialog.acceptButton->click();
            // The dialog closes itself once connected, which takes longer than a click, hence the
            // long poll.
            QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 10000);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QVERIFY(app->isNetplayActive());
            QVERIFY(!app->isNetplayServer());
            QCOMPARE(CrvNetplayServerClientCount(), 1);
            auto *status = window->findChild<QLabel *>("netplayStatus");
            QVERIFY(status && status->isVisible());
            QCOMPARE(status->text(), QString("Netplay: connected to 127.0.0.1:%1").arg(port));
            // The client's frame counter must advance by more than 5, showing the session runs
            // after connecting.
            const uint32_t frame = NetplayClient.frameCounter;
            QTRY_VERIFY_WITH_TIMEOUT(NetplayClient.frameCounter > frame + 5, 10000);
        }
        // The client is disconnected before the server it joined is stopped.
        app->netplayDisconnect();
        CrvNetplayStopServer();
        QVERIFY(!app->isNetplayActive());

        // As the server, the disabled address field is stored all the same.
        NetplayDialog dialog(window, app.get(), true);
        dialog.serverAddress->setText("far.example");
        dialog.port->setValue(FreePort());
        dialog.open();
        dialog.acceptButton->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(app->isNetplayServer() && app->isNetplayActive());
        QCOMPARE(app->config->netplayLastHost, std::string("far.example"));
        QVERIFY(app->config->netplayIsServer);
        // The menu has the session now: no second one from here.
        QMenu *netplay = MenuAction(window, {"&Netplay"})->menu();
        emit netplay->aboutToShow();
        // While a session runs, both ways to start another are disabled and only Disconnect is
        // enabled.
        QVERIFY(!MenuAction(window, {"&Netplay", "&Connect to Server…"})->isEnabled());
        QVERIFY(!MenuAction(window, {"&Netplay", "&Act as Server…"})->isEnabled());
        QVERIFY(MenuAction(window, {"&Netplay", "&Disconnect from Server"})->isEnabled());
        MenuAction(window, {"&Netplay", "&Disconnect from Server"})->trigger();
        QVERIFY(!app->isNetplayActive() && !app->isNetplayServer());
        // After disconnecting, the update enables Act as Server again.
        emit netplay->aboutToShow();
        QVERIFY(MenuAction(window, {"&Netplay", "&Act as Server…"})->isEnabled());
    }

    // Rows cover the first slot (0), the last (99) and bank 3 position 2 (32).
    void previewSlotsByBankAndPosition_data()
    {
        QTest::addColumn<int>("bank");
        QTest::addColumn<int>("position");
        QTest::newRow("first") << 0 << 0;
        QTest::newRow("last") << 9 << 9;
        QTest::newRow("bank 3 position 2") << 3 << 2;
    }
    void previewSlotsByBankAndPosition()
    {
        QFETCH(int, bank);
        QFETCH(int, position);
        // Ten slots per bank: bank 3, position 2 gives slot 32.
        const int slot = bank * 10 + position;
        const QString file = QString::fromStdString(app->core->stateSlotFilename(slot));
        // Removed first so the button starts with no picture.
        QFile::remove(file);
        // The netplay sessions before restarted the game: its scene first.
        const int frames = window->framesShown();
        QTRY_VERIFY_WITH_TIMEOUT(window->framesShown() > frames + 30, 10000);
        // True opens the dialog in save mode.
        StatePreviewDialog dialog(window, app.get(), true);
        QCOMPARE(dialog.windowTitle(), QString("Save with Preview"));
        dialog.open();
        dialog.bankChooser->setCurrentIndex(bank);
        QToolButton *button = dialog.slotButtons[position];
        // Buttons are labelled by position within the bank, not by slot number.
        QCOMPARE(button->text(), QString("Slot #%1").arg(position));
        QVERIFY(button->icon().isNull());
        button->click();
        QVERIFY(QFile::exists(file));
        // The file name ends in the slot zero-padded to three digits: slot 32 gives ".032", slot 0
        // gives ".000".
        QVERIFY(file.endsWith(QString(".%1").arg(slot, 3, 10, QChar('0'))));
        // Still open, with the new picture: a frame of the game.
        QVERIFY(dialog.isVisible());
        QVERIFY(!button->icon().isNull());
        // The thumbnail is taken at 128x112.
        QImage icon = button->icon().pixmap(128, 112).toImage();
        QCOMPARE(icon.size(), QSize(128, 112));
        // More than three distinct colours tells a frame of the game apart from a blank or
        // single-colour image.
        QSet<QRgb> colours;
        for (int y = 0; y < icon.height(); y++)
            for (int x = 0; x < icon.width(); x++)
                colours.insert(icon.pixel(x, y));
        QVERIFY2(colours.size() > 3, "the thumbnail is no picture of the game");
        dialog.reject();
        QFile::remove(file);
    }

    void previewBanksReplaceEveryButton()
    {
        // Slots 5 and 15 are removed so bank 0 holds exactly the state saved next and bank 1 holds
        // none.
        for (int slot : {5, 15})
            QFile::remove(QString::fromStdString(app->core->stateSlotFilename(slot)));
        // Saved through the application, not the dialog; false opens the dialog in load mode.
        QVERIFY(app->saveState(5));
        StatePreviewDialog dialog(window, app.get(), false);
        QCOMPARE(dialog.windowTitle(), QString("Load with Preview"));
        QCOMPARE(dialog.bankChooser->count(), 10);
        QCOMPARE(dialog.bankChooser->itemText(3), QString("Bank #3"));
        QVERIFY(!dialog.slotButtons[5]->icon().isNull());
        // Every label is overwritten so the bank switch has to set all ten again.
        for (QToolButton *button : dialog.slotButtons)
            button->setText("stale");
        // Bank 1 holds slots 10 to 19, none of which has a file, so every button is relabelled and
        // has no icon.
        dialog.bankChooser->setCurrentIndex(1);
        for (int p = 0; p < 10; p++) {
            QCOMPARE(dialog.slotButtons[p]->text(), QString("Slot #%1").arg(p));
            QVERIFY2(dialog.slotButtons[p]->icon().isNull(), qPrintable(QString::number(p)));
        }
        // Back to bank 0, the picture of slot 5 shows again.
        dialog.bankChooser->setCurrentIndex(0);
        QVERIFY(!dialog.slotButtons[5]->icon().isNull());
    }

    void previewLoadClosesAccepted()
    {
        // The slot 5 file comes from previewBanksReplaceEveryButton.
        QVERIFY(QFile::exists(QString::fromStdString(app->core->stateSlotFilename(5))));
        StatePreviewDialog dialog(window, app.get(), false);
        dialog.open();
        // No file behind slot 6: nothing to click, and the dialog stays.
        QVERIFY(!dialog.slotButtons[6]->isEnabled());
        QVERIFY(dialog.slotButtons[5]->isEnabled());
        // Clicking a disabled button does nothing, so the dialog stays open.
        dialog.slotButtons[6]->click();
        QVERIFY(dialog.isVisible());
        // Loading slot 5 closes the dialog as accepted.
        dialog.slotButtons[5]->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void previewCancelDoesNothing_data()
    {
        // Three ways to leave: the Cancel button, Escape, and closing the window.
        QTest::addColumn<int>("how");
        QTest::newRow("cancel button") << 0;
        QTest::newRow("escape") << 1;
        QTest::newRow("close") << 2;
    }
    void previewCancelDoesNothing()
    {
        QFETCH(int, how);
        // Every file beside the game, with when it was written: a save or a
        // load (which keeps the state before it) would show.
        auto files = [this] {
            QStringList list;
            for (const QFileInfo &info : QDir(temp.filePath("games")).entryInfoList(QDir::Files))
                list << info.fileName() + " " + QString::number(info.lastModified().toMSecsSinceEpoch());
            return list;
        };
        const QStringList before = files();
        // Both save and load mode are left the same way.
        for (bool save : {true, false}) {
            StatePreviewDialog dialog(window, app.get(), save);
            dialog.open();
            if (how == 0)
                Buttons(&dialog)->button(QDialogButtonBox::Cancel)->click();
            else if (how == 1)
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                dialog.close();
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        }
        // No file was created or rewritten by either mode.
        QCOMPARE(files(), before);
    }

    void previewMenuEntries()
    {
        for (const char *text : {"Save with Preview", "Load with Preview"}) {
            QAction *action = MenuAction(window, {"&File", text});
            QVERIFY(action->isEnabled());
            QString title;
            // The callback runs while the dialog the action opens is modal and records its title,
            // which must match the menu text.
            WhileModal<StatePreviewDialog>([&](StatePreviewDialog *dialog) { title = dialog->windowTitle(); });
            action->trigger();
            QCOMPARE(title, QString(text));
        }
    }

    void multicartOkWithSlotAOnly()
    {
        EmuConfig &config = *app->config;
        // Stored paths the dialog starts from: slot A shows in its field, slot B in its path
        // member.
        config.lastMultiCartSlotA = "/old/a.sfc";
        config.lastMultiCartSlotB = "/old/b.sfc";
        MultiCartDialog dialog(&config, window);
        QCOMPARE(dialog.slotAField->text(), QString("/old/a.sfc"));
        QCOMPARE(dialog.slotBPath, QString("/old/b.sfc"));
        QVERIFY(dialog.minimumWidth() >= 520);
        dialog.open();
        // Without a base cartridge OK says what is missing, and the dialog
        // stays.
        dialog.clear(false);
        dialog.clear(true);
        // Collects the boxes shown from here on; take() returns them.
        ModalAnswers answers;
        Buttons(&dialog)->button(QDialogButtonBox::Ok)->click();
        QVERIFY(dialog.isVisible());
        QCOMPARE(answers.take(), QStringList{dialog.windowTitle() + " / Choose the Slot A cartridge (the base "
                                                                    "cartridge) with its Browse… button."});
        // The file chooser is replaceable; this one returns a path only for the slot A caption
        // with the ROM filter, so the wrong caption or filter would leave the field empty and OK
        // would refuse again.
        dialog.chooseFile = [](QWidget *, const QString &caption, const QString &, const QString &filter) {
            return caption == "Choose Slot A cartridge" && filter == romFileDialogFilter() ? QString("/new/base.sfc")
                                                                                           : QString();
        };
        dialog.browse(false);
        QCOMPARE(dialog.slotAField->text(), QString("/new/base.sfc"));
        Buttons(&dialog)->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Slot A is the picked file, slot B stays empty as cleared, and the folder is the picked
        // file's folder, "/new".
        QCOMPARE(config.lastMultiCartSlotA, std::string("/new/base.sfc"));
        QCOMPARE(config.lastMultiCartSlotB, std::string());
        QCOMPARE(config.lastMultiCartFolder, std::string("/new"));
    }

    // Swapping with slot B empty moves A's path to B and leaves A empty, with its placeholder
    // shown.
    void multicartSwapWithAnEmptySlot()
    {
        app->config->lastMultiCartSlotA = "/games/base.sfc";
        app->config->lastMultiCartSlotB.clear();
        MultiCartDialog dialog(app->config.get(), window);
        dialog.swapAB();
        QCOMPARE(dialog.slotAPath, QString());
        QCOMPARE(dialog.slotAField->text(), QString());
        QCOMPARE(dialog.slotAField->placeholderText(), QString("No file selected"));
        QCOMPARE(dialog.slotBPath, QString("/games/base.sfc"));
        QCOMPARE(dialog.slotBField->text(), QString("/games/base.sfc"));
    }

    void multicartCancelAfterBrowseKeepsOnlyTheFolder()
    {
        EmuConfig &config = *app->config;
        config.lastMultiCartSlotA = "/old/a.sfc";
        config.lastMultiCartSlotB = "/old/b.sfc";
        config.lastMultiCartFolder = "/old";
        MultiCartDialog dialog(&config, window);
        // The chooser is handed the stored folder as its start; it answers only for "/old".
        dialog.chooseFile = [](QWidget *, const QString &, const QString &folder, const QString &) {
            return folder == "/old" ? QString("/picked/there/b.sfc") : QString();
        };
        dialog.open();
        dialog.browse(true);
        QCOMPARE(dialog.slotBPath, QString("/picked/there/b.sfc"));
        // A chooser closed without a file changes nothing.
        dialog.chooseFile = [](QWidget *, const QString &, const QString &, const QString &) { return QString(); };
        // A chooser that returns an empty string leaves slot A unchanged.
        dialog.browse(false);
        QCOMPARE(dialog.slotAPath, QString("/old/a.sfc"));
        // Cancel drops the picked slot B path but keeps the folder it was picked from,
        // "/picked/there".
        Buttons(&dialog)->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(config.lastMultiCartFolder, std::string("/picked/there"));
        QCOMPARE(config.lastMultiCartSlotA, std::string("/old/a.sfc"));
        QCOMPARE(config.lastMultiCartSlotB, std::string("/old/b.sfc"));
    }

    void multicartFirmwareRow_data()
    {
        // Where the firmware is looked for, the custom folder, the slot A path, the expected
        // firmware path, and whether it is reported found.
        QTest::addColumn<int>("location");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("slotA");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("found");
        QString firmware = temp.filePath("firmware");
        QString elsewhere = temp.filePath("elsewhere");
        // Custom location: the file is looked for in the chosen folder, found in "firmware" and
        // not in "elsewhere".
        QTest::newRow("custom, there") << int(EmuConfig::Custom) << firmware << "" << firmware + "/STBIOS.bin" << true;
        QTest::newRow("custom, missing") << int(EmuConfig::Custom) << elsewhere << "" << elsewhere + "/STBIOS.bin"
                                         << false;
        // ROM location: the firmware is looked for beside the slot A file.
        QTest::newRow("beside slot A") << int(EmuConfig::ROMDirectory) << "" << firmware + "/base.sfc"
                                       << firmware + "/STBIOS.bin" << true;
        // No slot A file: the working folder.
        QTest::newRow("no slot A") << int(EmuConfig::ROMDirectory) << ""
                                   << ""
                                   << "STBIOS.bin" << true;
        // Configuration location: the bios folder of the configuration directory, where the file
        // was not put.
        QTest::newRow("configuration folder")
            << int(EmuConfig::ConfigDirectory) << ""
            << "" << QString::fromStdString(EmuConfig::configDirectory()) + "/bios/STBIOS.bin" << false;
    }
    void multicartFirmwareRow()
    {
        QFETCH(int, location);
        QFETCH(QString, folder);
        QFETCH(QString, slotA);
        QFETCH(QString, expected);
        QFETCH(bool, found);
        // An empty file is enough to be reported found.
        QVERIFY(QDir().mkpath(temp.filePath("firmware")));
        QFile bios(temp.filePath("firmware/STBIOS.bin"));
        QVERIFY(bios.open(QIODevice::WriteOnly));
        bios.close();
        // The working folder is the firmware folder only while the dialog is built, so the bare
        // "STBIOS.bin" of the "no slot A" row is found; it is restored before the checks, as the
        // row is judged at construction.
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(temp.filePath("firmware"));
        // A fresh config, so the settings of the shared one do not reach this dialog.
        EmuConfig config;
        config.setDefaults(-1);
        config.biosLocation = location;
        config.biosFolder = folder.toStdString();
        config.lastMultiCartSlotA = slotA.toStdString();
        MultiCartDialog dialog(&config, nullptr);
        QDir::setCurrent(cwd);
        QCOMPARE(dialog.firmwareField->text(), expected);
        QCOMPARE(dialog.firmwareStatus->text(), found ? QString("Found") : QString("Not found"));
        // Not found is also marked in red; found has no style.
        QCOMPARE(dialog.firmwareStatus->styleSheet(), found ? QString() : QString("color: #d06060;"));
    }

    // Without a config the fields start empty, the chooser is handed an empty folder, and OK is
    // accepted with nothing to store.
    void multicartWithoutConfiguration()
    {
        MultiCartDialog dialog(nullptr, nullptr);
        QVERIFY(dialog.slotAPath.isEmpty() && dialog.firmwareField->text().isEmpty());
        dialog.chooseFile = [](QWidget *, const QString &, const QString &folder, const QString &) {
            return folder.isEmpty() ? QString("/x/a.sfc") : QString();
        };
        dialog.browse(false);
        dialog.open();
        Buttons(&dialog)->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.slotAPath, QString("/x/a.sfc"));
    }

    void multicartMenuFailureWarns()
    {
        // Not a cartridge at all.
        QFile junk(temp.filePath("junk.sfc"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // 100 bytes of 'x', not a cartridge image, so loading it as slot A fails.
        junk.write(QByteArray(100, 'x'));
        junk.close();
        app->config->lastMultiCartSlotA = junk.fileName().toStdString();
        app->config->lastMultiCartSlotB.clear();
        // The callback accepts the dialog with the stored junk slot A as soon as it is modal.
        WhileModal<MultiCartDialog>([](MultiCartDialog *dialog) {
            QCOMPARE(dialog->windowTitle(), QString("Open MultiCart"));
            Buttons(dialog)->button(QDialogButtonBox::Ok)->click();
        });
        QAction *multicart = MenuAction(window, {"&File", "Load &MultiCart…"});
        QVERIFY(multicart->isEnabled());
        multicart->trigger();
        QStringList boxes;
        // Boxes shown on the window are collected, then deleted so they do not stay open for the
        // tests after.
        for (QMessageBox *box : window->findChildren<QMessageBox *>()) {
            boxes << box->windowTitle() + " / " + box->text();
            delete box;
        }
        QVERIFY2(boxes.contains("MultiCart / Failed to load the multicart."), qPrintable(boxes.join(" | ")));
        // The game that ran goes on.
        QVERIFY(app->isGameActive());
        const int frames = window->framesShown();
        QTRY_VERIFY_WITH_TIMEOUT(window->framesShown() > frames + 3, 5000);
    }

    // Last: the window goes. Its close ends a connection attempt and the
    // dialog with it.
    void quittingWhileConnecting()
    {
        // Silent so the attempt is still running when the window closes.
        Listener silent;
        bool wasConnecting = false;
        // Everything happens inside the dialog's modal loop: start an attempt, then close the
        // window while still connecting.
        WhileModal<NetplayDialog>([&](NetplayDialog *dialog) {
            dialog->serverAddress->setText("127.0.0.1");
            dialog->port->setValue(silent.port());
            dialog->acceptButton->click();
            wasConnecting = dialog->isConnecting();
            window->close();
            QVERIFY(!dialog->isVisible());
        });
        // trigger returns once the dialog is gone, after the callback has run.
        MenuAction(window, {"&Netplay", "&Connect to Server…"})->trigger();
        QVERIFY(wasConnecting);
        QVERIFY(!app->netplayConnecting());
        QVERIFY(!NetplayClient.thread.joinable());
        // Closing the window also stopped the emulation thread, which is why cleanupTestCase
        // checks visibility before closing.
        QVERIFY(!app->emuThread->isRunning());
    }

private:
    // Holds the config, the ROM copy and every state file; it is removed when the test object
    // goes.
    QTemporaryDir temp;
    std::unique_ptr<EmuApplication> app;
    // Not owned here; app->window owns it.
    EmuMainWindow *window = nullptr;
    QString rom;
};

// Creates the application object and runs every test slot; the moc include below is needed because
// Q_OBJECT is declared in this source file.
QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
