// SPC700 moves. Every form that touches memory beyond its own bytes is
// stepped: its step groups run in separate passes of the run loop, so a
// catch-up can end between them, with the progress kept in scratch words.
#pragma once
#include "apu/spc700_internal.h"

namespace smpops {

using Reg = uint8_t SMPState::*;

// A loaded state's step is checked against its opcode when it is loaded;
// the last group of each instruction also takes any later step, so that no
// pass is ever left without progress.

template <Reg R>
inline void Load(SMPState &s, uint8_t value)
{
    s.*R = value;
    CrvSMPSetNZ(s, value);
}

template <Reg R>
void LoadImm(SMPState &s)
{
    Load<R>(s, CrvSMPFetch(s));
}

// MOV A,dp / X,dp / Y,dp: fetch; fetch dp | read dp.
template <Reg R>
void LoadDp(SMPState &s)
{
    if (s.cycleStep == 0) {
        s.scratch[3] = CrvSMPFetch(s);
        s.cycleStep = 1;
        return;
    }
    s.cycleStep = 0;
    Load<R>(s, CrvSMPRead(s, CrvSMPDirect(s, s.scratch[3])));
}

// MOV A,dp+X / X,dp+Y / Y,dp+X: fetch; fetch dp; idle | read dp+index.
template <Reg R, Reg Index>
void LoadDpIndexed(SMPState &s)
{
    if (s.cycleStep == 0) {
        s.scratch[3] = CrvSMPFetch(s);
        CrvSMPIdle(s, 1);
        s.cycleStep = 1;
        return;
    }
    s.cycleStep = 0;
    Load<R>(s, CrvSMPRead(s, CrvSMPDirect(s, s.scratch[3] + s.*Index)));
}

// MOV A,!abs: fetch; fetch low | fetch high | read.
inline void LoadAbsA(SMPState &s)
{
    switch (s.cycleStep) {
    case 0:
        s.scratch[3] = CrvSMPFetch(s);
        s.cycleStep = 1;
        return;
    case 1:
        s.scratch[3] |= CrvSMPFetch(s) << 8;
        s.cycleStep = 2;
        return;
    default: s.cycleStep = 0; Load<&SMPState::A>(s, CrvSMPRead(s, s.scratch[3]));
    }
}

// MOV X,!abs / Y,!abs: fetch; fetch low; fetch high | read.
template <Reg R>
void LoadAbs(SMPState &s)
{
    if (s.cycleStep == 0) {
        s.scratch[3] = CrvSMPFetchWord(s);
        s.cycleStep = 1;
        return;
    }
    s.cycleStep = 0;
    Load<R>(s, CrvSMPRead(s, s.scratch[3]));
}

// MOV A,!abs+X / A,!abs+Y: fetch; fetch low; fetch high; idle | read.
template <Reg Index>
void LoadAbsIndexed(SMPState &s)
{
    if (s.cycleStep == 0) {
        s.scratch[3] = CrvSMPFetchWord(s);
        CrvSMPIdle(s, 1);
        s.cycleStep = 1;
        return;
    }
    s.cycleStep = 0;
    Load<&SMPState::A>(s, CrvSMPRead(s, static_cast<uint16_t>(s.scratch[3] + s.*Index)));
}

// MOV A,[dp+X] and MOV A,[dp]+Y: fetch; fetch dp; idle | read pointer low |
// read pointer high | read. Scratch 2 holds dp+X (or dp), scratch 3 the pointer.
template <bool PreIndexed>
void LoadIndirect(SMPState &s)
{
    uint16_t *w = s.scratch;
    switch (s.cycleStep) {
    case 0:
        w[2] = CrvSMPFetch(s);
        CrvSMPIdle(s, 1);
        if (PreIndexed)
            w[2] += s.X;
        s.cycleStep = 1;
        return;
    case 1:
        w[3] = CrvSMPRead(s, CrvSMPDirect(s, w[2]));
        s.cycleStep = 2;
        return;
    case 2:
        w[3] |= CrvSMPRead(s, CrvSMPDirect(s, w[2] + 1u)) << 8;
        s.cycleStep = 3;
        return;
    default:
        s.cycleStep = 0;
        Load<&SMPState::A>(s, CrvSMPRead(s, PreIndexed ? w[3] : static_cast<uint16_t>(w[3] + s.Y)));
    }
}

// MOV A,(X): fetch; idle | read (X).
inline void LoadIndX(SMPState &s)
{
    if (s.cycleStep == 0) {
        CrvSMPIdle(s, 1);
        s.cycleStep = 1;
        return;
    }
    s.cycleStep = 0;
    Load<&SMPState::A>(s, CrvSMPRead(s, CrvSMPDirect(s, s.X)));
}

// MOV A,(X)+: fetch; idle | read (X), X + 1; idle.
inline void LoadIndXInc(SMPState &s)
{
    if (s.cycleStep == 0) {
        CrvSMPIdle(s, 1);
        s.cycleStep = 1;
        return;
    }
    s.cycleStep = 0;
    uint8_t x = s.X++;
    s.A = CrvSMPRead(s, CrvSMPDirect(s, x));
    CrvSMPIdle(s, 1);
    CrvSMPSetNZ(s, s.A);
}

// The common tail of the stores: dummy read | write, each its own pass.
template <Reg R>
inline void StoreTail(SMPState &s, uint16_t address, uint32_t dummyStep)
{
    if (s.cycleStep == dummyStep) {
        CrvSMPDummyRead(s, address);
        s.cycleStep = dummyStep + 1;
        return;
    }
    s.cycleStep = 0;
    CrvSMPWrite(s, address, s.*R);
}

// MOV (X),A: fetch; idle | dummy read (X) | write (X).
inline void StoreIndX(SMPState &s)
{
    if (s.cycleStep == 0) {
        CrvSMPIdle(s, 1);
        s.cycleStep = 1;
        return;
    }
    StoreTail<&SMPState::A>(s, CrvSMPDirect(s, s.X), 1);
}

// MOV (X)+,A: fetch; 2 idle clocks | write (X), X + 1. No dummy read.
inline void StoreIndXInc(SMPState &s)
{
    if (s.cycleStep == 0) {
        CrvSMPIdle(s, 2);
        s.cycleStep = 1;
        return;
    }
    s.cycleStep = 0;
    uint8_t x = s.X++;
    CrvSMPWrite(s, CrvSMPDirect(s, x), s.A);
}

// MOV dp,A / dp,X / dp,Y: fetch; fetch dp | dummy read | write.
template <Reg R>
void StoreDp(SMPState &s)
{
    if (s.cycleStep == 0) {
        s.scratch[2] = CrvSMPFetch(s);
        s.cycleStep = 1;
        return;
    }
    StoreTail<R>(s, CrvSMPDirect(s, s.scratch[2]), 1);
}

// MOV dp+X,A / dp+Y,X / dp+X,Y: fetch; fetch dp; idle | dummy read | write.
// Scratch 2 keeps the plain sum dp + index.
template <Reg R, Reg Index>
void StoreDpIndexed(SMPState &s)
{
    if (s.cycleStep == 0) {
        s.scratch[2] = CrvSMPFetch(s);
        CrvSMPIdle(s, 1);
        s.scratch[2] += s.*Index;
        s.cycleStep = 1;
        return;
    }
    StoreTail<R>(s, CrvSMPDirect(s, s.scratch[2]), 1);
}

// MOV !abs,A / !abs,X / !abs,Y: fetch; fetch low | fetch high | dummy read | write.
template <Reg R>
void StoreAbs(SMPState &s)
{
    switch (s.cycleStep) {
    case 0:
        s.scratch[2] = CrvSMPFetch(s);
        s.cycleStep = 1;
        return;
    case 1:
        s.scratch[2] |= CrvSMPFetch(s) << 8;
        s.cycleStep = 2;
        return;
    default: StoreTail<R>(s, s.scratch[2], 2);
    }
}

// MOV !abs+X,A / !abs+Y,A: fetch; fetch low; fetch high; idle | dummy read | write.
template <Reg Index>
void StoreAbsIndexed(SMPState &s)
{
    if (s.cycleStep == 0) {
        s.scratch[2] = CrvSMPFetchWord(s);
        CrvSMPIdle(s, 1);
        s.scratch[2] += s.*Index;
        s.cycleStep = 1;
        return;
    }
    StoreTail<&SMPState::A>(s, s.scratch[2], 1);
}

// MOV [dp+X],A: fetch; fetch dp; idle | read pointer low | read pointer high |
// dummy read | write. MOV [dp]+Y,A: fetch; fetch dp | read pointer low |
// read pointer high; idle | dummy read | write. Scratch 3 holds dp (+ X),
// scratch 2 the pointer (+ Y).
template <bool PreIndexed>
void StoreIndirect(SMPState &s)
{
    uint16_t *w = s.scratch;
    switch (s.cycleStep) {
    case 0:
        w[3] = CrvSMPFetch(s);
        if (PreIndexed) {
            CrvSMPIdle(s, 1);
            w[3] += s.X;
        }
        s.cycleStep = 1;
        return;
    case 1:
        w[2] = CrvSMPRead(s, CrvSMPDirect(s, w[3]));
        s.cycleStep = 2;
        return;
    case 2:
        w[2] |= CrvSMPRead(s, CrvSMPDirect(s, w[3] + 1u)) << 8;
        if (!PreIndexed) {
            CrvSMPIdle(s, 1);
            w[2] += s.Y;
        }
        s.cycleStep = 3;
        return;
    default: StoreTail<&SMPState::A>(s, w[2], 3);
    }
}

// MOV dp,#imm: fetch; fetch value; fetch dp | dummy read | write.
inline void MoveDpImm(SMPState &s)
{
    uint16_t *w = s.scratch;
    switch (s.cycleStep) {
    case 0:
        w[0] = CrvSMPFetch(s);
        w[2] = CrvSMPFetch(s);
        s.cycleStep = 1;
        return;
    case 1:
        CrvSMPDummyRead(s, CrvSMPDirect(s, w[2]));
        s.cycleStep = 2;
        return;
    default: s.cycleStep = 0; CrvSMPWrite(s, CrvSMPDirect(s, w[2]), static_cast<uint8_t>(w[0]));
    }
}

// MOV dp,dp: fetch; fetch source | read source | fetch destination | write.
// The destination sees only the write.
inline void MoveDpDp(SMPState &s)
{
    uint16_t *w = s.scratch;
    switch (s.cycleStep) {
    case 0:
        w[3] = CrvSMPFetch(s);
        s.cycleStep = 1;
        return;
    case 1:
        w[0] = CrvSMPRead(s, CrvSMPDirect(s, w[3]));
        s.cycleStep = 2;
        return;
    case 2:
        w[2] = CrvSMPFetch(s);
        s.cycleStep = 3;
        return;
    default: s.cycleStep = 0; CrvSMPWrite(s, CrvSMPDirect(s, w[2]), static_cast<uint8_t>(w[0]));
    }
}

// Register to register: fetch; idle. MOV SP,X alone leaves the flags.
template <Reg Dst, Reg Src, bool Flags>
void MoveReg(SMPState &s)
{
    CrvSMPIdle(s, 1);
    s.*Dst = s.*Src;
    if (Flags)
        CrvSMPSetNZ(s, s.*Dst);
}

}  // namespace smpops
