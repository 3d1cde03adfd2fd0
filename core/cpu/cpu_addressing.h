// Addressing modes of the 65c816: operand fetch, direct-page and index
// penalties, emulation-mode page wraps and the open-bus updates of each mode.
// Every mode is a type with Address<C, F, Kind>() returning a 24-bit
// effective address, kWrap (the wrap of the second byte of 16-bit data) and
// Deps(kind) (what its behaviour depends on).
#pragma once
#include "cpu/cpu_context.h"

template <class C>
inline void CrvDirectPenalty()
{
    if (C::R().D.B.l)
        CrvIdle<C>();
}

// One internal cycle when the index is added: always for writes and
// modifies and with a 16-bit index, else only on a page crossing.
template <class C, class F, int K>
inline void CrvIndexPenalty(uint32_t base, uint16_t index)
{
    if constexpr (K != AccessRead || !F::kX8)
        CrvIdle<C>();
    else if ((base & 0xFF) + (index & 0xFF) >= 0x100)
        CrvIdle<C>();
}

// In emulation mode a direct page at a page boundary keeps its pointers and
// indexed addresses inside that page.
template <class C, class F>
inline bool CrvDirectPageWraps()
{
    if constexpr (F::kEmul)
        return C::R().D.B.l == 0;
    else
        return false;
}

struct ModeDirect {
    static constexpr CrvWrapMode kWrap = WrapBank;
    static constexpr unsigned Deps(int) { return 0; }
    template <class C, class F, int K>
    static uint32_t Address()
    {
        const uint8_t op = CrvOperandByte<C, F, (K & 1) != 0>();
        CrvDirectPenalty<C>();
        return static_cast<uint16_t>(C::R().D.W + op);
    }
};

template <bool kY>
struct ModeDirectIndexed {
    static constexpr CrvWrapMode kWrap = WrapBank;
    static constexpr unsigned Deps(int) { return DepE; }
    template <class C, class F, int K>
    static uint32_t Address()
    {
        const uint8_t op = CrvOperandByte<C, F, (K & 1) != 0>();
        CrvDirectPenalty<C>();
        CrvIdle<C>();
        const CPURegisters &r = C::R();
        const uint16_t index = kY ? r.Y.W : r.X.W;
        const uint16_t base = static_cast<uint16_t>(r.D.W + op);
        if (CrvDirectPageWraps<C, F>())
            return (base & 0xFF00) | ((base + (index & 0xFF)) & 0xFF);
        return static_cast<uint16_t>(base + index);
    }
};
using ModeDirectX = ModeDirectIndexed<false>;
using ModeDirectY = ModeDirectIndexed<true>;

// The direct-page pointer of (dp), (dp),Y and PEI. The emulation table
// reads its operand byte through the bus; kPageWrap lets the pointer wrap
// inside a page-aligned direct page there (PEI's never does).
template <class C, class F, bool kPageWrap = true>
inline uint16_t CrvDirectPointer()
{
    uint8_t op;
    if constexpr (F::kEmul)
        op = CrvOperandByteBus<C>();
    else
        op = CrvOperandByte<C, F, true>();
    CrvDirectPenalty<C>();
    const bool wraps = kPageWrap && CrvDirectPageWraps<C, F>();
    return C::ReadWord(static_cast<uint16_t>(C::R().D.W + op), wraps ? WrapPage : WrapBank);
}

struct ModeDirectIndirect {
    static constexpr CrvWrapMode kWrap = WrapNone;
    static constexpr unsigned Deps(int) { return DepE; }
    template <class C, class F, int K>
    static uint32_t Address()
    {
        const uint16_t ptr = CrvDirectPointer<C, F>();
        if constexpr (K & 1)
            C::Bus() = static_cast<uint8_t>(ptr >> 8);
        return C::ShiftedDB() | ptr;
    }
};

struct ModeDirectIndexedIndirect {
    static constexpr CrvWrapMode kWrap = WrapNone;
    static constexpr unsigned Deps(int) { return DepE; }
    template <class C, class F, int K>
    static uint32_t Address()
    {
        // The emulation table forms this address like dp,X, whose operand
        // byte reaches the open bus only for reads.
        constexpr bool kOB = !F::kEmul || F::kSlow || (K & 1);
        const uint8_t op = CrvOperandByte<C, F, kOB>();
        CrvDirectPenalty<C>();
        CrvIdle<C>();
        const CPURegisters &r = C::R();
        const uint16_t base = static_cast<uint16_t>(r.D.W + op);
        uint16_t ptr;
        if (CrvDirectPageWraps<C, F>())
            ptr = C::ReadWord((base & 0xFF00) | ((base + r.X.B.l) & 0xFF), WrapPage);
        else if constexpr (F::kEmul)
            // Outside a page-aligned direct page the pointer's address
            // leaves the page, but its high byte still wraps inside it.
            ptr = C::ReadWord(static_cast<uint16_t>(base + r.X.W), WrapPage);
        else
            ptr = C::ReadWord(static_cast<uint16_t>(base + r.X.W), WrapBank);
        if constexpr (K & 1)
            C::Bus() = static_cast<uint8_t>(ptr >> 8);
        return C::ShiftedDB() | ptr;
    }
};

