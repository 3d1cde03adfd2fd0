// Input binding records: their lookup hashes and their two texts.
#include <QtTest>

#include "input/emu_binding.h"

namespace {
const std::string kGuid = "03000000de280000ff11000001000000";

// Returns a fresh copy on each call: the joystick factories take their GUID string by reference
// and leave it empty, so every factory call needs its own string.
std::string Guid() { return kGuid; }

// Takes the text by value because fromConfigString lower-cases the string it is handed, as the end
// of parsing() shows. The copy keeps that change away from the caller and lets string literals be
// passed directly.
EmuBinding Parse(std::string text) { return EmuBinding::fromConfigString(text); }
}  // namespace

// QtTest runs each private slot below as a separate test function.
class BindingTest : public QObject {
    Q_OBJECT

private slots:
    void hashes()
    {
        // Three separate copies, because each joystick factory consumes one. g1 and g2 are used up
        // by the table, and g3 is used later to check how a GUID is taken over.
        std::string g1 = Guid(), g2 = Guid(), g3 = Guid();
        struct Case {
            const char *what;
            EmuBinding binding;
            // Keyboard hashes are 0x40000000 ORed with the key code, plus one bit per modifier:
            // 0x04000000 for shift, 0x08000000 for super, 0x10000000 for ctrl and 0x20000000 for
            // alt. Mouse hashes are 0xC0000000 ORed with the button number. Joystick hashes are
            // checked only as fixed values.
            uint32_t hash;
        } cases[] = {
            {"none", EmuBinding(), 0},
            {"key alone", EmuBinding::keyboard(Qt::Key_D, false, false, false, false), 0x40000000u | Qt::Key_D},
            {"shift", EmuBinding::keyboard(Qt::Key_D, true, false, false, false), 0x44000000u | Qt::Key_D},
            {"super", EmuBinding::keyboard(Qt::Key_D, false, false, false, true), 0x48000000u | Qt::Key_D},
            {"ctrl", EmuBinding::keyboard(Qt::Key_D, false, false, true, false), 0x50000000u | Qt::Key_D},
            {"alt", EmuBinding::keyboard(Qt::Key_D, false, true, false, false), 0x60000000u | Qt::Key_D},
            {"special key", EmuBinding::keyboard(Qt::Key_Up, false, false, false, false), 0x41000013u},
            {"mouse left", EmuBinding::mouse(1), 0xC0000001u},
            {"mouse 4", EmuBinding::mouse(4), 0xC0000004u},
            {"axis 1 -", EmuBinding::joystickAxis(g1, 1, -1), 0xefb1a91au},
            {"hat 0 left", EmuBinding::joystickHat(g2, 0, 8), 0x849db144u},
        };
        // The case name becomes the failure message, so a failing row is named in the output.
        for (const Case &c : cases)
            QVERIFY2(c.binding.hash() == c.hash, c.what);
        // The factories take the GUID text over.
        QVERIFY(g1.empty());
        // The GUID is moved into the binding's guid field, leaving g3 empty while taken.guid still
        // holds the full text.
        EmuBinding taken = EmuBinding::joystickButton(g3, 2);
        QVERIFY(g3.empty());
        QCOMPARE(taken.guid, kGuid);
        std::string a = Guid(), b = Guid();
        // The two bindings have the same GUID but different button numbers, so their hashes must
        // differ.
        QVERIFY(EmuBinding::joystickButton(a, 2).hash() != EmuBinding::joystickButton(b, 3).hash());
    }

    // A key event's binding: a lone modifier key makes the same binding on
    // its press (which carries its own modifier) and on its release (which
    // does not); other keys keep every modifier held.
    void keyEvents()
    {
        using M = Qt::KeyboardModifiers;
        // One key code is tested under two modifier sets. The press set includes the key's own
        // modifier when the key is itself a modifier, and the release set does not.
        struct Case {
            int key;
            M pressModifiers, releaseModifiers;
            EmuBinding expected;
        } cases[] = {
            {Qt::Key_Shift, Qt::ShiftModifier, Qt::NoModifier,
             EmuBinding::keyboard(Qt::Key_Shift, false, false, false, false)},
            {Qt::Key_Control, Qt::ControlModifier, Qt::NoModifier,
             EmuBinding::keyboard(Qt::Key_Control, false, false, false, false)},
            {Qt::Key_Alt, Qt::AltModifier, Qt::NoModifier,
             EmuBinding::keyboard(Qt::Key_Alt, false, false, false, false)},
            {Qt::Key_Meta, Qt::MetaModifier, Qt::NoModifier,
             EmuBinding::keyboard(Qt::Key_Meta, false, false, false, false)},
            // Another modifier held with it stays.
            {Qt::Key_Shift, Qt::ShiftModifier | Qt::ControlModifier, Qt::ControlModifier,
             EmuBinding::keyboard(Qt::Key_Shift, false, false, true, false)},
            {Qt::Key_D, Qt::ShiftModifier | Qt::AltModifier, Qt::ShiftModifier | Qt::AltModifier,
             EmuBinding::keyboard(Qt::Key_D, true, true, false, false)},
        };
        for (const Case &c : cases) {
            // Both events are built from the same key code. For example, Shift pressed with
            // Shift|Ctrl and released with Ctrl must both give Shift with only ctrl set.
            QKeyEvent press(QEvent::KeyPress, c.key, c.pressModifiers);
            QKeyEvent release(QEvent::KeyRelease, c.key, c.releaseModifiers);
            QCOMPARE(EmuBinding::keyboard(&press), c.expected);
            QCOMPARE(EmuBinding::keyboard(&release), c.expected);
        }
    }

