// The program with a software filter chosen, on a real X server, on each
// canvas: the window shows the filter's output of the core's frame, the
// same picture the filter makes of that frame here on the CPU.
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>
#include <vector>

#include "emu_application.h"
#include "emu_config.h"
#include "filter_state.h"
#include "picture_checks.h"
#include "ppu/graphics_state.h"
#include "ppu/ppu_state.h"
#include "test_application.h"
#include "ui/emu_main_window.h"
#include "video/emu_canvas.h"

namespace {
const std::string kROM = CORVID_TEST_ROM_DIR "/ppu_scene.sfc";

// The filters tried, with the size of their output of the 256 x 224 frame.
struct FilterCase {
    int filter;
    bool ntscScanlines;
    const char *name;
    QSize output;
};
const FilterCase kFilterCases[] = {{1, false, "scanlines", {256, 448}},
                                   {6, false, "2xsai", {512, 448}},
                                   {11, false, "hq4x", {1024, 896}},
                                   {18, false, "ntsc", {602, 224}},
                                   {20, true, "ntsc_svideo_scanlines", {602, 448}}};

QImage ToImage(const std::vector<uint16_t> &pixels, int width, int height)
{
    return QImage(reinterpret_cast<const uchar *>(pixels.data()), width, height, width * 2, QImage::Format_RGB16)
        .convertToFormat(QImage::Format_RGB32);
}

// The picture as the canvas draws it: scaled into its picture rectangle,
// without smoothing, on black.
QImage AsDrawn(const QImage &frame, const QSize &size, const QRect &target)
{
    QImage drawn(size, QImage::Format_RGB32);
    drawn.fill(Qt::black);
    QPainter(&drawn).drawImage(target, frame);
    return drawn;
}
}  // namespace

class FilterWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(temp.isValid());
        QVERIFY2(QGuiApplication::platformName() == "xcb", "runs on an X server (xvfb-run)");
        app = MakeTestApplication(temp);
        app->config->bilinearFilter = false;
        // Whole multiples of the output's height: no line of it is lost.
        app->config->useIntegerScaling = true;
        app->config->soundDriver = "sdl";
        // The ROM's load messages would cover part of the picture.
        app->config->displayMessages = EmuConfig::NoMessages;
    }

    void cleanupTestCase() { app.reset(); }

    void showsTheFilteredFrame_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::newRow("qt") << "qt";
        QTest::newRow("opengl") << "opengl";
        QTest::newRow("vulkan") << "vulkan";
    }

    void showsTheFilteredFrame()
    {
        QFETCH(QString, driver);
        app->config->displayDriver = driver.toStdString();
        EmuMainWindow *window = ShowMainWindow(*app);
        QVERIFY(window);
        QCOMPARE(QString::fromStdString(app->config->displayDriver), driver);
        app->updateSettings();
        QVERIFY(window->openFile(kROM));
        for (const FilterCase &filter : kFilterCases) {
            checkFilterOnScreen(window, driver, filter);
            if (QTest::currentTestFailed())
                break;
        }
        window->close();
        QVERIFY(!app->emuThread->isRunning());
        app->window.reset();
    }

private:
    // Runs the game with `filter` chosen until some frames are shown, then
    // compares what the canvas got and what the screen shows with the
    // filter's output of the core's last frame.
    void checkFilterOnScreen(EmuMainWindow *window, const QString &driver, const FilterCase &filter)
    {
        app->config->softwareFilter = filter.filter;
        app->config->ntscScanlines = filter.ntscScanlines;
        app->updateSettings();
        app->unpause();
        const long shownBefore = window->framesShown();
        QTRY_VERIFY_WITH_TIMEOUT(window->framesShown() > shownBefore + 20, 10000);
        app->pause();
        QTest::qWait(300);  // the last frame's repaint

        // The core's last frame.
        std::vector<uint16_t> core;
        int width = 0, height = 0;
        app->emuThread->call([&] {
            width = IPPU.RenderedWidth;
            height = IPPU.RenderedHeight;
            for (int y = 0; y < height; y++)
                core.insert(core.end(), GFX.Screen + y * GFX.RowPixels, GFX.Screen + y * GFX.RowPixels + width);
        });
        QCOMPARE(QSize(width, height), QSize(256, 224));
        // What the canvas was handed.
        EmuCanvas *canvas = window->canvas;
        QVERIFY(canvas && canvas->hasFrame());
        QCOMPARE(QSize(canvas->frame_width, canvas->frame_height), filter.output);
        const int outWidth = filter.output.width(), outHeight = filter.output.height();
        std::vector<uint16_t> handed;
        for (int y = 0; y < outHeight; y++) {
            auto row = reinterpret_cast<const uint16_t *>(reinterpret_cast<const uchar *>(canvas->buffer) +
                                                          y * canvas->bytes_per_line);
            handed.insert(handed.end(), row, row + outWidth);
        }

        // It is the filter's output of that frame, run here on the CPU. The
        // NTSC burst phase moves on with every frame, so one of three runs
        // has the phase of the frame shown.
        std::vector<uint16_t> filtered;
        FilterState cpu;
        for (int run = 0; run < 3 && filtered != handed; run++) {
            const uint16_t *out = nullptr;
            int w = 0, h = 0, pitch = 0;
            QVERIFY(cpu.apply(filter.filter, filter.ntscScanlines, core.data(), width * 2, width, height, &out, &w, &h,
                              &pitch));
            QCOMPARE(QSize(w, h), filter.output);
            filtered.assign(out, out + w * h);
        }
        QVERIFY(handed == filtered);

        // And the screen shows it: closer to the filtered picture than to
        // the frame itself.
        const QImage shown = GrabCanvas(window, canvas);
        const QString name = QString("filter_%1_%2").arg(driver, filter.name);
        QVERIFY(shown.save(CORVID_TEST_OUT_DIR "/" + name + ".png"));
        const QRect target = canvas->applyAspect(QRect(QPoint(0, 0), shown.size()));
        const double offFiltered =
            Mismatch(shown, AsDrawn(ToImage(filtered, outWidth, outHeight), shown.size(), target), 24);
        const double offPlain = Mismatch(shown, AsDrawn(ToImage(core, width, height), shown.size(), target), 24);
        qInfo("%s: %.2f%% off the filtered picture, %.2f%% off the frame", qPrintable(name), offFiltered * 100,
              offPlain * 100);
        QVERIFY2(offFiltered < 0.01, qPrintable(QString("%1% differs from the filtered frame").arg(offFiltered * 100)));
        QVERIFY2(offPlain > offFiltered + 0.01, "the frame itself is shown, not the filter's output");
    }

    QTemporaryDir temp;
    std::unique_ptr<EmuApplication> app;
};

QTEST_MAIN(FilterWindowTest)
#include "filter_window_test.moc"
