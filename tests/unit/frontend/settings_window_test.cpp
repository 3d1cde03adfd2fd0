// The settings window offscreen, on a configuration of its own: what Cancel,
// Escape and the close box put back and which of them restart the sound or
// rebuild the canvas, "Restore Defaults", and the rules of the form pages.
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QSlider>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <map>

#include "app/emu_config.h"
#include "app/emu_config_schema.h"
#include "settings/emu_settings_window.h"
#include "test_application.h"

namespace {
// Counts every call the window and its pages make to the program.
struct Calls {
    // Keyed by the names CountingHost gives, not by the host's member names: "recreateCanvas"
    // counts rebuildCanvas, "recreateUIAssets" counts rebuildOverlay, "shaderChanged" counts
    // reloadShader, and so on.
    std::map<std::string, int> count;
    // Every URL the window asked the desktop to open, in order; tests read its size to tell
    // "opened a folder" from "asked for a folder".
    std::vector<QUrl> urls;
    // What the next folder chooser returns; tests clear it to make the chooser come back with
    // nothing.
    QString nextFolder;
    // The file dialog's answer (empty: cancelled) and what it was opened with.
    QString nextFile, nextFileFolder, fileStart, fileFilter;
    // Goes through std::map::operator[], so a name never called is inserted with 0 and reads as 0
    // instead of failing; that is also why this is not const.
    int operator[](const std::string &name) { return count[name]; }
};

// Builds a host whose actions only count themselves, so a test sees what the window would do to
// the program without running it. Both `calls` and `gameRuns` are captured by reference and must
// outlive the host; the test's members do, and init resets them by assignment, which keeps the
// references valid.
SettingsHost CountingHost(Calls &calls, const bool &gameRuns)
{
    // A factory of counters: each returned lambda keeps the name pointer, which stays valid
    // because every caller passes a string literal.
    auto counter = [&calls](const char *name) { return [&calls, name] { calls.count[name]++; }; };
    SettingsHost host;
    host.updateSettings = counter("updateSettings");
    host.updateBindings = counter("updateBindings");
    host.restartAudio = counter("restartAudio");
    host.rebuildCanvas = counter("recreateCanvas");
    host.rebuildOverlay = counter("recreateUIAssets");
    host.reloadShader = counter("shaderChanged");
    host.rescanLibrary = counter("refreshLibrary");
    host.redrawIcons = counter("refreshIcons");
    host.applyTheme = [&calls](const std::string &) { calls.count["applyTheme"]++; };
    host.setBackgroundGamepadInput = [&calls](bool) { calls.count["gamepad"]++; };
    host.registerFileAssociations = [&calls](bool) { calls.count["register"]++; };
    // Two fake devices give the device box entries 0 and 1; displayDriverRules relies on that
    // count.
    host.displayDevices = [] { return QStringList{"GPU A", "GPU B"}; };
    // Read at call time, so a test that sets gameRuns before opening a page changes what the page
    // sees.
    host.canvasShown = [&gameRuns] { return gameRuns; };
    host.showShaderParameters = [] {};
    host.openUrl = [&calls](const QUrl &url) { calls.urls.push_back(url); };
    host.chooseFolder = [&calls](QWidget *, const QString &, const QString &) {
        calls.count["chooseFolder"]++;
        return calls.nextFolder;
    };
    // Records where the dialog would open and with what filter. The folder out-parameter is
    // written only when a file is "chosen", so on a cancel the caller's remembered folder stays as
    // it was; shaderPresetChooser checks this.
    host.chooseFile = [&calls](QWidget *, const QString &, const QString &start, const QString &filter,
                               QString *folder) {
        calls.fileStart = start;
        calls.fileFilter = filter;
        if (!calls.nextFile.isEmpty())
            *folder = calls.nextFileFolder;
        return calls.nextFile;
    };
    return host;
}

// setCurrentIndex alone emits currentIndexChanged but not activated, which Qt emits only for user
// choices; emitting it by hand makes the page react as to a person. Choosing the index already
// shown still emits it, which is how tests tell "same entry again" apart. Unlike the user tests'
// Choose, it does not check the range.
void Choose(QComboBox *box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
}
}  // namespace

// Each test gets a fresh configuration at defaults and a fresh window over a counting host, so
// call counts and restored values come from that test alone.
class SettingsWindowTest : public QObject {
    Q_OBJECT

    EmuConfig config;
    // Cleared in init and again by open, so counts start after the page is first shown.
    Calls calls;
    // The fake core's sound channel mask, one bit per channel; 255 sets all eight.
    uint32_t mask = 255;
    bool gameRuns = false;
    // Rebuilt in init and destroyed in cleanup, so no state passes between tests.
    std::unique_ptr<EmuSettingsWindow> window;

