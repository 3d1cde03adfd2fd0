// The SuperFX instruction set and its run loop. Every register and immediate
// variant of a family is its own template instance, so nothing is decoded
// while running; the table is filled once, at start-up.
#include <algorithm>
#include <array>

#include "chips/superfx.h"
#include "chips/superfx_internal.h"

SuperFXOperation SuperFXOpcodeTable[1024];

namespace {

using namespace superfx;

uint32_t &R(int n) { return GSU.avReg[n]; }
uint32_t Src() { return *GSU.pvSreg; }

bool FlagS() { return (GSU.vSign & 0x8000) != 0; }
bool FlagZ() { return (GSU.vZero & 0xFFFF) == 0; }
bool FlagCY() { return GSU.vCarry != 0; }
bool FlagOV()
{
    const int32_t v = static_cast<int32_t>(GSU.vOverflow);
    return v < -32768 || v > 32767;
}

void SetZS(uint32_t r) { GSU.vZero = GSU.vSign = r; }

// A program byte: from the cache RAM on a line the main CPU has filled,
// from the program bank otherwise.
[[gnu::noinline]] uint8_t FetchThroughCache(uint32_t address)
{
    address &= 0xFFFF;
    if (CacheHolds(address))
        return GSU.pvCache[address & 0x1FF];
    return GSU.pvPrgBank[address];
}

inline uint8_t FetchAt(uint32_t address)
{
    if (GSU.vCacheFlags != 0) [[unlikely]]
        return FetchThroughCache(address);
    return GSU.pvPrgBank[address & 0xFFFF];
}

// RAM words: low byte at the address, high byte at the address XOR 1.
uint32_t LoadWord(uint32_t a)
{
    a &= 0xFFFF;
    return GSU.pvRamBank[a] | (GSU.pvRamBank[a ^ 1] << 8);
}
void StoreWord(uint32_t a, uint32_t v)
{
    a &= 0xFFFF;
    GSU.pvRamBank[a] = static_cast<uint8_t>(v);
    GSU.pvRamBank[a ^ 1] = static_cast<uint8_t>(v >> 8);
}

// ---- prefixes and moves -------------------------------------------------

void Stop()
{
    GSU.vStatusReg &= ~kSfrGO;
    // The run loop's count down from here ends the run (and leaves 0).
    GSU.vCounter = 1;
    GSU.vInstCount = 0;
    if (!(GSU.pvRegisters[kGsuCFGR] & 0x80))
        GSU.vStatusReg |= kSfrIRQ;
    GSU.vPlotOptionReg = 0;
    GSU.vPipe = 0x01;
    Advance();
    EndReset();
}

void Nop()
{
    Advance();
    EndReset();
}

void Cache()
{
    // Only a new base empties the cache: lines the main CPU filled at this
    // base stay.
    const uint32_t base = GSU.avReg[15] & 0xFFF0;
    if (GSU.vCacheBaseReg != base) {
        CrvFlushSuperFXCache();
        GSU.vCacheBaseReg = base;
    }
    GSU.bCacheActive = 1;
    Advance();
    EndReset();
}

template <uint32_t Bits>
void Alt()
{
    GSU.vStatusReg = (GSU.vStatusReg | Bits) & ~kSfrB;
    Advance();
}

template <int N>
void To()
{
    if (!(GSU.vStatusReg & kSfrB)) {
        GSU.pvDreg = &R(N);
        Advance();
        return;
    }
    const uint32_t v = Src();
    if (N != 15)
        Advance();
    R(N) = v;
    if (N == 14)
        ReloadRomBuffer();
    EndReset();
}

template <int N>
void With()
{
    GSU.vStatusReg |= kSfrB;
    GSU.pvSreg = GSU.pvDreg = &R(N);
    Advance();
}

template <int N>
void From()
{
    if (!(GSU.vStatusReg & kSfrB)) {
        GSU.pvSreg = &R(N);
        Advance();
        return;
    }
    const uint32_t v = R(N);
    GSU.vOverflow = (v << 16) & 0x800000;
    SetZS(v);
    Finish(v);
}

// ---- branches, jumps and the loop -------------------------------------------

enum class Cond { Always, GE, LT, NE, EQ, PL, MI, CC, CS, VC, VS };

template <Cond C>
bool Holds()
{
    switch (C) {
    case Cond::Always: return true;
    case Cond::GE: return FlagS() == FlagOV();
    case Cond::LT: return FlagS() != FlagOV();
    case Cond::NE: return !FlagZ();
    case Cond::EQ: return FlagZ();
    case Cond::PL: return !FlagS();
    case Cond::MI: return FlagS();
    case Cond::CC: return !FlagCY();
    case Cond::CS: return FlagCY();
    case Cond::VC: return !FlagOV();
    case Cond::VS: return FlagOV();
    }
    return false;
}

// Prefix state and selections stay: they apply to the delay-slot byte.
template <Cond C>
void Branch()
{
    const int32_t e = static_cast<int8_t>(GSU.vPipe);
    GSU.vPipe = FetchAt(GSU.avReg[15] + 1);
    if (Holds<C>())
        GSU.avReg[15] = GSU.avReg[15] + 1 + static_cast<uint32_t>(e);
    else
        GSU.avReg[15] += 2;
}

template <int N>
void Jmp()
{
    GSU.avReg[15] = R(N);
    EndReset();
}

template <int N>
void Ljmp()
{
    CrvFlushSuperFXPixels();
    const uint32_t target = Src();
    GSU.vPrgBankReg = R(N) & 0x7F;
    GSU.pvPrgBank = GSU.apvRomBank[GSU.vPrgBankReg];
    GSU.avReg[15] = target;
    CrvFlushSuperFXCache();
    GSU.vCacheBaseReg = target & 0xFFF0;
    GSU.bCacheActive = 1;
    EndReset();
}

// The span idiom: LOOP with PLOT in its delay slot, R13 at a LOOP followed by
// PLOT (most often the same pair). After a LOOP that jumps, the delay-slot
// PLOT and every further LOOP-PLOT turn that R12 and the budget allow run
// here at once. Nothing they do reaches the code (not in chip RAM), R13, the
// colour, POR or R2, so every turn is alike: R12 down by one, Z and S from
// it, the pipe refetched at R13 (that LOOP), R15 at R13 + 1, one pixel more.
void RunPlotSpan()
{
    if (GSU.vPipe != 0x4C || GSU.vCounter < 4 || GSU.vPrgBankReg - 0x70 < 4)
        return;
    const uint32_t target = GSU.avReg[13];
    if (FetchAt(target) != 0x3C || FetchAt(target + 1) != 0x4C)
        return;
    // This LOOP counts one of the budget; each turn after the delay-slot
    // PLOT takes two, and the last LOOP (R12 reaching 0) is left to the run.
    const uint32_t turns = std::min((GSU.avReg[12] & 0xFFFF) - 1, (GSU.vCounter - 2) / 2);
    if (turns == 0)
        return;
    GSU.avReg[12] -= turns;
    SetZS(GSU.avReg[12]);
    SuperFXPlotSpan(turns + 1);
    GSU.vPipe = 0x3C;
    GSU.avReg[15] = target + 1;
    GSU.vCounter -= 1 + 2 * turns;
}

void Loop()
{
    GSU.avReg[12] -= 1;
    SetZS(GSU.avReg[12]);
    EndReset();
    if (GSU.avReg[12] & 0xFFFF) {
        GSU.avReg[15] = GSU.avReg[13];
        RunPlotSpan();
    } else {
        Advance();
    }
}

template <int N>
void Link()
{
    GSU.avReg[11] = GSU.avReg[15] + N;
    Advance();
    EndReset();
}

// ---- memory ------------------------------------------------------------------

template <int N, bool Byte>
void Store()
{
    CrvFlushSuperFXPixels();
    const uint32_t a = R(N);
    GSU.vLastRamAdr = a;
    if (Byte)
        GSU.pvRamBank[a & 0xFFFF] = static_cast<uint8_t>(Src());
    else
        StoreWord(a, Src());
    Advance();
    EndReset();
}

template <int N, bool Byte>
void Load()
{
    CrvFlushSuperFXPixels();
    const uint32_t a = R(N);
    GSU.vLastRamAdr = a;
    Finish(Byte ? GSU.pvRamBank[a & 0xFFFF] : LoadWord(a));
}

void Sbk()
{
    CrvFlushSuperFXPixels();
    StoreWord(GSU.vLastRamAdr, Src());
    Advance();
    EndReset();
}

// Two-byte forms: the operand in the pipe, the next byte refetched.
uint8_t TakeByteOperand()
{
    const uint8_t operand = GSU.vPipe;
    GSU.vPipe = FetchAt(GSU.avReg[15] + 1);
    GSU.avReg[15] += 2;
    return operand;
}

uint32_t TakeWordOperand()
{
    const uint32_t word = GSU.vPipe | (FetchAt(GSU.avReg[15] + 1) << 8);
    GSU.vPipe = FetchAt(GSU.avReg[15] + 2);
    GSU.avReg[15] += 3;
    return word;
}

// Writes an operand-form load into Rn (a jump for R15, a buffer reload for R14).
template <int N>
void LoadRegister(uint32_t v)
{
    R(N) = v;
    if (N == 14)
        ReloadRomBuffer();
    EndReset();
}

template <int N>
void Ibt()
{
    LoadRegister<N>(static_cast<uint32_t>(static_cast<int8_t>(TakeByteOperand())));
}

template <int N>
void Iwt()
{
    LoadRegister<N>(TakeWordOperand());
}

template <int N>
void Lms()
{
    CrvFlushSuperFXPixels();
    const uint32_t a = 2u * TakeByteOperand();
    GSU.vLastRamAdr = a;
    LoadRegister<N>(GSU.pvRamBank[a] | (GSU.pvRamBank[a + 1] << 8));
}

template <int N>
void Lm()
{
    CrvFlushSuperFXPixels();
    const uint32_t a = TakeWordOperand();
    GSU.vLastRamAdr = a;
    LoadRegister<N>(LoadWord(a));
}

template <int N>
void Sms()
{
    CrvFlushSuperFXPixels();
    const uint32_t v = R(N);
    const uint32_t a = 2u * TakeByteOperand();
    GSU.vLastRamAdr = a;
    GSU.pvRamBank[a] = static_cast<uint8_t>(v);
    GSU.pvRamBank[a + 1] = static_cast<uint8_t>(v >> 8);
    EndReset();
}

template <int N>
void Sm()
{
    CrvFlushSuperFXPixels();
    const uint32_t v = R(N);
    const uint32_t a = TakeWordOperand();
    GSU.vLastRamAdr = a;
    StoreWord(a, v);
    EndReset();
}

// ---- shifts and single-operand operations ----------------------------------------

void Lsr()
{
    const uint32_t s = Src();
    GSU.vCarry = s & 1;
    const uint32_t r = (s >> 1) & 0x7FFF;
    SetZS(r);
    Finish(r);
}

void Rol()
{
    const uint32_t s = Src();
    const uint32_t r = ((s << 1) + GSU.vCarry) & 0xFFFF;
    GSU.vCarry = (s >> 15) & 1;
    SetZS(r);
    Finish(r);
}

void Ror()
{
    const uint32_t s = Src();
    const uint32_t r = ((s >> 1) & 0x7FFF) | (GSU.vCarry << 15);
    GSU.vCarry = s & 1;
    SetZS(r);
    Finish(r);
}

template <bool Div2>
void Asr()
{
    const uint32_t s = Src();
    GSU.vCarry = s & 1;
    uint32_t r = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(s)) >> 1);
    if (Div2 && (s & 0xFFFF) == 0xFFFF)
        r = 0;
    SetZS(r);
    Finish(r);
}

