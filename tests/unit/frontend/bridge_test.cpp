// The core bridge: settings pushed to the core, folders, the frame road,
// message routing, game file names, hardcore refusals and the cheat search.
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "emu_application.h"
#include "emu_config.h"
#include "emu_config_schema.h"
#include "emu_core.h"
#include "host/states.h"
#include "memory/cart.h"
#include "memory/memmap.h"
#include "memory/stream.h"
#include "netplay/netplay_internal.h"
#include "platform/folders.h"
#include "ppu/graphics_state.h"
#include "ppu/ppu_state.h"
#include "services/cheats.h"
#include "test_application.h"
#include "ui/emu_main_window.h"

namespace fs = std::filesystem;

namespace {
// Makes a path exist as a one-byte file holding "x", creating any missing parent folders first; an
// existing file is overwritten. Tests use it where only the file's presence matters.
void Touch(const fs::path &path)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

// Every row of the frame buffer, its top margin included, holds 100 + row.
void FillRows()
{
    // Rows start below zero so the margin above the visible image is filled too, which relies on
    // GFX.Screen having kScreenBufferTopRows rows of 512 pixels before it. Subtracting 100 from a
    // pixel gives back its source row; for example, a handed frame whose first pixel is 92 starts
    // 8 rows up in the margin. The loop stops at 478, the tallest height the frame tests use.
    for (int row = -static_cast<int>(kScreenBufferTopRows); row < 478; row++)
        for (int x = 0; x < 512; x++)
            GFX.Screen[row * 512 + x] = static_cast<uint16_t>(100 + row);
}

// Holds the arguments of the latest frame callback, plus a running count of calls, so a test can
// tell whether finishFrame handed anything on.
struct Frame {
    const uint16_t *pixels = nullptr;
    int width = 0, height = 0, pitch = 0;
    int calls = 0;
};
}  // namespace

// Every test function shares one application, window and core, built once in initTestCase. Qt Test
// calls init before each function, so each one starts from a default configuration already pushed
// to the core.
class BridgeTest : public QObject {
    Q_OBJECT

private slots:
    // The window is created so that message boxes have a parent; messageRouting and
    // badROMIsRefusedWithADialog find them with findChildren on it. The core pointer is borrowed
    // from the application, which owns it.
    void initTestCase()
    {
        QVERIFY(temp.isValid());
        app = MakeTestApplication(temp);
        app->window = std::make_unique<EmuMainWindow>(app.get());
        core = app->core;
    }
    void cleanupTestCase() { app.reset(); }
    // Pushing a fresh default configuration resets CoreSettings to match it. The ROM path, message
    // queue and pause flag are globals that updateSettings does not reset, so they are cleared
    // here by hand.
    void init()
    {
        config = EmuConfig();
        config.setDefaults(-1);
        core->updateSettings(config);
        Memory.ROMPath.clear();
        GFX.InfoMessageQueue.clear();
        CoreSettings.Paused = 0;
    }

    // The expected automatic rate depends on the display rate: 120, 180 and 240 Hz all give 31987,
    // while 60 and 144 Hz give 32040, so 144 Hz does not group with the other multiples. 119.5 Hz
    // gives 31854.
    void inputRateFollowsTheDisplay_data()
    {
        QTest::addColumn<double>("hz");
        QTest::addColumn<int>("rate");
        QTest::newRow("120 Hz") << 120.0 << 31987;
        QTest::newRow("119.5 Hz") << 119.5 << 31854;
        QTest::newRow("180 Hz") << 180.0 << 31987;
        QTest::newRow("240 Hz") << 240.0 << 31987;
        QTest::newRow("60 Hz") << 60.0 << 32040;
        QTest::newRow("144 Hz") << 144.0 << 32040;
    }
    // Checks two things: the rate chosen for a display, and that a configured input rate reaches
    // CoreSettings.SoundInputRate unchanged.
    void inputRateFollowsTheDisplay()
    {
        QFETCH(double, hz);
        QFETCH(int, rate);
        QCOMPARE(EmuApplication::automaticInputRate(hz), rate);
        config.inputRate = rate;
        core->updateSettings(config);
        QCOMPARE(CoreSettings.SoundInputRate, static_cast<uint32_t>(rate));
    }

