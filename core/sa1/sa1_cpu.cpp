// The SA-1's processor: the main CPU's instruction handlers built a second
// time over the SA-1's context, the step that runs it after every main-CPU
// instruction, its interrupt intake and entry, and its H/V timer.
#include <algorithm>
#include <cstring>

#include "cpu/cpu_opcode_table.h"
#include "cpu/cpu_status.h"
#include "cpu/cpu_tables.h"
#include "cpu/timing.h"
#include "sa1/sa1.h"
#include "sa1/sa1_internal.h"

namespace {

template <class F>
constexpr const auto &SA1Table = CrvOpcodeTableBuilder<CrvSA1CPU, F>::kTable;

// A held SA-1 keeps up with the main CPU this closely, so that its count
// stays in range however long the hold lasts.
constexpr int32_t kHeldStep = 6;

inline int32_t MainCPUBudget() { return 3 * CPU.Cycles; }

// WAI left PC on its own opcode.
inline void EndWait()
{
    if (SA1.WaitingForInterrupt) {
        SA1.WaitingForInterrupt = 0;
        SA1Registers.PC.s.PCw++;
    }
}

void TakeInterrupt(uint16_t vector_register)
{
    const int32_t one = CrvSA1OneCycle();
    SA1.Cycles += one + SA1.MemSpeed;
    CrvPushInterruptFrame<CrvSA1CPU>(SA1Registers.PC.s.PCw);
    // The vectors come from the register page, never from $00:FFxx.
    const uint8_t *rf = Memory.RegisterFile;
    const uint16_t vector = static_cast<uint16_t>(rf[vector_register] | (rf[vector_register + 1] << 8));
    SA1OpenBus = rf[vector_register + 1];
    SA1.Cycles += 2 * one;
    CrvSetSA1ProgramFetchBase(vector);
}

// Interrupt intake at the start of a step; one interrupt at most.
void TakePendingInterrupt(uint8_t control)
{
    uint8_t *rf = Memory.RegisterFile;
    const uint8_t ack = rf[0x220B];
    if ((control & 0x10) && !(ack & 0x10)) {
        rf[0x2301] |= 0x10;
        rf[0x220B] |= 0x10;
        EndWait();
        CrvTakeSA1NMI();
        return;
    }
    if (SA1Registers.P.W & FlagIRQ)
        return;
    const uint8_t enable = rf[0x220A];
    uint8_t source = 0;
    if ((enable & 0x40) && !(ack & 0x40))
        source = 0x40;
    else if ((enable & 0x20) && !(ack & 0x20))
        source = 0x20;
    else if ((control & 0x80) && !(ack & 0x80))
        source = 0x80;
    if (!source)
        return;
    // Pending until the SA-1 program acknowledges it in $220B.
    rf[0x2301] |= source;
    EndWait();
    CrvTakeSA1IRQ();
}

// The span from PrevCycles to the first advance that could wrap the line,
// meet the H position or change the match state; advances short of it only
// count, so they can wait and be made at once.
void ComputeTimerSpan()
{
    const uint8_t mode = Memory.RegisterFile[0x2210];
    const int32_t line = (mode & 0x80) ? 2048 : Timings.H_Max_Master;
    const uint8_t match = mode & 3;
    // What an advance that only counts leaves in TimerIRQLastState: an H
    // match needs the crossing, a V match alone holds for the whole line.
    const uint8_t steady = (match == 2 && SA1.VCounter == SA1.VTimerIRQPos) ? 2 : 0;
    if (SA1.TimerIRQLastState != steady) {
        SA1.TimerSpan = 0;
        return;
    }
    int32_t to = line - SA1.HCounter;
    if (match & 1) {
        const int32_t h = 4 * static_cast<int32_t>(SA1.HTimerIRQPos);
        if (h > SA1.HCounter)
            to = std::min(to, h - SA1.HCounter);
    }
    SA1.TimerSpan = to > 0 ? 3 * to : 0;
}

void AdvanceTimerTo(int32_t end)
{
    // The counter counts master cycles, three SA-1 units each; the rest of
    // the units waits for the next advance.
    int32_t elapsed = end - SA1.PrevCycles;
    if (elapsed < 0)
        elapsed = 0;
    SA1.PrevCycles = end - elapsed % 3;
    SA1.PrevHCounter = SA1.HCounter;
    SA1.HCounter = static_cast<int16_t>(std::min<int32_t>(SA1.HCounter + elapsed / 3, INT16_MAX));

    const uint8_t *rf = Memory.RegisterFile;
    const uint8_t mode = rf[0x2210];
    const bool linear = mode & 0x80;
    const int32_t line = linear ? 2048 : Timings.H_Max_Master;
    const int32_t frame = linear ? 512 : Timings.V_Max_Master;
    if (SA1.HCounter >= line) {
        SA1.HCounter = static_cast<int16_t>(SA1.HCounter - line);
        SA1.PrevHCounter = static_cast<int16_t>(SA1.PrevHCounter - line);
        SA1.VCounter = static_cast<uint16_t>(SA1.VCounter + 1 >= frame ? 0 : SA1.VCounter + 1);
    }

    uint8_t match = mode & 3;
    if (match & 1) {
        const int32_t h = 4 * static_cast<int32_t>(SA1.HTimerIRQPos);
        if (!(SA1.PrevHCounter < h && h <= SA1.HCounter))
            match = 0;
    }
    if ((match & 2) && SA1.VCounter != SA1.VTimerIRQPos)
        match = 0;
    if (match && !SA1.TimerIRQLastState)
        CrvRaiseSA1Interrupt(0x40);
    SA1.TimerIRQLastState = match;
    ComputeTimerSpan();
}

// The advance at the end of a step. One that is due first makes the ones
// left waiting, up to this step's start, so that the records end as after
// an advance at every step (PrevHCounter included).
inline void EndStepTimer()
{
    if (static_cast<uint32_t>(SA1.Cycles - SA1.PrevCycles) < static_cast<uint32_t>(SA1.TimerSpan)) {
        SA1.TimerLazy = 1;
        return;
    }
    if (SA1.TimerLazy)
        AdvanceTimerTo(SA1.CallStart);
    AdvanceTimerTo(SA1.Cycles);
    SA1.TimerLazy = 0;
}

// One instruction.
inline void StepOne()
{
    CPURegisters &r = SA1Registers;
    const uint16_t pc = r.PC.s.PCw;
    uint8_t opcode;
    const CrvOpcodeHandler *table;
    if (SA1.FetchBase) {
        opcode = SA1.FetchBase[pc];
        SA1.Cycles += SA1.MemSpeed;
        table = SA1.OpcodeTable;
    } else {
        opcode = CrvReadSA1Byte(r.PC.PBPC);
        table = SA1OpcodesSlow;
    }
    SA1OpenBus = opcode;
    // An instruction that reaches the end of its 4 KB block fetches its
    // operands through the bus; only the last few addresses of a block can.
    if ((pc & 0xFFF) >= 0x1000 - kLongestInstruction && (pc & 0xFFF) + SA1.LengthTable[opcode] >= 0x1000) [[unlikely]] {
        CrvSetSA1ProgramFetchBase(r.PC.PBPC);
        table = SA1OpcodesSlow;
    }
    r.PC.s.PCw = static_cast<uint16_t>(pc + 1);
    table[opcode]();
}

inline bool Held() { return Memory.RegisterFile[0x2200] & 0x60; }

// The instructions of one step: up to `limit`, or until the SA-1 holds
// itself.
inline void RunUntil(int32_t limit)
{
    SA1.StepLimit = Held() ? INT32_MIN : limit;
    while (SA1.Cycles < SA1.StepLimit)
        StepOne();
}

// ---- An SA-1 poll while the main CPU polls -------------------------------
// A load of memory that only a processor's writes could change and a
// branch back to it: while the main CPU runs ahead it writes nothing, and
// the poll writes nothing either, so every pass costs the same and leaves
// the same registers, flags and open bus. Once one pass has been watched,
// the steps go on by adding its costs.

enum : uint8_t { kPollNone, kPollWatching, kPollKnown };

struct SA1Poll {
    uint16_t load;    // PC of the load
    uint16_t branch;  // PC of the branch
    uint8_t state;
    uint8_t seen_load;
    uint8_t at_load;  // known: the load comes next
    uint8_t bus_after_load;
    uint8_t bus_after_branch;
    int32_t load_cost;
    int32_t branch_cost;
    // For keeping a known poll from one step to the next, which the main
    // CPU's instructions separate: the registers and flags a pass leaves
    // (PC aside), and the bytes it reads (host memory only; null: not
    // kept) with their values.
    CPURegisters regs;
    uint8_t flags[4];
    uint32_t address;
    const uint8_t *bytes[2];
    uint8_t values[2];
    // The code and where it was fetched from: the same PC may come to
    // hold other code (a program copied into I-RAM).
    const uint8_t *fetch_base;
    uint8_t code[kCrvPollCodeBytes];
};

// The SA-1's poll, timed, while the SA-1 has run nothing else since.
SA1Poll KnownPoll;

inline const uint8_t *HostByte(uint32_t a)
{
    const BlockEntry e = SA1.ReadMap[CrvBlockOf(a)];
    return e >= BlkFirstHostPointer ? CrvEntryPointer(e) + (a & 0xFFFF) : nullptr;
}

// Plain memory for the SA-1: ROM, I-RAM or BW-RAM in any of its views.
inline bool ReadIsPlain(uint32_t a)
{
    const BlockEntry e = SA1.ReadMap[CrvBlockOf(a)];
    if (e >= BlkFirstHostPointer)
        return true;
    switch (e) {
    case BlkLowSRAM:
    case BlkHighSRAM:
    case BlkSA1SRAM:
    case BlkBWRAM:
    case BlkBWRAMBitmap:
    case BlkBWRAMBitmapWindow: return true;
    default: return false;
    }
}

// Whether the SA-1 stands on such a poll (at its load or its branch), in
// native mode and away from a block's end.
SA1Poll FindPoll()
{
    SA1Poll p{};
    const uint8_t *code = SA1.FetchBase;
    const CPURegisters &r = SA1Registers;
    const uint16_t pc = r.PC.s.PCw;
    if (!code || SA1.WaitingForInterrupt || (r.P.W & FlagEmulation) || (pc & 0xFFF) > 0xFF0)
        return p;
    uint16_t load = pc;
    if (CrvIsRelativeBranch(code[pc]))
        load = static_cast<uint16_t>(pc + 2 + static_cast<int8_t>(code[pc + 1]));
    if ((load & 0xFFF) > 0xFF0 || ((load ^ pc) & 0xF000))
        return p;
    const int length = CrvPollLoadLength(code[load]);
    const uint16_t branch = static_cast<uint16_t>(load + length);
    if (!length || (pc != load && pc != branch) || !CrvIsRelativeBranch(code[branch]) ||
        static_cast<uint16_t>(branch + 2 + static_cast<int8_t>(code[branch + 1])) != load)
        return p;
    const uint32_t a = CrvPollLoadAddress(code + load, length, r.D.W, SA1.ShiftedDB);
    const uint32_t second = CrvPollSecondAddress(a, length);
    if (!ReadIsPlain(a) || !ReadIsPlain(second))
        return p;
    p.load = load;
    p.branch = branch;
    p.state = kPollWatching;
    p.address = a;
    p.bytes[0] = HostByte(a);
    p.bytes[1] = HostByte(second);
    if (!p.bytes[0] || !p.bytes[1])
        p.bytes[0] = p.bytes[1] = nullptr;
    p.fetch_base = code;
    std::memcpy(p.code, code + load, kCrvPollCodeBytes);
    return p;
}

// Whether a known poll still holds at the start of a step: the SA-1 stands
// on it as it stood, and the bytes it reads (which the main CPU may have
// written) are where and what they were.
// The registers as a pass leaves them, PC set to the load's.
inline CPURegisters PassRegisters(uint16_t load)
{
    CPURegisters r = SA1Registers;
    r.PC.s.PCw = load;
    return r;
}

inline void PassFlags(uint8_t flags[4])
{
    flags[0] = SA1.CarryFlag;
    flags[1] = SA1.ZeroFlag;
    flags[2] = SA1.NegativeFlag;
    flags[3] = SA1.OverflowFlag;
}

bool PollHolds(SA1Poll &p)
{
    const uint16_t pc = SA1Registers.PC.s.PCw;
    if (p.state != kPollKnown || !p.bytes[0] || (pc != p.load && pc != p.branch) || SA1.WaitingForInterrupt ||
        SA1.FetchBase != p.fetch_base || HostByte(p.address) != p.bytes[0] || *p.bytes[0] != p.values[0] ||
        *p.bytes[1] != p.values[1] || std::memcmp(p.fetch_base + p.load, p.code, kCrvPollCodeBytes) != 0)
        return false;
    const CPURegisters r = PassRegisters(p.load);
    const CPURegisters &q = p.regs;
    uint8_t flags[4];
    PassFlags(flags);
    if (r.PC.PBPC != q.PC.PBPC || r.P.W != q.P.W || r.A.W != q.A.W || r.X.W != q.X.W || r.Y.W != q.Y.W ||
        r.S.W != q.S.W || r.D.W != q.D.W || r.DB != q.DB || std::memcmp(flags, p.flags, sizeof flags) != 0)
        return false;
    p.at_load = pc == p.load;
    return true;
}

// Instruction by instruction until one whole pass has been seen.
void WatchPoll(SA1Poll &p, int32_t limit)
{
    CPURegisters &r = SA1Registers;
    while (SA1.Cycles < limit && !Held() && p.state == kPollWatching) {
        const uint16_t pc = r.PC.s.PCw;
        const int32_t t = SA1.Cycles;
        StepOne();
        if (pc == p.load) {
            p.seen_load = 1;
            p.load_cost = SA1.Cycles - t;
            p.bus_after_load = SA1OpenBus;
        } else if (pc == p.branch && r.PC.s.PCw == p.load) {
            // Taken, as it will be every time; first seen before the load,
            // it is timed on the next pass.
            if (p.seen_load) {
                p.branch_cost = SA1.Cycles - t;
                p.bus_after_branch = SA1OpenBus;
                p.at_load = 1;
                p.state = kPollKnown;
                if (p.bytes[0]) {
                    p.values[0] = *p.bytes[0];
                    p.values[1] = *p.bytes[1];
                    p.regs = PassRegisters(p.load);
                    PassFlags(p.flags);
                }
            }
        } else {
            p.state = kPollNone;
        }
    }
}

void FastForwardPoll(SA1Poll &p, int32_t limit)
{
    while (SA1.Cycles < limit) {
        SA1.Cycles += p.at_load ? p.load_cost : p.branch_cost;
        p.at_load ^= 1;
    }
}

// From x, the first instruction boundary at or after y.
void AdvancePollTo(SA1Poll &p, int32_t &x, int32_t y)
{
    if (x >= y)
        return;
    const int32_t next = p.at_load ? p.load_cost : p.branch_cost;
    const int32_t pass = p.load_cost + p.branch_cost;
    x += (y - x - 1) / pass * pass;  // whole passes that stay short of y
    if (x + next >= y) {
        x += next;
        p.at_load ^= 1;
    } else {
        x += pass;
    }
}

// Where the passes added up have left the SA-1.
void EndPoll(const SA1Poll &p)
{
    if (p.state != kPollKnown)
        return;
    SA1Registers.PC.s.PCw = p.at_load ? p.load : p.branch;
    SA1OpenBus = p.at_load ? p.bus_after_branch : p.bus_after_load;
}

// One step's instructions up to `limit`: by the known poll's costs while
// it holds, else run, timing a poll the SA-1 stands on.
void RunStep(int32_t limit)
{
    if (!PollHolds(KnownPoll)) {
        KnownPoll = FindPoll();
        if (KnownPoll.state == kPollWatching)
            WatchPoll(KnownPoll, limit);
    }
    if (KnownPoll.state == kPollKnown) {
        FastForwardPoll(KnownPoll, limit);
        EndPoll(KnownPoll);
    } else {
        RunUntil(limit);
    }
}

}  // namespace

