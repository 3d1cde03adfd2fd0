// The binding map from input ids to commands, the per-device poll lists,
// the report functions the frontend calls, and clearing everything for a
// new set of bindings.
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "bridge/hooks.h"
#include "input/controls.h"
#include "input/controls_internal.h"
#include "input/input_commands.h"
#include "services/movie_and_oops.h"

namespace {

// Lists 0-13 follow ButtonPollList and kPointerPollList: joypads 0-7, mice 8-9, Super Scope 10,
// Justifiers 11-12 and rifle 13; kOtherPollList holds the rest.
constexpr int kPollLists = 15;

// Each id has at most one command, and each poll list holds an id at most once.
std::map<uint32_t, InputCommand> bindings;
std::set<uint32_t> poll_lists[kPollLists];

// Names used in the warnings and errors below.
const char *ClassName(int32_t mapping)
{
    switch (mapping) {
    case MapButton: return "button";
    case MapAxis: return "axis";
    case MapPointer: return "pointer";
    case MapUnmapped: return "unmapped";
    default: return "unknown";
    }
}

// Pseudo-buttons run from kFirstPseudoButtonId to the first pseudo-pointer id, and pseudo-pointers
// from there to kInvalidInputId; the numbers are offsets into those ranges.
bool IsPseudoPointer(uint32_t id) { return id >= kFirstPseudoPointerId && id < kInvalidInputId; }
bool IsPseudoButton(uint32_t id) { return id >= kFirstPseudoButtonId && id < kFirstPseudoPointerId; }
int PseudoPointerNumber(uint32_t id) { return static_cast<int>(id - kFirstPseudoPointerId); }
int PseudoButtonNumber(uint32_t id) { return static_cast<int>(id - kFirstPseudoButtonId); }

// The class of what the id is bound to, or MapUnmapped when it is not.
int32_t BoundClass(uint32_t id)
{
    auto it = bindings.find(id);
    return it == bindings.end() ? MapUnmapped : CrvCommandMappingKind(it->second.kind);
}

void WarnRemap(uint32_t id, int32_t new_class, const char *to)
{
    // Only a move between classes warns; rebinding within a class is silent, and the bind goes on
    // either way.
    int32_t old = BoundClass(id);
    if (old != MapUnmapped && old != new_class)
        std::fprintf(stderr, "WARNING: Remapping ID 0x%08x from %s to %s\n", id, ClassName(old), to);
}

// The poll list of a button command.
int ButtonPollList(const InputCommand &c)
{
    switch (c.kind) {
    // The joypad number is masked to 0-7, so p[0] 9 polls list 1; mouse and Justifier pick their
    // list by bit 0.
    case CmdJoypad: return c.p[0] & 7;
    case CmdMouse: return 8 + (c.p[0] & 1);
    case CmdSuperscope: return 10;
    case CmdJustifier: return 11 + (c.p[0] & 1);
    case CmdMacsRifle: return 13;
    default: return kOtherPollList;
    }
}

// Indexed by the same device bits as CrvDevicePointerId.
const char *const kTwoPointerMessages[kPointerDevices] = {
    "ERROR: Rejecting attempt to control Mouse1 with two pointers\n",
    "ERROR: Rejecting attempt to control Mouse2 with two pointers\n",
    "ERROR: Rejecting attempt to control SuperScope with two pointers\n",
    "ERROR: Rejecting attempt to control Justifier1 with two pointers\n",
    "ERROR: Rejecting attempt to control Justifier2 with two pointers\n",
    "ERROR: Rejecting attempt to control M.A.C.S. Rifle with two pointers\n",
};
// Poll lists of the pointer devices, by bit.
constexpr int kPointerPollList[kPointerDevices] = {8, 9, 10, 11, 12, 13};

// The invalid id is refused and "None" unbinds: 0 or 1 as the binding's
// result, -1 when the command still has to be bound.
int HandleInvalidOrNone(uint32_t id, InputCommand command)
{
    if (id == kInvalidInputId) {
        std::fprintf(stderr, "Cannot map InvalidControlID\n");
        return 0;
    }
    if (command.kind == CmdNone) {
        CrvUnbindId(id);
        return 1;
    }
    return -1;
}

}  // namespace

int32_t &CrvDevicePointerId(int bit)
{
    // Bit 5 and any bit outside 0-5 give the rifle's field.
    switch (bit) {
    case 0: return Mice[0].PointerId;
    case 1: return Mice[1].PointerId;
    case 2: return Superscope.PointerId;
    case 3: return Justifier.PointerId[0];
    case 4: return Justifier.PointerId[1];
    default: return MacsRifle.PointerId;
    }
}

