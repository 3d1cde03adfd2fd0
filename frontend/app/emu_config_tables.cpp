// The binding tables' names and default keys, and the section resets.
#include <variant>

#include "emu_config.h"
#include "emu_config_schema.h"

const char *const snesButtonNames[18] = {"Up",      "Down",    "Left",    "Right",   "A",       "B",
                                         "X",       "Y",       "L",       "R",       "Start",   "Select",
                                         "Turbo_A", "Turbo_B", "Turbo_X", "Turbo_Y", "Turbo_L", "Turbo_R"};

const char *const superscopeButtonNames[5] = {"Fire", "Pause", "AutoFire", "Cursor", "AimOffscreen"};

namespace {
const char *const kShortcutNames[kShortcutCount] = {"OpenROM",
                                                    "EmuTurbo",
                                                    "ToggleEmuTurbo",
                                                    "PauseContinue",
                                                    "SoftReset",
                                                    "Reset",
                                                    "Quit",
                                                    "ToggleFullscreen",
                                                    "Screenshot",
                                                    "SaveSPC",
                                                    "SaveState",
                                                    "LoadState",
                                                    "UndoState",
                                                    "IncreaseSlot",
                                                    "DecreaseSlot",
                                                    "QuickSave000",
                                                    "QuickSave001",
                                                    "QuickSave002",
                                                    "QuickSave003",
                                                    "QuickSave004",
                                                    "QuickSave005",
                                                    "QuickSave006",
                                                    "QuickSave007",
                                                    "QuickSave008",
                                                    "QuickSave009",
                                                    "QuickLoad000",
                                                    "QuickLoad001",
                                                    "QuickLoad002",
                                                    "QuickLoad003",
                                                    "QuickLoad004",
                                                    "QuickLoad005",
                                                    "QuickLoad006",
                                                    "QuickLoad007",
                                                    "QuickLoad008",
                                                    "QuickLoad009",
                                                    "Rewind",
                                                    "GrabMouse",
                                                    "SwapControllers1and2",
                                                    "ToggleBG0",
                                                    "ToggleBG1",
                                                    "ToggleBG2",
                                                    "ToggleBG3",
                                                    "ToggleSprites",
                                                    "ToggleBackdrop",
                                                    "SoundChannel0",
                                                    "SoundChannel1",
                                                    "SoundChannel2",
                                                    "SoundChannel3",
                                                    "SoundChannel4",
                                                    "SoundChannel5",
                                                    "SoundChannel6",
                                                    "SoundChannel7",
                                                    "SoundChannelsOn",
                                                    "BeginRecordingMovie",
                                                    "EndRecordingMovie",
                                                    "SeekToFrame",
                                                    "SpeedUp",
                                                    "SpeedDown",
                                                    "FrameSkipUp",
                                                    "FrameSkipDown",
                                                    "ToggleMute",
                                                    "FrameAdvance",
                                                    "ToggleCheats",
                                                    "CheatsEditor",
                                                    "CheatsSearch"};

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

const char *const kDefaultControllerKeys[12] = {"Up", "Down", "Left", "Right", "d",      "c",
                                                "s",  "x",    "z",    "a",     "Return", "Space"};

EmuBinding Parse(const std::string &text)
{
    std::string copy = text;
    return EmuBinding::fromConfigString(copy);
}
}  // namespace

const char *const *shortcutNames() { return kShortcutNames; }

const char *const *EmuConfig::defaultShortcutKeys() { return kDefaultShortcutKeys; }

void EmuConfig::setDefaultControllerBindings()
{
    for (auto &controller : controllerBindings)
        for (auto &bindings : controller)
            bindings.fill(EmuBinding());
    for (auto &bindings : mouseBindings)
        bindings.fill(EmuBinding());
    for (auto &bindings : superscopeBindings)
        bindings.fill(EmuBinding());
    for (int i = 0; i < 12; i++)
        controllerBindings[0][i][0] = Parse(std::string("Keyboard ") + kDefaultControllerKeys[i]);
    mouseBindings[0][0] = EmuBinding::mouse(1);
    mouseBindings[1][0] = EmuBinding::mouse(2);
    superscopeBindings[0][0] = EmuBinding::mouse(1);
}

void EmuConfig::setDefaultShortcutBindings()
{
    for (int i = 0; i < kShortcutCount; i++) {
        shortcutBindings[i].fill(EmuBinding());
        shortcutBindings[i][0] = Parse(kDefaultShortcutKeys[i]);
    }
}

bool EmuConfig::setDefaults(int section)
{
    const bool all = section == -1;
    bool rebuild = false;
    for (const SettingRow &row : SettingRows()) {
        const int page = static_cast<int>(row.page);
        const bool reset =
            row.page == SettingsPage::AnyPage || page == section || (all && row.page != SettingsPage::Kept);
        if (!reset)
            continue;
        std::visit(
            [&](const auto &field) {
                auto &value = this->*field.member;
                if (row.rebuildsDriver && value != field.fallback)
                    rebuild = true;
                value = field.fallback;
            },
            row.field);
    }
    if (all || section == static_cast<int>(SettingsPage::Controllers))
        setDefaultControllerBindings();
    if (all || section == static_cast<int>(SettingsPage::Shortcuts))
        setDefaultShortcutBindings();
    return rebuild;
}

void EmuConfig::setVrrOverrides(bool enable)
{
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