const CrvOpcodeHandler *const SA1OpcodesM1X1 = SA1Table<FlavourM1X1>.data();
const CrvOpcodeHandler *const SA1OpcodesM1X0 = SA1Table<FlavourM1X0>.data();
const CrvOpcodeHandler *const SA1OpcodesM0X0 = SA1Table<FlavourM0X0>.data();
const CrvOpcodeHandler *const SA1OpcodesM0X1 = SA1Table<FlavourM0X1>.data();
const CrvOpcodeHandler *const SA1OpcodesSlow = SA1Table<FlavourSlow>.data();

void CrvSelectSA1Tables()
{
    static const CrvOpcodeHandler *const kTables[4] = {SA1Table<FlavourM0X0>.data(), SA1Table<FlavourM0X1>.data(),
                                                       SA1Table<FlavourM1X0>.data(), SA1Table<FlavourM1X1>.data()};
    CPURegisters &r = SA1Registers;
    // P byte by byte: REP and SEP have just stored its low byte, and a 16-bit
    // load over that store would wait for it to leave the store buffer.
    const uint8_t low = r.P.B.l;
    if (low & FlagIndex) {
        r.X.B.h = 0;
        r.Y.B.h = 0;
    }
    // E runs the 8-bit native table whatever P's M and X say.
    const uint16_t p = (r.P.B.h & (FlagEmulation >> 8)) ? (FlagMemory | FlagIndex) : low;
    CrvPickModeTables(p, kTables, SA1.OpcodeTable, SA1.LengthTable);
}

