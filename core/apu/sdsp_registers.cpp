// The S-DSP register file as the SPC700 reads and writes it through $F3.
#include "apu/sdsp.h"

SDSPState SDSP;

void CrvWriteSDSPRegister(uint32_t address, uint8_t value)
{
    if (address >= 0x80)
        return;
    CrvPaySDSPClockDebt();
    SDSP.regs[address] = value;
    SDSP.visibleRegs[address] = value;
    switch (address & 0x0F) {
    case 0x0C:
        if (address == 0x7C) {
            // ENDX: a write clears the working copy; the SPC700 still reads
            // back what it wrote until the chip's next ENDX update.
            SDSP.endxLatch = 0;
            SDSP.regs[0x7C] = 0;
        } else if (address == 0x4C) {
            SDSP.pendingKeyOn = value;
        }
        break;
    case 0x08:
        SDSP.envxLatch = value;
        break;
    case 0x09:
        SDSP.outxLatch = value;
        break;
    default:
        break;
    }
}

uint8_t CrvReadSDSPRegister(uint32_t address)
{
    CrvPaySDSPClockDebt();
    return SDSP.visibleRegs[address & 0x7F];
}
