// The OpenGL canvas with a shader preset configured, on a real X server
// with Mesa's software OpenGL: a ".glslp" and a ".slangp" preset of our own
// (inverting the picture, the first also swapping red and blue) draw the
// frame instead of the built-in program, scaled into the picture rectangle,
// and the preset is written back through the canvas.
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>
#include <sstream>
#include <vector>

#include "emu_application.h"
#include "emu_config.h"
#include "picture_checks.h"
#include "test_application.h"
#include "ui/emu_main_window.h"
#include "video/emu_canvas_opengl.h"
#include "video/emu_canvas_vulkan.h"

namespace {
// Short aliases for the shared test frame's width, height and row pitch, which are passed to
// canvas->output below.
constexpr int kWidth = kFrameWidth, kHeight = kFrameHeight, kPitch = kFramePitch;

// The pass inverts each colour and then multiplies it by step(256.0, params.SourceSize.x), which
// is 0 when the source width is below 256 and 1 otherwise. A chain that hands this pass a wrong or
// missing SourceSize therefore draws black, and the comparison fails.
const std::string kSlangInvert = std::string(kSlangPassHead) +
                                 "layout(set = 0, binding = 1) uniform sampler2D Source;\n"
                                 "void main() { FragColor = vec4(1.0 - texture(Source, uv).rgb, 1.0) * "
                                 "step(256.0, params.SourceSize.x); }\n";
}  // namespace

// Each test builds its own application with MakeTestApplication over the one temporary folder;
// initTestCase fills that folder with the passes and presets that the tests name.
class CanvasShaderTest : public QObject {
    Q_OBJECT

    std::string write(const QString &name, const std::string &text)
    {
        // The stream is a temporary, so it is flushed and closed when this statement ends, before
        // the path is returned and the file is read.
        std::ofstream(temp.filePath(name).toStdString(), std::ios::binary) << text;
        return temp.filePath(name).toStdString();
    }

private slots:
    // Writes every pass and preset once for the whole run; the presets name their passes by file
    // name relative to the temporary folder.
    void initTestCase()
    {
        QVERIFY(temp.isValid());
        // Stops the run unless Qt uses the xcb platform, because the canvas tested here needs an X
        // server.
        QVERIFY2(QGuiApplication::platformName() == "xcb", "runs on an X server (xvfb-run)");
        // Amount is declared with default 1.0 in the range 0.0 to 1.0, and the .glslp preset sets
        // it to 1.0, so mix(c, 1.0 - c, 1.0) gives the full inverse 1 - c.
        write("invert.glsl", GLSLPassSource("#pragma parameter Amount \"Amount\" 1.0 0.0 1.0 0.1\n"
                                            "uniform sampler2D Texture;\nuniform float Amount;\n"
                                            "void main() { vec3 c = texture(Texture, uv).rgb; "
                                            "FragColor = vec4(mix(c, 1.0 - c, Amount), 1.0); }"));
        // Reads the texture in .bgr order, so the frame that pass 0 inverted also has red and blue
        // swapped.
        write("swap.glsl", GLSLPassSource("uniform sampler2D Texture;\n"
                                          "void main() { FragColor = vec4(texture(Texture, uv).bgr, 1.0); }"));
        write("invert.slang", kSlangInvert);
        // A first pass at the frame's size, then the picture rectangle.
        write("invert.glslp",
              "shaders = \"2\"\nshader0 = \"invert.glsl\"\nscale_type0 = \"source\"\n"
              "filter_linear0 = \"false\"\nshader1 = \"swap.glsl\"\nfilter_linear1 = \"false\"\n"
              "Amount = \"1.0\"\n");
        // A single pass with no scale_type line, so its output is the whole picture. It is checked
        // only for inversion.
        write("invert.slangp", "shaders = \"1\"\nshader0 = \"invert.slang\"\nfilter_linear0 = \"false\"\n");
    }

