// Plugging devices into the ports: the choice, what a port holds, and the
// messages when a device's switch is off or one device is plugged in twice.
#include <cstdio>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "input/controls.h"
#include "input/controls_internal.h"

namespace {

// Every port message goes out as an info message through this one helper, so assignment and the
// conflict check report alike.
void PostPortMessage(const char *text) { CrvPostMessage(MsgTypeInfo, 4, text); }

// Maps a controller type to the text posted when its master setting is off; any type not listed,
// CtlMacsRifle among them, gets the rifle text.
const char *CannotSelectMessage(int32_t type)
{
    switch (type) {
    case CtlMouse: return "Cannot select SNES Mouse: MouseMaster disabled";
    case CtlSuperScope: return "Cannot select SNES Superscope: SuperScopeMaster disabled";
    case CtlJustifier: return "Cannot select Konami Justifier: JustifierMaster disabled";
    case CtlMultitap: return "Cannot select MP5: MultiPlayer5Master disabled";
    default: return "Cannot select SNES M.A.C.S. Rifle: MacsRifleMaster disabled";
    }
}

}  // namespace

// Turns a requested type and its ids into one device code stored in Ports.PendingDevice, which
// CrvQueryController reads back and CrvCheckControllerConflicts checks later. Out-of-range ids
// leave the port empty, a type whose master setting is off posts its message and also stores
// PortNothing, and a port outside 0 and 1 is left untouched.
void CrvAssignController(int port, int32_t type, uint8_t id1, uint8_t id2, uint8_t id3, uint8_t id4)
{
    if (port < 0 || port >= 2)
        return;
    int32_t &pending = Ports.PendingDevice[port];
    // master starts at 1 so the cases that never set it (none, joypad, bad ids, unknown type) post
    // no cannot-select message.
    uint8_t master = 1;
    int32_t device = PortNothing;
    switch (type) {
    case CtlNone: break;
    // Joypad ids 0 to 7 are stored as the device code of the same number: id1 3 stores 3, while
    // id1 8 stores PortNothing.
    case CtlJoypad: device = id1 > 7 ? int32_t{PortNothing} : id1; break;
    case CtlMouse:
        if (id1 > 1)
            break;
        master = CoreSettings.MouseMaster;
        // Mouse codes follow on from PortMouse1, so id1 1 stores PortMouse1 + 1.
        device = PortMouse1 + id1;
        break;
    case CtlSuperScope:
        master = CoreSettings.SuperScopeMaster;
        device = PortSuperScope;
        break;
    case CtlJustifier:
        if (id1 > 1)
            break;
        master = CoreSettings.JustifierMaster;
        device = PortJustifier + id1;
        break;
    case CtlMultitap: {
        const uint8_t ids[4] = {id1, id2, id3, id4};
        // Each of the four ids must be a pad number 0 to 7 or 255 for an empty slot; a single bad
        // id leaves the whole port empty.
        bool valid = true;
        for (uint8_t id : ids)
            valid = valid && (id <= 7 || id == 255);
        if (!valid)
            break;
        master = CoreSettings.MultiPlayer5Master;
        device = PortMultitap;
        // The slot table is filled only when MultiPlayer5 is enabled, so a refused multitap leaves
        // the port's earlier slot entries as they were.
        if (master)
            for (int k = 0; k < 4; k++)
                Ports.MultitapPads[port][k] = static_cast<int8_t>(ids[k] == 255 ? int32_t{PortNothing} : ids[k]);
        break;
    }
    case CtlMacsRifle:
        master = CoreSettings.MacsRifleMaster;
        device = PortMacsRifle;
        break;
    // An unknown type is logged to stderr and leaves the port empty without a posted message.
    default: std::fprintf(stderr, "Unknown controller type %d\n", type); break;
    }
    if (!master) {
        PostPortMessage(CannotSelectMessage(type));
        device = PortNothing;
    }
    pending = device;
}

