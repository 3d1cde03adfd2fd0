// ORA, AND, EOR, the compares CMP, CPX, CPY and BIT, as read operations for
// the shells of cpu_ops_load.h.
#pragma once
#include "cpu/cpu_ops_load.h"

// Selects which bitwise operation OpLogic applies; each value compiles to its own Apply body.
enum CrvLogic { LogicOr, LogicAnd, LogicXor };

template <CrvLogic L>
struct OpLogic {
    // The operand width follows the M flag, as the accumulator's does.
    static constexpr unsigned kWidth = DepM;
    template <class T>
    static T Apply(T a, T b)
    {
        // The operation is chosen at compile time; for a = 0x0F and b = 0x3C, OR gives 0x3F, AND
        // gives 0x0C and XOR gives 0x33.
        if constexpr (L == LogicOr)
            return static_cast<T>(a | b);
        else if constexpr (L == LogicAnd)
            return static_cast<T>(a & b);
        else
            return static_cast<T>(a ^ b);
    }
    template <class C>
    static void Op8(uint8_t v)
    {
        // In the 8-bit form only the low byte of A changes, so the high byte B survives the
        // operation.
        uint8_t &a = C::R().A.B.l;
        a = Apply<uint8_t>(a, v);
        CrvSetNZ8<C>(a);
    }
    template <class C>
    static void Op16(uint16_t v)
    {
        uint16_t &a = C::R().A.W;
        a = Apply<uint16_t>(a, v);
        CrvSetNZ16<C>(a);
    }
};
using OpORA = OpLogic<LogicOr>;
using OpAND = OpLogic<LogicAnd>;
using OpEOR = OpLogic<LogicXor>;

template <CrvRegister R>
struct OpCompare {
    // CMP follows the M flag, while CPX and CPY follow the X flag.
    static constexpr unsigned kWidth = R == RegA ? DepM : DepX;
    template <class C>
    static void Op8(uint8_t v)
    {
        const uint8_t r = CrvRegisterByte<C, R>();
        // Carry is set when no borrow occurs. For r = 0x10 and v = 0x20, carry is 0 and r - v
        // wraps to 0xF0, so N is set and Z is clear. The register itself is never written.
        C::Carry() = r >= v;
        CrvSetNZ8<C>(static_cast<uint8_t>(r - v));
    }
    template <class C>
    static void Op16(uint16_t v)
    {
        const uint16_t r = CrvRegisterWord<C, R>();
        C::Carry() = r >= v;
        CrvSetNZ16<C>(static_cast<uint16_t>(r - v));
    }
};
using OpCMP = OpCompare<RegA>;
using OpCPX = OpCompare<RegX>;
using OpCPY = OpCompare<RegY>;

// BIT from memory: Z from A AND m, N and V from m itself.
struct OpBIT {
    static constexpr unsigned kWidth = DepM;
    template <class C>
    static void Op8(uint8_t v)
    {
        // The raw AND is stored as the unpacked Zero byte, where zero means the Z flag is set.
        C::Zero() = C::R().A.B.l & v;
        // The whole byte is stored, but only bit 7 counts as N when P is packed.
        C::Negative() = v;
        C::Overflow() = (v >> 6) & 1;
    }
    template <class C>
    static void Op16(uint16_t v)
    {
        // The result is narrowed to a bool because Zero is one byte: A = 0x0100 AND v = 0x0100
        // would truncate to 0 and wrongly report Z set.
        C::Zero() = (C::R().A.W & v) != 0;
        // The high byte is used so that bit 15 of m lands in bit 7, the bit that becomes N.
        C::Negative() = static_cast<uint8_t>(v >> 8);
        C::Overflow() = (v >> 14) & 1;
    }
};

// BIT immediate: Z only.
struct OpBITImmediate {
    static constexpr unsigned kWidth = DepM;
    template <class C>
    static void Op8(uint8_t v)
    {
        C::Zero() = C::R().A.B.l & v;
    }
    template <class C>
    static void Op16(uint16_t v)
    {
        C::Zero() = (C::R().A.W & v) != 0;
    }
};
