// The emulator commands, run by name the way a bound key runs them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "command_doubles.h"
#include "harness.h"
#include "memory/cart_filenames.h"
#include "services/controls.h"
#include "services/input_commands.h"
#include "services/movie.h"
#include "services/snapshot_files.h"

namespace corvid::test {
namespace {

// Runs a command the way a bound key does: looks its number up by name and runs it with 1 as the
// second argument and the given caller. On an unknown name ASSERT_GE ends only this helper, so the
// calling test goes on and also fails its later checks.
void Press(const char *name, int16_t caller = 0)
{
    int32_t number = CrvFindCommandName(name);
    ASSERT_GE(number, 0) << name;
    CrvRunEmulatorCommand(number, 1, caller);
}

// Every test starts from the movie_input_trail ROM after two frames, with the recorded texts,
// channels and broadcast count emptied.
class EmulatorCommands : public ::testing::Test {
protected:
    Host host;
    void SetUp() override
    {
        ASSERT_TRUE(host.loadROM(CORVID_TEST_ROM_DIR "/movie_input_trail.sfc"));
        host.runFrames(2);
        // Cleared after the load and the frames, so nothing they showed is taken for the output of
        // a command under test.
        shownTexts.clear();
        toggledChannels.clear();
        swapBroadcasts = 0;
    }
    // Returns an empty string when nothing was shown, so a test can compare without checking the
    // vector first.
    std::string lastShown() const { return shownTexts.empty() ? "" : shownTexts.back(); }
};

// Each walk sets its setting to a start value, presses one command once per expected step, checks
// the value after every press and then checks the last message. Turbo skip rises in fives to 200
// and falls by ones to 0. Frame skip falls from 1 to 200, which is shown as automatic, and rises
// from 200 to 1. Frame time moves in steps of 1000 and stops at 500.
TEST_F(EmulatorCommands, SteppedSettingsWalkTheirRangesAndSayWhere)
{
    struct Walk {
        const char *command;
        uint32_t *value;
        uint32_t start;
        std::vector<uint32_t> steps;
        std::string lastText;
    };
    uint32_t &turbo = CoreSettings.TurboSkipFrames;
    uint32_t &skip = CoreSettings.SkipFrames;
    // From 19 the first press lands on 20, the next multiple of 5; the repeated 200 at the end
    // shows that the top holds.
    std::vector<uint32_t> up = {20};
    for (uint32_t v = 25; v <= 200; v += 5)
        up.push_back(v);
    up.push_back(200);  // stays
    // From 25 the first press drops to 20 and then goes down by ones; the trailing 0 shows that
    // the bottom holds.
    std::vector<uint32_t> down = {20};
    for (int v = 19; v >= 0; v--)
        down.push_back(static_cast<uint32_t>(v));
    down.push_back(0);
    // Frame skip messages show the stored value less one (1 shows 0, 10 shows 9). Frame time
    // messages show the value divided by 1000 with the remainder dropped (500 gives 0ms, 17639
    // gives 17ms).
    const Walk walks[] = {
        {"IncEmuTurbo", &turbo, 19, up, "Turbo frame skip: 200"},
        {"DecEmuTurbo", &turbo, 25, down, "Turbo frame skip: 0"},
        {"DecFrameRate", &skip, 1, {200, 200}, "Auto frame skip"},
        {"DecFrameRate", &skip, 3, {2, 1, 200}, "Auto frame skip"},
        {"IncFrameRate", &skip, 200, {1}, "Frame skip: 0"},
        {"IncFrameRate", &skip, 9, {10, 10}, "Frame skip: 9"},
        {"DecFrameTime", &CoreSettings.FrameTime, 1500, {500, 500}, "Emulated frame time: 0ms"},
        {"IncFrameTime", &CoreSettings.FrameTime, 16639, {17639}, "Emulated frame time: 17ms"},
    };
    // Some settings are walked more than once; each walk writes its own start value first, so no
    // walk depends on the one before it.
    for (const Walk &w : walks) {
        *w.value = w.start;
        for (size_t i = 0; i < w.steps.size(); i++) {
            Press(w.command);
            EXPECT_EQ(*w.value, w.steps[i]) << w.command << " from " << w.start << ", press " << i + 1;
        }
        EXPECT_EQ(lastShown(), w.lastText) << w.command;
    }
}

// Turbo speed stays within 1 to 120. A press that moves it shows the new value; a press at either
// end changes nothing and shows nothing. From 2, the first press of two reaches 1 and the second
// is silent.
TEST_F(EmulatorCommands, TurboSpeedStopsAtItsEndsSilently)
{
    TurboSpeed = 119;
    Press("IncTurboSpeed");
    EXPECT_EQ(TurboSpeed, 120);
    EXPECT_EQ(lastShown(), "Turbo speed: 120");
    // Emptied so that the silent press at 120 can be told apart from the message before it.
    shownTexts.clear();
    Press("IncTurboSpeed");
    EXPECT_EQ(TurboSpeed, 120);
    EXPECT_TRUE(shownTexts.empty());
    TurboSpeed = 2;
    Press("DecTurboSpeed");
    Press("DecTurboSpeed");
    EXPECT_EQ(TurboSpeed, 1);
    EXPECT_EQ(shownTexts, std::vector<std::string>{"Turbo speed: 1"});
}

// ToggleBackdrop steps through a fixed cycle of four values that ends at 0 and reports the value
// in hex; a value outside the cycle, here 0x1234, goes straight to 0.
TEST_F(EmulatorCommands, SwitchesAndTheirMessages)
{
    CoreSettings.BackdropOverride = 0;
    const uint16_t cycle[4] = {0xF81F, 0x07E0, 0x07FF, 0};
    for (uint16_t colour : cycle) {
        Press("ToggleBackdrop");
        EXPECT_EQ(CoreSettings.BackdropOverride, colour);
    }
    EXPECT_EQ(lastShown(), "Setting backdrop to 0x0000");
    CoreSettings.BackdropOverride = 0x1234;
    Press("ToggleBackdrop");
    EXPECT_EQ(CoreSettings.BackdropOverride, 0);

    struct Switch {
        const char *command;
        std::string shown;
    };
    // Known starting values fix each on or off in the messages below; every switch flips its
    // setting once, except BG2, which is flipped twice.
    CoreSettings.DisabledLayers = 0;
    CoreSettings.DisableGraphicWindows = 0;
    CoreSettings.Transparency = 1;
    CoreSettings.TurboMode = 0;
    CoreSettings.Paused = 0;
    const Switch switches[] = {
        {"ToggleBG2", "BG#2: off"},
        {"ToggleBG2", "BG#2: on"},
        {"ToggleSprites", "Sprites: off"},
        {"ClipWindows", "Graphic clip windows: off"},
        {"Pause", "Pause: on"},
        {"ToggleTransparency", "Transparency effects: off"},
        {"ToggleEmuTurbo", "Turbo mode: on"},
        {"SoundChannel3", "Sound channel 3 toggled"},
        {"SoundChannelsOn", "All sound channels on"},
    };
    for (const Switch &s : switches) {
        Press(s.command);
        EXPECT_EQ(lastShown(), s.shown) << s.command;
    }
    // The sprite switch alone leaves 0x10, since the field started at 0 and BG2 was turned off and
    // on again.
    EXPECT_EQ(CoreSettings.DisabledLayers, 0x10);
    EXPECT_EQ(CoreSettings.DisableGraphicWindows, 1);
    EXPECT_EQ(CoreSettings.Paused, 1);
    EXPECT_EQ(CoreSettings.Transparency, 0);
    EXPECT_EQ(CoreSettings.TurboMode, 1);
    // The wrap records 3 for SoundChannel3 and 8 for SoundChannelsOn, the number each command
    // passes to the channel toggle.
    EXPECT_EQ(toggledChannels, (std::vector<int>{3, 8}));
}

// Input 50 runs Pause and input 51 runs EmuTurbo. Pause acts on the first report of a press and
// ignores a repeated report and the release; turbo is on while its key is held and off at the
// release.
TEST_F(EmulatorCommands, HeldKeysActOnceAndTurboLastsWhileHeld)
{
    ASSERT_TRUE(host.bindInput(50, "Pause"));
    ASSERT_TRUE(host.bindInput(51, "EmuTurbo"));
    CoreSettings.Paused = 0;
    CrvReportButton(50, true);
    CrvReportButton(50, true);
    EXPECT_EQ(CoreSettings.Paused, 1) << "a held key toggles once";
    CrvReportButton(50, false);
    EXPECT_EQ(CoreSettings.Paused, 1) << "the release does nothing";
    CoreSettings.Paused = 0;

    CoreSettings.TurboMode = 0;
    CrvReportButton(51, true);
    EXPECT_EQ(CoreSettings.TurboMode, 1);
    CrvReportButton(51, false);
    EXPECT_EQ(CoreSettings.TurboMode, 0);
}

TEST_F(EmulatorCommands, SwappingPorts)
{
    // Port 0 starts as a joypad and port 1 as nothing; a frame runs so that this assignment is in
    // force before the first swap.
    CrvAssignController(0, CtlJoypad, 0, 255, 255, 255);
    CrvAssignController(1, CtlNone, 255, 255, 255, 255);
    host.runFrames(1);
    // A swap only sets the pending devices; the live device follows at the next frame.
    Press("SwapJoypads");
    EXPECT_EQ(lastShown(), "Swap pads: P1=<none> P2=Joypad1");
    EXPECT_EQ(Ports.PendingDevice[0], PortNothing);
    EXPECT_EQ(Ports.PendingDevice[1], 0);
    host.runFrames(1);
    EXPECT_EQ(Ports.LiveDevice[1], 0) << "the game sees it at its next read";

    // Netplay: the server tells the clients first; a client may not swap,
    // unless the server told it to.
    CoreSettings.NetPlay = 1;
    CoreSettings.NetPlayServer = 1;
    // As server, the swap is broadcast once, as counted by the wrap, and the ports swap back.
    Press("SwapJoypads");
    EXPECT_EQ(swapBroadcasts, 1);
    EXPECT_EQ(lastShown(), "Swap pads: P1=Joypad1 P2=<none>");
    host.runFrames(1);
    CoreSettings.NetPlayServer = 0;
    // As a client with caller 0, the swap is refused and the pending device stays a joypad.
    Press("SwapJoypads");
    EXPECT_EQ(lastShown(), "Netplay Client cannot swap pads.");
    EXPECT_EQ(Ports.PendingDevice[0], 0);
    // Caller 1 is a swap the server asked for: the client swaps and does not broadcast again, so
    // the count stays 1.
    Press("SwapJoypads", 1);
    EXPECT_EQ(lastShown(), "Swap pads: P1=<none> P2=Joypad1");
    EXPECT_EQ(swapBroadcasts, 1);
    CoreSettings.NetPlay = 0;

    // With a mouse in port 0 the swap is refused, and both pending devices keep their values.
    CrvAssignController(0, CtlMouse, 0, 255, 255, 255);
    host.runFrames(1);
    int32_t before[2] = {Ports.PendingDevice[0], Ports.PendingDevice[1]};
    Press("SwapJoypads");
    EXPECT_EQ(lastShown(), "Cannot swap pads: port 1 is not a joypad");
    EXPECT_EQ(Ports.PendingDevice[0], before[0]);
    EXPECT_EQ(Ports.PendingDevice[1], before[1]);
}

// QuickSave003 writes to the host's temporary folder, naming the file after the ROM without its
// extension plus .003; QuickLoad003 reads it back three frames later.
TEST_F(EmulatorCommands, QuickSaveAndLoadUseTheNumberedSlot)
{
    Press("QuickSave003");
    EXPECT_TRUE(std::filesystem::exists(host.tempDir() / "movie_input_trail.003"));
    EXPECT_EQ(lastShown(), "movie_input_trail.003 saved");
    host.runFrames(3);
    Press("QuickLoad003");
    EXPECT_EQ(lastShown(), "movie_input_trail.003 loaded");

    // A missing slot: the error, no "loaded".
    shownTexts.clear();
    // A missing slot posts its error to the host's message list and shows no info text.
    host.clearMessages();
    Press("QuickLoad007");
    EXPECT_TRUE(shownTexts.empty());
    EXPECT_TRUE(host.hasMessage(MsgTypeError, 18, "Freeze file not found"));
    Press("LoadOopsFile");
    EXPECT_TRUE(host.hasMessage(MsgTypeError, 18, "Oops file not found"));

    // The oops snapshot is named after the ROM file.
    ASSERT_TRUE(CrvSaveStateFile(CrvMakeROMFilename("oops", DirSnapshot).c_str()));
    // The oops file is the ROM's full file name with .oops added, as CrvMakeROMFilename builds it
    // for the snapshot folder.
    Press("LoadOopsFile");
    EXPECT_EQ(lastShown(), "movie_input_trail.sfc.oops loaded");

    // A save that cannot be written says so and never claims success.
    shownTexts.clear();
    // The snapshot folder is set to a path that is then removed, so the save has nowhere to go.
    host.setDirectory(DirSnapshot, host.tempDir() / "states");
    std::filesystem::remove_all(host.tempDir() / "states");
    Press("QuickSave004");
    EXPECT_TRUE(shownTexts.empty()) << lastShown();
    EXPECT_TRUE(host.hasMessage(MsgTypeError, 24, "Failed to save movie_input_trail.004: its folder does not exist"));
}

TEST_F(EmulatorCommands, MovieControls)
{
    const std::string path = (host.tempDir() / "run.qlr").string();
    ASSERT_EQ(CrvMovieStartRecording(path.c_str(), 0x01, kMovieStartsFromReset, nullptr, 0), 1);
    host.runFrames(3);
    // A recording from reset counts no step for its first frame, so three frames make frame 2; the
    // soft reset is stored as a frame and makes it 3.
    Press("SoftReset");
    EXPECT_TRUE(CrvMovieIsRecording()) << "a recording stores the reset";
    EXPECT_EQ(CrvMovieGetFrame(), 3u);
    host.clearMessages();
    Press("EndRecordingMovie");
    EXPECT_FALSE(CrvMovieIsActive());
    EXPECT_TRUE(host.hasMessage(MsgTypeInfo, kMovieMessage, "Movie stop"));

    ASSERT_EQ(CrvMovieStartPlayback(path.c_str(), false), 1);
    host.runFrames(2);
    host.clearMessages();
    // During playback the same reset ends the movie and posts nothing.
    Press("SoftReset");
    EXPECT_FALSE(CrvMovieIsActive()) << "a reset ends a playback";
    EXPECT_TRUE(host.messages().empty()) << "quietly";
}

// Command 64 has no entry, and stderr reports it with the number in four hex digits: 64 becomes
// 0040. The named commands after it, run with no movie active, show nothing and leave the frame
// skip at 4.
TEST_F(EmulatorCommands, UnknownNumbersAndQuietNamesChangeNothing)
{
    CoreSettings.SkipFrames = 4;
    testing::internal::CaptureStderr();
    CrvRunEmulatorCommand(64, 1, 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Unknown command 0040"), std::string::npos) << err;
    for (const char *name : {"BeginRecordingMovie", "Debugger", "LoadFreezeFile", "LoadMovie", "SaveFreezeFile",
                             "ExitEmu", "SeekToFrame", "EndRecordingMovie"})
        Press(name);
    EXPECT_TRUE(shownTexts.empty());
    EXPECT_EQ(CoreSettings.SkipFrames, 4u);
}

}  // namespace
}  // namespace corvid::test
