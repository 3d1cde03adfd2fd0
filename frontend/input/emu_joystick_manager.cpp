/*
 * Keeps the open SDL joysticks and gamepads in a table keyed by joystick id. Each entry holds a
 * player slot, resting axis values and last hat bits. pollEvent drains SDL's queue, opening or
 * closing devices as they come and go, and hands back each joystick event. axisTransitions and
 * hatTransitions then turn raw motion into press and release edges against the stored state.
 * pressedSnesButtons and describeInputState read live device state instead of events.
 */
#include "emu_joystick_manager.h"

#include <cstdio>

#include "host/input.h"

namespace {
constexpr int kMaxSlots = 10000;
// The order in which a hat's changed directions are reported: up, down, left, right.
const uint8_t kHatBitOrder[4] = {SDL_HAT_UP, SDL_HAT_DOWN, SDL_HAT_LEFT, SDL_HAT_RIGHT};

// Thresholds are measured from the axis's resting value toward each end. With rest 0 and 33
// percent, the upper one is 32767*33/100 = 10813 and the lower is -10813.
int UpperThreshold(int initial, int percent) { return initial + (32767 - initial) * percent / 100; }
int LowerThreshold(int initial, int percent) { return initial - (initial + 32768) * percent / 100; }

// Returns 1 above the upper threshold, -1 below the lower, and 0 in the dead zone between them.
int Band(int value, int initial, int percent)
{
    if (value > UpperThreshold(initial, percent))
        return 1;
    if (value < LowerThreshold(initial, percent))
        return -1;
    return 0;
}
}  // namespace

EmuJoystickManager::EmuJoystickManager() { SDL_Init(SDL_INIT_JOYSTICK | SDL_INIT_GAMEPAD); }

bool EmuJoystickManager::slotTaken(int slot) const
{
    for (const auto &[id, device] : devices)
        if (device.slot == slot)
            return true;
    return false;
}

int EmuJoystickManager::lowestFreeSlot() const
{
    // Slots are searched upward from 0, so the first free number is reused. The result is -1 only
    // when every slot below kMaxSlots is taken.
    for (int slot = 0; slot < kMaxSlots; slot++)
        if (!slotTaken(slot))
            return slot;
    return -1;
}

void EmuJoystickManager::addDevice(SDL_JoystickID id)
{
    Device d;
    d.instanceId = id;
    d.isGamepad = SDL_IsGamepad(id);
    // A gamepad is opened through the gamepad API, and its joystick handle comes from that
    // gamepad, so closing the gamepad releases both.
    if (d.isGamepad) {
        d.gamepad = SDL_OpenGamepad(id);
        d.joystick = d.gamepad ? SDL_GetGamepadJoystick(d.gamepad) : nullptr;
    } else {
        d.joystick = SDL_OpenJoystick(id);
    }
    // A device that fails to open gets no table entry.
    if (!d.joystick)
        return;

    d.buttonCount = SDL_GetNumJoystickButtons(d.joystick);
    d.axisCount = SDL_GetNumJoystickAxes(d.joystick);
    d.hatCount = SDL_GetNumJoystickHats(d.joystick);
    // Negative counts from SDL are treated as zero, so the vectors are never sized from an error
    // value.
    d.axes.resize(d.axisCount > 0 ? size_t(d.axisCount) : 0);
    for (int i = 0; i < int(d.axes.size()); i++) {
        Sint16 state = 0;
        // When SDL has no initial state for an axis, its rest is taken as 0. The last value starts
        // at the rest, so the first motion is judged against the dead zone.
        if (!SDL_GetJoystickAxisInitialState(d.joystick, i, &state))
            state = 0;
        d.axes[i] = {state, state};
    }
    // Hats start centred (no direction bits set).
    d.hats.assign(d.hatCount > 0 ? size_t(d.hatCount) : 0, 0);
    d.joystickId = SDL_GetJoystickID(d.joystick);
    char guid[33] = {};
    SDL_GUIDToString(SDL_GetJoystickGUID(d.joystick), guid, sizeof guid);
    d.guid = guid;

    // A GUID seen before gets its remembered slot back if that slot is still free; otherwise it
    // gets the lowest free slot, which is then remembered. A device with an empty GUID gets a slot
    // that is never remembered.
    if (!d.guid.empty()) {
        auto remembered = slotMemory.find(d.guid);
        if (remembered != slotMemory.end() && !slotTaken(remembered->second)) {
            d.slot = remembered->second;
        } else {
            d.slot = lowestFreeSlot();
            if (d.slot >= 0)
                slotMemory[d.guid] = d.slot;
        }
    } else {
        d.slot = lowestFreeSlot();
    }

    const char *name = SDL_GetJoystickName(d.joystick);
    std::printf("Slot %d [GUID %s]: %s: ", d.slot, d.guid.c_str(), name ? name : "");
    std::printf("%zu axes, %d buttons, %zu hats, %s API\n", d.axes.size(), d.buttonCount, d.hats.size(),
                d.isGamepad ? "Controller" : "Joystick");
    // The table is keyed by joystick id; an id already present keeps its existing entry.
    devices.try_emplace(d.joystickId, std::move(d));
}

