// The settings pages on the running program, on a real X server: a control
// changed on a page while a game runs reaches the game at once (the picture,
// the core's settings, the sound driver, the canvas and its overlay), and
// Cancel puts back what the game had.
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "bridge/core_settings.h"
#include "emu_application.h"
#include "emu_config.h"
#include "emu_core.h"
#include "picture_checks.h"
#include "settings/emu_settings_window.h"
#include "test_application.h"
#include "ui/emu_main_window.h"
#include "video/emu_canvas.h"
#include "video/on_screen_display.h"

namespace {
const std::string kROM = CORVID_TEST_ROM_DIR "/ppu_scene.sfc";

void Choose(QComboBox *box, int index)
{
    QVERIFY(index >= 0 && index < box->count());
    box->setCurrentIndex(index);
    emit box->activated(index);
}

bool WriteText(const QString &path, const std::string &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.data(), qint64(text.size())) == qint64(text.size());
}

void ClickButton(EmuSettingsWindow *settings, QDialogButtonBox::StandardButton which)
{
    settings->findChild<QDialogButtonBox *>("buttonBox")->button(which)->click();
}
}  // namespace

class SettingsPagesUserTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(temp.isValid());
        QVERIFY2(QGuiApplication::platformName() == "xcb", "runs on an X server (xvfb-run)");
        qputenv("XDG_DATA_HOME", temp.filePath("data").toUtf8());
        app = MakeTestApplication(temp);
    }
    void cleanupTestCase() { app.reset(); }
    void cleanup()
    {
        if (EmuMainWindow *window = MainWindowOf(*app))
            window->close();
        app->window.reset();
    }

    // Filters chosen while the game runs, and kept by OK.
    void softwareFilterReachesTheRunningGame()
    {
        EmuMainWindow *window = startGame("qt");
        QVERIFY(window);
        const struct {
            int filter;
            QSize size;
        } steps[] = {{6, {512, 448}}, {18, {602, 448}}, {1, {256, 448}}, {0, {256, 224}}};
        QImage plain, scanlines;
        for (const auto &step : steps) {
            Choose(page<QComboBox>(1, "comboBox_software_filter"), step.filter);
            QCOMPARE(app->config->softwareFilter, step.filter);
            QTRY_COMPARE_WITH_TIMEOUT(shownSize(), step.size, 5000);
            // OK keeps it; the screen shows the game without the window.
            ClickButton(window->settingsWindow(), QDialogButtonBox::Ok);
            waitFrames(5);
            QCOMPARE(shownSize(), step.size);
            QImage shot = GrabCanvas(window, window->canvas);
            shot.save(QString(CORVID_TEST_OUT_DIR "/settings_filter_%1.png").arg(step.filter));
            (step.filter == 1 ? scanlines : plain) = shot;
        }
        // Scanlines darken every other line of the picture on screen.
        QVERIFY2(Mismatch(plain, scanlines, 24) > 0.1, "the screen shows no scanlines");
    }

    // Another device rebuilds the canvas, which goes on drawing.
    void displayDeviceChosenRebuildsTheCanvas()
    {
        EmuMainWindow *window = startGame("vulkan");
        QVERIFY(window);
        // A device the list no longer has.
        app->config->displayDevice = 7;
        auto *device = page<QComboBox>(1, "comboBox_device");
        QVERIFY(device->count() >= 1);
        QCOMPARE(device->currentIndex(), -1);
        int rebuilds = 0;
        SettingsHost &host = window->settingsWindow()->host;
        host.rebuildCanvas = [&rebuilds, real = host.rebuildCanvas] {
            rebuilds++;
            real();
        };
        Choose(device, 0);
        QCOMPARE(app->config->displayDevice, 0);
        QCOMPARE(rebuilds, 1);
        QVERIFY(window->canvas);
        waitFrames(5);
        Choose(device, 0);
        QCOMPARE(rebuilds, 1);
    }

    // The driver opens at the new rate and the core makes samples for it.
    void playbackRateReachesTheCore()
    {
        QVERIFY(startGame("qt"));
        auto *rates = page<QComboBox>(2, "comboBox_playback_rate");
        Choose(rates, rates->findText("96000 Hz"));
        QCOMPARE(app->config->playbackRate, 96000);
        QVERIFY(app->soundDriver);
        QCOMPARE(app->emuThread->call([] { return CoreSettings.SoundPlaybackRate; }), 96000u);
        Choose(rates, rates->findText("44100 Hz"));
        QCOMPARE(app->emuThread->call([] { return CoreSettings.SoundPlaybackRate; }), 44100u);
    }

    // A channel switched off on the page is silent in the running core, and
    // Enable All brings every channel back.
    void soundChannelsReachTheRunningCore()
    {
        QVERIFY(startGame("qt"));
        EmuCore *core = app->core;
        auto mask = [&] { return app->emuThread->call([core] { return core->soundChannelMask; }); };
        QCOMPARE(mask(), 255u);
        page<QCheckBox>(2, "checkBox_channel_3")->click();
        QCOMPARE(mask(), 255u & ~(1u << 3));
        page<QPushButton>(2, "pushButton_enable_all_channels")->click();
        QCOMPARE(mask(), 255u);
    }

    // The OpenGL shader chain reads it from the core's settings.
    void bilinearFilterReachesTheCoreSettings()
    {
        QVERIFY(startGame("qt"));
        auto *bilinear = page<QCheckBox>(1, "checkBox_bilinear_filter");
        QVERIFY(bilinear->isChecked());
        QCOMPARE(app->emuThread->call([] { return CoreSettings.BilinearFilter; }), uint8_t(1));
        bilinear->click();
        QCOMPARE(app->emuThread->call([] { return CoreSettings.BilinearFilter; }), uint8_t(0));
    }

    // A preset pass that leaves its filter unset samples as the checkbox
    // says: smoothed on, sharp off, as the other canvases draw.
    void bilinearFilterSmoothsAShaderPreset()
    {
        const QString pass = temp.filePath("pass.glsl"), preset = temp.filePath("pass.glslp");
        QVERIFY(WriteText(pass, GLSLPassSource("uniform sampler2D Texture;\n"
                                               "void main() { FragColor = vec4(texture(Texture, uv).rgb, 1.0); }")));
        QVERIFY(WriteText(preset, "shaders = \"1\"\nshader0 = \"pass.glsl\"\n"));
        EmuMainWindow *window = startGame("opengl", [&preset](EmuConfig &config) {
            config.useShader = true;
            config.shader = preset.toStdString();
            config.displayMessages = EmuConfig::NoMessages;
        });
        QVERIFY(window);
        auto picture = [&](bool smooth) {
            auto *bilinear = page<QCheckBox>(1, "checkBox_bilinear_filter");
            if (bilinear->isChecked() != smooth)
                bilinear->click();
            ClickButton(window->settingsWindow(), QDialogButtonBox::Ok);
            waitFrames(5);
            QImage shot = GrabCanvas(window, window->canvas);
            shot.save(QString(CORVID_TEST_OUT_DIR "/settings_preset_%1.png").arg(smooth ? "smooth" : "sharp"));
            return shot;
        };
        const QImage sharp = picture(false), smooth = picture(true);
        // Blending the 4:3 stretch makes colours between the scene's own.
        const int sharpColours = Colours(sharp).second, smoothColours = Colours(smooth).second;
        QVERIFY2(smoothColours > 2 * sharpColours,
                 qPrintable(QString("%1 colours smoothed, %2 sharp").arg(smoothColours).arg(sharpColours)));
    }

    // The Qt canvas has no overlay: "Onscreen" messages are drawn into the
    // picture there, and only there.
    void qtCanvasShowsMessagesInThePicture()
    {
        EmuMainWindow *window = startGame("qt");
        QVERIFY(window);
        QCOMPARE(app->config->displayMessages, int(EmuConfig::Onscreen));
        auto inImage = [this] { return app->emuThread->call([] { return CoreSettings.MessagesInImage; }); };
        QCOMPARE(inImage(), uint8_t(1));
        // The screen without the settings window over it.
        auto picture = [&] {
            ClickButton(window->settingsWindow(), QDialogButtonBox::Ok);
            app->emuThread->showMessage("Settings message");
            waitFrames(5);
            return GrabCanvas(window, window->canvas);
        };
        Choose(page<QComboBox>(1, "comboBox_messages"), EmuConfig::Onscreen);
        const QImage with = picture();
        with.save(CORVID_TEST_OUT_DIR "/settings_qt_messages.png");
        Choose(page<QComboBox>(1, "comboBox_messages"), EmuConfig::NoMessages);
        QCOMPARE(inImage(), uint8_t(0));
        const QImage without = picture();
        without.save(CORVID_TEST_OUT_DIR "/settings_qt_no_messages.png");
        QVERIFY2(Mismatch(with, without, 24) > 0.001, "no message in the picture");
        Choose(page<QComboBox>(1, "comboBox_messages"), EmuConfig::Onscreen);
        QCOMPARE(inImage(), uint8_t(1));
        // The Vulkan canvas draws them over the picture itself.
        Choose(page<QComboBox>(1, "comboBox_driver"), 2);
        QCOMPARE(app->config->displayDriver, std::string("vulkan"));
        QCOMPARE(inImage(), uint8_t(0));
    }

    // Stepping the size rebuilds the overlay once, when the steps stop;
    // Cancel and "Restore Defaults" leave the canvas with the overlay the
    // page shows.
    void onScreenDisplayFollowsThePage()
    {
        EmuMainWindow *window = startGame("vulkan");
        QVERIFY(window);
        auto *size = page<QSpinBox>(1, "spinBox_osd_size");
        EmuSettingsWindow *settings = window->settingsWindow();
        int rebuilds = 0;
        settings->host.rebuildOverlay = [&rebuilds, real = settings->host.rebuildOverlay] {
            rebuilds++;
            real();
        };
        size->setFocus();
        for (int i = 0; i < 10; i++)
            QTest::keyClick(size, Qt::Key_Up);
        QCOMPARE(app->config->osdSize, 34);
        QCOMPARE(rebuilds, 0);
        QTRY_COMPARE(rebuilds, 1);
        ClickButton(settings, QDialogButtonBox::Cancel);
        QCOMPARE(app->config->osdSize, 24);
        QCOMPARE(rebuilds, 2);

        auto overlay = [this] { return app->emuThread->call([] { return onScreenDisplayExists(); }); };
        QVERIFY(overlay());
        app->config->displayMessages = EmuConfig::Inscreen;
        window->recreateUIAssets();
        QVERIFY(!overlay());
        window->showSettings(1);
        settings->findChild<QPushButton *>("defaultsButton")->click();
        QCOMPARE(app->config->displayMessages, int(EmuConfig::Onscreen));
        QVERIFY(overlay());
        waitFrames(3);

        // Restore Defaults from another size: the overlay is built again at
        // the default size, as the page shows it.
        const int before = rebuilds;
        size->setValue(40);
        QTRY_COMPARE(rebuilds, before + 1);
        settings->findChild<QPushButton *>("defaultsButton")->click();
        QCOMPARE(size->value(), 24);
        QCOMPARE(app->config->osdSize, 24);
        QTRY_COMPARE(rebuilds, before + 2);
        QVERIFY(overlay());
    }

    // A stored value a decimal box cannot show is stored as it is shown.
    void frameRateShownIsTheOneUsed()
    {
        QVERIFY(startGame("qt"));
        app->config->fixedFrameRate = 200;
        app->updateSettings();
        auto *rate = page<QDoubleSpinBox>(3, "doubleSpinBox_frame_rate");
        QCOMPARE(rate->value(), 120.0);
        QCOMPARE(app->config->fixedFrameRate, 120.0);
        QCOMPARE(app->emuThread->call([] { return CoreSettings.FrameTimeNTSC; }), 8333u);
    }

    // Cancel sets the desktop's file associations again, changed or not.
    void cancelSetsFileAssociationsAgain()
    {
        QVERIFY(startGame("qt"));
        app->config->addToRegistry = true;
        const QString entry = temp.filePath("data/applications/pellucid.desktop");
        QVERIFY(!QFile::exists(entry));
        MainWindowOf(*app)->showSettings(0);
        ClickButton(MainWindowOf(*app)->settingsWindow(), QDialogButtonBox::Cancel);
        QVERIFY(QFile::exists(entry));
        app->config->addToRegistry = false;
        MainWindowOf(*app)->showSettings(0);
        ClickButton(MainWindowOf(*app)->settingsWindow(), QDialogButtonBox::Cancel);
        QVERIFY(!QFile::exists(entry));
    }

