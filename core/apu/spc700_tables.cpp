// The SPC700 opcode table, as a 16x16 grid (row = high nibble), and the
// number of passes of each stepped opcode.
#include "apu/spc700_internal.h"
#include "apu/spc700_ops_alu.h"
#include "apu/spc700_ops_bit.h"
#include "apu/spc700_ops_flow.h"
#include "apu/spc700_ops_move.h"
#include "apu/spc700_ops_rmw.h"
#include "apu/spc700_ops_word.h"

using namespace smpops;

// clang-format off
const SMPOpHandler CrvSMPOpcodeTable[256] = {
    // $00-$0F
    Nop, Tcall<0>, SetBit<0, true>, BranchBit<0, true>,
    AluA<Or, Dp>, AluA<Or, Abs>, AluA<Or, IndX>, AluA<Or, DpXInd>,
    AluA<Or, Imm>, AluDpDp<Or>, CarryBit<LogicOr, false>, RmwDp<Asl>,
    RmwAbs<Asl>, PushPSW, TestAndSet<true>, Brk,
    // $10-$1F
    Branch<&SMPState::N, 0>, Tcall<1>, SetBit<0, false>, BranchBit<0, false>,
    AluA<Or, DpX>, AluA<Or, AbsX>, AluA<Or, AbsY>, AluA<Or, DpIndY>,
    AluDpImm<Or>, AluIndXIndY<Or>, StepWord<-1>, RmwDpX<Asl>,
    RmwReg<Asl, &SMPState::A>, RmwReg<Dec, &SMPState::X>, CmpReg<&SMPState::X, Abs>, JmpIndexedIndirect,
    // $20-$2F
    SetFlag<&SMPState::P, 0, 1>, Tcall<2>, SetBit<1, true>, BranchBit<1, true>,
    AluA<And, Dp>, AluA<And, Abs>, AluA<And, IndX>, AluA<And, DpXInd>,
    AluA<And, Imm>, AluDpDp<And>, CarryBit<LogicOr, true>, RmwDp<Rol>,
    RmwAbs<Rol>, Push<&SMPState::A>, Cbne<false>, Bra,
    // $30-$3F
    Branch<&SMPState::N, 1>, Tcall<3>, SetBit<1, false>, BranchBit<1, false>,
    AluA<And, DpX>, AluA<And, AbsX>, AluA<And, AbsY>, AluA<And, DpIndY>,
    AluDpImm<And>, AluIndXIndY<And>, StepWord<1>, RmwDpX<Rol>,
    RmwReg<Rol, &SMPState::A>, RmwReg<Inc, &SMPState::X>, CmpReg<&SMPState::X, Dp>, Call,
    // $40-$4F
    SetFlag<&SMPState::P, 1, 1>, Tcall<4>, SetBit<2, true>, BranchBit<2, true>,
    AluA<Eor, Dp>, AluA<Eor, Abs>, AluA<Eor, IndX>, AluA<Eor, DpXInd>,
    AluA<Eor, Imm>, AluDpDp<Eor>, CarryBit<LogicAnd, false>, RmwDp<Lsr>,
    RmwAbs<Lsr>, Push<&SMPState::X>, TestAndSet<false>, Pcall,
    // $50-$5F
    Branch<&SMPState::V, 0>, Tcall<5>, SetBit<2, false>, BranchBit<2, false>,
    AluA<Eor, DpX>, AluA<Eor, AbsX>, AluA<Eor, AbsY>, AluA<Eor, DpIndY>,
    AluDpImm<Eor>, AluIndXIndY<Eor>, Cmpw, RmwDpX<Lsr>,
    RmwReg<Lsr, &SMPState::A>, MoveReg<&SMPState::X, &SMPState::A, true>, CmpReg<&SMPState::Y, Abs>, JmpAbs,
    // $60-$6F
    SetFlag<&SMPState::C, 0, 1>, Tcall<6>, SetBit<3, true>, BranchBit<3, true>,
    AluA<Cmp, Dp>, AluA<Cmp, Abs>, AluA<Cmp, IndX>, AluA<Cmp, DpXInd>,
    AluA<Cmp, Imm>, AluDpDp<Cmp>, CarryBit<LogicAnd, true>, RmwDp<Ror>,
    RmwAbs<Ror>, Push<&SMPState::Y>, DbnzDp, Ret,
    // $70-$7F
    Branch<&SMPState::V, 1>, Tcall<7>, SetBit<3, false>, BranchBit<3, false>,
    AluA<Cmp, DpX>, AluA<Cmp, AbsX>, AluA<Cmp, AbsY>, AluA<Cmp, DpIndY>,
    AluDpImm<Cmp>, AluIndXIndY<Cmp>, Addw, RmwDpX<Ror>,
    RmwReg<Ror, &SMPState::A>, MoveReg<&SMPState::A, &SMPState::X, true>, CmpYDp, Reti,
    // $80-$8F
    SetFlag<&SMPState::C, 1, 1>, Tcall<8>, SetBit<4, true>, BranchBit<4, true>,
    AluA<Adc, Dp>, AluA<Adc, Abs>, AluA<Adc, IndX>, AluA<Adc, DpXInd>,
    AluA<Adc, Imm>, AluDpDp<Adc>, CarryBit<LogicEor, false>, RmwDp<Dec>,
    RmwAbs<Dec>, LoadImm<&SMPState::Y>, PopPSW, MoveDpImm,
    // $90-$9F
    Branch<&SMPState::C, 0>, Tcall<9>, SetBit<4, false>, BranchBit<4, false>,
    AluA<Adc, DpX>, AluA<Adc, AbsX>, AluA<Adc, AbsY>, AluA<Adc, DpIndY>,
    AluDpImm<Adc>, AluIndXIndY<Adc>, Subw, RmwDpX<Dec>,
    RmwReg<Dec, &SMPState::A>, MoveReg<&SMPState::X, &SMPState::SP, true>, Div, Xcn,
    // $A0-$AF
    SetFlag<&SMPState::I, 1, 2>, Tcall<10>, SetBit<5, true>, BranchBit<5, true>,
    AluA<Sbc, Dp>, AluA<Sbc, Abs>, AluA<Sbc, IndX>, AluA<Sbc, DpXInd>,
    AluA<Sbc, Imm>, AluDpDp<Sbc>, Mov1ToCarry, RmwDp<Inc>,
    RmwAbs<Inc>, CmpReg<&SMPState::Y, Imm>, Pop<&SMPState::A>, StoreIndXInc,
    // $B0-$BF
    Branch<&SMPState::C, 1>, Tcall<11>, SetBit<5, false>, BranchBit<5, false>,
    AluA<Sbc, DpX>, AluA<Sbc, AbsX>, AluA<Sbc, AbsY>, AluA<Sbc, DpIndY>,
    AluDpImm<Sbc>, AluIndXIndY<Sbc>, MovwLoad, RmwDpX<Inc>,
    RmwReg<Inc, &SMPState::A>, MoveReg<&SMPState::SP, &SMPState::X, false>, Das, LoadIndXInc,
    // $C0-$CF
    SetFlag<&SMPState::I, 0, 2>, Tcall<12>, SetBit<6, true>, BranchBit<6, true>,
    StoreDp<&SMPState::A>, StoreAbs<&SMPState::A>, StoreIndX, StoreIndirect<true>,
    CmpReg<&SMPState::X, Imm>, StoreAbs<&SMPState::X>, Mov1FromCarry, StoreDp<&SMPState::Y>,
    StoreAbs<&SMPState::Y>, LoadImm<&SMPState::X>, Pop<&SMPState::X>, Mul,
    // $D0-$DF
    Branch<&SMPState::Z, 0>, Tcall<13>, SetBit<6, false>, BranchBit<6, false>,
    StoreDpIndexed<&SMPState::A, &SMPState::X>, StoreAbsIndexed<&SMPState::X>, StoreAbsIndexed<&SMPState::Y>, StoreIndirect<false>,
    StoreDp<&SMPState::X>, StoreDpIndexed<&SMPState::X, &SMPState::Y>, MovwStore, StoreDpIndexed<&SMPState::Y, &SMPState::X>,
    RmwReg<Dec, &SMPState::Y>, MoveReg<&SMPState::A, &SMPState::Y, true>, Cbne<true>, Daa,
    // $E0-$EF
    Clrv, Tcall<14>, SetBit<7, true>, BranchBit<7, true>,
    LoadDp<&SMPState::A>, LoadAbsA, LoadIndX, LoadIndirect<true>,
    LoadImm<&SMPState::A>, LoadAbs<&SMPState::X>, Not1, LoadDp<&SMPState::Y>,
    LoadAbs<&SMPState::Y>, Notc, Pop<&SMPState::Y>, Sleep,
    // $F0-$FF
    Branch<&SMPState::Z, 1>, Tcall<15>, SetBit<7, false>, BranchBit<7, false>,
    LoadDpIndexed<&SMPState::A, &SMPState::X>, LoadAbsIndexed<&SMPState::X>, LoadAbsIndexed<&SMPState::Y>, LoadIndirect<false>,
    LoadDp<&SMPState::X>, LoadDpIndexed<&SMPState::X, &SMPState::Y>, MoveDpDp, LoadDpIndexed<&SMPState::Y, &SMPState::X>,
    RmwReg<Inc, &SMPState::Y>, MoveReg<&SMPState::Y, &SMPState::A, true>, DbnzY, Sleep,
};

// CrvCheckSMPState uses this table to judge a saved instruction step. A saved step of 0 is
// accepted for every opcode; any other step must be below the opcode's entry here. So an opcode
// with 0 accepts only step 0, and one with 3 accepts steps 0, 1 and 2 but refuses 3. The table is
// indexed directly by the opcode byte, with the same 16-per-row layout as the handler table above.
const uint8_t CrvSMPPassCount[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // $00
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // $10
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // $20
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // $30
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // $40
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // $50
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // $60
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0,  // $70
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3,  // $80
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // $90
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2,  // $A0
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 2,  // $B0
    0, 0, 0, 0, 3, 4, 3, 5, 0, 4, 3, 3, 4, 0, 0, 0,  // $C0
    0, 0, 0, 0, 3, 3, 3, 5, 3, 3, 4, 3, 0, 0, 0, 0,  // $D0
    0, 0, 0, 0, 2, 3, 2, 4, 0, 2, 0, 2, 2, 0, 0, 0,  // $E0
    0, 0, 0, 0, 2, 2, 2, 4, 2, 2, 4, 2, 0, 0, 0, 0,  // $F0
};
// clang-format on