bool CrvBindButton(uint32_t id, InputCommand command, bool poll)
{
    // Invalid and None are settled first, then a wrong kind is refused without a warning, and
    // pseudo-pointers are refused only after the warning.
    if (int done = HandleInvalidOrNone(id, command); done >= 0)
        return done;
    if (CrvCommandMappingKind(command.kind) != MapButton)
        return false;
    WarnRemap(id, MapButton, "button");
    if (IsPseudoPointer(id)) {
        std::fprintf(stderr, "ERROR: Refusing to map pseudo-pointer #%d as a button\n", PseudoPointerNumber(id));
        return false;
    }
    int list = -1;
    // Pseudo-buttons are bound but never polled.
    if (poll) {
        if (IsPseudoButton(id))
            std::fprintf(stderr, "INFO: Ignoring attempt to set pseudo-button #%d to polling\n",
                         PseudoButtonNumber(id));
        else
            list = ButtonPollList(command);
    }
    // The old binding, with its poll entries and any pointer devices it held, is removed before
    // the new one is stored.
    CrvUnbindId(id);
    bindings[id] = command;
    if (list >= 0)
        poll_lists[list].insert(id);
    return true;
}

bool CrvBindPointer(uint32_t id, InputCommand command, bool poll)
{
    if (int done = HandleInvalidOrNone(id, command); done >= 0)
        return done;
    if (command.kind != CmdPointer && command.kind != CmdFrontendPointer)
        return false;
    WarnRemap(id, MapPointer, "pointer");
    if (IsPseudoButton(id)) {
        std::fprintf(stderr, "ERROR: Refusing to map pseudo-button #%d as a pointer\n", PseudoButtonNumber(id));
        return false;
    }
    // A frontend pointer drives no device, so its mask is 0 and it passes the ownership checks
    // untouched.
    const uint8_t devices = command.kind == CmdPointer ? command.p[0] : 0;
    for (int bit = 0; bit < kPointerDevices; bit++) {
        int32_t owner = CrvDevicePointerId(bit);
        // A device already owned by a different id refuses the whole bind before anything changes;
        // the same id may take it again.
        if ((devices & (1 << bit)) && owner != -1 && static_cast<uint32_t>(owner) != id) {
            std::fputs(kTwoPointerMessages[bit], stderr);
            return false;
        }
    }
    // Unbinding here also frees any devices the id held that the new mask leaves out.
    CrvUnbindId(id);
    if (poll) {
        if (IsPseudoPointer(id)) {
            std::fprintf(stderr, "INFO: Ignoring attempt to set pseudo-pointer #%d to polling\n",
                         PseudoPointerNumber(id));
        } else if (command.kind == CmdFrontendPointer) {
            // Polled from the shared list, as it drives no device list.
            poll_lists[kOtherPollList].insert(id);
        } else {
            for (int bit = 0; bit < kPointerDevices; bit++)
                if (devices & (1 << bit))
                    poll_lists[kPointerPollList[bit]].insert(id);
        }
    }
    if (IsPseudoPointer(id))
        PseudoPointers[PseudoPointerNumber(id)].Active = 1;
    bindings[id] = command;
    // Ownership is claimed last, after every check has passed.
    for (int bit = 0; bit < kPointerDevices; bit++)
        if (devices & (1 << bit))
            CrvDevicePointerId(bit) = static_cast<int32_t>(id);
    return true;
}

// Undoes every trace of a binding: poll entries, device ownership, the pseudo-pointer flag and the
// map entry. An unbound id changes nothing.
void CrvUnbindId(uint32_t id)
{
    for (std::set<uint32_t> &list : poll_lists)
        list.erase(id);
    for (int bit = 0; bit < kPointerDevices; bit++)
        if (static_cast<uint32_t>(CrvDevicePointerId(bit)) == id)
            CrvDevicePointerId(bit) = -1;
    if (IsPseudoPointer(id))
        PseudoPointers[PseudoPointerNumber(id)].Active = 0;
    bindings.erase(id);
}

void CrvReportButton(uint32_t id, bool pressed)
{
    auto it = bindings.find(id);
    // Ignored when the id is unbound or bound to None; a non-button binding is reported as an
    // error.
    if (it == bindings.end() || it->second.kind == CmdNone)
        return;
    // A reference, because the last-pressed mark is stored back into the binding.
    InputCommand &c = it->second;
    int32_t mapping = CrvCommandMappingKind(c.kind);
    if (mapping != MapButton) {
        std::fprintf(stderr, "ERROR: CrvReportButton called on %s ID 0x%08x\n", ClassName(mapping), id);
        return;
    }
    const bool last = c.marks & kMarkLastPressed;
    // Emulator commands act on changes only, not on key repeat.
    if (c.kind == CmdEmulator && last == pressed)
        return;
    // The mark is stored before the command runs; every other kind runs on each report, repeats
    // included.
    c.marks = static_cast<uint8_t>((c.marks & ~kMarkLastPressed) | (pressed ? kMarkLastPressed : 0));
    CrvExecuteCommand(c, pressed, 0);
}

