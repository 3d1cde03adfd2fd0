// What the 65c816 instruction handlers are written against: a processor
// context (registers, flags, bus, cycle accounting), a table flavour
// (emulation mode, register widths, operand fetch through the bus) and the
// small steps every handler shares. The handlers are templates over both,
// so that a second processor with the same instruction set can instantiate
// them with its own context.
//
// A context type C provides, all static and inline:
//   R()                      the register record
//   Carry() Zero() Negative() Overflow()   unpacked flag bytes (references)
//   ShiftedPB() ShiftedDB()  bank registers shifted left by 16 (references)
//   Bus()                    the open-bus byte (reference)
//   FetchBase() MemSpeed() MemSpeedx2()    program fetch state
//   WaitingForInterrupt() Flags()          run-state fields (references)
//   AddCycles(n)             the time step
//   ReadByte(a) ReadWord(a, wrap) WriteByte(v, a) WriteWord(v, a, wrap, order)
//   SetProgramFetchBase(a)   jump to a 24-bit address
//   SelectTables()           table pair for E, M, X; clears the high bytes
//                            of X and Y while X is set
//   ClearInterruptFlag() SetInterruptFlag()  the effect of CLI and SEI
//   kJMLExtraCycle           JML pays one more internal cycle
//   WAICycles()              internal cost of one WAI execution
#pragma once
#include <cstdint>
#include <cstring>

#include "bridge/core_settings.h"
#include "cpu/cpu_state.h"
#include "cpu/cpu_status.h"
#include "cpu/timing.h"
#include "memory/bus.h"

// Access kinds of the shared addressing operations. Bit 0: the pointer (and
// in some modes the operand) bytes reach the open bus; above 1 the index
// cycle is always paid.
enum CrvAccessKind : int {
    AccessRead = 1,
    AccessWrite = 2,
    AccessModify = 3,
};

// What a handler's behaviour depends on beyond its opcode.
enum : unsigned {
    DepM = 1,  // accumulator width
    DepX = 2,  // index width
    DepE = 4,  // emulation mode (stack page, direct-page wraps, branch pages)
};

// Table flavour. The emulation flavour always has 8-bit registers; the slow
// flavour fetches operands through the bus.
template <bool E, bool M8, bool X8, bool S>
struct CrvFlavour {
    static constexpr bool kEmul = E;
    static constexpr bool kM8 = M8;
    static constexpr bool kX8 = X8;
    static constexpr bool kSlow = S;
};

using FlavourE1 = CrvFlavour<true, true, true, false>;
using FlavourM1X1 = CrvFlavour<false, true, true, false>;
using FlavourM1X0 = CrvFlavour<false, true, false, false>;
using FlavourM0X0 = CrvFlavour<false, false, false, false>;
using FlavourM0X1 = CrvFlavour<false, false, true, false>;
using FlavourSlow = CrvFlavour<false, true, true, true>;

// The main CPU as a context.
struct CrvMainCPU {
    static CPURegisters &R() { return Registers; }
    static uint8_t &Carry() { return ICPU.Carry; }
    static uint8_t &Zero() { return ICPU.Zero; }
    static uint8_t &Negative() { return ICPU.Negative; }
    static uint8_t &Overflow() { return ICPU.Overflow; }
    static uint32_t &ShiftedPB() { return ICPU.ShiftedPB; }
    static uint32_t &ShiftedDB() { return ICPU.ShiftedDB; }
    static uint8_t &Bus() { return OpenBus; }
    static const uint8_t *FetchBase() { return CPU.FetchBase; }
    static int32_t MemSpeed() { return CPU.MemSpeed; }
    static int32_t MemSpeedx2() { return CPU.MemSpeedx2; }
    static uint8_t &WaitingForInterrupt() { return CPU.WaitingForInterrupt; }
    static uint32_t &Flags() { return CPU.Flags; }
    static void AddCycles(int32_t n) { CrvAddCycles(n); }
    static uint8_t ReadByte(uint32_t a) { return CrvReadBusByte(a); }
    // Words in plain memory in place, the rest through one call (bus.h).
    static uint16_t ReadWord(uint32_t a, CrvWrapMode w) { return CrvReadBusWordInPlace(a, w); }
    static void WriteByte(uint8_t v, uint32_t a) { CrvWriteBusByte(v, a); }
    static void WriteWord(uint16_t v, uint32_t a, CrvWrapMode w, CrvWriteOrder o)
    {
        CrvWriteBusWordInPlace(v, a, w, o);
    }
    static void SetProgramFetchBase(uint32_t a) { CrvSetProgramFetchBase(a); }
    static void SelectTables() { CrvSelectOpcodeTables(); }
    // The I change waits for the next instruction boundary.
    static void ClearInterruptFlag() { Timings.IRQFlagChanging |= kIFlagClear; }
    static void SetInterruptFlag() { Timings.IRQFlagChanging |= kIFlagSet; }
    // I is clear already, but the IRQ sampled before it changed waits for
    // the boundary after the next instruction.
    static void HoldIRQOneBoundary() { Timings.IRQFlagChanging |= kIRQHeldOneBoundary; }
    static constexpr bool kJMLExtraCycle = false;
    static int32_t WAICycles() { return CoreSettings.FastAccessCycles; }
};

