// Reset of the four DSP records and the save-state blocks of DSP-1 ("DP1"),
// DSP-2 ("DP2") and DSP-4 ("DP4"). Each block's field list serves both
// directions; a restored block is checked whole before it replaces the live
// record, so counters and indexes from a file never reach outside the
// chip's buffers.
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "chips/chip_hooks.h"
#include "chips/dsp.h"
#include "services/snapshot.h"

namespace {

// Integers big-endian by their width, byte arrays as they are.
class Writer {
public:
    // Writes through a bare cursor with no length; the caller's block must hold every byte the
    // field list writes, which is kDSP1StateSize, kDSP2StateSize or kDSP4StateSize for the
    // matching list.
    explicit Writer(uint8_t *p) : p_(p) {}
    template <class T>
    void Int(T &v)
    {
        // Converting to unsigned first makes the right shifts well defined for negative values,
        // and i counts down from sizeof(T)-1, so the high byte goes first: an int16 of -2 (0xFFFE)
        // is written as FF then FE.
        auto u = static_cast<std::make_unsigned_t<T>>(v);
        for (size_t i = sizeof(T); i-- > 0;)
            *p_++ = static_cast<uint8_t>(u >> (8 * i));
    }
    void Bytes(uint8_t *a, size_t n)
    {
        std::memcpy(p_, a, n);
        p_ += n;
    }
    size_t Written(const uint8_t *start) const { return static_cast<size_t>(p_ - start); }

private:
    uint8_t *p_;
};

class Reader {
public:
    // Reads with no bound check of its own; Unpack checks that the block is at least the expected
    // size before any field is read.
    explicit Reader(const uint8_t *p) : p_(p) {}
    template <class T>
    void Int(T &v)
    {
        // Bytes are shifted in so the first one read ends up highest: 0x12 0x34 read into a uint16
        // give 0x1234, and FF FE read into an int16 come back as -2 after the cast back to T.
        std::make_unsigned_t<T> u = 0;
        for (size_t i = 0; i < sizeof(T); i++)
            u = static_cast<std::make_unsigned_t<T>>((u << 8) | *p_++);
        v = static_cast<T>(u);
    }
    void Bytes(uint8_t *a, size_t n)
    {
        std::memcpy(a, p_, n);
        p_ += n;
    }

private:
    const uint8_t *p_;
};

// A run of consecutive int16 fields, first to last.
template <class V, class S>
void Int16Run(V &v, S &s, size_t first, size_t last)
{
    // Treats the record's bytes from offset first through offset last, inclusive, as int16 values.
    // memcpy out and back lets one loop serve both directions: a Reader's value is stored back,
    // and a Writer leaves x unchanged.
    auto *base = reinterpret_cast<uint8_t *>(&s);
    for (size_t off = first; off <= last; off += sizeof(int16_t)) {
        int16_t x;
        std::memcpy(&x, base + off, sizeof x);
        v.Int(x);
        std::memcpy(base + off, &x, sizeof x);
    }
}

// The four protocol counters and both kDSPBufferSize arrays, in the same order for all three
// chips, always after each chip's own command fields.
template <class V, class S>
void Header(V &v, S &s)
{
    v.Int(s.in_count);
    v.Int(s.in_index);
    v.Int(s.out_count);
    v.Int(s.out_index);
    v.Bytes(s.parameters, kDSPBufferSize);
    v.Bytes(s.output, kDSPBufferSize);
}

// The order of the calls is the block layout, and the same list is used for saving and loading, so
// any reordering changes the block format in both directions.
template <class V>
void DSP1Fields(V &v, DSP1State &s)
{
    v.Int(s.waiting4command);
    v.Int(s.first_parameter);
    v.Int(s.command);
    Header(v, s);
    Int16Run(v, s, offsetof(DSP1State, CentreX), offsetof(DSP1State, G_Les));
    // Rows are interleaved across the three matrices: A[0][0..2], B[0][0..2], C[0][0..2], then row
    // 1 of each. Looping matrix by matrix would put older blocks' values into the wrong cells.
    for (int r = 0; r < 3; r++)
        for (int16_t(*m)[3][3] : {&s.matrixA, &s.matrixB, &s.matrixC})
            for (int k = 0; k < 3; k++)
                v.Int((*m)[r][k]);
    Int16Run(v, s, offsetof(DSP1State, Op00Multiplicand), offsetof(DSP1State, Op38D));
}
// A distance of 23 int16 steps means 24 fields, CentreX through G_Les inclusive. Adding or
// removing a field in that span breaks the build instead of silently shifting the block.
static_assert(offsetof(DSP1State, G_Les) - offsetof(DSP1State, CentreX) == 23 * 2);
// 151 steps, so 152 int16 fields from Op00Multiplicand through Op38D inclusive.
static_assert(offsetof(DSP1State, Op38D) - offsetof(DSP1State, Op00Multiplicand) == 151 * 2);

template <class V>
void DSP2Fields(V &v, DSP2State &s)
{
    v.Int(s.waiting4command);
    v.Int(s.command);
    Header(v, s);
    v.Int(s.Op05HasLen);
    v.Int(s.Op05Len);
    v.Int(s.Op05Transparent);
    v.Int(s.Op06HasLen);
    v.Int(s.Op06Len);
    v.Int(s.Op09Word1);
    v.Int(s.Op09Word2);
    v.Int(s.Op0DHasLen);
    v.Int(s.Op0DOutLen);
    v.Int(s.Op0DInLen);
}

template <class V>
void DSP4Fields(V &v, DSP4State &s)
{
    v.Int(s.waiting4command);
    v.Int(s.half_command);
    v.Int(s.command);
    Header(v, s);
    v.Int(s.byte);
    v.Int(s.address);
    v.Int(s.Logic);
    // Distance 3*2 below, so four int16 fields from lcv through segments.
    Int16Run(v, s, offsetof(DSP4State, lcv), offsetof(DSP4State, segments));
    v.Int(s.world_x);
    v.Int(s.world_y);
    v.Int(s.world_dx);
    v.Int(s.world_dy);
    v.Int(s.world_ddx);
    v.Int(s.world_ddy);
    v.Int(s.world_xenv);
    v.Int(s.world_yofs);
    // Twenty-two int16 fields from view_x1 through sprite_attr, pinned by the second static_assert
    // below.
    Int16Run(v, s, offsetof(DSP4State, view_x1), offsetof(DSP4State, sprite_attr));
    v.Int(s.sprite_size);
    v.Int(s.sprite_clipy);
    v.Int(s.sprite_count);
    // Interleaved like the DSP-1 matrices: row i of each of the seven 2x2 arrays in turn, then the
    // next row.
    for (int i = 0; i < 2; i++)
        for (int16_t(*a)[2][2] :
             {&s.poly_clipLf, &s.poly_clipRt, &s.poly_ptr, &s.poly_raster, &s.poly_top, &s.poly_bottom, &s.poly_cx})
            for (int k = 0; k < 2; k++)
                v.Int((*a)[i][k]);
    for (int16_t &x : s.poly_start)
        v.Int(x);
    for (int16_t &x : s.poly_plane)
        v.Int(x);
    for (uint16_t &x : s.OAM_attr)
        v.Int(x);
    v.Int(s.OAM_index);
    v.Int(s.OAM_bits);
    v.Int(s.OAM_RowMax);
    for (int16_t &x : s.OAM_Row)
        v.Int(x);
}
static_assert(offsetof(DSP4State, segments) - offsetof(DSP4State, lcv) == 3 * 2);
static_assert(offsetof(DSP4State, sprite_attr) - offsetof(DSP4State, view_x1) == 21 * 2);

// The shared protocol counters: parameters still fit the buffer, the
// results lie within `results` bytes.
const char *CheckCounters(uint32_t in_count, uint32_t in_index, uint32_t out_count, uint32_t out_index,
                          uint32_t results)
{
    // in_index may equal in_count, meaning every parameter has arrived, and in_count may reach the
    // full buffer. Returns null when all is in range, or else a literal message that the caller
    // can keep.
    if (in_count > kDSPBufferSize || in_index > in_count)
        return "the parameter counters are out of range";
    if (out_index > results || out_count > results)
        return "the result counters are out of range";
    return nullptr;
}

const char *Validate(const DSP1State &s)
{
    // A dump of the data ROM runs to 2,048 bytes; other results stay below 512
    // but may follow a dump cut short, which reads through the buffer modulo.
    const char *why = CheckCounters(s.in_count, s.in_index, s.out_count, s.out_index, 2048);
    // CheckCounters already holds out_index at or below 2048, so this subtraction cannot wrap. It
    // keeps out_index + out_count within 2048: for example, out_index 2000 with out_count 100
    // fails because 100 > 48.
    if (!why && s.out_count > 2048 - s.out_index)
        why = "the result counters are out of range";
    return why;
}

const char *Validate(const DSP2State &s)
{
    const char *why = CheckCounters(s.in_count, s.in_index, s.out_count, s.out_index, kDSPBufferSize);
    // The !why guards keep the first reason found; each length must lie in 0..255.
    for (int32_t len : {s.Op05Len, s.Op06Len, s.Op0DInLen, s.Op0DOutLen})
        if (!why && (len < 0 || len > 255))
            why = "a row length is out of range";
    return why;
}

const char *Validate(const DSP4State &s)
{
    const char *why = CheckCounters(s.in_count, s.in_index, s.out_count, s.out_index, kDSPBufferSize);
    // OAM_index may reach 16, one past a 0..15 slot; OAM_bits must stay within 0..15.
    if (!why && (s.OAM_index < 0 || s.OAM_index > 16 || s.OAM_bits < 0 || s.OAM_bits > 15))
        why = "the object-table position is out of range";
    if (!why && s.Logic > 6)
        why = "the command state is out of range";
    return why;
}

// Sizes larger than expected are accepted and their extra bytes ignored. Fields outside the list
// keep whatever into already held, which both callers set to the live record.
template <class S, void (*Fields)(Reader &, S &)>
const char *Unpack(const uint8_t *block, size_t size, size_t expected, S &into)
{
    if (!block || size < expected)
        return "the block is truncated";
    Reader r(block);
    Fields(r, into);
    return Validate(into);
}

// A dry run on a copy: the live record is never touched. reason may be null; on success it
// receives null.
template <class S, void (*Fields)(Reader &, S &)>
bool Check(const uint8_t *block, size_t size, size_t expected, const S &live, const char **reason)
{
    S copy = live;
    const char *why = Unpack<S, Fields>(block, size, expected, copy);
    if (reason)
        *reason = why;
    return why == nullptr;
}

template <class S, void (*Fields)(Reader &, S &)>
bool Load(const uint8_t *block, size_t size, size_t expected, S &live, const char *tag)
{
    // The block is unpacked into a copy and the copy is assigned whole only after Validate passes,
    // so a refused block leaves the live chip exactly as it was and only logs the tag and reason.
    S copy = live;
    if (const char *why = Unpack<S, Fields>(block, size, expected, copy)) {
        CrvLog("%s state refused: %s\n", tag, why);
        return false;
    }
    live = copy;
    return true;
}

template <class S, void (*Fields)(Writer &, S &)>
void Save(uint8_t *block, const S &live)
{
    // The field lists take a non-const record because they are shared with Reader, so saving works
    // on a copy and leaves the live record unmodified.
    S copy = live;
    Writer w(block);
    Fields(w, copy);
}

}  // namespace

