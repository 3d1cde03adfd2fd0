// The SA-1's records: power-on state, the rebuild after a state load, and
// the save-state blocks "SA1" and "SAR".
#include <cstddef>
#include <cstring>

#include "cpu/cpu_status.h"
#include "cpu/timing.h"
#include "sa1/sa1.h"
#include "sa1/sa1_internal.h"
#include "services/snapshot.h"

SA1State SA1;
CPURegisters SA1Registers;
uint8_t SA1OpenBus;

namespace {

// One field of a saved block: its place in the record (-1: gone from the
// record, its bytes skipped), its width and the versions that hold it.
struct SA1Field {
    int32_t offset;
    uint8_t size;
    uint16_t debuted_in;
    uint16_t removed_in;
};

constexpr int kCurrentVersion = 12;
constexpr uint32_t kRegistersSize = 16;
constexpr uint16_t kPresent = 9999;

#define CRV_FIELD(name, size, from)                                          \
    {                                                                        \
        static_cast<int32_t>(offsetof(SA1State, name)), size, from, kPresent \
    }
#define CRV_GONE(size) \
    {                  \
        -1, size, 6, 7 \
    }
constexpr SA1Field kSA1Fields[] = {
    CRV_GONE(1),  // CPUExecuting
    CRV_FIELD(ShiftedPB, 4, 6),
    CRV_FIELD(ShiftedDB, 4, 6),
    CRV_FIELD(Flags, 4, 6),
    CRV_GONE(1),  // IRQActive
    CRV_GONE(1),  // Waiting
    CRV_FIELD(WaitingForInterrupt, 1, 6),
    CRV_GONE(4),  // WaitAddress
    CRV_GONE(4),  // WaitCounter
    CRV_GONE(4),  // PBPCAtOpcodeStart
    CRV_GONE(1),  // Executing
    CRV_FIELD(overflow, 1, 6),
    CRV_FIELD(in_char_dma, 1, 6),
    CRV_FIELD(op1, 2, 6),
    CRV_FIELD(op2, 2, 6),
    CRV_FIELD(arithmetic_op, 4, 6),
    CRV_FIELD(sum, 8, 6),
    CRV_FIELD(VirtualBitmapFormat, 1, 6),
    CRV_FIELD(variable_bit_pos, 1, 6),
    CRV_FIELD(Cycles, 4, 7),
    CRV_FIELD(PrevCycles, 4, 7),
    CRV_FIELD(TimerIRQLastState, 1, 7),
    CRV_FIELD(HTimerIRQPos, 2, 7),
    CRV_FIELD(VTimerIRQPos, 2, 7),
    CRV_FIELD(HCounter, 2, 7),
    CRV_FIELD(VCounter, 2, 7),
    CRV_FIELD(PrevHCounter, 2, 7),
    CRV_FIELD(MemSpeed, 4, 7),
    CRV_FIELD(MemSpeedx2, 4, 7),
};
#undef CRV_GONE
#undef CRV_FIELD

inline bool Holds(const SA1Field &f, int version) { return f.debuted_in <= version && version < f.removed_in; }

uint64_t LoadBE(const uint8_t *p, size_t size)
{
    uint64_t v = 0;
    for (size_t i = 0; i < size; i++)
        v = (v << 8) | p[i];
    return v;
}

void StoreBE(uint8_t *p, size_t size, uint64_t v)
{
    for (size_t i = size; i-- > 0; v >>= 8)
        p[i] = static_cast<uint8_t>(v);
}

// Record fields are host integers of their width (little-endian host).
uint64_t RecordValue(const SA1State &s, const SA1Field &f)
{
    uint64_t v = 0;
    std::memcpy(&v, reinterpret_cast<const uint8_t *>(&s) + f.offset, f.size);
    return v;
}

void SetRecordValue(SA1State &s, const SA1Field &f, uint64_t v)
{
    std::memcpy(reinterpret_cast<uint8_t *>(&s) + f.offset, &v, f.size);
}

// Where each field of the "SA1" block of `version` starts; -1 when absent.
int32_t FieldPosition(int index, int version)
{
    int32_t at = 0;
    for (int i = 0; i < index; i++)
        if (Holds(kSA1Fields[i], version))
            at += kSA1Fields[i].size;
    return Holds(kSA1Fields[index], version) ? at : -1;
}

constexpr int kBitPosField = 18;
constexpr int kCharDMAField = 12;
static_assert(offsetof(SA1State, variable_bit_pos) == static_cast<size_t>(kSA1Fields[kBitPosField].offset));
static_assert(offsetof(SA1State, in_char_dma) == static_cast<size_t>(kSA1Fields[kCharDMAField].offset));

// "SAR": PB, DB, then the 16-bit registers, then PCw.
void SaveRegisters(uint8_t *p)
{
    const CPURegisters &r = SA1Registers;
    p[0] = r.PC.s.PB;
    p[1] = r.DB;
    const uint16_t words[7] = {r.P.W, r.A.W, r.D.W, r.S.W, r.X.W, r.Y.W, r.PC.s.PCw};
    for (int i = 0; i < 7; i++)
        StoreBE(p + 2 + 2 * i, 2, words[i]);
}

void LoadRegisters(const uint8_t *p)
{
    CPURegisters &r = SA1Registers;
    r.PC.s.PB = p[0];
    r.DB = p[1];
    uint16_t *words[7] = {&r.P.W, &r.A.W, &r.D.W, &r.S.W, &r.X.W, &r.Y.W, &r.PC.s.PCw};
    for (int i = 0; i < 7; i++)
        *words[i] = static_cast<uint16_t>(LoadBE(p + 2 + 2 * i, 2));
    r.PC.s.Zero = 0;
}

// A count far from the main CPU's (a damaged state, or one saved by a
// version that let a held SA-1 fall behind) would run or stall the SA-1 for
// that long: such a count starts again in step with the main CPU.
void ResyncCycles()
{
    const int64_t budget = 3 * static_cast<int64_t>(CPU.Cycles);
    const int64_t slack = 3 * 16 * static_cast<int64_t>(Timings.H_Max_Master);
    const int64_t cycles = SA1.Cycles;
    if (cycles < budget - slack || cycles > budget + slack) {
        SA1.Cycles = static_cast<int32_t>(budget);
        SA1.PrevCycles = SA1.Cycles;
    }
    const int64_t prev = SA1.PrevCycles;
    if (prev > SA1.Cycles || prev < SA1.Cycles - slack)
        SA1.PrevCycles = SA1.Cycles;
}

void UnpackAndSelect()
{
    CrvUnpackedStatus(SA1Registers.P.B.l, SA1.CarryFlag, SA1.ZeroFlag, SA1.NegativeFlag, SA1.OverflowFlag);
    CrvSelectSA1Tables();
}

bool SA1Present() { return CoreSettings.SA1 != 0; }

}  // namespace

