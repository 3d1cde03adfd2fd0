#include "cpu/cpu_status.h"

#include "cpu/cpu_tables.h"

void CrvSelectOpcodeTables()
{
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
    const bool m = Registers.P.W & FlagMemory, x = Registers.P.W & FlagIndex;
    if (m) {
        ICPU.OpcodeTable = x ? OpcodesM1X1 : OpcodesM1X0;
        ICPU.OpLengthTable = x ? OpLengthsM1X1 : OpLengthsM1X0;
    } else {
        ICPU.OpcodeTable = x ? OpcodesM0X1 : OpcodesM0X0;
        ICPU.OpLengthTable = x ? OpLengthsM0X1 : OpLengthsM0X0;
    }
}
