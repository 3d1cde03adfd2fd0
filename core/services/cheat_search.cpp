// The RAM search: a watch copy of memory and one candidate bit per location,
// narrowed by how each value compares with the copy, with a number or with
// its place.
#include <cstring>
#include <type_traits>

#include "services/cheats.h"

namespace {

struct SearchRegion {
    const uint8_t *live;
    uint32_t watchOffset;
    uint32_t length;
    uint32_t firstCandidate;
};

constexpr int kRegionCount = 3;

void CrvSearchRegions(const CheatState &state, SearchRegion (&regions)[kRegionCount])
{
    regions[0] = {state.workRAM, 0, kCheatWorkRAMSize, 0};
    regions[1] = {state.sram, kCheatWorkRAMSize, kCheatSRAMSearchSize, kCheatSRAMCandidates};
    regions[2] = {state.registers ? state.registers + kCheatRegisterStart : nullptr, kCheatWorkRAMSize + kCheatSRAMSize,
                  kCheatRegisterSize, kCheatRegisterCandidates};
}

inline void CrvClearCandidate(CheatState &state, uint32_t n) { state.candidates[n >> 5] &= ~(1u << (n & 31)); }

template <unsigned Size, bool Signed>
inline std::conditional_t<Signed, int32_t, uint32_t> CrvSearchValue(const uint8_t *p)
{
    uint32_t v = 0;
    for (unsigned i = 0; i < Size; i++)
        v |= static_cast<uint32_t>(p[i]) << (8 * i);
    if constexpr (Signed) {
        constexpr unsigned shift = 32 - 8 * Size;
        return static_cast<int32_t>(v << shift) >> shift;
    } else {
        return v;
    }
}

template <int Compare, typename T>
inline bool CrvCompareHolds(T a, T b)
{
    if constexpr (Compare == CheatLess)
        return a < b;
    else if constexpr (Compare == CheatGreater)
        return a > b;
    else if constexpr (Compare == CheatLessOrEqual)
        return a <= b;
    else if constexpr (Compare == CheatGreaterOrEqual)
        return a >= b;
    else if constexpr (Compare == CheatEqual)
        return a == b;
    else
        return a != b;
}

// One step: every set candidate whose whole value lies in its region keeps
// its bit only when test(region, offset) holds; the last Size - 1 of every
// region, whose values would run past its end, are dropped.
template <unsigned Size, typename Test>
void CrvSearchStep(CheatState &state, bool update, Test test)
{
    SearchRegion regions[kRegionCount];
    CrvSearchRegions(state, regions);
    for (const SearchRegion &r : regions) {
        if (!r.live) {
            for (uint32_t k = 0; k < r.length; k++)
                CrvClearCandidate(state, r.firstCandidate + k);
            continue;
        }
        for (uint32_t k = 0; k + Size <= r.length; k++) {
            uint32_t n = r.firstCandidate + k;
            if (!(state.candidates[n >> 5] & (1u << (n & 31))))
                continue;
            if (!test(r, k))
                CrvClearCandidate(state, n);
            else if (update)
                state.watch[r.watchOffset + k] = r.live[k];
        }
        for (uint32_t k = r.length - (Size - 1); k < r.length; k++)
            CrvClearCandidate(state, r.firstCandidate + k);
    }
}

template <typename F>
void CrvWithSize(int32_t size_code, F f)
{
    switch (size_code) {
    case 0: f(std::integral_constant<unsigned, 1>{}); break;
    case 1: f(std::integral_constant<unsigned, 2>{}); break;
    case 2: f(std::integral_constant<unsigned, 3>{}); break;
    default: f(std::integral_constant<unsigned, 4>{}); break;
    }
}

template <typename F>
void CrvWithCompare(int32_t compare, F f)
{
    switch (compare) {
    case CheatLess: f(std::integral_constant<int, CheatLess>{}); break;
    case CheatGreater: f(std::integral_constant<int, CheatGreater>{}); break;
    case CheatLessOrEqual: f(std::integral_constant<int, CheatLessOrEqual>{}); break;
    case CheatGreaterOrEqual: f(std::integral_constant<int, CheatGreaterOrEqual>{}); break;
    case CheatEqual: f(std::integral_constant<int, CheatEqual>{}); break;
    default: f(std::integral_constant<int, CheatNotEqual>{}); break;
    }
}

template <typename F>
void CrvWithSignedness(bool is_signed, F f)
{
    if (is_signed)
        f(std::true_type{});
    else
        f(std::false_type{});
}

}  // namespace

void CrvCheatSearchReset(CheatState &state)
{
    std::memset(state.watch, 0, sizeof state.watch);
    if (state.workRAM)
        std::memcpy(state.watch, state.workRAM, kCheatWorkRAMSize);
    if (state.sram)
        std::memcpy(state.watch + kCheatWorkRAMSize, state.sram, kCheatSRAMSize);
    if (state.registers)
        std::memcpy(state.watch + kCheatWorkRAMSize + kCheatSRAMSize, state.registers + kCheatRegisterStart,
                    kCheatRegisterSize);
    std::memset(state.candidates, 0xFF, sizeof state.candidates);
}

void CrvCheatSearchByChange(CheatState &state, int32_t compare, int32_t size_code, bool is_signed, bool update)
{
    CrvWithSize(size_code, [&](auto size) {
        CrvWithCompare(compare, [&](auto cmp) {
            CrvWithSignedness(is_signed, [&](auto sign) {
                constexpr unsigned S = decltype(size)::value;
                constexpr bool Signed = decltype(sign)::value;
                const uint8_t *watch = state.watch;
                CrvSearchStep<S>(state, update, [watch](const SearchRegion &r, uint32_t k) {
                    return CrvCompareHolds<decltype(cmp)::value>(CrvSearchValue<S, Signed>(r.live + k),
                                                                 CrvSearchValue<S, Signed>(watch + r.watchOffset + k));
                });
            });
        });
    });
}

void CrvCheatSearchByValue(CheatState &state, int32_t compare, int32_t size_code, uint32_t value, bool is_signed,
                           bool update)
{
    CrvWithSize(size_code, [&](auto size) {
        CrvWithCompare(compare, [&](auto cmp) {
            CrvWithSignedness(is_signed, [&](auto sign) {
                constexpr unsigned S = decltype(size)::value;
                constexpr bool Signed = decltype(sign)::value;
                using T = std::conditional_t<Signed, int32_t, uint32_t>;
                const T target = static_cast<T>(value);
                CrvSearchStep<S>(state, update, [target](const SearchRegion &r, uint32_t k) {
                    return CrvCompareHolds<decltype(cmp)::value>(CrvSearchValue<S, Signed>(r.live + k), target);
                });
            });
        });
    });
}

void CrvCheatSearchByAddress(CheatState &state, int32_t compare, int32_t size_code, int32_t index, bool update)
{
    // The frontend shows candidates at 0x7E0000 + index, and that is what a
    // user types: such a number means the index it was shown for.
    int64_t target = index >= static_cast<int32_t>(kCheatReportedBase) ? int64_t{index} - kCheatReportedBase : index;
    CrvWithSize(size_code, [&](auto size) {
        CrvWithCompare(compare, [&](auto cmp) {
            CrvSearchStep<decltype(size)::value>(state, update, [target](const SearchRegion &r, uint32_t k) {
                return CrvCompareHolds<decltype(cmp)::value>(int64_t{r.firstCandidate + k}, target);
            });
        });
    });
}

bool CrvCheatCandidateSet(const CheatState &state, uint32_t index)
{
    return index < kCheatCandidateCount && (state.candidates[index >> 5] & (1u << (index & 31)));
}