void Swap()
{
    const uint32_t s = Src();
    const uint32_t r = ((s & 0xFF) << 8) | ((s >> 8) & 0xFF);
    SetZS(r);
    Finish(r);
}

void Not()
{
    const uint32_t r = ~Src();
    SetZS(r);
    Finish(r);
}

void Sex()
{
    const uint32_t r = static_cast<uint32_t>(static_cast<int8_t>(Src()));
    SetZS(r);
    Finish(r);
}

void Lob()
{
    const uint32_t r = Src() & 0xFF;
    GSU.vSign = GSU.vZero = r << 8;
    Finish(r);
}

void Hib()
{
    const uint32_t r = (Src() >> 8) & 0xFF;
    GSU.vSign = GSU.vZero = r << 8;
    Finish(r);
}

void Merge()
{
    const uint32_t r = (GSU.avReg[7] & 0xFF00) | ((GSU.avReg[8] >> 8) & 0xFF);
    GSU.vSign = (GSU.avReg[7] | GSU.avReg[8]) & 0x8000;
    GSU.vOverflow = (r << 16) & 0xC0C00000;
    GSU.vCarry = (r & 0xE0E0) != 0;
    GSU.vZero = (r & 0xF0F0) ? 0 : 1;
    Finish(r);
}

// INC and DEC: Delta is +1 or -1.
template <int N, int Delta>
void Step()
{
    R(N) += static_cast<uint32_t>(Delta);
    SetZS(R(N));
    if (N == 14)
        ReloadRomBuffer();
    Advance();
    EndReset();
}

