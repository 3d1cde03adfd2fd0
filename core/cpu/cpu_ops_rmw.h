// Read-modify-write instructions: shifts, rotates, increments, decrements,
// TSB and TRB, on the accumulator and on memory.
#pragma once
#include "cpu/cpu_ops_load.h"

// Selects the operation OpModify applies, covering shifts, steps and the TSB/TRB bit tests.
enum CrvShift { ShiftASL, ShiftLSR, ShiftROL, ShiftROR, StepINC, StepDEC, BitsTSB, BitsTRB };

// Op<T>(m) returns the result and sets Carry (or Zero for TSB and TRB).
template <CrvShift S>
struct OpModify {
    // TSB and TRB set only Z, and from A AND m, so the instruction shells skip the N and Z update
    // from the result for them.
    static constexpr bool kTestsBits = S == BitsTSB || S == BitsTRB;
    template <class C, class T>
    static T Op(T m)
    {
        // kTop is the index of the top bit at the operand's width.
        constexpr unsigned kTop = sizeof(T) == 1 ? 7 : 15;
        if constexpr (S == ShiftASL) {
            // The bit shifted out goes to Carry; 8-bit m = 0x81 gives carry 1 and a result of
            // 0x02.
            C::Carry() = (m >> kTop) & 1;
            return static_cast<T>(m << 1);
        } else if constexpr (S == ShiftLSR) {
            C::Carry() = m & 1;
            return static_cast<T>(m >> 1);
        } else if constexpr (S == ShiftROL) {
            // The result is built before Carry is overwritten, so the old carry enters bit 0.
            const T r = static_cast<T>((m << 1) | C::Carry());
            C::Carry() = (m >> kTop) & 1;
            return r;
        } else if constexpr (S == ShiftROR) {
            // The old carry enters the top bit; 16-bit m = 0x0001 with carry 1 gives 0x8000 and a
            // new carry of 1.
            const T r = static_cast<T>((m >> 1) | (static_cast<T>(C::Carry()) << kTop));
            C::Carry() = m & 1;
            return r;
        } else if constexpr (S == StepINC) {
            // INC and DEC wrap at the operand width and leave Carry untouched.
            return static_cast<T>(m + 1);
        } else if constexpr (S == StepDEC) {
            return static_cast<T>(m - 1);
        } else {
            // A is read at the same width as m.
            const T a = sizeof(T) == 1 ? static_cast<T>(C::R().A.B.l) : static_cast<T>(C::R().A.W);
            if constexpr (sizeof(T) == 1)
                C::Zero() = static_cast<uint8_t>(a & m);
            else
                C::Zero() = (a & m) != 0;
            // With A = 0x0F and m = 0x3C, TSB writes 0x3F and TRB writes 0x30, and the Zero byte
            // gets 0x0C, which is nonzero, so Z is clear.
            return S == BitsTSB ? static_cast<T>(m | a) : static_cast<T>(m & ~a);
        }
    }
};
using OpASL = OpModify<ShiftASL>;
using OpLSR = OpModify<ShiftLSR>;
using OpROL = OpModify<ShiftROL>;
using OpROR = OpModify<ShiftROR>;
using OpINC = OpModify<StepINC>;
using OpDEC = OpModify<StepDEC>;
using OpTSB = OpModify<BitsTSB>;
using OpTRB = OpModify<BitsTRB>;

// Memory forms: the value read never reaches the open bus; the result is
// written once, a word high byte first, and the open bus ends with the
// byte written last.
template <class Mode, class Op>
struct InsnModify {
    // The dependencies are the addressing mode's dependencies for a modify access plus M, which
    // picks the width.
    static constexpr unsigned kDeps = Mode::Deps(AccessModify) | DepM;
    template <class C, class F>
    static void Run()
    {
        const uint32_t a = Mode::template Address<C, F, AccessModify>();
        if constexpr (F::kM8) {
            const uint8_t r = Op::template Op<C, uint8_t>(C::ReadByte(a));
            // One internal cycle separates the read from the write.
            CrvIdle<C>();
            C::WriteByte(r, a);
            C::Bus() = r;
            if constexpr (!Op::kTestsBits)
                CrvSetNZ8<C>(r);
        } else {
            constexpr CrvWrapMode kWrap = Mode::kWrap;
            const uint16_t r = Op::template Op<C, uint16_t>(C::ReadWord(a, kWrap));
            CrvIdle<C>();
            C::WriteWord(r, a, kWrap, WriteHighFirst);
            // Because the high byte is written first, the low byte is the last on the bus.
            C::Bus() = static_cast<uint8_t>(r);
            if constexpr (!Op::kTestsBits)
                CrvSetNZ16<C>(r);
        }
    }
};

template <class Op>
struct InsnModifyA {
    static constexpr unsigned kDeps = DepM;
    template <class C, class F>
    static void Run()
    {
        // The accumulator forms spend one internal cycle and touch no memory.
        CrvIdle<C>();
        CPURegisters &r = C::R();
        if constexpr (F::kM8) {
            // In 8-bit mode only the low byte of A is replaced.
            r.A.B.l = Op::template Op<C, uint8_t>(r.A.B.l);
            CrvSetNZ8<C>(r.A.B.l);
        } else {
            r.A.W = Op::template Op<C, uint16_t>(r.A.W);
            CrvSetNZ16<C>(r.A.W);
        }
    }
};
