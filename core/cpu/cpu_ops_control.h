// Branches, jumps, calls and returns, BRK and COP, block moves, REP, SEP,
// XCE, the flag instructions, WAI, STP, WDM and NOP.
#pragma once
#include <type_traits>

#include "cpu/cpu_ops_load.h"

// Jump within the current program bank.
template <class C>
inline void CrvJumpInBank(uint16_t target)
{
    // Combines the program bank, already shifted into bits 16 to 23, with the 16-bit target.
    // SetProgramFetchBase then lets the context recompute where instruction fetches come from.
    C::SetProgramFetchBase(C::ShiftedPB() | target);
}

// CondAlways is listed last and falls to the final else in CrvConditionHolds.
enum CrvCondition { CondPL, CondMI, CondVC, CondVS, CondCC, CondCS, CondNE, CondEQ, CondAlways };

template <class C, CrvCondition K>
inline bool CrvConditionHolds()
{
    // The sign is kept in bit 7 of Negative(). Zero() holds a nonzero value when the last result
    // was nonzero, which is why NE tests for nonzero and EQ tests for zero.
    if constexpr (K == CondPL)
        return !(C::Negative() & 0x80);
    else if constexpr (K == CondMI)
        return (C::Negative() & 0x80) != 0;
    else if constexpr (K == CondVC)
        return !C::Overflow();
    else if constexpr (K == CondVS)
        return C::Overflow() != 0;
    else if constexpr (K == CondCC)
        return !C::Carry();
    else if constexpr (K == CondCS)
        return C::Carry() != 0;
    else if constexpr (K == CondNE)
        return C::Zero() != 0;
    else if constexpr (K == CondEQ)
        return C::Zero() == 0;
    else
        return true;
}

template <CrvCondition K>
struct InsnBranch {
    // DepE gives emulation and native tables separate handlers, because only the emulation flavour
    // charges the page-crossing cycle.
    static constexpr unsigned kDeps = DepE;
    template <class C, class F>
    static void Run()
    {
        // The offset is fetched before the condition is tested, so a branch that is not taken
        // still consumes its operand byte and leaves PC past it.
        const int8_t o = static_cast<int8_t>(CrvOperandByte<C, F, true>());
        if (!CrvConditionHolds<C, K>())
            return;
        // Only a taken branch pays this internal cycle.
        CrvIdle<C>();
        uint16_t &pc = CrvPC<C>();
        // The sum is cut to 16 bits, so the target wraps inside the current bank. For example, pc
        // $FFF0 with offset +$20 gives $0010.
        const uint16_t target = static_cast<uint16_t>(pc + o);
        if constexpr (F::kEmul) {
            // Compares the high bytes. From pc $80F0 to $8110, the emulation flavour charges one
            // more idle cycle.
            if ((target ^ pc) & 0xFF00)
                CrvIdle<C>();
        }
        // When the top four bits of old and new PC match, only PC is updated. Otherwise
        // CrvJumpInBank sends the target through SetProgramFetchBase so the context can recompute
        // its fetch base.
        if (((target ^ pc) & 0xF000) == 0)
            pc = target;
        else
            CrvJumpInBank<C>(target);
    }
};

struct InsnBRL {
    static constexpr unsigned kDeps = 0;
    template <class C, class F>
    static void Run()
    {
        // The 16-bit displacement is added to PC as it stands after the operand, wrapping in the
        // bank. PC $8003 with $FFFD gives $8000.
        const uint16_t w = CrvOperandWord<C, F, true>();
        CrvJumpInBank<C>(static_cast<uint16_t>(CrvPC<C>() + w));
        CrvIdle<C>();
    }
};

struct InsnJMPAbsolute {
    static constexpr unsigned kDeps = 0;
    template <class C, class F>
    static void Run()
    {
        CrvJumpInBank<C>(CrvOperandWord<C, F, true>());
    }
};

struct InsnJMLLong {
    static constexpr unsigned kDeps = 0;
    template <class C, class F>
    static void Run()
    {
        // The three operand bytes give the full 24-bit target, so both bank and PC change.
        C::SetProgramFetchBase(CrvOperandLong<C, F, true>());
        // An extra idle cycle that depends on the context; both JML forms honour it.
        if constexpr (C::kJMLExtraCycle)
            CrvIdle<C>();
    }
};

