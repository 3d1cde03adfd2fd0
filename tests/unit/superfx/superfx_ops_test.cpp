// SuperFX instructions run as small programs in ROM bank 0: each case sets
// registers (and RAM or ROM bytes), runs its code up to a STOP and checks
// registers and the SFR flags the main CPU reads back.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "superfx_fixture.h"

namespace corvid::test {
namespace {

// Runs SuperFX instructions as table-driven cases. Each OpCase gives code placed at address 0 of
// bank 0, register values loaded through the main CPU's register writes, and optional RAM or ROM
// bytes placed by setup. It also lists the registers and SFR bits expected afterwards, plus an
// optional RAM check. The Runs test appends STOP and NOP, loads registers and SFR, starts the chip
// at 0 and requires GO to be clear, which means STOP was reached. JumpTarget, LoopTarget and
// RomBanks are shared setups, and a last test requires all 1024 opcode table entries to be filled.
struct OpCase {
    std::string name;
    std::vector<uint8_t> code;  // at 0, followed by STOP, NOP
    // Pairs of register number and value, written in list order by SetReg before the run.
    std::vector<std::pair<int, uint16_t>> regs;
    std::vector<std::pair<int, uint16_t>> expect;
    // Bits that must be set and bits that must be clear in SFR after the run; bits in neither set
    // are not checked.
    uint32_t flags_set = 0, flags_clear = 0;
    uint8_t sfr_before = 0;  // flags given before the run
    // Runs after the code is copied and before registers are loaded, so bytes it places at other
    // addresses stay in place.
    std::function<void(SuperFXTest &)> setup = nullptr;
    std::function<void(SuperFXTest &)> check = nullptr;  // after the run
};

// Poke and Peek address chip RAM directly. PokeRom addresses the low view, so 0x2000 lands in bank
// 0 and 0x12000 in bank 1.
class SuperFXOps : public SuperFXTest, public ::testing::WithParamInterface<OpCase> {
public:
    void Poke(uint32_t a, uint8_t v) { ram_[a] = v; }
    void PokeRom(uint32_t a, uint8_t v) { rom_[kLowView + a] = v; }
    uint8_t Peek(uint32_t a) { return ram_[a]; }
    void Place(uint16_t at, std::initializer_list<uint8_t> bytes) { Code(at, bytes); }
};

// A static downcast; it holds because every setup and check is called with the SuperFXOps fixture
// that runs the case.
SuperFXOps &Ops(SuperFXTest &t) { return static_cast<SuperFXOps &>(t); }

// Code at 0x40 reached by jumps in some cases: INC R3, STOP, NOP.
void JumpTarget(SuperFXTest &t);
// Code at 0x40: LINK #4, STOP, NOP. The LOOP cases use it to record the landing address in R11,
// for example 0x41 + 4 = 0x45.
void LoopTarget(SuperFXTest &t);
// 0xAA at 0x2000 of bank 0, 0xBB at 0x2000 of bank 1.
void RomBanks(SuperFXTest &t)
{
    Ops(t).PokeRom(0x2000, 0xAA);
    Ops(t).PokeRom(0x12000, 0xBB);
}

// Rows give name, code, registers in, registers expected, flags set, flags clear, SFR before,
// setup and check; trailing members default to zero or nothing. In the first row, MERGE takes the
// high bytes of R7 and R8, so 0x12 and 0x56 give 0x1256.
const OpCase kCases[] = {
    {"MergeSetsFlagsFromNibbles", {0x70}, {{7, 0x1234}, {8, 0x5678}}, {{0, 0x1256}}, kSfrZ | kSfrCY | kSfrOV, kSfrS},
    {"MergeSignFromEitherHighBit", {0x70}, {{7, 0x0034}, {8, 0x8078}}, {{0, 0x0080}}, kSfrS, 0},
    {"AsrOfMinusOne", {0x96}, {{0, 0xFFFF}}, {{0, 0xFFFF}}, kSfrCY | kSfrS, kSfrZ},
    {"Div2OfMinusOneIsZero", {0x3D, 0x96}, {{0, 0xFFFF}}, {{0, 0x0000}}, kSfrCY | kSfrZ, kSfrS},
    {"Div2OfMinusThree", {0x3D, 0x96}, {{0, 0xFFFD}}, {{0, 0xFFFE}}, kSfrCY | kSfrS, kSfrZ},
    {"FmultHalfByHalf", {0x9F}, {{0, 0x4000}, {6, 0x4000}}, {{0, 0x1000}}, 0, kSfrCY | kSfrZ},
    {"LmultHalfByHalf", {0x3D, 0x9F}, {{0, 0x4000}, {6, 0x4000}, {4, 0x7777}}, {{0, 0x1000}, {4, 0x0000}}, 0, kSfrCY},
    {"LmultCarryFromLowWord", {0x3D, 0x9F}, {{0, 0xFFFF}, {6, 0x8000}}, {{0, 0x0000}, {4, 0x8000}}, kSfrCY | kSfrZ, 0},
    {"LmultIntoR4TakesCarryFromHighWord", {0x14, 0x3D, 0x9F}, {{0, 0xFFFF}, {6, 0x8000}}, {{4, 0x0000}}, kSfrZ, kSfrCY},
    // LINK #1 in the delay slot and LINK #4 at the target leave the flags alone.
    {"LoopFallsThroughAtOne",
     {0x3C, 0x91},
     {{12, 1}, {13, 0x40}},
     {{12, 0}, {11, 0x0003}},
     kSfrZ,
     kSfrS,
     0,
     LoopTarget},
    {"LoopJumpsAtZeroWithDelaySlot",
     {0x3C, 0x91},
     {{12, 0}, {13, 0x40}},
     {{12, 0xFFFF}, {11, 0x0045}},
     kSfrS,
     kSfrZ,
     0,
     LoopTarget},
    {"LdwAtOddAddressTakesHighByteBelow",
     {0x41},
     {{1, 0x0101}},
     {{0, 0x1234}},
     0,
     0,
     0,
     [](SuperFXTest &t) {
         // LDW from the odd address 0x0101 reads the byte there as the low half and the byte below
         // as the high half, so 0x34 and 0x12 give 0x1234.
         Ops(t).Poke(0x0101, 0x34);
         Ops(t).Poke(0x0100, 0x12);
     }},
    {"StwAtOddAddressThenSbk",
     {0x31, 0xD0, 0x90},
     {{0, 0xBEEF}, {1, 0x0203}},
     {{0, 0xBEF0}},
     0,
     0,
     0,
     nullptr,
     [](SuperFXTest &t) {
         // INC made R0 0xBEF0, and SBK writes it back to the last RAM address: the low byte at the
         // odd 0x0203 and the high byte below, at 0x0202.
         EXPECT_EQ(Ops(t).Peek(0x0203), 0xF0);
         EXPECT_EQ(Ops(t).Peek(0x0202), 0xBE);
     }},
    {"IwtR15RunsTheDelaySlot", {0xFF, 0x40, 0x00, 0xD2, 0xD4}, {}, {{2, 1}, {3, 1}, {4, 0}}, 0, 0, 0, JumpTarget},
    {"IbtR15JumpsAfterDelaySlot", {0xAF, 0x40, 0xD2, 0xD4}, {}, {{2, 1}, {3, 1}, {4, 0}}, 0, 0, 0, JumpTarget},
    {"BraSkipsToTargetAfterDelaySlot", {0x05, 0x02, 0xD1, 0xD2, 0xD3}, {}, {{1, 1}, {2, 0}, {3, 1}}},
    {"BranchDelaySlotKeepsAlt1",
     {0x3D, 0x05, 0x01, 0x41},
     {{1, 0x0100}},
     {{0, 0x0012}},
     0,
     0,
     0,
     [](SuperFXTest &t) {
         // The ALT1 before the branch still applies to the 0x41 in the delay slot, so only the
         // byte 0x12 at 0x0100 is loaded and not the word.
         Ops(t).Poke(0x0100, 0x12);
         Ops(t).Poke(0x0101, 0x34);
     }},
    {"BneNotTakenWhenZero", {0x08, 0x03, 0xD1, 0xD2, 0xD3, 0xD4}, {}, {{1, 1}, {2, 1}, {4, 1}}, 0, 0, kSfrZ},
    {"AddImmediateZeroClearsCarryAndOverflow",
     {0x3E, 0x50},
     {{0, 0x1234}},
     {{0, 0x1234}},
     0,
     kSfrCY | kSfrOV,
     kSfrCY | kSfrOV},
    {"SubImmediateZeroSetsCarry", {0x3E, 0x60}, {{0, 0x1234}}, {{0, 0x1234}}, kSfrCY, kSfrOV | kSfrZ},
    {"AddOverflowsIntoSign", {0x51}, {{0, 0x7FFF}, {1, 1}}, {{0, 0x8000}}, kSfrOV | kSfrS, kSfrCY | kSfrZ},
    {"AddCarriesOut", {0x51}, {{0, 0xFFFF}, {1, 1}}, {{0, 0x0000}}, kSfrCY | kSfrZ, kSfrOV},
    {"SbcBorrowsWithoutCarry", {0x3D, 0x61}, {{0, 5}, {1, 2}}, {{0, 2}}, kSfrCY, 0},
    {"CmpWritesNothing", {0x3F, 0x61}, {{0, 5}, {1, 5}}, {{0, 5}}, kSfrZ | kSfrCY, kSfrS},
    {"WithThenToMoves", {0x25, 0x16, 0x51}, {{5, 0x4321}, {0, 2}, {1, 3}}, {{6, 0x4321}, {5, 0x4321}, {0, 5}}},
    {"Alt1WithAddIsAdc", {0x3D, 0x23, 0x54}, {{3, 1}, {4, 2}}, {{3, 4}}, 0, 0, kSfrCY},
    {"Alt2ThenAlt1IsAlt3Cmp", {0x3E, 0x3D, 0x61}, {{0, 7}, {1, 7}}, {{0, 7}}, kSfrZ, 0},
    {"MovesSetsOverflowFromBit7", {0x21, 0xB2}, {{2, 0x0080}}, {{1, 0x0080}}, kSfrOV, kSfrS | kSfrZ},
    {"MovesFromR15SeesNextAddress", {0x21, 0xBF}, {}, {{1, 0x0002}}},
    {"LinkAddsToNextAddress", {0x94}, {}, {{11, 0x0005}}},
    {"SwapHibLob", {0x4D, 0x11, 0xC0, 0x12, 0x9E}, {{0, 0x12F4}}, {{0, 0xF412}, {1, 0x00F4}, {2, 0x0012}}},
    {"RolThroughCarry", {0x04}, {{0, 0x8001}}, {{0, 0x0003}}, kSfrCY, 0, kSfrCY},
    {"RorThroughCarry", {0x97}, {{0, 0x0001}}, {{0, 0x8000}}, kSfrCY | kSfrS, 0, kSfrCY},
    {"MultSignedUmultUnsigned", {0x82, 0x13, 0x3D, 0x82}, {{0, 0x00FF}, {2, 0x0003}}, {{0, 0xFFFD}, {3, 0x02F7}}},
    {"SexAndNot", {0x95, 0x11, 0x4F}, {{0, 0x0080}}, {{0, 0xFF80}, {1, 0x007F}}},
    {"BicImmediate", {0x3F, 0x73}, {{0, 0x00FF}}, {{0, 0x00FC}}},
    {"XorRegister", {0x3D, 0xC1}, {{0, 0x0FF0}, {1, 0x00FF}}, {{0, 0x0F0F}}},
    {"IncDecWrap", {0xD1, 0xE2}, {{1, 0xFFFF}, {2, 0x0000}}, {{1, 0x0000}, {2, 0xFFFF}}, kSfrS, kSfrZ},
    {"LmsSmsWordAtTwiceOperand",
     {0x3D, 0xA1, 0x10, 0x3E, 0xA2, 0x11},
     {{2, 0xCAFE}},
     {{1, 0x5678}},
     0,
     0,
     0,
     [](SuperFXTest &t) {
         // LMS and SMS double their byte operand: 0x10 addresses 0x20, and 0x11 addresses 0x22.
         Ops(t).Poke(0x20, 0x78);
         Ops(t).Poke(0x21, 0x56);
     },
     [](SuperFXTest &t) {
         // SMS stores R2 = 0xCAFE low byte first.
         EXPECT_EQ(Ops(t).Peek(0x22), 0xFE);
         EXPECT_EQ(Ops(t).Peek(0x23), 0xCA);
     }},
    {"LmSmAbsolute",
     {0x3D, 0xF1, 0x01, 0x03, 0x3E, 0xF2, 0x00, 0x04},
     {{2, 0xBEEF}},
     {{1, 0x2211}},
     0,
     0,
     0,
     [](SuperFXTest &t) {
         Ops(t).Poke(0x0301, 0x11);  // odd: high byte at 0x0300
         Ops(t).Poke(0x0300, 0x22);
     },
     [](SuperFXTest &t) {
         EXPECT_EQ(Ops(t).Peek(0x0400), 0xEF);
         EXPECT_EQ(Ops(t).Peek(0x0401), 0xBE);
     }},
    {"ToR14GetbTakesOldBufferThenReloads",
     {0xFE, 0x00, 0x20, 0x1E, 0xEF, 0xEF},
     {},
     {{14, 0x00AA}, {0, 0x0077}},
     0,
     0,
     0,
     [](SuperFXTest &t) {
         // IWT R14 fills the buffer from 0x2000 (0xAA). Under TO R14, the first GETB writes 0x00AA
         // into R14, which reloads the buffer from 0x00AA, so the second GETB puts 0x77 into R0.
         Ops(t).PokeRom(0x2000, 0xAA);
         Ops(t).PokeRom(0x00AA, 0x77);
     }},
    // ROMB switches the bank without a reload; only a write of R14 reloads.
    {"CmpDoesNotReloadRomBuffer",
     {0xFE, 0x00, 0x20, 0x3F, 0xDF, 0x2E, 0x3F, 0x6E, 0xEF},
     {{0, 1}},
     {{0, 0x00AA}},
     0,
     0,
     0,
     RomBanks},
    {"IncDecR14ReloadsRomBuffer",
     {0xFE, 0x00, 0x20, 0x3F, 0xDF, 0xDE, 0xEE, 0xEF},
     {{0, 1}},
     {{0, 0x00BB}},
     0,
     0,
     0,
     RomBanks},
    {"GetbhGetblGetbs",
     {0xFE, 0x00, 0x20, 0x3D, 0xEF, 0x11, 0x3E, 0xEF, 0x12, 0x3F, 0xEF},
     {{0, 0x1234}},
     {{0, 0x8534}, {1, 0x8585}, {2, 0xFF85}},
     0,
     0,
     0,
     [](SuperFXTest &t) { Ops(t).PokeRom(0x2000, 0x85); }},
};

void JumpTarget(SuperFXTest &t) { Ops(t).Place(0x40, {0xD3, 0x00, 0x01}); }
void LoopTarget(SuperFXTest &t) { Ops(t).Place(0x40, {0x94, 0x00, 0x01}); }

TEST_P(SuperFXOps, Runs)
{
    const OpCase &c = GetParam();
    std::vector<uint8_t> code = c.code;
    // The case's code is followed by STOP (0x00) and NOP (0x01) at address 0 of the low view.
    code.push_back(0x00);
    code.push_back(0x01);
    std::memcpy(&rom_[kLowView], code.data(), code.size());
    if (c.setup)
        c.setup(*this);
    for (const auto &[n, v] : c.regs)
        SetReg(n, v);
    // Writing SFR presets flags such as Z or CY, which some cases read before their code changes
    // them.
    Write(0x3030, c.sfr_before);
    // Run grants ROM and RAM through SCMR, then writes R15 = 0, which starts the chip.
    Run(0);
    // GO still set means the code did not reach its STOP during the run.
    ASSERT_FALSE(Sfr(kSfrGO)) << "the program did not reach its STOP";
    for (const auto &[n, v] : c.expect)
        EXPECT_EQ(Reg(n), v) << "R" << n;
    const uint16_t sfr = ReadWord(0x3030);
    EXPECT_EQ(sfr & c.flags_set, c.flags_set) << std::hex << "SFR " << sfr;
    EXPECT_EQ(sfr & c.flags_clear, 0u) << std::hex << "SFR " << sfr;
    if (c.check)
        c.check(*this);
}

// Each case's name becomes its test name, so names must be unique and valid as identifiers.
INSTANTIATE_TEST_SUITE_P(Instructions, SuperFXOps, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<OpCase> &info) { return info.param.name; });

// Every opcode of every prefix mode has an operation.
TEST(SuperFXTable, EveryEntryFilled)
{
    // 1024 entries are 256 opcodes for each of four prefix modes: none, ALT1, ALT2 and ALT3, the
    // mode Alt2ThenAlt1IsAlt3Cmp reaches.
    for (int i = 0; i < 1024; i++)
        EXPECT_NE(SuperFXOpcodeTable[i], nullptr) << std::hex << i;
}

}  // namespace
}  // namespace corvid::test
