// The SPC700's bus cycles, done in place in every instruction: each cycle
// ticks the timers, the clock counter and the S-DSP debt, then makes at most
// one bus access. Only I/O addresses, RAM the echo may just have written
// and RAM a voice may read by now (the S-DSP catches up first) leave the
// inline path.
#pragma once
#include <cstdint>

#include "apu/apu_records.h"
#include "apu/sdsp.h"
#include "apu/spc700.h"

using SMPOpHandler = void (*)(SMPState &);

// One handler per opcode; the run loop has already fetched the opcode.
extern const SMPOpHandler CrvSMPOpcodeTable[256];
// Passes of each stepped opcode (0 for the opcodes that run whole).
extern const uint8_t CrvSMPPassCount[256];

constexpr uint8_t kSMPTimerLength[3] = {128, 128, 16};

inline void CrvSMPStepTimer(SMPTimer &t)
{
    if (t.enabled && ++t.counter == t.target) {
        t.counter = 0;
        t.output = (t.output + 1) & 15;
    }
}

// One clock.
inline void CrvSMPTick(SMPState &s)
{
    for (int n = 0; n < 3; n++) {
        SMPTimer &t = s.timers[n];
        t.stage++;
        if (t.stage >= kSMPTimerLength[n]) {
            t.stage = 0;
            CrvSMPStepTimer(t);
        }
    }
    s.clockCounter++;
    APUClock.dspClockDebt++;
}

// A block of n idle clocks (n below 16): the same result as n single ticks.
inline void CrvSMPIdle(SMPState &s, int n)
{
    for (int i = 0; i < 3; i++) {
        SMPTimer &t = s.timers[i];
        if (t.stage + n < kSMPTimerLength[i]) {
            t.stage = static_cast<uint8_t>(t.stage + n);
            continue;
        }
        // A wrap (or a loaded stage past its length): tick it out singly.
        for (int k = 0; k < n; k++) {
            t.stage++;
            if (t.stage >= kSMPTimerLength[i]) {
                t.stage = 0;
                CrvSMPStepTimer(t);
            }
        }
    }
    s.clockCounter += n;
    APUClock.dspClockDebt += n;
}

inline bool CrvSMPIsIO(uint32_t address) { return (address & 0xFFF0) == 0x00F0; }

// The full read map: I/O registers, boot ROM overlay, RAM.
[[gnu::always_inline]] inline uint8_t CrvSMPPeek(SMPState &s, uint16_t address)
{
    if (CrvSMPIsIO(address))
        return CrvReadSMPRegister(s, address);
    if (address >= 0xFFC0 && s.bootROMEnabled)
        return CrvSMPBootROM[address & 0x3F];
    CrvOrderSDSPEcho(address);
    return s.ram[address];
}

inline uint8_t CrvSMPFetch(SMPState &s)
{
    CrvSMPTick(s);
    return CrvSMPPeek(s, s.PC++);
}

// Two operand bytes, low first.
inline uint16_t CrvSMPFetchWord(SMPState &s)
{
    uint16_t low = CrvSMPFetch(s);
    return static_cast<uint16_t>(low | CrvSMPFetch(s) << 8);
}

inline uint8_t CrvSMPRead(SMPState &s, uint16_t address)
{
    CrvSMPTick(s);
    return CrvSMPPeek(s, address);
}

inline void CrvSMPWrite(SMPState &s, uint16_t address, uint8_t value)
{
    CrvSMPTick(s);
    CrvOrderSDSPDeferred();
    if (CrvSMPIsIO(address))
        CrvWriteSMPRegister(s, address, value);
    CrvOrderSDSPEcho(address);
    CrvOrderSDSPVoiceRead(address);
    s.ram[address] = value;
}

// Touches only I/O registers, for their side effects.
inline void CrvSMPDummyRead(SMPState &s, uint16_t address)
{
    CrvSMPTick(s);
    if (CrvSMPIsIO(address))
        CrvReadSMPRegister(s, address);
}

// The stack lives in page 1, plain RAM.
inline void CrvSMPPush(SMPState &s, uint8_t value)
{
    CrvSMPTick(s);
    CrvOrderSDSPDeferred();
    CrvOrderSDSPEcho(static_cast<uint16_t>(0x100 | s.SP));
    CrvOrderSDSPVoiceRead(static_cast<uint16_t>(0x100 | s.SP));
    s.ram[0x100 | s.SP] = value;
    s.SP--;
}

inline uint8_t CrvSMPPop(SMPState &s)
{
    CrvSMPTick(s);
    s.SP++;
    CrvOrderSDSPEcho(static_cast<uint16_t>(0x100 | s.SP));
    return s.ram[0x100 | s.SP];
}

// Direct-page address of an operand byte (the sum wraps inside the page).
inline uint16_t CrvSMPDirect(const SMPState &s, uint32_t offset)
{
    return static_cast<uint16_t>((s.P << 8) | (offset & 0xFF));
}

inline void CrvSMPSetNZ(SMPState &s, uint8_t value)
{
    s.N = value >> 7;
    s.Z = value == 0;
}

inline uint8_t CrvSMPPackPSW(const SMPState &s)
{
    return static_cast<uint8_t>(s.N << 7 | s.V << 6 | s.P << 5 | s.B << 4 | s.H << 3 | s.I << 2 | s.Z << 1 | s.C);
}

inline void CrvSMPUnpackPSW(SMPState &s, uint8_t psw)
{
    s.N = psw >> 7 & 1;
    s.V = psw >> 6 & 1;
    s.P = psw >> 5 & 1;
    s.B = psw >> 4 & 1;
    s.H = psw >> 3 & 1;
    s.I = psw >> 2 & 1;
    s.Z = psw >> 1 & 1;
    s.C = psw & 1;
}

inline uint16_t CrvSMPBranchTarget(const SMPState &s, uint8_t rel)
{
    return static_cast<uint16_t>(s.PC + static_cast<int8_t>(rel));
}
