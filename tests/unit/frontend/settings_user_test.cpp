// The settings window as a person uses it, on a real X server: opened from
// the Options menu while a game runs, the display driver switched to Vulkan
// and back with the game drawing on, the sound buffer changed, and Cancel
// leaving the old values in the configuration file; then every page and the
// controller picture drawn in a light and a dark theme and compared with the
// pictures kept with the tests.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "emu_application.h"
#include "emu_config.h"
#include "picture_checks.h"
#include "test_application.h"
#include "settings/binding_panels.h"
#include "settings/emu_settings_window.h"
#include "settings/emu_themes.h"
#include "settings/snes_controller_widget.h"
#include "ui/emu_main_window.h"
#include "video/emu_canvas.h"

namespace {
const QString kROM = CORVID_TEST_ROM_DIR "/ppu_scene.sfc";

void Choose(QComboBox *box, const QString &text)
{
    int index = box->findText(text);
    QVERIFY(index >= 0);
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// Compares a grab, reduced to a quarter, with the picture kept as `name`;
// CORVID_WRITE_REFERENCE keeps the new one instead.
void CompareWithReference(const QImage &shot, const QString &name, double allowed)
{
    shot.save(QString(CORVID_TEST_OUT_DIR "/") + name);
    QImage small = shot.scaled(shot.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QString referencePath = QString(CORVID_TEST_DATA_DIR "/") + name;
    if (qEnvironmentVariableIsSet("CORVID_WRITE_REFERENCE"))
        small.save(referencePath);
    QImage reference = QImage(referencePath).convertToFormat(QImage::Format_RGB32);
    QVERIFY2(!reference.isNull(), qPrintable(referencePath));
    double off = Mismatch(small, reference, 48);
    QVERIFY2(off < allowed, qPrintable(QString("%1: %2% differs").arg(name).arg(off * 100)));
}
}  // namespace

class SettingsUserTest : public QObject {
    Q_OBJECT

private slots:
    void driverSwitchAndCancelWhileAGameRuns()
    {
        QVERIFY2(QGuiApplication::platformName() == "xcb", "runs on an X server (xvfb-run)");
        QTemporaryDir home;
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        EmuApplication app;
        app.config = std::make_unique<EmuConfig>();
        app.config->setDefaults(-1);
        app.config->displayDriver = "qt";
        app.config->soundDriver = "sdl";
        app.startThread();
        app.window = std::make_unique<EmuMainWindow>(&app);
        EmuMainWindow *window = MainWindowOf(app);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        app.updateSettings();
        app.restartAudio();
        QVERIFY(window->openFile(kROM.toStdString()));
        QTRY_VERIFY_WITH_TIMEOUT(window->framesShown() > 10, 10000);
        const EmuConfig before = *app.config;

        MenuAction(window, {"&Options", "&Display…"})->trigger();
        EmuSettingsWindow *settings = window->settingsWindow();
        QVERIFY(settings && settings->isVisible());
        QCOMPARE(settings->stackedWidget->currentIndex(), 1);
        QWidget *page = settings->stackedWidget->currentWidget();
        auto *driver = page->findChild<QComboBox *>("comboBox_driver");
        Choose(driver, "Vulkan");
        QCOMPARE(app.config->displayDriver, std::string("vulkan"));
        // The game goes on drawing on the new canvas, inside the one window.
        QVERIFY(window->canvas);
        QCOMPARE(window->canvas->parentWidget()->window(), window);
        int frames = window->framesShown();
        QTRY_VERIFY_WITH_TIMEOUT(window->framesShown() > frames + 5, 10000);
        Choose(driver, "Qt Software");
        QCOMPARE(app.config->displayDriver, std::string("qt"));
        frames = window->framesShown();
        QTRY_VERIFY_WITH_TIMEOUT(window->framesShown() > frames + 5, 10000);

        settings->panelList->setCurrentRow(2);
        auto *buffer = settings->stackedWidget->currentWidget()->findChild<QSpinBox *>("spinBox_buffer_size");
        QVERIFY(buffer);
        buffer->stepUp();
        QCOMPARE(app.config->bufferSize, 80);
        QVERIFY(app.soundDriver);

        settings->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
        QVERIFY(!settings->isVisible());
        QVERIFY(*app.config == before);
        frames = window->framesShown();
        QTRY_VERIFY_WITH_TIMEOUT(window->framesShown() > frames + 5, 10000);

        QString path = home.filePath("pellucid-qt.conf");
        QVERIFY(app.config->config(path.toStdString(), true));
        QSettings file(path, QSettings::IniFormat);
        QCOMPARE(file.value("Display/DisplayDriver").toString(), QString("qt"));
        QCOMPARE(file.value("Sound/BufferSize").toInt(), 64);
        window->close();
        app.window.reset();
    }

    void pagesDrawnInLightAndDarkThemes_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark_blue";
    }
    void pagesDrawnInLightAndDarkThemes()
    {
        QFETCH(QString, theme);
        applyTheme(theme.toStdString());
        EmuConfig config;
        config.setDefaults(-1);
        SettingsHost host;
        host.updateSettings = host.updateBindings = host.restartAudio = host.rebuildCanvas = [] {};
        host.rebuildOverlay = host.reloadShader = host.rescanLibrary = host.redrawIcons = [] {};
        host.applyTheme = [](const std::string &) {};
        host.setBackgroundGamepadInput = host.registerFileAssociations = [](bool) {};
        host.displayDevices = [] { return QStringList{"Default"}; };
        host.canvasShown = [] { return false; };
        EmuSettingsWindow settings(nullptr, &config, host);
        settings.showPage(0);
        QVERIFY(QTest::qWaitForWindowExposed(&settings));
        QCOMPARE(settings.size(), QSize(1000, 719));
        for (int page : {0, 1, 2, 3, 4, 5, 6, 7}) {
            settings.showPage(page);
            QTest::qWait(50);
            QImage shot = settings.grab().toImage().convertToFormat(QImage::Format_RGB32);
            QString name = QString("settings_%1_%2.png").arg(page).arg(theme);
            shot.save(QString(CORVID_TEST_OUT_DIR "/") + name);
            // Drawn, not one flat colour; and every page's content fits
            // without a scroll bar at the window's first size.
            QVERIFY(Colours(shot).second > 4);
            QWidget *current = settings.stackedWidget->currentWidget();
            QVERIFY2(current->minimumSizeHint().height() <= settings.stackedWidget->height() || page == 1,
                     qPrintable(name));
            CompareWithReference(shot, name, 0.08);
            // The binding tables show every slot column and their buttons whole.
            if (page == 4 || page == 5) {
                QTableWidget *table = page == 4 ? settings.controllerPanel->tableWidget_controller
                                                : settings.shortcutsPanel->tableWidget_shortcuts;
                QVERIFY2(!table->horizontalScrollBar()->isVisible(), qPrintable(name));
            }
            // The controller picture with three buttons lit and a raw state line.
            if (page == 4) {
                SnesControllerWidget *picture = settings.controllerPanel->controllerImage;
                picture->setHighlightedButtons({"Start", "B", "A"});
                picture->setRawInputText("dev3:btn[0,1,6]");
                QTest::qWait(50);
                // From the window, so that it stands on the page's background.
                QRect area(picture->mapTo(&settings, QPoint(0, 0)), picture->size());
                CompareWithReference(settings.grab(area).toImage().convertToFormat(QImage::Format_RGB32),
                                     QString("controller_picture_%1.png").arg(theme), 0.05);
            }
        }
        settings.reject();
    }
};

QTEST_MAIN(SettingsUserTest)
#include "settings_user_test.moc"
