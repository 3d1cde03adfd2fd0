#include "cpu/cpu_status.h"

#include "cpu/cpu_tables.h"

void CrvPickModeTables(uint16_t p, const CrvOpcodeHandler *const (&tables)[4], const CrvOpcodeHandler *&table,
                       const uint8_t *&lengths)
{
    static const uint8_t *const kLengths[4] = {OpLengthsM0X0, OpLengthsM0X1, OpLengthsM1X0, OpLengthsM1X1};
    const int i = ((p & FlagMemory) ? 2 : 0) | ((p & FlagIndex) ? 1 : 0);
    table = tables[i];
    lengths = kLengths[i];
}

// P is read and written here byte by byte: REP, SEP, PLP and the others
// that come here have just stored its low byte, and a 16-bit load over that
// store would wait for it to leave the store buffer. The same bits either way.
void CrvSelectOpcodeTables()
{
    static const CrvOpcodeHandler *const kTables[4] = {OpcodesM0X0, OpcodesM0X1, OpcodesM1X0, OpcodesM1X1};
    const bool emulation = Registers.P.B.h & (FlagEmulation >> 8);
    if (emulation)
        Registers.P.B.l |= FlagMemory | FlagIndex;
    const uint8_t p = Registers.P.B.l;
    if (p & FlagIndex) {
        Registers.X.B.h = 0;
        Registers.Y.B.h = 0;
    }
    if (emulation) {
        ICPU.OpcodeTable = OpcodesE1;
        ICPU.OpLengthTable = OpLengthsM1X1;
        return;
    }
    CrvPickModeTables(p, kTables, ICPU.OpcodeTable, ICPU.OpLengthTable);
}