struct InsnJMPIndirect {
    static constexpr unsigned kDeps = 0;
    template <class C, class F>
    static void Run()
    {
        const uint16_t w = CrvOperandWord<C, F, true>();
        // w is a 16-bit value with no bank bits, so the pointer is read from bank $00. WrapNone
        // lets the second byte cross into the next address.
        const uint16_t ptr = C::ReadWord(w, WrapNone);
        // The bus keeps the high byte of the last value read, which later open-bus reads may see.
        C::Bus() = static_cast<uint8_t>(ptr >> 8);
        CrvJumpInBank<C>(ptr);
    }
};

struct InsnJMLIndirectLong {
    static constexpr unsigned kDeps = 0;
    template <class C, class F>
    static void Run()
    {
        const uint16_t w = CrvOperandWord<C, F, true>();
        const uint16_t ptr = C::ReadWord(w, WrapNone);
        C::Bus() = static_cast<uint8_t>(ptr >> 8);
        // A 17-bit sum: from $FFFE and $FFFF the bank byte lies in bank $01.
        const uint8_t bank = C::ReadByte(static_cast<uint32_t>(w) + 2);
        C::Bus() = bank;
        // The bank byte read at w+2 is joined with the 16-bit pointer to give the 24-bit jump
        // target.
        C::SetProgramFetchBase((static_cast<uint32_t>(bank) << 16) | ptr);
        if constexpr (C::kJMLExtraCycle)
            CrvIdle<C>();
    }
};

// The pointer of (abs,X), read through the bus in every table.
template <class C>
inline uint16_t CrvIndexedIndirectPointer(uint16_t w)
{
    // Each stage leaves its last byte on the bus: first the operand's high byte, then after an
    // internal cycle the pointer's high byte.
    C::Bus() = static_cast<uint8_t>(w >> 8);
    CrvIdle<C>();
    // The index is added in 16 bits and the read is made in the program bank. w $FFFE with X = 4
    // reads from $0002 of that bank.
    const uint16_t ptr = C::ReadWord(C::ShiftedPB() | static_cast<uint16_t>(w + C::R().X.W), WrapBank);
    C::Bus() = static_cast<uint8_t>(ptr >> 8);
    return ptr;
}

struct InsnJMPIndexedIndirect {
    static constexpr unsigned kDeps = 0;
    template <class C, class F>
    static void Run()
    {
        // The operand is read straight from the program stream, so PC is advanced by hand
        // afterwards.
        const uint16_t w = C::ReadWord(CrvProgramAddress<C>(), WrapBank);
        CrvPC<C>() += 2;
        CrvJumpInBank<C>(CrvIndexedIndirectPointer<C>(w));
    }
};

struct InsnJSRAbsolute {
    static constexpr unsigned kDeps = DepE;
    template <class C, class F>
    static void Run()
    {
        // JSR pushes PC-1, the address of its last operand byte. JSR at $8000 leaves PC at $8003
        // and pushes $8002; RTS pulls $8002 and jumps to $8003.
        const uint16_t w = CrvOperandWord<C, F, false>();
        CrvIdle<C>();
        CrvPushReturn<C, F::kEmul>(static_cast<uint16_t>(CrvPC<C>() - 1));
        CrvJumpInBank<C>(w);
    }
};

struct InsnJSL {
    static constexpr unsigned kDeps = DepE;
    template <class C, class F>
    static void Run()
    {
        uint32_t a;
        // The slow flavour reads the word and the bank byte as separate steps, putting PB on the
        // bus between them. Other flavours take all three bytes through CrvOperandLong.
        if constexpr (F::kSlow) {
            const uint16_t w = C::ReadWord(CrvProgramAddress<C>(), WrapBank);
            CrvPC<C>() += 2;
            C::Bus() = C::R().PC.s.PB;
            const uint8_t bank = C::ReadByte(CrvProgramAddress<C>());
            CrvPC<C>()++;
            a = w | (static_cast<uint32_t>(bank) << 16);
        } else {
            a = CrvOperandLong<C, F, false>();
        }
        CrvIdle<C>();
        CPURegisters &r = C::R();
        // The bank byte goes onto the stack first, at S itself, followed by the 16-bit return
        // address, so RTL finds PC at S+1 and PB at S+3.
        C::WriteByte(r.PC.s.PB, r.S.W);
        r.S.W--;
        CrvPushWord<C>(static_cast<uint16_t>(r.PC.s.PCw - 1));
        CrvEndWideStackAccess<C, F>();
        // The target already holds its bank, so the jump may leave the current bank.
        C::SetProgramFetchBase(a);
    }
};

