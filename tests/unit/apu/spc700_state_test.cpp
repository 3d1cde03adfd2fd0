// The SPC700 section of the sound block, resets, refused damaged sections,
// stepped instructions resumed across runs and state loads, and the SPC image.
#include <climits>
#include <string>

#include "apu/apu.h"
#include "spc700_fixture.h"

namespace {

using corvid::test::SMPTest;

// Reads slot `slot` of the register area that follows the 65536 RAM bytes, as four bytes with the
// low byte first, so slot 3 is bytes 65548 to 65551. The top byte is cast before its shift by 24,
// because a promoted int holding 0x80 or more would overflow when shifted that far.
uint32_t Slot(const std::vector<uint8_t> &block, int slot)
{
    const uint8_t *q = block.data() + 65536 + slot * 4;
    return q[0] | q[1] << 8 | q[2] << 16 | static_cast<uint32_t>(q[3]) << 24;
}

// Writes `value` low byte first into the same four bytes that `Slot` reads, so a `SetSlot`
// followed by a `Slot` on the same index returns `value`.
void SetSlot(std::vector<uint8_t> &block, int slot, uint32_t value)
{
    uint8_t *q = block.data() + 65536 + slot * 4;
    for (int k = 0; k < 4; k++)
        q[k] = static_cast<uint8_t>(value >> (8 * k));
}

// The buffer starts filled with 0xEE, so any byte the save skips shows up as 0xEE instead of a
// zero that could match by chance. The returned end pointer must be exactly `kSMPSectionSize`
// bytes past the start, which pins the section's length.
std::vector<uint8_t> Save()
{
    std::vector<uint8_t> block(kSMPSectionSize, 0xEE);
    uint8_t *end = CrvSaveSMPState(SMP, block.data());
    EXPECT_EQ(end, block.data() + kSMPSectionSize);
    return block;
}

// After power-on, all 65536 RAM bytes save as 0 and the 41 slots save as 0, except slot 3
// (0xFFC0), slot 4 (0xEF) and slots 14 and 16 (1).
TEST_F(SMPTest, PowerOnSavesAsTheResetValues)
{
    SMP.scratch[0] = 0;
    CrvPowerOnSMP(SMP);
    std::vector<uint8_t> block = Save();
    for (int a = 0; a < 65536; a++)
        ASSERT_EQ(block[a], 0) << a;
    for (int slot = 0; slot < 41; slot++) {
        uint32_t want = slot == 3 ? 0xFFC0 : slot == 4 ? 0xEF : (slot == 14 || slot == 16) ? 1 : 0;
        EXPECT_EQ(Slot(block, slot), want) << "slot " << slot;
    }
}

// Soft reset keeps the clock counter, the three timer targets and scratch, but it clears the timer
// enables and RAM and sets PC to 0xFFC0 and PSW to 0x02. The power-on at the end shows that the
// counter and targets are cleared only there.
TEST_F(SMPTest, SoftResetKeepsTheClockAndTimerTargets)
{
    SMP.clockCounter = 7;
    SMP.timers[0].target = 3;
    SMP.timers[1].target = 5;
    SMP.timers[2].target = 7;
    SMP.timers[1].enabled = 1;
    SMP.ram[0x1234] = 9;
    SMP.PC = 0x400;
    SMP.scratch[4] = 0x55;
    CrvSoftResetSMP(SMP);
    EXPECT_EQ(SMP.clockCounter, 7);
    EXPECT_EQ(SMP.timers[0].target, 3);
    EXPECT_EQ(SMP.timers[1].target, 5);
    EXPECT_EQ(SMP.timers[2].target, 7);
    EXPECT_EQ(SMP.timers[1].enabled, 0);
    EXPECT_EQ(SMP.ram[0x1234], 0);
    EXPECT_EQ(SMP.PC, 0xFFC0);
    EXPECT_EQ(PSW(), 0x02);
    EXPECT_EQ(SMP.scratch[4], 0x55);
    CrvPowerOnSMP(SMP);
    EXPECT_EQ(SMP.clockCounter, 0);
    EXPECT_EQ(SMP.timers[2].target, 0);
}

// Every saved field gets a distinct non-default value, so a field that is dropped or swapped fails
// the byte comparison after the reload. The RAM pattern a*7 is odd-stepped, so each of the 256
// low-byte values appears in every page.
TEST_F(SMPTest, SaveAndLoadRoundTripEveryField)
{
    for (int a = 0; a < 65536; a++)
        SMP.ram[a] = static_cast<uint8_t>(a * 7);
    SMP.clockCounter = -5;
    SMP.opcode = 0xD7;
    SMP.cycleStep = 3;
    for (int k = 0; k < 6; k++)
        SMP.scratch[k] = static_cast<uint16_t>(0x1111 * (k + 1));
    SMP.PC = 0x1234;
    SMP.SP = 0x56;
    SMP.A = 1;
    SMP.X = 2;
    SMP.Y = 3;
    SetPSW(0xA5);
    SMP.bootROMEnabled = 0;
    SMP.dspAddress = 0x7C;
    SMP.regF8 = 0x88;
    SMP.regF9 = 0x99;
    for (int t = 0; t < 3; t++)
        SMP.timers[t] = {1, static_cast<uint8_t>(t + 10), static_cast<uint8_t>(t + 20), static_cast<uint8_t>(t + 30),
                         static_cast<uint8_t>(t + 4)};
    std::vector<uint8_t> block = Save();
    // These spot checks pin the layout: slot 2 holds `cycleStep` (3), slot 21 holds timer 0's
    // target (t+10 for t=0), and slot 40 holds `scratch[5]` (0x1111*6 = 0x6666).
    EXPECT_EQ(Slot(block, 2), 3u);
    EXPECT_EQ(Slot(block, 21), 10u);  // timer 0 target
    EXPECT_EQ(Slot(block, 40), 0x6666u);

    // Power-on wipes the live state, so the values read after the load can only have come from
    // `block`. Saving again and comparing it with `block` covers every field at once.
    SMPState before = SMP;
    CrvPowerOnSMP(SMP);
    ASSERT_EQ(CrvLoadSMPState(SMP, block.data(), block.size()), block.data() + kSMPSectionSize);
    EXPECT_EQ(Save(), block);
    EXPECT_EQ(SMP.opcode, before.opcode);
    EXPECT_EQ(PSW(), 0xA5);
}

// Out-of-range slot values are cut rather than refused. N 2 becomes 1, A 0x1FF becomes 0xFF, PC
// 0x12345 keeps its low 16 bits as 0x2345, and scratch 0x1ABCD becomes 0xABCD. Boot ROM 5 and
// timer enable 0x100 become 1, so these two are reduced to nonzero-means-1 rather than masked,
// since masking 0x100 to a byte would give 0.
TEST_F(SMPTest, LoadNormalisesFlagsAndCutsFieldsToTheirWidth)
{
    std::vector<uint8_t> block = Save();
    SetSlot(block, 8, 2);         // N
    SetSlot(block, 5, 0x1FF);     // A
    SetSlot(block, 3, 0x12345);   // PC
    SetSlot(block, 16, 5);        // boot ROM
    SetSlot(block, 30, 0x100);    // timer 2 enabled
    SetSlot(block, 35, 0x1ABCD);  // scratch 0
    ASSERT_NE(CrvLoadSMPState(SMP, block.data(), block.size()), nullptr);
    EXPECT_EQ(SMP.N, 1);
    EXPECT_EQ(SMP.A, 0xFF);
    EXPECT_EQ(SMP.PC, 0x2345);
    EXPECT_EQ(SMP.bootROMEnabled, 1);
    EXPECT_EQ(SMP.timers[2].enabled, 1);
    EXPECT_EQ(SMP.scratch[0], 0xABCD);
}

// A damaged section (from a file or a netplay peer) is refused whole.
TEST_F(SMPTest, DamagedSectionsAreRefusedAndChangeNothing)
{
    // Each case names the slot to corrupt and the value to write. Two cases also get a second
    // write inside the loop, because their damage depends on the opcode saved in slot 1.
    struct {
        const char *name;
        int slot;
        uint32_t value;
    } cases[] = {
        {"opcode past 255", 1, 0x100},
        {"step of an opcode that runs whole", 2, 1},
        {"step past the last group", 2, 0},  // with opcode $E4 below: steps 0..1
        {"DSP address past a byte", 17, 0x1234},
        {"$F8 past a byte", 18, 0x100},
        {"clock counter owing for ever", 0, static_cast<uint32_t>(INT_MIN)},
        {"clock counter far ahead", 0, static_cast<uint32_t>(INT_MAX)},
    };
    for (auto &dc : cases) {
        SCOPED_TRACE(dc.name);
        NextRow();
        // Opcode $E4 is saved into slot 1, and its step count (0..1) defines which `cycleStep`
        // values are legal for most cases.
        SMP.opcode = 0xE4;
        std::vector<uint8_t> block = Save();
        SetSlot(block, dc.slot, dc.value);
        // The generic write put 0 into slot 2; it is overwritten with 2, one past $E4's last step.
        if (std::string(dc.name) == "step past the last group")
            SetSlot(block, 2, 2);
        // Opcode $00 runs in a single pass in the timing table, so any nonzero step (1 here) is
        // illegal for it.
        if (std::string(dc.name) == "step of an opcode that runs whole")
            SetSlot(block, 1, 0x00);
        // The block's RAM byte differs from the live one, so a load that copied part of the
        // section before refusing would leave 0x77 in `SMP.ram[0x1000]`.
        block[0x1000] = 0x77;
        SMP.ram[0x1000] = 0x11;
        const char *reason = nullptr;
        EXPECT_FALSE(CrvCheckSMPState(block.data(), block.size(), &reason));
        EXPECT_NE(reason, nullptr);
        EXPECT_EQ(CrvLoadSMPState(SMP, block.data(), block.size()), nullptr);
        EXPECT_EQ(SMP.ram[0x1000], 0x11);
        EXPECT_EQ(SMP.opcode, 0xE4u);
    }

    // A truncated section.
    std::vector<uint8_t> block = Save();
    // One byte short of a full section is refused. A null buffer with size 0 and a null reason
    // pointer is also refused, without writing a reason.
    EXPECT_EQ(CrvLoadSMPState(SMP, block.data(), kSMPSectionSize - 1), nullptr);
    EXPECT_FALSE(CrvCheckSMPState(nullptr, 0, nullptr));

    // The last step of a stepped opcode is still accepted.
    SMP.opcode = 0xD7;
    SMP.cycleStep = 4;
    block = Save();
    EXPECT_TRUE(CrvCheckSMPState(block.data(), block.size(), nullptr));
}

// MOV A,$F4 runs as passes of 2 and 1 clocks. After the first pass PC is past both bytes but step
// 1 is pending. The port value written before the second pass (0x5A) is the one that reaches A,
// not the 0x11 written before the first.
TEST_F(SMPTest, APortWriteBetweenPassesIsTheValueRead)
{
    Program({0xE4, 0xF4});  // MOV A,$F4
    CrvWriteAPUPort(0, 0x11);
    EXPECT_EQ(RunPass(), 2);
    EXPECT_EQ(SMP.PC, kOrigin + 2);
    EXPECT_EQ(SMP.cycleStep, 1u);
    CrvWriteAPUPort(0, 0x5A);
    EXPECT_EQ(RunPass(), 1);
    EXPECT_EQ(SMP.A, 0x5A);
    EXPECT_EQ(SMP.cycleStep, 0u);
}

// MOV A,!abs reads the opcode and the low address byte in its first pass, leaving PC at origin+2.
// Changing the high byte afterwards makes the address 0x1034 rather than 0x1234, so A ends as
// 0x66, not 0x77.
TEST_F(SMPTest, MovAbsFetchesItsHighByteInTheNextRun)
{
    Program({0xE5, 0x34, 0x12});
    SMP.ram[0x1234] = 0x77;
    RunPass();
    EXPECT_EQ(SMP.PC, kOrigin + 2);
    SMP.ram[kOrigin + 2] = 0x10;  // the high byte is read only now
    SMP.ram[0x1034] = 0x66;
    RunPass();
    RunPass();
    EXPECT_EQ(SMP.A, 0x66);
}

// A program of stepped instructions run one pass at a time; saving at any
// pass boundary and loading into a fresh SPC700 ends in the same state.
TEST_F(SMPTest, SavingAndLoadingBetweenPassesGivesTheSameEndState)
{
    const std::vector<uint8_t> program = {
        0xE8, 0x30,        // MOV A,#$30
        0xC4, 0x40,        // MOV $40,A
        0x8F, 0x12, 0x41,  // MOV $41,#$12
        0xD7, 0x40,        // MOV [$40]+Y,A
        0xE7, 0x3F,        // MOV A,[$3F+X]
        0xDA, 0x50,        // MOVW $50,YA
        0xBA, 0x40,        // MOVW YA,$40
        0xCA, 0x50, 0x60,  // MOV1 $0050.3,C
        0xAA, 0x50, 0x20,  // MOV1 C,$0050.1
        0xFA, 0x50, 0x60,  // MOV $60,$50
        0xC7, 0x3F,        // MOV [$3F+X],A
        0xEF,              // SLEEP
    };
    // Each run restarts from the same RAM, registers and timer 2 setting (first field 1, target
    // 3), so the reference run and each cut run begin identically.
    auto start = [&] {
        NextRow();
        Poke(kOrigin, program);
        SMP.X = 1;
        SMP.Y = 2;
        SMP.C = 1;
        SMP.timers[2] = {1, 3, 0, 0, 0};
    };
    // The reference state is taken after 40 passes run without interruption.
    const int kPasses = 40;
    start();
    for (int k = 0; k < kPasses; k++)
        RunPass();
    std::vector<uint8_t> reference = Save();
    int32_t referenceDebt = APUClock.dspClockDebt;

    // Every boundary from pass 1 to pass 39 is tried, so the cut falls in the middle of each
    // stepped instruction at least once.
    for (int cut = 1; cut < kPasses; cut++) {
        start();
        for (int k = 0; k < cut; k++)
            RunPass();
        std::vector<uint8_t> saved = Save();
        int32_t debt = APUClock.dspClockDebt;
        // Power-on plus PC 0 makes the live state differ from `saved`, so a field the load failed
        // to restore would change the end state.
        CrvPowerOnSMP(SMP);
        SMP.PC = 0x0000;
        ASSERT_NE(CrvLoadSMPState(SMP, saved.data(), saved.size()), nullptr);
        // `dspClockDebt` belongs to `APUClock`, not to the SPC700 section, so it is carried across
        // by hand to match the uninterrupted run.
        APUClock.dspClockDebt = debt;
        for (int k = cut; k < kPasses; k++)
            RunPass();
        ASSERT_EQ(Save(), reference) << "cut after pass " << cut;
        EXPECT_EQ(APUClock.dspClockDebt, referenceDebt);
    }
}

// The image has a 256-byte header, 65536 bytes of RAM with the readable registers laid over it, a
// 128-byte DSP register area, 64 zero bytes and the 64-byte boot ROM.
TEST_F(SMPTest, SPCImageHoldsTheStateAsTheSPC700ReadsIt)
{
    for (int a = 0; a < 65536; a++)
        SMP.ram[a] = static_cast<uint8_t>(a ^ (a >> 8));
    SMP.PC = 0x1234;
    SMP.A = 0x11;
    SMP.X = 0x22;
    SMP.Y = 0x33;
    SMP.SP = 0x44;
    SetPSW(0xA5);
    SMP.dspAddress = 0x0C;
    SMP.regF8 = 0x88;
    SMP.regF9 = 0x99;
    SMP.timers[0].output = 5;
    SMP.timers[2].output = 9;
    APUClock.inputPorts[0] = 0xC0;
    APUClock.inputPorts[3] = 0xC3;
    SDSP.visibleRegs[0x0C] = 0x7E;
    SDSP.visibleRegs[0x7F] = 0x42;
    APUClock.dspClockDebt = 40;

    std::vector<uint8_t> image(kSPCImageSize, 0xEE);
    CrvBuildSPCImage(SMP, image.data());
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(image.data()), 33), "SNES-SPC700 Sound File Data v0.30");
    EXPECT_EQ(image[33], 26);
    EXPECT_EQ(image[34], 26);
    EXPECT_EQ(image[35], 27);
    EXPECT_EQ(image[36], 30);
    // PC is stored low byte first (0x34, 0x12), followed by A, X, Y, PSW and SP.
    EXPECT_EQ(image[37], 0x34);
    EXPECT_EQ(image[38], 0x12);
    EXPECT_EQ(image[39], 0x11);
    EXPECT_EQ(image[40], 0x22);
    EXPECT_EQ(image[41], 0x33);
    EXPECT_EQ(image[42], 0xA5);
    EXPECT_EQ(image[43], 0x44);
    for (int k = 44; k < 256; k++)
        ASSERT_EQ(image[k], 0) << k;
    EXPECT_EQ(image[256 + 0x1234], SMP.ram[0x1234]);
    EXPECT_EQ(image[256 + 0xF1], SMP.ram[0xF1]);  // not a readable register: RAM
    EXPECT_EQ(image[256 + 0xFA], SMP.ram[0xFA]);
    // $F2 holds the DSP address and $F3 holds the visible DSP register it selects (0x7E at 0x0C).
    // $F4 and $F7 hold the input ports 0 and 3.
    EXPECT_EQ(image[256 + 0xF2], 0x0C);
    EXPECT_EQ(image[256 + 0xF3], 0x7E);
    EXPECT_EQ(image[256 + 0xF4], 0xC0);
    EXPECT_EQ(image[256 + 0xF7], 0xC3);
    EXPECT_EQ(image[256 + 0xF8], 0x88);
    EXPECT_EQ(image[256 + 0xF9], 0x99);
    // Offsets 509 and 511 are 256+$FD and 256+$FF, which carry the outputs of timers 0 and 2.
    EXPECT_EQ(image[509], 5);
    EXPECT_EQ(image[511], 9);
    // The dump leaves the running game's timers alone.
    EXPECT_EQ(SMP.timers[0].output, 5);
    EXPECT_EQ(SMP.timers[2].output, 9);
    // Building the image leaves `dspClockDebt` at 0 although it was 40 before the call.
    EXPECT_EQ(APUClock.dspClockDebt, 0);
    // 65792 is 256+65536, the start of the 128 DSP register bytes. 65920 to 65983 must be zero,
    // and the boot ROM follows at 65984.
    EXPECT_EQ(image[65792 + 0x7F], 0x42);
    for (int k = 65920; k < 65984; k++)
        ASSERT_EQ(image[k], 0) << k;
    EXPECT_EQ(0, std::memcmp(image.data() + 65984, CrvSMPBootROM, 64));
}

}  // namespace