void CrvReportPointer(uint32_t id, int16_t x, int16_t y)
{
    auto it = bindings.find(id);
    if (it == bindings.end() || it->second.kind == CmdNone)
        return;
    // Taken by value rather than as a reference into the map, and x and y go straight to the
    // command.
    const InputCommand c = it->second;
    if (c.kind != CmdPointer && c.kind != CmdFrontendPointer) {
        std::fprintf(stderr, "ERROR: CrvReportPointer called on %s ID 0x%08x\n",
                     ClassName(CrvCommandMappingKind(c.kind)), id);
        return;
    }
    CrvExecuteCommand(c, x, y);
}

void CrvReportAxis(uint32_t id, int16_t value)
{
    auto it = bindings.find(id);
    if (it == bindings.end() || it->second.kind == CmdNone)
        return;
    const InputCommand c = it->second;
    if (CrvCommandMappingKind(c.kind) != MapAxis) {
        std::fprintf(stderr, "ERROR: CrvReportAxis called on %s ID 0x%08x\n", ClassName(CrvCommandMappingKind(c.kind)),
                     id);
        return;
    }
    // The axis value goes to the command as its first argument, with 0 as the second.
    CrvExecuteCommand(c, value, 0);
}

void CrvPollDevice(int list)
{
    // Nothing is polled during movie playback, for an out-of-range list or for an empty one.
    if (list < 0 || list >= kPollLists || poll_lists[list].empty() || CrvMovieIsPlaying())
        return;
    // A report may rebind ids; walk a copy.
    const std::vector<uint32_t> ids(poll_lists[list].begin(), poll_lists[list].end());
    for (uint32_t id : ids) {
        // The class is looked up again for each id, so an id unbound by an earlier report reads
        // MapUnmapped and is skipped. A report happens only when the host's poll returns true.
        switch (BoundClass(id)) {
        case MapButton: {
            bool pressed = false;
            if (CrvPollButton(id, pressed))
                CrvReportButton(id, pressed);
            break;
        }
        case MapAxis: {
            int16_t value = 0;
            if (CrvPollAxis(id, value))
                CrvReportAxis(id, value);
            break;
        }
        case MapPointer: {
            int16_t x = 0, y = 0;
            if (CrvPollPointer(id, x, y))
                CrvReportPointer(id, x, y);
            break;
        }
        default: break;
        }
    }
}

void CrvClearInputMappings()
{
    // The ports themselves (what is live, the latch, a read in progress, the
    // mouse sensitivity the game chose, the Justifier select phase) keep
    // going: new bindings must not disturb a game that is running.
    bindings.clear();
    // Clearing the table drops running multi-commands too.
    CrvClearMultiCommands();
    for (std::set<uint32_t> &list : poll_lists)
        list.clear();
    for (PseudoPointer &pp : PseudoPointers)
        pp = {};
    for (uint8_t &b : PseudoButtonStates)
        b = 0;

    // Only Buttons, TurboButtons and TurboCounter are cleared on each pad.
    for (JoypadState &pad : Joypads) {
        pad.Buttons = 0;
        pad.TurboButtons = 0;
        pad.TurboCounter = 0;
    }
    for (MouseState &m : Mice) {
        m.LastX = m.LastY = m.PosX = m.PosY = 0;
        // Keeps the sensitivity bits 5-4 the game chose and sets the low nibble to 0001, with both
        // buttons released.
        m.Status = static_cast<uint8_t>(0x01 | (m.Status & 0x30));
        m.PointerId = -1;
        m.Crosshair = {0, 5, 1};
    }
    JustifierState &j = Justifier;
    for (int g = 0; g < 2; g++) {
        j.X[g] = j.Y[g] = 0;
        j.Offscreen[g] = 0;
        j.PointerId[g] = -1;
    }
    // Only the select bit survives, so the gun being read stays the same.
    j.Buttons &= JustifierSelect;
    j.Crosshair[0] = {4, 12, 1};
    j.Crosshair[1] = {4, 14, 1};
    SuperscopeState &s = Superscope;
    s.X = s.Y = 0;
    s.Held = s.Pending = 0;
    s.PointerId = -1;
    // Crosshairs go back to the same defaults the records start with.
    s.Crosshair = {2, 5, 1};
    MacsRifle.X = MacsRifle.Y = 0;
    MacsRifle.Buttons = 0;
    MacsRifle.PointerId = -1;
    MacsRifle.Crosshair = {2, 5, 1};
    // Turbo flips on every frame again.
    TurboSpeed = 1;
}
