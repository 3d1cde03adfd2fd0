// One host input (a key with its modifiers, a mouse button, or a gamepad
// button, axis direction or hat direction), its 32-bit lookup hash and its
// two texts: the configuration file's and the settings window's short one.
#pragma once
#include <cstdint>
#include <string>

class QKeyEvent;

struct EmuBinding {
    enum Type : uint32_t { None = 0, Keyboard = 1, Joystick = 2, Mouse = 3 };
    enum JoystickType : uint32_t { Button = 0, Axis = 1, Hat = 2 };

    uint32_t type = None;
    bool alt = false;
    bool ctrl = false;
    bool super = false;
    bool shift = false;
    uint32_t key = 0;
    uint32_t joystickType = Button;
    std::string guid;
    uint32_t button = 0;
    uint32_t axis = 0;
    uint32_t hat = 0;
    int32_t axisDirection = 0;
    uint8_t hatDirection = 0;

    static EmuBinding keyboard(int key, bool shift, bool alt, bool ctrl, bool super);
    // The binding of a key event. A lone modifier key leaves its own
    // modifier out, so that its press and its release make the same
    // binding (the window system sets the modifier on one of the two only).
    static EmuBinding keyboard(const QKeyEvent *event);
    static EmuBinding mouse(int button);
    // The joystick factories take the GUID text over.
    static EmuBinding joystickButton(std::string &guid, int button);
    static EmuBinding joystickAxis(std::string &guid, int axis, int direction);
    static EmuBinding joystickHat(std::string &guid, int hat, uint8_t direction);

    uint32_t hash() const;
    // Lower-cases `text` in place. Anything it does not recognise is None.
    static EmuBinding fromConfigString(std::string &text);
    // With the prefix: the configuration text; without: the short form.
    std::string toString(bool withPrefix) const;
    std::string toConfigString() const { return toString(true); }

    bool operator==(const EmuBinding &) const = default;
};