// ---- arithmetic and logic: Imm selects n itself over register Rn -------------------

template <int N, bool Imm>
uint32_t Operand()
{
    return Imm ? static_cast<uint32_t>(N) : R(N);
}

template <int N, bool Imm, bool WithCarry>
void Add()
{
    const uint32_t s = Src() & 0xFFFF, o = Operand<N, Imm>() & 0xFFFF;
    const uint32_t r = s + o + (WithCarry ? GSU.vCarry : 0);
    GSU.vCarry = r >= 0x10000;
    GSU.vOverflow = (~(s ^ o) & (r ^ o)) & 0x8000;
    SetZS(r);
    Finish(r);
}

template <int N, bool Imm, bool WithCarry, bool Compare>
void Sub()
{
    const uint32_t s = Src() & 0xFFFF, o = Operand<N, Imm>() & 0xFFFF;
    const uint32_t r = s - o - (WithCarry ? 1 - GSU.vCarry : 0);
    GSU.vCarry = static_cast<int32_t>(r) >= 0;
    GSU.vOverflow = ((s ^ o) & (s ^ r)) & 0x8000;
    SetZS(r);
    if (Compare) {
        Advance();
        EndReset();
    } else {
        Finish(r);
    }
}

enum class Logic { And, Bic, Or, Xor };

