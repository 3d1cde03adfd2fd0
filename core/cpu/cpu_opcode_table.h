// Builds a 256-entry dispatch table for a processor context C and a table
// flavour F at compile time. The main CPU instantiates it six times; another
// processor with this instruction set instantiates it with its own context.
#pragma once
#include <array>

#include "cpu/cpu_ops_arith.h"
#include "cpu/cpu_ops_control.h"
#include "cpu/cpu_ops_load.h"
#include "cpu/cpu_ops_logic.h"
#include "cpu/cpu_ops_rmw.h"
#include "cpu/cpu_ops_stack.h"

// Instantiated once per pair of context C and flavour F. kTable holds the finished table, and the
// static_assert at the end rejects any instantiation that leaves a slot without a handler, so a
// gap is caught when the code is built rather than when it runs.
template <class C, class F>
struct CrvOpcodeTableBuilder {
    using Table = std::array<CrvOpcodeHandler, 256>;

    template <class I>
    static constexpr CrvOpcodeHandler H = CrvEntry<C, F, I>();

    // The eight accumulator instructions share one layout of fifteen modes
    // around a base opcode (ORA $00, AND $20, ... SBC $E0).
    template <template <class> class Shell>
    static constexpr void PlaceAccumulatorModes(Table &t, int base)
    {
        // Each offset is added to the base. With base 0x20 (AND), this first slot is 0x21 and the
        // last is 0x3F. Offset 0x09, the immediate slot, is not set here; PlaceReadOp fills it for
        // the read operations and leaves it empty for the store group.
        t[base + 0x01] = H<Shell<ModeDirectIndexedIndirect>>;
        t[base + 0x03] = H<Shell<ModeStackRelative>>;
        t[base + 0x05] = H<Shell<ModeDirect>>;
        t[base + 0x07] = H<Shell<ModeDirectIndirectLong>>;
        t[base + 0x0D] = H<Shell<ModeAbsolute>>;
        t[base + 0x0F] = H<Shell<ModeAbsoluteLong>>;
        t[base + 0x11] = H<Shell<ModeDirectIndirectIndexed>>;
        t[base + 0x12] = H<Shell<ModeDirectIndirect>>;
        t[base + 0x13] = H<Shell<ModeStackRelativeIndirectIndexed>>;
        t[base + 0x15] = H<Shell<ModeDirectX>>;
        t[base + 0x17] = H<Shell<ModeDirectIndirectLongY>>;
        t[base + 0x19] = H<Shell<ModeAbsoluteY>>;
        t[base + 0x1D] = H<Shell<ModeAbsoluteX>>;
        t[base + 0x1F] = H<Shell<ModeAbsoluteLongX>>;
    }

    // Adapts the two-parameter InsnRead to the one-parameter Shell that PlaceAccumulatorModes
    // expects. Op is fixed and Mode stays open, so one layout serves every read operation.
    template <class Op>
    struct ReadWith {
        template <class Mode>
        using Shell = InsnRead<Mode, Op>;
    };
    // The same adaptation for stores: the mode stays open and the source is always A.
    template <class Mode>
    using StoreA = InsnStore<Mode, SrcA>;

    template <class Op>
    static constexpr void PlaceReadOp(Table &t, int base)
    {
        // Places the fourteen memory modes first, then the immediate form at base+0x09, for
        // example 0x69 for ADC and 0xE9 for SBC.
        PlaceAccumulatorModes<ReadWith<Op>::template Shell>(t, base);
        t[base + 0x09] = H<InsnImmediate<Op>>;
    }

    // The shifts, rotates and steps in their four memory modes.
    template <class Op>
    static constexpr void PlaceModifyOp(Table &t, int dp, int abs, int dpx, int absx)
    {
        // The four opcodes are passed in per operation instead of being derived from a base. For
        // example, ASL uses 0x06, 0x0E, 0x16 and 0x1E, and DEC uses 0xC6, 0xCE, 0xD6 and 0xDE.
        t[dp] = H<InsnModify<ModeDirect, Op>>;
        t[abs] = H<InsnModify<ModeAbsolute, Op>>;
        t[dpx] = H<InsnModify<ModeDirectX, Op>>;
        t[absx] = H<InsnModify<ModeAbsoluteX, Op>>;
    }