struct InsnJSRIndexedIndirect {
    static constexpr unsigned kDeps = DepE;
    template <class C, class F>
    static void Run()
    {
        uint16_t w;
        // The slow flavour reads the two operand bytes one at a time, leaving each on the bus. The
        // second address wraps in the program bank.
        if constexpr (F::kSlow) {
            const uint8_t lo = C::ReadByte(CrvProgramAddress<C>());
            C::Bus() = lo;
            const uint8_t hi = C::ReadByte(C::ShiftedPB() | static_cast<uint16_t>(CrvPC<C>() + 1));
            C::Bus() = hi;
            w = static_cast<uint16_t>(lo | (hi << 8));
        } else {
            w = C::ReadWord(CrvProgramAddress<C>(), WrapBank);
        }
        CrvPC<C>() += 2;
        const uint16_t ptr = CrvIndexedIndirectPointer<C>(w);
        // The return address is pushed only after the pointer has been read through
        // CrvIndexedIndirectPointer, so those bus cycles come first.
        CrvPushWord<C>(static_cast<uint16_t>(CrvPC<C>() - 1));
        CrvEndWideStackAccess<C, F>();
        CrvJumpInBank<C>(ptr);
    }
};

struct InsnRTS {
    static constexpr unsigned kDeps = DepE;
    template <class C, class F>
    static void Run()
    {
        // Two internal cycles come before the pull and one after it. The +1 undoes the -1 pushed
        // by JSR.
        CrvIdle2<C>();
        const uint16_t pc = CrvPullReturn<C, F::kEmul>();
        CrvIdle<C>();
        CrvJumpInBank<C>(static_cast<uint16_t>(pc + 1));
    }
};

struct InsnRTL {
    static constexpr unsigned kDeps = DepE;
    template <class C, class F>
    static void Run()
    {
        CrvIdle2<C>();
        CPURegisters &r = C::R();
        // Reads from S+1 to S+3 with 16-bit wrap, then moves S by three. The pulled PC is
        // incremented, as in RTS, and the jump uses the pulled bank.
        const uint16_t pc = C::ReadWord(static_cast<uint16_t>(r.S.W + 1), WrapBank);
        const uint8_t pb = C::ReadByte(static_cast<uint16_t>(r.S.W + 3));
        r.S.W += 3;
        CrvEndWideStackAccess<C, F>();
        C::SetProgramFetchBase((static_cast<uint32_t>(pb) << 16) | static_cast<uint16_t>(pc + 1));
    }
};

// RTI, BRK and COP test E when they run, one handler for every table.
struct InsnRTI {
    static constexpr unsigned kDeps = 0;
    template <class C, class F>
    static void Run()
    {
        CrvIdle2<C>();
        CPURegisters &r = C::R();
        // In native mode four bytes are pulled: P, the PC word and PB. The shifted program bank is
        // refreshed from the new PB.
        if (!(r.P.W & FlagEmulation)) {
            r.S.W++;
            r.P.B.l = C::ReadByte(r.S.W);
            CrvUnpackFlags<C>();
            r.PC.s.PCw = C::ReadWord(static_cast<uint16_t>(r.S.W + 1), WrapBank);
            r.S.W += 3;
            r.PC.s.PB = C::ReadByte(r.S.W);
            C::ShiftedPB() = static_cast<uint32_t>(r.PC.s.PB) << 16;
            C::Bus() = r.PC.s.PB;
        } else {
            // In emulation mode only the low byte of S moves, so the stack stays in its page. PB
            // is not pulled, and M and X are forced on.
            r.S.B.l++;
            r.P.B.l = C::ReadByte(r.S.W);
            CrvUnpackFlags<C>();
            r.S.B.l++;
            r.PC.s.PCw = C::ReadWord(r.S.W, WrapPage);
            r.S.B.l++;
            r.P.W |= FlagMemory | FlagIndex;
            C::Bus() = r.PC.s.PCw >> 8;
        }
        // Both paths leave their result in PBPC. P may have changed M, X or E, so the tables are
        // selected again.
        C::SetProgramFetchBase(r.PC.PBPC);
        C::SelectTables();
    }
};

