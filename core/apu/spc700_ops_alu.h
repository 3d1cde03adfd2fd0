// SPC700 byte arithmetic and logic: the six operations with A in nine
// addressing modes, their memory-to-memory forms, and the X/Y compares.
#pragma once
#include "apu/spc700_internal.h"

namespace smpops {

using ByteOp = uint8_t (*)(SMPState &, uint8_t, uint8_t);

inline uint8_t Or(SMPState &s, uint8_t a, uint8_t m)
{
    uint8_t r = a | m;
    CrvSMPSetNZ(s, r);
    return r;
}

inline uint8_t And(SMPState &s, uint8_t a, uint8_t m)
{
    uint8_t r = a & m;
    CrvSMPSetNZ(s, r);
    return r;
}

inline uint8_t Eor(SMPState &s, uint8_t a, uint8_t m)
{
    uint8_t r = a ^ m;
    CrvSMPSetNZ(s, r);
    return r;
}

// Flags of a − m; the first operand is returned unchanged.
inline uint8_t Cmp(SMPState &s, uint8_t a, uint8_t m)
{
    int d = a - m;
    s.N = (d >> 7) & 1;
    s.Z = a == m;
    s.C = d >= 0;
    return a;
}

inline uint8_t Adc(SMPState &s, uint8_t a, uint8_t m)
{
    int sum = a + m + s.C;
    uint8_t r = static_cast<uint8_t>(sum);
    s.V = (~(a ^ m) & (a ^ r) & 0x80) != 0;
    s.H = ((a ^ m ^ sum) & 0x10) != 0;
    s.C = sum > 0xFF;
    CrvSMPSetNZ(s, r);
    return r;
}

// Subtraction with borrow is addition of the complement, flags included.
inline uint8_t Sbc(SMPState &s, uint8_t a, uint8_t m) { return Adc(s, a, static_cast<uint8_t>(~m)); }

enum Mode { Imm, IndX, Dp, DpX, Abs, AbsX, AbsY, DpXInd, DpIndY };

// The operand of a mode: scratch 0 gets the byte, scratch 2 the address
// operand and scratch 3 the pointer of the indirect forms.
template <Mode M>
inline uint8_t ReadOperand(SMPState &s)
{
    uint16_t *w = s.scratch;
    uint8_t m;
    if constexpr (M == Imm) {
        m = CrvSMPFetch(s);
    } else if constexpr (M == IndX) {
        CrvSMPIdle(s, 1);
        m = CrvSMPRead(s, CrvSMPDirect(s, s.X));
    } else if constexpr (M == Dp) {
        w[2] = CrvSMPFetch(s);
        m = CrvSMPRead(s, CrvSMPDirect(s, w[2]));
    } else if constexpr (M == DpX) {
        w[2] = CrvSMPFetch(s);
        CrvSMPIdle(s, 1);
        m = CrvSMPRead(s, CrvSMPDirect(s, w[2] + s.X));
    } else if constexpr (M == Abs || M == AbsX || M == AbsY) {
        w[2] = CrvSMPFetchWord(s);
        uint16_t a = w[2];
        if constexpr (M != Abs) {
            CrvSMPIdle(s, 1);
            a = static_cast<uint16_t>(a + (M == AbsX ? s.X : s.Y));
        }
        m = CrvSMPRead(s, a);
    } else if constexpr (M == DpXInd) {
        uint8_t b = CrvSMPFetch(s);
        CrvSMPIdle(s, 1);
        w[2] = b + s.X;
        w[3] = CrvSMPRead(s, CrvSMPDirect(s, w[2]));
        w[3] |= CrvSMPRead(s, CrvSMPDirect(s, w[2] + 1u)) << 8;
        m = CrvSMPRead(s, w[3]);
    } else {
        static_assert(M == DpIndY);
        w[2] = CrvSMPFetch(s);
        CrvSMPIdle(s, 1);
        w[3] = CrvSMPRead(s, CrvSMPDirect(s, w[2]));
        w[3] |= CrvSMPRead(s, CrvSMPDirect(s, w[2] + 1u)) << 8;
        m = CrvSMPRead(s, static_cast<uint16_t>(w[3] + s.Y));
    }
    w[0] = m;
    return m;
}

template <ByteOp Op, Mode M>
void AluA(SMPState &s)
{
    uint8_t m = ReadOperand<M>(s);
    s.A = Op(s, s.A, m);
}

// Compared by specialisation: comparing function pointers is not a constant
// expression under every compiler mode (the sanitizers).
template <ByteOp Op>
inline constexpr bool kIsCompare = false;
template <>
inline constexpr bool kIsCompare<Cmp> = true;

// The memory forms write their result back; CMP idles instead.
template <ByteOp Op>
inline void FinishMemory(SMPState &s, uint16_t address, uint8_t d)
{
    uint8_t r = Op(s, d, static_cast<uint8_t>(s.scratch[0]));
    s.scratch[1] = r;
    if constexpr (kIsCompare<Op>)
        CrvSMPIdle(s, 1);
    else
        CrvSMPWrite(s, address, r);
}

// dp(d),dp(s): the source comes first, and is read before d is fetched.
template <ByteOp Op>
void AluDpDp(SMPState &s)
{
    uint16_t *w = s.scratch;
    w[3] = CrvSMPFetch(s);
    w[0] = CrvSMPRead(s, CrvSMPDirect(s, w[3]));
    w[2] = CrvSMPFetch(s);
    uint16_t a = CrvSMPDirect(s, w[2]);
    FinishMemory<Op>(s, a, CrvSMPRead(s, a));
}

template <ByteOp Op>
void AluIndXIndY(SMPState &s)
{
    CrvSMPIdle(s, 1);
    s.scratch[0] = CrvSMPRead(s, CrvSMPDirect(s, s.Y));
    uint16_t a = CrvSMPDirect(s, s.X);
    FinishMemory<Op>(s, a, CrvSMPRead(s, a));
}

template <ByteOp Op>
void AluDpImm(SMPState &s)
{
    uint16_t *w = s.scratch;
    w[0] = CrvSMPFetch(s);
    w[2] = CrvSMPFetch(s);
    uint16_t a = CrvSMPDirect(s, w[2]);
    FinishMemory<Op>(s, a, CrvSMPRead(s, a));
}

template <uint8_t SMPState::*R, Mode M>
void CmpReg(SMPState &s)
{
    uint8_t m = ReadOperand<M>(s);
    Cmp(s, s.*R, m);
}

// CMP Y,dp is stepped: the read comes in a pass of its own.
inline void CmpYDp(SMPState &s)
{
    if (s.cycleStep == 0) {
        s.scratch[2] = CrvSMPFetch(s);
        s.cycleStep = 1;
        return;
    }
    s.cycleStep = 0;
    uint8_t m = CrvSMPRead(s, CrvSMPDirect(s, s.scratch[2]));
    s.scratch[0] = m;
    Cmp(s, s.Y, m);
}

}  // namespace smpops
