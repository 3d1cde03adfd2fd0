// NMI and IRQ entry of the main CPU.
#include "bridge/core_settings.h"
#include "cpu/cpu_internal.h"
#include "cpu/cpu_state.h"
#include "cpu/cpu_status.h"
#include "memory/bus.h"
#include "memory/memmap.h"

namespace {

struct InterruptVectors {
    uint16_t native;
    uint16_t emulation;
    uint8_t sa1_override_bit;  // bit of SA-1 register $2209
    uint16_t sa1_vector;       // SA-1 register holding the replacement vector
};

constexpr InterruptVectors kNMIVectors = {0xFFEA, 0xFFFA, 0x10, 0x220C};
constexpr InterruptVectors kIRQVectors = {0xFFEE, 0xFFFE, 0x40, 0x220E};

void TakeInterrupt(const InterruptVectors &v)
{
    CrvAddCycles(static_cast<int32_t>(CoreSettings.FastAccessCycles) + CPU.MemSpeed);

    if (!(Registers.P.W & FlagEmulation)) {
        CrvWriteBusByte(Registers.PC.s.PB, Registers.S.W);
        Registers.S.W--;
        CrvWriteBusWord(Registers.PC.s.PCw, static_cast<uint16_t>(Registers.S.W - 1), WrapBank, WriteHighFirst);
        CrvPackStatus();
        CrvWriteBusByte(Registers.P.B.l, static_cast<uint16_t>(Registers.S.W - 2));
        Registers.S.W -= 3;
    } else {
        // The emulation-mode stack stays in page $01; PB is not pushed.
        Registers.S.B.l--;
        CrvWriteBusWord(Registers.PC.s.PCw, Registers.S.W, WrapPage, WriteHighFirst);
        Registers.S.B.l--;
        CrvPackStatus();
        CrvWriteBusByte(Registers.P.B.l, Registers.S.W);
        Registers.S.B.l--;
    }
    OpenBus = Registers.P.B.l;
    Registers.P.B.l = static_cast<uint8_t>((Registers.P.B.l & 0xF3) | FlagIRQ);

    uint16_t vector;
    const uint8_t *regs = Memory.RegisterFile;
    if (CoreSettings.SA1 && (regs[0x2209] & v.sa1_override_bit)) {
        OpenBus = regs[v.sa1_vector + 1];
        CrvAddCycles(2 * static_cast<int32_t>(CoreSettings.FastAccessCycles));
        vector = static_cast<uint16_t>(regs[v.sa1_vector] | (regs[v.sa1_vector + 1] << 8));
    } else {
        vector = CrvReadBusWord((Registers.P.W & FlagEmulation) ? v.emulation : v.native, WrapNone);
        OpenBus = static_cast<uint8_t>(vector >> 8);
    }
    CrvSetProgramFetchBase(vector);
}

}  // namespace

void CrvTakeNMI() { TakeInterrupt(kNMIVectors); }
void CrvTakeIRQ() { TakeInterrupt(kIRQVectors); }
