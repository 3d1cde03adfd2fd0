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

void CrvSelectOpcodeTables()
{
    static const CrvOpcodeHandler *const kTables[4] = {OpcodesM0X0, OpcodesM0X1, OpcodesM1X0, OpcodesM1X1};
    if (Registers.P.W & FlagEmulation)
        Registers.P.W |= FlagMemory | FlagIndex;
    if (Registers.P.W & FlagIndex) {
        Registers.X.B.h = 0;
        Registers.Y.B.h = 0;
    }
    if (Registers.P.W & FlagEmulation) {
        ICPU.OpcodeTable = OpcodesE1;
        ICPU.OpLengthTable = OpLengthsM1X1;
        return;
    }
    CrvPickModeTables(Registers.P.W, kTables, ICPU.OpcodeTable, ICPU.OpLengthTable);
}