struct ModeDirectIndirectIndexed {
    static constexpr CrvWrapMode kWrap = WrapNone;
    static constexpr unsigned Deps(int k) { return DepE | (k == AccessRead ? unsigned{DepX} : 0u); }
    template <class C, class F, int K>
    static uint32_t Address()
    {
        const uint16_t ptr = CrvDirectPointer<C, F>();
        if constexpr (K & 1)
            C::Bus() = static_cast<uint8_t>(ptr >> 8);
        const uint32_t base = C::ShiftedDB() | ptr;
        const uint16_t y = C::R().Y.W;
        CrvIndexPenalty<C, F, K>(base, y);
        return (base + y) & 0xFFFFFF;
    }
};

template <bool kY>
struct ModeDirectIndirectLongT {
    static constexpr CrvWrapMode kWrap = WrapNone;
    static constexpr unsigned Deps(int) { return 0; }
    template <class C, class F, int K>
    static uint32_t Address()
    {
        const uint8_t op = CrvOperandByte<C, F, true>();
        CrvDirectPenalty<C>();
        const uint16_t at = static_cast<uint16_t>(C::R().D.W + op);
        const uint16_t ptr = C::ReadWord(at, WrapNone);
        C::Bus() = static_cast<uint8_t>(ptr >> 8);
        // The bank byte follows without a 16-bit wrap.
        const uint8_t bank = C::ReadByte(static_cast<uint32_t>(at) + 2);
        C::Bus() = bank;
        const uint32_t a = (static_cast<uint32_t>(bank) << 16) | ptr;
        if constexpr (kY)
            return (a + C::R().Y.W) & 0xFFFFFF;
        return a;
    }
};
using ModeDirectIndirectLong = ModeDirectIndirectLongT<false>;
using ModeDirectIndirectLongY = ModeDirectIndirectLongT<true>;

struct ModeAbsolute {
    static constexpr CrvWrapMode kWrap = WrapNone;
    static constexpr unsigned Deps(int) { return 0; }
    template <class C, class F, int K>
    static uint32_t Address()
    {
        return C::ShiftedDB() | CrvOperandWord<C, F, (K & 1) != 0>();
    }
};

template <bool kY>
struct ModeAbsoluteIndexed {
    static constexpr CrvWrapMode kWrap = WrapNone;
    static constexpr unsigned Deps(int k) { return k == AccessRead ? unsigned{DepX} : 0u; }
    template <class C, class F, int K>
    static uint32_t Address()
    {
        const uint32_t base = C::ShiftedDB() | CrvOperandWord<C, F, (K & 1) != 0>();
        const uint16_t index = kY ? C::R().Y.W : C::R().X.W;
        CrvIndexPenalty<C, F, K>(base, index);
        return (base + index) & 0xFFFFFF;
    }
};
using ModeAbsoluteX = ModeAbsoluteIndexed<false>;
using ModeAbsoluteY = ModeAbsoluteIndexed<true>;

template <bool kX>
struct ModeAbsoluteLongT {
    static constexpr CrvWrapMode kWrap = WrapNone;
    static constexpr unsigned Deps(int) { return 0; }
    template <class C, class F, int K>
    static uint32_t Address()
    {
        const uint32_t a = CrvOperandLong<C, F, (K & 1) != 0>();
        if constexpr (kX)
            return (a + C::R().X.W) & 0xFFFFFF;
        return a;
    }
};
using ModeAbsoluteLong = ModeAbsoluteLongT<false>;
using ModeAbsoluteLongX = ModeAbsoluteLongT<true>;

struct ModeStackRelative {
    static constexpr CrvWrapMode kWrap = WrapNone;
    static constexpr unsigned Deps(int) { return 0; }
    template <class C, class F, int K>
    static uint32_t Address()
    {
        const uint8_t op = CrvOperandByte<C, F, (K & 1) != 0>();
        CrvIdle<C>();
        return static_cast<uint16_t>(C::R().S.W + op);
    }
};

struct ModeStackRelativeIndirectIndexed {
    static constexpr CrvWrapMode kWrap = WrapNone;
    static constexpr unsigned Deps(int) { return 0; }
    template <class C, class F, int K>
    static uint32_t Address()
    {
        const uint8_t op = CrvOperandByte<C, F, true>();
        CrvIdle<C>();
        const uint16_t ptr = C::ReadWord(static_cast<uint16_t>(C::R().S.W + op), WrapNone);
        if constexpr (K & 1)
            C::Bus() = static_cast<uint8_t>(ptr >> 8);
        CrvIdle<C>();
        return ((C::ShiftedDB() | ptr) + C::R().Y.W) & 0xFFFFFF;
    }
};