    // Each row names the preset file and whether red and blue are expected to be swapped in the
    // drawn picture.
    void drawsThroughThePreset_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<bool>("swapped");
        // Inverted, then red and blue swapped; or only inverted.
        QTest::newRow("glslp") << "invert.glslp" << true;
        QTest::newRow("slangp") << "invert.slangp" << false;
    }

    // Draws one test frame through each preset, compares the grab with the expected picture and
    // with a stored reference, and then checks the preset that saveParameters writes.
    void drawsThroughThePreset()
    {
        QFETCH(QString, preset);
        QFETCH(bool, swapped);
        auto app = MakeTestApplication(temp);
        app->config->displayDriver = "opengl";
        // Bilinear filtering is off here, and filter_linear is false in both presets, so the
        // scaled frame keeps hard pixel edges like the QPainter-drawn expectation.
        app->config->bilinearFilter = false;
        app->config->speedSyncMethod = EmuConfig::Unlimited;
        app->config->useShader = true;
        app->config->shader = temp.filePath(preset).toStdString();
        EmuMainWindow *window = ShowMainWindow(*app);
        QVERIFY(window);
        auto *canvas = qobject_cast<EmuCanvasOpenGL *>(window->canvas);
        QVERIFY(canvas);
        // When loading fails, the canvas falls back to its built-in program, and the comparisons
        // below would then test the wrong thing.
        QVERIFY2(canvas->usingShader(), "the preset loaded");

        const std::vector<uint16_t> frame = TestFrame();
        QImage expectedFrame = FrameImage(frame);
        // The expected picture follows the chain: always inverted, and red and blue swapped only
        // for the two-pass .glslp chain.
        expectedFrame.invertPixels();
        if (swapped)
            expectedFrame = expectedFrame.rgbSwapped();

        // The expected rectangle comes from the canvas size, so the test waits until the window
        // layout gives the canvas 640x480.
        QTRY_COMPARE(canvas->size(), QSize(640, 480));
        QTest::qWait(100);
        // The frame is handed over on the emulator thread through emuThread->call, the same way
        // the running core delivers frames.
        app->emuThread->call(
            [&] { canvas->output(frame.data(), kWidth, kHeight, QImage::Format_RGB16, kPitch, 60.0); });
        // Gives the canvas time to draw the frame before it is grabbed.
        QTest::qWait(300);
        QImage shown = GrabCanvas(window, canvas);
        const QString name = "canvas_opengl_" + QFileInfo(preset).suffix();
        // Saves the grab to the output folder so a failing run can be inspected.
        QVERIFY(shown.save(CORVID_TEST_OUT_DIR "/" + name + ".png"));

        QImage expected(shown.size(), QImage::Format_RGB32);
        expected.fill(Qt::black);
        // The picture is black outside the rectangle that applyAspect gives for the grab's size,
        // and the frame is drawn into that rectangle.
        QPainter(&expected).drawImage(canvas->applyAspect(QRect(QPoint(0, 0), shown.size())), expectedFrame);
        // Mismatch returns a fraction, so the limit 0.03 means under 3% of pixels differ; the
        // message multiplies by 100 to report a percentage.
        double off = Mismatch(shown, expected, 24);
        QVERIFY2(off < 0.03, qPrintable(QString("%1: %2% differs from the frame").arg(name).arg(off * 100)));

        // And against the picture kept with the tests.
        QImage small = shown.scaled(128, 96, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // If no reference exists yet, the downscaled grab is saved to the output folder before the
        // check below fails, so a reference can be taken from it.
        QImage reference(CORVID_TEST_DATA_DIR "/" + name + ".png");
        if (reference.isNull())
            small.save(CORVID_TEST_OUT_DIR "/" + name + "_small.png");
        QVERIFY(!reference.isNull());
        off = Mismatch(small, reference.convertToFormat(QImage::Format_RGB32), 40);
        QVERIFY2(off < 0.05, qPrintable(QString("%1% differs from the reference picture").arg(off * 100)));

        // Saving the parameters writes the running chain back as a preset.
        const std::string saved = temp.filePath("saved.glslp").toStdString();
        // Removed first, so a file left by the other data row cannot satisfy the checks.
        QFile::remove(QString::fromStdString(saved));
        canvas->saveParameters(saved);
        std::ifstream file(saved);
        std::stringstream text;
        text << file.rdbuf();
        // The written preset must carry the pass count of the running chain: 2 for the .glslp row
        // and 1 for the .slangp row.
        QVERIFY2(text.str().find(swapped ? "shaders = \"2\"" : "shaders = \"1\"") != std::string::npos,
                 text.str().c_str());
        // For the .glslp chain, the parameter is written with six decimals ("1.000000"); for the
        // .slangp chain, the pass file name is checked instead.
        QVERIFY(text.str().find(swapped ? "Amount = \"1.000000\"" : "invert.slang\"") != std::string::npos);

        window->close();
        // Closing the window must have stopped the emulator thread before the window object is
        // released.
        QVERIFY(!app->emuThread->isRunning());
        app->window.reset();
    }

    // A .glslp preset on the Vulkan driver is refused, and the reason appears in one message box.
    void vulkanSaysWhyAGLSLPresetIsNotUsed()
    {
        auto app = MakeTestApplication(temp);
        app->config->displayDriver = "vulkan";
        app->config->useShader = true;
        app->config->shader = temp.filePath("invert.glslp").toStdString();
        EmuMainWindow *window = ShowMainWindow(*app);
        QVERIFY(window);
        QVERIFY(qobject_cast<EmuCanvasVulkan *>(window->canvas));
        // In the window, with the reason, like every other failure.
        QTRY_VERIFY(!window->findChildren<QMessageBox *>().isEmpty());
        const QList<QMessageBox *> boxes = window->findChildren<QMessageBox *>();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0]->text(), "Couldn't load shader preset: " + temp.filePath("invert.glslp") +
                                       " (the Vulkan display driver reads .slangp presets only; choose the OpenGL "
                                       "driver for .glslp presets)");
        delete boxes[0];
        window->close();
        app->window.reset();
    }

    // A pass that does not compile: the box says what the compiler said,
    // with the pass's file, on either driver.
    void brokenPresetShowsTheCompilersMessage_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::newRow("opengl") << "opengl";
        QTest::newRow("vulkan") << "vulkan";
    }
    void brokenPresetShowsTheCompilersMessage()
    {
        QFETCH(QString, driver);
        // write returns the pass's full path, which the message must quote.
        const std::string pass = write(
            "broken.slang", std::string(kSlangPassHead) + "void main() { FragColor = vec4(undeclaredColour, 1.0); }\n");
        write("broken.slangp", "shaders = \"1\"\nshader0 = \"broken.slang\"\n");
        auto app = MakeTestApplication(temp);
        app->config->displayDriver = driver.toStdString();
        app->config->useShader = true;
        app->config->shader = temp.filePath("broken.slangp").toStdString();
        EmuMainWindow *window = ShowMainWindow(*app);
        QVERIFY(window);
        // Checks that the driver was kept as configured, so each row tests the compiler message of
        // its own driver.
        QCOMPARE(QString::fromStdString(app->config->displayDriver), driver);
        QTRY_VERIFY(!window->findChildren<QMessageBox *>().isEmpty());
        const QList<QMessageBox *> boxes = window->findChildren<QMessageBox *>();
        QCOMPARE(boxes.size(), 1);
        const QString text = boxes[0]->text();
        // The message is the preset path, a blank line, and then the compiler's text.
        QVERIFY2(text.startsWith("Couldn't load shader preset: " + temp.filePath("broken.slangp") + "\n\n"),
                 qPrintable(text));
        // Any line number is accepted after "ERROR: 0:".
        QVERIFY2(text.contains(QRegularExpression("ERROR: 0:\\d+: 'undeclaredColour' : undeclared identifier")),
                 qPrintable(text));
        QVERIFY2(text.contains(QString::fromStdString(pass)), qPrintable(text));
        delete boxes[0];
        window->close();
        app->window.reset();
    }

private:
    // Shared by every test and removed with its contents when the test object is destroyed.
    QTemporaryDir temp;
};

QTEST_MAIN(CanvasShaderTest)
#include "canvas_shader_test.moc"