    // Configuration text and short text of each kind, and what reading the
    // configuration text gives back.
    void texts()
    {
        // Each row is checked three ways: its config text, its short text, and reading the config
        // text back into an equal binding.
        struct Case {
            EmuBinding binding;
            const char *config;
            const char *shortText;
        } cases[] = {
            {EmuBinding(), "None", "None"},
            {EmuBinding::keyboard(Qt::Key_O, true, false, true, false), "Keyboard Ctrl+Shift+O", "Ctrl+Shift+O"},
            {EmuBinding::keyboard(Qt::Key_R, false, true, true, false), "Keyboard Ctrl+Alt+R", "Ctrl+Alt+R"},
            {EmuBinding::keyboard(Qt::Key_F11, false, false, false, false), "Keyboard F11", "F11"},
            {EmuBinding::keyboard(Qt::Key_Plus, false, false, true, false), "Keyboard Ctrl++", "Ctrl++"},
            {EmuBinding::keyboard(Qt::Key_Space, false, false, false, false), "Keyboard Space", "Space"},
            {EmuBinding::keyboard(Qt::Key_G, false, false, false, true), "Keyboard Meta+G", "Super+G"},
            {EmuBinding::keyboard(Qt::Key_G, true, false, true, true), "Keyboard Ctrl+Shift+Meta+G",
             "Ctrl+Shift+Super+G"},
            {EmuBinding::mouse(1), "Mouse Left Click", "Left Click"},
            {EmuBinding::mouse(2), "Mouse Right Click", "Right Click"},
            {EmuBinding::mouse(3), "Mouse Middle Click", "Middle Click"},
            {[&] {
                 // The lambda makes a local GUID copy inside the array initializer, because the
                 // factory empties the string it is given.
                 std::string x = Guid();
                 return EmuBinding::joystickButton(x, 7);
             }(),
             "Joystick 03000000de280000ff11000001000000 Button 7", "Button 7"},
            {[&] {
                 std::string x = Guid();
                 return EmuBinding::joystickAxis(x, 1, -1);
             }(),
             "Joystick 03000000de280000ff11000001000000 Axis 1 -", "Axis 1 -"},
            {[&] {
                 std::string x = Guid();
                 return EmuBinding::joystickAxis(x, 2, 1);
             }(),
             "Joystick 03000000de280000ff11000001000000 Axis 2 +", "Axis 2 +"},
            {[&] {
                 std::string x = Guid();
                 return EmuBinding::joystickHat(x, 0, 1);
             }(),
             "Joystick 03000000de280000ff11000001000000 Hat 0 Up", "Hat 0 Up"},
            {[&] {
                 std::string x = Guid();
                 return EmuBinding::joystickHat(x, 1, 2);
             }(),
             "Joystick 03000000de280000ff11000001000000 Hat 1 Right", "Hat 1 Right"},
        };
        for (const Case &c : cases) {
            // The config text has a kind prefix such as "Keyboard" or "Joystick <guid>". The short
            // text drops it. The super modifier is written "Meta" in config text and "Super" in
            // short text.
            QCOMPARE(c.binding.toConfigString(), std::string(c.config));
            QCOMPARE(c.binding.toString(false), std::string(c.shortText));
            QVERIFY2(Parse(c.config) == c.binding, c.config);
        }
    }

