// SPC700 branches, jumps, calls, returns, BRK and the stack.
#pragma once
#include "apu/spc700_internal.h"

namespace smpops {

using Flag = uint8_t SMPState::*;

// A taken branch costs a block of 2 idle clocks.
inline void TakeBranch(SMPState &s, uint8_t rel)
{
    CrvSMPIdle(s, 2);
    s.PC = CrvSMPBranchTarget(s, rel);
}

template <Flag F, uint8_t Value>
void Branch(SMPState &s)
{
    uint8_t rel = CrvSMPFetch(s);
    s.scratch[0] = rel;
    if (s.*F == Value)
        TakeBranch(s, rel);
}

inline void Bra(SMPState &s)
{
    uint8_t rel = CrvSMPFetch(s);
    s.scratch[0] = rel;
    TakeBranch(s, rel);
}

// CBNE dp,rel / dp+X,rel: fetch; fetch dp; [idle;] read; fetch rel; idle.
template <bool Indexed>
void Cbne(SMPState &s)
{
    uint16_t *w = s.scratch;
    w[2] = CrvSMPFetch(s);
    if (Indexed)
        CrvSMPIdle(s, 1);
    uint8_t m = CrvSMPRead(s, CrvSMPDirect(s, Indexed ? w[2] + s.X : w[2]));
    w[3] = m;
    uint8_t rel = CrvSMPFetch(s);
    w[0] = rel;
    CrvSMPIdle(s, 1);
    if (m != s.A)
        TakeBranch(s, rel);
}

// DBNZ dp,rel: fetch; fetch dp; read; write; fetch rel.
inline void DbnzDp(SMPState &s)
{
    uint16_t *w = s.scratch;
    w[2] = CrvSMPFetch(s);
    uint16_t a = CrvSMPDirect(s, w[2]);
    w[1] = static_cast<uint16_t>(CrvSMPRead(s, a) - 1);
    uint8_t r = static_cast<uint8_t>(w[1]);
    CrvSMPWrite(s, a, r);
    uint8_t rel = CrvSMPFetch(s);
    w[0] = rel;
    if (r != 0)
        TakeBranch(s, rel);
}

// DBNZ Y,rel: fetch; fetch rel; 2 idle clocks (Y - 1).
inline void DbnzY(SMPState &s)
{
    uint8_t rel = CrvSMPFetch(s);
    s.scratch[0] = rel;
    CrvSMPIdle(s, 2);
    if (--s.Y != 0)
        TakeBranch(s, rel);
}

inline void JmpAbs(SMPState &s) { s.PC = s.scratch[0] = CrvSMPFetchWord(s); }

// JMP [!abs+X]: fetch; fetch lo; fetch hi; idle; read pointer low; high.
inline void JmpIndexedIndirect(SMPState &s)
{
    uint16_t p = CrvSMPFetchWord(s);
    CrvSMPIdle(s, 1);
    p = static_cast<uint16_t>(p + s.X);
    s.scratch[2] = p;
    uint16_t lo = CrvSMPRead(s, p);
    s.PC = s.scratch[0] = static_cast<uint16_t>(lo | CrvSMPRead(s, static_cast<uint16_t>(p + 1)) << 8);
}

// The return address goes high byte first, so its low byte lies lower.
inline void PushPC(SMPState &s)
{
    CrvSMPPush(s, static_cast<uint8_t>(s.PC >> 8));
    CrvSMPPush(s, static_cast<uint8_t>(s.PC));
}

inline void Call(SMPState &s)
{
    uint16_t target = CrvSMPFetchWord(s);
    CrvSMPIdle(s, 3);
    PushPC(s);
    s.PC = s.scratch[0] = target;
}

inline void Pcall(SMPState &s)
{
    uint8_t up = CrvSMPFetch(s);
    s.scratch[0] = up;
    CrvSMPIdle(s, 2);
    PushPC(s);
    s.PC = 0xFF00 | up;
}

// The vectors are ordinary reads: boot ROM while it is enabled.
inline uint16_t ReadVector(SMPState &s, uint16_t vector)
{
    uint16_t lo = CrvSMPRead(s, vector);
    return static_cast<uint16_t>(lo | CrvSMPRead(s, static_cast<uint16_t>(vector + 1)) << 8);
}

template <int N>
void Tcall(SMPState &s)
{
    constexpr uint16_t vector = 0xFFDE - 2 * N;
    uint16_t target = ReadVector(s, vector);
    s.scratch[2] = vector;
    CrvSMPIdle(s, 3);
    PushPC(s);
    s.PC = s.scratch[0] = target;
}

inline void Brk(SMPState &s)
{
    uint16_t target = ReadVector(s, 0xFFDE);
    CrvSMPIdle(s, 2);
    PushPC(s);
    CrvSMPPush(s, CrvSMPPackPSW(s));
    s.B = 1;
    s.I = 0;
    s.PC = s.scratch[0] = target;
}

inline uint16_t PopPC(SMPState &s)
{
    uint16_t lo = CrvSMPPop(s);
    return static_cast<uint16_t>(lo | CrvSMPPop(s) << 8);
}

inline void Ret(SMPState &s)
{
    uint16_t pc = PopPC(s);
    CrvSMPIdle(s, 2);
    s.PC = s.scratch[0] = pc;
}

inline void Reti(SMPState &s)
{
    CrvSMPUnpackPSW(s, CrvSMPPop(s));
    uint16_t pc = PopPC(s);
    CrvSMPIdle(s, 2);
    s.PC = s.scratch[0] = pc;
}

template <uint8_t SMPState::*R>
void Push(SMPState &s)
{
    CrvSMPIdle(s, 2);
    CrvSMPPush(s, s.*R);
}

inline void PushPSW(SMPState &s)
{
    CrvSMPIdle(s, 2);
    CrvSMPPush(s, CrvSMPPackPSW(s));
}

template <uint8_t SMPState::*R>
void Pop(SMPState &s)
{
    CrvSMPIdle(s, 2);
    s.*R = CrvSMPPop(s);
}

inline void PopPSW(SMPState &s)
{
    CrvSMPIdle(s, 2);
    CrvSMPUnpackPSW(s, CrvSMPPop(s));
}

}  // namespace smpops