void CrvTakeSA1IRQ() { TakeInterrupt(0x2207); }
void CrvTakeSA1NMI() { TakeInterrupt(0x2205); }

void CrvRunSA1()
{
    SA1.CallStart = SA1.Cycles;
    SA1.InCall = 1;
    const uint8_t *rf = Memory.RegisterFile;
    const uint8_t control = rf[0x2200];
    if (control & 0x60) {
        // Held: time goes on, so that the count never falls behind the main
        // CPU's and a release does not run a long deficit at once.
        SA1.Cycles = std::max(SA1.Cycles + kHeldStep, MainCPUBudget());
    } else {
        // A stopped SA-1 lets interrupts pass; only the end of a reset hold
        // starts it again.
        if (!(SA1.Flags & CPUFlagHalted))
            TakePendingInterrupt(control);
        RunStep(MainCPUBudget());
    }
    SA1.InCall = 0;
    EndStepTimer();
}

void CrvAdvanceSA1Timer()
{
    AdvanceTimerTo(SA1.Cycles);
    SA1.TimerLazy = 0;
}

void CrvSyncSA1Timer()
{
    // Inside a step the last advance was due at its start.
    if (SA1.TimerLazy) {
        AdvanceTimerTo(SA1.InCall ? SA1.CallStart : SA1.Cycles);
        SA1.TimerLazy = 0;
    }
}