    // Texts that do not read back as the binding that wrote them, and the
    // forms the reader accepts.
    void parsing()
    {
        // Built once because several parsing rows expect the same binding.
        EmuBinding superG = EmuBinding::keyboard(Qt::Key_G, false, false, false, true);
        EmuBinding ctrlPlus = EmuBinding::keyboard(Qt::Key_Plus, false, false, true, false);
        struct Case {
            const char *text;
            EmuBinding expected;
        } cases[] = {
            {"Mouse Button 4", EmuBinding()},
            {"mouse left", EmuBinding()},
            {"", EmuBinding()},
            {"none", EmuBinding()},
            {"Gamepad 1", EmuBinding()},
            {"Keyboard ", EmuBinding::keyboard(0, false, false, false, false)},
            {"KEYBOARD CTRL+O", EmuBinding::keyboard(Qt::Key_O, false, false, true, false)},
            {"keyboard ctrl+o", EmuBinding::keyboard(Qt::Key_O, false, false, true, false)},
            {"Keyboard Ctrl++", ctrlPlus},
            {"Keyboard Super+G", superG},
            {"keyboard super+g", superG},
            {"Keyboard `", EmuBinding::keyboard(Qt::Key_QuoteLeft, false, false, false, false)},
            {"Keyboard \\", EmuBinding::keyboard(Qt::Key_Backslash, false, false, false, false)},
            {"MOUSE RIGHT CLICK", EmuBinding::mouse(2)},
            {"Joystick ABCDEF Axis 3 +5",
             [] {
                 // The expected GUID is lower-case because the reader lower-cases the whole text,
                 // so "ABCDEF" in the input becomes "abcdef".
                 std::string x = "abcdef";
                 return EmuBinding::joystickAxis(x, 3, 1);
             }()},
            {"joystick abcdef axis 3",
             [] {
                 // When the sign is missing, the axis direction is read as positive (1). In the
                 // row above, the "5" after "+" is ignored.
                 std::string x = "abcdef";
                 return EmuBinding::joystickAxis(x, 3, 1);
             }()},
            {"Joystick abcdef Hat 2 upright",
             [] {
                 // A hat name the reader does not know gives direction 0 rather than rejecting the
                 // binding.
                 std::string x = "abcdef";
                 return EmuBinding::joystickHat(x, 2, 0);
             }()},
            {"JOYSTICK abcdef HAT 2 LEFT",
             [] {
                 std::string x = "abcdef";
                 return EmuBinding::joystickHat(x, 2, 8);
             }()},
            {"Joystick abcdef Button",
             [] {
                 // A missing button number reads as 0.
                 std::string x = "abcdef";
                 return EmuBinding::joystickButton(x, 0);
             }()},
            {"Joystick abcdef Button 9x",
             [] {
                 // The number is read up to the first non-digit, so "9x" gives 9.
                 std::string x = "abcdef";
                 return EmuBinding::joystickButton(x, 9);
             }()},
            {"Joystick abcdef Button 99999999999",
             [] {
                 // A number too large to hold gives 0.
                 std::string x = "abcdef";
                 return EmuBinding::joystickButton(x, 0);
             }()},
            {"Joystick  \tabcdef   Button 4",
             [] {
                 // Runs of spaces and tabs between the fields are accepted.
                 std::string x = "abcdef";
                 return EmuBinding::joystickButton(x, 4);
             }()},
            {"Joystick abcdef Trigger 1", EmuBinding()},
        };
        // Each row is compared with ==, so every field of the parsed binding must match.
        for (const Case &c : cases)
            QVERIFY2(Parse(c.text) == c.expected, c.text);

        // Written forms that read back differently.
        std::string x = Guid();
        // Buttons beyond 3 are written as "Mouse Button N". The first parsing row shows that this
        // text reads back as an empty binding.
        QCOMPARE(EmuBinding::mouse(4).toConfigString(), std::string("Mouse Button 4"));
        EmuBinding axis5 = EmuBinding::joystickAxis(x, 0, 5);
        // Any positive axis value is written as "+", so direction 5 reads back as 1.
        QVERIFY(axis5.toConfigString().ends_with("Axis 0 +"));
        QCOMPARE(Parse(axis5.toConfigString()).axisDirection, 1);
        std::string y = Guid();
        EmuBinding diagonal = EmuBinding::joystickHat(y, 0, 3);
        // Direction 3 is not one of the hat names written above (Up 1, Right 2, Left 8), so no
        // name is written and the text reads back with direction 0.
        QVERIFY(diagonal.toConfigString().ends_with("Hat 0 "));
        QCOMPARE(Parse(diagonal.toConfigString()).hatDirection, uint8_t(0));
        // The reader lower-cases the caller's text, GUID included.
        std::string text = "Joystick ABC Button 1";
        // fromConfigString is called directly with an lvalue here, so the in-place lower-casing is
        // visible in the caller's string.
        QCOMPARE(EmuBinding::fromConfigString(text).guid, std::string("abc"));
        QCOMPARE(text, std::string("joystick abc button 1"));
    }
};

// Generates main() to run the slots. The .moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(BindingTest)
#include "binding_test.moc"
