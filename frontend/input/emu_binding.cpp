/*
 * Builds input bindings from key events, mouse buttons and SDL joystick reports, hashes them into
 * 32-bit lookup keys, and converts them to and from text. Keyboard and mouse hashes pack their
 * fields into fixed bit ranges, while joystick bindings hash every field byte by byte.
 * Configuration text is lower-cased and then read token by token. toString(true) writes the words
 * that fromConfigString looks for, using Meta for the Super modifier.
 */
#include "emu_binding.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QString>
#include <charconv>
#include <string_view>

namespace {
// Byte-wise FNV-1a step: each byte is xor-ed into the running value, which is then multiplied by
// the prime. The caller seeds `h` and can chain several calls into one hash.
void Fnv1a(uint32_t &h, const void *data, size_t size)
{
    const auto *bytes = static_cast<const uint8_t *>(data);
    for (size_t i = 0; i < size; i++) {
        h ^= bytes[i];
        h *= 16777619u;
    }
}

// The word is fed as four little-endian bytes, so the hash comes out the same whatever the host's
// byte order.
void Fnv1aWord(uint32_t &h, uint32_t value)
{
    uint8_t le[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    Fnv1a(h, le, 4);
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string_view SkipBlanks(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        i++;
    return text.substr(i);
}

// Everything before the first space; `rest` keeps what follows it.
std::string_view NextToken(std::string_view &rest)
{
    // Only a plain space splits tokens; a tab stays inside the token. After the split, `rest`
    // skips any further spaces and tabs.
    size_t space = rest.find(' ');
    if (space == std::string_view::npos) {
        std::string_view token = rest;
        rest = {};
        return token;
    }
    std::string_view token = rest.substr(0, space);
    rest = SkipBlanks(rest.substr(space + 1));
    return token;
}

int32_t NumberToken(std::string_view token)
{
    int32_t value = 0;
    // std::from_chars does not accept a leading '+', so it is dropped here. It is kept when a '-'
    // follows, which makes "+-3" fail and give 0.
    if (token.size() > 1 && token[0] == '+' && token[1] != '-')
        token.remove_prefix(1);
    auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    (void)end;
    // Text with no leading digits, or a value out of int32 range, gives 0. Trailing characters are
    // ignored, so "12x" gives 12.
    return error == std::errc() ? value : 0;
}

std::string KeyText(uint32_t key)
{
    // Key 0 means no key and gives empty text rather than a Qt key name.
    if (key == 0)
        return {};
    return QKeySequence(int(key)).toString(QKeySequence::PortableText).toStdString();
}

// The key-sequence parser knows "meta+" but not "super+", which the short
// form shows: both name the same modifier.
QString PortableModifiers(std::string_view text)
{
    std::string copy(text);
    // The search restarts just past the "meta+" that was put in, so "super+super+a" becomes
    // "meta+meta+a".
    for (size_t at = copy.find("super+"); at != std::string::npos; at = copy.find("super+", at + 5))
        copy.replace(at, 6, "meta+");
    return QString::fromStdString(copy);
}
}  // namespace

EmuBinding EmuBinding::keyboard(int key, bool shift, bool alt, bool ctrl, bool super)
{
    EmuBinding b;
    b.type = Keyboard;
    b.key = uint32_t(key);
    b.shift = shift;
    b.alt = alt;
    b.ctrl = ctrl;
    b.super = super;
    return b;
}

EmuBinding EmuBinding::keyboard(const QKeyEvent *event)
{
    const int key = event->key();
    Qt::KeyboardModifiers m = event->modifiers();
    if (key == Qt::Key_Shift)
        m &= ~Qt::ShiftModifier;
    else if (key == Qt::Key_Control)
        m &= ~Qt::ControlModifier;
    else if (key == Qt::Key_Alt)
        m &= ~Qt::AltModifier;
    else if (key == Qt::Key_Meta)
        m &= ~Qt::MetaModifier;
    return keyboard(key, m & Qt::ShiftModifier, m & Qt::AltModifier, m & Qt::ControlModifier, m & Qt::MetaModifier);
}

EmuBinding EmuBinding::mouse(int button)
{
    EmuBinding b;
    b.type = Mouse;
    b.button = uint32_t(button);
    return b;
}

namespace {
EmuBinding JoystickBinding(std::string &guid, uint32_t joystickType)
{
    EmuBinding b;
    b.type = EmuBinding::Joystick;
    b.joystickType = joystickType;
    // Clearing after the move leaves the caller's string in a known empty state, as the header
    // promises.
    b.guid = std::move(guid);
    guid.clear();
    return b;
}
}  // namespace

EmuBinding EmuBinding::joystickButton(std::string &guid, int button)
{
    EmuBinding b = JoystickBinding(guid, Button);
    b.button = uint32_t(button);
    return b;
}

EmuBinding EmuBinding::joystickAxis(std::string &guid, int axis, int direction)
{
    EmuBinding b = JoystickBinding(guid, Axis);
    b.axis = uint32_t(axis);
    b.axisDirection = direction;
    return b;
}

EmuBinding EmuBinding::joystickHat(std::string &guid, int hat, uint8_t direction)
{
    EmuBinding b = JoystickBinding(guid, Hat);
    b.hat = uint32_t(hat);
    b.hatDirection = direction;
    return b;
}

uint32_t EmuBinding::hash() const
{
    switch (type) {
    case Keyboard:
        // Bit 30 tags a keyboard binding, bits 29 to 26 hold alt, ctrl, super and shift, and bits
        // 25 to 0 hold the key. A mouse hash sets both top bits, so keyboard and mouse hashes
        // never meet.
        return 0x40000000u | uint32_t(alt) << 29 | uint32_t(ctrl) << 28 | uint32_t(super) << 27 |
               uint32_t(shift) << 26 | (key & 0x03FFFFFFu);
    case Mouse: return 0xC0000000u | button;
    case Joystick: {
        // Every field is hashed in a fixed order, including the ones the joystick type does not
        // use. Those keep their zero defaults, so equal bindings hash equally.
        uint32_t h = 2166136261u;
        Fnv1aWord(h, type);
        Fnv1aWord(h, joystickType);
        Fnv1a(h, guid.data(), guid.size());
        Fnv1aWord(h, button);
        Fnv1aWord(h, axis);
        Fnv1aWord(h, hat);
        Fnv1aWord(h, uint32_t(axisDirection));
        Fnv1aWord(h, hatDirection);
        return h;
    }
    // None and any unknown type all hash to 0.
    default: return 0;
    }
}

EmuBinding EmuBinding::fromConfigString(std::string &text)
{
    // Only ASCII letters are lowered, and the caller's text is changed in place. The words
    // compared below are all lower case for this reason.
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    std::string_view view(text);

    if (StartsWith(view, "keyboard ")) {
        EmuBinding b;
        b.type = Keyboard;
        // Text after "keyboard " goes to Qt's portable key-sequence parser; only the first key of
        // the sequence is used. An unparsable text yields a Keyboard binding with key 0.
        QKeySequence sequence = QKeySequence::fromString(PortableModifiers(view.substr(9)), QKeySequence::PortableText);
        if (sequence.count() > 0) {
            uint32_t c = uint32_t(sequence[0].toCombined());
            // Qt's modifier flags sit above bit 24 of the combined value, so this mask keeps the
            // key code alone, and the flags are tested one by one.
            b.key = c & 0x01FFFFFFu;
            b.shift = c & Qt::ShiftModifier;
            b.ctrl = c & Qt::ControlModifier;
            b.alt = c & Qt::AltModifier;
            b.super = c & Qt::MetaModifier;
        }
        return b;
    }

    if (StartsWith(view, "joystick")) {
        // The GUID is the first token and the input kind is the second; any other kind gives an
        // empty binding.
        std::string_view rest = SkipBlanks(view.substr(8));
        std::string guid(NextToken(rest));
        std::string_view kind = NextToken(rest);
        if (kind == "button")
            return joystickButton(guid, NumberToken(NextToken(rest)));
        if (kind == "axis") {
            int axis = NumberToken(NextToken(rest));
            // Any direction word other than "-" counts as positive, including a missing one.
            return joystickAxis(guid, axis, NextToken(rest) == "-" ? -1 : 1);
        }
        if (kind == "hat") {
            int hat = NumberToken(NextToken(rest));
            std::string_view word = NextToken(rest);
            // Hat directions are single bits: up 1, right 2, down 4, left 8. Any other word gives
            // 0.
            uint8_t direction = word == "up" ? 1 : word == "right" ? 2 : word == "down" ? 4 : word == "left" ? 8 : 0;
            return joystickHat(guid, hat, direction);
        }
        return {};
    }

    if (StartsWith(view, "mouse ")) {
        std::string_view rest = view.substr(6);
        // Only these three button names are read back; any other text after "mouse " gives an
        // empty binding.
        if (rest == "left click")
            return mouse(1);
        if (rest == "right click")
            return mouse(2);
        if (rest == "middle click")
            return mouse(3);
        return {};
    }
    return {};
}

std::string EmuBinding::toString(bool withPrefix) const
{
    std::string text;
    switch (type) {
    case Keyboard:
        if (withPrefix)
            text = "Keyboard ";
        // Modifiers are written in the fixed order Ctrl, Alt, Shift, Super.
        if (ctrl)
            text += "Ctrl+";
        if (alt)
            text += "Alt+";
        if (shift)
            text += "Shift+";
        // The configuration text uses the word the key-sequence parser reads.
        if (super)
            text += withPrefix ? "Meta+" : "Super+";
        return text + KeyText(key);
    case Mouse:
        if (withPrefix)
            text = "Mouse ";
        if (button == 1)
            return text + "Left Click";
        if (button == 2)
            return text + "Right Click";
        if (button == 3)
            return text + "Middle Click";
        // Buttons beyond the three named ones are shown by number.
        return text + "Button " + std::to_string(button);
    case Joystick:
        if (withPrefix)
            text = "Joystick " + guid + " ";
        if (joystickType == Button)
            return text + "Button " + std::to_string(button);
        if (joystickType == Axis)
            return text + "Axis " + std::to_string(axis) + " " + (axisDirection < 0 ? "-" : "+");
        if (joystickType == Hat) {
            // A hat direction other than a single bit gets no word, leaving only a trailing space
            // after the hat number.
            const char *word = hatDirection == 1   ? "Up"
                               : hatDirection == 2 ? "Right"
                               : hatDirection == 4 ? "Down"
                               : hatDirection == 8 ? "Left"
                                                   : "";
            return text + "Hat " + std::to_string(hat) + " " + word;
        }
        return text;
    // A binding of any other type, None included, shows as "None" in both forms.
    default: return "None";
    }
}
