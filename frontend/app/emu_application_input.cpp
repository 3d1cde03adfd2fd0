// The binding map and input dispatch: every key, mouse button and gamepad
// input arrives as a binding and goes to a capturing binding panel, to a
// frontend shortcut, to the core's button queue, or to a core command.
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "emu_application.h"
#include "emu_core.h"
#include "input/emu_joystick_manager.h"

namespace {
// The rate changeSpeed scales from until the emulation thread has shown a frame and can measure
// one.
constexpr double kNominalFrameRate = 60.098813;
// The entry name that marks a binding as controller input rather than a shortcut; reportBinding
// compares against it.
const std::string kControllerInput = "Corvid";
}  // namespace

// Shortcuts go into the map first. try_emplace keeps the first entry for a hash, so a shortcut
// beats a controller binding on the same input, and the lower shortcut index wins between
// shortcuts.
void EmuApplication::updateBindings()
{
    // A binding taken by a shortcut is the shortcut's.
    bindingMap.clear();
    for (int i = 0; i < kShortcutCount; i++) {
        std::string name = shortcutNames()[i];
        InputCommand command = CrvParseCommandName(name.c_str());
        // A name that parses to no core command (None or Invalid) is handled by handleBinding on
        // the user-interface side.
        bool uiHandled = command.kind == CmdNone || command.kind == CmdInvalid;
        for (const EmuBinding &binding : config->shortcutBindings[i])
            if (binding.type != EmuBinding::None)
                bindingMap.try_emplace(binding.hash(), BindingEntry{name, uiHandled, command});
    }
    EmuCore::forEachInputCommand(*config, [this](const EmuConfig::Slots &bindings, InputCommand command) {
        for (const EmuBinding &binding : bindings)
            if (binding.hash() != 0)
                bindingMap.try_emplace(binding.hash(), BindingEntry{kControllerInput, false, command});
    });

    {
        EmuThread::Hold hold = holdThread();
        // The core gets the new bindings under a hold; the frontend's map is already rebuilt by
        // then.
        core->updateBindings(*config);
    }
    emit bindingsChanged();
}

bool EmuApplication::isBound(const EmuBinding &binding) const { return bindingMap.count(binding.hash()) != 0; }

void EmuApplication::reportBinding(const EmuBinding &binding, bool pressed)
{
    // Capture takes only presses; the release of the captured input still goes through the map
    // below.
    if (pressed && bindingCaptureCallback) {
        bindingCaptureCallback(binding);
        return;
    }
    auto entry = bindingMap.find(binding.hash());
    if (entry == bindingMap.end())
        return;
    if (entry->second.uiHandled) {
        // A copy: the shortcut may rebuild the map (a controller swap).
        std::string name = entry->second.name;
        handleBinding(name, pressed);
        return;
    }
    // The core's commands (slot keys, resets, movies) act on a game: with
    // none they would write or read the closed game's files.
    if (entry->second.name != kControllerInput && !core->gameActive)
        return;
    // A reference into the map entry, so the last-pressed mark written below lasts from one event
    // to the next.
    InputCommand &command = entry->second.command;
    // Emulator commands act on changes only, not on key repeat.
    const bool last = command.marks & kMarkLastPressed;
    // Key repeat sends pressed again while held: last is already true, so a CmdEmulator command is
    // dropped, and it fires again only after a release. Other kinds go on and only have the mark
    // refreshed.
    if (command.kind == CmdEmulator && last == pressed)
        return;
    command.marks = static_cast<uint8_t>((command.marks & ~kMarkLastPressed) | (pressed ? kMarkLastPressed : 0));
    if (entry->second.name == kControllerInput) {
        // Queued first, then the thread is told to process; the pressed state travels with the
        // event.
        core->queueButtonEvent(command, pressed);
        emuThread->processButtonEvents();
        return;
    }
    // Queued ahead of the command, so the undo state is the one before the load.
    if (pressed && entry->second.name.starts_with("QuickLoad"))
        emuThread->saveUndoState();
    emuThread->runCommand(command, pressed);
}

void EmuApplication::swapControllers1and2()
{
    // The two controllers' whole binding tables are exchanged in the config itself, and the map
    // and the core are rebuilt from it.
    std::swap(config->controllerBindings[0], config->controllerBindings[1]);
    updateBindings();
    controllersSwapped = !controllersSwapped;
}

void EmuApplication::restoreSwappedControllers()
{
    if (!controllersSwapped)
        return;
    // Swapping again undoes the exchange and clears the flag, so the stored bindings are as the
    // user set them.
    swapControllers1and2();
    controllersSwapped = false;
}

void EmuApplication::showMessage(const std::string &text) { emuThread->showMessage(text); }

void EmuApplication::changeSpeed(bool faster)
{
    // With no fixed rate, a start from the nominal 60.098813 fps and SpeedUp give a step of
    // 6.0098813 and a new fixed rate of 66.1086943. The rate stays between one step (10% of base)
    // and ten times base.
    double base = emuThread->framesShown() > 0 ? emuThread->frameRate() : kNominalFrameRate;
    double rate = config->fixedFrameRate > 0 ? config->fixedFrameRate : base;
    double step = 0.1 * base;
    rate += faster ? step : -step;
    rate = std::min(10 * base, std::max(step, rate));
    config->fixedFrameRate = rate;
    updateSettings();
    configChanged();
    showMessage("Speed: " + std::to_string(int(rate / base * 100)) + "%");
}