template <int N, bool Imm, Logic L>
void Bitwise()
{
    const uint32_t s = Src(), o = Operand<N, Imm>();
    uint32_t r = 0;
    switch (L) {
    case Logic::And: r = s & o; break;
    case Logic::Bic: r = s & ~o; break;
    case Logic::Or: r = s | o; break;
    case Logic::Xor: r = s ^ o; break;
    }
    SetZS(r);
    Finish(r);
}

template <int N, bool Imm, bool Signed>
void Mult()
{
    const uint32_t s = Src(), o = Operand<N, Imm>();
    uint32_t r;
    if (Signed)
        r = static_cast<uint32_t>(static_cast<int8_t>(s) * (Imm ? static_cast<int32_t>(o) : static_cast<int8_t>(o)));
    else
        r = (s & 0xFF) * (o & 0xFF);
    SetZS(r);
    Finish(r);
}

int32_t FractionalProduct() { return static_cast<int16_t>(Src()) * static_cast<int16_t>(GSU.avReg[6]); }

void Fmult()
{
    const uint32_t p = static_cast<uint32_t>(FractionalProduct());
    const uint32_t r = (p >> 16) & 0xFFFF;
    GSU.vCarry = (p >> 15) & 1;
    SetZS(r);
    Finish(r);
}