std::optional<SDL_Event> EmuJoystickManager::pollEvent()
{
    SDL_Event event;
    // Non-joystick events are read and dropped; the loop stops at the first joystick event.
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        // The device is opened before the event is handed back, so the caller can already look it
        // up.
        case SDL_EVENT_JOYSTICK_ADDED: addDevice(event.jdevice.which); return event;
        case SDL_EVENT_JOYSTICK_REMOVED: {
            auto found = devices.find(event.jdevice.which);
            if (found != devices.end()) {
                // A gamepad is closed through its gamepad handle, and a plain joystick through its
                // joystick handle.
                if (found->second.gamepad)
                    SDL_CloseGamepad(found->second.gamepad);
                else
                    SDL_CloseJoystick(found->second.joystick);
                devices.erase(found);
            }
            return event;
        }
        case SDL_EVENT_JOYSTICK_AXIS_MOTION:
        case SDL_EVENT_JOYSTICK_HAT_MOTION:
        case SDL_EVENT_JOYSTICK_BUTTON_DOWN:
        case SDL_EVENT_JOYSTICK_BUTTON_UP: return event;
        default: break;
        }
    }
    return std::nullopt;
}

std::vector<EmuJoystickManager::AxisTransition> EmuJoystickManager::axisTransitions(const SDL_JoyAxisEvent &event,
                                                                                    int thresholdPercent)
{
    std::vector<AxisTransition> out;
    auto found = devices.find(event.which);
    // An unknown device, or an axis index past the ones seen at open, gives no transitions.
    if (found == devices.end() || event.axis >= found->second.axes.size())
        return out;
    Device &d = found->second;
    AxisState &axis = d.axes[event.axis];
    int before = Band(axis.last, axis.initial, thresholdPercent);
    int after = Band(event.value, axis.initial, thresholdPercent);
    // The new value is stored even when the band stays the same, so the next event is compared
    // with it.
    axis.last = event.value;
    if (before == after)
        return out;
    // Example at rest 0, 33 percent: going from 20000 to -20000 moves from band 1 to band -1. That
    // reports two transitions, the negative direction pressed first and then the positive one
    // released.
    if (before == -1 || after == -1)
        out.push_back({d.guid, event.axis, -1, after == -1});
    if (before == 1 || after == 1)
        out.push_back({d.guid, event.axis, 1, after == 1});
    return out;
}

std::vector<EmuJoystickManager::HatTransition> EmuJoystickManager::hatTransitions(const SDL_JoyHatEvent &event)
{
    std::vector<HatTransition> out;
    auto found = devices.find(event.which);
    if (found == devices.end() || event.hat >= found->second.hats.size())
        return out;
    Device &d = found->second;
    uint8_t old = d.hats[event.hat];
    if (old == event.value)
        return out;
    // Each changed bit gives one transition. Going from up to up-and-right reports only right
    // pressed; going from up to down reports up released, then down pressed.
    for (uint8_t bit : kHatBitOrder)
        if ((old ^ event.value) & bit)
            out.push_back({d.guid, event.hat, bit, (event.value & bit) != 0});
    // The stored hat value is updated only after the changes have been listed against the old one.
    d.hats[event.hat] = event.value;
    return out;
}

std::vector<std::pair<SDL_JoystickID, std::string>> EmuJoystickManager::listGamepads() const
{
    std::vector<std::pair<SDL_JoystickID, std::string>> out;
    // Only devices opened through the gamepad API are listed, each with its instance id and name
    // (empty when SDL has none).
    for (const auto &[id, d] : devices)
        if (d.isGamepad) {
            const char *name = SDL_GetJoystickName(d.joystick);
            out.emplace_back(d.instanceId, name ? name : "");
        }
    return out;
}

std::string EmuJoystickManager::guidOf(SDL_JoystickID id) const
{
    auto found = devices.find(id);
    return found == devices.end() ? std::string() : found->second.guid;
}

