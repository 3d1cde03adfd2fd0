// SPC700 run loop and I/O registers $F0-$FF.
#include "apu/spc700.h"

#include "apu/apu_records.h"
#include "apu/sdsp.h"
#include "apu/spc700_internal.h"

void CrvRunSMP(SMPState &s)
{
    while (s.clockCounter < 0) {
        if (s.cycleStep == 0)
            s.opcode = CrvSMPFetch(s);
        CrvSMPOpcodeTable[s.opcode & 0xFF](s);
    }
}

uint8_t CrvReadSMPRegister(SMPState &s, uint16_t address)
{
    switch (address) {
    case 0xF2: return static_cast<uint8_t>(s.dspAddress);
    case 0xF3: return CrvReadSDSPRegister(s.dspAddress & 0xFF);
    case 0xF4:
    case 0xF5:
    case 0xF6:
    case 0xF7: return APUClock.inputPorts[address & 3];
    case 0xF8: return static_cast<uint8_t>(s.regF8);
    case 0xF9: return static_cast<uint8_t>(s.regF9);
    case 0xFD:
    case 0xFE:
    case 0xFF: {
        SMPTimer &t = s.timers[address - 0xFD];
        uint8_t value = t.output & 15;
        t.output = 0;
        return value;
    }
    default:  // $F0, $F1 and $FA-$FC are write-only
        return 0;
    }
}

static void WriteControl(SMPState &s, uint8_t value)
{
    s.bootROMEnabled = value >> 7;
    if (value & 0x20)
        APUClock.inputPorts[2] = APUClock.inputPorts[3] = 0;
    if (value & 0x10)
        APUClock.inputPorts[0] = APUClock.inputPorts[1] = 0;
    for (int n = 2; n >= 0; n--) {
        SMPTimer &t = s.timers[n];
        uint8_t on = (value >> n) & 1;
        // Switching a timer on restarts its count, not its prescaler.
        if (on && !t.enabled) {
            t.counter = 0;
            t.output = 0;
        }
        t.enabled = on;
    }
}

void CrvWriteSMPRegister(SMPState &s, uint16_t address, uint8_t value)
{
    switch (address) {
    case 0xF1: WriteControl(s, value); break;
    case 0xF2: s.dspAddress = value; break;
    case 0xF3: CrvWriteSDSPRegister(s.dspAddress & 0xFF, value); break;
    case 0xF8: s.regF8 = value; break;
    case 0xF9: s.regF9 = value; break;
    case 0xFA:
    case 0xFB:
    case 0xFC: s.timers[address - 0xFA].target = value; break;
    default:  // $F0 (TEST) is not modelled; the ports live in RAM
        break;
    }
}

uint8_t CrvReadSMPOutputPort(const SMPState &s, uint32_t n) { return s.ram[0xF4 + (n & 3)]; }
