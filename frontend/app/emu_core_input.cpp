// The controllers plugged into the two ports, the core command of every
// row of the binding tables, and the queue that carries button events from
// the user-interface thread to the emulation thread.
#include <utility>

#include "emu_config.h"
#include "emu_core.h"
#include "host/input.h"

namespace {
// Parses `command` into a core command and binds it to button id `id`; updateBindings uses it for
// the ids that follow kPointerId.
void Bind(uint32_t id, const std::string &command) { CrvBindButton(id, CrvParseCommandName(command.c_str()), false); }

// The command of controller table row `button`: "Turbo_A" is "Turbo A".
std::string ButtonCommandName(int button)
{
    // Copies the table entry, so replacing the underscores leaves snesButtonNames itself
    // unchanged.
    std::string name = snesButtonNames[button];
    for (char &c : name)
        if (c == '_')
            c = ' ';
    return name;
}

// Any configuration value not matched below falls to the default, which puts only a joypad in port
// 0 and leaves port 1 empty.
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

}  // namespace

// A name is a core command when the parser gives it a kind other than CmdNone or CmdInvalid.
bool EmuCore::isCoreCommand(const std::string &name)
{
    uint8_t kind = CrvParseCommandName(name.c_str()).kind;
    return kind != CmdNone && kind != CmdInvalid;
}

void EmuCore::forEachInputCommand(const EmuConfig &config,
                                  const std::function<void(const EmuConfig::Slots &, InputCommand)> &add)
{
    auto command = [](const std::string &name) { return CrvParseCommandName(name.c_str()); };
    // Buttons are the outer loop, so `add` gets one button for every controller before the next
    // button. For controller index 1 and a row named Turbo_A, the command is parsed from "Joypad2
    // Turbo A".
    for (int button = 0; button < EmuConfig::kControllerButtons; button++)
        for (int controller = 0; controller < EmuConfig::kControllers; controller++)
            add(config.controllerBindings[controller][button],
                command("Joypad" + std::to_string(controller + 1) + " " + ButtonCommandName(button)));
    add(config.mouseBindings[0], command("Mouse1 L"));
    add(config.mouseBindings[1], command("Mouse1 R"));
    // There are five Superscope inputs, each paired by index with its name in
    // superscopeButtonNames.
    for (int input = 0; input < 5; input++)
        add(config.superscopeBindings[input], command(std::string("Superscope ") + superscopeButtonNames[input]));
}

void EmuCore::updateBindings(const EmuConfig &config)
{
    // Clearing first means that no mapping made by an earlier call survives a change of
    // configuration.
    CrvClearInputMappings();
    AssignPorts(config.portConfiguration);

    // Keys and gamepads are looked up in the application's binding map and
    // their commands run directly; only the pointer's ids are bound here.
    CrvBindPointer(kPointerId, CrvParseCommandName("Pointer Mouse1+Superscope+Justifier1"), false);
    // The stored position and the core's pointer both start at 0,0, so the deltas that movePointer
    // adds build on the position the core sees.
    pointerX = 0;
    pointerY = 0;
    CrvReportPointer(kPointerId, 0, 0);
    Bind(kPointerId + 1, "Justifier1 Trigger");
    Bind(kPointerId + 3, "Justifier1 AimOffscreen Trigger");
    Bind(kPointerId + 2, "Justifier1 Start");
}

// Called from the user-interface thread. The flag lets pollNetplayInput return early, without
// taking the lock, when nothing is queued.
void EmuCore::queueButtonEvent(InputCommand command, bool pressed)
{
    std::lock_guard<std::mutex> lock(buttonMutex);
    buttonEvents.emplace_back(command, pressed);
    buttonEventsPending = true;
}

void EmuCore::processButtonEvents()
{
    // Swapping under the lock takes the whole queue in one step and leaves an empty one behind.
    // Commands then run without the mutex held, so queueButtonEvent is not blocked while they run,
    // and they run in the order they were queued.
    std::vector<std::pair<InputCommand, bool>> events;
    {
        std::lock_guard<std::mutex> lock(buttonMutex);
        events.swap(buttonEvents);
        buttonEventsPending = false;
    }
    for (const auto &[command, pressed] : events)
        runCommand(command, pressed);
}

void EmuCore::runCommand(InputCommand command, bool pressed) { CrvExecuteCommand(command, pressed, 0); }

// Coordinates are narrowed to int16_t, so values outside -32768..32767 wrap. movePointer passes
// the stored position plus its delta through here.
void EmuCore::placePointer(int x, int y)
{
    pointerX = int16_t(x);
    pointerY = int16_t(y);
    CrvReportPointer(kPointerId, pointerX, pointerY);
}