    static constexpr Table Build()
    {
        // Value-initialized, so any slot that nothing below assigns stays false when tested, which
        // is what Complete looks for.
        Table t{};
        // The regular groups go in first. None of the row-by-row assignments after them lands on a
        // slot a group has already set, so the order of the two blocks does not change the result.
        PlaceReadOp<OpORA>(t, 0x00);
        PlaceReadOp<OpAND>(t, 0x20);
        PlaceReadOp<OpEOR>(t, 0x40);
        PlaceReadOp<OpADC>(t, 0x60);
        // The store group has no immediate form, so only the memory modes are placed at base 0x80.
        // Slot 0x89 is given to OpBITImmediate later.
        PlaceAccumulatorModes<StoreA>(t, 0x80);
        PlaceReadOp<OpLDA>(t, 0xA0);
        PlaceReadOp<OpCMP>(t, 0xC0);
        PlaceReadOp<OpSBC>(t, 0xE0);

        // Row by row, what the layout above leaves.
        t[0x00] = H<InsnBRK>;
        t[0x02] = H<InsnCOP>;
        t[0x04] = H<InsnModify<ModeDirect, OpTSB>>;
        t[0x08] = H<InsnPHP>;
        t[0x0A] = H<InsnModifyA<OpASL>>;
        t[0x0B] = H<InsnPHD>;
        t[0x0C] = H<InsnModify<ModeAbsolute, OpTSB>>;
        PlaceModifyOp<OpASL>(t, 0x06, 0x0E, 0x16, 0x1E);

        t[0x10] = H<InsnBranch<CondPL>>;
        t[0x14] = H<InsnModify<ModeDirect, OpTRB>>;
        t[0x18] = H<InsnFlag<ClearCarry>>;
        t[0x1A] = H<InsnModifyA<OpINC>>;
        t[0x1B] = H<InsnTransferToS<RegA>>;
        t[0x1C] = H<InsnModify<ModeAbsolute, OpTRB>>;

        t[0x20] = H<InsnJSRAbsolute>;
        t[0x22] = H<InsnJSL>;
        t[0x24] = H<InsnRead<ModeDirect, OpBIT>>;
        t[0x28] = H<InsnPLP>;
        t[0x2A] = H<InsnModifyA<OpROL>>;
        t[0x2B] = H<InsnPLD>;
        t[0x2C] = H<InsnRead<ModeAbsolute, OpBIT>>;
        PlaceModifyOp<OpROL>(t, 0x26, 0x2E, 0x36, 0x3E);

        t[0x30] = H<InsnBranch<CondMI>>;
        t[0x34] = H<InsnRead<ModeDirectX, OpBIT>>;
        t[0x38] = H<InsnFlag<SetCarry>>;
        t[0x3A] = H<InsnModifyA<OpDEC>>;
        // Transfers given width 0 copy all sixteen bits in every flavour. Those given DepM or DepX
        // copy eight or sixteen bits according to the M or X width of F.
        t[0x3B] = H<InsnTransfer<RegS, RegA, 0>>;
        t[0x3C] = H<InsnRead<ModeAbsoluteX, OpBIT>>;

        t[0x40] = H<InsnRTI>;
        t[0x42] = H<InsnWDM>;
        t[0x44] = H<InsnMVP>;
        t[0x48] = H<InsnPushRegister<RegA>>;
        t[0x4A] = H<InsnModifyA<OpLSR>>;
        // 0x4B and 0x8B share InsnPushBank and are told apart only by its bool argument.
        t[0x4B] = H<InsnPushBank<true>>;
        t[0x4C] = H<InsnJMPAbsolute>;
        PlaceModifyOp<OpLSR>(t, 0x46, 0x4E, 0x56, 0x5E);

        t[0x50] = H<InsnBranch<CondVC>>;
        t[0x54] = H<InsnMVN>;
        t[0x58] = H<InsnFlag<ClearIRQ>>;
        t[0x5A] = H<InsnPushRegister<RegY>>;
        t[0x5B] = H<InsnTransfer<RegA, RegD, 0>>;
        t[0x5C] = H<InsnJMLLong>;

        t[0x60] = H<InsnRTS>;
        t[0x62] = H<InsnPER>;
        // SrcZero writes 0 at the M width. It appears here and at 0x74, 0x9C and 0x9E.
        t[0x64] = H<InsnStore<ModeDirect, SrcZero>>;
        t[0x68] = H<InsnPullRegister<RegA>>;
        t[0x6A] = H<InsnModifyA<OpROR>>;
        t[0x6B] = H<InsnRTL>;
        t[0x6C] = H<InsnJMPIndirect>;
        PlaceModifyOp<OpROR>(t, 0x66, 0x6E, 0x76, 0x7E);

        t[0x70] = H<InsnBranch<CondVS>>;
        t[0x74] = H<InsnStore<ModeDirectX, SrcZero>>;
        t[0x78] = H<InsnFlag<SetIRQ>>;
        t[0x7A] = H<InsnPullRegister<RegY>>;
        t[0x7B] = H<InsnTransfer<RegD, RegA, 0>>;
        t[0x7C] = H<InsnJMPIndexedIndirect>;

        // The branch whose condition always holds. It still runs through the same offset read and
        // cycle accounting as the conditional branches.
        t[0x80] = H<InsnBranch<CondAlways>>;
        t[0x82] = H<InsnBRL>;
        t[0x84] = H<InsnStore<ModeDirect, SrcY>>;
        t[0x86] = H<InsnStore<ModeDirect, SrcX>>;
        t[0x88] = H<InsnIndexStep<RegY, -1>>;
        // Immediate BIT uses its own operation, OpBITImmediate, separate from the OpBIT used by
        // the memory forms at 0x24, 0x2C, 0x34 and 0x3C.
        t[0x89] = H<InsnImmediate<OpBITImmediate>>;
        t[0x8A] = H<InsnTransfer<RegX, RegA, DepM>>;
        t[0x8B] = H<InsnPushBank<false>>;
        t[0x8C] = H<InsnStore<ModeAbsolute, SrcY>>;
        t[0x8E] = H<InsnStore<ModeAbsolute, SrcX>>;

        t[0x90] = H<InsnBranch<CondCC>>;
        t[0x94] = H<InsnStore<ModeDirectX, SrcY>>;
        t[0x96] = H<InsnStore<ModeDirectY, SrcX>>;
        t[0x98] = H<InsnTransfer<RegY, RegA, DepM>>;
        t[0x9A] = H<InsnTransferToS<RegX>>;
        t[0x9B] = H<InsnTransfer<RegX, RegY, DepX>>;
        t[0x9C] = H<InsnStore<ModeAbsolute, SrcZero>>;
        t[0x9E] = H<InsnStore<ModeAbsoluteX, SrcZero>>;

        // The index immediates take their width from X through the operation's kWidth. This
        // matches the length table, where 0xA0, 0xA2, 0xC0 and 0xE0 become three bytes when x8 is
        // false.
        t[0xA0] = H<InsnImmediate<OpLDY>>;
        t[0xA2] = H<InsnImmediate<OpLDX>>;
        t[0xA4] = H<InsnRead<ModeDirect, OpLDY>>;
        t[0xA6] = H<InsnRead<ModeDirect, OpLDX>>;
        t[0xA8] = H<InsnTransfer<RegA, RegY, DepX>>;
        t[0xAA] = H<InsnTransfer<RegA, RegX, DepX>>;
        t[0xAB] = H<InsnPLB>;
        t[0xAC] = H<InsnRead<ModeAbsolute, OpLDY>>;
        t[0xAE] = H<InsnRead<ModeAbsolute, OpLDX>>;

        t[0xB0] = H<InsnBranch<CondCS>>;
        t[0xB4] = H<InsnRead<ModeDirectX, OpLDY>>;
        t[0xB6] = H<InsnRead<ModeDirectY, OpLDX>>;
        t[0xB8] = H<InsnFlag<ClearOverflow>>;
        t[0xBA] = H<InsnTransfer<RegS, RegX, DepX>>;
        t[0xBB] = H<InsnTransfer<RegY, RegX, DepX>>;
        t[0xBC] = H<InsnRead<ModeAbsoluteX, OpLDY>>;
        t[0xBE] = H<InsnRead<ModeAbsoluteY, OpLDX>>;

        t[0xC0] = H<InsnImmediate<OpCPY>>;
        t[0xC2] = H<InsnREP>;
        t[0xC4] = H<InsnRead<ModeDirect, OpCPY>>;
        t[0xC8] = H<InsnIndexStep<RegY, 1>>;
        t[0xCA] = H<InsnIndexStep<RegX, -1>>;
        t[0xCB] = H<InsnWAI>;
        t[0xCC] = H<InsnRead<ModeAbsolute, OpCPY>>;
        PlaceModifyOp<OpDEC>(t, 0xC6, 0xCE, 0xD6, 0xDE);

        t[0xD0] = H<InsnBranch<CondNE>>;
        t[0xD4] = H<InsnPEI>;
        t[0xD8] = H<InsnFlag<ClearDecimal>>;
        t[0xDA] = H<InsnPushRegister<RegX>>;
        t[0xDB] = H<InsnSTP>;
        t[0xDC] = H<InsnJMLIndirectLong>;

        t[0xE0] = H<InsnImmediate<OpCPX>>;
        t[0xE2] = H<InsnSEP>;
        t[0xE4] = H<InsnRead<ModeDirect, OpCPX>>;
        t[0xE8] = H<InsnIndexStep<RegX, 1>>;
        t[0xEA] = H<InsnNOP>;
        t[0xEB] = H<InsnXBA>;
        t[0xEC] = H<InsnRead<ModeAbsolute, OpCPX>>;
        PlaceModifyOp<OpINC>(t, 0xE6, 0xEE, 0xF6, 0xFE);

        t[0xF0] = H<InsnBranch<CondEQ>>;
        t[0xF4] = H<InsnPEA>;
        t[0xF8] = H<InsnFlag<SetDecimal>>;
        t[0xFA] = H<InsnPullRegister<RegX>>;
        t[0xFB] = H<InsnXCE>;
        t[0xFC] = H<InsnJSRIndexedIndirect>;
        return t;
    }