// Each record is zeroed and then marked as waiting for a command; DSP-1 also waits for its first
// parameter. DSP-3 is zeroed before CrvResetDSP3 runs, so whatever that call sets is not wiped.
void CrvResetDSP()
{
    std::memset(&DSP1, 0, sizeof DSP1);
    DSP1.waiting4command = 1;
    DSP1.first_parameter = 1;
    std::memset(&DSP2, 0, sizeof DSP2);
    DSP2.waiting4command = 1;
    std::memset(&DSP3, 0, sizeof DSP3);
    CrvResetDSP3();
    std::memset(&DSP4, 0, sizeof DSP4);
    DSP4.waiting4command = 1;
}

// Each chip's Save, Check and Load trio binds its field list to its live record, its expected size
// and its log tag.
void CrvSaveDSP1State(uint8_t *block) { Save<DSP1State, DSP1Fields<Writer>>(block, DSP1); }
bool CrvCheckDSP1State(const uint8_t *block, size_t size, const char **reason)
{
    return Check<DSP1State, DSP1Fields<Reader>>(block, size, kDSP1StateSize, DSP1, reason);
}
bool CrvLoadDSP1State(const uint8_t *block, size_t size)
{
    return Load<DSP1State, DSP1Fields<Reader>>(block, size, kDSP1StateSize, DSP1, "DSP-1");
}

