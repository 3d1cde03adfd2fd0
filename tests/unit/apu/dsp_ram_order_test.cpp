// SPC700 programs racing the S-DSP's RAM accesses, run through the line-end
// catch-up as the scheduler runs them: the echo's RAM writes, the voices'
// directory and BRR reads and the SPC700's own accesses must land in clock
// order, and an ENDX write must read back 0 at once.
#include <vector>

#include "apu/apu.h"
#include "apu/apu_records.h"
#include "apu/sdsp.h"
#include "apu/spc700.h"
#include "apu_fixture.h"

namespace {

using corvid::test::APUFixture;

constexpr uint16_t kOrigin = 0x0200;
constexpr uint8_t kFLG = 0x6C, kENDX = 0x7C, kESA = 0x6D, kEDL = 0x7D, kDIR = 0x5D, kKON = 0x4C;

// A small SPC700 assembler for the few instructions the programs use.
struct Program {
    std::vector<uint8_t> bytes;

    void Emit(std::initializer_list<uint8_t> b) { bytes.insert(bytes.end(), b); }
    uint16_t Here() const { return static_cast<uint16_t>(kOrigin + bytes.size()); }
    // MOV $F2,#reg ; MOV $F3,#value (5 clocks each, the write last).
    void WriteDSP(uint8_t reg, uint8_t value) { Emit({0x8F, reg, 0xF2, 0x8F, value, 0xF3}); }
    // MOV !a,A (5 clocks, the write last).
    void StoreA(uint16_t a) { Emit({0xC5, static_cast<uint8_t>(a), static_cast<uint8_t>(a >> 8)}); }
    // MOV $F2,#reg ; MOV A,$F3 ; MOV dp,A: a DSP register kept in page 0.
    void ReadDSP(uint8_t reg, uint8_t dp) { Emit({0x8F, reg, 0xF2, 0xE4, 0xF3, 0xC4, dp}); }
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

// Voice 0 keyed on to the sample of directory entry 0 ($1000), which
// starts at `start`; `delay` clocks after the KON write the program stores
// `value` at `target`, then after about eight samples keeps ENVX and ENDX
// at $20 and $21. A block whose header has end set and loop clear silences
// the voice at the first sample that reads it (and for good: only a key-on
// starts the envelope again); the other blocks here play at full attack.
Program KeyOnRace(uint16_t start, int delay, uint16_t target, uint8_t value)
{
    Program p;
    p.WriteDSP(kFLG, 0x20);
    p.WriteDSP(kDIR, 0x10);
    p.WriteDSP(0x04, 0x00);  // SRCN
    p.WriteDSP(0x05, 0x8F);  // ADSR1: attack at its fastest
    p.WriteDSP(0x06, 0xE0);  // ADSR2: sustain at the top
    p.WriteDSP(0x03, 0x10);  // pitch $1000
    p.WriteDSP(0x00, 0x7F);  // left volume
    // The entry's start address, through $00-$01: MOV dp,#imm ; MOV A,dp ; MOV !a,A.
    p.Emit({0x8F, static_cast<uint8_t>(start), 0x00});
    p.Emit({0x8F, static_cast<uint8_t>(start >> 8), 0x01});
    p.Emit({0xE4, 0x00});
    p.StoreA(0x1000);
    p.Emit({0xE4, 0x01});
    p.StoreA(0x1001);
    p.WriteDSP(kKON, 0x01);
    p.Delay(delay);
    p.Emit({0xE8, value});  // MOV A,#value (2 clocks)
    p.StoreA(target);
    p.Emit({0xCD, 43, 0x1D, 0xD0, 0xFD});  // MOV X,#43 ; DEC X ; BNE: about eight samples
    p.ReadDSP(0x08, 0x20);                 // ENVX of voice 0
    p.ReadDSP(kENDX, 0x21);
    p.Emit({0x8F, 0xA5, 0x10});
    p.Stop();
    return p;
}

class DSPRAMOrderTest : public APUFixture {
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

    // Blocks of 9 bytes at $2000, $2009 and $2012: the first two play
    // (shift 11, no end), the third ends without a loop.
    static void LoadSamples()
    {
        for (uint16_t block : {0x2000, 0x2009, 0x2012}) {
            SMP.ram[block] = block == 0x2012 ? 0x01 : 0xB0;
            for (int k = 1; k < 9; k++)
                SMP.ram[block + k] = 0x77;
        }
        SMP.ram[0x1002] = 0x00;  // loop address $2000
        SMP.ram[0x1003] = 0x20;
    }

    void Load(const Program &p)
    {
        std::copy(p.bytes.begin(), p.bytes.end(), SMP.ram + kOrigin);
        SMP.PC = kOrigin;
        SMP.bootROMEnabled = 0;
    }
};

TEST_F(DSPRAMOrderTest, EchoWritesAndSPC700StoresLandInClockOrder)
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

TEST_F(DSPRAMOrderTest, EndxWriteReadsBackZeroAtOnce)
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

TEST_F(DSPRAMOrderTest, VoicesReadDirectoryAndBlocksAtTheirClocks)
{
    // Voice 0 is keyed on; one clock later each row, the program rewrites a
    // byte the voice reads once at a known clock, from a value that
    // silences the voice to one that plays (or the directory's start from
    // a silent block to a playing one). The KON write is clock 106, so the
    // store of a row lands at clock 113 + delay, and the take at phase 30
    // of sample 3 keys the voice on: stage 2 reads the start at phase 21 of
    // sample 4 (clock 149), stage 3b the first block's header at phase 25
    // of sample 5 (clock 185) and, four decodes on, the next block's at
    // phase 25 of sample 14 (clock 473). A store up to that clock is seen.
    // The same with the sound unit saved and loaded back all along.
    struct Row {
        const char *what;
        uint16_t start;   // the entry's start address
        uint16_t target;  // the byte rewritten
        uint8_t before, after;
        int lastSeen;  // the last delay whose store the voice reads
    } rows[] = {
        {"directory start", 0x2012, 0x1000, 0x12, 0x00, 36},
        {"first header", 0x2000, 0x2000, 0x01, 0xB0, 72},
        {"next header", 0x2000, 0x2009, 0x01, 0xB0, 360},
    };
    for (bool reloading : {false, true})
        for (const Row &r : rows)
            for (int delay = r.lastSeen - 15; delay <= r.lastSeen + 16; delay++) {
                SCOPED_TRACE(testing::Message() << r.what << ", delay " << delay << (reloading ? ", reloaded" : ""));
                SetUp();
                LoadSamples();
                SMP.ram[r.target] = r.before;
                Load(KeyOnRace(r.start, delay, r.target, r.after));
                if (reloading)
                    RunLinesReloading(20);
                else
                    RunLines(20);
                ASSERT_EQ(SMP.ram[0x10], 0xA5) << "the program did not finish";
                EXPECT_EQ(SMP.ram[0x20], delay <= r.lastSeen ? 0x7F : 0x00) << "ENVX";
            }
}

}  // namespace
