// SPC700 bit operations and bit branches, the flag instructions, NOP,
// SLEEP and STOP.
#pragma once
#include "apu/spc700_internal.h"

namespace smpops {

// SET1 / CLR1 dp.b: fetch; fetch dp; read; write (always written).
template <int Bit, bool Set>
void SetBit(SMPState &s)
{
    s.scratch[2] = CrvSMPFetch(s);
    uint16_t a = CrvSMPDirect(s, s.scratch[2]);
    uint8_t m = CrvSMPRead(s, a);
    uint8_t r = Set ? (m | 1 << Bit) : (m & ~(1 << Bit));
    s.scratch[0] = r;
    CrvSMPWrite(s, a, r);
}

// TSET1 / TCLR1 !abs: fetch; fetch lo; fetch hi; read; dummy read; write.
template <bool Set>
void TestAndSet(SMPState &s)
{
    uint16_t a = CrvSMPFetchWord(s);
    s.scratch[2] = a;
    uint8_t t = CrvSMPRead(s, a);
    s.scratch[0] = t;
    s.N = ((s.A - t) >> 7) & 1;
    s.Z = s.A == t;
    CrvSMPDummyRead(s, a);
    CrvSMPWrite(s, a, Set ? (t | s.A) : (t & ~s.A));
}

// The m.b operand word holds a 13-bit address and a 3-bit bit number.
// Reads the bit of m.b for OR1, AND1, EOR1 and NOT1's scratch layout.
inline uint8_t ReadMemoryBit(SMPState &s, uint16_t w, uint8_t &byte)
{
    uint16_t m = w & 0x1FFF;
    uint8_t b = w >> 13;
    s.scratch[2] = m;
    s.scratch[5] = b;
    byte = CrvSMPRead(s, m);
    return (byte >> b) & 1;
}

enum BitLogic { LogicOr, LogicAnd, LogicEor };

// OR1 / AND1 / EOR1 C,m.b and C,/m.b; OR1 and EOR1 end with an idle clock.
template <BitLogic L, bool Invert>
void CarryBit(SMPState &s)
{
    uint8_t byte;
    uint8_t bit = ReadMemoryBit(s, CrvSMPFetchWord(s), byte) ^ Invert;
    s.scratch[0] = byte;
    if constexpr (L == LogicOr) {
        s.C |= bit;
        CrvSMPIdle(s, 1);
    } else if constexpr (L == LogicAnd) {
        s.C &= bit;
    } else {
        s.C ^= bit;
        CrvSMPIdle(s, 1);
    }
}

inline void Not1(SMPState &s)
{
    uint16_t w = CrvSMPFetchWord(s);
    uint8_t byte;
    ReadMemoryBit(s, w, byte);
    uint8_t r = byte ^ (1 << (w >> 13));
    s.scratch[0] = r;
    CrvSMPWrite(s, w & 0x1FFF, r);
}

// MOV1 C,m.b (stepped): fetch; fetch lo; fetch hi | read.
inline void Mov1ToCarry(SMPState &s)
{
    if (s.cycleStep == 0) {
        s.scratch[3] = CrvSMPFetchWord(s);
        s.cycleStep = 1;
        return;
    }
    s.cycleStep = 0;
    uint16_t w = s.scratch[3];
    uint8_t b = w >> 13;
    s.scratch[5] = b;
    s.scratch[3] = w & 0x1FFF;
    uint8_t byte = CrvSMPRead(s, s.scratch[3]);
    s.scratch[0] = byte;
    s.C = (byte >> b) & 1;
}

// MOV1 m.b,C (stepped): fetch; fetch lo; fetch hi | read; idle | write.
inline void Mov1FromCarry(SMPState &s)
{
    uint16_t *w = s.scratch;
    switch (s.cycleStep) {
    case 0:
        w[2] = CrvSMPFetchWord(s);
        s.cycleStep = 1;
        return;
    case 1: {
        s.cycleStep = 2;
        w[5] = w[2] >> 13;
        w[2] &= 0x1FFF;
        uint8_t byte = CrvSMPRead(s, w[2]);
        uint8_t mask = static_cast<uint8_t>(1 << w[5]);
        w[0] = s.C ? (byte | mask) : (byte & ~mask);
        CrvSMPIdle(s, 1);
        return;
    }
    default: s.cycleStep = 0; CrvSMPWrite(s, w[2], static_cast<uint8_t>(w[0]));
    }
}

// BBS / BBC dp.b,rel: fetch; fetch dp; read; fetch rel; idle.
template <int Bit, bool Set>
void BranchBit(SMPState &s)
{
    uint16_t *w = s.scratch;
    w[2] = CrvSMPFetch(s);
    uint8_t m = CrvSMPRead(s, CrvSMPDirect(s, w[2]));
    w[3] = m;
    uint8_t rel = CrvSMPFetch(s);
    w[0] = rel;
    CrvSMPIdle(s, 1);
    if (((m >> Bit) & 1) == Set) {
        CrvSMPIdle(s, 2);
        s.PC = CrvSMPBranchTarget(s, rel);
    }
}

// CLRP, SETP, CLRC, SETC, CLRV: fetch; idle. EI, DI, NOTC: 2 idle clocks.
template <uint8_t SMPState::*F, uint8_t Value, int Idle>
void SetFlag(SMPState &s)
{
    CrvSMPIdle(s, Idle);
    s.*F = Value;
}

inline void Clrv(SMPState &s)
{
    CrvSMPIdle(s, 1);
    s.V = 0;
    s.H = 0;
}

inline void Notc(SMPState &s)
{
    CrvSMPIdle(s, 2);
    s.C ^= 1;
}

inline void Nop(SMPState &s) { CrvSMPIdle(s, 1); }

// SLEEP / STOP: the opcode is fetched again every 3 clocks while time goes on.
inline void Sleep(SMPState &s)
{
    CrvSMPIdle(s, 2);
    s.PC--;
}

}  // namespace smpops
