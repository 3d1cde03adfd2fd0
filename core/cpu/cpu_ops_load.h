// Loads, stores, register transfers, XBA and the index steps, with the
// read and store shells that the arithmetic and logical instructions share.
#pragma once
#include "cpu/cpu_addressing.h"

// True when an instruction whose width follows W runs at 8 bits in F.
template <class F, unsigned W>
inline constexpr bool CrvNarrow = W == DepM ? F::kM8 : (W == DepX ? F::kX8 : false);

enum CrvRegister { RegA, RegX, RegY, RegS, RegD };

template <class C, CrvRegister R>
inline uint16_t &CrvRegisterWord()
{
    CPURegisters &r = C::R();
    if constexpr (R == RegA)
        return r.A.W;
    else if constexpr (R == RegX)
        return r.X.W;
    else if constexpr (R == RegY)
        return r.Y.W;
    else if constexpr (R == RegS)
        return r.S.W;
    else
        return r.D.W;
}

template <class C, CrvRegister R>
inline uint8_t &CrvRegisterByte()
{
    CPURegisters &r = C::R();
    if constexpr (R == RegA)
        return r.A.B.l;
    else if constexpr (R == RegX)
        return r.X.B.l;
    else if constexpr (R == RegY)
        return r.Y.B.l;
    else if constexpr (R == RegS)
        return r.S.B.l;
    else
        return r.D.B.l;
}

// A read operation: Op8/Op16 consume the value read. kWidth is DepM or
// DepX. 16-bit data takes the wrap of the addressing mode.
template <CrvRegister R>
struct OpLoad {
    static constexpr unsigned kWidth = R == RegA ? DepM : DepX;
    template <class C>
    static void Op8(uint8_t v)
    {
        CrvRegisterByte<C, R>() = v;
        CrvSetNZ8<C>(v);
    }
    template <class C>
    static void Op16(uint16_t v)
    {
        CrvRegisterWord<C, R>() = v;
        CrvSetNZ16<C>(v);
    }
};
using OpLDA = OpLoad<RegA>;
using OpLDX = OpLoad<RegX>;
using OpLDY = OpLoad<RegY>;

template <class Mode, class Op>
struct InsnRead {
    static constexpr unsigned kDeps = Mode::Deps(AccessRead) | Op::kWidth;
    template <class C, class F>
    static void Run()
    {
        const uint32_t a = Mode::template Address<C, F, AccessRead>();
        if constexpr (CrvNarrow<F, Op::kWidth>) {
            const uint8_t v = C::ReadByte(a);
            C::Bus() = v;
            Op::template Op8<C>(v);
        } else {
            const uint16_t v = C::ReadWord(a, Mode::kWrap);
            C::Bus() = static_cast<uint8_t>(v >> 8);
            Op::template Op16<C>(v);
        }
    }
};

template <class Op>
struct InsnImmediate {
    static constexpr unsigned kDeps = Op::kWidth;
    template <class C, class F>
    static void Run()
    {
        if constexpr (CrvNarrow<F, Op::kWidth>)
            Op::template Op8<C>(CrvOperandByte<C, F, true>());
        else
            Op::template Op16<C>(CrvOperandWord<C, F, true>());
    }
};

// Stores write a register, or zero for STZ (R == RegD stands for none).
template <CrvRegister R, bool kZero = false>
struct StoreSource {
    static constexpr unsigned kWidth = (R == RegA || kZero) ? DepM : DepX;
    template <class C>
    static uint16_t Value()
    {
        if constexpr (kZero)
            return 0;
        else
            return CrvRegisterWord<C, R>();
    }
};
using SrcA = StoreSource<RegA>;
using SrcX = StoreSource<RegX>;
using SrcY = StoreSource<RegY>;
using SrcZero = StoreSource<RegA, true>;

template <class Mode, class Src>
struct InsnStore {
    static constexpr unsigned kDeps = Mode::Deps(AccessWrite) | Src::kWidth;
    template <class C, class F>
    static void Run()
    {
        const uint32_t a = Mode::template Address<C, F, AccessWrite>();
        const uint16_t v = Src::template Value<C>();
        if constexpr (CrvNarrow<F, Src::kWidth>) {
            C::WriteByte(static_cast<uint8_t>(v), a);
            C::Bus() = static_cast<uint8_t>(v);
        } else {
            C::WriteWord(v, a, Mode::kWrap, WriteLowFirst);
            C::Bus() = static_cast<uint8_t>(v >> 8);
        }
    }
};

// Register transfers: one internal cycle, then the copy at the width of W
// (0: always 16 bits), flags from the destination.
template <CrvRegister Src, CrvRegister Dst, unsigned W>
struct InsnTransfer {
    static constexpr unsigned kDeps = W;
    template <class C, class F>
    static void Run()
    {
        CrvIdle<C>();
        if constexpr (CrvNarrow<F, W>) {
            const uint8_t v = CrvRegisterByte<C, Src>();
            CrvRegisterByte<C, Dst>() = v;
            CrvSetNZ8<C>(v);
        } else {
            const uint16_t v = CrvRegisterWord<C, Src>();
            CrvRegisterWord<C, Dst>() = v;
            CrvSetNZ16<C>(v);
        }
    }
};

// TCS and TXS: no flags; emulation mode keeps the stack in page $01.
template <CrvRegister Src>
struct InsnTransferToS {
    static constexpr unsigned kDeps = 0;
    template <class C, class F>
    static void Run()
    {
        CrvIdle<C>();
        CPURegisters &r = C::R();
        r.S.W = CrvRegisterWord<C, Src>();
        if (r.P.W & FlagEmulation)
            r.S.B.h = 1;
    }
};

struct InsnXBA {
    static constexpr unsigned kDeps = 0;
    template <class C, class F>
    static void Run()
    {
        CPURegisters &r = C::R();
        r.A.W = static_cast<uint16_t>((r.A.W >> 8) | (r.A.W << 8));
        CrvSetNZ8<C>(r.A.B.l);
        CrvIdle2<C>();
    }
};

template <CrvRegister R, int kDelta>
struct InsnIndexStep {
    static constexpr unsigned kDeps = DepX;
    template <class C, class F>
    static void Run()
    {
        CrvIdle<C>();
        if constexpr (F::kX8) {
            uint8_t &v = CrvRegisterByte<C, R>();
            v = static_cast<uint8_t>(v + kDelta);
            CrvSetNZ8<C>(v);
        } else {
            uint16_t &v = CrvRegisterWord<C, R>();
            v = static_cast<uint16_t>(v + kDelta);
            CrvSetNZ16<C>(v);
        }
    }
};
