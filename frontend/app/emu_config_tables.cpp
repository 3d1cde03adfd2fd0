// The binding tables' names and default keys, and the section resets.
#include <variant>

#include "emu_config.h"
#include "emu_config_schema.h"
#include "host/command_names.h"
#include "host/input.h"

// Eighteen names; the first twelve are the core's own joypad names, taken by index, so they read
// the same as the core's. setDefaultControllerBindings gives a default key only to the first
// twelve rows (kDefaultControllerKeys has twelve entries), so the six turbo rows start with no
// binding.
const char *const snesButtonNames[18] = {JoypadButtonNames[0],
                                         JoypadButtonNames[1],
                                         JoypadButtonNames[2],
                                         JoypadButtonNames[3],
                                         JoypadButtonNames[4],
                                         JoypadButtonNames[5],
                                         JoypadButtonNames[6],
                                         JoypadButtonNames[7],
                                         JoypadButtonNames[8],
                                         JoypadButtonNames[9],
                                         JoypadButtonNames[10],
                                         JoypadButtonNames[11],
                                         "Turbo_A",
                                         "Turbo_B",
                                         "Turbo_X",
                                         "Turbo_Y",
                                         "Turbo_L",
                                         "Turbo_R"};

// Five names. The only Super Scope default set below is superscopeBindings[0][0], which becomes
// mouse button 1.
const char *const superscopeButtonNames[5] = {"Fire", "Pause", "AutoFire", "Cursor", "AimOffscreen"};

