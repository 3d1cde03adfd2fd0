// The console side of the controller ports: what is plugged in takes the
// port at each latch, the serial reads of $4016/$4017 and the automatic read
// into $4218-$421F.
#include "bridge/core_settings.h"
#include "cpu/cpu_state.h"
#include "input/controls.h"
#include "input/controls_internal.h"
#include "memory/memmap.h"
#include "services/movie_and_oops.h"

// Port 0 starts with joypad 0 pending; nothing is live until a latch fall, an automatic read or a
// reset.
ControllerPorts Ports = {{0, PortNothing}, {PortNothing, PortNothing}, {}, 0, {}, 0, 0};
JoypadState Joypads[8];
// As CrvClearInputMappings leaves them: no pointer bound, default crosshairs.
MouseState Mice[2] = {{0, 0, 0, 0, 0, 0, 0x01, -1, {0, 5, 1}}, {0, 0, 0, 0, 0, 0, 0x01, -1, {0, 5, 1}}};
SuperscopeState Superscope = {0, 0, 0, 0, 0, 0, 0, -1, {2, 5, 1}};
JustifierState Justifier = {{0, 0}, {0, 0}, 0, {0, 0}, {-1, -1}, {{4, 12, 1}, {4, 14, 1}}};
MacsRifleState MacsRifle = {0, 0, 0, -1, {2, 5, 1}};
uint8_t TurboSpeed = 1;

namespace {

// A Justifier's first 24 serial bits, sent from bit 0 upward.
constexpr uint32_t kJustifierPattern = 0xAA7000;

// Runs at the latch's rising edge: has the host refresh the live device through its poll list.
void SampleDevice(int port)
{
    int32_t device = Ports.LiveDevice[port];
    if (CrvIsJoypadDevice(device)) {
        CrvPollDevice(device);
    } else if (CrvIsMouseDevice(device)) {
        CrvPollDevice(device);
        // During movie playback the mouse's moves are not recomputed from its position.
        if (!CrvMovieIsPlaying())
            CrvComputeMouseMoves(Mice[device - PortMouse1]);
    } else if (device == PortSuperScope) {
        CrvLatchSuperscope();
        CrvPollDevice(10);
    } else if (device == PortJustifier) {
        // Each latch flips which Justifier gun is read, so the two guns take turns.
        Justifier.Buttons ^= JustifierSelect;
        CrvPollDevice(11);
    } else if (device == PortTwoJustifiers) {
        CrvPollDevice(12);
        Justifier.Buttons ^= JustifierSelect;
        CrvPollDevice(11);
    } else if (device == PortMacsRifle) {
        CrvPollDevice(13);
    } else if (device == PortMultitap) {
        for (int8_t pad : Ports.MultitapPads[port])
            if (pad != PortNothing)
                CrvPollDevice(pad);
    }
}

// The multitap's select line: this port's output bit of $4201.
bool MultitapSelectHigh(int port) { return (Memory.RegisterFile[0x4213] >> (6 + port)) & 1; }

uint16_t PadButtons(int8_t pad) { return pad >= 0 && pad < 8 ? Joypads[pad].Buttons : 0; }

// Returns the index, then bumps it up to 255 and no further, so reads never wrap back to bit 0.
uint8_t Advance(uint8_t &idx)
{
    uint8_t i = idx;
    if (idx < 255)
        idx++;
    return i;
}

// Select high reads pads 0 and 1 with index [0]; select low reads pads 2 and 3 with index [1].
// Reads 0-15 give button bits from bit 15 down. Later reads give 1 for each slot holding a pad.
uint8_t ReadMultitap(int port)
{
    bool high = MultitapSelectHigh(port);
    const int8_t *pads = Ports.MultitapPads[port] + (high ? 0 : 2);
    uint8_t i = Advance(Ports.SerialReadIndex[port][high ? 0 : 1]);
    if (i < 16)
        return static_cast<uint8_t>(((PadButtons(pads[0]) >> (15 - i)) & 1) |
                                    (((PadButtons(pads[1]) >> (15 - i)) & 1) << 1));
    return static_cast<uint8_t>((pads[0] != PortNothing ? 1 : 0) | (pads[1] != PortNothing ? 2 : 0));
}

// The index holds while latched. Each mouse read here adds 0x10 to Status, cycling sensitivity 0,
// 1, 2: 0x21 becomes 0x31, which is cleared to 0x01.
uint8_t ReadLatched(int port)
{
    int32_t device = Ports.LiveDevice[port];
    if (CrvIsJoypadDevice(device))
        return Joypads[device].Buttons >> 15;
    if (CrvIsMouseDevice(device)) {
        MouseState &m = Mice[device - PortMouse1];
        m.Status = static_cast<uint8_t>(m.Status + 0x10);
        if ((m.Status & 0x30) == 0x30)
            m.Status &= static_cast<uint8_t>(~0x30);
        return 0;
    }
    if (device == PortSuperScope)
        return Superscope.Latched >> 7;
    if (device == PortMacsRifle) {
        CrvPollDevice(13);
        return MacsRifle.Buttons & 1;
    }
    if (device == PortMultitap)
        return 2;
    return 0;
}

// One bit per read. Nothing and the rifle leave the index alone, and a used-up report reads 1.
uint8_t ReadSerial(int port)
{
    int32_t device = Ports.LiveDevice[port];
    uint8_t &idx = Ports.SerialReadIndex[port][0];
    if (device == PortNothing)
        return 0;
    if (device == PortMacsRifle) {
        CrvPollDevice(13);
        return MacsRifle.Buttons & 1;
    }
    if (device == PortMultitap)
        return ReadMultitap(port);
    uint8_t i = Advance(idx);
    if (CrvIsJoypadDevice(device))
        return i < 16 ? (Joypads[device].Buttons >> (15 - i)) & 1 : 1;
    if (CrvIsMouseDevice(device)) {
        const MouseState &m = Mice[device - PortMouse1];
        // 8 zero bits, then Status, MoveY and MoveX, each from bit 7 down; read 8 is Status bit 7,
        // the right button.
        if (i < 8)
            return 0;
        if (i < 16)
            return (m.Status >> (15 - i)) & 1;
        if (i < 24)
            return (m.MoveY >> (23 - i)) & 1;
        if (i < 32)
            return (m.MoveX >> (31 - i)) & 1;
        return 1;
    }
    if (device == PortSuperScope)
        return i < 8 ? (Superscope.Latched >> (7 - i)) & 1 : 1;
    if (CrvIsJustifierDevice(device)) {
        if (i < 24)
            return (kJustifierPattern >> i) & 1;
        if (i < 32) {
            // A lone Justifier keeps only gun 1's trigger and start and the select bit (0xA8).
            uint8_t b = device == PortJustifier ? Justifier.Buttons & 0xA8 : Justifier.Buttons;
            return (b >> (31 - i)) & 1;
        }
        return 1;
    }
    return 0;
}

void StoreWord(uint16_t address, uint16_t value)
{
    Memory.RegisterFile[address] = static_cast<uint8_t>(value);
    Memory.RegisterFile[address + 1] = static_cast<uint8_t>(value >> 8);
}

// Port 0 fills $4218 and $421C, port 1 $421A and $421E, and only a multitap sets the second word.
// The index then goes to 16, so $4016/$4017 reads continue past the 16 auto-read bits.
void AutoReadPort(int port)
{
    int32_t device = Ports.LiveDevice[port];
    uint16_t first = 0, second = 0;
    uint8_t *idx = &Ports.SerialReadIndex[port][0];
    if (CrvIsJoypadDevice(device)) {
        first = Joypads[device].Buttons;
    } else if (CrvIsMouseDevice(device)) {
        first = Mice[device - PortMouse1].Status;
    } else if (device == PortSuperScope) {
        first = static_cast<uint16_t>(0xFF | (Superscope.Latched << 8));
    } else if (CrvIsJustifierDevice(device)) {
        first = 0x000E;
    } else if (device == PortMacsRifle) {
        first = static_cast<uint16_t>(0xFF | (MacsRifle.Buttons << 8));
    } else if (device == PortMultitap) {
        bool high = MultitapSelectHigh(port);
        const int8_t *pads = Ports.MultitapPads[port] + (high ? 0 : 2);
        first = PadButtons(pads[0]);
        second = PadButtons(pads[1]);
        idx = &Ports.SerialReadIndex[port][high ? 0 : 1];
    } else {
        idx = nullptr;
    }
    StoreWord(static_cast<uint16_t>(0x4218 + 2 * port), first);
    StoreWord(static_cast<uint16_t>(0x421C + 2 * port), second);
    if (idx)
        *idx = 16;
}

// Shared by both resets: running multi-commands are dropped, the latch and indexes are zeroed, and
// pending devices are made live.
void ResetSerialState()
{
    CrvDiscardRunningMultis();
    for (auto &idx : Ports.SerialReadIndex)
        idx[0] = idx[1] = 0;
    Ports.JoypadLatch = 0;
    Ports.LiveDevice[0] = Ports.PendingDevice[0];
    Ports.LiveDevice[1] = Ports.PendingDevice[1];
}

}  // namespace

