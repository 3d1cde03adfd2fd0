// The Vulkan shader chain on lavapipe under Xvfb: our own small presets are
// drawn into a window, the window is read back and compared with the same
// passes worked out on the CPU; then the Vulkan canvas draws a configured
// preset in the main window.
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <vector>

#include "emu_application.h"
#include "emu_config.h"
#include "test_application.h"
#include "ui/emu_main_window.h"
#include "video/emu_canvas.h"
#include "video/emu_canvas_vulkan.h"
#include "video/vulkan_context.h"
#include "video/vulkan_shader_chain.h"
#include "video/vulkan_swapchain.h"
#include "video/vulkan_texture.h"

namespace {
constexpr int kWidth = 256, kHeight = 224, kPitchPixels = 512;
const QString kPresets = CORVID_TEST_DATA_DIR "/vulkan_chain/";

uint16_t Pack565(int r5, int g6, int b5) { return static_cast<uint16_t>((r5 << 11) | (g6 << 5) | b5); }

// A picture whose every pixel differs from its neighbours, different for
// every frame number, in rows 512 pixels apart as the core's are.
std::vector<uint16_t> Picture(int frame)
{
    std::vector<uint16_t> pixels(kPitchPixels * kHeight, 0xFFFF);
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++)
            pixels[y * kPitchPixels + x] =
                Pack565((x / 8 + frame * 7) & 31, (y / 4 + x + frame * 13) & 63, (x * 3 + y + frame * 5) & 31);
    return pixels;
}

// What the device stores for a value in an 8-bit normalised target.
double Store8(double v) { return std::round(std::clamp(v, 0.0, 1.0) * 255.0) / 255.0; }

struct Rgb {
    double r, g, b;
};

Rgb Unpack(uint16_t p) { return {((p >> 11) & 31) / 31.0, ((p >> 5) & 63) / 63.0, (p & 31) / 31.0}; }

// Largest channel difference, in 8-bit steps, between the window and the
// expected picture, and the pixel where it is.
struct Difference {
    int worst = 0;
    QPoint where;
};

Difference Compare(const QImage &shown, const std::function<Rgb(int, int)> &expected)
{
    Difference d;
    for (int y = 0; y < shown.height(); y++)
        for (int x = 0; x < shown.width(); x++) {
            const Rgb e = expected(x, y);
            const QRgb s = shown.pixel(x, y);
            const int worst = std::max({std::abs(qRed(s) - int(std::lround(e.r * 255))),
                                        std::abs(qGreen(s) - int(std::lround(e.g * 255))),
                                        std::abs(qBlue(s) - int(std::lround(e.b * 255)))});
            if (worst > d.worst) {
                d.worst = worst;
                d.where = QPoint(x, y);
            }
        }
    return d;
}

// A window with its own Vulkan context, as the canvas makes one.
struct ChainWindow {
    explicit ChainWindow(QSize size, int images = -1)
    {
        window = std::make_unique<QWindow>();
        window->setSurfaceType(QSurface::VulkanSurface);
        window->resize(size);
        window->show();
        exposed = QTest::qWaitForWindowExposed(window.get());
        context = std::make_unique<VulkanContext>();
        ok = exposed && context->init() && context->create_window_surface(window.get());
        keeper = context->keeper;
        context->swapchain->desired_image_count = images;
        ok = ok && context->swapchain->rebuild();
        VkExtent2D extent = context->swapchain->get_extent();
        ok = ok && extent.width == static_cast<uint32_t>(size.width()) &&
             extent.height == static_cast<uint32_t>(size.height());
    }
    ~ChainWindow()
    {
        chain.reset();
        context.reset();
        window.reset();
        keeper.reset();
    }

    bool load(const QString &preset)
    {
        chain = std::make_unique<VulkanShaderChain>(*context);
        return chain->load_preset(preset.toStdString());
    }

    bool frame(const std::vector<uint16_t> &pixels, QRect viewport, bool idle = true, QSize size = {kWidth, kHeight})
    {
        if (!chain->render_frame(pixels.data(), size.width(), size.height(), kPitchPixels * 2,
                                 VK_FORMAT_R5G6B5_UNORM_PACK16, viewport.x(), viewport.y(), viewport.width(),
                                 viewport.height()))
            return false;
        context->swapchain->present_frame();
        if (idle)
            context->wait_device_idle();
        return true;
    }

    QImage grab()
    {
        QTest::qWait(120);
        return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }

    std::unique_ptr<QWindow> window;
    std::unique_ptr<VulkanContext> context;
    std::shared_ptr<VulkanInstanceKeeper> keeper;
    std::unique_ptr<VulkanShaderChain> chain;
    bool exposed = false;
    bool ok = false;
};

void WriteText(const QString &path, const char *text) { std::ofstream(path.toStdString()) << text; }
}  // namespace

class VulkanChainRenderTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(temp.isValid());
        QVERIFY2(QGuiApplication::platformName() == "xcb", "runs on an X server (xvfb-run)");
    }

    // Pass 0 doubles 256 x 224 to 512 x 448; pass 1 draws at the viewport
    // inside a larger window, odd rows darkened, black around it. The
    // brightness parameter changed between frames shows in the next one.
    void scaleAndScanline()
    {
        ChainWindow w(QSize(640, 480));
        QVERIFY(w.ok);
        QVERIFY(w.load(kPresets + "scale_scanline.slangp"));
        VulkanShaderChain &chain = *w.chain;
        QCOMPARE(chain.preset->parameters.size(), size_t(1));

        const QRect viewport(64, 16, 512, 448);
        const std::vector<uint16_t> picture = Picture(0);
        for (double bright : {1.0, 0.5}) {
            chain.preset->parameters[0].value = static_cast<float>(bright);
            QVERIFY(w.frame(picture, viewport));
            QVERIFY(w.frame(picture, viewport));
            QCOMPARE(chain.pipelines[0]->output_size, (SlangSize{512, 448}));
            QCOMPARE(chain.pipelines[1]->input_size, (SlangSize{512, 448}));
            QCOMPARE(chain.pipelines[1]->output_size, (SlangSize{512, 448}));
            QCOMPARE(chain.size_computations, 1);  // same sizes every frame
            QCOMPARE(chain.pipelines[0]->frame_slots[0].target.level_count(), 9u);

            const QImage shown = w.grab();
            QVERIFY(shown.save(QString(CORVID_TEST_OUT_DIR "/vulkan_chain_scanline_%1.png").arg(bright)));
            const Difference d = Compare(shown, [&](int x, int y) -> Rgb {
                if (!viewport.contains(x, y))
                    return {0, 0, 0};
                const int vx = x - viewport.x(), vy = y - viewport.y();
                const Rgb in = Unpack(picture[(vy / 2) * kPitchPixels + vx / 2]);
                Rgb first{Store8(in.r * bright), Store8(in.g * bright), Store8(in.b * bright)};
                const double row = (vy & 1) ? 0.5 : 1.0;
                return {first.r * row, first.g * row, first.b * row};
            });
            QVERIFY2(d.worst <= 2, qPrintable(QString("brightness %1: off by %2 at (%3, %4)")
                                                  .arg(bright)
                                                  .arg(d.worst)
                                                  .arg(d.where.x())
                                                  .arg(d.where.y())));
        }

        // A new viewport works the sizes out again and makes new targets.
        QVERIFY(w.frame(picture, QRect(0, 0, 640, 480)));
        QCOMPARE(chain.size_computations, 2);
        QCOMPARE(chain.pipelines[0]->output_size, (SlangSize{512, 448}));
        QCOMPARE(chain.pipelines[1]->output_size, (SlangSize{640, 480}));
        QCOMPARE(chain.frame_counter, 5u);
    }

    // Red: pass 0 averages the picture with its own previous output.
    // Green: the picture two frames back. Blue: the last pass averages the
    // picture with the previous frame's final picture. The first frame's
    // feedback is black, and so is nothing after it.
    void feedbackAndHistory()
    {
        ChainWindow w(QSize(kWidth, kHeight));
        QVERIFY(w.ok);
        QVERIFY(w.load(kPresets + "feedback_history.slangp"));
        VulkanShaderChain &chain = *w.chain;
        QVERIFY(chain.preset->last_pass_feedback);
        QCOMPARE(chain.history_depth, 3);

        std::vector<std::vector<uint16_t>> pictures;
        std::vector<double> red(kWidth * kHeight, 0.0), blue(kWidth * kHeight, 0.0);
        for (int t = 0; t < 6; t++) {
            pictures.push_back(Picture(t));
            QVERIFY(w.frame(pictures.back(), QRect(0, 0, kWidth, kHeight)));
            const std::vector<uint16_t> &old = pictures[static_cast<size_t>(std::max(t - 2, 0))];
            for (int y = 0; y < kHeight; y++)
                for (int x = 0; x < kWidth; x++) {
                    const Rgb in = Unpack(pictures.back()[y * kPitchPixels + x]);
                    double &r = red[y * kWidth + x], &b = blue[y * kWidth + x];
                    r = Store8(0.5 * in.r + 0.5 * r);
                    b = Store8(0.5 * in.b + 0.5 * b);
                }
            const QImage shown = w.grab();
            QVERIFY(shown.save(QString(CORVID_TEST_OUT_DIR "/vulkan_chain_feedback_%1.png").arg(t)));
            // Rounding may go either way once per frame and pass.
            const Difference d = Compare(shown, [&](int x, int y) -> Rgb {
                return {red[y * kWidth + x], Unpack(old[y * kPitchPixels + x]).g, blue[y * kWidth + x]};
            });
            QVERIFY2(
                d.worst <= 3,
                qPrintable(
                    QString("frame %1: off by %2 at (%3, %4)").arg(t).arg(d.worst).arg(d.where.x()).arg(d.where.y())));
        }
        QCOMPARE(chain.history.size(), size_t(4));
    }

    // One pass draws straight into the swapchain, with no target of its
    // own; a look-up texture is sampled with its own (nearest) sampler and
    // its size reaches the shader.
    void onePassWithLookupTexture()
    {
        QImage lut(4, 4, QImage::Format_RGB32);
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 4; x++)
                lut.setPixel(x, y, qRgb(x * 80, y * 80, 255 - (x + y) * 30));
        QVERIFY(lut.save(temp.filePath("lut.png")));
        WriteText(temp.filePath("lookup.slang"), R"(#version 450
layout(push_constant) uniform Push {
    vec4 lutSize;
} params;
layout(std140, set = 0, binding = 0) uniform UBO {
    mat4 MVP;
} global;
#pragma stage vertex
layout(location = 0) in vec4 Position;
layout(location = 1) in vec2 TexCoord;
layout(location = 0) out vec2 vTexCoord;
void main()
{
    gl_Position = global.MVP * Position;
    vTexCoord = TexCoord;
}
#pragma stage fragment
layout(location = 0) in vec2 vTexCoord;
layout(location = 0) out vec4 FragColor;
layout(set = 0, binding = 2) uniform sampler2D Source;
layout(set = 0, binding = 3) uniform sampler2D lut;
void main()
{
    float known = params.lutSize.x == 4.0 && params.lutSize.w == 0.25 ? 1.0 : 0.0;
    FragColor = vec4(texture(lut, vTexCoord).rgb * known, 1.0) + 0.0 * texture(Source, vTexCoord);
}
)");
        WriteText(temp.filePath("lookup.slangp"),
                  "shaders = 1\nshader0 = lookup.slang\ntextures = lut\nlut = lut.png\nlut_linear = false\n");

        ChainWindow w(QSize(64, 64));
        QVERIFY(w.ok);
        QVERIFY(w.load(temp.filePath("lookup.slangp")));
        QVERIFY(w.frame(Picture(0), QRect(0, 0, 64, 64)));
        QCOMPARE(w.chain->pipelines[0]->output_size, (SlangSize{64, 64}));
        for (const auto &slot : w.chain->pipelines[0]->frame_slots)
            QVERIFY(!slot.target.image);
        const QImage shown = w.grab();
        QVERIFY(shown.save(CORVID_TEST_OUT_DIR "/vulkan_chain_lookup.png"));
        const Difference d = Compare(shown, [&](int x, int y) -> Rgb {
            const QRgb c = lut.pixel(x / 16, y / 16);
            return {qRed(c) / 255.0, qGreen(c) / 255.0, qBlue(c) / 255.0};
        });
        QVERIFY2(d.worst <= 1,
                 qPrintable(QString("off by %1 at (%2, %3)").arg(d.worst).arg(d.where.x()).arg(d.where.y())));
    }

    // More swapchain images than frame slots: frames follow each other
    // without the device going idle, and a slot's descriptor sets, uniforms
    // and targets are not rewritten while an earlier frame still uses them
    // (the validation layer reports that).
    void moreImagesThanSlots()
    {
        ChainWindow w(QSize(kWidth, kHeight), 6);
        QVERIFY(w.ok);
        QVERIFY(w.context->swapchain->get_image_count() > 3);
        QVERIFY(w.load(kPresets + "feedback_history.slangp"));
        for (int t = 0; t < 12; t++)
            QVERIFY(w.frame(Picture(t), QRect(0, 0, kWidth, kHeight), false));
        // The picture changes size (a high-resolution mode) while frames
        // are in flight: history pictures and targets are made anew.
        std::vector<uint16_t> wide(kPitchPixels * kHeight * 2);
        for (size_t i = 0; i < wide.size(); i++)
            wide[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
        for (int t = 0; t < 6; t++)
            QVERIFY(w.frame(wide, QRect(0, 0, kWidth, kHeight), false, QSize(512, 448)));
        w.context->wait_device_idle();
        QCOMPARE(w.chain->frame_counter, 18u);
        QCOMPARE(w.chain->pipelines[0]->output_size, (SlangSize{512, 448}));
        for (const auto &picture : w.chain->history)
            QCOMPARE(picture->width, 512u);
    }

    // Presets the chain must refuse, whatever stage notices it.
    void refusesBrokenPresets_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("extra");
        QTest::newRow("missing look-up texture") << "textures = lut\nlut = missing.png\n" << QString();
        QTest::newRow("later pass read by name") << ""
                                                 << "PassOutput1";
        QTest::newRow("texture that is not there") << ""
                                                   << "User0";
    }

    void refusesBrokenPresets()
    {
        QFETCH(QString, preset);
        QFETCH(QString, extra);
        ChainWindow w(QSize(64, 64));
        QVERIFY(w.ok);
        QFile::copy(kPresets + "scale.slang", temp.filePath("scale.slang"));
        QFile source(kPresets + "scanline.slang");
        QVERIFY(source.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(source.readAll());
        if (!extra.isEmpty())
            text.replace("uniform sampler2D Source;",
                         "uniform sampler2D Source;\nlayout(set = 0, binding = 3) uniform "
                         "sampler2D " +
                             extra + ";")
                .replace("FragColor = vec4(colour, 1.0);",
                         "FragColor = vec4(colour, 1.0) + texture(" + extra + ", vTexCoord);");
        QFile scanline(temp.filePath("scanline.slang"));
        QVERIFY(scanline.open(QIODevice::WriteOnly | QIODevice::Truncate));
        scanline.write(text.toUtf8());
        scanline.close();
        const QString path = temp.filePath("broken.slangp");
        WriteText(path, ("shaders = 2\nshader0 = scale.slang\nscale0 = 2.0\nshader1 = scanline.slang\n" +
                         preset.toStdString())
                            .c_str());
        QVERIFY(!w.load(path));
        QFile::remove(temp.filePath("scale.slang"));
    }

    // The canvas draws the configured preset instead of the simple output.
    void canvasDrawsThePreset()
    {
        auto app = MakeTestApplication(temp);
        app->config->displayDriver = "vulkan";
        app->config->bilinearFilter = false;
        app->config->speedSyncMethod = EmuConfig::Unlimited;
        app->config->useShader = true;
        app->config->shader = (kPresets + "scale_scanline.slangp").toStdString();
        app->startThread();
        app->window = std::make_unique<EmuMainWindow>(app.get());
        EmuMainWindow *window = MainWindowOf(*app);
        window->resize(640, 480);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->createCanvas();
        auto *canvas = qobject_cast<EmuCanvasVulkan *>(window->canvas);
        QVERIFY(canvas);
        QVERIFY(canvas->shaderChain());
        // The menu and status bars take their share of the window.
        QTRY_VERIFY(canvas->height() > 100);
        const QSize bars = window->size() - canvas->size();
        window->resize(QSize(640, 480) + bars);
        QTRY_COMPARE(canvas->size(), QSize(640, 480));
        QTest::qWait(100);

        const std::vector<uint16_t> picture = Picture(0);
        app->emuThread->call([&] {
            for (int i = 0; i < 2; i++)
                canvas->output(picture.data(), kWidth, kHeight, QImage::Format_RGB16, kPitchPixels * 2, 60.098813);
        });
        QTest::qWait(300);
        QPoint origin = canvas->mapTo(window, QPoint(0, 0));
        const QImage shown =
            window->screen()
                ->grabWindow(window->winId(), origin.x(), origin.y(), canvas->width(), canvas->height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        QVERIFY(shown.save(CORVID_TEST_OUT_DIR "/canvas_vulkan_preset.png"));

        // The picture doubled, then drawn into the picture rectangle with
        // odd rows darkened. Where a pixel centre falls on the edge of a
        // source texel, either neighbour is right.
        const QRect target = canvas->applyAspect(QRect(QPoint(0, 0), shown.size()));
        auto near = [](double t, int n) {
            return std::pair{std::clamp(int(t * n - 1e-3), 0, n - 1), std::clamp(int(t * n + 1e-3), 0, n - 1)};
        };
        long bad = 0;
        for (int y = 0; y < shown.height(); y++)
            for (int x = 0; x < shown.width(); x++) {
                const QRgb s = shown.pixel(x, y);
                auto off = [&](Rgb e) {
                    return std::max({std::abs(qRed(s) - int(std::lround(e.r * 255))),
                                     std::abs(qGreen(s) - int(std::lround(e.g * 255))),
                                     std::abs(qBlue(s) - int(std::lround(e.b * 255)))});
                };
                if (!target.contains(x, y)) {
                    bad += off({0, 0, 0}) > 3;
                    continue;
                }
                const double u = (x - target.x() + 0.5) / target.width(), v = (y - target.y() + 0.5) / target.height();
                const double row = ((y - target.y()) & 1) ? 0.5 : 1.0;
                const auto [x0, x1] = near(u, 512);
                const auto [y0, y1] = near(v, 448);
                int best = 255;
                for (int sx : {x0, x1})
                    for (int sy : {y0, y1}) {
                        const Rgb in = Unpack(picture[(sy / 2) * kPitchPixels + sx / 2]);
                        best = std::min(best, off({Store8(in.r) * row, Store8(in.g) * row, Store8(in.b) * row}));
                    }
                bad += best > 3;
            }
        const double off = double(bad) / (shown.width() * shown.height());
        QVERIFY2(off < 0.002, qPrintable(QString("%1% differs from the CPU picture").arg(off * 100)));

        // And against the small picture kept with the tests.
        const QImage small = shown.scaled(128, 96, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage reference(CORVID_TEST_DATA_DIR "/canvas_vulkan_preset.png");
        if (reference.isNull())
            small.save(CORVID_TEST_OUT_DIR "/canvas_vulkan_preset_small.png");
        QVERIFY(!reference.isNull());
        long far = 0;
        const QImage ref = reference.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < small.height(); y++)
            for (int x = 0; x < small.width(); x++) {
                const QRgb a = small.pixel(x, y), b = ref.pixel(x, y);
                far += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                 std::abs(qBlue(a) - qBlue(b))}) > 40;
            }
        QVERIFY2(far < small.width() * small.height() / 20, "differs from the reference picture");

        // A new window size rebuilds the swapchain under the chain: the
        // picture is letterboxed at the new size, black at the sides.
        window->resize(QSize(820, 420) + bars);
        QTRY_COMPARE(canvas->size(), QSize(820, 420));
        QTest::qWait(100);
        app->emuThread->call([&] {
            for (int i = 0; i < 4; i++)
                canvas->output(picture.data(), kWidth, kHeight, QImage::Format_RGB16, kPitchPixels * 2, 60.098813);
        });
        QTest::qWait(300);
        origin = canvas->mapTo(window, QPoint(0, 0));
        const QImage wide = window->screen()
                                ->grabWindow(window->winId(), origin.x(), origin.y(), canvas->width(), canvas->height())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
        QVERIFY(wide.save(CORVID_TEST_OUT_DIR "/canvas_vulkan_preset_wide.png"));
        const QRect box = canvas->applyAspect(QRect(QPoint(0, 0), wide.size()));
        QVERIFY(box.left() > 0);
        long dark = 0, lit = 0;
        for (int y = 0; y < wide.height(); y++)
            for (int x = 0; x < wide.width(); x++) {
                const QRgb p = wide.pixel(x, y);
                if (!box.contains(x, y))
                    dark += qRed(p) + qGreen(p) + qBlue(p) > 24;
                else if ((y - box.top()) % 2 == 0)
                    lit += qRed(p) + qGreen(p) + qBlue(p) > 60;
            }
        QCOMPARE(dark, 0L);
        QVERIFY2(lit > box.width() * box.height() / 4, qPrintable(QString("%1 lit pixels").arg(lit)));

        // Turning the preset off goes back to the simple output.
        app->config->useShader = false;
        app->publishSettings();
        app->emuThread->call([&] { canvas->shaderChanged(); });
        QVERIFY(!canvas->shaderChain());

        window->close();
        QVERIFY(!app->emuThread->isRunning());
        app->window.reset();
    }

private:
    QTemporaryDir temp;
};

QTEST_MAIN(VulkanChainRenderTest)
#include "vulkan_chain_render_test.moc"
