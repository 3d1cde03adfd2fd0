// Each display canvas, on a real X server with Mesa's software OpenGL and
// Vulkan: a known frame handed to it as the emulation thread does is on
// screen, scaled into the picture rectangle, black around it, before and
// after the window is resized.
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <vector>

#include "emu_application.h"
#include "bridge/core_settings.h"
#include "emu_config.h"
#include "memory/memmap.h"
#include "overlay/osd.h"
#include "ppu/graphics_state.h"
#include "test_application.h"
#include "ui/emu_main_window.h"
#include "video/emu_canvas.h"

namespace {
constexpr int kWidth = 256, kHeight = 224, kPitch = 1024;

uint16_t RGB565(int r, int g, int b) { return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }

// Eight colour bars over the top half, a 16-pixel checkerboard below, all
// in a frame whose rows are 512 pixels apart, as the core's are.
std::vector<uint16_t> TestFrame()
{
    static const int bars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                   {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {40, 40, 40}};
    std::vector<uint16_t> frame(kPitch / 2 * kHeight, RGB565(255, 0, 0));
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++) {
            uint16_t &p = frame[y * (kPitch / 2) + x];
            if (y < kHeight / 2) {
                const int *c = bars[x / 32];
                p = RGB565(c[0], c[1], c[2]);
            } else {
                p = ((x / 16 + y / 16) & 1) ? RGB565(0, 0, 0) : RGB565(255, 128, 0);
            }
        }
    return frame;
}

int Distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

double Mismatch(const QImage &a, const QImage &b, int tolerance)
{
    if (a.size() != b.size())
        return 1.0;
    long bad = 0;
    for (int y = 0; y < a.height(); y++)
        for (int x = 0; x < a.width(); x++)
            bad += Distance(a.pixel(x, y), b.pixel(x, y)) > tolerance;
    return double(bad) / (a.width() * a.height());
}
}  // namespace

class CanvasRenderTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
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
        app->config->bilinearFilter = false;
        app->config->speedSyncMethod = EmuConfig::Unlimited;
        app->startThread();
        app->window = std::make_unique<EmuMainWindow>(app.get());
        EmuMainWindow *window = app->window.get();
        window->resize(640, 480);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));

        window->createCanvas();
        EmuCanvas *canvas = window->canvas;
        QVERIFY(canvas);
        // No fall-back to the Qt canvas.
        QCOMPARE(QString::fromStdString(app->config->displayDriver), driver);
        QCOMPARE(canvas->drawsOnEmulationThread(), driver != "qt");

        const std::vector<uint16_t> frame = TestFrame();
        const QImage expectedFrame =
            QImage(reinterpret_cast<const uchar *>(frame.data()), kWidth, kHeight, kPitch, QImage::Format_RGB16)
                .convertToFormat(QImage::Format_RGB32);

        for (QSize size : {QSize(640, 480), QSize(820, 420)}) {
            window->resize(size);
            QTRY_COMPARE(canvas->size(), size);
            QTest::qWait(100);
            app->runOnThread(
                [&] { canvas->output(frame.data(), kWidth, kHeight, QImage::Format_RGB16, kPitch, 60.098813); }, true);
            QTest::qWait(300);

            QPoint origin = canvas->mapTo(window, QPoint(0, 0));
            QImage shown = window->screen()
                               ->grabWindow(window->winId(), origin.x(), origin.y(), canvas->width(), canvas->height())
                               .toImage()
                               .convertToFormat(QImage::Format_RGB32);
            const QString name = QString("canvas_%1_%2x%3").arg(driver).arg(size.width()).arg(size.height());
            QVERIFY(shown.save(CORVID_TEST_OUT_DIR "/" + name + ".png"));

            // The frame, scaled into the picture rectangle, on black.
            QImage expected(shown.size(), QImage::Format_RGB32);
            expected.fill(Qt::black);
            QRect target = canvas->applyAspect(QRect(QPoint(0, 0), shown.size()));
            if (size.width() > size.height() * 4 / 3)
                QVERIFY2(target.left() > 0, "letterboxed at the sides");
            QPainter(&expected).drawImage(target, expectedFrame);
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
            app->runOnThread(
                [&] {
                    CrvSetOSDImage(badge.data(), 32, 32);
                    canvas->output(frame.data(), kWidth, kHeight, QImage::Format_RGB16, kPitch, 60.098813);
                },
                true);
            QTest::qWait(300);
            QPoint origin = canvas->mapTo(window, QPoint(0, 0));
            QImage shown = window->screen()
                               ->grabWindow(window->winId(), origin.x(), origin.y(), canvas->width(), canvas->height())
                               .toImage()
                               .convertToFormat(QImage::Format_RGB32);
            QVERIFY(shown.save(CORVID_TEST_OUT_DIR "/canvas_" + driver + "_osd.png"));
            long badgePixels = 0, textPixels = 0;
            for (int y = shown.height() - 120; y < shown.height(); y++)
                for (int x = 0; x < shown.width() / 2; x++) {
                    QRgb p = shown.pixel(x, y);
                    badgePixels += Distance(p, qRgb(0, 128, 255)) < 16;
                    textPixels += Distance(p, qRgb(255, 255, 255)) < 16;
                }
            QVERIFY2(badgePixels > 1500, qPrintable(QString("%1 image pixels").arg(badgePixels)));
            QVERIFY2(textPixels > 100, qPrintable(QString("%1 text pixels").arg(textPixels)));
            app->runOnThread([] { CrvClearOSDImage(); }, true);
            GFX.InfoMessageQueue.clear();
            Memory.ROMPath.clear();
        }

        // And the first picture against the one kept with the tests.
        QImage small = QImage(CORVID_TEST_OUT_DIR "/canvas_" + driver + "_640x480.png")
                           .scaled(128, 96, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QImage reference(CORVID_TEST_DATA_DIR "/canvas_" + driver + ".png");
        if (reference.isNull())
            small.save(CORVID_TEST_OUT_DIR "/canvas_" + driver + "_small.png");
        QVERIFY(!reference.isNull());
        double off = Mismatch(small, reference.convertToFormat(QImage::Format_RGB32), 40);
        QVERIFY2(off < 0.05, qPrintable(QString("%1% differs from the reference picture").arg(off * 100)));

        window->close();
        QVERIFY(!app->emuThread);
        app->window.reset();
    }

private:
    QTemporaryDir temp;
};

QTEST_MAIN(CanvasRenderTest)
#include "canvas_render_test.moc"