void CrvSaveDSP2State(uint8_t *block) { Save<DSP2State, DSP2Fields<Writer>>(block, DSP2); }
bool CrvCheckDSP2State(const uint8_t *block, size_t size, const char **reason)
{
    return Check<DSP2State, DSP2Fields<Reader>>(block, size, kDSP2StateSize, DSP2, reason);
}
bool CrvLoadDSP2State(const uint8_t *block, size_t size)
{
    return Load<DSP2State, DSP2Fields<Reader>>(block, size, kDSP2StateSize, DSP2, "DSP-2");
}

void CrvSaveDSP4State(uint8_t *block) { Save<DSP4State, DSP4Fields<Writer>>(block, DSP4); }
bool CrvCheckDSP4State(const uint8_t *block, size_t size, const char **reason)
{
    return Check<DSP4State, DSP4Fields<Reader>>(block, size, kDSP4StateSize, DSP4, reason);
}
bool CrvLoadDSP4State(const uint8_t *block, size_t size)
{
    return Load<DSP4State, DSP4Fields<Reader>>(block, size, kDSP4StateSize, DSP4, "DSP-4");
}

namespace {

// Snapshots before version 6 hold no DSP fields: nothing to check or apply.
constexpr int kDSPFieldsDebut = 6;

template <int Number>
bool Present()
{
    // A block is offered only when CoreSettings.DSP names that chip's number; DSP-3 gets no block
    // here.
    return CoreSettings.DSP == Number;
}

template <size_t Size>
uint32_t BlockSize(int version)
{
    // Older snapshots hold a zero-length block.
    return version >= kDSPFieldsDebut ? static_cast<uint32_t>(Size) : 0;
}

template <bool (*CheckBlock)(const uint8_t *, size_t, const char **)>
bool CheckVersioned(const uint8_t *data, uint32_t size, int version, const char **reason)
{
    // An older snapshot always passes, with a null reason, since it holds nothing to check.
    if (version < kDSPFieldsDebut) {
        if (reason)
            *reason = nullptr;
        return true;
    }
    return CheckBlock(data, size, reason);
}

template <bool (*LoadBlock)(const uint8_t *, size_t)>
void LoadVersioned(const uint8_t *data, uint32_t size, int version)
{
    // The bool from LoadBlock goes unused: a refused block has already been logged by Load and has
    // left the live record unchanged.
    if (version >= kDSPFieldsDebut)
        LoadBlock(data, size);
}

}  // namespace

void CrvRegisterDSPStateBlocks()
{
    CrvRegisterChipStateBlock({"DP1", Present<1>, BlockSize<kDSP1StateSize>, CrvSaveDSP1State,
                               CheckVersioned<CrvCheckDSP1State>, LoadVersioned<CrvLoadDSP1State>});
    CrvRegisterChipStateBlock({"DP2", Present<2>, BlockSize<kDSP2StateSize>, CrvSaveDSP2State,
                               CheckVersioned<CrvCheckDSP2State>, LoadVersioned<CrvLoadDSP2State>});
    CrvRegisterChipStateBlock({"DP4", Present<4>, BlockSize<kDSP4StateSize>, CrvSaveDSP4State,
                               CheckVersioned<CrvCheckDSP4State>, LoadVersioned<CrvLoadDSP4State>});
}
