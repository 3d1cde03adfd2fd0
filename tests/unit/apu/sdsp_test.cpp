// S-DSP register file, schedule, voices (BRR, interpolation, key-on) and
// envelopes.
#include <algorithm>
#include <random>

#include "harness.h"
#include "sdsp_fixture.h"

namespace {

using corvid::test::SDSPTest;

// Power-on leaves every working register 0 except $42 and $52, which read 1, and FLG, which reads
// $E0. The visible copies of ENDX and KON hold their own power-on values, apart from the working
// ones. The DSP's RAM pointer is the SMP's own RAM array.
TEST_F(SDSPTest, PowerOnRegisterCopies)
{
    for (int a = 0; a < 128; a++) {
        uint8_t want = a == 0x42 || a == 0x52 ? 1 : a == RegFLG ? 0xE0 : 0;
        EXPECT_EQ(SDSP.regs[a], want) << a;
    }
    EXPECT_EQ(SDSP.visibleRegs[RegFLG], 0xE0);
    EXPECT_EQ(SDSP.visibleRegs[RegENDX], 0xFF);
    EXPECT_EQ(SDSP.visibleRegs[RegKON], 0xD1);
    EXPECT_EQ(SDSP.voiceEnableMask, 0xFFFFu);
    EXPECT_EQ(SDSP.noiseState, 0x4000);
    EXPECT_EQ(SDSP.sampleToggle, 1);
    EXPECT_EQ(SDSP.ram, SMP.ram);
}

TEST_F(SDSPTest, RegisterWritesAndReads)
{
    // An ENDX write stores nothing. The working register, the latch and the read all give 0, and
    // so does the read through the $80 mirror.
    Write(RegENDX, 0x55);
    EXPECT_EQ(SDSP.regs[RegENDX], 0);
    EXPECT_EQ(SDSP.endxLatch, 0);
    EXPECT_EQ(CrvReadSDSPRegister(RegENDX), 0);  // reads back 0 at once
    EXPECT_EQ(CrvReadSDSPRegister(0x80 | RegENDX), 0);
    Write(RegEDL, 0x55);
    EXPECT_EQ(CrvReadSDSPRegister(0x80 | RegEDL), 0x55);  // $80-$FF mirror

    // KON, a voice's ENVX ($x8) and OUTX ($x9) writes land in the pending key-on and in the two
    // latches.
    Write(RegKON, 0x24);
    EXPECT_EQ(SDSP.pendingKeyOn, 0x24);
    Write(0x28, 0x31);  // voice 2 ENVX
    EXPECT_EQ(SDSP.envxLatch, 0x31);
    Write(0x39, 0x42);  // voice 3 OUTX
    EXPECT_EQ(SDSP.outxLatch, 0x42);

    // Addresses $80-$FF are dropped and run no catch-up.
    APUClock.dspClockDebt = 10;
    Write(0x8C, 0x12);
    EXPECT_EQ(SDSP.regs[0x0C], 0);
    EXPECT_EQ(APUClock.dspClockDebt, 10);
    // A write pays the debt first.
    Write(0x0C, 0x12);
    EXPECT_EQ(APUClock.dspClockDebt, 0);
    EXPECT_EQ(SDSP.clockPhase, 10);
    EXPECT_EQ(SDSP.visibleRegs[0x0C], 0x12);
}

// A soft reset touches only working state. FLG goes back to $E0 while a read still returns the
// written $20. The phase returns to 0, the echo buffer is cleared and the noise state restarts.
TEST_F(SDSPTest, SoftResetSilencesOnlyTheWorkingFLG)
{
    Write(RegFLG, 0x20);
    SDSP.echoBuffer[5] = 9;
    RunSamples(3);
    CrvSoftResetSDSP();
    EXPECT_EQ(SDSP.regs[RegFLG], 0xE0);
    EXPECT_EQ(CrvReadSDSPRegister(RegFLG), 0x20);
    EXPECT_EQ(SDSP.clockPhase, 0);
    EXPECT_EQ(SDSP.echoBuffer[5], 0);
    EXPECT_EQ(SDSP.noiseState, 0x4000);
}

// Stage 4 of voice 0 uses the latches as they stood before the clock. The directory entry is
// dirLatch × $100 + srcnLatch × 4 = $100 + $40 = $140. Voice 0's position advances by the latched
// pitch, 0 + $123. Stage 1 of voice 2 then reloads srcnLatch with voice 2's SRCN, $33, and the
// phase wraps from 31 to 0.
TEST_F(SDSPTest, OneClockAtPhase31RunsStage4OfVoice0AndStage1OfVoice2)
{
    SDSP.clockPhase = 31;
    SDSP.dirLatch = 0x01;
    SDSP.srcnLatch = 0x10;
    SDSP.regs[0x24] = 0x33;  // voice 2 SRCN
    SDSP.pitch = 0x123;
    CrvRunSDSP(SDSP, 1);
    EXPECT_EQ(SDSP.clockPhase, 0);
    EXPECT_EQ(SDSP.dirEntryAddress, 0x140);
    EXPECT_EQ(SDSP.srcnLatch, 0x33);
    EXPECT_EQ(SDSP.voices[0].samplePos, 0x123);
}

// Each 32 clocks yield one stereo pair, so the ring gains two entries (left and right) wherever
// the run starts within a sample.
TEST_F(SDSPTest, ThirtyTwoClocksFromAnyPhaseGiveOnePair)
{
    for (int start = 0; start < 32; start++) {
        NextRow();
        SDSP.clockPhase = start;
        CrvRunSDSP(SDSP, 32);
        EXPECT_EQ(CrvSampleRingHeld(ring), 2) << start;
        CrvRunSDSP(SDSP, 32);
        EXPECT_EQ(CrvSampleRingHeld(ring), 4) << start;
    }
}

// The whole run is the reference. Five more runs cover the same clocks in pieces and must match
// its saved state, output and RAM byte for byte.
TEST_F(SDSPTest, AnySplitOfTheClocksGivesTheSameStateAndOutput)
{
    auto start = [&] {
        NextRow();
        StartEchoVoice0(0x05);  // echo writes on, noise rate 5
    };
    // 300 whole samples plus 17 clocks, so every run ends mid-sample.
    const int kClocks = 32 * 300 + 17;
    start();
    CrvRunSDSP(SDSP, kClocks);
    std::vector<int16_t> wholeOutput = TakeOutput();
    std::vector<uint8_t> whole(1024);
    CrvSaveSDSPState(whole.data());
    std::vector<uint8_t> wholeRAM(SMP.ram, SMP.ram + 65536);

    std::mt19937 random(7);
    for (int round = 0; round < 5; round++) {
        start();
        int left = kClocks;
        while (left > 0) {
            // Round 0 steps clock by clock, the others in runs that may
            // hold whole samples.
            int n = round == 0 ? 1 : std::min<int>(left, 1 + random() % 70);
            CrvRunSDSP(SDSP, n);
            left -= n;
        }
        std::vector<uint8_t> split(1024);
        CrvSaveSDSPState(split.data());
        EXPECT_EQ(split, whole);
        EXPECT_EQ(TakeOutput(), wholeOutput);
        EXPECT_TRUE(std::equal(wholeRAM.begin(), wholeRAM.end(), SMP.ram));
    }
    // The voice really played, and its sound stays what it was.
    EXPECT_NE(*std::max_element(wholeOutput.begin(), wholeOutput.end()), 0);
    // The hash of the output bytes pins the sound itself, not only the agreement between splits.
    EXPECT_EQ(corvid::test::Fnv1a64(wholeOutput.data(), wholeOutput.size() * sizeof(int16_t)), 9441431718090304921ull);
}

// The first sample after the write still shows delay 0 because the key-on is not yet taken. The
// take sets 5, which counts down one per sample. When it reaches 0, the voice starts at its
// directory block with envelope $400 in attack.
TEST_F(SDSPTest, KeyOnTiming)
{
    SetUpVoice0();
    Write(RegKON, 0x01);
    std::vector<int> delays;
    for (int k = 0; k < 7; k++) {
        RunSamples(1);
        delays.push_back(SDSP.voices[0].keyOnDelay);
        if (k == 3) {
            EXPECT_EQ(SDSP.pendingKeyOn, 0);  // removed two samples after the take
        }
    }
    EXPECT_EQ(delays, (std::vector<int>{0, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(SDSP.voices[0].blockAddress, 0x0300);
    EXPECT_EQ(SDSP.voices[0].envelope, 0x400);
    EXPECT_EQ(SDSP.voices[0].envelopeMode, EnvelopeAttack);
    RunSamples(1);
    EXPECT_EQ(SDSP.voices[0].envelope, 0x7FF);
    EXPECT_EQ(SDSP.voices[0].envelopeMode, EnvelopeDecay);
}

// With both bits in one take, the voice still gets delay 5 and attack, so KOFF does not cancel the
// key-on.
TEST_F(SDSPTest, KeyOnWinsOverKeyOffInOneTake)
{
    SetUpVoice0();
    Write(RegKOFF, 0x01);
    Write(RegKON, 0x01);
    RunSamples(2);
    EXPECT_EQ(SDSP.voices[0].keyOnDelay, 5);
    EXPECT_EQ(SDSP.voices[0].envelopeMode, EnvelopeAttack);
}

// Restarting a voice mid-play follows the same delay count as a first key-on. The take's own
// sample keeps the old envelope. The next sample zeroes it, rewinds to $0300 and clears ENDX bit
// 0. Three more samples keep it at 0, and $400 appears when the delay ends.
TEST_F(SDSPTest, KeyOnAgainRestartsThePlayingVoice)
{
    SetUpVoice0();
    Write(RegKON, 0x01);
    RunSamples(40);
    ASSERT_NE(SDSP.voices[0].envelope, 0);
    ASSERT_EQ(CrvReadSDSPRegister(RegENDX) & 1, 1);  // the looping block has passed
    Write(RegKON, 0x01);
    int take = 0;
    while (SDSP.voices[0].keyOnDelay != 5 && take < 4) {
        RunSamples(1);
        take++;
    }
    ASSERT_EQ(SDSP.voices[0].keyOnDelay, 5);
    EXPECT_NE(SDSP.voices[0].envelope, 0);  // the sample of the take still plays
    RunSamples(1);
    EXPECT_EQ(SDSP.voices[0].envelope, 0);
    EXPECT_EQ(SDSP.voices[0].blockAddress, 0x0300);
    EXPECT_EQ(CrvReadSDSPRegister(RegENDX) & 1, 0);
    RunSamples(3);
    EXPECT_EQ(SDSP.voices[0].envelope, 0);
    RunSamples(1);
    EXPECT_EQ(SDSP.voices[0].envelope, 0x400);
}

// Output is interleaved left and right, so 64 samples give 128 entries. A step of 2 walks the left
// channel, and an offset of 32 entries is 16 samples, one period. Key-off waits 2 + 256 + 2
// samples: a full $7FF falls by 8 per sample, and after 255 steps $7FF − 2040 = 7 is left, so step
// 256 reaches 0, as ReleaseFromFullTakes256Samples also shows.
TEST_F(SDSPTest, SquareWavePlaysWithItsPeriodAndKeyOffReleases)
{
    SetUpVoice0();
    Write(RegKON, 0x01);
    RunSamples(40);
    TakeOutput();
    RunSamples(64);
    std::vector<int16_t> out = TakeOutput();
    ASSERT_EQ(out.size(), 128u);
    // Sixteen samples per period at pitch $1000: the left channel repeats.
    for (size_t k = 0; k + 32 < out.size(); k += 2)
        EXPECT_EQ(out[k], out[k + 32]) << k;
    EXPECT_GT(*std::max_element(out.begin(), out.end()), 4000);
    EXPECT_LT(*std::min_element(out.begin(), out.end()), -4000);
    EXPECT_EQ(out[0], out[1]);  // both volumes are equal

    Write(RegKOFF, 0x01);
    RunSamples(2 + 256 + 2);
    EXPECT_EQ(SDSP.voices[0].envelope, 0);
    TakeOutput();
    RunSamples(4);
    for (int16_t v : TakeOutput())
        EXPECT_EQ(v, 0);
}

// Here the sample ends without looping. Once the key-on delay reaches 0, every sample must show
// envelope 0 in release. The voice still moves its block address to the loop address.
TEST_F(SDSPTest, EndWithoutLoopSilencesTheVoiceAndSetsENDX)
{
    LoadSquareWave(0xB1);
    SetUpVoice0();
    SMP.ram[0x300] = 0xB1;
    Write(RegKON, 0x01);
    int endxAt = -1;
    for (int k = 1; k <= 20 && endxAt < 0; k++) {
        RunSamples(1);
        if (SDSP.voices[0].keyOnDelay == 0) {
            EXPECT_EQ(SDSP.voices[0].envelope, 0) << k;
            EXPECT_EQ(SDSP.voices[0].envelopeMode, EnvelopeRelease) << k;
        }
        if (CrvReadSDSPRegister(RegENDX) & 1)
            endxAt = k;
    }
    // Key-on taken in sample 2; pairs 1-3 decoded in samples 4-6; the pitch
    // moves from sample 8 on, so pair 4 is decoded at the end of sample 12
    // and ENDX shows it early in sample 13.
    EXPECT_EQ(endxAt, 13);
    EXPECT_EQ(SDSP.voices[0].blockAddress, 0x0300);  // the loop address
}

TEST_F(SDSPTest, MaskedVoiceStaysSilentButRuns)
{
    SetUpVoice0();
    // The mask $FFFE & $FEFF = $FEFE clears bits 0 and 8. Voice 0's output is dropped, but its
    // envelope and ENVX still advance.
    CrvSetSDSPVoiceMask(0xFFFE & 0xFEFF);
    Write(RegKON, 0x01);
    RunSamples(40);
    for (int16_t v : TakeOutput())
        EXPECT_EQ(v, 0);
    EXPECT_NE(SDSP.voices[0].envelope, 0);
    EXPECT_NE(CrvReadSDSPRegister(RegENVX), 0);
}

// A BRR decode reads brrHeader, byte0 from brrByte and byte1 from RAM at $0302, with blockAddress
// $0300 and offset 1. The named case "shift 12" gives 7 << 12 = 28672 and −8 << 12 = −32768.
struct BRRCase {
    const char *name;
    uint8_t header;
    uint8_t byte0, byte1;
    int32_t older, oldest;  // brrSamples[11] and [10] before decoding
    int32_t want0, want1;   // entries 0 and 1 afterwards
};

const BRRCase kBRRCases[] = {
    {"shift 12, nibbles 7 and -8", 0xC0, 0x78, 0x00, 0, 0, 28672, -32768},
    {"shift 13, negative and positive", 0xD0, 0xF1, 0x00, 0, 0, -4096, 0},
    {"shift 14", 0xE0, 0x87, 0x00, 0, 0, -4096, 0},
    {"shift 15", 0xF0, 0x97, 0x00, 0, 0, -4096, 0},
    // The second sample's history is the first one just written (older) and
    // the last of the previous group (oldest).
    {"filter 1", 0x44, 0x10, 0x00, 100, 50, 108, 100},
    {"filter 2", 0x48, 0x10, 0x00, 100, 50, 158, 206},
    {"filter 3", 0x4C, 0x10, 0x00, 100, 50, 152, 190},
    {"a clamped 32767 is stored as -2", 0xC8, 0x70, 0x00, 30000, 0, -2, -28130},
};

// The two bytes hold four nibbles, so one call writes four samples and leaves brrWritePos at 4.
// The history is kept twice: entry 0 must also appear at 12.
TEST_F(SDSPTest, BRRDecoding)
{
    for (const BRRCase &bc : kBRRCases) {
        SCOPED_TRACE(bc.name);
        NextRow();
        SDSPVoice &v = SDSP.voices[0];
        v.brrSamples[11] = bc.older;
        v.brrSamples[10] = bc.oldest;
        v.blockAddress = 0x300;
        v.blockOffset = 1;
        SMP.ram[0x302] = bc.byte1;
        SDSP.brrHeader = bc.header;
        SDSP.brrByte = bc.byte0;
        CrvDecodeBRRSamples(SDSP, v);
        EXPECT_EQ(v.brrSamples[0], bc.want0);
        EXPECT_EQ(v.brrSamples[12], bc.want0);
        EXPECT_EQ(v.brrSamples[1], bc.want1);
        EXPECT_EQ(v.brrWritePos, 4);
    }
}

TEST_F(SDSPTest, InterpolationWeights)
{
    SDSPVoice &v = SDSP.voices[0];
    // With 2048 in one tap and zeros in the others, the result is that tap's weight. Bits 12 and
    // up of samplePos pick the sample, and the next bits (pos >> 4 here) pick the table row o.
    auto weigh = [&](int method, int32_t pos, int tap) {
        CoreSettings.InterpolationMethod = static_cast<uint32_t>(method);
        std::fill(std::begin(v.brrSamples), std::end(v.brrSamples), 0);
        v.brrWritePos = 0;
        v.samplePos = pos;
        v.brrSamples[tap] = 2048;
        return CrvInterpolateVoice(v);
    };
    // Gaussian at o = 0 weighs (370, 1305, 374, 0); other values act as Gaussian.
    EXPECT_EQ(weigh(2, 0, 0), 370);
    EXPECT_EQ(weigh(2, 0, 1), 1304);  // the result's low bit is cleared
    EXPECT_EQ(weigh(2, 0, 2), 374);
    EXPECT_EQ(weigh(2, 0, 3), 0);
    EXPECT_EQ(weigh(9, 0, 1), 1304);
    // Cubic at o = 64.
    EXPECT_EQ(weigh(3, 64 << 4, 0), -144);
    EXPECT_EQ(weigh(3, 64 << 4, 1), 1776);
    EXPECT_EQ(weigh(3, 64 << 4, 2), 464);
    EXPECT_EQ(weigh(3, 64 << 4, 3), -48);
    EXPECT_EQ(weigh(3, 0, 1), 2048);
    // Linear half way, nearest.
    EXPECT_EQ(weigh(1, 0x800, 0), 1024);
    EXPECT_EQ(weigh(0, 0x800, 0), 2048);
    // Sinc at o = 64: the row scaled by 2048 / 16384.
    EXPECT_EQ(weigh(4, 64 << 4, 3), 14027 / 8);
    // The position selects the sample: one whole sample on.
    EXPECT_EQ(weigh(0, 0x1000, 1), 2048);
}

// The Gauss table rises monotonically over 512 entries, and its first 16 entries are 0. The four
// weights for any offset o sum to 2048 ± 1. Every sinc row sums to 16384 ± 2, and row r equals row
// 256 − r reversed, so the table is symmetric about half a sample.
TEST_F(SDSPTest, InterpolationTables)
{
    const int16_t *g = CrvSDSPGaussTable;
    EXPECT_EQ(g[255], 370);
    EXPECT_EQ(g[256], 374);
    EXPECT_EQ(g[511], 1305);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(g[i], 0);
    for (int i = 1; i < 512; i++)
        EXPECT_LE(g[i - 1], g[i]);
    for (int o = 0; o < 256; o++) {
        int sum = g[o] + g[255 - o] + g[256 + o] + g[511 - o];
        EXPECT_GE(sum, 2047);
        EXPECT_LE(sum, 2049);
    }
    const int16_t rows[4][8] = {
        {39, -315, 666, 15642, 666, -315, 39, -38},
        {38, -302, 613, 15642, 718, -328, 41, -38},
        {-5, 276, -1667, 14027, 4881, -1304, 195, -17},
        {0, 363, -2070, 9898, 9898, -2070, 363, 0},
    };
    const int rowIndex[4] = {0, 1, 64, 128};
    for (int k = 0; k < 4; k++)
        EXPECT_TRUE(std::equal(rows[k], rows[k] + 8, CrvSDSPSincTable[rowIndex[k]])) << rowIndex[k];
    for (int r = 0; r < 256; r++) {
        int sum = 0;
        for (int k = 0; k < 8; k++)
            sum += CrvSDSPSincTable[r][k];
        EXPECT_GE(sum, 16382) << r;
        EXPECT_LE(sum, 16386) << r;
        if (r > 0) {
            for (int k = 0; k < 8; k++)
                EXPECT_EQ(CrvSDSPSincTable[r][k], CrvSDSPSincTable[256 - r][7 - k]) << r;
        }
    }
    const int16_t *c = CrvSDSPCubicTable;
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(c[257], 2048);
    EXPECT_EQ(c[128], -128);
    EXPECT_EQ(c[257 + 128], 1152);
    EXPECT_EQ(c[256], 0);
    EXPECT_EQ(c[513], 0);
}

// One envelope step of voice 0 from a given state.
struct EnvelopeCase {
    const char *name;
    uint8_t adsr1, adsr2, gain;
    EnvelopeMode mode;
    int32_t envelope, raw;
    int32_t rateCounter;
    int32_t wantEnvelope;
    EnvelopeMode wantMode;
};

// Worked rows: release drops $7FF by 8 to $7F7. Direct gain $7F sets $7F × 16 = $7F0. Decay 7
// fires only when the counter is even, taking $400 to $3FC at counter 2 and leaving it at counter
// 3.
const EnvelopeCase kEnvelopeCases[] = {
    {"release steps by 8", 0x8F, 0, 0, EnvelopeRelease, 0x7FF, 0, 1, 0x7F7, EnvelopeRelease},
    {"release floors at 0", 0x8F, 0, 0, EnvelopeRelease, 5, 0, 1, 0, EnvelopeRelease},
    {"attack 15 adds $400", 0x8F, 0, 0, EnvelopeAttack, 0, 0, 1, 0x400, EnvelopeAttack},
    {"attack 15 clamps and decays", 0x8F, 0, 0, EnvelopeAttack, 0x400, 0, 1, 0x7FF, EnvelopeDecay},
    {"attack 0 waits for its rate", 0x80, 0, 0, EnvelopeAttack, 0, 0, 1, 0, EnvelopeAttack},
    {"attack 0 fires at counter 0", 0x80, 0, 0, EnvelopeAttack, 0, 0, 0, 0x20, EnvelopeAttack},
    {"decay 7 fires on even counters", 0xF0, 0x00, 0, EnvelopeDecay, 0x400, 0, 2, 0x3FC, EnvelopeDecay},
    {"decay 7 skips odd counters", 0xF0, 0x00, 0, EnvelopeDecay, 0x400, 0, 3, 0x400, EnvelopeDecay},
    {"sustain level 7 on the first decay", 0xF0, 0xE0, 0, EnvelopeDecay, 0x7FF, 0, 2, 0x7F7, EnvelopeSustain},
    {"gain direct $7F", 0x00, 0, 0x7F, EnvelopeAttack, 0, 0, 1, 0x7F0, EnvelopeAttack},
    {"gain linear decrease clamps at 0", 0x00, 0, 0x9F, EnvelopeAttack, 0x10, 0, 1, 0, EnvelopeDecay},
    {"gain exponential never below 0", 0x00, 0, 0xBF, EnvelopeSustain, 0, 0, 1, 0, EnvelopeSustain},
    {"gain bent increase after a negative raw", 0x00, 0, 0xFF, EnvelopeAttack, 0x700, -16, 1, 0x708, EnvelopeAttack},
    {"gain bent increase below $600", 0x00, 0, 0xFF, EnvelopeAttack, 0x100, 0x100, 1, 0x120, EnvelopeAttack},
    {"rate 0 never fires but the mode changes", 0x00, 0, 0x80, EnvelopeDecay, 0x10, 0, 0, 0x10, EnvelopeDecay},
};

// Each case starts from a fresh row and runs exactly one envelope step, so the expected values
// come from a single step.
TEST_F(SDSPTest, EnvelopeSteps)
{
    for (const EnvelopeCase &ec : kEnvelopeCases) {
        SCOPED_TRACE(ec.name);
        NextRow();
        SDSPVoice &v = SDSP.voices[0];
        SDSP.adsr1Latch = ec.adsr1;
        SDSP.regs[RegADSR2] = ec.adsr2;
        SDSP.regs[RegGain] = ec.gain;
        v.envelopeMode = ec.mode;
        v.envelope = ec.envelope;
        v.envelopeRaw = ec.raw;
        SDSP.rateCounter = ec.rateCounter;
        CrvStepEnvelope(SDSP, v);
        EXPECT_EQ(v.envelope, ec.wantEnvelope);
        EXPECT_EQ(v.envelopeMode, ec.wantMode);
    }
}

// With a zero rate counter, release still steps every call. The cap of 1000 stops a loop that
// never reaches 0 and lets the count check fail.
TEST_F(SDSPTest, ReleaseFromFullTakes256Samples)
{
    SDSPVoice &v = SDSP.voices[0];
    v.envelopeMode = EnvelopeRelease;
    v.envelope = 0x7FF;
    int steps = 0;
    while (v.envelope > 0 && steps < 1000) {
        CrvStepEnvelope(SDSP, v);
        steps++;
    }
    EXPECT_EQ(steps, 256);
}

// With FLG $20 the noise rate is 0, so ten samples leave the state at its power-on $4000. With $3F
// the rate is 31, and a single sample must change the state.
TEST_F(SDSPTest, NoiseFollowsItsRate)
{
    Write(RegFLG, 0x20);  // rate 0: never
    RunSamples(10);
    EXPECT_EQ(SDSP.noiseState, 0x4000);
    Write(RegFLG, 0x3F);  // rate 31: every sample
    int32_t before = SDSP.noiseState;
    RunSamples(1);
    EXPECT_NE(SDSP.noiseState, before);
    EXPECT_EQ(SDSP.rateCounter, 30719 - 10);
}

}  // namespace