namespace {
// A shortcut that is a core command keeps the core's own name.
constexpr const char *Core(int command) { return EmulatorCommandNames[command]; }

// The shortcuts by number.
const char *const kShortcutNames[kShortcutCount] = {
    "OpenROM",
    Core(CmdEmuTurbo),
    Core(CmdToggleEmuTurbo),
    "PauseContinue",
    Core(CmdSoftReset),
    Core(CmdReset),
    "Quit",
    "ToggleFullscreen",
    Core(CmdScreenshot),
    Core(CmdSaveSPC),
    "SaveState",
    "LoadState",
    "UndoState",
    "IncreaseSlot",
    "DecreaseSlot",
    Core(CmdQuickSave000),
    Core(CmdQuickSave000 + 1),
    Core(CmdQuickSave000 + 2),
    Core(CmdQuickSave000 + 3),
    Core(CmdQuickSave000 + 4),
    Core(CmdQuickSave000 + 5),
    Core(CmdQuickSave000 + 6),
    Core(CmdQuickSave000 + 7),
    Core(CmdQuickSave000 + 8),
    Core(CmdQuickSave000 + 9),
    Core(CmdQuickLoad000),
    Core(CmdQuickLoad000 + 1),
    Core(CmdQuickLoad000 + 2),
    Core(CmdQuickLoad000 + 3),
    Core(CmdQuickLoad000 + 4),
    Core(CmdQuickLoad000 + 5),
    Core(CmdQuickLoad000 + 6),
    Core(CmdQuickLoad000 + 7),
    Core(CmdQuickLoad000 + 8),
    Core(CmdQuickLoad000 + 9),
    "Rewind",
    "GrabMouse",
    "SwapControllers1and2",
    Core(CmdToggleBG0),
    Core(CmdToggleBG0 + 1),
    Core(CmdToggleBG0 + 2),
    Core(CmdToggleBG0 + 3),
    Core(CmdToggleSprites),
    Core(CmdToggleBackdrop),
    Core(CmdSoundChannel0),
    Core(CmdSoundChannel0 + 1),
    Core(CmdSoundChannel0 + 2),
    Core(CmdSoundChannel0 + 3),
    Core(CmdSoundChannel0 + 4),
    Core(CmdSoundChannel0 + 5),
    Core(CmdSoundChannel0 + 6),
    Core(CmdSoundChannel0 + 7),
    Core(CmdSoundChannelsOn),
    Core(CmdBeginRecordingMovie),
    Core(CmdEndRecordingMovie),
    Core(CmdSeekToFrame),
    "SpeedUp",
    "SpeedDown",
    "FrameSkipUp",
    "FrameSkipDown",
    "ToggleMute",
    "FrameAdvance",
    "ToggleCheats",
    "CheatsEditor",
    "CheatsSearch",
};

// Paired with kShortcutNames purely by index, and both arrays are sized by kShortcutCount, so a
// shortcut added to one needs its entry at the same place in the other. For example, index 0 pairs
// "OpenROM" with "Keyboard Ctrl+o". Index 5, Core(CmdReset), is empty. Indexes 44 to 51, the eight
// sound channels, get "Keyboard Alt+1" to "Keyboard Alt+8", and index 52, CmdSoundChannelsOn, gets
// "Keyboard Alt+0".
const char *const kDefaultShortcutKeys[kShortcutCount] = {"Keyboard Ctrl+o",
                                                          "Keyboard Tab",
                                                          "Keyboard `",
                                                          "Keyboard p",
                                                          "Keyboard Ctrl+r",
                                                          "",
                                                          "Keyboard Ctrl+q",
                                                          "Keyboard F11",
                                                          "Keyboard F12",
                                                          "",
                                                          "Keyboard Ctrl+s",
                                                          "Keyboard Ctrl+l",
                                                          "Keyboard Ctrl+u",
                                                          "Keyboard Ctrl++",
                                                          "Keyboard Ctrl+-",
                                                          "Keyboard Shift+F1",
                                                          "Keyboard Shift+F2",
                                                          "Keyboard Shift+F3",
                                                          "Keyboard Shift+F4",
                                                          "Keyboard Shift+F5",
                                                          "Keyboard Shift+F6",
                                                          "Keyboard Shift+F7",
                                                          "Keyboard Shift+F8",
                                                          "Keyboard Shift+F9",
                                                          "Keyboard Shift+F10",
                                                          "Keyboard F1",
                                                          "Keyboard F2",
                                                          "Keyboard F3",
                                                          "Keyboard F4",
                                                          "Keyboard F5",
                                                          "Keyboard F6",
                                                          "Keyboard F7",
                                                          "Keyboard F8",
                                                          "Keyboard F9",
                                                          "Keyboard F10",
                                                          "Keyboard y",
                                                          "Keyboard Ctrl+g",
                                                          "Keyboard 6",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "",
                                                          "Keyboard Alt+1",
                                                          "Keyboard Alt+2",
                                                          "Keyboard Alt+3",
                                                          "Keyboard Alt+4",
                                                          "Keyboard Alt+5",
                                                          "Keyboard Alt+6",
                                                          "Keyboard Alt+7",
                                                          "Keyboard Alt+8",
                                                          "Keyboard Alt+0",
                                                          "Keyboard Ctrl+Alt+r",
                                                          "Keyboard Ctrl+Alt+p",
                                                          "",
                                                          "Keyboard =",
                                                          "Keyboard -",
                                                          "Keyboard Shift+=",
                                                          "Keyboard Shift+-",
                                                          "",
                                                          "Keyboard \\",
                                                          "",
                                                          "Keyboard Alt+g",
                                                          "Keyboard Alt+a"};

// Key names only: setDefaultControllerBindings puts "Keyboard " in front of each, so entry 10
// becomes "Keyboard Return". The order is that of controller 0's first twelve binding rows.
const char *const kDefaultControllerKeys[12] = {"Up", "Down", "Left", "Right", "d",      "c",
                                                "s",  "x",    "z",    "a",     "Return", "Space"};

// Hands fromConfigString a local copy, so whatever it does to its argument never reaches the
// caller's string or a table literal.
EmuBinding Parse(const std::string &text)
{
    std::string copy = text;
    return EmuBinding::fromConfigString(copy);
}
}  // namespace

// A bare pointer to kShortcutCount names; the caller must keep its index within that count, since
// no length comes with it.
const char *const *shortcutNames() { return kShortcutNames; }

// Same contract as shortcutNames: kShortcutCount entries, in kShortcutNames order.
const char *const *EmuConfig::defaultShortcutKeys() { return kDefaultShortcutKeys; }

