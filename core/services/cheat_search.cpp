// The RAM search: a watch copy of memory and one candidate bit per location,
// narrowed by how each value compares with the copy, with a number or with
// its place.
#include <cstring>
#include <type_traits>

#include "services/cheats.h"

namespace {

// Joins one memory area to its watch copy. The areas are numbered end to end, so position first +
// k names byte k of this area in the candidate bits.
struct SearchRegion {
    const uint8_t *live;
    uint8_t *watch;
    uint32_t length;
    uint32_t first;  // its first position
};

constexpr int kRegionCount = 3;

void CrvSearchRegions(CheatSearchState &search, SearchRegion (&regions)[kRegionCount])
{
    // RAM takes positions from 0, SRAM follows it and the registers follow both.
    // CrvCheatCandidateSet and the address search use this same numbering.
    regions[0] = {search.RAM, search.WatchRAM, kCheatSearchRAMBytes, 0};
    regions[1] = {search.SRAM, search.WatchSRAM, kCheatSearchSRAMBytes, kCheatSearchRAMBytes};
    regions[2] = {search.Registers, search.WatchRegisters, kCheatSearchRegisterBytes,
                  kCheatSearchRAMBytes + kCheatSearchSRAMBytes};
}

inline bool CrvIsCandidate(const CheatSearchState &search, uint32_t p)
{
    // Eight positions share a byte, lowest bit first: position 13 is bit 5 of byte 1.
    return search.Candidates[p >> 3] & (1u << (p & 7));
}

inline void CrvDropCandidate(CheatSearchState &search, uint32_t p)
{
    search.Candidates[p >> 3] &= static_cast<uint8_t>(~(1u << (p & 7)));
}

template <unsigned Size, bool Signed>
inline std::conditional_t<Signed, int32_t, uint32_t> CrvSearchValue(const uint8_t *p)
{
    // Bytes are read little-endian, so {0x34, 0x12} with Size 2 gives 0x1234.
    uint32_t v = 0;
    for (unsigned i = 0; i < Size; i++)
        v |= static_cast<uint32_t>(p[i]) << (8 * i);
    if constexpr (Signed) {
        // Sign extension moves the top byte up to bit 31 and back down. For Size 2, 0xFFFE shifts
        // by 16 to 0xFFFE0000, and the arithmetic shift right gives -2. Size 4 shifts by 0.
        constexpr unsigned shift = 32 - 8 * Size;
        return static_cast<int32_t>(v << shift) >> shift;
    } else {
        return v;
    }
}

template <int Compare, typename T>
inline bool CrvCompareHolds(T a, T b)
{
    // Callers pass the live value or position as a and the reference as b, so CheatGreater keeps
    // those above the reference. A Compare matching none of the first five acts as not-equal.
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
void CrvSearchStep(CheatSearchState &search, bool update_watch, Test test)
{
    SearchRegion regions[kRegionCount];
    CrvSearchRegions(search, regions);
    for (const SearchRegion &r : regions) {
        // An area with no live memory cannot be compared, so every one of its positions stops
        // being a candidate, including any set by CrvCheatSearchReset.
        if (!r.live) {
            for (uint32_t k = 0; k < r.length; k++)
                CrvDropCandidate(search, r.first + k);
            continue;
        }
        // Only positions whose Size bytes fit inside the area are tested. A position already
        // dropped is skipped, and its watch byte stays untouched.
        for (uint32_t k = 0; k + Size <= r.length; k++) {
            if (!CrvIsCandidate(search, r.first + k))
                continue;
            if (!test(r, k))
                CrvDropCandidate(search, r.first + k);
            else if (update_watch)
                r.watch[k] = r.live[k];
        }
        // For Size 4 and length 8 this drops positions 5, 6 and 7; for Size 1 the loop is empty.
        for (uint32_t k = r.length - (Size - 1); k < r.length; k++)
            CrvDropCandidate(search, r.first + k);
    }
}

template <typename F>
void CrvWithSize(int32_t size_code, F f)
{
    // Turns the runtime size code into a compile-time byte count: codes 0 to 2 give 1 to 3 bytes,
    // and any other code gives 4.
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
    // Any compare code outside the five named cases searches for not-equal.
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
    // Each dispatcher turns its argument into a type, so the nested lambdas below instantiate one
    // search loop per size, comparison and signedness.
    if (is_signed)
        f(std::true_type{});
    else
        f(std::false_type{});
}

}  // namespace

void CrvCheatSearchReset(CheatSearchState &search)
{
    // An area with no live memory keeps its old watch copy; the first search step drops its
    // candidates.
    if (search.RAM)
        std::memcpy(search.WatchRAM, search.RAM, sizeof search.WatchRAM);
    if (search.SRAM)
        std::memcpy(search.WatchSRAM, search.SRAM, sizeof search.WatchSRAM);
    if (search.Registers)
        std::memcpy(search.WatchRegisters, search.Registers, sizeof search.WatchRegisters);
    // Every position becomes a candidate again, including the tail positions that each step drops.
    std::memset(search.Candidates, 0xFF, sizeof search.Candidates);
}

void CrvCheatSearchByChange(CheatSearchState &search, int32_t compare, int32_t size_code, bool is_signed,
                            bool update_watch)
{
    CrvWithSize(size_code, [&](auto size) {
        CrvWithCompare(compare, [&](auto cmp) {
            CrvWithSignedness(is_signed, [&](auto sign) {
                constexpr unsigned S = decltype(size)::value;
                constexpr bool Signed = decltype(sign)::value;
                // The live value is compared with the watch value at the same offset, so
                // CheatGreater keeps values that rose since the watch was last copied.
                CrvSearchStep<S>(search, update_watch, [](const SearchRegion &r, uint32_t k) {
                    return CrvCompareHolds<decltype(cmp)::value>(CrvSearchValue<S, Signed>(r.live + k),
                                                                 CrvSearchValue<S, Signed>(r.watch + k));
                });
            });
        });
    });
}

void CrvCheatSearchByValue(CheatSearchState &search, int32_t compare, int32_t size_code, uint32_t value, bool is_signed,
                           bool update_watch)
{
    CrvWithSize(size_code, [&](auto size) {
        CrvWithCompare(compare, [&](auto cmp) {
            CrvWithSignedness(is_signed, [&](auto sign) {
                constexpr unsigned S = decltype(size)::value;
                constexpr bool Signed = decltype(sign)::value;
                using T = std::conditional_t<Signed, int32_t, uint32_t>;
                // The number is reinterpreted, not range-checked. With Signed, 0xFFFFFFFF becomes
                // -1. Unsigned with Size 1, a target of 300 never equals a read value.
                const T target = static_cast<T>(value);
                CrvSearchStep<S>(search, update_watch, [target](const SearchRegion &r, uint32_t k) {
                    return CrvCompareHolds<decltype(cmp)::value>(CrvSearchValue<S, Signed>(r.live + k), target);
                });
            });
        });
    });
}

void CrvCheatSearchByAddress(CheatSearchState &search, int32_t compare, int32_t size_code, uint32_t position,
                             bool update_watch)
{
    // The frontend shows position p at 0x7E0000 + p, and that is what a user
    // types back: such a number means the position it was shown for. Other
    // numbers are positions, taken as signed.
    int64_t target = position >= kCheatSearchShownBase && position <= 0xFFFFFF
                         ? int64_t{position} - kCheatSearchShownBase
                         : int64_t{static_cast<int32_t>(position)};
    CrvWithSize(size_code, [&](auto size) {
        CrvWithCompare(compare, [&](auto cmp) {
            // Positions and target are compared as 64-bit values, so a negative target such as -1
            // stays below every position rather than wrapping.
            CrvSearchStep<decltype(size)::value>(search, update_watch, [target](const SearchRegion &r, uint32_t k) {
                return CrvCompareHolds<decltype(cmp)::value>(int64_t{r.first + k}, target);
            });
        });
    });
}

bool CrvCheatCandidateSet(const CheatSearchState &search, uint32_t position)
{
    // Positions at or past kCheatSearchPositions read as not set instead of indexing past the bit
    // array.
    return position < kCheatSearchPositions && CrvIsCandidate(search, position);
}
