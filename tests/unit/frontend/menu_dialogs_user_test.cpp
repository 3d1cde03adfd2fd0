// The four dialogs as a person sees them, on a real X server: each opened
// from its menu entry while a game runs, grabbed, and compared with the
// picture kept with the tests. The state preview shows slots saved from the
// running game; the netplay dialog is caught while it connects.
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QComboBox>
#include <QRadioButton>
#include <QtTest>
#include <functional>

#include "emu_application.h"
#include "emu_config.h"
#include "emu_core.h"
#include "modal_answers.h"
#include "netplay_peer.h"
#include "picture_checks.h"
#include "test_application.h"
#include "ui/emu_main_window.h"
#include "ui/hacks_dialog.h"
#include "ui/multicart_dialog.h"
#include "ui/netplay_dialog.h"
#include "ui/state_preview_dialog.h"

namespace {
const QString kROM = CORVID_TEST_ROM_DIR "/ppu_scene.sfc";

// The dialog drawn, saved for a look, and compared at half size with the
// picture kept with the tests. Empty when it matches.
QString CompareWithReference(QWidget *dialog, const QString &name)
{
    // Gives the event loop 100 ms so pending layout and paint events run before the dialog is
    // grabbed.
    QTest::qWait(100);
    QImage shot = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The full-size shot is written to the output folder before any check, so a dialog that fails
    // still leaves its picture there to look at.
    shot.save(QString(CORVID_TEST_OUT_DIR "/") + name);
    // A blank grab returns at once with its own message, before any reference file is read or
    // written.
    if (Colours(shot).second <= 4)
        return name + ": one flat colour";
    // Halving with smooth scaling, for example a 400×300 grab to 200×150, blends neighbouring
    // pixels, so the comparison is less sensitive to single-pixel differences.
    QImage small = shot.scaled(shot.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QString referencePath = QString(CORVID_TEST_DATA_DIR "/") + name;
    // With CORVID_WRITE_REFERENCE set, this run's picture becomes the reference, and the
    // comparison below then passes against itself.
    if (qEnvironmentVariableIsSet("CORVID_WRITE_REFERENCE"))
        small.save(referencePath);
    QImage reference = QImage(referencePath).convertToFormat(QImage::Format_RGB32);
    // A missing file loads as a null image; the path is reported so the maintainer knows which
    // reference to write.
    if (reference.isNull())
        return referencePath + ": missing";
    double off = Mismatch(small, reference, 48);
    // Anything under 8 percent passes; the empty QString is the success value that callers test
    // with isEmpty().
    return off < 0.08 ? QString() : QString("%1: %2% differs").arg(name).arg(off * 100);
}
}  // namespace

// initTestCase runs once, and every test slot shares its app, window and running game. In each
// slot the WhileModal handler is registered before the menu entry is triggered, so it is already
// waiting when the dialog opens.
class DialogsUserTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == "xcb", "runs on an X server (xvfb-run)");
        QVERIFY(temp.isValid());
        app = MakeTestApplication(temp);
        app->config->displayDriver = "qt";
        app->config->soundDriver = "sdl";
        // Keeps emulation running while a modal dialog holds focus, which netplayWhileConnecting
        // checks when it waits for frames after its dialog closes.
        app->config->pauseEmulationWhenUnfocused = false;
        app->config->portConfiguration = EmuConfig::TwoControllers;
        QVERIFY(QDir().mkpath(temp.filePath("games")));
        rom = temp.filePath("games/ppu_scene.sfc");
        // The game runs from a copy inside the temporary folder, so files written for it stay out
        // of the source tree.
        QVERIFY(QFile::copy(kROM, rom));
        app->startThread();
        app->window = std::make_unique<EmuMainWindow>(app.get());
        window = MainWindowOf(*app);
        window->resize(640, 540);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        app->updateSettings();
        QVERIFY(window->openFile(rom.toStdString()));
        // Up to 10 s for more than 30 frames, so every dialog is opened over a game that is
        // already drawing.
        QTRY_VERIFY_WITH_TIMEOUT(window->framesShown() > 30, 10000);
    }
    void cleanupTestCase()
    {
        // The window is closed and destroyed before the application that it points to is reset.
        window->close();
        app->window.reset();
        app.reset();
    }

    void hacks()
    {
        // Left unchanged if the handler never runs, so the test fails when the menu entry does not
        // open the dialog.
        QString failure = "never opened";
        // Polls every 20 ms and clicks OK on the first modal message box that appears, then
        // deletes itself.
        auto *answer = new QTimer(this);
        connect(answer, &QTimer::timeout, [answer] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                box->button(QMessageBox::Ok)->click();
                answer->deleteLater();
            }
        });
        answer->start(20);
        WhileModal<HacksDialog>([&](HacksDialog *dialog) {
            QCOMPARE(dialog->windowTitle(), QString("Emulator Hacks"));
            failure = CompareWithReference(dialog, "dialog_hacks.png");
        });
        MenuAction(window, {"&Emulation", "&Hacks…"})->trigger();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // As the server: where it will listen, in place of a server's address.
    void netplayServerShowsWhereItListens()
    {
        QString failure = "never opened";
        WhileModal<NetplayDialog>([&](NetplayDialog *dialog) {
            QVERIFY(dialog->serverChoice->isChecked());
            QVERIFY(dialog->listenAddress->isVisible());
            QVERIFY(!dialog->serverAddress->isVisible());
            QCOMPARE(dialog->listenAddress->currentText(), QString("All addresses (0.0.0.0)"));
            // A fixed port keeps the grabbed picture the same whatever port the configuration
            // holds.
            dialog->port->setValue(6096);
            failure = CompareWithReference(dialog, "dialog_netplay_server.png");
        });
        MenuAction(window, {"&Netplay", "&Act as Server…"})->trigger();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // Closing the dialog without accepting must leave no server running.
        QVERIFY(!app->isNetplayServer());
    }

    // Hosting puts the session in the status bar, drawn beside the game.
    void netplayServerInTheStatusBar()
    {
        // The probe listener is opened and destroyed inside the block, so its port is free again
        // when the dialog's server binds it.
        int port = 0;
        {
            netplay_test::Listener probe;
            port = probe.port();
        }
        WhileModal<NetplayDialog>([&](NetplayDialog *dialog) {
            dialog->port->setValue(port);
            dialog->acceptButton->click();
        });
        MenuAction(window, {"&Netplay", "&Act as Server…"})->trigger();
        QVERIFY(app->isNetplayServer());
        auto *status = window->findChild<QLabel *>("netplayStatus");
        QVERIFY(status && status->isVisible());
        QCOMPARE(status->text(), QString("Netplay server listening on all addresses, port %1 (1 player)").arg(port));
        QImage shot = window->statusBar()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        shot.save(CORVID_TEST_OUT_DIR "/status_netplay_server.png");
        // The status label's geometry is relative to the status bar, which is the widget that was
        // grabbed, so the crop lands on the label.
        QVERIFY(Colours(shot.copy(status->geometry())).second > 4);
        // Disconnecting hides the label and leaves no server for the later tests.
        MenuAction(window, {"&Netplay", "&Disconnect from Server"})->trigger();
        QVERIFY(!status->isVisible());
    }

    void netplayWhileConnecting()
    {
        // The listener stays open for the whole test, so the connection attempt has a port to
        // reach.
        netplay_test::Listener silent;
        QString failure = "never opened";
        WhileModal<NetplayDialog>([&](NetplayDialog *dialog) {
            dialog->serverAddress->setText("127.0.0.1");
            // The listener's port differs from run to run: the picture shows
            // the default one.
            dialog->port->setValue(6096);
            failure = CompareWithReference(dialog, "dialog_netplay.png");
            // A failed picture ends the handler before any connection is attempted.
            if (!failure.isEmpty())
                return;
            dialog->port->setValue(silent.port());
            dialog->acceptButton->click();
            QVERIFY(dialog->isConnecting());
            QVERIFY(dialog->status->isVisible());
            failure = CompareWithReference(dialog, "dialog_netplay_connecting.png");
            // The window behind goes on drawing its last frame.
            QTest::qWait(100);
            QVERIFY(window->isVisible());
        });
        MenuAction(window, {"&Netplay", "&Connect to Server…"})->trigger();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // Once the dialog has closed, no connection is pending, and the frame count must then grow
        // by more than 3 within 5 s.
        QVERIFY(!app->netplayConnecting());
        const int frames = window->framesShown();
        QTRY_VERIFY_WITH_TIMEOUT(window->framesShown() > frames + 3, 5000);
    }

    void statePreviewShowsTheSavedMoment()
    {
        // Slots 0 to 9 are emptied so that only this test's states exist; the load check below
        // expects exactly slots 0 and 2.
        for (int slot = 0; slot < 10; slot++)
            QFile::remove(QString::fromStdString(app->core->stateSlotFilename(slot)));
        QVERIFY(app->saveState(0));
        QString failure = "never opened";
        QImage thumbnail;
        WhileModal<StatePreviewDialog>([&](StatePreviewDialog *dialog) {
            QCOMPARE(dialog->windowTitle(), QString("Save with Preview"));
            // Saved from here: the picture shows at once.
            dialog->slotButtons[2]->click();
            QVERIFY(dialog->isVisible());
            // 128×112 is half of the 256×224 screenshot size checked in the main window test.
            thumbnail = dialog->slotButtons[2]->icon().pixmap(128, 112).toImage().convertToFormat(QImage::Format_RGB32);
            failure = CompareWithReference(dialog, "dialog_state_preview.png");
        });
        MenuAction(window, {"&File", "Save with Preview"})->trigger();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(thumbnail.size(), QSize(128, 112));
        QVERIFY2(Colours(thumbnail).second > 4, "the thumbnail is no frame of the game");
        QVERIFY(qGray(Colours(thumbnail).first) > 0);

        // Loaded from its picture: the dialog ends accepted.
        int result = -1;
        WhileModal<StatePreviewDialog>([&](StatePreviewDialog *dialog) {
            QVERIFY(!dialog->slotButtons[2]->icon().isNull());
            QVERIFY(dialog->slotButtons[1]->icon().isNull());
            // Only slots with a state can be chosen.
            for (int p = 0; p < 10; p++)
                QCOMPARE(dialog->slotButtons[p]->isEnabled(), p == 0 || p == 2);
            dialog->slotButtons[2]->click();
            // Read inside the handler, right after the click, so it holds the dialog's result
            // after loading.
            result = dialog->result();
        });
        MenuAction(window, {"&File", "Load with Preview"})->trigger();
        QCOMPARE(result, int(QDialog::Accepted));
    }

    void multicart()
    {
        // These paths only fill the dialog's fields for the picture; the test never opens them.
        app->config->lastMultiCartSlotA = "/home/player/roms/SD Gundam Generation.st";
        app->config->lastMultiCartSlotB.clear();
        app->config->biosLocation = EmuConfig::Custom;
        app->config->biosFolder = "/home/player/bios";
        QString failure = "never opened";
        QStringList said;
        WhileModal<MultiCartDialog>([&](MultiCartDialog *dialog) {
            QCOMPARE(dialog->windowTitle(), QString("Open MultiCart"));
            failure = CompareWithReference(dialog, "dialog_multicart.png");
            // OK without a base cartridge says what is missing.
            dialog->clear(false);
            // Collects the message boxes shown while it lives; the expected list below holds each
            // one as "title / text".
            ModalAnswers answers;
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
            // A refused OK leaves the dialog open.
            QVERIFY(dialog->isVisible());
            said = answers.take();
        });
        MenuAction(window, {"&File", "Load &MultiCart…"})->trigger();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(said, QStringList{"Open MultiCart / Choose the Slot A cartridge (the base cartridge) with its "
                                   "Browse… button."});
    }

private:
    // Lives for the whole test case and holds the configuration and the game copy, so it must
    // outlive app.
    QTemporaryDir temp;
    std::unique_ptr<EmuApplication> app;
    // Not owned: the window belongs to app->window.
    EmuMainWindow *window = nullptr;
    QString rom;
};

QTEST_MAIN(DialogsUserTest)
#include "menu_dialogs_user_test.moc"