    // Runs at compile time over all 256 entries. The first empty entry returns false, which makes
    // the static_assert below fail the build.
    static constexpr bool Complete(const Table &t)
    {
        for (CrvOpcodeHandler h : t)
            if (!h)
                return false;
        return true;
    }

    // Built once per instantiation as a constant, so dispatch indexes a finished table by opcode
    // with no setup at run time.
    static constexpr Table kTable = Build();
    // Ties Build to Complete. Adding an opcode group that leaves a hole, or removing an
    // assignment, stops compilation for every C and F pair.
    static_assert(Complete(kTable), "every opcode needs a handler");
};

// Length in bytes of each instruction with the given register widths.
constexpr std::array<uint8_t, 256> CrvBuildLengthTable(bool m8, bool x8)
{
    // Row-major 16x16, for M = 1 and X = 1.
    constexpr uint8_t kBase[256] = {
        2, 2, 2, 2, 2, 2, 2, 2, 1, 2, 1, 1, 3, 3, 3, 4,  // 0x
        2, 2, 2, 2, 2, 2, 2, 2, 1, 3, 1, 1, 3, 3, 3, 4,  // 1x
        3, 2, 4, 2, 2, 2, 2, 2, 1, 2, 1, 1, 3, 3, 3, 4,  // 2x
        2, 2, 2, 2, 2, 2, 2, 2, 1, 3, 1, 1, 3, 3, 3, 4,  // 3x
        1, 2, 2, 2, 3, 2, 2, 2, 1, 2, 1, 1, 3, 3, 3, 4,  // 4x
        2, 2, 2, 2, 3, 2, 2, 2, 1, 3, 1, 1, 4, 3, 3, 4,  // 5x
        1, 2, 3, 2, 2, 2, 2, 2, 1, 2, 1, 1, 3, 3, 3, 4,  // 6x
        2, 2, 2, 2, 2, 2, 2, 2, 1, 3, 1, 1, 3, 3, 3, 4,  // 7x
        2, 2, 3, 2, 2, 2, 2, 2, 1, 2, 1, 1, 3, 3, 3, 4,  // 8x
        2, 2, 2, 2, 2, 2, 2, 2, 1, 3, 1, 1, 3, 3, 3, 4,  // 9x
        2, 2, 2, 2, 2, 2, 2, 2, 1, 2, 1, 1, 3, 3, 3, 4,  // Ax
        2, 2, 2, 2, 2, 2, 2, 2, 1, 3, 1, 1, 3, 3, 3, 4,  // Bx
        2, 2, 2, 2, 2, 2, 2, 2, 1, 2, 1, 1, 3, 3, 3, 4,  // Cx
        2, 2, 2, 2, 2, 2, 2, 2, 1, 3, 1, 1, 3, 3, 3, 4,  // Dx
        2, 2, 2, 2, 2, 2, 2, 2, 1, 2, 1, 1, 3, 3, 3, 4,  // Ex
        2, 2, 2, 2, 3, 2, 2, 2, 1, 3, 1, 1, 3, 3, 3, 4,  // Fx
    };
    // Copies the base lengths first. The two loops below then raise only the immediates whose
    // operand size follows a register width.
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; i++)
        t[i] = kBase[i];
    // With a 16-bit accumulator, the eight accumulator immediates (0x89 included) take a two-byte
    // operand. For example, 0xA9 becomes 3 bytes when m8 is false.
    if (!m8)
        for (int op : {0x09, 0x29, 0x49, 0x69, 0x89, 0xA9, 0xC9, 0xE9})
            t[op] = 3;
    // With 16-bit index registers, the LDY, LDX, CPY and CPX immediates become 3 bytes. m8 and x8
    // are applied independently, so all four combinations are possible.
    if (!x8)
        for (int op : {0xA0, 0xA2, 0xC0, 0xE0})
            t[op] = 3;
    return t;
}