// Acts on edges only: a fall makes pending devices live, and a rise restarts the read indexes and
// samples the live devices.
void CrvWriteJoypadLatch(uint8_t bit)
{
    if (Ports.JoypadLatch && !bit) {
        Ports.LiveDevice[0] = Ports.PendingDevice[0];
        Ports.LiveDevice[1] = Ports.PendingDevice[1];
    } else if (!Ports.JoypadLatch && bit) {
        for (int port = 0; port < 2; port++) {
            Ports.SerialReadIndex[port][0] = Ports.SerialReadIndex[port][1] = 0;
            SampleDevice(port);
        }
    }
    Ports.JoypadLatch = bit;
}

// The address may be 0/1 or $4016/$4017; anything else reads 0. The upper bits are open bus with
// the low two cleared, and port 1 also sets bits 2-4.
uint8_t CrvReadJoypadPort(uint16_t address)
{
    int port = address < 2 ? address : address - 0x4016;
    if (port < 0 || port >= 2)
        return 0;
    uint8_t r = OpenBus & 0xFC;
    if (port == 1)
        r |= 0x1C;
    return static_cast<uint8_t>(r | (Ports.JoypadLatch ? ReadLatched(port) : ReadSerial(port)));
}

// The rise samples the devices. The latch is then dropped by hand, skipping the falling-edge
// branch, so the pending devices are copied here. The movie frame advances before the registers
// are filled.
void CrvAutoReadJoypads()
{
    CrvWriteJoypadLatch(1);
    Ports.LiveDevice[0] = Ports.PendingDevice[0];
    Ports.LiveDevice[1] = Ports.PendingDevice[1];
    Ports.JoypadLatch = 0;
    CrvMovieAdvanceFrame(false);
    AutoReadPort(0);
    AutoReadPort(1);
}

void CrvSoftResetInput() { ResetSerialState(); }

// Unlike a soft reset, this also resets mouse sensitivity, the Justifier select and the rifle's
// buttons.
void CrvHardResetInput()
{
    ResetSerialState();
    for (MouseState &m : Mice)
        m.Status &= static_cast<uint8_t>(~0x30);
    Justifier.Buttons &= static_cast<uint8_t>(~JustifierSelect);
    MacsRifle.Buttons = 0;
}