// ---- Small shared steps --------------------------------------------------

template <class C>
inline void CrvIdle()
{
    C::AddCycles(CoreSettings.FastAccessCycles);
}

template <class C>
inline void CrvIdle2()
{
    C::AddCycles(CoreSettings.ExtraSlowAccessCycles);
}

template <class C>
inline void CrvSetNZ8(uint8_t v)
{
    C::Zero() = v;
    C::Negative() = v;
}

template <class C>
inline void CrvSetNZ16(uint16_t v)
{
    C::Zero() = v != 0;
    C::Negative() = static_cast<uint8_t>(v >> 8);
}

template <class C>
inline void CrvPackFlags()
{
    uint8_t &p = C::R().P.B.l;
    p = CrvPackedStatus(p, C::Carry(), C::Zero(), C::Negative(), C::Overflow());
}

template <class C>
inline void CrvUnpackFlags()
{
    CrvUnpackedStatus(C::R().P.B.l, C::Carry(), C::Zero(), C::Negative(), C::Overflow());
}

template <class C>
inline uint32_t CrvProgramAddress()
{
    return C::R().PC.PBPC;
}

template <class C>
inline uint16_t &CrvPC()
{
    return C::R().PC.s.PCw;
}

// ---- Operand fetch -------------------------------------------------------
// The fast flavours read operand bytes straight from the fetch base (the
// frame loop guarantees that they lie in the current block) and charge them
// as one step; the slow flavour reads them through the bus. With kOB the
// fetched bytes reach the open bus, the last one staying there.

template <class C, class F, bool kOB>
[[gnu::always_inline]] inline uint8_t CrvOperandByte()
{
    if constexpr (F::kSlow) {
        const uint8_t v = C::ReadByte(CrvProgramAddress<C>());
        CrvPC<C>()++;
        if constexpr (kOB)
            C::Bus() = v;
        return v;
    } else {
        const uint8_t v = C::FetchBase()[CrvPC<C>()];
        if constexpr (kOB)
            C::Bus() = v;
        C::AddCycles(C::MemSpeed());
        CrvPC<C>()++;
        return v;
    }
}

// One operand byte through the bus in every flavour.
template <class C>
[[gnu::always_inline]] inline uint8_t CrvOperandByteBus()
{
    const uint8_t v = C::ReadByte(CrvProgramAddress<C>());
    CrvPC<C>()++;
    C::Bus() = v;
    return v;
}

template <class C, class F, bool kOB>
[[gnu::always_inline]] inline uint16_t CrvOperandWord()
{
    if constexpr (F::kSlow) {
        const uint16_t v = C::ReadWord(CrvProgramAddress<C>(), WrapBank);
        CrvPC<C>() += 2;
        if constexpr (kOB)
            C::Bus() = static_cast<uint8_t>(v >> 8);
        return v;
    } else {
        uint16_t v;
        std::memcpy(&v, C::FetchBase() + CrvPC<C>(), 2);
        if constexpr (kOB)
            C::Bus() = static_cast<uint8_t>(v >> 8);
        C::AddCycles(C::MemSpeedx2());
        CrvPC<C>() += 2;
        return v;
    }
}

template <class C, class F, bool kOB>
[[gnu::always_inline]] inline uint32_t CrvOperandLong()
{
    if constexpr (F::kSlow) {
        const uint16_t w = C::ReadWord(CrvProgramAddress<C>(), WrapBank);
        CrvPC<C>() += 2;
        if constexpr (kOB)
            C::Bus() = static_cast<uint8_t>(w >> 8);
        const uint8_t bank = C::ReadByte(CrvProgramAddress<C>());
        CrvPC<C>()++;
        if constexpr (kOB)
            C::Bus() = bank;
        return w | (static_cast<uint32_t>(bank) << 16);
    } else {
        const uint8_t *p = C::FetchBase() + CrvPC<C>();
        const uint32_t v = p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16);
        if constexpr (kOB)
            C::Bus() = p[2];
        C::AddCycles(C::MemSpeed() + C::MemSpeedx2());
        CrvPC<C>() += 3;
        return v;
    }
}

// ---- Stack ---------------------------------------------------------------
// Byte pushes and pulls keep S in page $01 in emulation mode; word pushes
// and pulls use the full 16-bit S, both bytes in bank $00.

template <class C, bool E>
inline void CrvPushByte(uint8_t v)
{
    CPURegisters &r = C::R();
    C::WriteByte(v, r.S.W);
    if constexpr (E)
        r.S.B.l--;
    else
        r.S.W--;
}

template <class C, bool E>
inline uint8_t CrvPullByte()
{
    CPURegisters &r = C::R();
    if constexpr (E)
        r.S.B.l++;
    else
        r.S.W++;
    return C::ReadByte(r.S.W);
}