void CrvResetSA1State()
{
    SA1.PrevCycles = 0;
    SA1.WaitingForInterrupt = 0;

    uint8_t *rf = Memory.RegisterFile;
    std::memset(rf + 0x2200, 0, 0x200);
    rf[0x2200] = 0x20;  // held in reset until the main CPU releases it
    for (int r = 0; r < 4; r++)
        rf[0x2220 + r] = static_cast<uint8_t>(r);
    rf[0x2228] = 0x0F;

    SA1.sum = 0;
    SA1.overflow = 0;
    SA1.in_char_dma = 0;
    SA1.TimerIRQLastState = 0;
    SA1.HTimerIRQPos = SA1.VTimerIRQPos = 0;
    SA1.HCounter = SA1.PrevHCounter = 0;
    SA1.VCounter = 0;
    SA1.HCounterLatch = 0;
    SA1.VCounterLatch = 0;
    SA1.TimerSpan = 0;
    SA1.InCall = 0;
    SA1.TimerLazy = 0;
    SA1.arithmetic_op = 0;
    SA1.op1 = SA1.op2 = 0;
    SA1.variable_bit_pos = 0;
    SA1.VirtualBitmapFormat = 4;

    CPURegisters &r = SA1Registers;
    r.PC.PBPC = 0;
    r.D.W = 0;
    r.S.W = 0x01FF;
    r.DB = 0;
    r.X.B.h = 0;
    r.Y.B.h = 0;
    r.P.W = 0x134;

    SA1.ShiftedPB = SA1.ShiftedDB = 0;
    SA1.Flags = 0;
    SA1.Cycles = 0;
    SA1.MemSpeed = CrvSA1OneCycle();
    SA1.MemSpeedx2 = 2 * SA1.MemSpeed;

    // The maps follow the power-on bank and window registers.
    CrvApplySA1MapRegisters();
    CrvSetSA1ProgramFetchBase(0);
    UnpackAndSelect();
    CPU.IRQExternal = 0;
}

void CrvRestoreSA1AfterLoad()
{
    const uint8_t *rf = Memory.RegisterFile;
    SA1.ShiftedPB = static_cast<uint32_t>(SA1Registers.PC.s.PB) << 16;
    SA1.ShiftedDB = static_cast<uint32_t>(SA1Registers.DB) << 16;
    SA1.VirtualBitmapFormat = (rf[0x223F] & 0x80) ? 2 : 4;
    // The ROM banks and both BW-RAM windows, then both fetch bases: the
    // main CPU's was set from the maps as the reset left them.
    CrvApplySA1MapRegisters();
    CrvSetProgramFetchBase(Registers.PC.PBPC);
    CrvSetSA1ProgramFetchBase(SA1Registers.PC.PBPC);
    UnpackAndSelect();
    ResyncCycles();
    // The loaded timer is exact: its next advance is made in full.
    SA1.TimerSpan = 0;
    SA1.InCall = 0;
    SA1.TimerLazy = 0;
}

