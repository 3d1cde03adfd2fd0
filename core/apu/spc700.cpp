// SPC700 run loop and I/O registers $F0-$FF.
#include "apu/spc700.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "apu/apu_records.h"
#include "apu/sdsp.h"
#include "apu/spc700_internal.h"

namespace {

// One pass of the run loop: an instruction, or one step group of it.
inline void RunPass(SMPState &s)
{
    if (s.cycleStep == 0)
        s.opcode = CrvSMPFetch(s);
    CrvSMPOpcodeTable[s.opcode & 0xFF](s);
}

// Finishes the instruction begun (or the next one) within the budget.
inline void RunInstruction(SMPState &s)
{
    do
        RunPass(s);
    while (s.cycleStep != 0 && s.clockCounter < 0);
}

// A code byte that reading has no side effect on and that nothing can change
// before the run ends: the boot ROM, or RAM outside what the echo may write
// before the S-DSP next runs (it does not run while the SPC700 only polls).
bool ReadStillCode(const SMPState &s, uint16_t address, uint8_t &byte)
{
    if (CrvSMPIsIO(address))
        return false;
    if (address >= 0xFFC0 && s.bootROMEnabled) {
        byte = CrvSMPBootROM[address & 0x3F];
        return true;
    }
    if (static_cast<uint16_t>(address - APUClock.echoWatchBase) < APUClock.echoWatchSize)
        return false;
    byte = s.ram[address];
    return true;
}

// Length of an instruction that only reads its direct-page operand into a
// register or a comparison (0 for any other opcode).
int PortReadLength(uint8_t opcode)
{
    switch (opcode) {
    case 0x78: return 3;  // CMP dp, #imm
    case 0x64:            // CMP A, dp
    case 0x3E:            // CMP X, dp
    case 0x7E:            // CMP Y, dp
    case 0xE4:            // MOV A, dp
    case 0xF8:            // MOV X, dp
    case 0xEB: return 2;  // MOV Y, dp
    default: return 0;
    }
}

bool IsConditionalBranch(uint8_t opcode) { return (opcode & 0x1F) == 0x10; }

// PC starts a loop of two instructions: a read of an input port ($F4-$F7)
// or of a timer's output ($FD-$FF), and a conditional branch back to it.
// Its bytes go to code (5 bytes); the address read is returned (0: no poll).
uint16_t PolledAddress(const SMPState &s, uint8_t *code)
{
    std::memset(code, 0, 5);
    if (s.P != 0 || !ReadStillCode(s, s.PC, code[0]))
        return 0;
    const int length = PortReadLength(code[0]);
    if (length == 0)
        return 0;
    for (int k = 1; k < length + 2; k++)
        if (!ReadStillCode(s, static_cast<uint16_t>(s.PC + k), code[k]))
            return 0;
    const uint8_t address = code[length - 1];
    const int8_t back = static_cast<int8_t>(code[length + 1]);
    const bool polled = (address >= 0xF4 && address <= 0xF7) || address >= 0xFD;
    return polled && IsConditionalBranch(code[length]) && back == -(length + 2) ? address : 0;
}

// Clocks from now until the tick that raises the timer's output: reading
// the output in any earlier clock gives what it holds now.
int32_t ClocksUntilTimerOutput(const SMPTimer &t, int n)
{
    const int32_t length = kSMPTimerLength[n];
    if (!t.enabled)
        return INT32_MAX;
    if (t.stage >= length)
        return 0;
    const int32_t steps = ((t.target - t.counter - 1) & 0xFF) + 1;
    return (length - t.stage) + (steps - 1) * length;
}

// Everything an instruction can read or change, but the clocks.
bool SameButClocks(const SMPState &a, const SMPState &b)
{
    return a.PC == b.PC && a.SP == b.SP && a.A == b.A && a.X == b.X && a.Y == b.Y && a.N == b.N && a.V == b.V &&
           a.P == b.P && a.B == b.B && a.H == b.H && a.I == b.I && a.Z == b.Z && a.C == b.C && a.opcode == b.opcode &&
           a.cycleStep == b.cycleStep && a.bootROMEnabled == b.bootROMEnabled && a.dspAddress == b.dspAddress &&
           a.regF8 == b.regF8 && a.regF9 == b.regF9 && std::memcmp(a.scratch, b.scratch, sizeof a.scratch) == 0;
}

// n clocks in which no instruction touches the timers: the same result as n
// single ticks.
void RunIdleClocks(SMPState &s, int32_t n)
{
    for (int i = 0; i < 3 && n > 0; i++) {
        SMPTimer &t = s.timers[i];
        const int32_t length = kSMPTimerLength[i];
        int32_t left = n;
        if (t.stage >= length) {  // a loaded stage past its length: one tick as it goes
            t.stage++;
            if (t.stage >= length) {
                t.stage = 0;
                CrvSMPStepTimer(t);
            }
            left--;
        }
        const int32_t total = t.stage + left;
        t.stage = static_cast<uint8_t>(total % length);
        for (int32_t k = total / length; k > 0; k--)
            CrvSMPStepTimer(t);
    }
    s.clockCounter += n;
    APUClock.dspClockDebt += n;
}

// A poll loop seen to come back to the state it started from: that state,
// the ports and code it read, and the clocks of one pass; with the state
// after each run-loop step of the pass and its clocks from the start. A
// pass from the same state, ports and code is the same pass, step by step.
constexpr int kPollSteps = 4;  // a stepped read (at most two) and the branch
struct RepeatingPoll {
    bool known;
    SMPState state;
    uint8_t ports[4];
    uint8_t code[5];
    int32_t clocks;
    int steps;
    SMPState after[kPollSteps];
    int32_t at[kPollSteps];
};
RepeatingPoll LastPoll;

// Runs one pass of the loop at its start step by step, as RunInstruction
// twice would, keeping each step's state; false when the clocks run out
// first or more steps than a poll has come.
bool RunPollPass(SMPState &s, RepeatingPoll &poll)
{
    const int32_t start = s.clockCounter;
    int done = 0;
    poll.steps = 0;
    while (done < 2) {
        if (poll.steps == kPollSteps || s.clockCounter >= 0)
            return false;
        RunPass(s);
        poll.after[poll.steps] = s;
        poll.at[poll.steps] = s.clockCounter - start;
        poll.steps++;
        if (s.cycleStep == 0)
            done++;
    }
    return true;
}

// The run's last clocks, fewer than a pass: the run loop would step from
// the loop's start until the clocks are used up, and ends in the state
// recorded after that step, with the timers ticked on as idle clocks.
// False when that step would read a timer that may have ticked up by then.
bool EndInRecordedStep(SMPState &s, int64_t quietLeft)
{
    const int32_t left = -s.clockCounter;
    for (int k = 0; k < LastPoll.steps; k++) {
        if (LastPoll.at[k] < left)
            continue;
        if (LastPoll.at[k] >= quietLeft)
            return false;
        SMPState next = LastPoll.after[k];
        next.clockCounter = s.clockCounter;
        next.ram = s.ram;
        std::memcpy(next.timers, s.timers, sizeof s.timers);
        s = next;
        RunIdleClocks(s, LastPoll.at[k]);
        return true;
    }
    return false;
}

bool IsLastPoll(const SMPState &s, const uint8_t *code)
{
    return LastPoll.known && SameButClocks(LastPoll.state, s) &&
           std::memcmp(LastPoll.ports, APUClock.inputPorts, 4) == 0 && std::memcmp(LastPoll.code, code, 5) == 0;
}

// A poll of an input port repeats the same instructions with the same result
// until the main CPU writes the port, which it does only after catching the
// SPC700 up: no write can come within this run. A poll of a timer's output
// reads 0 and leaves it 0 until the tick that raises it, a known clock. When
// one pass of the loop leaves everything but the clocks as it found it, every
// further pass that reads the same does the same; those that end before the
// run does (and before the polled timer ticks up) are skipped as their
// clocks, the rest runs as usual.
void SkipIdlePoll(SMPState &s)
{
    uint8_t code[5];
    const uint16_t address = s.cycleStep == 0 ? PolledAddress(s, code) : 0;
    if (address == 0)
        return;
    const bool timer = address >= 0xFD;
    const SMPTimer &polled = s.timers[timer ? address - 0xFD : 0];
    if (timer && polled.output != 0)
        return;
    int32_t quiet = timer ? ClocksUntilTimerOutput(polled, address - 0xFD) : INT32_MAX;
    if (!IsLastPoll(s, code)) {
        const SMPState before = s;
        RepeatingPoll seen;
        const bool whole = RunPollPass(s, seen);
        const int32_t clocks = s.clockCounter - before.clockCounter;
        if (!whole || s.clockCounter >= 0 || clocks >= quiet || !SameButClocks(before, s))
            return;
        seen.known = true;
        seen.state = before;
        std::memcpy(seen.ports, APUClock.inputPorts, 4);
        std::memcpy(seen.code, code, 5);
        seen.clocks = clocks;
        LastPoll = seen;
        if (quiet != INT32_MAX)
            quiet -= clocks;
    }
    const int32_t budget = std::min(-s.clockCounter, quiet) - 1;
    const int32_t passes = budget / LastPoll.clocks;
    if (passes > 0)
        RunIdleClocks(s, passes * LastPoll.clocks);
    // What is left, when less than a pass, ends in a recorded step.
    const int64_t quietLeft = quiet == INT32_MAX ? INT64_MAX : int64_t(quiet) - int64_t(passes) * LastPoll.clocks;
    if (s.clockCounter < 0 && -s.clockCounter <= LastPoll.clocks)
        EndInRecordedStep(s, quietLeft);
}

}  // namespace

