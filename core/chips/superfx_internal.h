// Steps every SuperFX instruction shares: the program counter advance, the
// end-of-instruction reset and the destination write with its R14 rule.
#pragma once
#include "chips/superfx.h"

namespace superfx {

inline void Advance() { GSU.avReg[15] += 1; }

// Whether the program byte at an address comes from the cache RAM: the
// address lies in the cache window (CBR and the 511 bytes after it) on a
// line the main CPU has filled through $3100-$32FF. The cache RAM is indexed
// by the address's low 9 bits ($3100 holds byte 0); the line written at
// $3100 + 16 i is flag bit (16 + i) & 31.
inline bool CacheHolds(uint32_t address)
{
    address &= 0xFFFF;
    return ((address - GSU.vCacheBaseReg) & 0xFFFF) < 0x200 &&
           ((GSU.vCacheFlags >> (((address >> 4) + 16) & 31)) & 1) != 0;
}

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