private:
    // The main window with a game running on the given canvas.
    EmuMainWindow *startGame(const std::string &driver, const std::function<void(EmuConfig &)> &setUp = nullptr)
    {
        app->config->setDefaults(-1);
        app->config->displayDriver = driver;
        app->config->soundDriver = "sdl";
        // The settings window takes the focus; the game must go on.
        app->config->pauseEmulationWhenUnfocused = false;
        if (setUp)
            setUp(*app->config);
        EmuMainWindow *window = ShowMainWindow(*app);
        if (!window)
            return nullptr;
        app->updateSettings();
        app->restartAudio();
        if (!window->openFile(kROM))
            return nullptr;
        if (!QTest::qWaitFor([window] { return window->framesShown() > 10; }, 10000))
            return nullptr;
        return window;
    }
    // A control of a settings page, the window opened at that page.
    template <typename T>
    T *page(int index, const char *name)
    {
        EmuMainWindow *window = MainWindowOf(*app);
        window->showSettings(index);
        T *found = window->settingsWindow()->stackedWidget->currentWidget()->findChild<T *>(name);
        if (!found)
            qFatal("no %s on page %d", name, index);
        return found;
    }
    QSize shownSize()
    {
        EmuCanvas *canvas = MainWindowOf(*app)->canvas;
        return app->emuThread->call([canvas] { return QSize(canvas->frame_width, canvas->frame_height); });
    }
    void waitFrames(int count)
    {
        EmuMainWindow *window = MainWindowOf(*app);
        const int shown = window->framesShown();
        QTRY_VERIFY_WITH_TIMEOUT(window->framesShown() >= shown + count, 10000);
    }

    QTemporaryDir temp;
    std::unique_ptr<EmuApplication> app;
};

QTEST_MAIN(SettingsPagesUserTest)
#include "settings_pages_user_test.moc"