    // Searching the shown page first picks the right one of two same-named controls; the fallback
    // reaches controls on other pages.
    template <typename T>
    T *find(const char *name)
    {
        // Two pages have a "comboBox_driver": the page shown first.
        T *widget = window->stackedWidget->currentWidget()->findChild<T *>(name);
        if (!widget)
            widget = window->findChild<T *>(name);
        // qFatal stops the whole run, not just this test: a missing control means the page no
        // longer matches these tests.
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }
    // Clearing `calls` after the window is exposed drops what showing the page itself did, such as
    // storing clamped values. Tests that must see those calls use showPage directly instead.
    void open(SettingsPage page)
    {
        window->showPage(int(page));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        calls = Calls();
    }

private slots:
    // Qt Test runs this before every test function, data row included.
    void init()
    {
        config = EmuConfig();
        config.setDefaults(-1);
        calls = Calls();
        mask = 255;
        gameRuns = false;
        SettingsHost host = CountingHost(calls, gameRuns);
        host.soundChannelMask = [this] { return mask; };
        host.setSoundChannelEnabled = [this](int channel, bool on) {
            // Sets or clears one bit: switching channel 3 off gives 255 & ~8 = 247, and on again
            // gives 255.
            mask = on ? mask | (1u << channel) : mask & ~(1u << channel);
        };
        // The host is moved into the window; tests later replace its callbacks through
        // window->host before or while a page is shown.
        window = std::make_unique<EmuSettingsWindow>(nullptr, &config, std::move(host));
    }
    void cleanup() { window.reset(); }

    void windowHasEightPages()
    {
        // The list of page names and the stack of pages must have the same count, or a row would
        // show nothing.
        QCOMPARE(window->panelList->count(), 8);
        QCOMPARE(window->stackedWidget->count(), 8);
        QCOMPARE(window->panelList->item(6)->text(), QString("Files"));
        // The same size the light and dark theme pictures are taken at.
        QCOMPARE(window->size(), QSize(1000, 719));
        for (int row = 0; row < 8; row++)
            QVERIFY(!window->panelList->item(row)->icon().isNull());
        // The list and the stack go together.
        window->panelList->setCurrentRow(3);
        QCOMPARE(window->stackedWidget->currentIndex(), 3);
    }

    // Each row changes one field behind the window's back after it opened; the numbers say how
    // many sound restarts and canvas rebuilds Cancel makes to put it back. Sound device and volume
    // are put back without a restart.
    void cancelRestoresAndRestartsOnlyWhatChanged_data()
    {
        QTest::addColumn<std::function<void(EmuConfig &)>>("change");
        QTest::addColumn<int>("restarts");
        QTest::addColumn<int>("rebuilds");
        using F = std::function<void(EmuConfig &)>;
        QTest::newRow("nothing") << F([](EmuConfig &) {}) << 0 << 0;
        QTest::newRow("sound device") << F([](EmuConfig &c) { c.soundDevice = "other"; }) << 0 << 0;
        QTest::newRow("volume") << F([](EmuConfig &c) { c.volumeRegular = 10; }) << 0 << 0;
        QTest::newRow("sound driver") << F([](EmuConfig &c) { c.soundDriver = "sdl"; }) << 1 << 0;
        QTest::newRow("playback rate") << F([](EmuConfig &c) { c.playbackRate = 44100; }) << 1 << 0;
        QTest::newRow("buffer size") << F([](EmuConfig &c) { c.bufferSize = 32; }) << 1 << 0;
        QTest::newRow("display device") << F([](EmuConfig &c) { c.displayDevice = 1; }) << 0 << 1;
        QTest::newRow("display driver") << F([](EmuConfig &c) { c.displayDriver = "qt"; }) << 0 << 1;
    }
    // The window's copy of the configuration is taken when the page is shown, so changing `config`
    // afterwards looks to Cancel like a change made on the page. Cancel restarts the sound only
    // for driver, rate or buffer, and rebuilds the canvas only for device or driver.
    void cancelRestoresAndRestartsOnlyWhatChanged()
    {
        QFETCH(std::function<void(EmuConfig &)>, change);
        QFETCH(int, restarts);
        QFETCH(int, rebuilds);
        const EmuConfig before = config;
        open(SettingsPage::General);
        change(config);
        window->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
        QVERIFY(!window->isVisible());
        // The whole configuration equals the copy, not just the field that was changed.
        QVERIFY(config == before);
        QCOMPARE(calls["restartAudio"], restarts);
        QCOMPARE(calls["recreateCanvas"], rebuilds);
        // Everything else is applied again every time.
        for (const char *name :
             {"updateSettings", "updateBindings", "shaderChanged", "refreshLibrary", "applyTheme", "gamepad"})
            QVERIFY2(calls[name] >= 1, name);
        // The desktop's file associations are set again on every Cancel.
        QCOMPARE(calls["register"], 1);
    }

