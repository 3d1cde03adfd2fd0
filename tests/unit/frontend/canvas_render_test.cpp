// Each display canvas, on a real X server with Mesa's software OpenGL and
// Vulkan: a known frame handed to it as the emulation thread does is on
// screen, scaled into the picture rectangle, black around it, before and
// after the window is resized.
#include <QOpenGLContext>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <cstring>
#include <QtTest>
#include <vector>

#include "emu_application.h"
#include "bridge/core_settings.h"
#include "emu_config.h"
#include "memory/memmap.h"
#include "overlay/osd.h"
#include "picture_checks.h"
#include "ppu/graphics_state.h"
#include "test_application.h"
#include "ui/emu_main_window.h"
#include "video/emu_canvas.h"

namespace {
// Short names for the test frame's size and pitch, used in every output call.
constexpr int kWidth = kFrameWidth, kHeight = kFrameHeight, kPitch = kFramePitch;
}  // namespace

class CanvasRenderTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Each test builds its application inside this temporary directory, so the directory must
        // exist.
        QVERIFY(temp.isValid());
        QVERIFY2(QGuiApplication::platformName() == "xcb", "runs on an X server (xvfb-run)");
    }

    void drawsTheFrame_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::newRow("qt") << "qt";
        QTest::newRow("opengl") << "opengl";
        QTest::newRow("vulkan") << "vulkan";
    }

    void drawsTheFrame()
    {
        QFETCH(QString, driver);
        auto app = MakeTestApplication(temp);
        app->config->displayDriver = driver.toStdString();
        // With filtering off, pixels scale sharply, which matches QPainter's default unsmoothed
        // drawImage in the expected picture.
        app->config->bilinearFilter = false;
        app->config->speedSyncMethod = EmuConfig::Unlimited;
        EmuMainWindow *window = ShowMainWindow(*app);
        QVERIFY(window);
        EmuCanvas *canvas = window->canvas;
        QVERIFY(canvas);
        // No fall-back to the Qt canvas.
        QCOMPARE(QString::fromStdString(app->config->displayDriver), driver);
        // Only the Qt canvas draws on the GUI thread; the OpenGL and Vulkan canvases draw on the
        // emulation thread.
        QCOMPARE(canvas->drawsOnEmulationThread(), driver != "qt");

        const std::vector<uint16_t> frame = TestFrame();
        const QImage expectedFrame = FrameImage(frame);

        // The menu and status bars take their share of the window.
        QTRY_VERIFY(canvas->height() > 100);
        // The bars' share is measured once, so each resize below gives the canvas exactly the
        // wanted size.
        const QSize bars = window->size() - canvas->size();
        for (QSize size : {QSize(640, 480), QSize(820, 420)}) {
            window->resize(size + bars);
            QTRY_COMPARE(canvas->size(), size);
            QTest::qWait(100);
            // The frame is output on the emulation thread, the same way a running game hands over
            // its frames.
            app->emuThread->call(
                [&] { canvas->output(frame.data(), kWidth, kHeight, QImage::Format_RGB16, kPitch, 60.098813); });
            // qWait keeps processing events, so the canvas can draw and reach the screen before it
            // is grabbed.
            QTest::qWait(300);

            QImage shown = GrabCanvas(window, canvas);
            const QString name = QString("canvas_%1_%2x%3").arg(driver).arg(size.width()).arg(size.height());
            QVERIFY(shown.save(CORVID_TEST_OUT_DIR "/" + name + ".png"));

            // The frame, scaled into the picture rectangle, on black.
            QImage expected(shown.size(), QImage::Format_RGB32);
            expected.fill(Qt::black);
            // The expected rectangle comes from the canvas's own applyAspect, so only the drawing
            // is tested here. 820 is wider than 420 * 4 / 3 = 560, so that size must have side
            // bars.
            QRect target = canvas->applyAspect(QRect(QPoint(0, 0), shown.size()));
            if (size.width() > size.height() * 4 / 3)
                QVERIFY2(target.left() > 0, "letterboxed at the sides");
            QPainter(&expected).drawImage(target, expectedFrame);
            // Mismatch's result is taken as a fraction of the picture and must stay under 3%.
            double off = Mismatch(shown, expected, 24);
            QVERIFY2(off < 0.03, qPrintable(QString("%1: %2% differs from the frame").arg(name).arg(off * 100)));
        }

        // The on-screen display of the OpenGL and Vulkan canvases: the
        // newest message in the bottom-left corner with the core's image.
        if (driver != "qt") {
            Memory.ROMPath = "game.sfc";
            CoreSettings.NotificationLocation = 0;
            GFX.InfoMessageQueue = {{"Achievement\nUnlocked", 600}};
            std::vector<uint32_t> badge(32 * 32, 0xFFFF8000u);  // RGBA bytes 00 80 FF FF
            // The image is set and the frame output in one emulation-thread call, so the overlay
            // is built with the image in place.
            app->emuThread->call([&] {
                CrvSetOSDImage(badge.data(), 32, 32);
                canvas->output(frame.data(), kWidth, kHeight, QImage::Format_RGB16, kPitch, 60.098813);
            });
            QTest::qWait(300);
            QImage shown = GrabCanvas(window, canvas);
            QVERIFY(shown.save(CORVID_TEST_OUT_DIR "/canvas_" + driver + "_osd.png"));
            long badgePixels = 0, textPixels = 0;
            // Counted over the bottom 120 rows of the left half, where the bottom-left message and
            // its image lie; 1500 is more than the 32 * 32 = 1024 pixels of the image at its own
            // size.
            for (int y = shown.height() - 120; y < shown.height(); y++)
                for (int x = 0; x < shown.width() / 2; x++) {
                    QRgb p = shown.pixel(x, y);
                    badgePixels += Distance(p, qRgb(0, 128, 255)) < 16;
                    textPixels += Distance(p, qRgb(255, 255, 255)) < 16;
                }
            QVERIFY2(badgePixels > 1500, qPrintable(QString("%1 image pixels").arg(badgePixels)));
            QVERIFY2(textPixels > 100, qPrintable(QString("%1 text pixels").arg(textPixels)));
            // The image is cleared on the emulation thread, and the shared queue and path are
            // reset so later rows start with no game.
            app->emuThread->call([] { CrvClearOSDImage(); });
            GFX.InfoMessageQueue.clear();
            Memory.ROMPath.clear();
        }

        // And the first picture against the one kept with the tests.
        QImage small = QImage(CORVID_TEST_OUT_DIR "/canvas_" + driver + "_640x480.png")
                           .scaled(128, 96, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QImage reference(CORVID_TEST_DATA_DIR "/canvas_" + driver + ".png");
        // With no reference picture, the shrunk picture is saved to the output directory, and the
        // check below fails.
        if (reference.isNull())
            small.save(CORVID_TEST_OUT_DIR "/canvas_" + driver + "_small.png");
        QVERIFY(!reference.isNull());
        // A looser limit against the 128x96 copy, whose pixels smoothing has blended.
        double off = Mismatch(small, reference.convertToFormat(QImage::Format_RGB32), 40);
        QVERIFY2(off < 0.05, qPrintable(QString("%1% differs from the reference picture").arg(off * 100)));

        window->close();
        // Closing the window has stopped the emulation thread.
        QVERIFY(!app->emuThread->isRunning());
        app->window.reset();
    }

    // VSync toggled between frames reaches the drawable at the next frame,
    // both ways, where the server offers swap control; where it offers
    // none (Xvfb's software GLX) the frames still draw.
    void vsyncSetsTheSwapInterval()
    {
        auto app = MakeTestApplication(temp);
        app->config->displayDriver = "opengl";
        app->config->speedSyncMethod = EmuConfig::Unlimited;
        app->config->vsync = true;
        EmuMainWindow *window = ShowMainWindow(*app);
        QVERIFY(window && window->canvas);
        QCOMPARE(QString::fromStdString(app->config->displayDriver), QString("opengl"));
        EmuCanvas *canvas = window->canvas;
        const std::vector<uint16_t> frame = TestFrame();

        bool controlled = false;
        // Sets VSync, publishes it, draws one frame on the emulation thread and reads the current
        // GLX drawable's swap interval; it returns -1 when that cannot be read.
        auto drawnInterval = [&](bool vsync) {
            int interval = -1;
            app->config->vsync = vsync;
            // The canvas draws from the emulation thread's copy.
            app->publishSettings();
            app->emuThread->call([&] {
                canvas->output(frame.data(), kWidth, kHeight, QImage::Format_RGB16, kPitch, 60.098813);
                QOpenGLContext *gl = QOpenGLContext::currentContext();
                if (!gl)
                    return;
                using Display = void;
                // The GLX entry points are fetched through the context rather than linked; any
                // that is missing ends the check with -1.
                auto display = reinterpret_cast<Display *(*)()>(gl->getProcAddress("glXGetCurrentDisplay"));
                auto drawable = reinterpret_cast<unsigned long (*)()>(gl->getProcAddress("glXGetCurrentDrawable"));
                auto extensions =
                    reinterpret_cast<const char *(*)(Display *, int)>(gl->getProcAddress("glXQueryExtensionsString"));
                auto query = reinterpret_cast<void (*)(Display *, unsigned long, int, unsigned *)>(
                    gl->getProcAddress("glXQueryDrawable"));
                if (!display || !drawable || !extensions || !query || !display() || !drawable())
                    return;
                const char *list = extensions(display(), 0);
                // The trailing space keeps a longer name that begins with this one, such as
                // GLX_EXT_swap_control_tear, from matching.
                controlled = list && std::strstr(list, "GLX_EXT_swap_control ");
                if (!controlled)
                    return;
                unsigned value = 99;
                query(display(), drawable(), 0x20F1 /* GLX_SWAP_INTERVAL_EXT */, &value);
                interval = static_cast<int>(value);
            });
            return interval;
        };
        // On, off, then on again, to show the change reaches the drawable in both directions.
        const int on = drawnInterval(true), off = drawnInterval(false), again = drawnInterval(true);
        QImage shown = GrabCanvas(window, canvas);
        QVERIFY(!shown.isNull());
        window->close();
        app->window.reset();
        // Skipped only after the window is closed, so the application is torn down either way.
        if (!controlled)
            QSKIP("the X server offers no swap control for this drawable");
        QCOMPARE(on, 1);
        QCOMPARE(off, 0);
        QCOMPARE(again, 1);
    }

private:
    QTemporaryDir temp;
};

QTEST_MAIN(CanvasRenderTest)
#include "canvas_render_test.moc"
