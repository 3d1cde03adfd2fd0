// SPC700 word operations on YA and a direct-page word, multiply, divide,
// decimal adjust and nibble exchange.
#pragma once
#include "apu/spc700_internal.h"

namespace smpops {

inline uint16_t YA(const SMPState &s) { return static_cast<uint16_t>(s.Y << 8 | s.A); }

// DECW / INCW: fetch; fetch b; read lo; write lo; read hi; write hi.
template <int Delta>
void StepWord(SMPState &s)
{
    uint8_t b = CrvSMPFetch(s);
    uint16_t lo = CrvSMPDirect(s, b), hi = CrvSMPDirect(s, b + 1u);
    uint8_t low = CrvSMPRead(s, lo);
    CrvSMPWrite(s, lo, static_cast<uint8_t>(low + Delta));
    uint16_t r = static_cast<uint16_t>((CrvSMPRead(s, hi) << 8 | low) + Delta);
    CrvSMPWrite(s, hi, static_cast<uint8_t>(r >> 8));
    s.scratch[0] = r;
    s.scratch[2] = b + 1;
    s.N = r >> 15;
    s.Z = r == 0;
}

// The word W for CMPW, ADDW and SUBW; ADDW and SUBW idle between the bytes.
template <bool IdleBetween>
inline uint16_t ReadWord(SMPState &s)
{
    uint8_t b = CrvSMPFetch(s);
    s.scratch[2] = b;
    uint16_t w = CrvSMPRead(s, CrvSMPDirect(s, b));
    if (IdleBetween)
        CrvSMPIdle(s, 1);
    w |= CrvSMPRead(s, CrvSMPDirect(s, b + 1u)) << 8;
    s.scratch[0] = w;
    return w;
}

inline void Cmpw(SMPState &s)
{
    uint16_t w = ReadWord<false>(s), ya = YA(s);
    s.N = (static_cast<uint16_t>(ya - w) >> 15) & 1;
    s.Z = ya == w;
    s.C = ya >= w;
}

inline void Addw(SMPState &s)
{
    uint16_t w = ReadWord<true>(s);
    uint8_t wl = static_cast<uint8_t>(w), wh = static_cast<uint8_t>(w >> 8);
    int low = s.A + wl;
    int high = s.Y + wh + (low > 0xFF);
    uint8_t y = static_cast<uint8_t>(high);
    s.V = (~(s.Y ^ wh) & (s.Y ^ y) & 0x80) != 0;
    s.H = ((s.Y ^ wh ^ high) & 0x10) != 0;
    s.C = high > 0xFF;
    s.A = static_cast<uint8_t>(low);
    s.Y = y;
    s.N = y >> 7;
    s.Z = s.A == 0 && y == 0;
}

inline void Subw(SMPState &s)
{
    uint16_t w = ReadWord<true>(s);
    uint8_t wl = static_cast<uint8_t>(w), wh = static_cast<uint8_t>(w >> 8);
    int low = s.A - wl;
    int high = s.Y - wh - (low < 0);
    uint8_t y = static_cast<uint8_t>(high);
    s.V = ((s.Y ^ wh) & (s.Y ^ y) & 0x80) != 0;
    s.H = ((s.Y ^ wh ^ high) & 0x10) == 0;
    s.C = high >= 0;
    s.A = static_cast<uint8_t>(low);
    s.Y = y;
    s.N = y >> 7;
    s.Z = s.A == 0 && y == 0;
}

// MOVW YA,dp (stepped): fetch; fetch b | read lo into A; idle | read hi into Y.
inline void MovwLoad(SMPState &s)
{
    switch (s.cycleStep) {
    case 0:
        s.scratch[3] = CrvSMPFetch(s);
        s.cycleStep = 1;
        return;
    case 1:
        s.A = CrvSMPRead(s, CrvSMPDirect(s, s.scratch[3]));
        CrvSMPIdle(s, 1);
        s.cycleStep = 2;
        return;
    default:
        s.cycleStep = 0;
        s.Y = CrvSMPRead(s, CrvSMPDirect(s, s.scratch[3] + 1u));
        s.N = s.Y >> 7;
        s.Z = s.A == 0 && s.Y == 0;
    }
}

// MOVW dp,YA (stepped): fetch; fetch b | dummy read lo | write lo | write hi.
inline void MovwStore(SMPState &s)
{
    switch (s.cycleStep) {
    case 0:
        s.scratch[2] = CrvSMPFetch(s);
        s.cycleStep = 1;
        return;
    case 1:
        CrvSMPDummyRead(s, CrvSMPDirect(s, s.scratch[2]));
        s.cycleStep = 2;
        return;
    case 2:
        CrvSMPWrite(s, CrvSMPDirect(s, s.scratch[2]), s.A);
        s.cycleStep = 3;
        return;
    default: s.cycleStep = 0; CrvSMPWrite(s, CrvSMPDirect(s, s.scratch[2] + 1u), s.Y);
    }
}

inline void Mul(SMPState &s)
{
    CrvSMPIdle(s, 8);
    uint16_t p = static_cast<uint16_t>(s.A * s.Y);
    s.scratch[4] = p;
    s.A = static_cast<uint8_t>(p);
    s.Y = static_cast<uint8_t>(p >> 8);
    s.N = s.Y >> 7;
    s.Z = s.Y == 0;  // from the high byte alone
}

inline void Div(SMPState &s)
{
    CrvSMPIdle(s, 11);
    uint32_t ya = YA(s), x = s.X, y = s.Y;
    s.scratch[4] = static_cast<uint16_t>(ya);
    s.V = y >= x;
    s.H = (y & 15) >= (x & 15);
    if (y < 2 * x) {
        s.A = static_cast<uint8_t>(ya / x);
        s.Y = static_cast<uint8_t>(ya % x);
    } else {
        // The hardware's result past the quotient's 9-bit range (and for X = 0).
        uint32_t t = ya - 512 * x;
        s.A = static_cast<uint8_t>(255 - t / (256 - x));
        s.Y = static_cast<uint8_t>(x + t % (256 - x));
    }
    CrvSMPSetNZ(s, s.A);
}

inline void Daa(SMPState &s)
{
    CrvSMPIdle(s, 2);
    if (s.C || s.A > 0x99) {
        s.A += 0x60;
        s.C = 1;
    }
    if (s.H || (s.A & 15) > 9)
        s.A += 6;
    CrvSMPSetNZ(s, s.A);
}

inline void Das(SMPState &s)
{
    CrvSMPIdle(s, 2);
    if (!s.C || s.A > 0x99) {
        s.A -= 0x60;
        s.C = 0;
    }
    if (!s.H || (s.A & 15) > 9)
        s.A -= 6;
    CrvSMPSetNZ(s, s.A);
}

inline void Xcn(SMPState &s)
{
    CrvSMPIdle(s, 4);
    s.A = static_cast<uint8_t>(s.A << 4 | s.A >> 4);
    CrvSMPSetNZ(s, s.A);
}

}  // namespace smpops