void EmuApplication::handleBinding(const std::string &name, bool pressed)
{
    // Game shortcuts run only with a game loaded; the application ones below work without one.
    if (core->gameActive)
        handleGameBinding(name, pressed);

    if (name == "Quit" && pressed) {
        if (window)
            window->close();
    } else if (name == "OpenROM" && pressed) {
        emit openFileRequested();
    } else if (name == "ToggleFullscreen" && !pressed) {
        emit fullscreenToggleRequested();
    }
}

void EmuApplication::handleGameBinding(const std::string &name, bool pressed)
{
    // Rewind follows both press and release, so it lasts while the key is held; every other game
    // shortcut acts on press only.
    if (name == "Rewind") {
        core->rewinding = pressed;
        return;
    }
    if (!pressed)
        return;

    if (name == "IncreaseSlot" || name == "DecreaseSlot") {
        // Slots wrap: IncreaseSlot at 999 gives 0, and DecreaseSlot at 0 gives 999.
        saveSlot += name == "IncreaseSlot" ? 1 : -1;
        if (saveSlot > 999)
            saveSlot = 0;
        if (saveSlot < 0)
            saveSlot = 999;
        emuThread->showSlotMessage(saveSlot);
    } else if (name == "PauseContinue") {
        emit pauseToggleRequested();
    } else if (name == "SaveState") {
        saveState(saveSlot);
    } else if (name == "LoadState") {
        loadState(saveSlot);
    } else if (name == "UndoState") {
        loadUndoState();
    } else if (name == "SwapControllers1and2") {
        swapControllers1and2();
        showMessage(controllersSwapped ? "Swap pads: P1=Joypad2 P2=Joypad1" : "Swap pads: P1=Joypad1 P2=Joypad2");
    } else if (name == "GrabMouse") {
        // The mouse grab is asked for only when the ports are set to the mouse; otherwise the key
        // does nothing.
        if (config->portConfiguration == EmuConfig::Mouse)
            emit mouseGrabToggleRequested();
    } else if (name == "SpeedUp" || name == "SpeedDown") {
        changeSpeed(name == "SpeedUp");
    } else if (name == "FrameSkipUp" || name == "FrameSkipDown") {
        // Frame skip stays within 0 to 59; pressing past either end leaves it there but still
        // shows the message.
        config->fixedFrameSkip = std::clamp(config->fixedFrameSkip + (name == "FrameSkipUp" ? 1 : -1), 0, 59);
        updateSettings();
        configChanged();
        showMessage("Frame skip: " + std::to_string(config->fixedFrameSkip));
    } else if (name == "ToggleMute") {
        config->mute = !config->mute;
        updateSettings();
        configChanged();
    } else if (name == "FrameAdvance") {
        emit frameAdvanceRequested();
    } else if (name == "ToggleCheats") {
        setCheatsEnabled(!cheatsEnabled());
    } else if (name == "CheatsEditor") {
        emit cheatsEditorRequested();
    } else if (name == "CheatsSearch") {
        emit cheatSearchRequested();
    }
}

void EmuApplication::reportPointer(int dx, int dy) { emuThread->movePointer(dx, dy); }

void EmuApplication::reportAbsolutePointer(int x, int y) { emuThread->placePointer(x, y); }

void EmuApplication::reportMouseButton(int button, bool pressed)
{
    // Mouse buttons take ids counted up from kPointerId, button 0 being kPointerId itself.
    emuThread->reportButton(EmuCore::kPointerId + uint32_t(button), pressed);
}

void EmuApplication::startPollTimer()
{
    // Assigning a new pointer deletes any earlier timer, which stops it. The 1 ms precise
    // repeating timer runs pollJoysticks on this thread.
    pollTimer = std::make_unique<QTimer>();
    pollTimer->setTimerType(Qt::PreciseTimer);
    pollTimer->setInterval(1);
    pollTimer->setSingleShot(false);
    QObject::connect(pollTimer.get(), &QTimer::timeout, [this] { pollJoysticks(); });
    pollTimer->start();
}

void EmuApplication::pollJoysticks()
{
    if (!joystickManager)
        return;
    // Each tick drains every pending event, so a burst is handled at once rather than one per
    // tick.
    while (auto event = joystickManager->pollEvent()) {
        switch (event->type) {
        case SDL_EVENT_JOYSTICK_AXIS_MOTION:
            // One axis event can yield several transitions, a press in one direction and a release
            // in the other, each reported as its own binding.
            for (auto &t : joystickManager->axisTransitions(event->jaxis, 33))
                reportBinding(EmuBinding::joystickAxis(t.guid, t.axis, t.direction), t.pressed);
            break;
        case SDL_EVENT_JOYSTICK_HAT_MOTION:
            for (auto &t : joystickManager->hatTransitions(event->jhat))
                reportBinding(EmuBinding::joystickHat(t.guid, t.hat, t.direction), t.pressed);
            break;
        case SDL_EVENT_JOYSTICK_BUTTON_DOWN:
        case SDL_EVENT_JOYSTICK_BUTTON_UP: {
            std::string guid = joystickManager->guidOf(event->jbutton.which);
            // The same line serves both button events; down carries whether this is a press or a
            // release.
            reportBinding(EmuBinding::joystickButton(guid, event->jbutton.button), event->jbutton.down);
            break;
        }
        case SDL_EVENT_JOYSTICK_ADDED:
        case SDL_EVENT_JOYSTICK_REMOVED:
            if (joysticksChangedCallback)
                joysticksChangedCallback();
            // A device coming or going rebuilds the map, as bindings are keyed by the device's
            // guid.
            updateBindings();
            break;
        default: break;
        }
    }
}
