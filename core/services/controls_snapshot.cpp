// The controllers' save-state record ("CTL" block) and its byte form.
#include <cstring>

#include "bridge/hooks.h"
#include "memory/memmap.h"
#include "input/controls.h"

namespace {

// Stored in each saved record's ver. CrvLoadInputState reads the internal fields from version 2,
// pad reads from 3 and the rifle from 4.
constexpr uint8_t kRecordVersion = 4;
// Save states of version 6 to 9 hold 86 bytes and later ones 91; the 5 extra bytes are the rifle
// written by PackRifle.
constexpr size_t kBlockWithoutRifle = 86;
constexpr size_t kBlockWithRifle = 91;

// Offsets inside `internal`.
constexpr size_t kMouseOffset[2] = {16, 27};
// The offsets follow from the sizes packed. 8 joypads of 2 bytes end at 16, and each mouse takes
// 11 bytes (16 and 27, ending at 38). The scope's 7 bytes run to 45 and the justifier's 11 to 56,
// then come 2 multitap bytes per port.
constexpr size_t kScopeOffset = 38;
constexpr size_t kJustifierOffset = 45;
constexpr size_t kMultitapOffset[2] = {56, 58};

// Two bytes, low byte first; Get16 reads them back the same way.
void Put16(uint8_t *p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
uint16_t Get16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void PackMouse(uint8_t *p, const MouseState &m)
{
    p[0] = m.MoveX;
    p[1] = m.MoveY;
    Put16(p + 2, m.LastX);
    Put16(p + 4, m.LastY);
    Put16(p + 6, m.PosX);
    Put16(p + 8, m.PosY);
    p[10] = m.Status;
}

void UnpackMouse(const uint8_t *p, MouseState &m)
{
    m.MoveX = p[0];
    m.MoveY = p[1];
    m.LastX = Get16(p + 2);
    m.LastY = Get16(p + 4);
    m.PosX = Get16(p + 6);
    m.PosY = Get16(p + 8);
    m.Status = p[10];
}

void PackRifle(uint8_t *p)
{
    // The 5 rifle bytes: X and Y as 16-bit values, then the buttons.
    Put16(p, static_cast<uint16_t>(MacsRifle.X));
    Put16(p + 2, static_cast<uint16_t>(MacsRifle.Y));
    p[4] = MacsRifle.Buttons;
}

// PortNothing or an index into the eight joypads.
bool ValidPad(int8_t pad) { return pad == PortNothing || (pad >= 0 && pad < 8); }

// Byte order of the block: the record's fields in order, as stored.
void ToBytes(const ControlsSnapshot &s, uint8_t *out, size_t size) { std::memcpy(out, &s, size); }

}  // namespace

void CrvSaveInputState(ControlsSnapshot &s)
{
    // Zeroing first leaves every field not set below at 0 in the bytes written.
    s = {};
    s.ver = kRecordVersion;
    for (int k = 0; k < 2; k++) {
        s.port1_read_idx[k] = Ports.SerialReadIndex[0][k];
        s.port2_read_idx[k] = Ports.SerialReadIndex[1][k];
        // The mouse speed is bits 4-5 of Status.
        s.mouse_speed[k] = static_cast<uint8_t>((Mice[k].Status >> 4) & 3);
    }
    s.justifier_select = (Justifier.Buttons & JustifierSelect) ? 1 : 0;
    s.pad_read = Ports.PadRead;
    s.pad_read_last = Ports.PadReadLast;

    uint8_t *p = s.internal;
    for (int n = 0; n < 8; n++)
        Put16(p + 2 * n, Joypads[n].Buttons);
    for (int k = 0; k < 2; k++)
        PackMouse(p + kMouseOffset[k], Mice[k]);
    uint8_t *sc = p + kScopeOffset;
    Put16(sc, static_cast<uint16_t>(Superscope.X));
    Put16(sc + 2, static_cast<uint16_t>(Superscope.Y));
    sc[4] = Superscope.Held;
    sc[5] = Superscope.Pending;
    sc[6] = Superscope.Latched;
    uint8_t *j = p + kJustifierOffset;
    Put16(j, static_cast<uint16_t>(Justifier.X[0]));
    Put16(j + 2, static_cast<uint16_t>(Justifier.X[1]));
    Put16(j + 4, static_cast<uint16_t>(Justifier.Y[0]));
    Put16(j + 6, static_cast<uint16_t>(Justifier.Y[1]));
    j[8] = Justifier.Buttons;
    j[9] = Justifier.Offscreen[0];
    j[10] = Justifier.Offscreen[1];
    for (int port = 0; port < 2; port++) {
        p[kMultitapOffset[port]] = static_cast<uint8_t>(Ports.MultitapPads[port][0]);
        p[kMultitapOffset[port] + 1] = static_cast<uint8_t>(Ports.MultitapPads[port][1]);
    }
    PackRifle(s.internal_macs);
}

void CrvLoadInputState(const ControlsSnapshot &s)
{
    // A version-0 record with a multitap live in port 1: the multitap becomes pending and port 1
    // takes the device stored as its first multitap pad.
    if (s.ver == 0 && Ports.LiveDevice[0] == PortMultitap) {
        CrvPostMessage(2, 24, "Old savestate has no support for MP5 in port 1.");
        Ports.PendingDevice[0] = PortMultitap;
        Ports.LiveDevice[0] = Ports.MultitapPads[0][0];
    }
    for (int k = 0; k < 2; k++) {
        Ports.SerialReadIndex[0][k] = s.port1_read_idx[k];
        Ports.SerialReadIndex[1][k] = s.port2_read_idx[k];
        // The saved speed is ORed into bits 4-5; bits already set there stay set.
        Mice[k].Status |= static_cast<uint8_t>((s.mouse_speed[k] & 3) << 4);
    }
    if (s.justifier_select)
        Justifier.Buttons |= JustifierSelect;
    else
        Justifier.Buttons &= static_cast<uint8_t>(~JustifierSelect);
    // The latch is not stored; it is rebuilt from bit 0 of register 0x4016.
    Ports.JoypadLatch = Memory.RegisterFile[0x4016] & 1;

    if (s.ver >= 2) {
        const uint8_t *p = s.internal;
        for (int n = 0; n < 8; n++)
            Joypads[n].Buttons = Get16(p + 2 * n);
        for (int k = 0; k < 2; k++)
            UnpackMouse(p + kMouseOffset[k], Mice[k]);
        const uint8_t *sc = p + kScopeOffset;
        Superscope.X = static_cast<int16_t>(Get16(sc));
        Superscope.Y = static_cast<int16_t>(Get16(sc + 2));
        Superscope.Held = sc[4];
        Superscope.Pending = sc[5];
        Superscope.Latched = sc[6];
        const uint8_t *j = p + kJustifierOffset;
        Justifier.X[0] = static_cast<int16_t>(Get16(j));
        Justifier.X[1] = static_cast<int16_t>(Get16(j + 2));
        Justifier.Y[0] = static_cast<int16_t>(Get16(j + 4));
        Justifier.Y[1] = static_cast<int16_t>(Get16(j + 6));
        // This replaces the whole byte, including the select bit set from justifier_select above.
        Justifier.Buttons = j[8];
        Justifier.Offscreen[0] = j[9];
        Justifier.Offscreen[1] = j[10];
        for (int port = 0; port < 2; port++) {
            Ports.MultitapPads[port][0] = static_cast<int8_t>(p[kMultitapOffset[port]]);
            Ports.MultitapPads[port][1] = static_cast<int8_t>(p[kMultitapOffset[port] + 1]);
        }
    }
    if (s.ver >= 4) {
        MacsRifle.X = static_cast<int16_t>(Get16(s.internal_macs));
        MacsRifle.Y = static_cast<int16_t>(Get16(s.internal_macs + 2));
        MacsRifle.Buttons = s.internal_macs[4];
    }
    if (s.ver >= 3) {
        Ports.PadRead = s.pad_read;
        Ports.PadReadLast = s.pad_read_last;
    }
}

size_t CrvControlsBlockSize(int32_t version)
{
    // No controls block exists before version 6.
    if (version < 6)
        return 0;
    return version < 10 ? kBlockWithoutRifle : kBlockWithRifle;
}

bool CrvSaveControlsBlock(uint8_t *out, size_t size)
{
    // Always writes the 91-byte form, whatever the version, so the buffer must hold at least that.
    if (!out || size < kBlockWithRifle)
        return false;
    ControlsSnapshot s;
    CrvSaveInputState(s);
    ToBytes(s, out, kBlockWithRifle);
    return true;
}

bool CrvCheckControlsBlock(const uint8_t *data, size_t size, int32_t version)
{
    // The size must match the version exactly: a version-6 block of 91 bytes is refused, and below
    // version 6 only an empty block passes.
    if (size != CrvControlsBlockSize(version) || (size && !data))
        return false;
    if (size == 0)
        return true;
    ControlsSnapshot s = {};
    // Only the block's bytes are copied; the rest of the record stays zero.
    std::memcpy(&s, data, size);
    // The multitap pads index the joypads once the state is applied.
    if (s.ver >= 2)
        for (size_t off : kMultitapOffset)
            if (!ValidPad(static_cast<int8_t>(s.internal[off])) || !ValidPad(static_cast<int8_t>(s.internal[off + 1])))
                return false;
    return true;
}

bool CrvLoadControlsBlock(const uint8_t *data, size_t size, int32_t version)
{
    if (!CrvCheckControlsBlock(data, size, version))
        return false;
    ControlsSnapshot s = {};
    // Blocks older than the rifle leave it as it is.
    PackRifle(s.internal_macs);
    // An empty block still reaches CrvLoadInputState with ver 0 and zeroed fields, so serial read
    // indexes become 0 and a multitap in port 1 takes the version-0 path.
    if (size)
        std::memcpy(&s, data, size);
    CrvLoadInputState(s);
    return true;
}