    // The two other ways to leave the window, each expected to do what Cancel does.
    void escapeAndCloseBoxActLikeCancel_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("escape") << 0;
        QTest::newRow("close box") << 1;
    }
    void escapeAndCloseBoxActLikeCancel()
    {
        QFETCH(int, how);
        open(SettingsPage::Display);
        // Device 2 is not in the host's two-entry list; Cancel still puts back 0 and rebuilds the
        // canvas once for it.
        config.displayDevice = 2;
        config.addToRegistry = true;
        if (how == 0)
            QTest::keyClick(window.get(), Qt::Key_Escape);
        else
            window->close();
        QVERIFY(!window->isVisible());
        QCOMPARE(config.displayDevice, 0);
        QCOMPARE(config.addToRegistry, false);
        QCOMPARE(calls["recreateCanvas"], 1);
        QCOMPARE(calls["register"], 1);
    }

    // The click applies the change at once, making the only updateSettings call; OK then keeps the
    // values and calls nothing more, not even the theme.
    void okKeepsChangesAndReappliesNothing()
    {
        open(SettingsPage::Emulation);
        find<QCheckBox>("checkBox_remove_sprite_limit")->click();
        QVERIFY(config.removeSpriteLimit);
        QCOMPARE(calls["updateSettings"], 1);
        window->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        QVERIFY(config.removeSpriteLimit);
        QCOMPARE(calls["updateSettings"], 1);
        QCOMPARE(calls["applyTheme"], 0);
    }

    // Showing another page while the window is open must not take a new copy: the later buffer
    // size of 128 is undone by reject back to 64, with one sound restart for it.
    void showPageOnOpenWindowKeepsFirstCopy()
    {
        open(SettingsPage::General);
        config.bufferSize = 128;
        window->showPage(int(SettingsPage::Controllers));
        QCOMPARE(window->stackedWidget->currentIndex(), int(SettingsPage::Controllers));
        window->reject();
        QCOMPARE(config.bufferSize, 64);
        QCOMPARE(calls["restartAudio"], 1);
    }

    // Rows change a Sound value before the page opens, so the window's copy already holds it;
    // "Restore Defaults" restarts the sound only when driver, rate or buffer differ from their
    // defaults.
    void restoreDefaultsOnSoundRestartsOnlyOffDefaults_data()
    {
        QTest::addColumn<std::function<void(EmuConfig &)>>("change");
        QTest::addColumn<int>("restarts");
        using F = std::function<void(EmuConfig &)>;
        QTest::newRow("at defaults") << F([](EmuConfig &) {}) << 0;
        QTest::newRow("volume only") << F([](EmuConfig &c) { c.volumeTurbo = 5; }) << 0;
        QTest::newRow("driver") << F([](EmuConfig &c) { c.soundDriver = "sdl"; }) << 1;
        QTest::newRow("rate") << F([](EmuConfig &c) { c.playbackRate = 96000; }) << 1;
        QTest::newRow("buffer") << F([](EmuConfig &c) { c.bufferSize = 16; }) << 1;
    }
    void restoreDefaultsOnSoundRestartsOnlyOffDefaults()
    {
        QFETCH(std::function<void(EmuConfig &)>, change);
        QFETCH(int, restarts);
        // Changed before open so the page shows the changed value, as one stored from an earlier
        // session would be.
        change(config);
        open(SettingsPage::Sound);
        find<QPushButton>("defaultsButton")->click();
        QCOMPARE(calls["restartAudio"], restarts);
        QCOMPARE(config.volumeTurbo, 100);
        QCOMPARE(config.bufferSize, 64);
        // The box is set to the default as well as the configuration, so the page and the values
        // agree.
        QCOMPARE(find<QSpinBox>("spinBox_buffer_size")->value(), 64);
    }

    // "Restore Defaults" on General stores theme 0 and shows it, but neither applies the theme nor
    // touches gamepad input or file associations.
    void restoreDefaultsOnGeneralAppliesNoTheme()
    {
        config.theme = 3;
        config.backgroundGamepadInput = true;
        open(SettingsPage::General);
        QCOMPARE(find<QComboBox>("comboBox_theme")->currentIndex(), 3);
        find<QPushButton>("defaultsButton")->click();
        QCOMPARE(config.theme, 0);
        QCOMPARE(find<QComboBox>("comboBox_theme")->currentIndex(), 0);
        QCOMPARE(calls["applyTheme"], 0);
        QCOMPARE(calls["gamepad"], 0);
        QCOMPARE(calls["register"], 0);
        QVERIFY(!find<QCheckBox>("checkBox_disable_screensaver")->isVisible());
    }

    // Each activation applies the theme and redraws the icons, even for the entry already shown:
    // two choices give two of each.
    void themeChoiceAppliesAtOnce()
    {
        open(SettingsPage::General);
        Choose(find<QComboBox>("comboBox_theme"), 2);
        QCOMPARE(config.theme, 2);
        // The same entry again is applied again.
        Choose(find<QComboBox>("comboBox_theme"), 2);
        QCOMPARE(calls["applyTheme"], 2);
        QCOMPARE(calls["refreshIcons"], 2);
    }

    // Each Files row shows text that depends on its location kind: the configuration folder
    // spelled out, or the custom folder in an editable field.
    void filesRowsShowTheirLocation()
    {
        config.sramLocation = EmuConfig::ConfigDirectory;
        config.stateLocation = EmuConfig::Custom;
        config.stateFolder = "/saves/states";
        open(SettingsPage::Files);
        QCOMPARE(find<QLineEdit>("lineEdit_sram")->text(),
                 QString("Config folder is %1").arg(QString::fromStdString(EmuConfig::configDirectory())));
        QCOMPARE(find<QLineEdit>("lineEdit_state")->text(), QString("/saves/states"));
        QVERIFY(find<QLineEdit>("lineEdit_state")->isEnabled());
        // No game and no last folder: nothing after the label, and the
        // button opens nothing.
        QCOMPARE(find<QLineEdit>("lineEdit_cheat")->text(), QString("ROM Folder: "));
        QCOMPARE(find<QPushButton>("pushButton_cheat")->text(), QString("Open Folder..."));
        // The folder buttons act on pressed(), so the signal is sent directly rather than by a
        // click.
        emit find<QPushButton>("pushButton_cheat")->pressed();
        QVERIFY(calls.urls.empty());
        emit find<QPushButton>("pushButton_sram")->pressed();
        // The SRAM row in configuration-folder mode opens that folder on the desktop.
        QCOMPARE(calls.urls.size(), size_t(1));
        QCOMPARE(calls.urls[0], QUrl::fromLocalFile(QString::fromStdString(EmuConfig::configDirectory())));
    }

    // A game's folder comes before the last one a game was opened from.
    void filesRowsShowTheGamesFolder()
    {
        // Both a game's folder and a last-opened folder are given; the row must show the game's.
        config.cheatLocation = EmuConfig::ROMDirectory;
        config.lastROMFolder = "/last/opened";
        // Set on the window's host after construction; the page asks for it when it is shown.
        window->host.romFolder = [] { return std::string("/games/snes"); };
        open(SettingsPage::Files);
        QCOMPARE(find<QLineEdit>("lineEdit_cheat")->text(), QString("ROM Folder: /games/snes"));
        emit find<QPushButton>("pushButton_cheat")->pressed();
        QCOMPARE(calls.urls.size(), size_t(1));
        QCOMPARE(calls.urls[0], QUrl::fromLocalFile("/games/snes"));
    }

    // Switching the movie row between modes ten times must not stack handlers on its button: one
    // press then calls the chooser once, not six times.
    void folderButtonKeepsOneHandler()
    {
        // A fresh temporary folder, so the chosen folder can be written to and passes the page's
        // check.
        QTemporaryDir films;
        open(SettingsPage::Files);
        auto *combo = find<QComboBox>("comboBox_movie");
        auto *button = find<QPushButton>("pushButton_movie");
        for (int i = 0; i < 5; i++) {
            Choose(combo, EmuConfig::Custom);
            Choose(combo, EmuConfig::ConfigDirectory);
        }
        Choose(combo, EmuConfig::Custom);
        QCOMPARE(config.movieLocation, int(EmuConfig::Custom));
        QCOMPARE(button->text(), QString("Browse..."));
        calls.nextFolder = films.path();
        emit button->pressed();
        QCOMPARE(calls["chooseFolder"], 1);
        QVERIFY(calls.urls.empty());
        QCOMPARE(config.movieFolder, films.path().toStdString());
        // Back to the configuration folder: the custom folder is kept.
        Choose(combo, EmuConfig::ConfigDirectory);
        emit button->pressed();
        QCOMPARE(calls["chooseFolder"], 1);
        QCOMPARE(calls.urls.size(), size_t(1));
        QCOMPARE(config.movieFolder, films.path().toStdString());
        // A cancelled chooser changes nothing.
        Choose(combo, EmuConfig::Custom);
        // The chooser returns nothing, and the stored custom folder must survive it.
        calls.nextFolder.clear();
        emit button->pressed();
        QCOMPARE(config.movieFolder, films.path().toStdString());
    }

    // A folder that files are written to must take them: one that cannot is
    // refused with a warning, and the folder stays as it was. Folders only
    // read from (BIOS images) may be read-only.
    void unwritableFolderIsRefused_data()
    {
        // Each row names the stem shared by the combo box, line edit and button of one Files row.
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("refused");
        // /proc/1 is a directory that cannot be written to on Linux; a folder that does not exist
        // is refused too.
        QTest::newRow("read-only states") << "state"
                                          << "/proc/1" << true;
        QTest::newRow("missing screenshots") << "screenshot"
                                             << "/no/such/folder" << true;
        QTest::newRow("read-only BIOS") << "bios"
                                        << "/proc/1" << false;
    }
    // The warning text is captured while the message box is up, so the test can check it names the
    // refused folder.
    void unwritableFolderIsRefused()
    {
        QFETCH(QString, row);
        QFETCH(QString, chosen);
        QFETCH(bool, refused);
        open(SettingsPage::Files);
        Choose(find<QComboBox>(qPrintable("comboBox_" + row)), EmuConfig::Custom);
        auto *edit = find<QLineEdit>(qPrintable("lineEdit_" + row));
        const QString before = edit->text();
        calls.nextFolder = chosen;
        QString warning;
        if (refused)
            WhileModal<QMessageBox>([&warning](QMessageBox *box) { warning = box->text(); });
        emit find<QPushButton>(qPrintable("pushButton_" + row))->pressed();
        if (refused) {
            QVERIFY2(warning.contains(chosen), qPrintable(warning));
            QCOMPARE(edit->text(), before);
            // One updateSettings comes from switching the row to Custom; a refused folder adds
            // none, an accepted one adds a second.
            QCOMPARE(calls["updateSettings"], 1);
        } else {
            QCOMPARE(edit->text(), chosen);
            QCOMPARE(calls["updateSettings"], 2);
        }
        // The configuration field behind the row under test.
        const std::string &stored = row == "state"        ? config.stateFolder
                                    : row == "screenshot" ? config.screenshotFolder
                                                          : config.biosFolder;
        // The stored folder equals the chosen one exactly when the folder was accepted.
        QCOMPARE(stored == chosen.toStdString(), !refused);
    }

    // Duplicates are compared as exact strings: a different case or a trailing slash makes a new
    // entry. Of the three clicks only the first repeats an existing folder, so two are added and
    // the library is rescanned twice.
    void libraryFoldersRefuseExactDuplicates()
    {
        config.libraryFolder = {"/games/snes"};
        open(SettingsPage::Files);
        auto *add = find<QPushButton>("pushButton_add_library_folder");
        for (const char *folder : {"/games/snes", "/games/SNES", "/games/snes/"}) {
            calls.nextFolder = folder;
            add->click();
        }
        QCOMPARE(config.libraryFolder, (std::vector<std::string>{"/games/snes", "/games/SNES", "/games/snes/"}));
        QCOMPARE(calls["refreshLibrary"], 2);
        auto *list = find<QListWidget>("libraryFolderList");
        QCOMPARE(list->count(), 3);
        // Nothing selected: nothing removed.
        list->setCurrentRow(-1);
        find<QPushButton>("pushButton_remove_library_folder")->click();
        QCOMPARE(config.libraryFolder.size(), size_t(3));
        list->setCurrentRow(0);
        find<QPushButton>("pushButton_remove_library_folder")->click();
        // Removing row 0 drops only the first folder and keeps the order of the rest.
        QCOMPARE(config.libraryFolder, (std::vector<std::string>{"/games/SNES", "/games/snes/"}));
    }

    // Driver entries are 0 qt, 1 opengl, 2 vulkan. Choosing Vulkan while it is stored rebuilds
    // nothing; each real change rebuilds once, so opengl, qt and back to vulkan bring the count to
    // 3. Triple buffering is enabled only with Vulkan.
    void displayDriverRules()
    {
        config.displayDriver = "vulkan";
        open(SettingsPage::Display);
        auto *driver = find<QComboBox>("comboBox_driver");
        auto *triple = find<QCheckBox>("checkBox_triple_buffering");
        QCOMPARE(driver->currentText(), QString("Vulkan"));
        QVERIFY(triple->isEnabled());
        Choose(driver, 2);
        QCOMPARE(calls["recreateCanvas"], 0);
        Choose(driver, 1);
        QCOMPARE(config.displayDriver, std::string("opengl"));
        QCOMPARE(calls["recreateCanvas"], 1);
        QVERIFY(!triple->isEnabled());
        QCOMPARE(triple->toolTip(), QString("Requires the Vulkan driver to be selected above."));
        Choose(driver, 0);
        QCOMPARE(config.displayDriver, std::string("qt"));
        QVERIFY(!triple->isEnabled());
        Choose(driver, 2);
        QVERIFY(triple->isEnabled());
        // Three real driver changes so far: vulkan to opengl, to qt, back to vulkan.
        QCOMPARE(calls["recreateCanvas"], 3);
        // Another device rebuilds the canvas; the same device again does not.
        auto *device = find<QComboBox>("comboBox_device");
        QCOMPARE(device->count(), 2);
        Choose(device, 1);
        QCOMPARE(config.displayDevice, 1);
        QCOMPARE(calls["recreateCanvas"], 4);
        Choose(device, 1);
        QCOMPARE(calls["recreateCanvas"], 4);
        // A stored device the list lacks shows no entry, and stays.
        config.displayDevice = 5;
        // Hiding and showing the page makes it read the configuration again, as when it opens.
        window->stackedWidget->currentWidget()->hide();
        window->stackedWidget->currentWidget()->show();
        QCOMPARE(device->currentIndex(), -1);
        // Showing the page must not overwrite a device missing from the list; it shows no entry
        // and keeps 5.
        QCOMPARE(config.displayDevice, 5);
    }

    // The combo index is the stored filter number. Of the 22 filters only 18 and above offer NTSC
    // scanlines; 17 and 18 test the edge.
    void ntscScanlinesOnlyForNtscFilters()
    {
        open(SettingsPage::Display);
        auto *filter = find<QComboBox>("comboBox_software_filter");
        auto *scanlines = find<QCheckBox>("checkBox_ntsc_scanlines");
        QCOMPARE(filter->count(), 22);
        for (int value : {0, 17, 18, 21}) {
            Choose(filter, value);
            QCOMPARE(config.softwareFilter, value);
            QCOMPARE(scanlines->isEnabled(), value >= 18);
        }
    }

    // Choosing a preset stores it and its folder but never switches the
    // shader on; a cancelled dialog keeps both. The parameters button needs
    // a running game, the switch and a file.
    void shaderPresetChooser_data()
    {
        // Whether a game runs, whether the shader switch is on, the file the dialog returns (empty
        // for a cancel), and the tooltip the parameters button must end with.
        QTest::addColumn<bool>("gameRuns");
        QTest::addColumn<bool>("useShader");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("parametersTip");
        const QString check = "Check \"Use a hardware shader\" and select a shader file above to enable this.";
        const QString configure = "Configure the parameters exposed by the current shader preset.";
        QTest::newRow("chosen, switch off") << true << false << "/presets/crt/crt-geom.slangp" << check;
        QTest::newRow("chosen, switch on") << true << true << "/presets/crt/crt-geom.slangp" << configure;
        QTest::newRow("cancelled, switch on") << true << true << QString() << configure;
        QTest::newRow("chosen, no game") << false << true << "/presets/crt/crt-geom.slangp"
                                         << QString("Requires a game to be running.");
    }
    // gameRuns is set before the page opens because the page asks the host through canvasShown.
    // The stored preset and folder are seeded so a cancelled dialog can be seen to keep them.
    void shaderPresetChooser()
    {
        QFETCH(bool, gameRuns);
        QFETCH(bool, useShader);
        QFETCH(QString, chosen);
        QFETCH(QString, parametersTip);
        this->gameRuns = gameRuns;
        config.useShader = useShader;
        config.shader = "/old/old.glslp";
        config.lastShaderFolder = "/old";
        open(SettingsPage::Display);
        calls.nextFile = chosen;
        calls.nextFileFolder = "/presets/crt";
        // The browse button reacts to a real click, unlike the folder buttons on Files, which
        // react to pressed.
        QTest::mouseClick(find<QPushButton>("pushButton_browse_shader"), Qt::LeftButton);

        // The dialog opens at the remembered folder and offers both preset kinds.
        QCOMPARE(calls.fileStart, QString("/old"));
        QCOMPARE(calls.fileFilter, QString("Shader Presets (*.slangp *.glslp)"));
        const bool cancelled = chosen.isEmpty();
        QCOMPARE(config.shader, cancelled ? std::string("/old/old.glslp") : chosen.toStdString());
        QCOMPARE(config.lastShaderFolder, std::string(cancelled ? "/old" : "/presets/crt"));
        QCOMPARE(find<QLineEdit>("lineEdit_shader")->text(), QString::fromStdString(config.shader));
        QCOMPARE(config.useShader, useShader);
        // A new preset reloads the shader once even while the switch is off; a cancel reloads
        // nothing.
        QCOMPARE(calls["shaderChanged"], cancelled ? 0 : 1);
        auto *parameters = find<QPushButton>("pushButton_shader_parameters");
        // The button is enabled exactly when its tooltip is the "Configure" text, so tooltip and
        // state cannot disagree.
        QCOMPARE(parameters->isEnabled(), parametersTip.startsWith("Configure"));
        QCOMPARE(parameters->toolTip(), parametersTip);

        // The switch turned on afterwards makes the chosen preset usable.
        if (gameRuns && !useShader) {
            QTest::mouseClick(find<QCheckBox>("checkBox_use_shader"), Qt::LeftButton);
            QVERIFY(config.useShader);
            QVERIFY(parameters->isEnabled());
        }
    }

    // Every control of these pages that has a help text gets it: a control
    // renamed or left out of the page's table would silently lose it.
    void pagesGiveTheirControlsHelp_data()
    {
        // Display and Sound both list "comboBox_driver", so the check searches the shown page
        // only.
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("General") << int(SettingsPage::General)
                                 << QStringList{"checkBox_fullscreen_on_open",
                                                "checkBox_pause_when_unfocused",
                                                "checkBox_background_gamepad_input",
                                                "checkBox_confirm_save_load",
                                                "checkBox_save_state_on_close",
                                                "comboBox_theme",
                                                "checkBox_show_frame_rate",
                                                "checkBox_show_ping",
                                                "checkBox_show_indicators",
                                                "checkBox_show_pressed_keys",
                                                "checkBox_show_time",
                                                "checkBox_show_rom_info",
                                                "spinBox_sram_interval"};
        QTest::newRow("Display") << int(SettingsPage::Display)
                                 << QStringList{"comboBox_driver",
                                                "comboBox_device",
                                                "checkBox_transparency",
                                                "checkBox_triple_buffering",
                                                "checkBox_vsync",
                                                "checkBox_reduce_input_lag",
                                                "checkBox_bilinear_filter",
                                                "checkBox_adjust_for_vrr",
                                                "checkBox_use_shader",
                                                "lineEdit_shader",
                                                "pushButton_browse_shader",
                                                "checkBox_maintain_aspect_ratio",
                                                "checkBox_integer_scaling",
                                                "checkBox_overscan",
                                                "checkBox_stretch_image",
                                                "comboBox_aspect_ratio",
                                                "comboBox_high_resolution_mode",
                                                "checkBox_ntsc_scanlines",
                                                "comboBox_messages",
                                                "spinBox_osd_size"};
        QTest::newRow("Sound") << int(SettingsPage::Sound)
                               << QStringList{"horizontalSlider_volume_regular",
                                              "horizontalSlider_volume_turbo",
                                              "comboBox_driver",
                                              "comboBox_playback_rate",
                                              "spinBox_buffer_size",
                                              "checkBox_dynamic_rate_control",
                                              "checkBox_adjust_input_rate",
                                              "horizontalSlider_input_rate",
                                              "doubleSpinBox_dynamic_rate_limit",
                                              "checkBox_mute_sound",
                                              "checkBox_mute_during_alt_speed",
                                              "checkBox_mute_during_frame_advance"};
        QTest::newRow("Emulation") << int(SettingsPage::Emulation)
                                   << QStringList{"comboBox_speed_control_method",
                                                  "doubleSpinBox_frame_rate",
                                                  "spinBox_max_frame_skip",
                                                  "spinBox_fast_forward_skip_frames",
                                                  "spinBox_fixed_frame_skip",
                                                  "spinBox_rewind_frames",
                                                  "spinBox_rewind_buffer_size",
                                                  "checkBox_avi_high_resolution",
                                                  "checkBox_allow_invalid_vram_access",
                                                  "checkBox_use_shadow_echo_buffer",
                                                  "checkBox_allow_opposing_dpad_directions",
                                                  "checkBox_remove_sprite_limit",
                                                  "spinBox_superfx_clock_speed",
                                                  "comboBox_sound_filter"};
    }
    void pagesGiveTheirControlsHelp()
    {
        QFETCH(int, page);
        QFETCH(QStringList, names);
        open(SettingsPage(page));
        QWidget *shown = window->stackedWidget->currentWidget();
        for (const QString &name : names) {
            // Searches only the shown page, not through find, whose fallback to the whole window
            // could find the other page's control of the same name.
            auto *control = shown->findChild<QWidget *>(name);
            QVERIFY2(control, qPrintable(name));
            QVERIFY2(!control->whatsThis().isEmpty(), qPrintable(name));
        }
        // The shader row shares one text, which links both preset collections.
        if (SettingsPage(page) == SettingsPage::Display) {
            const QString help = shown->findChild<QWidget *>("checkBox_use_shader")->whatsThis();
            QCOMPARE(shown->findChild<QWidget *>("pushButton_browse_shader")->whatsThis(), help);
            // Counts link openings in the shared text: one per preset collection.
            QCOMPARE(help.count("<a href="), 2);
        }
    }

    // The option marked "(Windows only)" is not offered here, though its
    // value is kept; the Files help names the configuration file as it is.
    void pagesShowOnlyWhatApplies()
    {
        // Stored as true before the page opens, so the hidden box can be seen to keep the value.
        config.addToRegistry = true;
        open(SettingsPage::General);
        auto *registry = find<QCheckBox>("checkBox_add_to_registry");
        QVERIFY(!registry->isVisible());
        QVERIFY(registry->isChecked());
        QVERIFY(find<QCheckBox>("checkBox_fullscreen_on_open")->isVisible());
        open(SettingsPage::Files);
        const QString help = find<QComboBox>("comboBox_sram")->whatsThis();
        // The help names the configuration file this program writes, not another name.
        QVERIFY(help.contains("pellucid-qt.conf"));
        QVERIFY(!help.contains("corvid.conf"));
    }

    // Stored values outside what a control can show are shown clamped and stored as shown: an
    // on-screen size of 300 becomes 256. Choosing aspect entry 1 stores 64:49.
    void displayValuesShownClampedAndStored()
    {
        config.osdSize = 300;
        config.aspectRatioNumerator = 8;
        config.aspectRatioDenominator = 1;
        open(SettingsPage::Display);
        QCOMPARE(find<QSpinBox>("spinBox_osd_size")->value(), 256);
        QCOMPARE(config.osdSize, 256);
        QCOMPARE(find<QComboBox>("comboBox_aspect_ratio")->currentIndex(), 2);
        Choose(find<QComboBox>("comboBox_aspect_ratio"), 1);
        QCOMPARE(config.aspectRatioNumerator, 64);
        QCOMPARE(config.aspectRatioDenominator, 49);
        // Messages: the on-screen assets are made again only when
        // "Onscreen" is left or entered.
        auto *messages = find<QComboBox>("comboBox_messages");
        Choose(messages, EmuConfig::Inscreen);
        Choose(messages, EmuConfig::NoMessages);
        Choose(messages, EmuConfig::Onscreen);
        // From the default Onscreen: leaving it for Inscreen rebuilds once, Inscreen to NoMessages
        // rebuilds nothing, and entering Onscreen again rebuilds a second time.
        QCOMPARE(calls["recreateUIAssets"], 2);
    }

    void soundInputRateLabel_data()
    {
        // The text shows the rate, "(Default)" only at 32040, and the frame rate that goes with
        // it.
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("text");
        QTest::newRow("default") << 32040 << "32040 (Default)\n60.0988 Hz";
        // The Hz figure scales with the rate: 60.0988 × 31800 / 32040 ≈ 59.6486.
        QTest::newRow("low end") << 31800 << "31800\n59.6486 Hz";
    }
    void soundInputRateLabel()
    {
        QFETCH(int, rate);
        QFETCH(QString, text);
        // The static text function and the label the page shows must agree.
        QCOMPARE(SoundPanel::inputRateText(rate), text);
        config.inputRate = rate;
        open(SettingsPage::Sound);
        QCOMPARE(find<QLabel>("label_input_rate")->text(), text);
    }

    // showPage is called directly, not open, so the sound restart caused by showing the page is
    // counted. A rate of 47000 is not in the list; the box shows 48000 Hz but the stored rate
    // stays 47000. A buffer of 512 is shown as 256 and stored as shown, which needs one restart.
    void soundShowsStoredValues()
    {
        config.playbackRate = 47000;
        config.bufferSize = 512;
        window->showPage(int(SettingsPage::Sound));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(find<QComboBox>("comboBox_playback_rate")->currentText(), QString("48000 Hz"));
        QCOMPARE(config.playbackRate, 47000);
        // The buffer as the box shows it, restarting the sound for it.
        QCOMPARE(find<QSpinBox>("spinBox_buffer_size")->value(), 256);
        QCOMPARE(config.bufferSize, 256);
        QCOMPARE(calls["restartAudio"], 1);
        // Entry 9 is 96000 Hz; a real change restarts the sound.
        Choose(find<QComboBox>("comboBox_playback_rate"), 9);
        QCOMPARE(config.playbackRate, 96000);
        QCOMPARE(calls["restartAudio"], 2);
        Choose(find<QComboBox>("comboBox_driver"), 1);
        // The second choice of the same driver restarts nothing, so the count rises by one only.
        Choose(find<QComboBox>("comboBox_driver"), 1);
        QCOMPARE(config.soundDriver, std::string("sdl"));
        QCOMPARE(calls["restartAudio"], 3);
    }

    // Without a sound device the page says so, and stops saying it once a
    // restart opens one.
    void soundPageSaysWhenNoDeviceIsOpen()
    {
        // Shadows the member function open inside this test, which is why the page is shown with
        // showPage here.
        bool open = false;
        window->host.soundOutputOpen = [&open] { return open; };
        window->showPage(int(SettingsPage::Sound));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto *status = find<QLabel>("label_sound_status");
        QVERIFY(status->isVisible());
        QVERIFY(status->text().startsWith("No sound device could be opened"));
        open = true;
        // The driver change restarts the sound; the page then asks the host again and hides the
        // message once a device is open.
        Choose(find<QComboBox>("comboBox_driver"), 1);
        QVERIFY(!status->isVisible());
    }

    // Typed digits are not a change until Return is pressed: typing "128" restarts nothing, and
    // Return stores it with a single restart.
    void bufferSizeTypedRestartsOnce()
    {
        open(SettingsPage::Sound);
        auto *buffer = find<QSpinBox>("spinBox_buffer_size");
        buffer->setFocus();
        buffer->selectAll();
        QTest::keyClicks(buffer, "128");
        QCOMPARE(calls["restartAudio"], 0);
        QTest::keyClick(buffer, Qt::Key_Return);
        QCOMPARE(config.bufferSize, 128);
        QCOMPARE(calls["restartAudio"], 1);
    }

    // Switching channel 2 off clears bit 2: 255 & ~4 = 251. Enable All sets all eight bits and
    // checks every box, even after a second channel was switched off.
    void soundChannels()
    {
        open(SettingsPage::Sound);
        find<QCheckBox>("checkBox_channel_2")->click();
        QCOMPARE(mask, 255u & ~4u);
        find<QCheckBox>("checkBox_channel_5")->click();
        find<QPushButton>("pushButton_enable_all_channels")->click();
        QCOMPARE(mask, 255u);
        for (int i = 0; i < 8; i++)
            QVERIFY(find<QCheckBox>(qPrintable(QString("checkBox_channel_%1").arg(i)))->isChecked());
        // The page shows the mask as it is.
        mask = 0x7f;
        window->stackedWidget->currentWidget()->hide();
        window->stackedWidget->currentWidget()->show();
        QVERIFY(!find<QCheckBox>("checkBox_channel_7")->isChecked());
        QCOMPARE(mask, 0x7fu);
    }

    // Every stored change reaches the host once, with the new value already
    // in the configuration: also a change that nothing else applies.
    void storedChangesReachTheHost()
    {
        std::vector<std::pair<bool, std::string>> seen;
        // Records values at the moment of the call, proving the configuration already holds the
        // new value when the host is told.
        window->host.settingStored = [this, &seen] { seen.emplace_back(config.vsync, config.soundDriver); };
        open(SettingsPage::Display);
        const bool vsync = config.vsync;
        find<QCheckBox>("checkBox_vsync")->click();
        QCOMPARE(config.vsync, !vsync);
        QCOMPARE(seen.size(), size_t(1));
        QCOMPARE(seen.back().first, !vsync);
        window->showPage(int(SettingsPage::Sound));
        Choose(find<QComboBox>("comboBox_driver"), 1);
        // The sound driver change restarts the sound once and is reported as stored once.
        QCOMPARE(calls["restartAudio"], 1);
        QCOMPARE(seen.size(), size_t(2));
        QCOMPARE(seen.back().second, std::string("sdl"));
        // Choosing the same again, or showing a page, stores nothing.
        Choose(find<QComboBox>("comboBox_driver"), 1);
        window->showPage(int(SettingsPage::General));
        QCOMPARE(seen.size(), size_t(2));
    }

    // The slider, its spin box and the configuration follow one another; one updateSettings per
    // change.
    void volumePairMovesTogether()
    {
        open(SettingsPage::Sound);
        find<QSlider>("horizontalSlider_volume_regular")->setValue(40);
        QCOMPARE(config.volumeRegular, 40);
        QCOMPARE(find<QSpinBox>("spinBox_volume_regular")->value(), 40);
        QCOMPARE(calls["updateSettings"], 1);
        // Cancel restores the volume without restarting the driver.
        window->reject();
        QCOMPARE(config.volumeRegular, 100);
        QCOMPARE(calls["restartAudio"], 0);
    }

    void emulationValuesShownClampedAndStored()
    {
        // Zero is below what the box allows; showing the page stores the clamped 1.
        config.fastForwardSkipFrames = 0;
        open(SettingsPage::Emulation);
        QCOMPARE(config.fastForwardSkipFrames, 1);
        Choose(find<QComboBox>("comboBox_speed_control_method"), EmuConfig::SoundSync);
        QCOMPARE(config.speedSyncMethod, int(EmuConfig::SoundSync));
        // The same sound filter again is still pushed.
        Choose(find<QComboBox>("comboBox_sound_filter"), config.soundFilter);
        // One call from the speed control and one from the sound filter: unlike the sound driver,
        // choosing the same filter again is still applied.
        QCOMPARE(calls["updateSettings"], 2);
    }
};

// Builds the main function that makes a QApplication and runs each private slot as a test, with
// init and cleanup around each.
QTEST_MAIN(SettingsWindowTest)
#include "settings_window_test.moc"
