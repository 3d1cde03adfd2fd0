// The configuration file: defaults, every key written, how each kind of
// value reads back, the section resets, the variable-refresh overrides, and
// settings widgets bound to their settings.
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <set>

#include "emu_config.h"
#include "emu_config_schema.h"
#include "filter_state.h"
#include "settings/setting_binder.h"

namespace {
// Every section reset: in sectionResets this same call (-1) clears the achievements username yet
// keeps a custom BIOS folder, so "defaults" here means whatever that call leaves, and each test
// compares against it.
EmuConfig Defaults()
{
    EmuConfig c;
    c.setDefaults(-1);
    return c;
}

// Truncate makes each case of a loop replace the previous file outright. A failed open fails the
// test, but QVERIFY only returns from this helper, so the caller still runs. The QFile closes as
// it goes out of scope, which flushes the text before the caller reads it.
void WriteText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// The false argument reads (true writes, as the tests below show). Keys absent from the file keep
// their default, which is why an absent file reads as exactly Defaults().
EmuConfig ReadOverDefaults(const QString &path)
{
    EmuConfig c = Defaults();
    c.config(path.toStdString(), false);
    return c;
}

// Reads through QSettings rather than EmuConfig, so a check sees the text on disk and not the
// program's own reading of it; an absent key gives an empty string.
QString Value(const QString &path, const QString &key)
{
    return QSettings(path, QSettings::IniFormat).value(key).toString();
}
}  // namespace

