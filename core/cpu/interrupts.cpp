// NMI and IRQ entry of the main CPU.
#include "bridge/core_settings.h"
#include "cpu/cpu_context.h"
#include "cpu/cpu_internal.h"
#include "cpu/cpu_state.h"
#include "memory/bus.h"
#include "memory/memmap.h"

namespace {

// The vector pair one interrupt kind reads, chosen by the E flag, and how an SA-1 cartridge may
// replace it.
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
    // Entry costs one fast access plus the current memory speed before the return frame is pushed.
    CrvAddCycles(static_cast<int32_t>(CoreSettings.FastAccessCycles) + CPU.MemSpeed);

    CrvPushInterruptFrame<CrvMainCPU>(Registers.PC.s.PCw);

    uint16_t vector;
    const uint8_t *regs = Memory.RegisterFile;
    // With an SA-1 present and the kind's bit set in $2209, the vector comes from two SA-1
    // registers, low byte first: for an NMI, $220C=$34 and $220D=$12 give $1234, at a cost of two
    // fast accesses.
    if (CoreSettings.SA1 && (regs[0x2209] & v.sa1_override_bit)) {
        OpenBus = regs[v.sa1_vector + 1];
        CrvAddCycles(2 * static_cast<int32_t>(CoreSettings.FastAccessCycles));
        vector = static_cast<uint16_t>(regs[v.sa1_vector] | (regs[v.sa1_vector + 1] << 8));
    } else {
        // Otherwise the E flag picks the vector: $FFFA or $FFFE in emulation mode, $FFEA or $FFEE
        // in native mode.
        vector = CrvReadBusWord((Registers.P.W & FlagEmulation) ? v.emulation : v.native, WrapNone);
        OpenBus = static_cast<uint8_t>(vector >> 8);
    }
    CrvSetProgramFetchBase(vector);
}

}  // namespace

// NMI and IRQ differ only in their vector table.
void CrvTakeNMI() { TakeInterrupt(kNMIVectors); }
void CrvTakeIRQ() { TakeInterrupt(kIRQVectors); }
