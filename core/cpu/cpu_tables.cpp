// The main CPU's six dispatch tables and four length tables.
#include "cpu/cpu_tables.h"

#include "cpu/cpu_opcode_table.h"

namespace {

// This names the compile-time handler table of the main CPU for one flavour.
template <class F>
constexpr const auto &MainTable = CrvOpcodeTableBuilder<CrvMainCPU, F>::kTable;

// There is one length table for each M and X combination; emulation mode uses the M1X1 lengths.
constexpr auto kLengthsM0X0 = CrvBuildLengthTable(false, false);
constexpr auto kLengthsM0X1 = CrvBuildLengthTable(false, true);
constexpr auto kLengthsM1X0 = CrvBuildLengthTable(true, false);
constexpr auto kLengthsM1X1 = CrvBuildLengthTable(true, true);

// Every length must be between 1 and kLongestInstruction, and the static_assert below stops the
// build if any table breaks this rule.
constexpr bool WithinLongest(const std::array<uint8_t, 256> &lengths)
{
    for (uint8_t l : lengths)
        if (l < 1 || l > kLongestInstruction)
            return false;
    return true;
}
static_assert(WithinLongest(kLengthsM0X0) && WithinLongest(kLengthsM0X1) && WithinLongest(kLengthsM1X0) &&
              WithinLongest(kLengthsM1X1));

}  // namespace

// The C arrays the rest of the core sees, copied element by element from
// the tables built at compile time.
#define CRV_ROW(t, r)                                                                                           \
    t[r + 0x0], t[r + 0x1], t[r + 0x2], t[r + 0x3], t[r + 0x4], t[r + 0x5], t[r + 0x6], t[r + 0x7], t[r + 0x8], \
        t[r + 0x9], t[r + 0xA], t[r + 0xB], t[r + 0xC], t[r + 0xD], t[r + 0xE], t[r + 0xF]
// CRV_ALL expands to all 256 indices in order, 16 rows of 16, so the plain arrays get constant
// initializers taken from the std::array tables.
#define CRV_ALL(t)                                                                                                  \
    CRV_ROW(t, 0x00), CRV_ROW(t, 0x10), CRV_ROW(t, 0x20), CRV_ROW(t, 0x30), CRV_ROW(t, 0x40), CRV_ROW(t, 0x50),     \
        CRV_ROW(t, 0x60), CRV_ROW(t, 0x70), CRV_ROW(t, 0x80), CRV_ROW(t, 0x90), CRV_ROW(t, 0xA0), CRV_ROW(t, 0xB0), \
        CRV_ROW(t, 0xC0), CRV_ROW(t, 0xD0), CRV_ROW(t, 0xE0), CRV_ROW(t, 0xF0)

// Each handler array copies its flavour's table, and the order of its entries matches the opcode
// values.
const CrvOpcodeHandler OpcodesE1[256] = {CRV_ALL(MainTable<FlavourE1>)};
const CrvOpcodeHandler OpcodesM1X1[256] = {CRV_ALL(MainTable<FlavourM1X1>)};
const CrvOpcodeHandler OpcodesM1X0[256] = {CRV_ALL(MainTable<FlavourM1X0>)};
const CrvOpcodeHandler OpcodesM0X0[256] = {CRV_ALL(MainTable<FlavourM0X0>)};
const CrvOpcodeHandler OpcodesM0X1[256] = {CRV_ALL(MainTable<FlavourM0X1>)};
const CrvOpcodeHandler OpcodesSlow[256] = {CRV_ALL(MainTable<FlavourSlow>)};

// The length arrays are indexed by opcode, just as the handler arrays are.
const uint8_t OpLengthsM0X0[256] = {CRV_ALL(kLengthsM0X0)};
const uint8_t OpLengthsM0X1[256] = {CRV_ALL(kLengthsM0X1)};
const uint8_t OpLengthsM1X0[256] = {CRV_ALL(kLengthsM1X0)};
const uint8_t OpLengthsM1X1[256] = {CRV_ALL(kLengthsM1X1)};

#undef CRV_ALL
#undef CRV_ROW
