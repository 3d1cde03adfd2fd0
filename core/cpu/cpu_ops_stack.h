// Pushes, pulls and the effective-address pushes PEA, PEI and PER.
#pragma once
#include "cpu/cpu_ops_load.h"

// PHA, PHX, PHY.
template <CrvRegister R>
struct InsnPushRegister {
    // Byte pushes take F::kEmul, so E matters as well as the register's width flag.
    static constexpr unsigned kDeps = DepE | (R == RegA ? DepM : DepX);
    template <class C, class F>
    static void Run()
    {
        // One internal cycle comes before the push.
        CrvIdle<C>();
        // A narrow register pushes one byte; otherwise the full word is pushed.
        if constexpr (CrvNarrow<F, (R == RegA ? DepM : DepX)>)
            CrvPushByte<C, F::kEmul>(CrvRegisterByte<C, R>());
        else
            CrvPushWord<C>(CrvRegisterWord<C, R>());
        // Whatever the width, the bus is left with the register's low byte.
        C::Bus() = CrvRegisterByte<C, R>();
    }
};

// PLA, PLX, PLY.
template <CrvRegister R>
struct InsnPullRegister {
    static constexpr unsigned kDeps = DepE | (R == RegA ? DepM : DepX);
    template <class C, class F>
    static void Run()
    {
        // Two internal cycles come before the pull.
        CrvIdle2<C>();
        if constexpr (CrvNarrow<F, (R == RegA ? DepM : DepX)>) {
            const uint8_t v = CrvPullByte<C, F::kEmul>();
            CrvRegisterByte<C, R>() = v;
            C::Bus() = v;
            CrvSetNZ8<C>(v);
        } else {
            const uint16_t v = CrvPullWord<C>();
            CrvRegisterWord<C, R>() = v;
            // A wide pull leaves the high byte of the value on the bus.
            C::Bus() = static_cast<uint8_t>(v >> 8);
            CrvSetNZ16<C>(v);
        }
    }
};

// PHB and PHK.
template <bool kProgramBank>
struct InsnPushBank {
    static constexpr unsigned kDeps = DepE;
    template <class C, class F>
    static void Run()
    {
        CrvIdle<C>();
        // PHK pushes the program bank and PHB pushes the data bank.
        const uint8_t v = kProgramBank ? C::R().PC.s.PB : C::R().DB;
        CrvPushByte<C, F::kEmul>(v);
        C::Bus() = v;
    }
};

// PLB pulls on the full 16-bit S: in emulation mode S = $01FF reads $0200,
// and S goes back to page $01 afterwards.
struct InsnPLB {
    static constexpr unsigned kDeps = DepE;
    template <class C, class F>
    static void Run()
    {
        CrvIdle2<C>();
        // CrvEndWideStackAccess has to follow the pull before anything else uses S.
        const uint8_t v = CrvPullByte<C, false>();
        CrvEndWideStackAccess<C, F>();
        C::R().DB = v;
        // ShiftedDB is kept in step with DB as the bank base for absolute addresses; DB = 0x7E
        // gives 0x7E0000.
        C::ShiftedDB() = static_cast<uint32_t>(v) << 16;
        C::Bus() = v;
        CrvSetNZ8<C>(v);
    }
};

struct InsnPHD {
    static constexpr unsigned kDeps = DepE;
    template <class C, class F>
    static void Run()
    {
        CrvIdle<C>();
        // PHD always pushes a full word, in either mode.
        CrvPushWord<C>(C::R().D.W);
        CrvEndWideStackAccess<C, F>();
        C::Bus() = C::R().D.B.l;
    }
};

struct InsnPLD {
    static constexpr unsigned kDeps = DepE;
    template <class C, class F>
    static void Run()
    {
        CrvIdle2<C>();
        const uint16_t v = CrvPullWord<C>();
        CrvEndWideStackAccess<C, F>();
        C::R().D.W = v;
        // PLD always loads 16 bits, so N and Z come from the whole word.
        C::Bus() = static_cast<uint8_t>(v >> 8);
        CrvSetNZ16<C>(v);
    }
};

struct InsnPHP {
    static constexpr unsigned kDeps = DepE;
    template <class C, class F>
    static void Run()
    {
        CrvIdle<C>();
        // N, V, Z and C live in the unpacked flag bytes, so they are folded into P before P is
        // pushed.
        CrvPackFlags<C>();
        const uint8_t p = C::R().P.B.l;
        CrvPushByte<C, F::kEmul>(p);
        C::Bus() = p;
    }
};

struct InsnPLP {
    static constexpr unsigned kDeps = DepE;
    template <class C, class F>
    static void Run()
    {
        CrvIdle2<C>();
        const uint8_t p = CrvPullByte<C, F::kEmul>();
        C::Bus() = p;
        CPURegisters &r = C::R();
        r.P.B.l = p;
        // In emulation mode M and X are forced on, so pulling 0x00 still leaves both set.
        if constexpr (F::kEmul)
            r.P.W |= FlagMemory | FlagIndex;
        // The flag bytes are refreshed from the new P, and the tables are chosen again so the next
        // opcode dispatches with the pulled M and X.
        CrvUnpackFlags<C>();
        C::SelectTables();
    }
};

// This is the shared tail of PEA, PEI and PER: a word push on the full S, a return of S to its
// page, and the low byte left on the bus.
template <class C, class F>
inline void CrvPushEffective(uint16_t v)
{
    CrvPushWord<C>(v);
    CrvEndWideStackAccess<C, F>();
    C::Bus() = static_cast<uint8_t>(v);
}

struct InsnPEA {
    static constexpr unsigned kDeps = DepE;
    template <class C, class F>
    static void Run()
    {
        // PEA pushes its operand word itself.
        CrvPushEffective<C, F>(CrvOperandWord<C, F, false>());
    }
};

// PEI reads its pointer as (dp) does, without the pointer reaching the open
// bus; in emulation mode its pointer never wraps inside the direct page.
struct InsnPEI {
    static constexpr unsigned kDeps = DepE;
    template <class C, class F>
    static void Run()
    {
        // PEI pushes the word read through the direct-page pointer.
        CrvPushEffective<C, F>(CrvDirectPointer<C, F, false>());
    }
};

struct InsnPER {
    static constexpr unsigned kDeps = DepE;
    template <class C, class F>
    static void Run()
    {
        const uint16_t w = CrvOperandWord<C, F, false>();
        // The addition takes an internal cycle.
        CrvIdle<C>();
        // PC has already moved past the operand, so the offset counts from the next instruction,
        // wrapping in 16 bits: PC = 0x8003 and w = 0xFFFD push 0x8000.
        CrvPushEffective<C, F>(static_cast<uint16_t>(CrvPC<C>() + w));
    }
};