template <uint16_t kNativeVector, uint16_t kEmulationVector>
struct InsnSoftwareInterrupt {
    static constexpr unsigned kDeps = 0;
    template <class C, class F>
    static void Run()
    {
        // The signature byte is charged, not read.
        C::AddCycles(C::MemSpeed());
        // E is read when the instruction runs, not from the flavour, which is why one handler
        // serves every table.
        const uint16_t vector = (C::R().P.W & FlagEmulation) ? kEmulationVector : kNativeVector;
        // PC points past the opcode here, so +1 skips the signature byte. BRK at $8000 pushes
        // $8002.
        CrvPushInterruptFrame<C>(static_cast<uint16_t>(CrvPC<C>() + 1));
        // The vector is read from bank $00, and the jump stays in the current program bank through
        // SetProgramFetchBase with a 16-bit address.
        const uint16_t pc = C::ReadWord(vector, WrapNone);
        C::SetProgramFetchBase(pc);
        C::Bus() = static_cast<uint8_t>(pc >> 8);
    }
};
using InsnBRK = InsnSoftwareInterrupt<0xFFE6, 0xFFFE>;
using InsnCOP = InsnSoftwareInterrupt<0xFFE4, 0xFFF4>;

// MVN and MVP move one byte per execution and step PC back until A wraps.
template <int kStep>
struct InsnBlockMove {
    static constexpr unsigned kDeps = DepX;
    template <class C, class F>
    static void Run()
    {
        // The first operand byte is the destination bank and the second is the source bank.
        const uint8_t dst = CrvOperandByte<C, F, F::kSlow>();
        const uint8_t src = CrvOperandByte<C, F, true>();
        CPURegisters &r = C::R();
        r.DB = dst;
        C::ShiftedDB() = static_cast<uint32_t>(dst) << 16;
        // One byte goes from source bank:X to DB:Y, and DB now holds the destination bank.
        const uint8_t b = C::ReadByte((static_cast<uint32_t>(src) << 16) | r.X.W);
        C::Bus() = b;
        C::WriteByte(b, C::ShiftedDB() | r.Y.W);
        // The index registers step by one at the X width, wrapping at 8 or 16 bits.
        if constexpr (F::kX8) {
            r.X.B.l = static_cast<uint8_t>(r.X.B.l + kStep);
            r.Y.B.l = static_cast<uint8_t>(r.Y.B.l + kStep);
        } else {
            r.X.W = static_cast<uint16_t>(r.X.W + kStep);
            r.Y.W = static_cast<uint16_t>(r.Y.W + kStep);
        }
        // A is decremented after the test. While A was nonzero, PC is moved back over the
        // three-byte instruction so it runs again. With A = 2, three bytes are moved and A ends at
        // $FFFF.
        if (r.A.W-- != 0)
            r.PC.s.PCw -= 3;
        CrvIdle2<C>();
    }
};
using InsnMVN = InsnBlockMove<1>;
using InsnMVP = InsnBlockMove<-1>;

struct InsnREP {
    static constexpr unsigned kDeps = 0;
    template <class C, class F>
    static void Run()
    {
        const uint8_t m = CrvOperandByte<C, F, true>();
        if constexpr (std::is_same_v<C, CrvMainCPU>) {
            // I clears at once, but as after CLI a waiting IRQ is taken only
            // after the next instruction.
            if (m & C::R().P.B.l & FlagIRQ)
                C::HoldIRQOneBoundary();
        }
        // P and the separately kept flags are both updated. Carry, Overflow (bit 6) and Negative
        // (bit 7) clear with their mask bits, while Zero becomes nonzero, which means Z is clear.
        C::R().P.B.l &= static_cast<uint8_t>(~m);
        C::Carry() &= static_cast<uint8_t>(~m);
        if (m & 0x40)
            C::Overflow() = 0;
        C::Negative() &= static_cast<uint8_t>(~m);
        C::Zero() |= m & 0x02;
        CrvIdle<C>();
        // M or X may have changed, so the tables are selected again.
        C::SelectTables();
    }
};

