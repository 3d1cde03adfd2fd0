// The SPC7110's snapshot block "S71": the registers, the decompressor's
// ring and contexts and the RTC-4513 protocol state, 219 bytes big-endian.
// The coder's registers are not in it; a decompression restored mid-way
// goes on from the ring and contexts.
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "bridge/core_settings.h"
#include "chips/rtc_clock.h"
#include "chips/spc7110.h"
#include "memory/byte_order.h"
#include "services/snapshot.h"

namespace {

// Older snapshots carry no S71 block: its size is 0, the check passes, and the load does nothing.
constexpr int kFirstVersion = 6;
// The row count of kEvolution; a context index at or beyond it would index past the table.
constexpr uint32_t kEvolutionRows = 53;

// Walks the fields in block order, packing them (Save) or unpacking them.
template <bool Save>
struct FieldWalker {
    // The cursor advances by each field's width in both directions, so save and load walk
    // identical offsets.
    std::conditional_t<Save, uint8_t *, const uint8_t *> data;

    void u8(uint8_t &v)
    {
        if constexpr (Save)
            *data = v;
        else
            v = *data;
        data++;
    }
    // Four bytes, most significant first.
    void u32(uint32_t &v)
    {
        if constexpr (Save)
            CrvStoreBE32(data, v);
        else
            v = CrvLoadBE32(data);
        data += 4;
    }
};

// One field list serves both save and load, so the layout cannot drift between them. It totals 44
// registers, 12 bytes of offsets, 3 clock registers, 20 bytes of state words, a 64-byte ring, 12
// bytes of positions and 64 bytes of contexts: 219 bytes.
template <typename Walker>
void WalkFields(SPC7110Chip &c, Walker &w)
{
    for (uint8_t *r :
         {&c.r4801, &c.r4802, &c.r4803, &c.r4804,       &c.r4805,       &c.r4806, &c.r4807, &c.r4808, &c.r4809,
          &c.r480a, &c.r480b, &c.r480c, &c.r4811,       &c.r4812,       &c.r4813, &c.r4814, &c.r4815, &c.r4816,
          &c.r4817, &c.r4818, &c.r481x, &c.r4814_latch, &c.r4815_latch, &c.r4820, &c.r4821, &c.r4822, &c.r4823,
          &c.r4824, &c.r4825, &c.r4826, &c.r4827,       &c.r4828,       &c.r4829, &c.r482a, &c.r482b, &c.r482c,
          &c.r482d, &c.r482e, &c.r482f, &c.r4830,       &c.r4831,       &c.r4832, &c.r4833, &c.r4834})
        w.u8(*r);
    w.u32(c.dx_offset);
    w.u32(c.ex_offset);
    w.u32(c.fx_offset);
    w.u8(c.r4840);
    w.u8(c.r4841);
    w.u8(c.r4842);
    SPC7110Decompressor &d = c.decomp;
    for (uint32_t *v : {&c.rtc_state, &c.rtc_mode, &c.rtc_index, &d.decomp_mode, &d.decomp_offset})
        w.u32(*v);
    for (uint8_t &b : d.decomp_buffer)
        w.u8(b);
    w.u32(d.decomp_buffer_rdoffset);
    w.u32(d.decomp_buffer_wroffset);
    w.u32(d.decomp_buffer_length);
    for (SPC7110Decompressor::Context &x : d.context) {
        w.u8(x.index);
        w.u8(x.invert);
    }
}

// The write position must equal read + length modulo 64; read 60 with length 10 needs write 6.
// Besides the ring, the contexts and the clock state are checked; the other registers and the mode
// are not.
const char *FindFault(const SPC7110Chip &c)
{
    const SPC7110Decompressor &d = c.decomp;
    if (d.decomp_buffer_rdoffset > 63 || d.decomp_buffer_wroffset > 63 || d.decomp_buffer_length > 64)
        return "the SPC7110 ring positions are out of range";
    if (((d.decomp_buffer_rdoffset + d.decomp_buffer_length) & 63) != d.decomp_buffer_wroffset)
        return "the SPC7110 ring positions do not agree";
    for (const SPC7110Decompressor::Context &x : d.context)
        if (x.index >= kEvolutionRows || x.invert > 1)
            return "an SPC7110 decompressor context is out of range";
    if (c.rtc_state > 3 || c.rtc_index > 15)
        return "the RTC-4513 state is out of range";
    return nullptr;
}

}  // namespace

bool CrvSPC7110BlockPresent() { return CoreSettings.SPC7110 != 0; }

uint32_t CrvSPC7110BlockSize(int version) { return version >= kFirstVersion ? kSPC7110BlockSize : 0; }

void CrvSaveSPC7110Block(uint8_t *data)
{
    FieldWalker<true> w{data};
    WalkFields(SPC7110, w);
}

bool CrvCheckSPC7110Block(const uint8_t *data, uint32_t size, int version, const char **reason)
{
    if (version < kFirstVersion)
        return true;  // no block to apply
    if (size < kSPC7110BlockSize) {
        *reason = "the SPC7110 block is too short";
        return false;
    }
    // The block is decoded into a copy of the live chip, so a rejected block leaves SPC7110
    // unchanged.
    static SPC7110Chip staged;
    staged = SPC7110;
    FieldWalker<false> w{data};
    WalkFields(staged, w);
    const char *fault = FindFault(staged);
    if (fault) {
        *reason = fault;
        return false;
    }
    return true;
}

void CrvLoadSPC7110Block(const uint8_t *data, uint32_t, int version)
{
    if (version < kFirstVersion)
        return;
    FieldWalker<false> w{data};
    WalkFields(SPC7110, w);
    // The latches are forced to 0 or 1.
    SPC7110.r4814_latch = SPC7110.r4814_latch ? 1 : 0;
    SPC7110.r4815_latch = SPC7110.r4815_latch ? 1 : 0;
    CrvRestoreSPC7110AfterLoad();
}

// Writing the slice registers back through writeRegister recomputes the offsets from them,
// replacing the saved offsets.
void CrvRestoreSPC7110AfterLoad()
{
    // The slice offsets derive from their registers; the battery-RAM map
    // from $4830.
    SPC7110.writeRegister(SPC7110.r4831, 0x4831);
    SPC7110.writeRegister(SPC7110.r4832, 0x4832);
    SPC7110.writeRegister(SPC7110.r4833, 0x4833);
    CrvApplySPC7110SRAMSwitch();
    // The clock is updated only on cartridges that have it.
    if (CoreSettings.SPC7110RTC)
        CrvUpdateSPC7110Clock(0);
}

void CrvRegisterSPC7110StateBlocks()
{
    // Registers S71 with its presence, size, save, check and load callbacks, followed by the
    // clock's own block.
    CrvRegisterChipStateBlock({"S71", CrvSPC7110BlockPresent, CrvSPC7110BlockSize, CrvSaveSPC7110Block,
                               CrvCheckSPC7110Block, CrvLoadSPC7110Block});
    CrvRegisterClockStateBlock();
}
