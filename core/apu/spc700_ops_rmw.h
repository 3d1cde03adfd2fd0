// SPC700 read-modify-write: shifts, rotates, increments and decrements on
// A, X, Y and memory.
#pragma once
#include "apu/spc700_internal.h"

namespace smpops {

using UnaryOp = uint8_t (*)(SMPState &, uint8_t);

inline uint8_t Asl(SMPState &s, uint8_t m)
{
    s.C = m >> 7;
    uint8_t r = static_cast<uint8_t>(m << 1);
    CrvSMPSetNZ(s, r);
    return r;
}

inline uint8_t Rol(SMPState &s, uint8_t m)
{
    uint8_t r = static_cast<uint8_t>(m << 1 | s.C);
    s.C = m >> 7;
    CrvSMPSetNZ(s, r);
    return r;
}

inline uint8_t Lsr(SMPState &s, uint8_t m)
{
    s.C = m & 1;
    uint8_t r = m >> 1;
    CrvSMPSetNZ(s, r);
    return r;
}

inline uint8_t Ror(SMPState &s, uint8_t m)
{
    uint8_t r = static_cast<uint8_t>(m >> 1 | s.C << 7);
    s.C = m & 1;
    CrvSMPSetNZ(s, r);
    return r;
}

inline uint8_t Dec(SMPState &s, uint8_t m)
{
    uint8_t r = m - 1;
    CrvSMPSetNZ(s, r);
    return r;
}

inline uint8_t Inc(SMPState &s, uint8_t m)
{
    uint8_t r = m + 1;
    CrvSMPSetNZ(s, r);
    return r;
}

// On a register: fetch; idle.
template <UnaryOp Op, uint8_t SMPState::*R>
void RmwReg(SMPState &s)
{
    CrvSMPIdle(s, 1);
    s.*R = Op(s, s.*R);
}

inline void RmwAt(SMPState &s, UnaryOp op, uint16_t address)
{
    uint8_t r = op(s, CrvSMPRead(s, address));
    s.scratch[0] = r;
    CrvSMPWrite(s, address, r);
}

// dp: fetch; fetch dp; read; write.
template <UnaryOp Op>
void RmwDp(SMPState &s)
{
    s.scratch[2] = CrvSMPFetch(s);
    RmwAt(s, Op, CrvSMPDirect(s, s.scratch[2]));
}

// dp+X: fetch; fetch dp; idle; read; write.
template <UnaryOp Op>
void RmwDpX(SMPState &s)
{
    s.scratch[2] = CrvSMPFetch(s);
    CrvSMPIdle(s, 1);
    RmwAt(s, Op, CrvSMPDirect(s, s.scratch[2] + s.X));
}

// !abs: fetch; fetch low; fetch high; read; write.
template <UnaryOp Op>
void RmwAbs(SMPState &s)
{
    s.scratch[2] = CrvSMPFetchWord(s);
    RmwAt(s, Op, s.scratch[2]);
}

}  // namespace smpops