    // A rate of 0 keeps the system frame times of 16639 (NTSC) and 20000 (PAL), and a negative
    // rate is treated the same way. A fixed rate sets both times to the same value; the numbers
    // match 1000000 divided by the rate, truncated, so 60 gives 16666.
    void frameTimes_data()
    {
        QTest::addColumn<double>("fps");
        QTest::addColumn<uint>("ntsc");
        QTest::addColumn<uint>("pal");
        QTest::newRow("system rate") << 0.0 << 16639u << 20000u;
        QTest::newRow("60") << 60.0 << 16666u << 16666u;
        QTest::newRow("50") << 50.0 << 20000u << 20000u;
        QTest::newRow("negative acts as 0") << -30.0 << 16639u << 20000u;
    }
    // With no game loaded, the current frame time equals the NTSC time in every row.
    void frameTimes()
    {
        QFETCH(double, fps);
        config.fixedFrameRate = fps;
        core->updateSettings(config);
        QTEST(static_cast<uint>(CoreSettings.FrameTimeNTSC), "ntsc");
        QTEST(static_cast<uint>(CoreSettings.FrameTimePAL), "pal");
        QCOMPARE(CoreSettings.FrameTime, CoreSettings.FrameTimeNTSC);
    }

    // Maps each overclock level to a pair of access cycle counts. Levels are clamped: -1 behaves
    // like 0 and 9 behaves like 3.
    void overclockRows_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<uint>("fast");
        QTest::addColumn<uint>("slow");
        QTest::newRow("0") << 0 << 6u << 8u;
        QTest::newRow("1") << 1 << 6u << 6u;
        QTest::newRow("2") << 2 << 3u << 4u;
        QTest::newRow("3") << 3 << 1u << 1u;
        QTest::newRow("below the table") << -1 << 6u << 8u;
        QTest::newRow("above the table") << 9 << 1u << 1u;
    }
    // In every row the extra-slow cycle count is twice the fast count, for example 12 at level 0
    // and 2 at level 3.
    void overclockRows()
    {
        QFETCH(int, level);
        QFETCH(uint, fast);
        config.overclock = level;
        core->updateSettings(config);
        QCOMPARE(static_cast<uint>(CoreSettings.FastAccessCycles), fast);
        QTEST(static_cast<uint>(CoreSettings.SlowAccessCycles), "slow");
        QCOMPARE(static_cast<uint>(CoreSettings.ExtraSlowAccessCycles), 2 * fast);
    }

    // The limit 0.0129 becomes 12, which is 12.9 truncated. A rewind interval of 0 or -3 is raised
    // to 1, while 7 is kept. Removing the sprite limit sets 128 tiles per line, and in-screen
    // messages are drawn into the image.
    void otherSettingsReachTheCore()
    {
        config.dynamicRateLimit = 0.0129;
        config.rewindFrameInterval = 0;
        config.removeSpriteLimit = true;
        config.allowInvalidVRAMAccess = true;
        config.speedSyncMethod = EmuConfig::SoundSync;
        config.displayMessages = EmuConfig::Inscreen;
        config.soundFilter = 0;
        config.notificationLocation = 3;
        core->updateSettings(config);
        QCOMPARE(CoreSettings.NotificationLocation, 3u);
        QCOMPARE(CoreSettings.DynamicRateLimit, 12u);
        QCOMPARE(core->rewindFrameInterval, 1);
        QCOMPARE(CoreSettings.MaxSpriteTilesPerLine, 128u);
        QCOMPARE(CoreSettings.BlockInvalidVRAMAccess, 0);
        QCOMPARE(CoreSettings.SoundSync, 1);
        QCOMPARE(CoreSettings.MessagesInImage, 1);
        QCOMPARE(CoreSettings.InterpolationMethod, 0u);
        config.rewindFrameInterval = -3;
        core->updateSettings(config);
        QCOMPARE(core->rewindFrameInterval, 1);
        config.rewindFrameInterval = 7;
        core->updateSettings(config);
        QCOMPARE(core->rewindFrameInterval, 7);
    }

    // Each setting the schema feeds, set off its default, reaches the core
    // through the real push; every row with a feed has its case here.
    void everyFedSettingReachesTheCore()
    {
        // key must equal a schema row's key so that the second loop can match the two. set moves
        // one field off its default, and reached reads the core-side value that field should
        // change.
        struct Case {
            const char *key;
            std::function<void(EmuConfig &)> set;
            std::function<bool()> reached;
        } cases[] = {
            {"ShowFrameRate", [](EmuConfig &c) { c.showFrameRate = true; },
             [] { return CoreSettings.DisplayFrameRate == 1; }},
            {"ShowPing", [](EmuConfig &c) { c.showPing = true; }, [] { return CoreSettings.DisplayNetplayStats == 1; }},
            {"ShowIndicators", [](EmuConfig &c) { c.showIndicators = false; },
             [] { return CoreSettings.DisplayIndicators == 0; }},
            {"ShowPressedKeys", [](EmuConfig &c) { c.showPressedKeys = true; },
             [] { return CoreSettings.DisplayPressedKeys == 1; }},
            {"ShowTime", [](EmuConfig &c) { c.showTime = true; }, [] { return CoreSettings.DisplayTime == 1; }},
            {"BilinearFilter", [](EmuConfig &c) { c.bilinearFilter = false; },
             [] { return CoreSettings.BilinearFilter == 0; }},
            {"ShowOverscan", [](EmuConfig &c) { c.showOverscan = true; },
             [] { return CoreSettings.ShowOverscan == 1; }},
            {"Transparency", [](EmuConfig &c) { c.transparency = false; },
             [] { return CoreSettings.Transparency == 0; }},
            // On screen with no canvas drawing the overlay is in the image too.
            {"DisplayMessages", [](EmuConfig &c) { c.displayMessages = EmuConfig::NoMessages; },
             [] { return CoreSettings.MessagesInImage == 0; }},
            {"DynamicRateControl", [](EmuConfig &c) { c.dynamicRateControl = true; },
             [] { return CoreSettings.DynamicRateControl == 1; }},
            {"DynamicRateLimit", [](EmuConfig &c) { c.dynamicRateLimit = 0.0129; },
             [] { return CoreSettings.DynamicRateLimit == 12; }},
            // The rewind bit the core set stays.
            {"Mute",
             [](EmuConfig &c) {
                 // Bit 7 is set in the core beforehand. The push must set only bit 0, so the
                 // expected result is 0x80 | 0x01 = 0x81.
                 c.mute = true;
                 CoreSettings.Mute = 0x80;
             },
             [] { return CoreSettings.Mute == 0x81; }},
            {"SpeedSyncMethod", [](EmuConfig &c) { c.speedSyncMethod = EmuConfig::SoundSync; },
             [] { return CoreSettings.SoundSync == 1; }},
            {"FixedFrameRate", [](EmuConfig &c) { c.fixedFrameRate = 50; },
             [] { return CoreSettings.FrameTimeNTSC == 20000 && CoreSettings.FrameTime == 20000; }},
            {"FastForwardSkipFrames", [](EmuConfig &c) { c.fastForwardSkipFrames = 4; },
             [] { return CoreSettings.TurboSkipFrames == 4; }},
            {"FixedFrameSkip", [](EmuConfig &c) { c.fixedFrameSkip = 3; }, [] { return CoreSettings.SkipFrames == 3; }},
            {"AllowInvalidVRAMAccess", [](EmuConfig &c) { c.allowInvalidVRAMAccess = true; },
             [] { return CoreSettings.BlockInvalidVRAMAccess == 0; }},
            {"AllowOpposingDpadDirections", [](EmuConfig &c) { c.allowOpposingDpadDirections = true; },
             [] { return CoreSettings.AllowOpposingDpadDirections == 1; }},
            {"Overclock", [](EmuConfig &c) { c.overclock = 2; },
             [] { return CoreSettings.FastAccessCycles == 3 && CoreSettings.SlowAccessCycles == 4; }},
            {"RemoveSpriteLimit", [](EmuConfig &c) { c.removeSpriteLimit = true; },
             [] { return CoreSettings.MaxSpriteTilesPerLine == kSpriteTilesUnlimited; }},
            {"EnableShadowBuffer", [](EmuConfig &c) { c.enableShadowBuffer = true; },
             [] { return CoreSettings.EnableShadowBuffer == 1; }},
            {"SuperFXClockMultiplier", [](EmuConfig &c) { c.superFXClockMultiplier = 250; },
             [] { return CoreSettings.SuperFXClockMultiplier == 250; }},
            {"SoundFilter", [](EmuConfig &c) { c.soundFilter = 4; },
             [] { return CoreSettings.InterpolationMethod == 4; }},
            {"MaxFrameLoss", [](EmuConfig &c) { c.netplayMaxFrameLoss = 40; },
             [] { return NetplayClient.maxBacklog == 40; }},
            {"NotificationLocation", [](EmuConfig &c) { c.notificationLocation = 2; },
             [] { return CoreSettings.NotificationLocation == 2; }},
        };
        // Each case first resets to defaults, then requires reached() to be false. A case that
        // would already pass at the default value therefore fails instead of proving nothing.
        for (const Case &c : cases) {
            init();
            QVERIFY2(!c.reached(), c.key);
            c.set(config);
            core->updateSettings(config);
            QVERIFY2(c.reached(), c.key);
        }
        // Every schema row whose field has a non-null feed must have a case with its key. A new
        // fed setting without a case fails here, and the row's key is the failure message.
        for (const SettingRow &row : SettingRows()) {
            // The field is a variant, and each of its alternatives has a feed member, so a generic
            // lambda reads it whichever type is held.
            const bool fed = std::visit([](const auto &field) { return field.feed != nullptr; }, row.field);
            if (fed)
                QVERIFY2(std::any_of(std::begin(cases), std::end(cases),
                                     [&row](const Case &c) { return std::string(c.key) == row.key; }),
                         row.key);
        }
        // Leaves the core with defaults, not with the settings of the last case.
        init();
    }

    // Hardcore mode overrides applyCheats. After that, even a direct setCheatsEnabled(true) leaves
    // cheats off.
    void cheatsNeverRunInHardcore()
    {
        config.applyCheats = true;
        core->updateSettings(config);
        QVERIFY(core->cheatsEnabled());
        config.hardcoreMode = true;
        core->updateSettings(config);
        QVERIFY(core->isHardcore());
        QVERIFY(!core->cheatsEnabled());
        core->setCheatsEnabled(true);
        QVERIFY(!core->cheatsEnabled());
    }

    // SRAM goes to a "sram" folder under the configuration folder, which is created if missing.
    // States use the custom folder. A custom cheat location with an empty folder falls back to the
    // ROM's folder. BIOS resolves to a "bios" folder under the configuration folder.
    void folders()
    {
        const std::string configFolder = temp.filePath("xdg/Corvid").toStdString();
        config.sramLocation = EmuConfig::ConfigDirectory;
        config.stateLocation = EmuConfig::Custom;
        config.stateFolder = temp.filePath("states").toStdString();
        config.cheatLocation = EmuConfig::Custom;  // empty folder: the ROM's
        core->updateSettings(config);
        QCOMPARE(core->configFolder, configFolder);
        QCOMPARE(CrvResolveDirectory(DirSRAM), configFolder + "/sram");
        QVERIFY(fs::is_directory(configFolder + "/sram"));
        QCOMPARE(CrvResolveDirectory(DirSnapshot), config.stateFolder);
        QCOMPARE(CrvResolveDirectory(DirBIOS), configFolder + "/bios");

        // With no ROM path, a ROM-relative kind resolves to an empty string.
        QCOMPARE(CrvResolveDirectory(DirSPC), std::string());  // no ROM yet
        const std::string roms = temp.filePath("roms").toStdString() + "/";
        fs::create_directories(roms);
        Memory.ROMPath = roms + "game.sfc";
        // Once the ROM's folder exists, each of these kinds resolves to that folder, with its
        // trailing slash.
        for (int kind : {int(DirSPC), int(DirCheat), 2, 3, 11})
            QCOMPARE(CrvResolveDirectory(kind), roms);
        // If the ROM's folder does not exist, resolution falls back to the process's current
        // working directory.
        Memory.ROMPath = temp.filePath("gone/game.sfc").toStdString();
        QCOMPARE(CrvResolveDirectory(DirSPC), fs::current_path().string());
    }

    // An existing custom folder that is read-only is returned as it is, and its permission bits
    // are left unchanged.
    void existingFoldersKeepTheirPermissions()
    {
        const fs::path folder = temp.filePath("readonly").toStdString();
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        config.spcLocation = EmuConfig::Custom;
        config.spcFolder = folder.string();
        core->updateSettings(config);
        QCOMPARE(CrvResolveDirectory(DirSPC), folder.string());
        QCOMPARE(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_exec);
        // Write permission is restored so that QTemporaryDir can delete the folder at the end.
        fs::permissions(folder, fs::perms::owner_all);
    }

    // With no configuration file next to the program, the folder is the given base plus "/Corvid";
    // an empty base gives the relative "corvid". A pellucid-qt.conf in the program's folder makes
    // that folder win over the base.
    void configFolderRule()
    {
        const std::string program = temp.filePath("program").toStdString();
        fs::create_directories(program);
        QCOMPARE(platform::ChooseConfigDirectory(program, "/home/u/.config"), std::string("/home/u/.config/Corvid"));
        QCOMPARE(platform::ChooseConfigDirectory(program, ""), std::string("corvid"));
        Touch(fs::path(program) / "pellucid-qt.conf");
        QCOMPARE(platform::ChooseConfigDirectory(program, "/home/u/.config"), program);
    }

    // With 000 and 001 on disk, the next numbered name is 002. Slot numbers are padded to three
    // digits, but 1234 keeps all four. A slot counts as used only when its file exists.
    void numberedNames()
    {
        const fs::path folder = temp.filePath("names").toStdString();
        Memory.ROMPath = (folder / "game.sfc").string();
        config.spcLocation = config.stateLocation = EmuConfig::Custom;
        config.spcFolder = (folder / "spc").string();
        config.stateFolder = (folder / "state").string();
        core->updateSettings(config);
        Touch(folder / "spc/game.000.spc");
        Touch(folder / "spc/game.001.spc");
        QCOMPARE(CrvNextNumberedFilename("spc", DirSPC), (folder / "spc/game.002.spc").string());
        QCOMPARE(core->stateSlotFilename(7), (folder / "state/game.007").string());
        QCOMPARE(core->stateSlotFilename(1234), (folder / "state/game.1234").string());
        QCOMPARE(core->resumeStateFilename(), (folder / "state/game.resume").string());
        QVERIFY(!core->isStateSlotUsed(3));
        Touch(folder / "state/game.003");
        QVERIFY(core->isStateSlotUsed(3));
    }

    // A screenshot fails while no game is active. With a 512×478 rendered image it writes
    // game.000.png at that size and queues a message naming the file. The SPC dump is 66048 bytes.
    void screenshotsAndSPCDumps()
    {
        const fs::path folder = temp.filePath("shots").toStdString();
        Memory.ROMPath = (folder / "game.sfc").string();
        config.screenshotLocation = config.spcLocation = EmuConfig::Custom;
        config.screenshotFolder = config.spcFolder = folder.string();
        core->updateSettings(config);
        QVERIFY(!core->takeScreenshot());  // no game
        core->gameActive = true;
        IPPU.RenderedWidth = 512;
        IPPU.RenderedHeight = 478;
        QVERIFY(core->takeScreenshot());
        QCOMPARE(GFX.InfoMessageQueue.back().Text, std::string("Saved screenshot game.000.png"));
        QCOMPARE(QImage(QString::fromStdString((folder / "game.000.png").string())).size(), QSize(512, 478));
        QVERIFY(core->dumpSPC());
        QCOMPARE(GFX.InfoMessageQueue.back().Text, std::string("Saved SPC game.000.spc"));
        QCOMPARE(fs::file_size(folder / "game.000.spc"), uintmax_t(66048));
        // A plain cartridge has no memory pack to save.
        QVERIFY(!core->saveMemoryPack());

        // Size code 12 is reported as 1 << 12 = 4096 KB.
        Memory.ROMSizeCode = 12;
        QVERIFY(core->romInformation().find("Size: 4096 KB\n") != std::string::npos);
        // Restores the game flag and rendered size so later tests see no running game.
        core->gameActive = false;
        IPPU.RenderedWidth = IPPU.RenderedHeight = 0;
    }

    // The callback stores every call in got. row(r) reads the first pixel of handed row r and,
    // through FillRows's values, turns it back into the buffer row it came from.
    void finishFrameRows()
    {
        Frame got;
        core->frameCallback = [&got](const uint16_t *pixels, int width, int height, int pitch, double) {
            got = {pixels, width, height, pitch, got.calls + 1};
        };
        auto row = [&got](int r) { return static_cast<int>(got.pixels[r * 512]) - 100; };
        struct Case {
            int height;
            bool overscan;
            int handedHeight;
            int firstRow;
        };
        // Without overscan, 239 rows are cropped to 224 starting at row 7, and 478 to 448 starting
        // at row 14. With overscan, 224 grows to 239 by starting 8 rows into the top margin, and
        // 448 to 478 from row -16. Heights of 225 and 224 without overscan pass through unchanged.
        // Pitch 1024 is 512 pixels of two bytes each.
        for (Case c : {Case{239, false, 224, 7}, Case{478, false, 448, 14}, Case{224, true, 239, -8},
                       Case{448, true, 478, -16}, Case{225, false, 225, 0}, Case{224, false, 224, 0}}) {
            FillRows();
            CoreSettings.ShowOverscan = c.overscan;
            QVERIFY(core->finishFrame(GFX.Screen, 256, c.height));
            QCOMPARE(got.height, c.handedHeight);
            QCOMPARE(row(0), c.firstRow);
            QCOMPARE(got.pitch, 1024);
        }

        // After a taller frame, the rows it alone used are cleared.
        CoreSettings.ShowOverscan = 0;
        FillRows();
        QVERIFY(core->finishFrame(GFX.Screen, 256, 478));
        QVERIFY(core->finishFrame(GFX.Screen, 256, 448));
        QCOMPARE(got.height, 448);
        QCOMPARE(GFX.Screen[447 * 512], uint16_t(100 + 447));
        for (int r : {448, 460, 477})
            QCOMPARE(GFX.Screen[r * 512 + 100], uint16_t(0));

        // A width of 200 or a height of 200 is refused, and the callback count stays the same.
        int calls = got.calls;
        QVERIFY(!core->finishFrame(GFX.Screen, 200, 224));
        QVERIFY(!core->finishFrame(GFX.Screen, 256, 200));
        QCOMPARE(got.calls, calls);

        // Halving applies to running frames only.
        config.highResolutionEffect = EmuConfig::ScaleDown;
        core->updateSettings(config);
        QVERIFY(core->finishFrame(GFX.Screen, 512, 224));
        QCOMPARE(got.width, 256);
        CoreSettings.Paused = 1;
        QVERIFY(core->finishFrame(GFX.Screen, 512, 224));
        QCOMPARE(got.width, 512);

        // With no callback set, finishFrame returns true even for a 100×100 frame.
        core->frameCallback = nullptr;
        QVERIFY(core->finishFrame(GFX.Screen, 100, 100));
    }

    void messageRouting()
    {
        // Events are processed first, so any message box that was queued exists before children
        // are counted.
        auto dialogs = [this] {
            QCoreApplication::processEvents();
            return app->window->findChildren<QMessageBox *>();
        };
        CrvPostMessage(MsgTypeError, 18, "Freeze file not found");
        QCOMPARE(GFX.InfoMessageQueue.size(), size_t(1));
        QCOMPARE(GFX.InfoMessageQueue.back().Text, std::string("Freeze file not found"));
        QVERIFY(dialogs().isEmpty());

        // Whatever opens no dialog reaches the screen, but for the reports
        // their callers show themselves and the header count of every load.
        GFX.InfoMessageQueue.clear();
        // Type 5, movie events and a missing MSU-1 track reach the screen. A saved-state report
        // (id 24) and the ROM header count (id 2) do not. None of these opens a dialog.
        const struct {
            int type, id;
            const char *text;
            bool shown;
        } onScreen[] = {
            {5, 0, "CPU is deadlocked", true},
            {MsgTypeInfo, 27, "Movie record", true},
            {MsgTypeInfo, 27, "Movie end", true},
            {MsgTypeWarning, 40, "MSU-1 track 3 missing: playing silence", true},
            {MsgTypeInfo, 24, "Saved game.000", false},
            {MsgTypeInfo, 2, "No ROM file header found.", false},
        };
        for (const auto &c : onScreen) {
            GFX.InfoMessageQueue.clear();
            CrvPostMessage(c.type, c.id, c.text);
            QCOMPARE(!GFX.InfoMessageQueue.empty() && GFX.InfoMessageQueue.back().Text == c.text, c.shown);
            QVERIFY(dialogs().isEmpty());
        }
        GFX.InfoMessageQueue.clear();
        // This error opens no dialog, so the single box found after the next post belongs to the
        // archive error.
        CrvPostMessage(MsgTypeError, 18, "Freeze file not found");

        // A load error (id 1) puts the ROM information text on screen instead of its own text, and
        // shows its own text in one message box.
        CrvPostMessage(MsgTypeError, 1, "Invalid Zip archive.");
        QCOMPARE(GFX.InfoMessageQueue.back().Text, CrvGetROMInfoText());
        QList<QMessageBox *> boxes = dialogs();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0]->text(), QString("Invalid Zip archive."));
        boxes[0]->close();

        // Without ShowRomInfoOnLoad the ROM text stays off the screen.
        app->config->showRomInfoOnLoad = false;
        GFX.InfoMessageQueue.clear();
        CrvPostMessage(MsgTypeInfo, 1, "a ROM summary");
        QVERIFY(GFX.InfoMessageQueue.empty());
        app->config->showRomInfoOnLoad = true;
    }

    // Both an empty file and a missing path are refused. The core is left with no game, and
    // exactly one dialog mentions the path. Each box is closed and events processed so the next
    // path's count starts fresh.
    void badROMIsRefusedWithADialog()
    {
        const std::string empty = temp.filePath("empty.sfc").toStdString();
        std::ofstream(empty, std::ios::binary).close();
        for (const std::string &path : {empty, temp.filePath("missing.sfc").toStdString()}) {
            QVERIFY(!MainWindowOf(*app)->openFile(path));
            QVERIFY(!app->isGameActive());
            QCOMPARE(CoreSettings.NoGameRunning, 1);
            QCoreApplication::processEvents();
            QList<QMessageBox *> boxes = app->window->findChildren<QMessageBox *>();
            QCOMPARE(boxes.size(), 1);
            QVERIFY2(boxes[0]->text().contains(QString::fromStdString(path)), qPrintable(boxes[0]->text()));
            boxes[0]->close();
            QCoreApplication::processEvents();
        }
    }

    // In hardcore mode, loading the oops state, a slot, the undo state or a movie is refused. With
    // hardcore off but no game, the oops load still fails.
    void hardcoreRefusesEveryStateLoad()
    {
        Memory.ROMPath = temp.filePath("hc/game.sfc").toStdString();
        core->gameActive = true;
        core->achievements->setHardcore(true);
        QVERIFY(!core->loadOopsState());
        QCOMPARE(GFX.InfoMessageQueue.back().Text, std::string("Load State is disabled in Hardcore Mode."));
        QVERIFY(!core->loadStateSlot(1));
        QVERIFY(!core->loadUndoState());
        QVERIFY(!core->startMoviePlayback("movie.smv"));
        core->achievements->setHardcore(false);
        core->gameActive = false;
        QVERIFY(!core->loadOopsState());  // no game
    }

    // The named booleans show the meaning of the second argument: true opens for reading. Reading
    // a missing file fails. Bytes written through the stream read back unchanged, and a write into
    // a folder that does not exist fails.
    void snapshotFilesOpenThroughTheCoresStreams()
    {
        Stream *stream = nullptr;
        const std::string path = temp.filePath("state.000").toStdString();
        const bool reading = true, writing = false;
        QVERIFY(!CrvOpenSnapshotFile(path.c_str(), reading, &stream));
        QVERIFY(CrvOpenSnapshotFile(path.c_str(), writing, &stream));
        QCOMPARE(stream->write("abc", 3), size_t(3));
        CrvCloseSnapshotFile(stream);
        QVERIFY(CrvOpenSnapshotFile(path.c_str(), reading, &stream));
        // A fourth zero byte ends the std::string after the three bytes read.
        char got[4] = {};
        QCOMPARE(stream->read(got, 3), size_t(3));
        QCOMPARE(std::string(got), std::string("abc"));
        CrvCloseSnapshotFile(stream);
        QVERIFY(!CrvOpenSnapshotFile(temp.filePath("no/such/folder/state").toUtf8().constData(), writing, &stream));
    }

    // Channels form an eight-bit mask where 255 means all on. Channel 3 is bit value 8, so
    // toggling it gives 247 and toggling again gives 255. Disabling channel 1 twice still leaves
    // 253. Toggling index 8 turns all channels back on, starting from either 255 or 253.
    void soundChannels()
    {
        core->toggleSoundChannel(8);
        QCOMPARE(core->soundChannelMask, 255u);
        CrvToggleSoundChannel(3);
        QCOMPARE(core->soundChannelMask, 255u & ~8u);
        CrvToggleSoundChannel(3);
        QCOMPARE(core->soundChannelMask, 255u);
        core->setSoundChannelEnabled(1, false);
        core->setSoundChannelEnabled(1, false);
        QCOMPARE(core->soundChannelMask, 253u);
        CrvToggleSoundChannel(8);
        QCOMPARE(core->soundChannelMask, 255u);
    }

    void cheatSearchListsWholeValues()
    {
        // The buffers are static so they outlive this function while Cheat.Search points at them;
        // the pointers are cleared at the end.
        static uint8_t ram[kCheatSearchRAMBytes], sram[kCheatSearchSRAMBytes], regs[kCheatSearchRegisterBytes];
        CheatSearchState &s = Cheat.Search;
        s.RAM = ram;
        s.SRAM = sram;
        s.Registers = regs;
        std::memset(s.Candidates, 0, sizeof s.Candidates);
        // Candidates is a bitset with one bit per position: byte p >> 3, bit p & 7.
        auto mark = [&s](uint32_t p) { s.Candidates[p >> 3] |= uint8_t(1u << (p & 7)); };
        // Marks four positions: 0x1234, the last RAM byte, the first position past RAM (listed as
        // 0x800000), and the last position overall.
        for (uint32_t p : {0x1234u, kCheatSearchRAMBytes - 1, kCheatSearchRAMBytes, kCheatSearchPositions - 1})
            mark(p);
        ram[0x1234] = 0x34;
        ram[0x1235] = 0x12;
        s.WatchRAM[0x1234] = 0x99;

        // The second argument 1 lists two-byte values, and 0 lists single bytes. Bytes 0x34 and
        // 0x12 read as 0x1234, little-endian. The previous value combines the watched 0x99 with a
        // zero high byte, giving 0x0099.
        auto two = core->searchCheats(-1, 1, 0, 0, false);
        QCOMPARE(two.size(), size_t(2));  // the last byte of a region starts no 2-byte value
        QCOMPARE(two[0].address, 0x7E1234u);
        QCOMPARE(two[0].value, 0x1234u);
        QCOMPARE(two[0].previous, 0x0099u);
        QCOMPARE(two[1].address, 0x800000u);

        // The watch copy now holds the values just listed.
        auto one = core->searchCheats(-1, 0, 0, 0, false);
        // All four marked bytes are listed. For 0x1234 the previous value is now 0x34, the byte
        // the two-byte search copied into the watch buffer.
        QCOMPARE(one.size(), size_t(4));
        QCOMPARE(one[0].previous, 0x34u);
        QCOMPARE(one[3].address, 0x7E0000u + kCheatSearchPositions - 1);
        s.RAM = s.SRAM = s.Registers = nullptr;
    }

    // A written file read back restores the non-default fields, including the 59.5 frame rate and
    // the custom state folder. soundFilter comes back as its default of 2.
    void configurationRoundTrip()
    {
        const std::string path = temp.filePath("rt.conf").toStdString();
        EmuConfig written;
        written.setDefaults(-1);
        written.highResolutionEffect = EmuConfig::ScaleUp;
        written.fixedFrameRate = 59.5;
        written.stateLocation = EmuConfig::Custom;
        written.stateFolder = "/data/states";
        written.saveStateOnClose = true;
        QVERIFY(written.config(path, true));
        EmuConfig read;
        read.setDefaults(-1);
        QVERIFY(read.config(path, false));
        QCOMPARE(read.highResolutionEffect, int(EmuConfig::ScaleUp));
        QCOMPARE(read.fixedFrameRate, 59.5);
        QCOMPARE(read.stateLocation, int(EmuConfig::Custom));
        QCOMPARE(read.stateFolder, std::string("/data/states"));
        QVERIFY(read.saveStateOnClose);
        QCOMPARE(read.soundFilter, 2);

        // Names match without regard to case; unknown names and missing keys
        // keep what the record held.
        std::ofstream(temp.filePath("hand.conf").toStdString())
            << "[Display]\nHighResolutionEffect=scaledown\nDisplayMessages=Sideways\n";
        // "scaledown" matches ScaleDown regardless of case. The unknown "Sideways" leaves the
        // default Onscreen, and the missing playback rate stays at 48000.
        EmuConfig hand;
        hand.setDefaults(-1);
        QVERIFY(hand.config(temp.filePath("hand.conf").toStdString(), false));
        QCOMPARE(hand.highResolutionEffect, int(EmuConfig::ScaleDown));
        QCOMPARE(hand.displayMessages, int(EmuConfig::Onscreen));
        QCOMPARE(hand.playbackRate, 48000);
    }

    void romFileTypes()
    {
        // Registry extensions are lower case and in this order. The dialog filter lists each
        // extension in both lower and upper case, then adds All Files.
        QCOMPARE(romExtensionsForRegistry(), (std::vector<std::string>{"smc", "sfc", "bin", "fig", "msu", "zip"}));
        QCOMPARE(romFileDialogFilter(), QString("ROM Files (*.smc *.SMC *.sfc *.SFC *.bin *.BIN *.fig *.FIG *.msu "
                                                "*.MSU *.zip *.ZIP);;All Files (*)"));
        QCOMPARE(app->romInformation(), std::string("No ROM loaded."));
    }

private:
    // Owns every file the tests create. It is declared first, so it is destroyed after app.
    QTemporaryDir temp;
    std::unique_ptr<EmuApplication> app;
    // Borrowed from app and valid only while app lives; cleanupTestCase resets app.
    EmuCore *core = nullptr;
    // Edited by each test and reset to defaults by init.
    EmuConfig config;
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(BridgeTest)
#include "bridge_test.moc"