struct InsnSEP {
    static constexpr unsigned kDeps = 0;
    template <class C, class F>
    static void Run()
    {
        const uint8_t m = CrvOperandByte<C, F, true>();
        // This mirrors REP. Setting bit 1 makes Zero zero, which means Z is set.
        C::R().P.B.l |= m;
        C::Carry() |= m & 1;
        C::Overflow() |= (m >> 6) & 1;
        C::Negative() |= m;
        if (m & 0x02)
            C::Zero() = 0;
        CrvIdle<C>();
        C::SelectTables();
    }
};

struct InsnXCE {
    static constexpr unsigned kDeps = 0;
    template <class C, class F>
    static void Run()
    {
        CrvIdle<C>();
        CPURegisters &r = C::R();
        // Swaps carry and E. Entering emulation forces M and X on and puts S in page $01; leaving
        // it leaves M and X as they were.
        const uint8_t e = (r.P.W & FlagEmulation) ? 1 : 0;
        r.P.W = static_cast<uint16_t>((r.P.W & ~FlagEmulation) | (C::Carry() ? FlagEmulation : 0));
        C::Carry() = e;
        if (r.P.W & FlagEmulation) {
            r.P.W |= FlagMemory | FlagIndex;
            r.S.B.h = 1;
        }
        C::SelectTables();
    }
};

enum CrvFlagAction { ClearCarry, SetCarry, ClearOverflow, ClearDecimal, SetDecimal, ClearIRQ, SetIRQ };

template <CrvFlagAction K>
struct InsnFlag {
    static constexpr unsigned kDeps = 0;
    template <class C, class F>
    static void Run()
    {
        if constexpr (K == ClearCarry)
            C::Carry() = 0;
        else if constexpr (K == SetCarry)
            C::Carry() = 1;
        else if constexpr (K == ClearOverflow)
            C::Overflow() = 0;
        else if constexpr (K == ClearDecimal)
            C::R().P.W &= static_cast<uint16_t>(~FlagDecimal);
        else if constexpr (K == SetDecimal)
            C::R().P.W |= FlagDecimal;
        CrvIdle<C>();
        if constexpr (K == ClearIRQ)
            C::ClearInterruptFlag();
        else if constexpr (K == SetIRQ)
            C::SetInterruptFlag();
    }
};

struct InsnWAI {
    static constexpr unsigned kDeps = 0;
    template <class C, class F>
    static void Run()
    {
        // PC steps back onto WAI so the dispatch runs it again, charging WAICycles each time until
        // the wait flag is cleared.
        C::WaitingForInterrupt() = 1;
        CrvPC<C>()--;
        C::AddCycles(C::WAICycles());
        if constexpr (std::is_same_v<C, CrvMainCPU>)
            C::Flags() |= CPUFlagIdleRepeat;
    }
};

// STP stops the processor alone: the dispatch runs STP again and again,
// each time paying an internal cycle as WAI does, so that time and line
// events go on; the loop takes no interrupt while CPUFlagHalted is set, and
// only a reset (or a snapshot load) clears it.
struct InsnSTP {
    static constexpr unsigned kDeps = 0;
    template <class C, class F>
    static void Run()
    {
        // PC steps back so STP repeats.
        CrvPC<C>()--;
        C::Flags() |= CPUFlagHalted | 0x0001;
        C::AddCycles(C::WAICycles());
        if constexpr (std::is_same_v<C, CrvMainCPU>)
            C::Flags() |= CPUFlagIdleRepeat;
    }
};

struct InsnWDM {
    static constexpr unsigned kDeps = 0;
    template <class C, class F>
    static void Run()
    {
        // Two cycles: the opcode and its signature byte, which is discarded.
        C::ReadByte(CrvProgramAddress<C>());
        // Steps PC over the signature byte that has just been read and discarded.
        CrvPC<C>()++;
    }
};

struct InsnNOP {
    static constexpr unsigned kDeps = 0;
    template <class C, class F>
    static void Run()
    {
        // A single internal cycle and nothing else.
        CrvIdle<C>();
    }
};
