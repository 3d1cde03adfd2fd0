// The controllers plugged into the two ports, every configured binding
// bound to its core command, and the queue that carries button events from
// the user-interface thread to the emulation thread.
#include <utility>

#include "emu_config.h"
#include "emu_core.h"
#include "services/controls.h"
#include "services/input_commands.h"

namespace {
void Bind(uint32_t id, const std::string &command) { CrvBindButton(id, CrvParseCommandName(command.c_str()), false); }

// The command of controller table row `button`: "Turbo_A" is "Turbo A".
std::string ButtonCommandName(int button)
{
    std::string name = snesButtonNames[button];
    for (char &c : name)
        if (c == '_')
            c = ' ';
    return name;
}

void AssignPorts(int configuration)
{
    switch (configuration) {
    case EmuConfig::TwoControllers:
        CrvAssignController(0, CtlJoypad, 0, 0, 0, 0);
        CrvAssignController(1, CtlJoypad, 1, 0, 0, 0);
        break;
    case EmuConfig::Mouse:
        CrvAssignController(0, CtlMouse, 0, 0, 0, 0);
        CrvAssignController(1, CtlJoypad, 0, 0, 0, 0);
        break;
    case EmuConfig::SuperScope:
        CrvAssignController(0, CtlJoypad, 0, 0, 0, 0);
        CrvAssignController(1, CtlSuperScope, 0, 0, 0, 0);
        break;
    case EmuConfig::Multitap:
        CrvAssignController(0, CtlJoypad, 0, 0, 0, 0);
        CrvAssignController(1, CtlMultitap, 1, 2, 3, 4);
        break;
    default:
        CrvAssignController(0, CtlJoypad, 0, 0, 0, 0);
        CrvAssignController(1, CtlNone, 0, 0, 0, 0);
        break;
    }
}

void BindSlots(const EmuConfig::Slots &slots, const std::string &command)
{
    for (const EmuBinding &binding : slots)
        if (binding.hash() != 0)
            Bind(binding.hash(), command);
}
}  // namespace

bool EmuCore::isCoreCommand(const std::string &name)
{
    uint8_t kind = CrvParseCommandName(name.c_str()).kind;
    return kind != CmdNone && kind != CmdInvalid;
}

void EmuCore::updateBindings(const EmuConfig &config)
{
    CrvClearInputMappings();
    AssignPorts(config.portConfiguration);

    for (int controller = 0; controller < EmuConfig::kControllers; controller++)
        for (int button = 0; button < EmuConfig::kControllerButtons; button++)
            BindSlots(config.controllerBindings[controller][button],
                      "Joypad" + std::to_string(controller + 1) + " " + ButtonCommandName(button));
    BindSlots(config.mouseBindings[0], "Mouse1 L");
    BindSlots(config.mouseBindings[1], "Mouse1 R");
    for (int input = 0; input < 5; input++)
        BindSlots(config.superscopeBindings[input], std::string("Superscope ") + superscopeButtonNames[input]);

    for (int i = 0; i < kShortcutCount; i++) {
        InputCommand command = CrvParseCommandName(shortcutNames()[i]);
        if (command.kind == CmdNone)
            continue;
        for (const EmuBinding &binding : config.shortcutBindings[i])
            if (binding.type != EmuBinding::None)
                CrvBindButton(binding.hash(), command, false);
    }

    CrvBindPointer(kPointerId, CrvParseCommandName("Pointer Mouse1+Superscope+Justifier1"), false);
    pointerX = 0;
    pointerY = 0;
    CrvReportPointer(kPointerId, 0, 0);
    Bind(kPointerId + 1, "Justifier1 Trigger");
    Bind(kPointerId + 3, "Justifier1 AimOffscreen Trigger");
    Bind(kPointerId + 2, "Justifier1 Start");
}

void EmuCore::queueButtonEvent(const EmuBinding &binding, bool pressed)
{
    std::lock_guard<std::mutex> lock(buttonMutex);
    buttonEvents.emplace_back(binding, pressed);
    buttonEventsPending = true;
}

void EmuCore::processButtonEvents()
{
    std::vector<std::pair<EmuBinding, bool>> events;
    {
        std::lock_guard<std::mutex> lock(buttonMutex);
        events.swap(buttonEvents);
        buttonEventsPending = false;
    }
    for (const auto &[binding, pressed] : events)
        CrvReportButton(binding.hash(), pressed);
}

void EmuCore::reportButton(const EmuBinding &binding, bool pressed) { CrvReportButton(binding.hash(), pressed); }

void EmuCore::placePointer(int x, int y)
{
    pointerX = int16_t(x);
    pointerY = int16_t(y);
    CrvReportPointer(kPointerId, pointerX, pointerY);
}