// The slots share one temporary folder and each uses its own file name. Files stay between slots,
// so a slot that lists the folder depends on running first, which QtTest's declaration order gives
// it.
class ConfigTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every slot; it only checks that the shared folder was made.
    void init() { QVERIFY(temp.isValid()); }

    void missingFileGivesTheDefaultsAndWritingGivesEveryKey()
    {
        // Reading a file that does not exist must leave the defaults untouched. The values checked
        // next are defaults that other tests count on, such as sound filter 2 and port 6096.
        EmuConfig fresh = ReadOverDefaults(temp.filePath("absent.conf"));
        QVERIFY(fresh == Defaults());
        QCOMPARE(fresh.displayDriver, std::string("vulkan"));
        QCOMPARE(fresh.soundFilter, 2);
        QCOMPARE(fresh.biosLocation, int(EmuConfig::ConfigDirectory));
        QCOMPARE(fresh.netplayDefaultPort, 6096);
        QCOMPARE(fresh.netplayMaxFrameLoss, 15);
        QCOMPARE(fresh.dynamicRateLimit, 0.005);

        QString path = temp.filePath("written.conf");
        // Writing from the defaults must give every key; the keys are counted per section below.
        QVERIFY(fresh.config(path.toStdString(), true));
        QSettings s(path, QSettings::IniFormat);
        // Key counts per group; childKeys counts only a group's direct keys. The 14 groups listed
        // hold 556 keys in all, and the file has 17 groups, so three groups are checked only by
        // the group total.
        struct Section {
            const char *name;
            int keys;
        } sections[] = {{"Operational", 13},  {"General", 14},
                        {"Display", 22},      {"Sound", 13},
                        {"Emulation", 17},    {"Ports", 1},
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
        // Enumerations are written by name, not by index: sound filter 2 comes out as "Gaussian".
        QCOMPARE(s.value("Emulation/SoundFilter").toString(), QString("Gaussian"));
        QCOMPARE(s.value("Files/BiosLocation").toString(), QString("ConfigDirectory"));
        QCOMPARE(s.value("Controller_0/A0").toString(), QString("Keyboard D"));
        QCOMPARE(s.value("Controller_0/Start0").toString(), QString("Keyboard Return"));
        QCOMPARE(s.value("Shortcuts/OpenROM0").toString(), QString("Keyboard Ctrl+O"));
        // "Ctrl++" is the plus key held with Ctrl; the second plus is the key, not a separator.
        QCOMPARE(s.value("Shortcuts/IncreaseSlot0").toString(), QString("Keyboard Ctrl++"));
        // An empty slot is written as "None" rather than left out, so it still counts among the
        // keys above.
        QCOMPARE(s.value("Shortcuts/Reset0").toString(), QString("None"));
        QCOMPARE(s.value("MouseButtons/ClickR0").toString(), QString("Mouse Right Click"));
        QCOMPARE(s.value("SuperscopeButtons/Fire0").toString(), QString("Mouse Left Click"));

        // It holds the achievements login: private, and no temporary left.
        struct stat info {};
        // Masking with 0777 keeps only the permission bits, so the check sees owner read and write
        // and nothing for group or others. The listing then shows that no temporary was left
        // beside the file and that reading absent.conf created nothing.
        QCOMPARE(stat(path.toLocal8Bit().constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0600u);
        QCOMPARE(QDir(temp.path()).entryList(QDir::Files), QStringList({"written.conf"}));

        // Everything written reads back as it was.
        QCOMPARE(ReadOverDefaults(path), fresh);
    }

    // Values away from the defaults, each chosen to test the text form: a space and a non-ASCII
    // letter in a path, a token with '=', ';' and ',', a fractional rate, and bindings deep in the
    // tables.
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
        // Controller 4, action 17, slot 3: the written key shows that index 17 is Turbo_R and that
        // the slot becomes the key's suffix. The three set flags are written as Ctrl+Shift+Meta.
        c.controllerBindings[4][17][3] = EmuBinding::keyboard(Qt::Key_G, true, false, true, true);
        std::string guid = "0300abcd";
        // A joystick hat binding carries the device guid, so the round trip also checks that the
        // guid is written and read back.
        c.shortcutBindings[64][2] = EmuBinding::joystickHat(guid, 1, 4);
        QString path = temp.filePath("changed.conf");
        QVERIFY(c.config(path.toStdString(), true));
        QCOMPARE(Value(path, "Controller_4/Turbo_R3"), QString("Keyboard Ctrl+Shift+Meta+G"));
        // Theme 21 is written by its name, like the other enumerations.
        QCOMPARE(Value(path, "General/Theme"), QString("Emerald"));
        QCOMPARE(ReadOverDefaults(path), c);
    }

    // How present keys of each kind read, one file for all of them.
    void valuesReadAsTheirKind()
    {
        // Each key tests one way of reading: a lower-case name, letters where a number goes, words
        // for booleans, an empty value, bindings out of range and a section the program does not
        // know.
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
        // A non-default software filter, so that an unknown filter name can be seen to keep the
        // prior value rather than fall back to the default.
        EmuConfig before = Defaults();
        before.softwareFilter = 5;
        EmuConfig c = before;
        c.config(path.toStdString(), false);
        // "linear" matches Linear whatever its case and reads as 2, as a bare file of an earlier
        // version does in filterNamesAreThePages.
        QCOMPARE(c.soundFilter, 2);
        // Letters give 0 here, while MaxFrameLoss keeps its 15 below, so these two numeric keys do
        // not fail alike.
        QCOMPARE(c.maxFrameSkip, 0);
        QCOMPARE(c.applyCheats, false);
        // "yes" reads as true, and "0" for RemoveSpriteLimit reads as false.
        QCOMPARE(c.allowInvalidVRAMAccess, true);
        QCOMPARE(c.removeSpriteLimit, false);
        // "x" is no number and gives 0.0.
        QCOMPARE(c.fixedFrameRate, 0.0);
        QCOMPARE(c.softwareFilter, 5);
        QCOMPARE(c.highResolutionEffect, int(EmuConfig::ScaleUp));
        // An empty VSync reads as false, though the default is on.
        QCOMPARE(c.vsync, false);
        QCOMPARE(c.netplayMaxFrameLoss, 15);  // letters are no number: kept
        // The lower-case "w" still names Key_W, with no modifier flags.
        QCOMPARE(c.controllerBindings[0][0][0], EmuBinding::keyboard(Qt::Key_W, false, false, false, false));
        // An unreadable binding clears the slot to an empty EmuBinding instead of keeping its
        // default.
        QCOMPARE(c.controllerBindings[0][1][0], EmuBinding());
        // Only slot 0 of Up changed; no sixth controller, no fifth slot.
        EmuConfig expected = before;
        // The expected record is the prior one plus exactly the keys that changed. OpenROM0 in
        // lower case needs no entry, since it reads as the Ctrl+O default.
        expected.controllerBindings[0][0][0] = c.controllerBindings[0][0][0];
        expected.controllerBindings[0][1][0] = EmuBinding();
        // "Super" sets the last modifier flag; index 6 of the shortcut table is Quit, as the key
        // names it.
        expected.shortcutBindings[6][0] = EmuBinding::keyboard(Qt::Key_Q, false, false, false, true);
        expected.maxFrameSkip = 0;
        expected.highResolutionEffect = EmuConfig::ScaleUp;
        expected.allowInvalidVRAMAccess = true;
        expected.vsync = false;
        QCOMPARE(c, expected);

        // Written again, the foreign key stays in the file.
        QVERIFY(c.config(path.toStdString(), true));
        // The [Foreign] key read earlier is still in the file after the whole record is written
        // over it.
        QCOMPARE(Value(path, "Foreign/Kept"), QString("1"));
    }

    // The entry count key decides the list's length. With a count of 3 and one entry, the two
    // missing entries are empty strings. Letters or a negative count give an empty list, and
    // 2000000000 is cut to kMaxListEntries with entry 1 in place.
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
        // One file, rewritten for each case.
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
        // Five entries are already on disk and two are written. The count becomes 2, and
        // LibraryFolder2 to 4 stay behind, ignored on reading because the count stops at two.
        EmuConfig c = Defaults();
        c.libraryFolder = {"x", "y"};
        QVERIFY(c.config(path.toStdString(), true));
        QCOMPARE(Value(path, "Operational/LibraryFolder4"), QString("e"));
        QCOMPARE(ReadOverDefaults(path).libraryFolder, (std::vector<std::string>{"x", "y"}));
    }

    // Values outside an enumeration's list are written as its default's name: sound filter 17 as
    // "Gaussian", BIOS location -1 as "ConfigDirectory", theme 99 as "System".
    void enumerationOutsideItsListWritesTheDefault()
    {
        EmuConfig c = Defaults();
        c.soundFilter = 17;
        c.biosLocation = -1;
        c.theme = 99;
        QString path = temp.filePath("enums.conf");
        QVERIFY(c.config(path.toStdString(), true));
        QCOMPARE(Value(path, "Emulation/SoundFilter"), QString("Gaussian"));
        QCOMPARE(Value(path, "Files/BiosLocation"), QString("ConfigDirectory"));
        QCOMPARE(Value(path, "General/Theme"), QString("System"));
    }

    // A missing folder is made again; one that cannot be made is said.
    void foldersOfTheFile()
    {
        EmuConfig c = Defaults();
        EmuConfig::FileReport report;
        // Both missing folders, gone and again, are made on writing, and a success leaves the
        // report's problem empty.
        QVERIFY(c.config(temp.filePath("gone/again/x.conf").toStdString(), true, &report));
        QVERIFY(report.problem.empty());
        QCOMPARE(ReadOverDefaults(temp.filePath("gone/again/x.conf")), c);

        // A regular file named plain stands where a folder is needed, so the folder cannot be made
        // and the write fails with that said.
        WriteText(temp.filePath("plain"), "not a folder");
        QVERIFY(!c.config(temp.filePath("plain/x.conf").toStdString(), true, &report));
        QVERIFY2(report.problem.find("cannot be made") != std::string::npos, report.problem.c_str());
    }

    void sectionResets()
    {
        // A record changed in several sections; each reset below is then checked for what it
        // touched and what it kept.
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
        // Section 9 resets the window size to 640 by 480 and nothing else, as the full comparison
        // shows. In these cases setDefaults returns true only when the call changed the display
        // driver.
        QVERIFY(!c.setDefaults(9));
        EmuConfig expected = changed;
        expected.mainWindowWidth = 640;
        expected.mainWindowHeight = 480;
        QCOMPARE(c, expected);

        c = changed;
        // Section 6 resets both locations; the state folder is cleared but the BIOS folder string
        // is kept.
        QVERIFY(!c.setDefaults(6));
        QCOMPARE(c.biosFolder, std::string("/bios"));
        QCOMPARE(c.biosLocation, int(EmuConfig::ConfigDirectory));
        QCOMPARE(c.stateLocation, int(EmuConfig::ROMDirectory));
        QCOMPARE(c.stateFolder, std::string());
        QCOMPARE(c.displayDriver, std::string("opengl"));

        c = changed;
        // Section 1 puts the driver back to vulkan, so the call returns true; the second call
        // finds it already vulkan and returns false.
        QVERIFY(c.setDefaults(1));
        QCOMPARE(c.displayDriver, std::string("vulkan"));
        QVERIFY(!c.setDefaults(1));

        c = changed;
        // Section 3 resets the overclock and the window width, but not the SRAM save interval.
        QVERIFY(!c.setDefaults(3));
        QCOMPARE(c.overclock, 0);
        QCOMPARE(c.mainWindowWidth, 640);
        QCOMPARE(c.sramSaveInterval, 5);

        c = changed;
        // Section 0 holds the save interval, whose default is 30.
        c.setDefaults(0);
        QCOMPARE(c.sramSaveInterval, 30);

        c = changed;
        // Section 7 clears hardcore mode but keeps the username.
        c.setDefaults(7);
        QCOMPARE(c.hardcoreMode, false);
        QCOMPARE(c.username, std::string("player"));

        c = changed;
        // Section 4 restores controller bindings (controller 0's action 4, slot 0, goes back to
        // Keyboard D) but leaves shortcuts alone; section 5 then resets the shortcuts, emptying
        // the mouse binding.
        c.setDefaults(4);
        QCOMPARE(c.controllerBindings[0][4][0], EmuBinding::keyboard(Qt::Key_D, false, false, false, false));
        QCOMPARE(c.shortcutBindings[5][0], EmuBinding::mouse(3));
        c.setDefaults(5);
        QCOMPARE(c.shortcutBindings[5][0], EmuBinding());

        c = changed;
        // The full reset clears the username but still keeps the BIOS folder.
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

        // With AdjustForVRR off, the overrides change nothing.
        c.setVrrOverrides(true);  // AdjustForVRR is off
        QCOMPARE(c, original);

        c.adjustForVRR = true;
        original.adjustForVRR = true;
        // The second apply checks that a repeat does not save the overridden values as the
        // originals: afterwards, turning the overrides off still brings back 50.0, not the 0.0 the
        // first apply left.
        c.setVrrOverrides(true);
        c.fixedFrameRate = 0.0;  // as the overrides left it
        c.setVrrOverrides(true);
        QCOMPARE(c.fixedFrameRate, 0.0);
        // The overrides give frame rate 0, input rate 32040, vsync on and Timer sync.
        QCOMPARE(c.inputRate, 32040);
        QCOMPARE(c.vsync, true);
        QCOMPARE(c.speedSyncMethod, int(EmuConfig::Timer));
        // Turning the overrides off restores each saved original.
        c.setVrrOverrides(false);
        QCOMPARE(c.fixedFrameRate, 50.0);
        QCOMPARE(c.inputRate, 31000);
        QCOMPARE(c.speedSyncMethod, int(EmuConfig::SoundSync));
        QCOMPARE(c.vsync, false);
    }

    // Values the pages would never allow: the nearest one they do, said
    // once for each key, and written back as used.
    void hostileValuesAreBroughtIntoRange()
    {
        // Each case holds one out-of-range key, the key's full name, and the value used once it is
        // brought into range.
        struct Case {
            const char *line;
            const char *key;
            QVariant used;
        } cases[] = {
            {"[Emulation]\nRewindBufferSize=2147483647\n", "Emulation/RewindBufferSize", 99},
            {"[Emulation]\nRewindBufferSize=4000\n", "Emulation/RewindBufferSize", 99},
            {"[Emulation]\nRewindBufferSize=-1\n", "Emulation/RewindBufferSize", 0},
            {"[Emulation]\nFixedFrameRate=1e308\n", "Emulation/FixedFrameRate", 120.0},
            {"[Emulation]\nFixedFrameRate=nan\n", "Emulation/FixedFrameRate", 0.0},
            {"[Display]\nDisplayDriver=directx\n", "Display/DisplayDriver", "vulkan"},
            {"[Display]\nOSDSize=-5\n", "Display/OSDSize", 8},
            {"[Display]\nAspectRatioNumerator=2147483647\n", "Display/AspectRatioNumerator", 256},
            {"[Display]\nSoftwareFilter=Bogus\n", "Display/SoftwareFilter", "None"},
            {"[Sound]\nSoundDriver=foo\n", "Sound/SoundDriver", "cubeb"},
            {"[Sound]\nPlaybackRate=abc\n", "Sound/PlaybackRate", 48000},
            {"[Sound]\nBufferSize=99999999999\n", "Sound/BufferSize", 256},
            {"[Sound]\nBufferSize=-99999999999\n", "Sound/BufferSize", 16},
            {"[Sound]\nPlaybackRate=2147483647\n", "Sound/PlaybackRate", 192000},
            {"[Operational]\nMainWindowWidth=100000\n", "Operational/MainWindowWidth", 16384},
        };
        QString path = temp.filePath("hostile.conf");
        // For each case, the read succeeds despite the bad value and reports exactly one
        // adjustment, beginning with the key; writing then stores the value used. For example,
        // RewindBufferSize=4000 becomes 99, -1 becomes 0, and BufferSize=99999999999, beyond int,
        // becomes 256.
        for (const Case &c : cases) {
            WriteText(path, c.line);
            EmuConfig read = Defaults();
            EmuConfig::FileReport report;
            QVERIFY2(read.config(path.toStdString(), false, &report), c.line);
            // section('/', 1) keeps what follows the slash: "Emulation/RewindBufferSize" gives
            // "RewindBufferSize", the form the report lines start with.
            QString key = QString(c.key).section('/', 1);
            QVERIFY2(report.adjusted.size() == 1 && QString::fromStdString(report.adjusted[0]).startsWith(key + "="),
                     c.line);
            QVERIFY(read.config(path.toStdString(), true));
            QVERIFY2(QSettings(path, QSettings::IniFormat).value(c.key) == c.used.toString(), c.line);
        }

        // Names match without regard to case and are kept as the page has them.
        WriteText(path, "[Display]\nDisplayDriver=OpenGL\nOSDSize=256\n[Sound]\nSoundDriver= SDL\n");
        // Capitals and a leading space still match a driver name, which is stored in the page's
        // lower case. OSDSize 256 is the top of its range, so nothing is reported.
        EmuConfig read = Defaults();
        EmuConfig::FileReport report;
        QVERIFY(read.config(path.toStdString(), false, &report));
        QVERIFY(report.adjusted.empty());
        QCOMPARE(read.displayDriver, std::string("opengl"));
        QCOMPARE(read.soundDriver, std::string("sdl"));
        QCOMPARE(read.osdSize, 256);
    }

    // The filters are read by the names the page shows them by, and the
    // sound filters are named as the page names them.
    void filterNamesAreThePages()
    {
        QString path = temp.filePath("names.conf");
        WriteText(path, "[Display]\nSoftwareFilter=NTSC (Composite)\n[Emulation]\nSoundFilter=Cubic\n");
        EmuConfig read = ReadOverDefaults(path);
        // Index 18 of the display filter names is the page's "NTSC (Composite)", the name the file
        // uses to pick filter 18; "Cubic" picks sound filter 3.
        QCOMPARE(QString(getFilterNames()[18]), QString("NTSC (Composite)"));
        QCOMPARE(read.softwareFilter, 18);
        QCOMPARE(read.soundFilter, 3);

        // On writing, sound filter 1 gets its page name "Linear", while the software filter is
        // written as "NTSC" rather than its page name; both read back to the same indices.
        read.soundFilter = 1;
        QVERIFY(read.config(path.toStdString(), true));
        QCOMPARE(Value(path, "Emulation/SoundFilter"), QString(SoundFilterNames()[1]));
        QCOMPARE(Value(path, "Emulation/SoundFilter"), QString("Linear"));
        QCOMPARE(Value(path, "Display/SoftwareFilter"), QString("NTSC"));
        QCOMPARE(ReadOverDefaults(path).soundFilter, 1);
        // A file of an earlier version keeps meaning what it meant.
        WriteText(path, "[Emulation]\nSoundFilter=Linear\n");
        // Alone in a file, "Linear" reads as 2 and "Gaussian" as 0, as an earlier version meant
        // them, while the full file written above reads Linear as 1.
        QCOMPARE(ReadOverDefaults(path).soundFilter, 2);
        WriteText(path, "[Emulation]\nSoundFilter=Gaussian\n");
        QCOMPARE(ReadOverDefaults(path).soundFilter, 0);
    }

    // A line Qt's reader cannot take: the rest is read, the file is kept
    // aside byte for byte, and a sound one takes its place with the keys it
    // held.
    void damagedFileIsKeptAsideAndWrittenSound()
    {
        // Lines Qt's reader rejects: a line with no '=', a header missing its ']', and a last line
        // cut off with no newline.
        const QByteArray damaged =
            "[Emulation]\nRewindBufferSize=20\nthis line has no equals sign\n[Display\nOSDSize=30\n"
            "[Foreign]\nKept=yes\n[Sound]\nBufferSize=128\nVolumeTurbo";
        QString path = temp.filePath("damaged.conf");
        WriteText(path, damaged);
        EmuConfig read = Defaults();
        EmuConfig::FileReport report;
        // The read returns false yet keeps what it could: RewindBufferSize 20 and BufferSize 128,
        // both after the broken lines.
        QVERIFY(!read.config(path.toStdString(), false, &report));
        QCOMPARE(read.rewindBufferSize, 20);
        QCOMPARE(read.bufferSize, 128);
        QVERIFY2(report.problem.find("cannot be read") != std::string::npos, report.problem.c_str());
        // The copy's name is the file name plus ".damaged-", and the copy holds the exact bytes.
        QVERIFY(!report.damagedCopy.empty());
        QVERIFY(QFileInfo(QString::fromStdString(report.damagedCopy)).fileName().startsWith("damaged.conf.damaged-"));
        QFile copy(QString::fromStdString(report.damagedCopy));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), damaged);

        // The next write must give a file QSettings reads without error, with the foreign section
        // kept and the new volume stored.
        read.volumeRegular = 55;
        QVERIFY(read.config(path.toStdString(), true, &report));
        QSettings sound(path, QSettings::IniFormat);
        QCOMPARE(sound.status(), QSettings::NoError);
        QCOMPARE(sound.value("Foreign/Kept").toString(), QString("yes"));
        QCOMPARE(sound.value("Sound/VolumeRegular").toInt(), 55);
        QCOMPARE(ReadOverDefaults(path), read);
    }

    // A FIFO or a folder in the file's place is never opened nor replaced;
    // a file that cannot be read is never written over.
    void whatStandsInTheFilesPlaceIsLeftAlone()
    {
        QString fifo = temp.filePath("fifo.conf");
        QCOMPARE(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
        QString folder = temp.filePath("folder.conf");
        QVERIFY(QDir().mkpath(folder + "/inside"));
        // For both a FIFO and a folder: reading fails as "not a regular file" and leaves the
        // record at its defaults, and writing fails as "cannot be saved".
        for (const QString &path : {fifo, folder}) {
            EmuConfig c = Defaults();
            EmuConfig::FileReport report;
            QVERIFY(!c.config(path.toStdString(), false, &report));
            QVERIFY2(report.problem.find("not a regular file") != std::string::npos, report.problem.c_str());
            QCOMPARE(c, Defaults());
            // The report is cleared so that the write's problem cannot be the read's left over.
            report = {};
            QVERIFY(!c.config(path.toStdString(), true, &report));
            QVERIFY2(report.problem.find("cannot be saved") != std::string::npos, report.problem.c_str());
        }
        // Afterwards the FIFO is still a FIFO and the folder still holds its subfolder.
        struct stat info {};
        QCOMPARE(stat(fifo.toLocal8Bit().constData(), &info), 0);
        QVERIFY(S_ISFIFO(info.st_mode));
        QVERIFY(QFileInfo(folder + "/inside").isDir());

        // Too large to be a settings file: neither read nor written over.
        QString large = temp.filePath("large.conf");
        // 5 << 20 is 5 MiB of '#', past the size the reader accepts; both calls fail and the bytes
        // stay as they were.
        const QByteArray huge = "[Mine]\nKeep=1\n" + QByteArray(5 << 20, '#');
        WriteText(large, huge);
        {
            EmuConfig c = Defaults();
            EmuConfig::FileReport report;
            QVERIFY(!c.config(large.toStdString(), false, &report));
            QVERIFY2(report.problem.find("larger than") != std::string::npos, report.problem.c_str());
            QVERIFY(!c.config(large.toStdString(), true, &report));
            QFile after(large);
            QVERIFY(after.open(QIODevice::ReadOnly));
            QVERIFY(after.readAll() == huge);
        }

        // The reader parses a copy in the temporary folder: without one the
        // file is as unreadable, and is not written over.
        {
            QString kept = temp.filePath("kept.conf");
            const QByteArray bytes = "[Controller_0]\nA0=Keyboard Q\n[Mine]\nKeep=1\n";
            WriteText(kept, bytes);
            // The old TMPDIR, null if it was unset, kept so it can be restored.
            const QByteArray tmpdir = qgetenv("TMPDIR");
            // A file where the folder should be: nothing can be made there.
            const QString notAFolder = temp.filePath("not a folder");
            WriteText(notAFolder, "");
            // TMPDIR names a regular file, so no temporary copy can be made.
            qputenv("TMPDIR", notAFolder.toLocal8Bit());
            EmuConfig c = Defaults();
            EmuConfig::FileReport report;
            const bool read = c.config(kept.toStdString(), false, &report);
            const std::string readProblem = report.problem;
            report = {};
            const bool written = c.config(kept.toStdString(), true, &report);
            // The environment is restored before any check, since a failing QVERIFY returns at
            // once and would leave TMPDIR broken for later slots.
            if (tmpdir.isNull())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", tmpdir);
            QVERIFY(!read);
            QVERIFY2(readProblem.find("cannot be read") != std::string::npos, readProblem.c_str());
            QCOMPARE(c, Defaults());
            QVERIFY(!written);
            QVERIFY2(report.problem.find("cannot be saved") != std::string::npos, report.problem.c_str());
            QFile after(kept);
            QVERIFY(after.open(QIODevice::ReadOnly));
            QCOMPARE(after.readAll(), bytes);
        }

        // Root can read a file with no read permission, so the locked case would prove nothing.
        if (geteuid() == 0)
            QSKIP("root reads every file");
        QString locked = temp.filePath("locked.conf");
        const QByteArray bytes = "[Controller_0]\nA0=Keyboard Q\n[Mine]\nKeep=1\n";
        WriteText(locked, bytes);
        // Write-only for the owner: reading fails, and the write must still not replace the file.
        QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));
        EmuConfig c = Defaults();
        EmuConfig::FileReport report;
        QVERIFY(!c.config(locked.toStdString(), false, &report));
        QVERIFY2(report.problem.find("cannot be read") != std::string::npos, report.problem.c_str());
        QCOMPARE(c, Defaults());
        QVERIFY(!c.config(locked.toStdString(), true, &report));
        // Read permission is given back so the bytes can be compared.
        QVERIFY(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QFile after(locked);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), bytes);
    }

    void everyKeyIsNamedOnce()
    {
        // emplace's second is false for a pair already seen, and the message then names the
        // duplicated key.
        std::set<std::pair<std::string, std::string>> keys;
        for (const SettingRow &row : SettingRows())
            QVERIFY2(keys.emplace(row.section, row.key).second, row.key);
        // FindSetting looks up a row by member pointer; the run-time VRR flag has no row, so it is
        // never written.
        QVERIFY(FindSetting(&EmuConfig::vsync) && FindSetting(&EmuConfig::vsync)->key == std::string("VSync"));
        QVERIFY(!FindSetting(&EmuConfig::vrrOverridesActive));  // run-time only
    }

    void boundWidgetsShowAndStoreTheirSettings()
    {
        EmuConfig c = Defaults();
        int applied = 0;
        // The callback counts applies; binding itself must not apply.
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
        // Binding loads the record into each widget at once.
        QVERIFY(vsync.isChecked());
        QCOMPARE(speedSync.currentIndex(), int(EmuConfig::Timer));
        QCOMPARE(driver.currentText(), QString("vulkan"));
        // The spin box can show at most 10, but the record keeps 24 and nothing is applied.
        QCOMPARE(c.osdSize, 24);
        QCOMPARE(applied, 0);

        // What the user does goes into the record, and is applied each time.
        vsync.click();
        osdSize.setValue(7);
        speedSync.setCurrentIndex(2);
        // setCurrentIndex does not emit activated, the signal a user's choice emits, so the test
        // emits it itself.
        emit speedSync.activated(2);
        driver.setCurrentIndex(2);
        emit driver.activated(2);
        QTest::keyClicks(&shader, "crt");
        QCOMPARE(c.vsync, false);
        QCOMPARE(c.osdSize, 7);
        QCOMPARE(c.speedSyncMethod, int(EmuConfig::SoundSync));
        QCOMPARE(c.displayDriver, std::string("qt"));
        QCOMPARE(c.shader, std::string("crt"));
        // Seven applies: the click, the spin box, the two combo choices, and one for each of the
        // three typed letters.
        QCOMPARE(applied, 7);

        // Restored defaults show when the page loads again, applying nothing.
        c.setDefaults(int(SettingsPage::Display));
        // load refreshes the widgets from the record without applying. The Display reset restored
        // vsync, the driver, the shader and the OSD size of 24, but not the speed sync set on
        // another page.
        binder.load();
        QVERIFY(vsync.isChecked());
        QCOMPARE(driver.currentText(), QString("vulkan"));
        QCOMPARE(shader.text(), QString());
        QCOMPARE(c.osdSize, 24);
        QCOMPARE(speedSync.currentIndex(), int(EmuConfig::SoundSync));  // another page's
        QCOMPARE(applied, 7);
    }

private:
    // One folder serves all slots and is removed along with the test object.
    QTemporaryDir temp;
};

// Makes main run every slot in declaration order; the moc output for the class declared in this
// file is included after it.
QTEST_MAIN(ConfigTest)
#include "config_test.moc"