uint32_t CrvSA1StateSize(int version)
{
    uint32_t n = 0;
    for (const SA1Field &f : kSA1Fields)
        if (Holds(f, version))
            n += f.size;
    return n;
}

void CrvSaveSA1State(uint8_t *data)
{
    CrvSettleSA1Timer();
    uint8_t &p = SA1Registers.P.B.l;
    p = CrvPackedStatus(p, SA1.CarryFlag, SA1.ZeroFlag, SA1.NegativeFlag, SA1.OverflowFlag);
    for (const SA1Field &f : kSA1Fields) {
        if (!Holds(f, kCurrentVersion))
            continue;
        StoreBE(data, f.size, RecordValue(SA1, f));
        data += f.size;
    }
}

bool CrvCheckSA1State(const uint8_t *data, uint32_t size, int version, const char **reason)
{
    const char *why = nullptr;
    if (version > kCurrentVersion)
        why = "the SA-1 state is newer than this version";
    else if ((CrvSA1StateSize(version) && !data) || size < CrvSA1StateSize(version))
        why = "the SA-1 block is truncated";
    else if (version >= 6) {
        // Values that index staging rows or shift the bit reader.
        if (data[FieldPosition(kBitPosField, version)] > 15)
            why = "variable_bit_pos";
        else if (data[FieldPosition(kCharDMAField, version)] > 7)
            why = "in_char_dma";
    }
    if (reason)
        *reason = why;
    return why == nullptr;
}

void CrvLoadSA1State(const uint8_t *data, uint32_t size, int version)
{
    if (!CrvCheckSA1State(data, size, version, nullptr))
        return;
    for (const SA1Field &f : kSA1Fields) {
        if (!Holds(f, version))
            continue;
        if (f.offset >= 0)
            SetRecordValue(SA1, f, LoadBE(data, f.size));
        data += f.size;
    }
    if (version < 7) {
        // Older states kept no timer and no cycle counts.
        const uint8_t *rf = Memory.RegisterFile;
        SA1.Cycles = SA1.PrevCycles = 0;
        SA1.TimerIRQLastState = 0;
        SA1.HTimerIRQPos = static_cast<uint16_t>(rf[0x2212] | (rf[0x2213] << 8));
        SA1.VTimerIRQPos = static_cast<uint16_t>(rf[0x2214] | (rf[0x2215] << 8));
        SA1.HCounter = SA1.PrevHCounter = 0;
        SA1.VCounter = 0;
        SA1.MemSpeed = CrvSA1OneCycle();
        SA1.MemSpeedx2 = 2 * SA1.MemSpeed;
    }
}

uint32_t CrvSA1RegistersSize(int version) { return version >= 6 ? kRegistersSize : 0; }

void CrvSaveSA1Registers(uint8_t *data)
{
    uint8_t &p = SA1Registers.P.B.l;
    p = CrvPackedStatus(p, SA1.CarryFlag, SA1.ZeroFlag, SA1.NegativeFlag, SA1.OverflowFlag);
    SaveRegisters(data);
}

bool CrvCheckSA1Registers(const uint8_t *data, uint32_t size, int version, const char **reason)
{
    const char *why = nullptr;
    if (version > kCurrentVersion)
        why = "the SA-1 state is newer than this version";
    else if ((CrvSA1RegistersSize(version) && !data) || size < CrvSA1RegistersSize(version))
        why = "the SA-1 register block is truncated";
    if (reason)
        *reason = why;
    return why == nullptr;
}

void CrvLoadSA1Registers(const uint8_t *data, uint32_t size, int version)
{
    if (!CrvCheckSA1Registers(data, size, version, nullptr))
        return;
    if (version >= 6)
        LoadRegisters(data);
    CrvRestoreSA1AfterLoad();
}

// The snapshot engine loads "SA1" before "SAR"; the second rebuilds.
void CrvRegisterSA1StateBlocks()
{
    CrvRegisterChipStateBlock({"SA1", SA1Present, CrvSA1StateSize, CrvSaveSA1State, CrvCheckSA1State, CrvLoadSA1State});
    CrvRegisterChipStateBlock(
        {"SAR", SA1Present, CrvSA1RegistersSize, CrvSaveSA1Registers, CrvCheckSA1Registers, CrvLoadSA1Registers});
}