template <class C>
inline void CrvPushWord(uint16_t v)
{
    CPURegisters &r = C::R();
    C::WriteWord(v, static_cast<uint16_t>(r.S.W - 1), WrapBank, WriteHighFirst);
    r.S.W -= 2;
}

template <class C>
inline uint16_t CrvPullWord()
{
    CPURegisters &r = C::R();
    const uint16_t v = C::ReadWord(static_cast<uint16_t>(r.S.W + 1), WrapBank);
    r.S.W += 2;
    return v;
}

// After a push or pull on the full 16-bit S, emulation mode puts S back in
// page $01.
template <class C, class F>
inline void CrvEndWideStackAccess()
{
    if constexpr (F::kEmul)
        C::R().S.B.h = 1;
}

// Word push and pull that stay in page $01 in emulation mode (calls,
// returns, interrupts).
template <class C, bool E>
inline void CrvPushReturn(uint16_t v)
{
    if constexpr (E) {
        CPURegisters &r = C::R();
        r.S.B.l--;
        C::WriteWord(v, r.S.W, WrapPage, WriteHighFirst);
        r.S.B.l--;
    } else {
        CrvPushWord<C>(v);
    }
}

template <class C, bool E>
inline uint16_t CrvPullReturn()
{
    if constexpr (E) {
        CPURegisters &r = C::R();
        r.S.B.l++;
        const uint16_t v = C::ReadWord(r.S.W, WrapPage);
        r.S.B.l++;
        return v;
    } else {
        return CrvPullWord<C>();
    }
}

// Interrupt entry, shared by NMI, IRQ, BRK and COP: pushes PB (native mode
// only), the return address and P, leaves P on the open bus, sets I and
// clears D. The emulation-mode stack stays in page $01.
template <class C>
inline void CrvPushInterruptFrame(uint16_t ret)
{
    CPURegisters &r = C::R();
    if (!(r.P.W & FlagEmulation)) {
        C::WriteByte(r.PC.s.PB, r.S.W);
        r.S.W--;
        C::WriteWord(ret, static_cast<uint16_t>(r.S.W - 1), WrapBank, WriteHighFirst);
        CrvPackFlags<C>();
        C::WriteByte(r.P.B.l, static_cast<uint16_t>(r.S.W - 2));
        r.S.W -= 3;
    } else {
        r.S.B.l--;
        C::WriteWord(ret, r.S.W, WrapPage, WriteHighFirst);
        r.S.B.l--;
        CrvPackFlags<C>();
        C::WriteByte(r.P.B.l, r.S.W);
        r.S.B.l--;
    }
    C::Bus() = r.P.B.l;
    r.P.W = static_cast<uint16_t>((r.P.W | FlagIRQ) & ~FlagDecimal);
}

// ---- Handler entry points ------------------------------------------------
// An instruction I is a type with kDeps and a template Run<C, F>(). Its fast
// entry runs it in the flavour reduced to what it depends on, so tables that
// would run identical code share one instance; its slow entry reads P once
// and picks the flavour at run time.

template <class F, unsigned D>
using CrvCanonicalFlavour =
    CrvFlavour<F::kEmul && (D & DepE) != 0, F::kM8 || !(D & DepM), F::kX8 || !(D & DepX), F::kSlow>;

// Flattened: the instruction with the bus's byte fast paths becomes one
// routine; only word accesses, device handlers and events are calls.
template <class C, class F, class I>
[[gnu::flatten]] void CrvFastHandler()
{
    I::template Run<C, F>();
}

template <class C, class I>
void CrvSlowHandler()
{
    constexpr unsigned D = I::kDeps;
    const uint16_t p = C::R().P.W;
    if constexpr (D != 0) {
        if (p & FlagEmulation) {
            I::template Run<C, CrvFlavour<(D & DepE) != 0, true, true, true>>();
            return;
        }
    }
    if constexpr ((D & DepM) && (D & DepX)) {
        switch (p & (FlagMemory | FlagIndex)) {
        case FlagMemory | FlagIndex: I::template Run<C, CrvFlavour<false, true, true, true>>(); break;
        case FlagMemory: I::template Run<C, CrvFlavour<false, true, false, true>>(); break;
        case FlagIndex: I::template Run<C, CrvFlavour<false, false, true, true>>(); break;
        default: I::template Run<C, CrvFlavour<false, false, false, true>>(); break;
        }
    } else if constexpr (D & DepM) {
        if (p & FlagMemory)
            I::template Run<C, CrvFlavour<false, true, true, true>>();
        else
            I::template Run<C, CrvFlavour<false, false, true, true>>();
    } else if constexpr (D & DepX) {
        if (p & FlagIndex)
            I::template Run<C, CrvFlavour<false, true, true, true>>();
        else
            I::template Run<C, CrvFlavour<false, true, false, true>>();
    } else {
        I::template Run<C, CrvFlavour<false, true, true, true>>();
    }
}

template <class C, class F, class I>
constexpr CrvOpcodeHandler CrvEntry()
{
    if constexpr (F::kSlow)
        return &CrvSlowHandler<C, I>;
    else
        return &CrvFastHandler<C, CrvCanonicalFlavour<F, I::kDeps>, I>;
}