void CrvRunSMP(SMPState &s)
{
    // A poll is found where the last run left it, or one or two instructions
    // on (a run may end anywhere in the loop's two instructions).
    for (int tries = 0; tries < 3 && s.clockCounter < 0; tries++) {
        SkipIdlePoll(s);
        if (s.clockCounter < 0)
            RunInstruction(s);
    }
    while (s.clockCounter < 0)
        RunPass(s);
}

uint8_t CrvReadSMPRegister(SMPState &s, uint16_t address)
{
    switch (address) {
    case 0xF2: return static_cast<uint8_t>(s.dspAddress);
    case 0xF3: return CrvReadSDSPRegister(s.dspAddress & 0xFF);
    case 0xF4:
    case 0xF5:
    case 0xF6:
    case 0xF7: return APUClock.inputPorts[address & 3];
    case 0xF8: return static_cast<uint8_t>(s.regF8);
    case 0xF9: return static_cast<uint8_t>(s.regF9);
    case 0xFD:
    case 0xFE:
    case 0xFF: {
        SMPTimer &t = s.timers[address - 0xFD];
        uint8_t value = t.output & 15;
        t.output = 0;
        return value;
    }
    default:  // $F0, $F1 and $FA-$FC are write-only
        return 0;
    }
}

static void WriteControl(SMPState &s, uint8_t value)
{
    s.bootROMEnabled = value >> 7;
    if (value & 0x20)
        APUClock.inputPorts[2] = APUClock.inputPorts[3] = 0;
    if (value & 0x10)
        APUClock.inputPorts[0] = APUClock.inputPorts[1] = 0;
    for (int n = 2; n >= 0; n--) {
        SMPTimer &t = s.timers[n];
        uint8_t on = (value >> n) & 1;
        // Switching a timer on restarts its count, not its prescaler.
        if (on && !t.enabled) {
            t.counter = 0;
            t.output = 0;
        }
        t.enabled = on;
    }
}

void CrvWriteSMPRegister(SMPState &s, uint16_t address, uint8_t value)
{
    switch (address) {
    case 0xF1: WriteControl(s, value); break;
    case 0xF2: s.dspAddress = value; break;
    case 0xF3: CrvWriteSDSPRegister(s.dspAddress & 0xFF, value); break;
    case 0xF8: s.regF8 = value; break;
    case 0xF9: s.regF9 = value; break;
    case 0xFA:
    case 0xFB:
    case 0xFC: s.timers[address - 0xFA].target = value; break;
    default:  // $F0 (TEST) is not modelled; the ports live in RAM
        break;
    }
}

uint8_t CrvReadSMPOutputPort(const SMPState &s, uint32_t n) { return s.ram[0xF4 + (n & 3)]; }