void Lmult()
{
    const uint32_t p = static_cast<uint32_t>(FractionalProduct());
    const uint32_t r = (p >> 16) & 0xFFFF;
    GSU.avReg[4] = p;
    SetZS(r);
    Finish(r);
    // With D = R4 the carry comes from the high word just written.
    GSU.vCarry = (GSU.avReg[4] >> 15) & 1;
}

// ---- bank selection and ROM buffer reads ----------------------------------------------

void Ramb()
{
    GSU.vRamBankReg = Src() & 3;
    GSU.pvRamBank = GSU.apvRamBank[GSU.vRamBankReg];
    Advance();
    EndReset();
}

void Romb()
{
    GSU.vRomBankReg = Src() & 0x7F;
    GSU.pvRomBank = GSU.apvRomBank[GSU.vRomBankReg];
    Advance();
    EndReset();
}

enum class GetB { Plain, High, Low, Signed };

template <GetB G>
void GetByte()
{
    const uint32_t b = GSU.vRomBuffer, s = Src();
    uint32_t r = 0;
    switch (G) {
    case GetB::Plain: r = b; break;
    case GetB::High: r = (b << 8) | (s & 0xFF); break;
    case GetB::Low: r = (s & 0xFF00) | b; break;
    case GetB::Signed: r = static_cast<uint32_t>(static_cast<int8_t>(b)); break;
    }
    Finish(r);
}

// ---- the table ------------------------------------------------------------------------

using Table = std::array<SuperFXOperation, 1024>;

void Set(Table &t, uint32_t opcode, SuperFXOperation op)
{
    for (uint32_t mode = 0; mode < 4; mode++)
        t[mode * 256 + opcode] = op;
}

void Set(Table &t, uint32_t opcode, SuperFXOperation m0, SuperFXOperation m1, SuperFXOperation m2, SuperFXOperation m3)
{
    t[opcode] = m0;
    t[0x100 + opcode] = m1;
    t[0x200 + opcode] = m2;
    t[0x300 + opcode] = m3;
}

template <int N>
void FillRegisterColumn(Table &t)
{
    Set(t, 0x10 + N, To<N>);
    Set(t, 0x20 + N, With<N>);
    Set(t, 0xB0 + N, From<N>);
    Set(t, 0x50 + N, Add<N, false, false>, Add<N, false, true>, Add<N, true, false>, Add<N, true, true>);
    Set(t, 0x60 + N, Sub<N, false, false, false>, Sub<N, false, true, false>, Sub<N, true, false, false>,
        Sub<N, false, false, true>);
    Set(t, 0x80 + N, Mult<N, false, true>, Mult<N, false, false>, Mult<N, true, true>, Mult<N, true, false>);
    Set(t, 0xA0 + N, Ibt<N>, Lms<N>, Sms<N>, Lms<N>);
    Set(t, 0xF0 + N, Iwt<N>, Lm<N>, Sm<N>, Lm<N>);
    if constexpr (N >= 1) {
        Set(t, 0x70 + N, Bitwise<N, false, Logic::And>, Bitwise<N, false, Logic::Bic>, Bitwise<N, true, Logic::And>,
            Bitwise<N, true, Logic::Bic>);
        Set(t, 0xC0 + N, Bitwise<N, false, Logic::Or>, Bitwise<N, false, Logic::Xor>, Bitwise<N, true, Logic::Or>,
            Bitwise<N, true, Logic::Xor>);
    }
    if constexpr (N <= 11) {
        Set(t, 0x30 + N, Store<N, false>, Store<N, true>, Store<N, false>, Store<N, true>);
        Set(t, 0x40 + N, Load<N, false>, Load<N, true>, Load<N, false>, Load<N, true>);
    }
    if constexpr (N <= 14) {
        Set(t, 0xD0 + N, Step<N, 1>);
        Set(t, 0xE0 + N, Step<N, -1>);
    }
    if constexpr (N >= 8 && N <= 13)
        Set(t, 0x90 + N, Jmp<N>, Ljmp<N>, Jmp<N>, Ljmp<N>);
    if constexpr (N >= 1 && N <= 4)
        Set(t, 0x90 + N, Link<N>);
}

