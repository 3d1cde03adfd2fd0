// The main CPU's frame loop: interrupt intake, opcode fetch and dispatch
// until the scheduler marks the end of the frame's visible lines.
#include <algorithm>
#include <cstring>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "cpu/cpu.h"
#include "cpu/cpu_context.h"
#include "cpu/cpu_internal.h"
#include "cpu/cpu_io.h"
#include "cpu/cpu_state.h"
#include "cpu/cpu_status.h"
#include "cpu/cpu_tables.h"
#include "cpu/timing.h"
#include "memory/bus.h"
#include "ppu/ppu.h"
#include "sa1/sa1.h"
#include "services/movie_and_oops.h"

namespace {

// CLI, SEI and a late NMI enable take effect one boundary late.
inline void ApplyPendingIFlagChange()
{
    int32_t change = Timings.IRQFlagChanging;
    if (!change)
        return;
    if (change & kNMILateEnable) {
        CPU.NMIPending = 1;
        Timings.NMITriggerPos = CPU.Cycles + 6;
    }
    if (change & kIFlagClear)
        Registers.P.W &= static_cast<uint16_t>(~FlagIRQ);
    else if (change & kIFlagSet)
        Registers.P.W |= FlagIRQ;
    Timings.IRQFlagChanging = 0;
}

// WAI left PC on its own opcode.
inline void WakeFromWAI()
{
    CPU.WaitingForInterrupt = 0;
    Registers.PC.s.PCw++;
    CrvAddCycles(static_cast<int32_t>(CoreSettings.ExtraSlowAccessCycles) + 2);
}

void StopDeadlockedCPU()
{
    CoreSettings.EmulationStopped = 1;
    CPU.Flags |= CPUFlagHalted;
    CrvPostMessage(MsgTypeFatal, 0, "CPU is deadlocked");
}

// One WAI or STP repeat as the loop and the handler run it, for an opcode
// read from the fetch base away from a block's last byte: the fetch charged
// without events, then the internal cycle, whose charge runs the due line
// events. PC steps over the opcode and back; the run state the handler sets
// is already set.
void RunIdleRepeatInPlace(bool stopped)
{
    CPU.Cycles += CPU.MemSpeed;
    if (stopped)
        CPU.Flags |= CPUFlagHalted | 0x0001;
    CrvAddCycles(CrvMainCPU::WAICycles());
}

// The boundary after an idle repeat would only skip again: nothing due, no
// IRQ line, no I change and no frame end.
bool IdleBoundaryIsQuiet()
{
    return !(CPU.NMIPending && Timings.NMITriggerPos <= CPU.Cycles) && CPU.Cycles < Timings.NextIRQTimer &&
           !CPU.IRQLine && !CPU.IRQExternal && !Timings.IRQFlagChanging && !(CPU.Flags & CPUFlagFrameEnd);
}

}  // namespace

// A multiply by the reciprocal m = 2^32 / repeat + 1, kept for the last
// repeat length. m * repeat = 2^32 + e with 0 < e <= repeat, so span * m /
// 2^32 overshoots span / repeat by span * e / (repeat * 2^32), less than
// 1 / repeat while span * repeat < 2^32: the floor is the same. Longer
// spans (never met: time stays under the deadlock limit) divide.
int32_t CrvWholeRepeats(int32_t span, int32_t repeat)
{
    static int32_t divisor = 0;
    static uint64_t reciprocal = 0;
    if (static_cast<uint64_t>(span) * static_cast<uint64_t>(repeat) >= (uint64_t{1} << 32))
        return span / repeat;
    if (repeat != divisor) {
        divisor = repeat;
        reciprocal = (uint64_t{1} << 32) / static_cast<uint64_t>(repeat) + 1;
    }
    return static_cast<int32_t>((static_cast<uint64_t>(span) * reciprocal) >> 32);
}

