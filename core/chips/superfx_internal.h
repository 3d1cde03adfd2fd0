// Steps every SuperFX instruction shares: the program counter advance, the
// end-of-instruction reset and the destination write with its R14 rule.
#pragma once
#include "chips/superfx.h"

namespace superfx {

inline void Advance() { GSU.avReg[15] += 1; }

// Prefix bits and register selections back to their defaults.
inline void EndReset()
{
    GSU.vStatusReg &= ~(kSfrALT1 | kSfrALT2 | kSfrB);
    GSU.pvSreg = GSU.pvDreg = &GSU.avReg[0];
}

// ROM banks $70-$73 are the RAM banks: a buffer load from them reads RAM.
inline void ReloadRomBuffer()
{
    if (GSU.vRomBankReg - 0x70 < 4)
        CrvFlushSuperFXPixels();
    GSU.vRomBuffer = GSU.pvRomBank[GSU.avReg[14] & 0xFFFF];
}

// Writes the destination; with D = R14 the ROM buffer follows the new address.
inline void WriteDest(uint32_t r)
{
    *GSU.pvDreg = r;
    if (GSU.pvDreg == &GSU.avReg[14])
        ReloadRomBuffer();
}

// The tail of a one-byte instruction with a result: R15 moves first, so a
// result for R15 replaces the advanced program counter (a delayed jump).
inline void Finish(uint32_t r)
{
    Advance();
    WriteDest(r);
    EndReset();
}

}  // namespace superfx
