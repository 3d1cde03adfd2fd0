// Conversions between P and the unpacked flag bytes, and the choice of the
// opcode table for the current E, M and X.
#pragma once
#include "cpu/cpu_state.h"

inline void CrvPackStatus()
{
    Registers.P.B.l = static_cast<uint8_t>((Registers.P.B.l & 0x3C) | ICPU.Carry | (ICPU.Zero == 0 ? 0x02 : 0) |
                                           (ICPU.Negative & 0x80) | (ICPU.Overflow << 6));
}

inline void CrvUnpackStatus()
{
    ICPU.Carry = Registers.P.B.l & 0x01;
    ICPU.Zero = (Registers.P.B.l & 0x02) ? 0 : 1;
    ICPU.Negative = Registers.P.B.l & 0x80;
    ICPU.Overflow = (Registers.P.B.l >> 6) & 1;
}

void CrvSelectOpcodeTables();