template <int... N>
void FillRegisterColumns(Table &t, std::integer_sequence<int, N...>)
{
    (FillRegisterColumn<N>(t), ...);
}

Table BuildTable()
{
    Table t{};
    Set(t, 0x00, Stop);
    Set(t, 0x01, Nop);
    Set(t, 0x02, Cache);
    Set(t, 0x03, Lsr);
    Set(t, 0x04, Rol);
    Set(t, 0x05, Branch<Cond::Always>);
    Set(t, 0x06, Branch<Cond::GE>);
    Set(t, 0x07, Branch<Cond::LT>);
    Set(t, 0x08, Branch<Cond::NE>);
    Set(t, 0x09, Branch<Cond::EQ>);
    Set(t, 0x0A, Branch<Cond::PL>);
    Set(t, 0x0B, Branch<Cond::MI>);
    Set(t, 0x0C, Branch<Cond::CC>);
    Set(t, 0x0D, Branch<Cond::CS>);
    Set(t, 0x0E, Branch<Cond::VC>);
    Set(t, 0x0F, Branch<Cond::VS>);
    Set(t, 0x3C, Loop);
    Set(t, 0x3D, Alt<kSfrALT1>);
    Set(t, 0x3E, Alt<kSfrALT2>);
    Set(t, 0x3F, Alt<kSfrALT1 | kSfrALT2>);
    Set(t, 0x4C, SuperFXPlotTable[0].plot, SuperFXPlotTable[0].rpix, SuperFXPlotTable[0].plot,
        SuperFXPlotTable[0].rpix);
    Set(t, 0x4D, Swap);
    Set(t, 0x4E, CrvSuperFXColour, CrvSuperFXCMode, CrvSuperFXColour, CrvSuperFXCMode);
    Set(t, 0x4F, Not);
    Set(t, 0x70, Merge);
    Set(t, 0x90, Sbk);
    Set(t, 0x95, Sex);
    Set(t, 0x96, Asr<false>, Asr<true>, Asr<false>, Asr<true>);
    Set(t, 0x97, Ror);
    Set(t, 0x9E, Lob);
    Set(t, 0x9F, Fmult, Lmult, Fmult, Lmult);
    Set(t, 0xC0, Hib);
    Set(t, 0xDF, CrvSuperFXGetColour, CrvSuperFXGetColour, Ramb, Romb);
    Set(t, 0xEF, GetByte<GetB::Plain>, GetByte<GetB::High>, GetByte<GetB::Low>, GetByte<GetB::Signed>);
    FillRegisterColumns(t, std::make_integer_sequence<int, 16>{});
    return t;
}

const bool kTableBuilt = [] {
    const Table t = BuildTable();
    for (size_t i = 0; i < t.size(); i++)
        SuperFXOpcodeTable[i] = t[i];
    return true;
}();

}  // namespace

void CrvRunSuperFX(uint32_t count)
{
    GSU.vCounter = count;
    if (count == 0 || !(GSU.vStatusReg & kSfrGO))
        return;
    // GSU.vCounter is the instructions left, this one included. Only STOP
    // clears GO, and it sets the count to 1, so the count alone ends the run.
    // Cache lines only fill between runs (by the main CPU), so a run that
    // starts without any reads its bank throughout.
    if (GSU.vCacheFlags != 0) {
        do {
            const uint32_t opcode = GSU.vPipe;
            GSU.vPipe = FetchAt(GSU.avReg[15]);
            SuperFXOpcodeTable[((GSU.vStatusReg >> 8) & 3) << 8 | opcode]();
        } while (--GSU.vCounter != 0);
    } else {
        do {
            const uint32_t opcode = GSU.vPipe;
            GSU.vPipe = GSU.pvPrgBank[GSU.avReg[15] & 0xFFFF];
            SuperFXOpcodeTable[((GSU.vStatusReg >> 8) & 3) << 8 | opcode]();
        } while (--GSU.vCounter != 0);
    }
    CrvFlushSuperFXPixels();
}
