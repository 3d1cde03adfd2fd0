// The host's joysticks and gamepads through SDL3: every device SDL reports
// is opened and kept with its last axis and hat states; SDL's events become
// the application's input events and direction transitions. Runs on the
// user-interface thread only.
#pragma once
#include <SDL3/SDL.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "emu_binding.h"

class EmuJoystickManager {
public:
    struct AxisState {
        int16_t initial = 0;
        int32_t last = 0;
    };
    struct Device {
        int slot = -1;
        SDL_JoystickID instanceId = 0;
        bool isGamepad = false;
        SDL_Gamepad *gamepad = nullptr;
        SDL_Joystick *joystick = nullptr;
        SDL_JoystickID joystickId = 0;
        std::string guid;
        int buttonCount = 0;
        int axisCount = 0;
        int hatCount = 0;
        std::vector<AxisState> axes;
        std::vector<uint8_t> hats;
    };
    struct AxisTransition {
        std::string guid;
        int axis;
        int direction;
        bool pressed;
    };
    struct HatTransition {
        std::string guid;
        int hat;
        uint8_t direction;
        bool pressed;
    };

    EmuJoystickManager();
    ~EmuJoystickManager() = default;
    EmuJoystickManager(const EmuJoystickManager &) = delete;
    EmuJoystickManager &operator=(const EmuJoystickManager &) = delete;

    // The next joystick event, nothing when SDL's queue is empty.
    std::optional<SDL_Event> pollEvent();
    void addDevice(SDL_JoystickID id);
    std::vector<AxisTransition> axisTransitions(const SDL_JoyAxisEvent &event, int thresholdPercent);
    std::vector<HatTransition> hatTransitions(const SDL_JoyHatEvent &event);
    std::vector<std::pair<SDL_JoystickID, std::string>> listGamepads() const;
    // The SNES buttons held now according to one controller's table of
    // 12 or more rows of `perButton` bindings.
    std::vector<std::string> pressedSnesButtons(const EmuBinding *table, int perButton) const;
    std::string describeInputState() const;
    // The GUID text of a device, empty for an id not in the table.
    std::string guidOf(SDL_JoystickID id) const;

    std::map<SDL_JoystickID, Device> devices;
    std::map<std::string, int> slotMemory;

private:
    int lowestFreeSlot() const;
    bool slotTaken(int slot) const;
};

// (output type, output number) to SDL's binding record of a gamepad.
std::map<std::pair<int, int>, SDL_GamepadBinding> gamepadBindingMap(SDL_Gamepad *gamepad);
void setBackgroundGamepadInput(bool on);
