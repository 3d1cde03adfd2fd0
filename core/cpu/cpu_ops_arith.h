// ADC and SBC in binary and decimal mode, at 8 and 16 bits. Decimal mode
// corrects digit by digit from the lowest up, and runs digits above 9
// through the same steps.
#pragma once
#include "cpu/cpu_ops_load.h"

namespace crv_detail {

// Decimal sum of a and b (b already complemented for a subtraction) over
// `digits` nibbles. Returns the corrected sum (may exceed the width or be
// negative) and sets `overflow` from the top digit before its correction.
template <bool kSubtract>
inline int32_t DecimalSum(int32_t a, int32_t b, int32_t carry, int digits, int32_t &top_uncorrected)
{
    int32_t v = (a & 0xF) + (b & 0xF) + carry;
    if constexpr (kSubtract) {
        if (v < 0x10)
            v -= 6;
    } else {
        if (v >= 0x0A)
            v += 0x06;
    }
    int32_t d = v >= 0x10 ? 1 : 0;
    for (int k = 1; k < digits; k++) {
        const int32_t unit = 1 << (4 * k);
        const int32_t mask = 0xF * unit;
        v = (a & mask) + (b & mask) + (v & (unit - 1)) + d * unit;
        if (k == digits - 1)
            break;
        if constexpr (kSubtract) {
            if (v < unit * 16)
                v -= 0x06 * unit;
        } else {
            if (v >= 0x0A * unit)
                v += 0x06 * unit;
        }
        d = v >= unit * 16 ? 1 : 0;
    }
    top_uncorrected = v;
    const int32_t top_unit = 1 << (4 * (digits - 1));
    if constexpr (kSubtract) {
        if (v < top_unit * 16)
            v -= 0x06 * top_unit;
    } else {
        if (v >= 0x0A * top_unit)
            v += 0x06 * top_unit;
    }
    return v;
}

// The arithmetic at width bits on a, b and the carry: result, Carry and
// Overflow.
template <bool kSubtract, int kBits>
inline uint32_t AddSubtract(uint32_t a, uint32_t b, bool decimal, uint8_t &carry, uint8_t &overflow)
{
    constexpr uint32_t kMask = (1u << kBits) - 1;
    constexpr uint32_t kTop = 1u << (kBits - 1);
    if (!decimal) {
        if constexpr (kSubtract) {
            const int32_t s = static_cast<int32_t>(a) - static_cast<int32_t>(b) - 1 + carry;
            carry = s >= 0;
            overflow = (((a ^ b) & (a ^ static_cast<uint32_t>(s))) & kTop) != 0;
            return static_cast<uint32_t>(s) & kMask;
        } else {
            const uint32_t s = a + b + carry;
            carry = s > kMask;
            overflow = ((~(a ^ b) & (b ^ s)) & kTop) != 0;
            return s & kMask;
        }
    }
    const uint32_t operand = kSubtract ? (~b & kMask) : b;
    int32_t top;
    const int32_t v =
        DecimalSum<kSubtract>(static_cast<int32_t>(a), static_cast<int32_t>(operand), carry, kBits / 4, top);
    overflow = ((a & kTop) == (operand & kTop)) && ((static_cast<uint32_t>(top) & kTop) != (a & kTop));
    carry = v >= static_cast<int32_t>(kMask + 1);
    return static_cast<uint32_t>(v) & kMask;
}

}  // namespace crv_detail

// ADC or SBC on the accumulator at the width of T.
template <class C, bool kSubtract, class T>
inline void CrvArithmetic(T b)
{
    CPURegisters &r = C::R();
    constexpr bool k8 = sizeof(T) == 1;
    const T a = k8 ? static_cast<T>(r.A.B.l) : static_cast<T>(r.A.W);
    const T v = static_cast<T>(
        crv_detail::AddSubtract<kSubtract, 8 * sizeof(T)>(a, b, (r.P.W & FlagDecimal) != 0, C::Carry(), C::Overflow()));
    if constexpr (k8) {
        r.A.B.l = v;
        CrvSetNZ8<C>(v);
    } else {
        r.A.W = v;
        CrvSetNZ16<C>(v);
    }
}

template <bool kSubtract>
struct OpArithmetic {
    static constexpr unsigned kWidth = DepM;
    template <class C>
    static void Op8(uint8_t v)
    {
        CrvArithmetic<C, kSubtract>(v);
    }
    template <class C>
    static void Op16(uint16_t v)
    {
        CrvArithmetic<C, kSubtract>(v);
    }
};
using OpADC = OpArithmetic<false>;
using OpSBC = OpArithmetic<true>;
