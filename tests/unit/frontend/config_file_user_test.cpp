// The settings file as the program lives with it: what OK keeps is on disk
// at once (a kill loses nothing), a folder removed meanwhile is made again,
// a write that fails is said in the status bar; and the real program,
// started on damaged, hostile and foreign files, comes up, says what it
// ignored, quits on request and loses nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include "emu_application.h"
#include "emu_config.h"
#include "settings/emu_settings_window.h"
#include "test_application.h"
#include "ui/emu_main_window.h"

namespace {
const QString kROM = CORVID_TEST_ROM_DIR "/ppu_scene.sfc";

QByteArray Bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QVariant Stored(const QString &path, const QString &key) { return QSettings(path, QSettings::IniFormat).value(key); }

// Sets the Emulation page's rewind buffer as a person does, in the settings
// window the Options menu opens.
void SetRewindBuffer(EmuMainWindow *window, int megabytes)
{
    MenuAction(window, {"&Options", "&Emulation…"})->trigger();
    EmuSettingsWindow *settings = window->settingsWindow();
    QVERIFY(settings && settings->isVisible());
    auto *box = settings->stackedWidget->currentWidget()->findChild<QSpinBox *>("spinBox_rewind_buffer_size");
    QVERIFY(box);
    box->setValue(megabytes);
}

void PressOK(EmuMainWindow *window)
{
    EmuSettingsWindow *settings = window->settingsWindow();
    settings->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QVERIFY(!settings->isVisible());
}
}  // namespace

class ConfigFileUserTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(temp.isValid()); }

    void whatOKKeepsIsOnDiskAtOnce()
    {
        std::unique_ptr<EmuApplication> app = MakeTestApplication(temp);
        const QString folder = temp.filePath("ok");
        const QString path = folder + "/pellucid-qt.conf";
        app->configPath = path.toStdString();
        // Only OK can write within this test.
        app->configWriteDelayMs = 3600 * 1000;
        app->window = std::make_unique<EmuMainWindow>(app.get());
        EmuMainWindow *window = MainWindowOf(*app);
        window->show();

        SetRewindBuffer(window, 42);
        QVERIFY(!QFile::exists(path));
        PressOK(window);
        // Read as a killed program leaves it: no clean quit wrote it.
        QCOMPARE(Stored(path, "Emulation/RewindBufferSize").toInt(), 42);

        // A change in the window is written a moment later, without OK.
        app->configWriteDelayMs = 20;
        SetRewindBuffer(window, 43);
        QTRY_COMPARE(Stored(path, "Emulation/RewindBufferSize").toInt(), 43);
        // Also a control that nothing but the canvas reads when it draws.
        MenuAction(window, {"&Options", "&Display…"})->trigger();
        auto *integer = window->settingsWindow()->stackedWidget->currentWidget()->findChild<QCheckBox *>(
            "checkBox_integer_scaling");
        QVERIFY(integer);
        const bool scaled = !integer->isChecked();
        integer->click();
        QTRY_COMPARE(Stored(path, "Display/UseIntegerScaling").toBool(), scaled);
        PressOK(window);

        // The folder removed while the program runs is made again.
        QVERIFY(QDir(folder).removeRecursively());
        SetRewindBuffer(window, 44);
        PressOK(window);
        QCOMPARE(Stored(path, "Emulation/RewindBufferSize").toInt(), 44);

        // A folder that cannot be made is said where the user looks.
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        SetRewindBuffer(window, 45);
        PressOK(window);
        auto *label = window->statusBar()->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(label && label->isVisible());
        QVERIFY2(label->text().contains("cannot be saved"), qPrintable(label->text()));
        window->grab().save(CORVID_TEST_OUT_DIR "/config_file_not_saved.png");
        QCOMPARE(app->config->rewindBufferSize, 45);
        window->close();
        app->window.reset();
    }

    void programComesUpOnEveryFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("said");
        // Each extreme also reaches a product of two settings: the sound
        // ring, the on-screen display, the picture's aspect.
        QTest::newRow("extreme values")
            << "file"
            << QByteArray(
                   "[Emulation]\nRewindBufferSize=2147483647\n[Sound]\nSoundDriver=foo\n"
                   "PlaybackRate=2147483647\nBufferSize=2147483647\n[Display]\nDisplayDriver=opengl\n"
                   "OSDSize=2147483647\nAspectRatioNumerator=2147483647\nAspectRatioDenominator=1\n"
                   "ShowOverscan=true\nUseIntegerScaling=true\n[Operational]\nMainWindowWidth=100000\n"
                   "MainWindowHeight=100000\n")
            << "RewindBufferSize=2147483647: above 99";
        QTest::newRow("nonsense") << "file"
                                  << QByteArray(
                                         "[Display]\nDisplayDriver=directx\nOSDSize=-5\n[Sound]\n"
                                         "SoundDriver=foo\nPlaybackRate=abc\n")
                                  << "DisplayDriver=directx: not a name";
        QTest::newRow("damaged") << "file"
                                 << QByteArray(
                                        "[Controller_0]\nA0=Keyboard Q\nno equals sign here\n[Display\n"
                                        "[Mine]\nKeep=1\n[Sound]\nVolumeTu")
                                 << "kept as";
        QTest::newRow("FIFO") << "fifo" << QByteArray() << "cannot be read (it is not a regular file)";
        QTest::newRow("folder") << "folder" << QByteArray() << "cannot be read (it is not a regular file)";
        QTest::newRow("unreadable") << "locked" << QByteArray("[Controller_0]\nA0=Keyboard Q\n[Mine]\nKeep=1\n")
                                    << "cannot be read";
    }
    void programComesUpOnEveryFile()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, said);
        if (kind == "locked" && geteuid() == 0)
            QSKIP("root reads every file");
        QTemporaryDir home;
        const QString folder = home.filePath("config/Corvid");
        const QString path = folder + "/pellucid-qt.conf";
        QVERIFY(QDir().mkpath(folder));
        if (kind == "fifo")
            QCOMPARE(mkfifo(path.toLocal8Bit().constData(), 0600), 0);
        else if (kind == "folder")
            QVERIFY(QDir().mkpath(path + "/inside"));
        else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            file.close();
            if (kind == "locked")
                QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        }

        QProcess pellucid;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        pellucid.setProcessEnvironment(env);
        pellucid.start(PELLUCID_PATH, {kROM});
        QVERIFY(pellucid.waitForStarted());
        QByteArray errors;
        auto saw = [&](const QByteArray &text) {
            errors += pellucid.readAllStandardError();
            return errors.contains(text);
        };
        QTRY_VERIFY2_WITH_TIMEOUT(saw(said.toUtf8()), errors.constData(), 20000);
        // Up with the game loaded (the core has said what it loaded), and
        // its picture on the screen in place of what was there.
        QTRY_VERIFY2_WITH_TIMEOUT(saw("[corvid]"), errors.constData(), 20000);
        QScreen *screen = QGuiApplication::primaryScreen();
        const QImage before = screen->grabWindow(0).toImage();
        auto changed = [&] {
            QImage now = screen->grabWindow(0).toImage();
            long n = 0;
            for (int y = 0; y < now.height(); y += 4)
                for (int x = 0; x < now.width(); x += 4)
                    n += now.pixel(x, y) != before.pixel(x, y);
            return n > 2000;
        };
        QTRY_VERIFY_WITH_TIMEOUT(changed(), 20000);
        screen->grabWindow(0).save(QString(CORVID_TEST_OUT_DIR "/config_file_%1.png").arg(kind));
        if (kind == "file" && bytes.contains("MainWindowWidth"))
            QTRY_VERIFY_WITH_TIMEOUT(Stored(path, "Operational/MainWindowWidth").toInt() <= 1280, 10000);

        pellucid.terminate();
        // Generous: under the sanitizers on a busy machine the quit (the
        // settings written, the thread stopped) can take long.
        bool finished = pellucid.waitForFinished(60000);
        errors += pellucid.readAllStandardError();
        QVERIFY2(finished, errors.constData());
        QVERIFY2(!errors.contains("runtime error"), errors.constData());
        QCOMPARE(pellucid.exitStatus(), QProcess::NormalExit);
        QCOMPARE(pellucid.exitCode(), 0);
        QCOMPARE(errors.count(said.toUtf8()), 1);

        struct stat info {};
        QCOMPARE(stat(path.toLocal8Bit().constData(), &info), 0);
        if (kind == "fifo")
            QVERIFY(S_ISFIFO(info.st_mode));
        if (kind == "folder")
            QVERIFY(QFileInfo(path + "/inside").isDir());
        if (kind == "locked") {
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            QCOMPARE(Bytes(path), bytes);
        }
        if (kind != "file")
            return;
        QSettings written(path, QSettings::IniFormat);
        QCOMPARE(written.status(), QSettings::NoError);
        if (QTest::currentDataTag() == QString("extreme values")) {
            QCOMPARE(written.value("Emulation/RewindBufferSize").toInt(), 99);
            QCOMPARE(written.value("Sound/PlaybackRate").toInt(), 192000);
            QCOMPARE(written.value("Sound/BufferSize").toInt(), 256);
            QCOMPARE(written.value("Sound/SoundDriver").toString(), QString("cubeb"));
            QCOMPARE(written.value("Display/OSDSize").toInt(), 256);
            QVERIFY(written.value("Operational/MainWindowHeight").toInt() <= 1024);
        } else if (QTest::currentDataTag() == QString("nonsense")) {
            // Vulkan, or the canvas it fell back to.
            QVERIFY(written.value("Display/DisplayDriver").toString() != "directx");
            QCOMPARE(written.value("Display/OSDSize").toInt(), 8);
            QCOMPARE(written.value("Sound/PlaybackRate").toInt(), 48000);
        } else {
            // The damaged file, kept aside byte for byte; the bindings and
            // the foreign section it held are in the sound one.
            QStringList copies = QDir(folder).entryList({"pellucid-qt.conf.damaged-*"}, QDir::Files);
            QCOMPARE(copies.size(), 1);
            QCOMPARE(Bytes(folder + "/" + copies[0]), bytes);
            QCOMPARE(written.value("Controller_0/A0").toString(), QString("Keyboard Q"));
            QCOMPARE(written.value("Mine/Keep").toString(), QString("1"));
        }
    }

    // What a damaged file's notices say is all there to read in a window of
    // the default size, not cut off at its right edge.
    void everyNoticeCanBeRead()
    {
        std::unique_ptr<EmuApplication> app = MakeTestApplication(temp);
        const QString path = temp.filePath("notices/pellucid-qt.conf");
        QVERIFY(QDir().mkpath(temp.filePath("notices")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Display]\nDisplayDriver=directx\nno equals sign here\n[Emulation]\nRewindBufferSize=2147483647\n");
        file.close();
        app->configPath = path.toStdString();
        app->readConfig();
        QCOMPARE(app->config->rewindBufferSize, 99);
        app->window = std::make_unique<EmuMainWindow>(app.get());
        EmuMainWindow *window = MainWindowOf(*app);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        app->showConfigNotices();

        auto *label = window->statusBar()->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(label);
        QVERIFY2(label->text().contains("kept as") && label->text().contains("RewindBufferSize=2147483647"),
                 qPrintable(label->text()));
        // The height the text needs laid out in the label's width.
        const QFontMetrics metrics(label->font());
        auto needed = [&] {
            return metrics
                .boundingRect(QRect(0, 0, label->contentsRect().width(), 1 << 20), Qt::TextWordWrap, label->text())
                .height();
        };
        auto fits = [&] {
            return label->isVisible() && needed() <= label->contentsRect().height() &&
                   label->mapTo(window, QPoint(label->width(), label->height())).x() <= window->width();
        };
        QTRY_VERIFY2(fits(), qPrintable(QString("label %1x%2").arg(label->width()).arg(label->height())));
        // Drawn: lit rows run from the first line of the text to its last.
        const QImage shown = window->grab().toImage();
        shown.save(CORVID_TEST_OUT_DIR "/config_file_notices.png");
        const QRect area(label->mapTo(window, QPoint(0, 0)), label->size());
        const QRgb background = shown.pixel(area.topLeft());
        int first = -1, last = -1;
        for (int y = area.top(); y <= area.bottom(); y++)
            for (int x = area.left(); x <= area.right(); x++)
                if (shown.pixel(x, y) != background) {
                    first = first < 0 ? y : first;
                    last = y;
                    break;
                }
        const int lines = needed() / metrics.lineSpacing();
        QVERIFY(lines >= 2);
        QVERIFY2(first >= 0 && last - first >= (lines - 1) * metrics.lineSpacing(),
                 qPrintable(QString("%1 lines, lit %2-%3").arg(lines).arg(first).arg(last)));
        window->close();
        app->window.reset();
    }

private:
    QTemporaryDir temp;
};

QTEST_MAIN(ConfigFileUserTest)
#include "config_file_user_test.moc"
