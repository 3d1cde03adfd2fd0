// Conversions between P and the unpacked flag bytes, and the choice of the
// opcode table for the current E, M and X.
#pragma once
#include "cpu/cpu_state.h"

// The low byte of P with N, V, Z and C taken from unpacked flag bytes.
inline uint8_t CrvPackedStatus(uint8_t p, uint8_t carry, uint8_t zero, uint8_t negative, uint8_t overflow)
{
    return static_cast<uint8_t>((p & 0x3C) | carry | (zero == 0 ? 0x02 : 0) | (negative & 0x80) | (overflow << 6));
}

// The unpacked flag bytes for the low byte of P.
inline void CrvUnpackedStatus(uint8_t p, uint8_t &carry, uint8_t &zero, uint8_t &negative, uint8_t &overflow)
{
    carry = p & 0x01;
    zero = (p & 0x02) ? 0 : 1;
    negative = p & 0x80;
    overflow = (p >> 6) & 1;
}

inline void CrvPackStatus()
{
    Registers.P.B.l = CrvPackedStatus(Registers.P.B.l, ICPU.Carry, ICPU.Zero, ICPU.Negative, ICPU.Overflow);
}

inline void CrvUnpackStatus()
{
    CrvUnpackedStatus(Registers.P.B.l, ICPU.Carry, ICPU.Zero, ICPU.Negative, ICPU.Overflow);
}

// The mode table for M and X from four tables indexed M * 2 + X (M0X0,
// M0X1, M1X0, M1X1) and the length table that goes with it.
void CrvPickModeTables(uint16_t p, const CrvOpcodeHandler *const (&tables)[4], const CrvOpcodeHandler *&table,
                       const uint8_t *&lengths);

void CrvSelectOpcodeTables();