// Reverses CrvAssignController for one port. The outputs are first reset to CtlNone and 255, and
// that is what a port number outside 0 and 1 returns.
void CrvQueryController(int port, int32_t &type, uint8_t &id1, uint8_t &id2, uint8_t &id3, uint8_t &id4)
{
    type = CtlNone;
    id1 = id2 = id3 = id4 = 255;
    if (port < 0 || port >= 2)
        return;
    int32_t device = Ports.PendingDevice[port];
    if (CrvIsJoypadDevice(device)) {
        type = CtlJoypad;
        id1 = static_cast<uint8_t>(device);
    } else if (CrvIsMouseDevice(device)) {
        type = CtlMouse;
        id1 = static_cast<uint8_t>(device - PortMouse1);
    } else if (device == PortSuperScope) {
        type = CtlSuperScope;
        // The Super Scope and the rifle carry no id in their device code, so id1 is reported as 1.
        id1 = 1;
    } else if (CrvIsJustifierDevice(device)) {
        type = CtlJustifier;
        id1 = static_cast<uint8_t>(device - PortJustifier);
    } else if (device == PortMacsRifle) {
        type = CtlMacsRifle;
        id1 = 1;
    } else if (device == PortMultitap) {
        type = CtlMultitap;
        // Pointers to the four outputs let one loop fill them; empty slots go back out as 255, the
        // same marker CrvAssignController accepts.
        uint8_t *ids[4] = {&id1, &id2, &id3, &id4};
        for (int k = 0; k < 4; k++) {
            int8_t pad = Ports.MultitapPads[port][k];
            *ids[k] = pad == PortNothing ? 255 : static_cast<uint8_t>(pad);
        }
    }
}

// Walks port 0 then port 1, clearing any pending device whose master setting is now off or which
// repeats a device an earlier port already claimed, posting a message for each; returns true if
// anything was cleared. Multitap slots share the joypad table, so pad 2 on port 0 and a multitap
// slot holding pad 2 on port 1 conflict.
bool CrvCheckControllerConflicts()
{
    bool pads[8] = {}, mice[2] = {};
    bool scope = false, justifier = false, rifle = false;
    bool disabled = false;
    char text[80];
    // Claims a device flag: an off master refuses first, then a flag already set refuses as a
    // duplicate; only a first claim with its master on returns true and sets the flag.
    auto once = [&](bool &used, const char *twice, uint8_t master, int32_t type) {
        if (!master) {
            PostPortMessage(CannotSelectMessage(type));
            return false;
        }
        if (used) {
            PostPortMessage(twice);
            return false;
        }
        used = true;
        return true;
    };
    for (int port = 0; port < 2; port++) {
        int32_t &device = Ports.PendingDevice[port];
        bool keep = true;
        if (CrvIsJoypadDevice(device)) {
            // The duplicate text is built before the claim because once takes it as a string;
            // codes 0 to 7 print as Joypad1 to Joypad8.
            std::snprintf(text, sizeof text, "Joypad%d used more than once! Disabling extra instances", device + 1);
            keep = once(pads[device], text, 1, CtlJoypad);
        } else if (CrvIsMouseDevice(device)) {
            int n = device - PortMouse1;
            std::snprintf(text, sizeof text, "Mouse%d used more than once! Disabling extra instances", n + 1);
            keep = once(mice[n], text, CoreSettings.MouseMaster, CtlMouse);
        } else if (device == PortSuperScope) {
            keep = once(scope, "Superscope used more than once! Disabling extra instances",
                        CoreSettings.SuperScopeMaster, CtlSuperScope);
        } else if (CrvIsJustifierDevice(device)) {
            keep = once(justifier, "Justifier used more than once! Disabling extra instances",
                        CoreSettings.JustifierMaster, CtlJustifier);
        } else if (device == PortMacsRifle) {
            keep = once(rifle, "M.A.C.S. Rifle used more than once! Disabling extra instances",
                        CoreSettings.MacsRifleMaster, CtlMacsRifle);
        } else if (device == PortMultitap) {
            // An off MultiPlayer5 empties the port; otherwise only a bad slot is cleared and the
            // multitap stays.
            if (!CoreSettings.MultiPlayer5Master) {
                PostPortMessage(CannotSelectMessage(CtlMultitap));
                keep = false;
            } else {
                // Slots are checked in order; the first one out of range or already claimed is
                // cleared and the loop stops, so later slots of this port are neither checked nor
                // claimed.
                for (int8_t &pad : Ports.MultitapPads[port]) {
                    if (pad == PortNothing)
                        continue;
                    if (pad < 0 || pad > 7 || pads[pad]) {
                        std::snprintf(text, sizeof text, "Joypad%d used more than once! Disabling extra instances",
                                      pad + 1);
                        PostPortMessage(text);
                        pad = PortNothing;
                        disabled = true;
                        break;
                    }
                    pads[pad] = true;
                }
            }
        }
        if (!keep) {
            device = PortNothing;
            disabled = true;
        }
    }
    return disabled;
}