void CrvTimerSettingsChanged() { ComputeTimerSpan(); }

void CrvSettleSA1Timer()
{
    if (SA1.TimerLazy) {
        AdvanceTimerTo(SA1.CallStart);
        AdvanceTimerTo(SA1.Cycles);
        SA1.TimerLazy = 0;
    }
}

bool CrvSA1CanRunAhead()
{
    const uint8_t *rf = Memory.RegisterFile;
    const uint8_t control = rf[0x2200];
    if (control & 0x60)
        return false;
    // No interrupt source waiting, whatever I says: every step's intake
    // passes.
    return (((control & 0x90) | (rf[0x220A] & 0x60)) & ~rf[0x220B]) == 0;
}

int32_t CrvRunSA1Ahead(int32_t start, int32_t first, int32_t iteration, int32_t count)
{
    SA1.CutAhead = 0;
    SA1Poll &poll = KnownPoll;
    if (!PollHolds(poll))
        poll = FindPoll();
    const auto boundary = [&](int32_t k) { return 3 * (start + (k >> 1) * iteration + ((k & 1) ? first : 0)); };
    for (int32_t k = 1;; k++) {
        if (poll.state == kPollKnown && SA1.Cycles >= SA1.PrevCycles) {
            // The steps left, all at once, when the timer is due at none of
            // their ends (each ends before the last one does).
            SA1Poll after = poll;
            int32_t end = SA1.Cycles;
            if (count > k)
                AdvancePollTo(after, end, boundary(count - 1));
            const int32_t last_start = end;
            AdvancePollTo(after, end, boundary(count));
            if (static_cast<uint32_t>(end - SA1.PrevCycles) < static_cast<uint32_t>(SA1.TimerSpan)) {
                SA1.Cycles = end;
                SA1.CallStart = last_start;
                SA1.TimerLazy = 1;
                EndPoll(after);
                return count;
            }
        }
        // The steps as CrvRunSA1 makes them after each of the main CPU's
        // instructions, with an intake that has nothing to take.
        const int32_t limit = boundary(k);
        SA1.CallStart = SA1.Cycles;
        SA1.InCall = 1;
        if (poll.state == kPollWatching)
            WatchPoll(poll, limit);
        if (poll.state == kPollKnown)
            FastForwardPoll(poll, limit);
        else
            RunUntil(limit);
        SA1.InCall = 0;
        EndStepTimer();
        // A real advance may have raised the timer's interrupt.
        if (k == count || SA1.CutAhead || (!SA1.TimerLazy && !CrvSA1CanRunAhead())) {
            EndPoll(poll);
            return k;
        }
    }
}
