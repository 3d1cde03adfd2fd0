// The program as a person sees it, on a real X server: the window shows the
// frames the core makes, and the program itself starts on a ROM, draws,
// quits on request and writes its configuration.
#include <QFileDialog>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <map>

#include "emu_application.h"
#include "emu_config.h"
#include "emu_core.h"
#include "memory/memmap.h"
#include "ppu/graphics_state.h"
#include "picture_checks.h"
#include "test_application.h"
#include "ui/emu_main_window.h"
#include "video/emu_canvas.h"
#include "video/on_screen_display.h"

namespace {
const QString kROM = CORVID_TEST_ROM_DIR "/ppu_scene.sfc";
// Keeps in work RAM what it read of the joypads: $0300-$0301 is pad 1.
const std::string kJoypadROM = CORVID_TEST_ROM_DIR "/controls_joypads.sfc";

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

    // The one application with its settings at the defaults, drawing with
    // `driver`, playing through SDL's dummy output, and not pausing when
    // the test's windows take the focus.
    EmuApplication &applicationAtDefaults(const QString &driver)
    {
        EmuConfig &config = *application->config;
        config.setDefaults(-1);
        config.displayDriver = driver.toStdString();
        config.soundDriver = "sdl";
        config.pauseEmulationWhenUnfocused = false;
        return *application;
    }

    // A new main window on the application, shown, with its thread running.
    EmuMainWindow *showWindow(EmuApplication &app)
    {
        app.startThread();
        auto *window = new EmuMainWindow(&app);
        {
            // The last test's game still runs, and its frames ask for the window.
            EmuThread::Hold hold = app.holdThread();
            app.window.reset(window);
        }
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            return nullptr;
        app.updateSettings();
        return window;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(temp.isValid());
        qputenv("XDG_CONFIG_HOME", temp.filePath("xdg").toUtf8());
        QVERIFY2(QGuiApplication::platformName() == "xcb", "runs on an X server (xvfb-run)");
        // One application for the whole program, as the core is set up
        // once per process; each test gives it a new window.
        application = std::make_unique<EmuApplication>();
        application->config = std::make_unique<EmuConfig>();
    }

    void cleanupTestCase() { application.reset(); }

