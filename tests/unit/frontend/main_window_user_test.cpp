// A new user's first minutes with the program, on a real X server and
// through the menus: the library greets them, File > Open File... runs a
// game, a state is saved and loaded from the slot menus, a screenshot is
// taken, the window is grabbed and compared, and the game is closed.
#include <QFileDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "emu_application.h"
#include "emu_config.h"
#include "emu_core.h"
#include "picture_checks.h"
#include "test_application.h"
#include "ppu/graphics_state.h"
#include "ui/emu_main_window.h"
#include "ui/library_page.h"
#include "video/emu_canvas.h"

namespace {
const QString kROM = CORVID_TEST_ROM_DIR "/ppu_scene.sfc";

}  // namespace

class MainWindowUserTest : public QObject {
    Q_OBJECT

private slots:
    void newUserThroughTheMenus()
    {
        QVERIFY2(QGuiApplication::platformName() == "xcb", "runs on an X server (xvfb-run)");
        QTemporaryDir home;
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        QString games = home.filePath("games");
        QVERIFY(QDir().mkpath(games));
        QString rom = games + "/ppu_scene.sfc";
        QVERIFY(QFile::copy(kROM, rom));

        EmuApplication app;
        app.config = std::make_unique<EmuConfig>();
        app.config->setDefaults(-1);  // the Vulkan canvas, on Mesa's software device
        app.config->soundDriver = "sdl";
        app.startThread();
        app.window = std::make_unique<EmuMainWindow>(&app);
        EmuMainWindow *window = MainWindowOf(app);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        app.updateSettings();
        app.updateBindings();
        QCOMPARE(window->pages()->currentWidget(), window->libraryPage());
        QTest::qWait(200);
        QImage library = window->grab().toImage();
        QVERIFY(library.save(CORVID_TEST_OUT_DIR "/main_window_library.png"));
        // The File menu as it opens, with its icons.
        QMenu *file = MenuAction(window, {"&File"})->menu();
        file->popup(window->mapToGlobal(QPoint(0, window->menuBar()->height())));
        QVERIFY(QTest::qWaitForWindowExposed(file));
        QVERIFY(file->grab().save(CORVID_TEST_OUT_DIR "/main_window_file_menu.png"));
        file->hide();

        // File > Open File...: the folder, then the file typed into the dialog.
        QTimer typer;
        connect(&typer, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            typer.stop();
            QCOMPARE(dialog->windowTitle(), QString("Open a ROM File"));
            auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
            QVERIFY(name);
            // Into the folder first (as a double click on it does), then
            // the file's name.
            dialog->setDirectory(games);
            QTest::keyClicks(name, "ppu_scene.sfc");
            QTest::keyClick(name, Qt::Key_Return);
        });
        typer.start(50);
        MenuAction(window, {"&File", "&Open File…"})->trigger();
        QVERIFY(!typer.isActive());
        QVERIFY(app.isGameActive());
        QCOMPARE(app.config->recentlyUsed.front(), rom.toStdString());
        QCOMPARE(QString::fromStdString(app.config->lastROMFolder), games);
        QTRY_VERIFY_WITH_TIMEOUT(window->framesShown() > 30, 10000);
        QCOMPARE(window->pages()->currentWidget(), window->canvas);

        // A state into slot 1 and back.
        QString slot = QString::fromStdString(app.core->stateSlotFilename(1));
        MenuAction(window, {"&File", "Save Game Position", "Bank #0", "Slot #1"})->trigger();
        QVERIFY(QFile::exists(slot));
        MenuAction(window, {"&File", "Load Game Position", "Bank #0", "Slot #1"})->trigger();
        QVERIFY(window->findChildren<QMessageBox *>().isEmpty());

        // A screenshot beside the game.
        MenuAction(window, {"&File", "Save &Other", "Save Screenshot"})->trigger();
        QStringList shots = QDir(games).entryList({"*.png"});
        QCOMPARE(shots.size(), 1);
        QImage screenshot(games + "/" + shots[0]);
        QCOMPARE(screenshot.size(), QSize(256, 224));

        // The window as it looks: the menu bar above the picture, which is
        // the core's frame scaled into the canvas.
        // The on-screen messages (loaded, saved, screenshot) are cleared
        // first; pausing draws the frame again, with the pause sign.
        app.emuThread->call([] { GFX.InfoMessageQueue.clear(); });
        MenuAction(window, {"&Emulation", "&Pause"})->trigger();
        QTest::qWait(300);
        EmuCanvas *canvas = window->canvas;
        QImage produced = QImage(reinterpret_cast<const uchar *>(canvas->buffer), canvas->frame_width,
                                 canvas->frame_height, canvas->bytes_per_line, QImage::Format_RGB16)
                              .convertToFormat(QImage::Format_RGB32);
        QCOMPARE(Mismatch(produced, screenshot.convertToFormat(QImage::Format_RGB32), 0), 0.0);
        QImage shown = window->screen()
                           ->grabWindow(window->winId(), 0, 0, window->width(), window->height())
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
        QVERIFY(shown.save(CORVID_TEST_OUT_DIR "/main_window_game.png"));
        QPoint origin = canvas->mapTo(window, QPoint(0, 0));
        QImage picture = shown.copy(QRect(origin, canvas->size()));
        QRect target = canvas->applyAspect(QRect(QPoint(0, 0), canvas->size()));
        QImage expected(picture.size(), QImage::Format_RGB32);
        expected.fill(Qt::black);
        // Bilinear filtering is on by default: so is the expected picture.
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, produced);
        painter.end();
        double off = Mismatch(picture, expected, 48);
        QVERIFY2(off < 0.05, qPrintable(QString("%1% of the canvas differs from the frame").arg(off * 100)));
        // The menu bar is drawn: not one flat colour.
        QImage bar = shown.copy(QRect(0, 0, shown.width(), window->menuBar()->height()));
        QVERIFY(Colours(bar).second > 4);
        // And the whole window close to the picture kept with the tests.
        // CORVID_WRITE_REFERENCE=1 writes a new one.
        QImage small = shown.scaled(shown.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QString referencePath = CORVID_TEST_DATA_DIR "/main_window_game.png";
        if (qEnvironmentVariableIsSet("CORVID_WRITE_REFERENCE"))
            small.save(referencePath);
        QImage reference = QImage(referencePath).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!reference.isNull());
        off = Mismatch(small, reference, 48);
        QVERIFY2(off < 0.08, qPrintable(QString("%1% differs from the reference picture").arg(off * 100)));

        // File > Close Game: back on the library, which now lists nothing
        // (no library folder was added) and the recent file is offered.
        MenuAction(window, {"&File", "&Close Game"})->trigger();
        QCOMPARE(window->pages()->currentWidget(), window->libraryPage());
        QVERIFY(!window->canvas);
        QCOMPARE(window->recentFilesMenu()->actions()[0]->text(), "&0: " + rom);
        QVERIFY(!MenuAction(window, {"&File", "&Close Game"})->isEnabled());

        window->close();
        QVERIFY(!app.emuThread->isRunning());
        app.window.reset();
    }
};

QTEST_MAIN(MainWindowUserTest)
#include "main_window_user_test.moc"