// WAI waiting and STP stopped run again and again, each time passing the
// loop's interrupt checks, paying the opcode fetch and one internal cycle
// and changing nothing but the time. Until the next line event, the NMI or
// IRQ timer position or the deadlock limit, nothing can wake or stop them
// (the events are what raise interrupts, and no IRQ line is up now): the
// repeats that end before the first of those are charged at once. Where a
// line event comes first, the repeat that reaches it runs here as well (see
// RunIdleRepeatInPlace) and the wait goes on while the boundary after it has
// nothing to take; anything else goes back to the loop as usual. A
// coprocessor run from the loop would need every repeat.
void CrvSkipIdleRepeats()
{
    for (;;) {
        if (CoreSettings.SA1 || !CPU.FetchBase || Timings.IRQFlagChanging || CPU.IRQLine || CPU.IRQExternal)
            return;
        const uint16_t pc = Registers.PC.s.PCw;
        const uint8_t opcode = CPU.FetchBase[pc];
        const bool waiting = opcode == 0xCB && CPU.WaitingForInterrupt;
        const bool stopped = opcode == 0xDB && (CPU.Flags & CPUFlagHalted);
        if ((!waiting && !stopped) || (pc & 0xFFF) == 0xFFF)
            return;
        int32_t limit = std::min(CPU.NextEvent, Timings.NextIRQTimer);
        if (CPU.NMIPending)
            limit = std::min(limit, Timings.NMITriggerPos);
        limit = std::min(limit, kDeadlockCycles);
        const int32_t repeat = CPU.MemSpeed + CrvMainCPU::WAICycles();
        if (CPU.Cycles >= limit || repeat <= 0)
            return;
        CPU.Cycles += CrvWholeRepeats(limit - 1 - CPU.Cycles, repeat) * repeat;
        if (limit != CPU.NextEvent || CPU.Cycles + CPU.MemSpeed > kDeadlockCycles)
            return;
        RunIdleRepeatInPlace(stopped);
        if (!IdleBoundaryIsQuiet()) {
            // As the handler leaves it: the loop takes this boundary.
            CPU.Flags |= CPUFlagIdleRepeat;
            return;
        }
    }
}

