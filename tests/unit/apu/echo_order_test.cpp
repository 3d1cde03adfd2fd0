// SPC700 programs racing the S-DSP's echo writes, run through the line-end
// catch-up as the scheduler runs them: the echo's RAM writes and the
// SPC700's own accesses must land in clock order, and an ENDX write must
// read back 0 at once.
#include <vector>

#include "apu/apu.h"
#include "apu/apu_records.h"
#include "apu/sdsp.h"
#include "apu/spc700.h"
#include "apu_fixture.h"

namespace {

using corvid::test::APUFixture;

constexpr uint16_t kOrigin = 0x0200;
constexpr uint8_t kFLG = 0x6C, kENDX = 0x7C, kESA = 0x6D, kEDL = 0x7D;

// A small SPC700 assembler for the few instructions the programs use.
struct Program {
    std::vector<uint8_t> bytes;

    void Emit(std::initializer_list<uint8_t> b) { bytes.insert(bytes.end(), b); }
    uint16_t Here() const { return static_cast<uint16_t>(kOrigin + bytes.size()); }
    // MOV $F2,#reg ; MOV $F3,#value (5 clocks each, the write last).
    void WriteDSP(uint8_t reg, uint8_t value) { Emit({0x8F, reg, 0xF2, 0x8F, value, 0xF3}); }
    void StoreA(uint16_t a) { Emit({0xC5, static_cast<uint8_t>(a), static_cast<uint8_t>(a >> 8)}); }
    // Spins while the byte at a is $FF: MOV A,!a ; CMP A,#$FF ; BEQ back.
    void WaitWhileFF(uint16_t a)
    {
        Emit({0xE5, static_cast<uint8_t>(a), static_cast<uint8_t>(a >> 8), 0x68, 0xFF, 0xF0, 0xF9});
    }
    // Exactly n clocks (n >= 2): NOPs of 2 clocks and one MOV A,$00 of 3.
    void Delay(int n)
    {
        if (n % 2) {
            Emit({0xE4, 0x00});
            n -= 3;
        }
        for (; n > 0; n -= 2)
            Emit({0x00});
    }
    void Stop() { Emit({0x2F, 0xFE}); }  // BRA to itself
};

// The program of the echo race: the EDL write `delay` clocks after the
// first frame write has been seen and undone.
Program EchoRace(int delay)
{
    Program p;
    p.WriteDSP(kESA, 0x40);
    p.WriteDSP(kEDL, 0x00);
    p.Emit({0xE8, 0xFF});  // MOV A,#$FF
    for (uint16_t a = 0x4000; a < 0x4008; a++)
        p.StoreA(a);
    // Echo writes on early in a line: the first frame write falls in
    // the middle of it, while the program polls.
    p.Delay(20);
    p.WriteDSP(kFLG, 0x00);
    p.WaitWhileFF(0x4003);
    p.Emit({0xE8, 0xFF});
    p.StoreA(0x4003);
    p.Delay(delay);
    p.WriteDSP(kEDL, 0x01);
    p.WaitWhileFF(0x4003);
    p.Emit({0xE8, 0xFF});
    p.StoreA(0x4003);
    p.Emit({0xCD, 0x40, 0x1D, 0xD0, 0xFD});  // MOV X,#$40 ; DEC X ; BNE: about 12 samples
    p.WriteDSP(kFLG, 0x20);
    p.Emit({0x8F, 0xA5, 0x10});  // MOV $10,#$A5: done
    p.Stop();
    return p;
}

class EchoOrderTest : public APUFixture {
protected:
    // n lines as RunLines runs them, with the sound unit saved, powered on
    // and loaded back every 100 master cycles.
    static void RunLinesReloading(int n)
    {
        std::vector<uint8_t> block(kAPUStateSize);
        for (int line = 0; line < n; line++) {
            for (int32_t c = 100; c < 1364; c += 100) {
                CPU.Cycles = c;
                CrvReadAPUPort(0);
                CrvSaveAPUState(block.data());
                CrvPowerOnAPU();
                ASSERT_TRUE(CrvLoadAPUState(block.data(), block.size()));
            }
            RunLines(1);
        }
    }

    void Load(const Program &p)
    {
        std::copy(p.bytes.begin(), p.bytes.end(), SMP.ram + kOrigin);
        SMP.PC = kOrigin;
        SMP.bootROMEnabled = 0;
    }
};

TEST_F(EchoOrderTest, EchoWritesAndSPC700StoresLandInClockOrder)
{
    // A one-frame echo (EDL 0) at $4000 over bytes set to $FF. The program
    // waits for the echo to write byte 3 and sets it back to $FF, waits
    // `delay` clocks, writes EDL 1, waits for byte 3 to change again and
    // sets it back once more; a few samples later it turns echo writes off.
    // Phase 29 takes the new size only while the position is 0: an EDL write
    // before that phase makes this sample's frame the last one at offset 0,
    // so byte 3 ends $FF; from phase 29 on the next sample writes offset 0
    // once more (after the program's last store) and byte 3 ends 0. Either
    // way the echo then moves on to offset 4. The same again with the sound
    // unit saved and loaded back all along.
    struct Row {
        int delay;
        int phase;  // S-DSP phase of the clock that writes EDL
        uint8_t byte3;
    } rows[] = {
        {6, 26, 0xFF}, {7, 27, 0xFF}, {8, 28, 0xFF}, {9, 29, 0x00}, {10, 30, 0x00}, {11, 31, 0x00},
    };
    for (bool reloading : {false, true})
        for (const Row &r : rows) {
            SCOPED_TRACE(testing::Message() << "delay " << r.delay << (reloading ? ", reloaded" : ""));
            SetUp();
            Load(EchoRace(r.delay));
            if (reloading)
                RunLinesReloading(20);
            else
                RunLines(20);
            ASSERT_EQ(SMP.ram[0x10], 0xA5) << "the program did not finish";
            EXPECT_EQ(SMP.ram[0x4003], r.byte3);
            for (uint16_t a = 0x4004; a < 0x4008; a++)
                EXPECT_EQ(SMP.ram[a], 0) << std::hex << a;
        }
}

TEST_F(EchoOrderTest, EndxWriteReadsBackZeroAtOnce)
{
    // ENDX written $FF and read straight back, 40 times at every even
    // alignment with the S-DSP's 32 clocks; the reads ORed together.
    Program p;
    p.Emit({0x8F, 0x00, 0x11});  // MOV $11,#0
    p.Emit({0x8F, kENDX, 0xF2});
    p.Emit({0xCD, 40});  // MOV X,#40
    const uint16_t loop = p.Here();
    p.Emit({0xE8, 0xFF, 0xC4, 0xF3, 0xE4, 0xF3, 0x04, 0x11, 0xC4,
            0x11});  // MOV A,#$FF ; MOV $F3,A ; MOV A,$F3 ; OR A,$11 ; MOV $11,A
    p.Emit({0x1D, 0xD0, static_cast<uint8_t>(loop - (p.Here() + 3))});  // DEC X ; BNE loop
    p.Emit({0x8F, 0xA5, 0x10});
    p.Stop();
    Load(p);
    RunLines(30);
    ASSERT_EQ(SMP.ram[0x10], 0xA5) << "the program did not finish";
    EXPECT_EQ(SMP.ram[0x11], 0x00);
}

}  // namespace