std::vector<std::string> EmuJoystickManager::pressedSnesButtons(const EmuBinding *table, int perButton) const
{
    std::vector<std::string> names;
    // A null table or a nonpositive row width gives an empty list.
    if (!table || perButton <= 0)
        return names;
    for (const auto &[id, d] : devices) {
        if (!d.joystick)
            continue;
        std::map<int, const char *> buttons;
        std::map<std::pair<int, int>, const char *> hats;
        std::map<std::pair<int, bool>, const char *> axes;
        // The first 12 rows of the table are read, with the row index naming the SNES button. When
        // two rows bind the same input of this device, the later row wins.
        for (int row = 0; row < 12; row++)
            for (int i = 0; i < perButton; i++) {
                const EmuBinding &b = table[row * perButton + i];
                if (b.type != EmuBinding::Joystick || b.guid != d.guid)
                    continue;
                if (b.joystickType == EmuBinding::Button)
                    buttons[int(b.button)] = JoypadButtonNames[row];
                else if (b.joystickType == EmuBinding::Hat && b.hat < 4 &&
                         (b.hatDirection == 1 || b.hatDirection == 2 || b.hatDirection == 4 || b.hatDirection == 8))
                    hats[{int(b.hat), b.hatDirection}] = JoypadButtonNames[row];
                else if (b.joystickType == EmuBinding::Axis && int(b.axis) < d.axisCount)
                    axes[{int(b.axis), b.axisDirection > 0}] = JoypadButtonNames[row];
            }
        // Inputs are read from the device's current state, not from events, so buttons held before
        // the call are seen too. A name can appear more than once if several inputs map to it.
        for (int button = 0; button < d.buttonCount; button++) {
            auto mapped = buttons.find(button);
            if (mapped != buttons.end() && SDL_GetJoystickButton(d.joystick, button))
                names.push_back(mapped->second);
        }
        for (int hat = 0; hat < d.hatCount; hat++) {
            uint8_t value = SDL_GetJoystickHat(d.joystick, hat);
            for (uint8_t bit : kHatBitOrder) {
                auto mapped = hats.find({hat, bit});
                if ((value & bit) && mapped != hats.end())
                    names.push_back(mapped->second);
            }
        }
        for (int axis = 0; axis < d.axisCount; axis++) {
            int value = SDL_GetJoystickAxis(d.joystick, axis);
            int initial = d.axes[axis].initial;
            std::optional<bool> positive;
            // Axes use a fixed 33 percent threshold around the rest here, whatever threshold the
            // event path was given. A binding direction of 0 counts as negative.
            if (value > UpperThreshold(initial, 33))
                positive = true;
            else if (value < LowerThreshold(initial, 33))
                positive = false;
            if (!positive)
                continue;
            auto mapped = axes.find({axis, *positive});
            if (mapped != axes.end())
                names.push_back(mapped->second);
        }
    }
    return names;
}

std::string EmuJoystickManager::describeInputState() const
{
    std::string out;
    for (const auto &[id, d] : devices) {
        std::vector<std::string> parts;
        if (d.gamepad) {
            std::string held;
            // Gamepad buttons 0 to 14 are checked and listed as "btn[0,3]"; nothing is added when
            // none is held.
            for (int button = 0; button <= 14; button++)
                if (SDL_GetGamepadButton(d.gamepad, SDL_GamepadButton(button)))
                    held += (held.empty() ? "" : ",") + std::to_string(button);
            if (!held.empty())
                parts.push_back("btn[" + held + "]");
        }
        if (d.joystick && d.hatCount > 0) {
            std::string entries;
            for (int hat = 0; hat < d.hatCount; hat++) {
                uint8_t value = SDL_GetJoystickHat(d.joystick, hat);
                // Only a single direction is named. A centred or diagonal hat shows "?", and every
                // hat is listed even when centred.
                const char *word = value == SDL_HAT_UP      ? "UP"
                                   : value == SDL_HAT_RIGHT ? "RIGHT"
                                   : value == SDL_HAT_DOWN  ? "DOWN"
                                   : value == SDL_HAT_LEFT  ? "LEFT"
                                                            : "?";
                entries += (hat ? "," : "") + std::to_string(hat) + "=" + word;
            }
            parts.push_back("hat[" + entries + "]");
        }
        // Devices with nothing to show are left out. The others are joined with "  |  ", as in
        // "dev5:btn[0] hat[0=UP]".
        if (parts.empty())
            continue;
        std::string text = "dev" + std::to_string(d.instanceId) + ":";
        for (size_t i = 0; i < parts.size(); i++)
            text += (i ? " " : "") + parts[i];
        out += (out.empty() ? "" : "  |  ") + text;
    }
    return out;
}

std::map<std::pair<int, int>, SDL_GamepadBinding> gamepadBindingMap(SDL_Gamepad *gamepad)
{
    std::map<std::pair<int, int>, SDL_GamepadBinding> out;
    int count = 0;
    SDL_GamepadBinding **bindings = SDL_GetGamepadBindings(gamepad, &count);
    if (!bindings)
        return out;
    for (int i = 0; i < count; i++) {
        const SDL_GamepadBinding &b = *bindings[i];
        // The key number is the axis number for axis outputs and the button number otherwise; a
        // later binding to the same output replaces an earlier one.
        int number = b.output_type == SDL_GAMEPAD_BINDTYPE_AXIS ? int(b.output.axis.axis) : int(b.output.button);
        out[{int(b.output_type), number}] = b;
    }
    // SDL returns the bindings as one allocation, so a single SDL_free releases the array and the
    // records it points to.
    SDL_free(bindings);
    return out;
}

// SDL's hint decides whether joystick events keep arriving while the window is unfocused.
void setBackgroundGamepadInput(bool on) { SDL_SetHint("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", on ? "1" : "0"); }