// Restores the input tables to a known state: every slot of every controller, mouse and Super
// Scope row is emptied first, and then only a handful of defaults are written back. Controllers
// other than 0 end up with no bindings at all.
void EmuConfig::setDefaultControllerBindings()
{
    // Without this clearing, bindings in slots 1 and up, or on other controllers, would survive a
    // reset alongside the new defaults.
    for (auto &controller : controllerBindings)
        for (auto &bindings : controller)
            bindings.fill(EmuBinding());
    for (auto &bindings : mouseBindings)
        bindings.fill(EmuBinding());
    for (auto &bindings : superscopeBindings)
        bindings.fill(EmuBinding());
    // Only slot 0 of rows 0 to 11 is filled. For example, i = 0 parses "Keyboard Up".
    for (int i = 0; i < 12; i++)
        controllerBindings[0][i][0] = Parse(std::string("Keyboard ") + kDefaultControllerKeys[i]);
    // Mouse rows 0 and 1 get mouse buttons 1 and 2. The Super Scope's row 0 also takes button 1,
    // so one click can feed both tables.
    mouseBindings[0][0] = EmuBinding::mouse(1);
    mouseBindings[1][0] = EmuBinding::mouse(2);
    superscopeBindings[0][0] = EmuBinding::mouse(1);
}

// For each shortcut, every slot is emptied, then slot 0 is parsed from the default key at the same
// index.
void EmuConfig::setDefaultShortcutBindings()
{
    for (int i = 0; i < kShortcutCount; i++) {
        shortcutBindings[i].fill(EmuBinding());
        shortcutBindings[i][0] = Parse(kDefaultShortcutKeys[i]);
    }
}

// section is a SettingsPage number, with -1 meaning every page. Each row value is put back to its
// fallback. The return value is true when at least one reset row marked rebuildsDriver held a
// value other than its fallback, meaning the caller must make a display or sound driver anew.
bool EmuConfig::setDefaults(int section)
{
    const bool all = section == -1;
    bool rebuild = false;
    for (const SettingRow &row : SettingRows()) {
        const int page = static_cast<int>(row.page);
        // Three cases reset a row. An AnyPage row is reset on every call. A page's rows are reset
        // when section matches that page. When all is set, every row is reset except Kept rows.
        // For example, setDefaults(1) resets the Display and AnyPage rows but leaves the
        // Everything and Kept rows alone.
        const bool reset =
            row.page == SettingsPage::AnyPage || page == section || (all && row.page != SettingsPage::Kept);
        if (!reset)
            continue;
        // The visit picks the row's SettingField type, and its member pointer reaches the matching
        // EmuConfig field.
        std::visit(
            [&](const auto &field) {
                auto &value = this->*field.member;
                // The comparison has to come before the assignment on the next line; afterwards
                // the value would always equal its fallback. A setting already at its default does
                // not ask for a rebuild.
                if (row.rebuildsDriver && value != field.fallback)
                    rebuild = true;
                value = field.fallback;
            },
            row.field);
    }
    // The binding tables are not schema rows. They are reset only with their own page (Controllers
    // 4, Shortcuts 5) or with every page.
    if (all || section == static_cast<int>(SettingsPage::Controllers))
        setDefaultControllerBindings();
    if (all || section == static_cast<int>(SettingsPage::Shortcuts))
        setDefaultShortcutBindings();
    return rebuild;
}

// Swaps in the frame-pacing values used with variable refresh and brings the user's values back
// afterwards. The saved* fields hold the originals in between.
void EmuConfig::setVrrOverrides(bool enable)
{
    // Returning on an unchanged state stops a second enable from overwriting the saved originals
    // with the override values. An enable is ignored while adjustForVRR is off, but a disable
    // still restores.
    if (enable == vrrOverridesActive || (enable && !adjustForVRR))
        return;
    vrrOverridesActive = enable;
    if (enable) {
        savedFixedFrameRate = fixedFrameRate;
        savedInputRate = inputRate;
        savedSpeedSyncMethod = speedSyncMethod;
        savedVSync = vsync;
        fixedFrameRate = 0.0;
        inputRate = 32040;
        vsync = true;
        speedSyncMethod = Timer;
    } else {
        fixedFrameRate = savedFixedFrameRate;
        inputRate = savedInputRate;
        speedSyncMethod = savedSpeedSyncMethod;
        vsync = savedVSync;
    }
}
