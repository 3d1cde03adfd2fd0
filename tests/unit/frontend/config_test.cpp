// The configuration file: defaults, every key written, how each kind of
// value reads back, the section resets, the variable-refresh overrides, and
// settings widgets bound to their settings.
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <set>

#include "emu_config.h"
#include "emu_config_schema.h"
#include "settings/setting_binder.h"

namespace {
EmuConfig Defaults()
{
    EmuConfig c;
    c.setDefaults(-1);
    return c;
}

void WriteText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

EmuConfig ReadOverDefaults(const QString &path)
{
    EmuConfig c = Defaults();
    c.config(path.toStdString(), false);
    return c;
}

QString Value(const QString &path, const QString &key)
{
    return QSettings(path, QSettings::IniFormat).value(key).toString();
}
}  // namespace

class ConfigTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(temp.isValid()); }

    void missingFileGivesTheDefaultsAndWritingGivesEveryKey()
    {
        EmuConfig fresh = ReadOverDefaults(temp.filePath("absent.conf"));
        QVERIFY(fresh == Defaults());
        QCOMPARE(fresh.displayDriver, std::string("vulkan"));
        QCOMPARE(fresh.soundFilter, 2);
        QCOMPARE(fresh.biosLocation, int(EmuConfig::ConfigDirectory));
        QCOMPARE(fresh.netplayDefaultPort, 6096);
        QCOMPARE(fresh.netplayMaxFrameLoss, 15);
        QCOMPARE(fresh.dynamicRateLimit, 0.005);

        QString path = temp.filePath("written.conf");
        QVERIFY(fresh.config(path.toStdString(), true));
        QSettings s(path, QSettings::IniFormat);
        struct Section {
            const char *name;
            int keys;
        } sections[] = {{"Operational", 13},  {"General", 14},
                        {"Display", 22},      {"Sound", 13},
                        {"Emulation", 16},    {"Ports", 1},
                        {"Controller_0", 72}, {"Controller_4", 72},
                        {"MouseButtons", 8},  {"SuperscopeButtons", 20},
                        {"Shortcuts", 260},   {"Files", 21},
                        {"Netplay", 9},       {"RetroAchievements", 14}};
        for (const Section &section : sections) {
            s.beginGroup(section.name);
            QVERIFY2(s.childKeys().size() == section.keys, section.name);
            s.endGroup();
        }
        QCOMPARE(s.childGroups().size(), 17);
        QCOMPARE(s.value("Emulation/SoundFilter").toString(), QString("Linear"));
        QCOMPARE(s.value("Files/BiosLocation").toString(), QString("ConfigDirectory"));
        QCOMPARE(s.value("Controller_0/A0").toString(), QString("Keyboard D"));
        QCOMPARE(s.value("Controller_0/Start0").toString(), QString("Keyboard Return"));
        QCOMPARE(s.value("Shortcuts/OpenROM0").toString(), QString("Keyboard Ctrl+O"));
        QCOMPARE(s.value("Shortcuts/IncreaseSlot0").toString(), QString("Keyboard Ctrl++"));
        QCOMPARE(s.value("Shortcuts/Reset0").toString(), QString("None"));
        QCOMPARE(s.value("MouseButtons/ClickR0").toString(), QString("Mouse Right Click"));
        QCOMPARE(s.value("SuperscopeButtons/Fire0").toString(), QString("Mouse Left Click"));

        // It holds the achievements login: private, and no temporary left.
        struct stat info {};
        QCOMPARE(stat(path.toLocal8Bit().constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0600u);
        QCOMPARE(QDir(temp.path()).entryList(QDir::Files), QStringList({"written.conf"}));

        // Everything written reads back as it was.
        QCOMPARE(ReadOverDefaults(path), fresh);
    }

    void changedRecordReadsBackWhole()
    {
        EmuConfig c = Defaults();
        c.recentlyUsed = {"/roms/a b.sfc", "/roms/ü.smc"};
        c.libraryFolder = {"/roms"};
        c.theme = 21;
        c.softwareFilter = 21;
        c.portConfiguration = EmuConfig::Multitap;
        c.fixedFrameRate = 59.5;
        c.displayDriver = "opengl";
        c.apiToken = "enciphered=token;with,marks";
        c.netplayIsServer = true;
        c.sramLocation = EmuConfig::Custom;
        c.sramFolder = "/saves";
        c.controllerBindings[4][17][3] = EmuBinding::keyboard(Qt::Key_G, true, false, true, true);
        std::string guid = "0300abcd";
        c.shortcutBindings[64][2] = EmuBinding::joystickHat(guid, 1, 4);
        QString path = temp.filePath("changed.conf");
        QVERIFY(c.config(path.toStdString(), true));
        QCOMPARE(Value(path, "Controller_4/Turbo_R3"), QString("Keyboard Ctrl+Shift+Meta+G"));
        QCOMPARE(Value(path, "General/Theme"), QString("Emerald"));
        QCOMPARE(ReadOverDefaults(path), c);
    }

    // How present keys of each kind read, one file for all of them.
    void valuesReadAsTheirKind()
    {
        QString path = temp.filePath("kinds.conf");
        WriteText(path,
                  "[Emulation]\nSoundFilter=linear\nMaxFrameSkip=abc\nApplyCheats=false\n"
                  "AllowInvalidVRAMAccess=yes\nRemoveSpriteLimit=0\nFixedFrameRate=x\n"
                  "[Display]\nSoftwareFilter=NoSuchFilter\nHighResolutionEffect=SCALEUP\nVSync=\n"
                  "[Netplay]\nMaxFrameLoss=abc\n"
                  "[Controller_0]\nUp0=Keyboard w\nDown0=garbage\n"
                  "[Controller_5]\nUp0=Keyboard q\n"
                  "[Controller_1]\nUp4=Keyboard q\n"
                  "[Shortcuts]\nOpenROM0=keyboard ctrl+o\nQuit0=Keyboard Super+q\n"
                  "[Foreign]\nKept=1\n");
        EmuConfig before = Defaults();
        before.softwareFilter = 5;
        EmuConfig c = before;
        c.config(path.toStdString(), false);
        QCOMPARE(c.soundFilter, 2);
        QCOMPARE(c.maxFrameSkip, 0);
        QCOMPARE(c.applyCheats, false);
        QCOMPARE(c.allowInvalidVRAMAccess, true);
        QCOMPARE(c.removeSpriteLimit, false);
        QCOMPARE(c.fixedFrameRate, 0.0);
        QCOMPARE(c.softwareFilter, 5);
        QCOMPARE(c.highResolutionEffect, int(EmuConfig::ScaleUp));
        QCOMPARE(c.vsync, false);
        QCOMPARE(c.netplayMaxFrameLoss, 0);
        QCOMPARE(c.controllerBindings[0][0][0], EmuBinding::keyboard(Qt::Key_W, false, false, false, false));
        QCOMPARE(c.controllerBindings[0][1][0], EmuBinding());
        // Only slot 0 of Up changed; no sixth controller, no fifth slot.
        EmuConfig expected = before;
        expected.controllerBindings[0][0][0] = c.controllerBindings[0][0][0];
        expected.controllerBindings[0][1][0] = EmuBinding();
        expected.shortcutBindings[6][0] = EmuBinding::keyboard(Qt::Key_Q, false, false, false, true);
        expected.maxFrameSkip = 0;
        expected.netplayMaxFrameLoss = 0;
        expected.highResolutionEffect = EmuConfig::ScaleUp;
        expected.allowInvalidVRAMAccess = true;
        expected.vsync = false;
        QCOMPARE(c, expected);

        // Written again, the foreign key stays in the file.
        QVERIFY(c.config(path.toStdString(), true));
        QCOMPARE(Value(path, "Foreign/Kept"), QString("1"));
    }

    void lists()
    {
        struct Case {
            const char *file;
            std::vector<std::string> expected;
        } cases[] = {
            {"[Operational]\nRecentlyUsedEntries=3\nRecentlyUsed0=/a.sfc\n", {"/a.sfc", "", ""}},
            {"[Operational]\nRecentlyUsedEntries=abc\nRecentlyUsed0=/a.sfc\n", {}},
            {"[Operational]\nRecentlyUsedEntries=-4\n", {}},
            {"[Operational]\nRecentlyUsedEntries=2000000000\nRecentlyUsed1=/b.sfc\n",
             [] {
                 std::vector<std::string> v(EmuConfig::kMaxListEntries);
                 v[1] = "/b.sfc";
                 return v;
             }()},
        };
        QString path = temp.filePath("lists.conf");
        for (const Case &c : cases) {
            WriteText(path, c.file);
            EmuConfig read = ReadOverDefaults(path);
            QVERIFY2(read.recentlyUsed == c.expected, c.file);
        }

        // Two entries over five: the old numbered keys stay, the count says two.
        WriteText(path,
                  "[Operational]\nLibraryFolderEntries=5\nLibraryFolder0=a\nLibraryFolder1=b\n"
                  "LibraryFolder2=c\nLibraryFolder3=d\nLibraryFolder4=e\n");
        EmuConfig c = Defaults();
        c.libraryFolder = {"x", "y"};
        QVERIFY(c.config(path.toStdString(), true));
        QCOMPARE(Value(path, "Operational/LibraryFolder4"), QString("e"));
        QCOMPARE(ReadOverDefaults(path).libraryFolder, (std::vector<std::string>{"x", "y"}));
    }

    void enumerationOutsideItsListWritesTheDefault()
    {
        EmuConfig c = Defaults();
        c.soundFilter = 17;
        c.biosLocation = -1;
        c.theme = 99;
        QString path = temp.filePath("enums.conf");
        QVERIFY(c.config(path.toStdString(), true));
        QCOMPARE(Value(path, "Emulation/SoundFilter"), QString("Linear"));
        QCOMPARE(Value(path, "Files/BiosLocation"), QString("ConfigDirectory"));
        QCOMPARE(Value(path, "General/Theme"), QString("System"));
    }

    void unwritableFileIsLeftAlone()
    {
        EmuConfig c = Defaults();
        QVERIFY(!c.config(temp.filePath("no/such/folder/x.conf").toStdString(), true));
        QVERIFY(!QFile::exists(temp.filePath("no")));
    }

    void sectionResets()
    {
        EmuConfig changed = Defaults();
        changed.mainWindowWidth = 1000;
        changed.mainWindowHeight = 900;
        changed.displayDriver = "opengl";
        changed.biosFolder = "/bios";
        changed.biosLocation = EmuConfig::Custom;
        changed.stateFolder = "/states";
        changed.stateLocation = EmuConfig::Custom;
        changed.overclock = 2;
        changed.sramSaveInterval = 5;
        changed.username = "player";
        changed.hardcoreMode = true;
        changed.shortcutBindings[5][0] = EmuBinding::mouse(3);
        changed.controllerBindings[0][4][0] = EmuBinding();

        EmuConfig c = changed;
        QVERIFY(!c.setDefaults(9));
        EmuConfig expected = changed;
        expected.mainWindowWidth = 640;
        expected.mainWindowHeight = 480;
        QCOMPARE(c, expected);

        c = changed;
        QVERIFY(!c.setDefaults(6));
        QCOMPARE(c.biosFolder, std::string("/bios"));
        QCOMPARE(c.biosLocation, int(EmuConfig::ConfigDirectory));
        QCOMPARE(c.stateLocation, int(EmuConfig::ROMDirectory));
        QCOMPARE(c.stateFolder, std::string());
        QCOMPARE(c.displayDriver, std::string("opengl"));

        c = changed;
        QVERIFY(c.setDefaults(1));
        QCOMPARE(c.displayDriver, std::string("vulkan"));
        QVERIFY(!c.setDefaults(1));

        c = changed;
        QVERIFY(!c.setDefaults(3));
        QCOMPARE(c.overclock, 0);
        QCOMPARE(c.mainWindowWidth, 640);
        QCOMPARE(c.sramSaveInterval, 5);

        c = changed;
        c.setDefaults(0);
        QCOMPARE(c.sramSaveInterval, 30);

        c = changed;
        c.setDefaults(7);
        QCOMPARE(c.hardcoreMode, false);
        QCOMPARE(c.username, std::string("player"));

        c = changed;
        c.setDefaults(4);
        QCOMPARE(c.controllerBindings[0][4][0], EmuBinding::keyboard(Qt::Key_D, false, false, false, false));
        QCOMPARE(c.shortcutBindings[5][0], EmuBinding::mouse(3));
        c.setDefaults(5);
        QCOMPARE(c.shortcutBindings[5][0], EmuBinding());

        c = changed;
        QVERIFY(c.setDefaults(-1));
        QCOMPARE(c.username, std::string());
        QCOMPARE(c.biosFolder, std::string("/bios"));
    }

    void vrrOverrides()
    {
        EmuConfig c = Defaults();
        c.fixedFrameRate = 50.0;
        c.inputRate = 31000;
        c.speedSyncMethod = EmuConfig::SoundSync;
        c.vsync = false;
        EmuConfig original = c;

        c.setVrrOverrides(true);  // AdjustForVRR is off
        QCOMPARE(c, original);

        c.adjustForVRR = true;
        original.adjustForVRR = true;
        c.setVrrOverrides(true);
        c.fixedFrameRate = 0.0;  // as the overrides left it
        c.setVrrOverrides(true);
        QCOMPARE(c.fixedFrameRate, 0.0);
        QCOMPARE(c.inputRate, 32040);
        QCOMPARE(c.vsync, true);
        QCOMPARE(c.speedSyncMethod, int(EmuConfig::Timer));
        c.setVrrOverrides(false);
        QCOMPARE(c.fixedFrameRate, 50.0);
        QCOMPARE(c.inputRate, 31000);
        QCOMPARE(c.speedSyncMethod, int(EmuConfig::SoundSync));
        QCOMPARE(c.vsync, false);
    }

    void everyKeyIsNamedOnce()
    {
        std::set<std::pair<std::string, std::string>> keys;
        for (const SettingRow &row : SettingRows())
            QVERIFY2(keys.emplace(row.section, row.key).second, row.key);
        QVERIFY(FindSetting(&EmuConfig::vsync) && FindSetting(&EmuConfig::vsync)->key == std::string("VSync"));
        QVERIFY(!FindSetting(&EmuConfig::vrrOverridesActive));  // run-time only
    }

    void boundWidgetsShowAndStoreTheirSettings()
    {
        EmuConfig c = Defaults();
        int applied = 0;
        SettingBinder binder(&c, [&applied] { applied++; });
        QCheckBox vsync;
        QSpinBox osdSize;
        osdSize.setRange(0, 10);  // narrower than the value: loading must not clamp it
        QComboBox speedSync, driver;
        speedSync.addItems({"Timer", "Timer with frame skipping", "Sound", "Unlimited"});
        driver.addItems({"vulkan", "opengl", "qt"});
        QLineEdit shader;
        binder.bind(&vsync, &EmuConfig::vsync);
        binder.bind(&osdSize, &EmuConfig::osdSize);
        binder.bind(&speedSync, &EmuConfig::speedSyncMethod);
        binder.bind(&driver, &EmuConfig::displayDriver);
        binder.bind(&shader, &EmuConfig::shader);
        QVERIFY(vsync.isChecked());
        QCOMPARE(speedSync.currentIndex(), int(EmuConfig::Timer));
        QCOMPARE(driver.currentText(), QString("vulkan"));
        QCOMPARE(c.osdSize, 24);
        QCOMPARE(applied, 0);

        // What the user does goes into the record, and is applied each time.
        vsync.click();
        osdSize.setValue(7);
        speedSync.setCurrentIndex(2);
        emit speedSync.activated(2);
        driver.setCurrentIndex(2);
        emit driver.activated(2);
        QTest::keyClicks(&shader, "crt");
        QCOMPARE(c.vsync, false);
        QCOMPARE(c.osdSize, 7);
        QCOMPARE(c.speedSyncMethod, int(EmuConfig::SoundSync));
        QCOMPARE(c.displayDriver, std::string("qt"));
        QCOMPARE(c.shader, std::string("crt"));
        QCOMPARE(applied, 7);

        // Restored defaults show when the page loads again, applying nothing.
        c.setDefaults(int(SettingsPage::Display));
        binder.load();
        QVERIFY(vsync.isChecked());
        QCOMPARE(driver.currentText(), QString("vulkan"));
        QCOMPARE(shader.text(), QString());
        QCOMPARE(c.osdSize, 24);
        QCOMPARE(speedSync.currentIndex(), int(EmuConfig::SoundSync));  // another page's
        QCOMPARE(applied, 7);
    }

private:
    QTemporaryDir temp;
};

QTEST_MAIN(ConfigTest)
#include "config_test.moc"