    // A second game on every driver: opened with the Open File dialog
    // while the first runs (the dialog pauses it), then again after Close
    // Game; each time the new game's frames reach the screen. Runs before
    // the test that leaves its game loaded.
    void secondGameOnEveryDriver_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::newRow("qt") << "qt";
        QTest::newRow("opengl") << "opengl";
        QTest::newRow("vulkan") << "vulkan";
    }
    void secondGameOnEveryDriver()
    {
        QFETCH(QString, driver);
        EmuApplication &app = applicationAtDefaults(driver);
        EmuMainWindow *window = showWindow(app);
        QVERIFY(window);

        auto framesArrive = [&] {
            const int before = window->framesShown();
            return QTest::qWaitFor([&] { return window->framesShown() > before + 10; }, 10000);
        };
        auto sceneShown = [&](const char *step) {
            const bool drawn = QTest::qWaitFor(
                [&] { return window->canvas && Colours(GrabCanvas(window, window->canvas)).second > 3; }, 5000);
            if (!drawn && window->canvas)
                GrabCanvas(window, window->canvas)
                    .save(CORVID_TEST_OUT_DIR "/second_game_" + driver + "_" + step + ".png");
            return drawn;
        };

        QVERIFY(window->openFile(kROM.toStdString()));
        QCOMPARE(QString::fromStdString(app.config->displayDriver), driver);
        QVERIFY(framesArrive());
        QVERIFY(sceneShown("first"));

        for (const std::string &next : {kJoypadROM, kROM.toStdString()}) {
            WhileModal<QFileDialog>([&](QFileDialog *dialog) {
                dialog->selectFile(QString::fromStdString(next));
                static_cast<QDialog *>(dialog)->accept();
            });
            MenuAction(window, {"&File", "&Open File…"})->trigger();
            QCOMPARE(Memory.ROMPath, next);
            QVERIFY(framesArrive());
        }
        QVERIFY(sceneShown("again"));

        window->closeGame();
        QVERIFY(!window->canvas);
        QVERIFY(window->openFile(kROM.toStdString()));
        QVERIFY(framesArrive());
        QVERIFY(sceneShown("after_close"));
        QCOMPARE(QString::fromStdString(app.config->displayDriver), driver);

        // The core's game ends with this application, before the next one.
        window->closeGame();
        window->close();
        QVERIFY(!app.emuThread->isRunning());
        app.window.reset();
    }

    // Paused a while with nothing on screen, then a state saved from the
    // menu: its message shows at once, and leaves by the clock.
    void pausedStateSaveShowsItsMessage_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("messages");
        QTest::newRow("opengl") << "opengl" << int(EmuConfig::Onscreen);
        QTest::newRow("vulkan") << "vulkan" << int(EmuConfig::Onscreen);
        // No overlay: the core stamps the text into the frozen picture.
        QTest::newRow("qt") << "qt" << int(EmuConfig::Onscreen);
        QTest::newRow("vulkan inside the screen") << "vulkan" << int(EmuConfig::Inscreen);
    }
    void pausedStateSaveShowsItsMessage()
    {
        QFETCH(QString, driver);
        QFETCH(int, messages);
        EmuApplication &app = applicationAtDefaults(driver);
        app.config->confirmSaveLoad = false;
        app.config->displayMessages = messages;
        EmuMainWindow *window = showWindow(app);
        QVERIFY(window);
        QVERIFY(window->openFile(kROM.toStdString()));
        auto queued = [&] {
            size_t n = 0;
            app.emuThread->call([&] { n = GFX.InfoMessageQueue.size(); });
            return n;
        };
        // The load's own messages go while the game runs.
        QTRY_VERIFY_WITH_TIMEOUT(queued() == 0 && window->framesShown() > 20, 15000);

        static std::atomic<int64_t> now{1000000};
        setOnScreenMessageClock([] { return now.load(); });
        window->pauseContinue();
        QVERIFY(app.isPaused());
        EmuCanvas *canvas = window->canvas;
        const QImage quiet = GrabCanvas(window, canvas);
        QVERIFY(Colours(quiet).second > 3);
        now += 20000;  // twenty quiet seconds

        MenuAction(window, {"&File", "Save Game Position", "Bank #0", "Slot #7"})->trigger();
        QCOMPARE(queued(), size_t(1));
        auto shows = [&](bool message) {
            return QTest::qWaitFor([&] { return (Mismatch(GrabCanvas(window, canvas), quiet, 24) > 0.001) == message; },
                                   5000);
        };
        const bool shown = shows(true);
        GrabCanvas(window, canvas)
            .save(CORVID_TEST_OUT_DIR "/paused_message_" + QString(QTest::currentDataTag()).replace(' ', '_') + ".png");
        QVERIFY2(shown, "the message is on the paused picture");
        now += 20000;
        QVERIFY2(shows(false), "and leaves by the clock");
        QCOMPARE(queued(), size_t(0));

        setOnScreenMessageClock(nullptr);
        QFile::remove(QString::fromStdString(app.core->stateSlotFilename(7)));
        window->pauseContinue();
        window->closeGame();
        window->close();
        app.window.reset();
    }

    void windowShowsTheCoresFrames()
    {
        EmuApplication &app = *application;
        app.config->setDefaults(-1);
        app.config->displayDriver = "qt";
        app.config->bilinearFilter = false;
        // The Qt canvas draws the load messages into the picture, which is
        // compared with the scene alone.
        app.config->displayMessages = EmuConfig::NoMessages;
        // No sound card here: SDL's dummy output (SDL_AUDIO_DRIVER) plays.
        app.config->soundDriver = "sdl";
        EmuMainWindow *window = showWindow(app);
        QVERIFY(window);

        QVERIFY(window->openFile(kROM.toStdString()));
        // A 4:3 canvas, which the picture fills; the menu and status bars
        // take the rest of the window.
        QTRY_VERIFY(window->canvas && window->canvas->height() > 100);
        window->resize(QSize(640, 480) + window->size() - window->canvas->size());
        QTRY_COMPARE(window->canvas->size(), QSize(640, 480));
        QTRY_VERIFY_WITH_TIMEOUT(window->framesShown() > 20, 10000);
        app.pause();
        EmuCanvas *canvas = window->canvas;
        QVERIFY(canvas && canvas->hasFrame());
        // The last frame painted.
        QSignalSpy painted(canvas, &EmuCanvas::painted);
        canvas->update();
        QVERIFY(painted.wait(5000));
        QImage produced = QImage(reinterpret_cast<const uchar *>(canvas->buffer), canvas->frame_width,
                                 canvas->frame_height, canvas->bytes_per_line, QImage::Format_RGB16)
                              .convertToFormat(QImage::Format_RGB32);
        QCOMPARE(produced.size(), QSize(256, 224));
        QWidget *view = window->canvas;
        QPoint origin = view->mapTo(window, QPoint(0, 0));
        QImage shown = window->screen()
                           ->grabWindow(window->winId(), origin.x(), origin.y(), view->width(), view->height())
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
        QVERIFY(shown.save(CORVID_TEST_OUT_DIR "/pellucid_window.png"));

        // Not a blank window: every colour of the scene is on screen.
        auto [topColour, colours] = Colours(shown);
        QVERIFY2(colours > 3, qPrintable(QString("only %1 colours on screen").arg(colours)));
        QCOMPARE(colours, Colours(produced).second);
        sceneColour = topColour;

        // The frame, scaled to the window as it is drawn, pixel edges aside.
        QImage expected = produced.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        double mismatch = Mismatch(shown, expected, 24);
        QVERIFY2(mismatch < 0.03, qPrintable(QString("%1% of the window differs from the frame").arg(mismatch * 100)));

        // And against the picture kept with the tests, at a small size.
        QImage small = shown.scaled(128, 112, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        small.save(CORVID_TEST_OUT_DIR "/pellucid_window_small.png");
        QImage reference(CORVID_TEST_DATA_DIR "/pellucid_window.png");
        QVERIFY(!reference.isNull());
        double off = Mismatch(small, reference.convertToFormat(QImage::Format_RGB32), 40);
        QVERIFY2(off < 0.05, qPrintable(QString("%1% differs from the reference picture").arg(off * 100)));

        // Keys pressed in the window, with the default bindings, are what
        // the game reads from pad 1.
        QVERIFY(window->openFile(kJoypadROM));
        auto workRAM = [&](int address) {
            int value = -1;
            app.emuThread->call([&] { value = Memory.WorkRAM[address]; });
            return value;
        };
        QTRY_COMPARE_WITH_TIMEOUT(workRAM(0x200), 0xA5, 5000);
        QCOMPARE(workRAM(0x300), 0);
        QWindow *surface = window->windowHandle();
        QTest::keyPress(surface, Qt::Key_D);
        QTRY_COMPARE_WITH_TIMEOUT(workRAM(0x300), 0x80, 2000);  // A
        QTest::keyPress(surface, Qt::Key_Up);
        QTRY_COMPARE_WITH_TIMEOUT(workRAM(0x301), 0x08, 2000);  // Up
        QTest::keyRelease(surface, Qt::Key_D);
        QTest::keyRelease(surface, Qt::Key_Up);
        QTRY_COMPARE_WITH_TIMEOUT(workRAM(0x300) | workRAM(0x301), 0, 2000);
        // An unbound key reaches nothing.
        QTest::keyPress(surface, Qt::Key_J);
        const int framesBefore = window->framesShown();
        QTRY_VERIFY_WITH_TIMEOUT(window->framesShown() > framesBefore + 3, 5000);
        QCOMPARE(workRAM(0x300) | workRAM(0x301), 0);
        QTest::keyRelease(surface, Qt::Key_J);

        window->close();
        QVERIFY(!app.emuThread->isRunning());
        app.window.reset();
    }

    void programRunsAROMAndQuitsCleanly()
    {
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        QVERIFY(QDir().mkpath(home.filePath("config/Corvid")));
        QFile conf(home.filePath("config/Corvid/pellucid-qt.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("[Sound]\nSoundDriver=sdl\n");
        conf.close();
        QProcess pellucid;
        pellucid.setProcessEnvironment(env);
        pellucid.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        pellucid.start(PELLUCID_PATH, {kROM});
        QVERIFY(pellucid.waitForStarted());

        // Its window, seen on the whole screen, shows the scene.
        QScreen *screen = QGuiApplication::primaryScreen();
        auto sceneOnScreen = [&] {
            QImage all = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
            long n = 0;
            for (int y = 0; y < all.height(); y += 2)
                for (int x = 0; x < all.width(); x += 2)
                    n += (all.pixel(x, y) | 0xFF000000) == sceneColour;
            return n > 5000;
        };
        QTRY_VERIFY_WITH_TIMEOUT(sceneOnScreen(), 15000);

        pellucid.terminate();
        QVERIFY(pellucid.waitForFinished(10000));
        QCOMPARE(pellucid.exitStatus(), QProcess::NormalExit);
        QCOMPARE(pellucid.exitCode(), 0);
        QSettings written(home.filePath("config/Corvid/pellucid-qt.conf"), QSettings::IniFormat);
        QCOMPARE(written.value("Sound/PlaybackRate").toInt(), 48000);
        QCOMPARE(written.value("Display/HighResolutionEffect").toString(), QString("LeaveAlone"));
    }

private:
    QTemporaryDir temp;
    std::unique_ptr<EmuApplication> application;
    QRgb sceneColour = 0;
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
