// Command names to InputCommands. Names are matched case-sensitively and
// by prefix; anything left over makes the name invalid (kind 255).
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "input/controls.h"
#include "input/controls_internal.h"
#include "input/input_commands.h"

// Turns a command name into an InputCommand: a kind byte plus a four-byte payload packed by Make,
// whose bit layout each Parse function defines and the executor reads back. ParseSingle dispatches
// on the leading word. Each parser reads its grammar through a Cursor that advances only on a
// match, and then requires the whole text to be consumed. Multi-command bodies are split into
// button-class steps, separated by CmdNone frame boundaries and closed by an end marker, then
// stored through CrvAddMultiCommand, which yields the index kept in the payload. Any other text
// falls back to a binary search of the emulator command names.
int32_t CrvFindCommandName(const char *text)
{
    if (!text)
        return -1;
    // Binary search over entries 0-63, so EmulatorCommandNames must hold at least 64 names sorted
    // in strcmp order; a name past them is never found.
    int32_t lo = 0, hi = 63;
    while (lo <= hi) {
        int32_t mid = (lo + hi) / 2;
        int c = std::strcmp(text, EmulatorCommandNames[mid]);
        if (c == 0)
            return mid;
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

uint64_t CrvCommandToInteger(InputCommand command)
{
    uint64_t v;
    // Copies the command's bytes into the integer, so the value depends on InputCommand's layout
    // and the host byte order; CrvCommandFromInteger undoes it on the same host.
    std::memcpy(&v, &command, sizeof v);
    return v;
}

InputCommand CrvCommandFromInteger(uint64_t value)
{
    InputCommand c;
    std::memcpy(&c, &value, sizeof c);
    return c;
}

// Sorts kinds into the classes the binding code uses. Multis and emulator commands count as
// buttons, and ParseMulti accepts only steps that land in MapButton here.
int32_t CrvCommandMappingKind(uint8_t kind)
{
    switch (kind) {
    case CmdNone: return MapUnmapped;
    case CmdJoypad:
    case CmdMouse:
    case CmdSuperscope:
    case CmdJustifier:
    case CmdEmulator:
    case CmdMulti:
    case CmdMacsRifle:
    case CmdFrontendButton:
    case CmdButtonToPointer: return MapButton;
    case CmdJoypadAxis:
    case CmdFrontendAxis:
    case CmdAxisToButtons:
    case CmdAxisToPointer: return MapAxis;
    case CmdPointer:
    case CmdFrontendPointer: return MapPointer;
    default: return MapUnknown;
    }
}

namespace {

// Cap on the steps in one multi-command, checked before each push in ParseMulti.
constexpr size_t kMaxMultiEntries = 0x3FFFFFFF;

InputCommand Make(uint8_t kind, uint32_t payload = 0)
{
    // Zeroes the whole command, marks included, then stores the payload low byte first: 0x00030219
    // gives p = 19 02 03 00.
    InputCommand c = {};
    c.kind = kind;
    for (int k = 0; k < 4; k++)
        c.p[k] = static_cast<uint8_t>(payload >> (8 * k));
    return c;
}

InputCommand Invalid() { return Make(CmdInvalid); }

// A cursor over the name being parsed.
struct Cursor {
    const char *s;

    bool Take(const char *word)
    {
        size_t n = std::strlen(word);
        // On a mismatch s stays where it was, so callers can try alternatives one after another.
        if (std::strncmp(s, word, n) != 0)
            return false;
        s += n;
        return true;
    }
    bool TakeChar(char c)
    {
        if (*s != c)
            return false;
        s++;
        return true;
    }
    bool AtEnd() const { return *s == 0; }
    // A digit lo-hi, as its value, or -1.
    int Digit(int lo, int hi)
    {
        // Consumes nothing unless the character is in range.
        if (*s < '0' + lo || *s > '0' + hi)
            return -1;
        return *s++ - '0';
    }
    // A decimal number without leading zeros, up to `max`, or -1.
    int32_t Number(int32_t max)
    {
        // Rejects a leading zero before another digit ("05"), but a lone "0" passes.
        if (*s < '0' || *s > '9' || (s[0] == '0' && s[1] >= '0' && s[1] <= '9'))
            return -1;
        int64_t v = 0;
        while (*s >= '0' && *s <= '9') {
            v = v * 10 + (*s++ - '0');
            // Checked after each digit, so with max 255 the text "256" fails at its third digit,
            // and the int64 accumulator cannot overflow.
            if (v > max)
                return -1;
        }
        return static_cast<int32_t>(v);
    }
    // "T=" percent "%", in tenths of a percent, or -1.
    int32_t Threshold()
    {
        if (!Take("T="))
            return -1;
        // A zero whole part must be followed by '.': "T=0.5%" parses, "T=0%" does not.
        if (s[0] == '0' && s[1] != '.')
            return -1;
        int32_t whole = Number(100);
        if (whole < 0)
            return -1;
        // Example "T=12.5%": whole 12 gives 120 and the digit 5 makes 125; "T=100.5%" reaches 1005
        // and fails the 1000 limit below.
        int32_t tenths = whole * 10;
        if (TakeChar('.')) {
            int d = Digit(0, 9);
            if (d < 0)
                return -1;
            tenths += d;
        }
        if (tenths > 1000 || !TakeChar('%'))
            return -1;
        return tenths;
    }
    // A speed word: 0 Var, 1 Slow, 2 Med, 3 Fast; -1 for none.
    int Speed()
    {
        static const char *const kSpeeds[4] = {"Var", "Slow", "Med", "Fast"};
        for (int k = 0; k < 4; k++)
            if (Take(kSpeeds[k]))
                return k;
        return -1;
    }
    // Optional words in a fixed order, each optionally followed by "+";
    // their bits, or -1 when nothing matched or a "+" ends the list.
    int32_t WordList(const char *const *words, const uint32_t *bits, int count, bool plus_after_last)
    {
        uint32_t mask = 0;
        const char *start = s;
        for (int k = 0; k < count; k++) {
            // Each word is tried once, in list order, so "Cursor+Fire" for the Super Scope
            // consumes "Cursor+" and then ends on a '+'. Without plus_after_last the last word
            // never eats a '+', so a trailing '+' stays in the text and fails the caller's end
            // check.
            if (Take(words[k])) {
                mask |= bits[k];
                if (plus_after_last || k + 1 < count)
                    TakeChar('+');
            }
        }
        // s[-1] is read only after something was consumed; a last '+' means the list is
        // unfinished.
        if (s == start || s[-1] == '+')
            return -1;
        return static_cast<int32_t>(mask);
    }
};

// Maps tenths of a percent to 0-255: 1000 gives 255, 500 gives (128000-256)/1000 = 127, and 0.0%
// to 0.4% give 0.
uint8_t ThresholdByte(int32_t tenths) { return static_cast<uint8_t>((tenths * 256 - 256) / 1000); }

InputCommand ParseJoypad(Cursor &c)
{
    int n = c.Digit(1, 8);
    if (n < 0 || !c.TakeChar(' '))
        return Invalid();
    // Pad 1-8 is stored as 0-7 in the low three bits of p[0].
    uint8_t pad = static_cast<uint8_t>(n - 1);
    if (c.Take("Axis ")) {
        static const char *const kPairs[10] = {"Left/Right ", "Right/Left ", "Up/Down ", "Down/Up ", "Y/A ",
                                               "A/Y ",        "X/B ",        "B/X ",     "L/R ",     "R/L "};
        for (int k = 0; k < 10; k++) {
            if (!c.Take(kPairs[k]))
                continue;
            int32_t t = c.Threshold();
            if (t < 0)
                return Invalid();
            // Whatever follows the "%" is ignored.
            uint8_t p0 = static_cast<uint8_t>(pad | ((k & 1) ? 0x08 : 0) | ((k / 2) << 4));
            return Make(CmdJoypadAxis, p0 | (ThresholdByte(t) << 8));
        }
        return Invalid();
    }
    uint8_t mode = 0;
    const char *before = c.s;
    // Toggle alone is rejected; "ToggleTurbo " gives mode 0x18 and "ToggleSticky " gives 0x28. Any
    // mode word needs a space after it.
    bool toggle = c.Take("Toggle");
    if (c.Take("Sticky"))
        mode |= 0x20;
    if (c.Take("Turbo"))
        mode |= 0x10;
    if (toggle && !mode)
        return Invalid();
    if (c.s != before) {
        if (!c.TakeChar(' '))
            return Invalid();
        if (toggle)
            mode |= 0x08;
    }
    // By JoypadButtonNames.
    static const uint32_t kBits[12] = {PadUp, PadDown, PadLeft, PadRight, PadA,     PadB,
                                       PadX,  PadY,    PadL,    PadR,     PadStart, PadSelect};
    // The button mask goes in p[2..3], which RunJoypad reads with Word(2).
    int32_t mask = c.WordList(JoypadButtonNames, kBits, 12, true);
    if (mask < 0 || !c.AtEnd())
        return Invalid();
    return Make(CmdJoypad, static_cast<uint32_t>(pad | mode) | (static_cast<uint32_t>(mask) << 16));
}

InputCommand ParseMouse(Cursor &c)
{
    int n = c.Digit(1, 2);
    if (n < 0 || !c.TakeChar(' '))
        return Invalid();
    uint8_t p0 = static_cast<uint8_t>(n - 1);
    // "LR" is tried before "L"; otherwise "L" would match and leave "R" over. p[0] bit 0 is the
    // mouse, bit 1 left, bit 2 right.
    if (c.Take("LR"))
        p0 |= 0x06;
    else if (c.Take("L"))
        p0 |= 0x02;
    else if (c.Take("R"))
        p0 |= 0x04;
    else
        return Invalid();
    return c.AtEnd() ? Make(CmdMouse, p0) : Invalid();
}

// "AimOffscreen", then the end or a space before more words: 1 when it is
// there, 0 when not, -1 when something else follows it at once.
int TakeAimOffscreen(Cursor &c)
{
    if (!c.Take("AimOffscreen"))
        return 0;
    if (c.AtEnd() || c.TakeChar(' '))
        return 1;
    return -1;
}

InputCommand ParseSuperscope(Cursor &c)
{
    const int aim = TakeAimOffscreen(c);
    if (aim < 0)
        return Invalid();
    uint32_t p0 = aim ? 0x10 : 0;
    static const char *const kWords[5] = {"Fire", "Cursor", "ToggleTurbo", "AutoFire", "Pause"};
    // Bits match the ScopeCmd constants; AutoFire is listed fourth but takes 0x20.
    static const uint32_t kBits[5] = {0x01, 0x02, 0x04, 0x20, 0x08};
    // With AimOffscreen at the very end no button word is needed. Otherwise at least one word must
    // follow, in the order Fire, Cursor, ToggleTurbo, AutoFire, Pause.
    if (!c.AtEnd() || !p0) {
        int32_t words = c.WordList(kWords, kBits, 5, false);
        if (words < 0)
            return Invalid();
        p0 |= static_cast<uint32_t>(words);
    }
    return c.AtEnd() ? Make(CmdSuperscope, p0) : Invalid();
}

InputCommand ParseJustifier(Cursor &c)
{
    int n = c.Digit(1, 2);
    if (n < 0 || !c.TakeChar(' '))
        return Invalid();
    // Gun 1-2 becomes bit 0 of p[0]. AimOffscreen sets 0x08, and at the end of the text it makes
    // the button words optional.
    uint32_t p0 = static_cast<uint32_t>(n - 1);
    const int aim = TakeAimOffscreen(c);
    if (aim < 0)
        return Invalid();
    if (aim)
        p0 |= 0x08;
    static const char *const kWords[2] = {"Trigger", "Start"};
    static const uint32_t kBits[2] = {0x02, 0x04};
    if (!c.AtEnd() || !aim) {
        int32_t words = c.WordList(kWords, kBits, 2, false);
        if (words < 0)
            return Invalid();
        p0 |= static_cast<uint32_t>(words);
    }
    return c.AtEnd() ? Make(CmdJustifier, p0) : Invalid();
}

InputCommand ParsePointer(Cursor &c)
{
    // Devices are joined with '+' in this order and set bits 0-5, the layout RunPointer reads. A
    // '+' with nothing after it is rejected, and an out-of-order device is left unconsumed and
    // fails the end check.
    static const char *const kDevices[6] = {"Mouse1", "Mouse2", "Superscope", "Justifier1", "Justifier2", "MacsRifle"};
    uint32_t p0 = 0;
    for (int k = 0; k < 6; k++) {
        if (!c.Take(kDevices[k]))
            continue;
        p0 |= 1u << k;
        if (!c.TakeChar('+'))
            break;
        if (c.AtEnd())
            return Invalid();
    }
    return p0 && c.AtEnd() ? Make(CmdPointer, p0) : Invalid();
}

InputCommand ParseButtonToPointer(Cursor &c)
{
    int n = c.Digit(1, 8);
    if (n < 0)
        return Invalid();
    // Codes d=1, u=3, r=1, l=3 and 0 for none, with the vertical letter first and at least one of
    // the two given. "ButtonToPointer 3ul Med" gives p[0] = 2|(2<<3)|(3<<5) = 0x72 and p[1] = 3.
    uint32_t vertical = c.TakeChar('d') ? 1 : c.TakeChar('u') ? 3 : 0;
    uint32_t horizontal = c.TakeChar('r') ? 1 : c.TakeChar('l') ? 3 : 0;
    if ((!vertical && !horizontal) || !c.TakeChar(' '))
        return Invalid();
    int speed = c.Speed();
    if (speed < 0 || !c.AtEnd())
        return Invalid();
    uint32_t p0 = static_cast<uint32_t>(n - 1) | (static_cast<uint32_t>(speed) << 3) | (vertical << 5);
    return Make(CmdButtonToPointer, p0 | (horizontal << 8));
}

InputCommand ParseAxisToPointer(Cursor &c)
{
    int n = c.Digit(1, 8);
    if (n < 0)
        return Invalid();
    uint32_t p0 = static_cast<uint32_t>(n - 1);
    // p[0] holds the pointer in bits 0-2, the speed in bits 3-4, 0x20 for a leading '-' that
    // inverts the axis, and 0x40 for vertical. "AxisToPointer 2v -Fast" gives 1|0x40|0x20|0x18 =
    // 0x79.
    if (c.TakeChar('v'))
        p0 |= 0x40;
    else if (!c.TakeChar('h'))
        return Invalid();
    if (!c.TakeChar(' '))
        return Invalid();
    if (c.TakeChar('-'))
        p0 |= 0x20;
    int speed = c.Speed();
    if (speed < 0 || !c.AtEnd())
        return Invalid();
    return Make(CmdAxisToPointer, p0 | (static_cast<uint32_t>(speed) << 3));
}

InputCommand ParseAxisToButtons(Cursor &c)
{
    int32_t negative = c.Number(255);
    if (negative < 0 || !c.TakeChar('/'))
        return Invalid();
    int32_t positive = c.Number(255);
    if (positive < 0 || !c.TakeChar(' '))
        return Invalid();
    int32_t t = c.Threshold();
    if (t < 0 || !c.AtEnd())
        return Invalid();
    // p[0] is the threshold byte, p[1] the pseudo-button for the negative side and p[2] the one
    // for the positive side. "AxisToButtons 12/13 T=50%" gives 127, 12, 13.
    uint32_t payload =
        ThresholdByte(t) | (static_cast<uint32_t>(negative) << 8) | (static_cast<uint32_t>(positive) << 16);
    return Make(CmdAxisToButtons, payload);
}

InputCommand ParseMultiIndex(Cursor &c)
{
    // Unlike Number, this accepts leading zeros. The value is checked against the count after
    // every digit, so it cannot overflow and must name a stored multi.
    if (*c.s < '0' || *c.s > '9')
        return Invalid();
    int64_t v = 0;
    while (*c.s >= '0' && *c.s <= '9') {
        v = v * 10 + (*c.s++ - '0');
        if (v >= CrvMultiCommandCount())
            return Invalid();
    }
    return c.AtEnd() ? Make(CmdMulti, static_cast<uint32_t>(v)) : Invalid();
}

InputCommand ParseSingle(const char *text);

// "{a,b;c}" or "+{+a;-a}": "," separates commands of one frame, ";" ends a frame.
InputCommand ParseMulti(const char *text, bool marked)
{
    size_t len = std::strlen(text);
    const char *body = text + (marked ? 2 : 1);
    const char *end = text + len - 1;
    // end points at the last character, which must be '}'. The length check runs before body or
    // end is dereferenced. "{}" passes it but then fails on the empty element.
    if (len < (marked ? 3u : 2u) || *end != '}')
        return Invalid();
    std::vector<InputCommand> steps;
    std::string element;
    try {
        for (const char *p = body;; p++) {
            // Characters up to a ',' or ';' or the closing brace build one element; each
            // delimiter, and the end, parses the element built so far.
            if (p < end && *p != ',' && *p != ';') {
                element += *p;
                continue;
            }
            uint8_t mark = StepPlain;
            const char *name = element.c_str();
            if (marked) {
                // In a marked multi each element needs '+' (press) or '-' (release). The mark is
                // stored in marks and later replaces the caller's press state.
                if (*name != '+' && *name != '-')
                    return Invalid();
                mark = *name == '+' ? StepPress : StepRelease;
                name++;
            }
            // Empty elements and braces are refused, so multis cannot nest literally; a "MULTI#n"
            // reference is button-class and is accepted.
            if (!*name || std::strchr(name, '{') || std::strchr(name, '}'))
                return Invalid();
            InputCommand cmd = ParseSingle(name);
            // "None" parses as CmdNone, which is unmapped, so CmdNone stays reserved for frame
            // boundaries.
            if (CrvCommandMappingKind(cmd.kind) != MapButton)
                return Invalid();
            if (steps.size() >= kMaxMultiEntries) {
                std::fprintf(stderr, "Multi too long!\n");
                return Invalid();
            }
            cmd.marks = mark;
            steps.push_back(cmd);
            element.clear();
            if (p == end)
                break;
            // A ';' appends a CmdNone frame boundary. "{Joypad1 A;Joypad1 B}" becomes A, None, B,
            // End: A runs when the multi starts and B on the next advance.
            if (*p == ';')
                steps.push_back(Make(CmdNone));
        }
        // This final CmdNone is marked StepEnd, which makes CrvStepMultiCommand report the multi
        // as finished.
        InputCommand last = Make(CmdNone);
        last.marks = StepEnd;
        steps.push_back(last);
    } catch (const std::bad_alloc &) {
        std::perror("malloc error while parsing multi");
        return Invalid();
    }
    // A full store returns -1, which makes the name invalid.
    int32_t index = CrvAddMultiCommand(std::move(steps));
    return index < 0 ? Invalid() : Make(CmdMulti, static_cast<uint32_t>(index));
}

InputCommand ParseSingle(const char *text)
{
    Cursor c{text};
    // "None" must match exactly. The other words match as prefixes, so text beginning with one of
    // them is decided by that parser and never reaches the emulator-name lookup.
    if (std::strcmp(text, "None") == 0)
        return Make(CmdNone);
    if (c.Take("Joypad"))
        return ParseJoypad(c);
    if (c.Take("Mouse"))
        return ParseMouse(c);
    if (c.Take("Superscope "))
        return ParseSuperscope(c);
    if (c.Take("Justifier"))
        return ParseJustifier(c);
    if (c.Take("MacsRifle "))
        return c.Take("Trigger") && c.AtEnd() ? Make(CmdMacsRifle, 0x01) : Invalid();
    if (c.Take("Pointer "))
        return ParsePointer(c);
    if (c.Take("ButtonToPointer "))
        return ParseButtonToPointer(c);
    if (c.Take("AxisToPointer "))
        return ParseAxisToPointer(c);
    if (c.Take("AxisToButtons "))
        return ParseAxisToButtons(c);
    if (c.Take("MULTI#"))
        return ParseMultiIndex(c);
    if (text[0] == '{')
        return ParseMulti(text, false);
    if (text[0] == '+' && text[1] == '{')
        return ParseMulti(text, true);
    // Anything else must be an exact emulator command name; its number becomes the payload.
    int32_t number = CrvFindCommandName(text);
    return number < 0 ? Invalid() : Make(CmdEmulator, static_cast<uint32_t>(number));
}

}  // namespace

// Null text gives the invalid command instead of being parsed.
InputCommand CrvParseCommandName(const char *text) { return text ? ParseSingle(text) : Invalid(); }

int32_t CrvParseThreshold(const char *text)
{
    if (!text)
        return -1;
    Cursor c{text};
    int32_t t = c.Threshold();
    // Accepts only a complete threshold with nothing after the '%', unlike the axis form in
    // ParseJoypad, which ignores what follows.
    return t >= 0 && c.AtEnd() ? t : -1;
}

// RunSuperscope runs this command as a release when auto-fire stops mid-phase.
InputCommand CrvSuperscopeFireCommand() { return Make(CmdSuperscope, 0x01); }