namespace {

// Whether the boundary has nothing to take or apply: no latched NMI, no IRQ
// timer come due, no IRQ line up, no I change waiting, no frame end and no
// idle repeat. Then every step of TakeBoundaryWork would do nothing, so the
// loop passes it over with these few tests.
inline bool BoundaryIsQuiet()
{
    return !(CPU.NMIPending | CPU.IRQLine | CPU.IRQExternal) && !Timings.IRQFlagChanging &&
           !(CPU.Flags & (CPUFlagFrameEnd | CPUFlagIdleRepeat)) && CPU.Cycles < Timings.NextIRQTimer;
}

// Interrupt intake, the delayed I change, the frame end and the idle skip
// at an instruction boundary. False when the frame ends here.
bool TakeInterrupts()
{
    if (CPU.NMIPending && Timings.NMITriggerPos <= CPU.Cycles) {
        CPU.NMIPending = 0;
        Timings.NMITriggerPos = kNoNMITrigger;
        // A stopped processor lets the NMI pass.
        if (!(CPU.Flags & CPUFlagHalted)) {
            if (CPU.WaitingForInterrupt)
                WakeFromWAI();
            ApplyPendingIFlagChange();
            CrvTakeNMI();
        }
    }

    bool irq;
    if (CPU.Cycles >= Timings.NextIRQTimer) {
        CrvUpdateIRQPosition(false);
        CPU.IRQLine = 1;
        irq = true;
    } else {
        irq = CPU.IRQLine || CPU.IRQExternal;
    }
    if (irq) {
        // An IRQ wakes WAI even while I keeps it from being taken.
        if (CPU.WaitingForInterrupt)
            WakeFromWAI();
        if (!(Registers.P.W & FlagIRQ) && !(CPU.Flags & CPUFlagHalted) &&
            !(Timings.IRQFlagChanging & kIRQHeldOneBoundary)) {
            ApplyPendingIFlagChange();
            CrvTakeIRQ();
        }
    }
    ApplyPendingIFlagChange();

    if (CPU.Flags & (CPUFlagFrameEnd | CPUFlagIdleRepeat)) {
        const bool idle = CPU.Flags & CPUFlagIdleRepeat;
        CPU.Flags &= ~CPUFlagIdleRepeat;
        if (CPU.Flags & CPUFlagFrameEnd)
            return false;
        if (idle)
            CrvSkipIdleRepeats();
    }
    return true;
}

// What the loop does at a boundary that is not quiet. False when the frame
// ends here.
bool TakeBoundaryWork()
{
    // An idle repeat run in place by the skip ends at a boundary of its own.
    do {
        if (!TakeInterrupts())
            return false;
    } while (CPU.Flags & CPUFlagIdleRepeat);
    return true;
}

// No instruction is longer than four bytes, so only one that starts in the
// last four bytes of a block can reach the next; the length table decides
// there.
inline bool MayReachNextBlock(uint16_t pc, uint8_t opcode)
{
    return (pc & 0xFFF) >= 0x1000 - kLongestInstruction && (pc & 0xFFF) + ICPU.OpLengthTable[opcode] >= 0x1000;
}

// ---- Running the SA-1 ahead of a polling main CPU ----------------------
// A main CPU that waits in a two-instruction loop, a load of work RAM and a
// branch back to it, changes nothing but its time and reads nothing the
// SA-1 can write; every pass costs the same until a line event or the IRQ
// timer comes due. Its boundaries are then known in advance, and the SA-1's
// steps for them can be made in one go (CrvRunSA1Ahead), the main CPU
// moved to the boundary where they stopped. Interrupts, events and DMA all
// lie past those boundaries, so both processors see what they would see in
// lock step. After the instruction that meets an event the loop goes on
// with the same costs, so long as the work RAM it reads is as it was.

// Never a 24-bit PB:PC.
constexpr uint32_t kNoInstruction = 0xFFFFFFFF;

struct MainPoll {
    uint32_t load = kNoInstruction;  // PB:PC of the load
    uint32_t branch = kNoInstruction;
    int32_t load_cost = 0;
    int32_t branch_cost = 0;
    // The two bytes the load reads (one for an 8-bit load, read all the
    // same) and their values when it was timed.
    const uint8_t *bytes[2] = {nullptr, nullptr};
    uint8_t values[2] = {0, 0};
    // Its code, which work RAM could see rewritten.
    const uint8_t *code = nullptr;
    uint8_t code_bytes[kCrvPollCodeBytes] = {};
};

inline bool InWorkRAM(const uint8_t *p) { return p >= Memory.WorkRAM && p < Memory.WorkRAM + sizeof Memory.WorkRAM; }

// The work RAM byte the main CPU reads at 24-bit `a`, or null.
inline const uint8_t *WorkRAMAt(uint32_t a)
{
    const BlockEntry e = Memory.ReadBlockMap[CrvBlockOf(a)];
    if (e < BlkFirstHostPointer)
        return nullptr;
    const uint8_t *p = CrvEntryPointer(e) + (a & 0xFFFF);
    return InWorkRAM(p) ? p : nullptr;
}

// Code the SA-1 cannot change: ROM or work RAM.
inline bool CodeOutOfSA1Reach(const uint8_t *p)
{
    return InWorkRAM(p) || (p >= Memory.ROM && p < Memory.ROM + kROMBufferSize);
}

// After a branch at branch_pc that went back to the instruction before it,
// at load_pc, both run without an event (the caller checks), the load from
// load_start and the branch from branch_start: the poll they make, if they
// make one (poll.load stays kNoInstruction if not).
MainPoll FindMainPoll(uint16_t load_pc, int32_t load_start, uint16_t branch_pc, int32_t branch_start)
{
    MainPoll poll;
    const uint8_t *code = CPU.FetchBase;
    if (!code || (Registers.P.W & FlagEmulation) || (load_pc & 0xFFF) > 0xFF0 || !CodeOutOfSA1Reach(code + load_pc))
        return poll;
    const uint8_t *load = code + load_pc;
    const int length = CrvPollLoadLength(load[0]);
    if (!length || load_pc + length != branch_pc || !CrvIsRelativeBranch(code[branch_pc]))
        return poll;
    const uint32_t a = CrvPollLoadAddress(load, length, Registers.D.W, ICPU.ShiftedDB);
    const uint8_t *b0 = WorkRAMAt(a);
    const uint8_t *b1 = WorkRAMAt(CrvPollSecondAddress(a, length));
    if (!b0 || !b1)
        return poll;
    const uint32_t bank = Registers.PC.PBPC & 0xFF0000;
    poll.load = bank | load_pc;
    poll.branch = bank | branch_pc;
    poll.load_cost = branch_start - load_start;
    poll.branch_cost = CPU.Cycles - branch_start;
    poll.bytes[0] = b0;
    poll.bytes[1] = b1;
    poll.values[0] = *b0;
    poll.values[1] = *b1;
    poll.code = load;
    std::memcpy(poll.code_bytes, load, kCrvPollCodeBytes);
    return poll;
}

// At a quiet boundary inside the poll: runs the SA-1 ahead for the
// boundaries before the next event and moves the main CPU to where its
// steps stopped. False when it cannot.
bool RunSA1AheadOfPoll(const MainPoll &poll)
{
    // Boundaries before the next event, the IRQ timer and the deadlock
    // limit: whole passes from here, then maybe one more instruction.
    const bool at_load = Registers.PC.PBPC == poll.load;
    const int32_t start = CPU.Cycles;
    const int32_t first = at_load ? poll.load_cost : poll.branch_cost;
    const int32_t iteration = poll.load_cost + poll.branch_cost;
    const int32_t limit = std::min({CPU.NextEvent, Timings.NextIRQTimer, kDeadlockCycles + 1});
    if (poll.load_cost <= 0 || poll.branch_cost <= 0 || limit - 1 - start < iteration)
        return false;
    if (*poll.bytes[0] != poll.values[0] || *poll.bytes[1] != poll.values[1] ||
        std::memcmp(poll.code, poll.code_bytes, kCrvPollCodeBytes) != 0 || !BoundaryIsQuiet() || !CrvSA1CanRunAhead())
        return false;
    const int32_t passes = (limit - 1 - start) / iteration;
    const int32_t count = 2 * passes + (start + passes * iteration + first <= limit - 1 ? 1 : 0);

    const int32_t made = CrvRunSA1Ahead(start, first, iteration, count);
    CPU.Cycles = start + (made >> 1) * iteration;
    if (made & 1) {
        // Stopped one instruction into a pass: it runs here as the loop
        // would run it, the SA-1's step for it already made.
        const uint16_t pc = Registers.PC.s.PCw;
        const uint8_t opcode = CPU.FetchBase[pc];
        CPU.Cycles += CPU.MemSpeed;
        Registers.PC.s.PCw = static_cast<uint16_t>(pc + 1);
        ICPU.OpcodeTable[opcode]();
    }
    return true;
}

// The loop proper, up to the frame end (true) or a deadlock stop (false).
// kSA1 runs the SA-1 after every instruction: the cartridge decides it, so
// it holds for the whole call.
template <bool kSA1>
bool RunInstructions()
{
    // With the SA-1, the instruction before this one: where it started, at
    // what time and before which event; and the poll the main CPU is in.
    [[maybe_unused]] uint32_t last_pc = kNoInstruction;
    [[maybe_unused]] int32_t last_start = 0;
    [[maybe_unused]] uint8_t last_event = 0;
    [[maybe_unused]] MainPoll poll;
    for (;;) {
        if (!BoundaryIsQuiet()) [[unlikely]] {
            if (!TakeBoundaryWork())
                return true;
            if constexpr (kSA1) {
                last_pc = kNoInstruction;
                poll.load = kNoInstruction;
            }
        }

        uint8_t opcode;
        const CrvOpcodeHandler *table;
        const uint16_t pc = Registers.PC.s.PCw;
        [[maybe_unused]] const uint32_t at = Registers.PC.PBPC;
        [[maybe_unused]] const int32_t start = CPU.Cycles;
        [[maybe_unused]] const uint8_t event = CPU.WhichEvent;
        if (CPU.FetchBase) [[likely]] {
            opcode = CPU.FetchBase[pc];
            // Due events run at the handler's first cycle charge.
            CPU.Cycles += CPU.MemSpeed;
            if (CPU.Cycles > kDeadlockCycles) [[unlikely]] {
                StopDeadlockedCPU();
                return false;
            }
            table = ICPU.OpcodeTable;
        } else {
            opcode = CrvReadBusByte(Registers.PC.PBPC);
            OpenBus = opcode;
            table = OpcodesSlow;
        }

        // An instruction whose bytes reach into the next 4 KB block runs
        // through the bus unless both blocks share one host base.
        if (MayReachNextBlock(pc, opcode)) [[unlikely]] {
            uint8_t *old_base = CPU.FetchBase;
            CPU.FetchBase = CrvGetBlockHostPointer(ICPU.ShiftedPB + ((pc + 4) & 0xFFFF));
            if (pc >= 0xF000 || CPU.FetchBase != old_base)
                table = OpcodesSlow;
        }

        Registers.PC.s.PCw = static_cast<uint16_t>(pc + 1);
        table[opcode]();

        if constexpr (kSA1) {
            CrvRunSA1();
            // A branch back to the instruction before it, neither of them
            // across an event: maybe a poll.
            const uint32_t now = Registers.PC.PBPC;
            if (poll.load != kNoInstruction) {
                // Still in the poll, only its own instructions run since it
                // was timed: the same costs hold.
                if ((now == poll.load || now == poll.branch) && RunSA1AheadOfPoll(poll))
                    continue;
                if (now != poll.load && now != poll.branch)
                    poll.load = kNoInstruction;
            } else if (now == last_pc && CPU.WhichEvent == last_event) [[unlikely]] {
                poll = FindMainPoll(static_cast<uint16_t>(last_pc), last_start, pc, start);
                if (poll.load != kNoInstruction && RunSA1AheadOfPoll(poll))
                    continue;
            }
            last_pc = at;
            last_start = start;
            last_event = event;
        }
    }
}

}  // namespace

void CrvRunFrame()
{
    if (CPU.Flags & CPUFlagFrameEnd) {
        CPU.Flags &= ~CPUFlagFrameEnd;
        CrvMovieAdvanceFrame(true);
    }
    // A deadlock stop leaves P as it was.
    bool packed;
    if (CoreSettings.SA1) {
        packed = RunInstructions<true>();
        CrvSettleSA1Timer();
    } else {
        packed = RunInstructions<false>();
    }
    if (packed)
        CrvPackStatus();
}
