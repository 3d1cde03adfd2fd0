// The S-DSP's silent paths (silent voices, silent echo, whole silent
// samples) against the reference run that does every stage in full: the
// same state, RAM and output after runs of any length, with register writes
// between runs that bring the chip in and out of silence.
#include <cstring>
#include <random>
#include <string>

#include "sdsp_fixture.h"

namespace {

using corvid::test::SDSPTest;

struct Outcome {
    std::vector<uint8_t> state;
    std::vector<uint8_t> ram;
    std::vector<uint8_t> echoBuffer;
    std::vector<int16_t> output;
};

// A register write made before the run of step `step`.
struct ScriptedWrite {
    int step;
    uint8_t reg;
    uint8_t value;
};

struct SilentCase {
    const char *name;
    bool pitched;  // PitchAllVoices first
    std::vector<ScriptedWrite> writes;
    bool shadowBuffer;
    bool endsSilent;
    bool churn = false;  // sources, directory and pitches rewritten between runs, over random RAM  // every voice back
                         // at envelope 0 by the end
};

const SilentCase kCases[] = {
    {"power-on: muted, echo writes off", false, {}, false, true},
    {"silent voices decoding, echo written, FIR 0", true, {}, false, true},
    {"as above through the shadow echo buffer", true, {}, true, true},
    // The latches of voices 1 and 2 formed in one run, used in the next.
    {"sources and directory moved between runs",
     true,
     {{100, 0x14, 0x02}, {101, 0x24, 0x01}, {102, RegDIR, 0x03}, {140, RegDIR, 0x02}, {141, 0x04, 0x03}},
     false,
     true},
    // Echo writes land on the directory and the blocks the voices read.
    {"echo buffer over the directory and the samples", true, {{0, RegESA, 0x02}, {0, RegEDL, 0x01}}, false, true},
    {"sources, directory and pitches rewritten between runs", true, {}, false, true, true},
    {"the same with the echo over them", true, {{0, RegESA, 0x02}, {0, RegEDL, 0x04}}, false, true, true},
    {"silent voices with a FIR that echoes the old buffer",
     true,
     {{0, 0x0F, 0x40}, {0, 0x3F, 0x20}, {150, 0x7F, 0xF0}},
     false,
     true},
    // Keyed on out of silence, keyed off, released to 0 and silent again;
    // then a FIR tap is set and cleared while silent.
    {"key-on, key-off and release back to silence",
     true,
     {{40, RegEON, 0x05},
      {40, RegKON, 0x05},
      {120, RegKOFF, 0x05},
      {160, RegKOFF, 0x00},
      {600, 0x2F, 0x30},
      {650, 0x2F, 0x00},
      {700, RegENDX, 0x00}},
     false,
     true},
    {"a voice keyed on while the FIR is 0 and left playing",
     true,
     {{30, RegKON, 0x40}, {31, RegFLG, 0x29}, {300, RegESA, 0x41}},
     false,
     false},
};

class SDSPSilentTest : public SDSPTest {
protected:
    void RunRandomStates(bool sounding, uint32_t seed, uint32_t interpolation);

    // Every voice on one of four samples at its own pitch, never keyed on:
    // silent, but each one decodes its BRR blocks and sets ENDX as it loops.
    // Samples 1 to 3 are one-block copies at $0310, $0320 and $0330 that
    // end (1 without the loop flag) and loop to $0300.
    static void PitchAllVoices()
    {
        LoadSquareWave();
        for (int n = 1; n < 4; n++) {
            std::memcpy(SMP.ram + 0x300 + 16 * n, SMP.ram + 0x300, 9);
            SMP.ram[0x200 + 4 * n] = static_cast<uint8_t>(16 * n);
            SMP.ram[0x201 + 4 * n] = 0x03;
            SMP.ram[0x202 + 4 * n] = 0x00;
            SMP.ram[0x203 + 4 * n] = 0x03;
        }
        SMP.ram[0x310] = 0xB1;
        SMP.ram[0x321] = 0x13;
        CrvWriteSDSPRegister(RegDIR, 0x02);
        const uint16_t pitches[8] = {0x1000, 0x3FFF, 0x0800, 0x2345, 0x0001, 0x1FFF, 0x0FFF, 0x3000};
        for (int v = 0; v < 8; v++) {
            const uint8_t base = static_cast<uint8_t>(v * 16);
            CrvWriteSDSPRegister(base + RegPitchL, static_cast<uint8_t>(pitches[v]));
            CrvWriteSDSPRegister(base + RegPitchH, static_cast<uint8_t>(pitches[v] >> 8));
            CrvWriteSDSPRegister(base + RegSRCN, static_cast<uint8_t>((v * 3) & 3));
            CrvWriteSDSPRegister(base + RegVolL, 0x50);
            CrvWriteSDSPRegister(base + RegVolR, 0x30);
            CrvWriteSDSPRegister(base + RegADSR1, 0x8F);
            CrvWriteSDSPRegister(base + RegADSR2, 0xE0);
        }
        CrvWriteSDSPRegister(RegMVolL, 0x7F);
        CrvWriteSDSPRegister(RegMVolR, 0x7F);
        // Echo at $4000 (2 KB) written, its old contents read back, noise rate 9.
        CrvWriteSDSPRegister(RegESA, 0x40);
        CrvWriteSDSPRegister(RegEDL, 0x01);
        CrvWriteSDSPRegister(RegEVolL, 0x40);
        CrvWriteSDSPRegister(RegEVolR, 0x20);
        CrvWriteSDSPRegister(RegEFB, 0x30);
        CrvWriteSDSPRegister(RegFLG, 0x09);
        for (int a = 0x4000; a < 0x4800; a++)
            SMP.ram[a] = static_cast<uint8_t>(a * 37);
    }

    Outcome Run(const SilentCase &sc, bool reference, uint32_t seed)
    {
        SetUp();
        CoreSettings.EnableShadowBuffer = sc.shadowBuffer;
        if (sc.pitched)
            PitchAllVoices();
        std::mt19937 random(seed);
        if (sc.churn)
            for (int a = 0; a < 0x4000; a++)
                SMP.ram[a] = static_cast<uint8_t>(random());
        Outcome o;
        for (int step = 0; step < 800; step++) {
            for (const ScriptedWrite &w : sc.writes)
                if (w.step == step)
                    Write(w.reg, w.value);
            if (sc.churn && random() % 2) {
                const uint8_t regs[] = {RegSRCN, RegPitchL, RegPitchH, RegSRCN};
                const int v = static_cast<int>(random() % 8);
                const uint8_t reg = random() % 5 == 0 ? static_cast<uint8_t>(RegDIR)
                                                      : static_cast<uint8_t>(v * 16 + regs[random() % 4]);
                Write(reg, static_cast<uint8_t>(random() % (reg == RegDIR ? 0x40 : 256)));
            }
            // Runs of one to three samples from any phase, as the line-end
            // catch-up makes them; runs from a sample's start, so that whole
            // samples follow a write; now and then a long one.
            const int toStart = (32 - SDSP.clockPhase) & 31;
            const uint32_t kind = random() % 3;
            int clocks = step % 50 == 7 ? 32 * 40 + static_cast<int>(random() % 32)
                         : kind == 0    ? toStart + 32 * (1 + static_cast<int>(random() % 3))
                                        : 1 + static_cast<int>(random() % 100);
            if (clocks == 0)
                clocks = 32;
            if (reference)
                CrvRunSDSPReference(SDSP, clocks);
            else
                CrvRunSDSP(SDSP, clocks);
            std::vector<int16_t> out = TakeOutput();
            o.output.insert(o.output.end(), out.begin(), out.end());
        }
        o.state.resize(1024);
        CrvSaveSDSPState(o.state.data());
        o.ram.assign(SMP.ram, SMP.ram + 65536);
        o.echoBuffer.assign(SDSP.echoBuffer, SDSP.echoBuffer + sizeof SDSP.echoBuffer);
        return o;
    }
};

TEST_F(SDSPSilentTest, SilentPathsGiveWhatTheReferenceGives)
{
    for (const SilentCase &sc : kCases) {
        SCOPED_TRACE(sc.name);
        for (uint32_t seed = 1; seed <= 3; seed++) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            const Outcome want = Run(sc, true, seed);
            const Outcome got = Run(sc, false, seed);
            EXPECT_EQ(got.output, want.output);
            EXPECT_EQ(got.state, want.state);
            EXPECT_TRUE(got.ram == want.ram);
            EXPECT_TRUE(got.echoBuffer == want.echoBuffer);
            bool silent = true;
            for (const SDSPVoice &v : SDSP.voices)
                silent = silent && v.envelope == 0;
            EXPECT_EQ(silent, sc.endsSilent);
        }
    }
}

// The cases above reach what they are meant to: voices that played (and
// echo that sounded) while the voices were silent.
TEST_F(SDSPSilentTest, CasesReachSoundAndSilentEcho)
{
    auto named = [](const char *name) -> const SilentCase & {
        for (const SilentCase &sc : kCases)
            if (std::string(sc.name) == name)
                return sc;
        return kCases[0];
    };
    const Outcome keyed = Run(named("key-on, key-off and release back to silence"), false, 1);
    const Outcome echoed = Run(named("silent voices with a FIR that echoes the old buffer"), false, 1);
    auto loud = [](const std::vector<int16_t> &v) {
        for (int16_t s : v)
            if (s != 0)
                return true;
        return false;
    };
    EXPECT_TRUE(loud(keyed.output));
    EXPECT_TRUE(loud(echoed.output));
    EXPECT_FALSE(loud(Run(kCases[1], false, 1).output));
}

}  // namespace

// Runs from random states (RAM, registers, latches, voice positions; the
// scripted runs above reach few of them) through CrvRunSDSP and the
// reference: one run from a sample's start, or from any phase, gives the
// reference's whole record. With `sounding`, voices play too: envelopes,
// modes, key-on delays and pending key-ons at random, some voices silent.
void SDSPSilentTest::RunRandomStates(bool sounding, uint32_t seed, uint32_t interpolation)
{
    std::mt19937 random(seed);
    auto any = [&](uint32_t n) { return static_cast<int32_t>(random() % n); };
    std::vector<uint8_t> ram(65536);
    for (uint8_t &b : ram)
        b = static_cast<uint8_t>(random());
    for (int round = 0; round < 3000; round++) {
        SetUp();
        CoreSettings.InterpolationMethod = interpolation;
        SDSPState &d = SDSP;
        for (int a = 0; a < 128; a++)
            if ((a & 0x0F) != 0x0F || round % 2)  // half of the rounds with the FIR at 0
                d.regs[a] = d.visibleRegs[a] = static_cast<uint8_t>(random());
        d.regs[RegKON] = d.visibleRegs[RegKON] = 0;
        for (SDSPVoice &v : d.voices) {
            v.samplePos = any(0x8000);
            v.blockAddress = any(0x10000);
            v.blockOffset = 1 + 2 * any(4);
            v.brrWritePos = 4 * any(3);
            for (int i = 0; i < 12; i++)
                v.brrSamples[i] = v.brrSamples[i + 12] = static_cast<int16_t>(random()) & ~1;
            v.envxValue = static_cast<uint8_t>(any(128));
            if (sounding && any(2)) {
                v.envelope = any(0x800);
                v.envelopeRaw = any(0x800);
                v.envelopeMode = static_cast<EnvelopeMode>(any(4));
                v.keyOnDelay = any(4) == 0 ? any(6) : 0;
            }
        }
        if (sounding) {
            d.pendingKeyOn = any(4) == 0 ? any(256) : 0;
            d.latchedKeyOn = any(4) == 0 ? any(256) : 0;
            d.voiceOutput = static_cast<int16_t>(random()) & ~1;
            d.pmonLatch = any(256) & 0xFE;
            d.nonLatch = any(256);
            d.eonLatch = any(256);
            d.adsr1Latch = any(256);
            d.pitch = any(0x4000);
            d.brrHeader = any(256);
            d.brrByte = any(256);
            d.brrNextAddress = any(0x10000);
            d.mainSum[0] = static_cast<int16_t>(random());
            d.mainSum[1] = static_cast<int16_t>(random());
            d.echoSum[0] = static_cast<int16_t>(random()) & ~1;
            d.echoSum[1] = static_cast<int16_t>(random()) & ~1;
            if (any(2)) {  // else a zero FIR input, as the FIR at 0 leaves it
                d.echoInput[0] = static_cast<int16_t>(random()) & ~1;
                d.echoInput[1] = static_cast<int16_t>(random()) & ~1;
            }
        }
        d.srcnLatch = any(256);
        d.dirLatch = any(256);
        d.dirEntryAddress = any(0xFFFD);
        d.loopedBits = any(2) << any(8);
        d.esaLatch = any(256);
        d.flgLatch = any(256);
        d.koffLatch = any(256);
        d.echoSize = 2048 * any(16);
        d.echoPosition = d.echoSize ? 4 * any(static_cast<uint32_t>(d.echoSize / 4)) : 0;
        d.echoAddress = 4 * any(0x4000);
        d.echoHistoryPos = any(8);
        for (auto &h : d.echoHistory)
            h[0] = h[1] = static_cast<int16_t>(random()) >> 1;
        d.rateCounter = any(30720);
        d.noiseState = any(0x8000);
        d.sampleToggle = any(2);
        d.clockPhase = round % 4 == 3 ? any(32) : 0;
        const int32_t clocks = 1 + any(round % 4 == 3 ? 100 : 80);

        const SDSPState start = SDSP;
        std::memcpy(SMP.ram, ram.data(), ram.size());
        CrvRunSDSPReference(SDSP, clocks);
        const SDSPState want = SDSP;
        const std::vector<uint8_t> wantRAM(SMP.ram, SMP.ram + 65536);
        const std::vector<int16_t> wantOutput = TakeOutput();

        SDSP = start;
        std::memcpy(SMP.ram, ram.data(), ram.size());
        CrvRunSDSP(SDSP, clocks);
        ASSERT_EQ(std::memcmp(&SDSP, &want, sizeof want), 0) << "round " << round;
        ASSERT_TRUE(std::equal(wantRAM.begin(), wantRAM.end(), SMP.ram)) << "round " << round;
        ASSERT_EQ(TakeOutput(), wantOutput) << "round " << round;
    }
}

TEST_F(SDSPSilentTest, AnySilentStateRunsAsTheReference) { RunRandomStates(false, 11, 2); }

// The whole samples run voice by voice, with some voices silent.
TEST_F(SDSPSilentTest, AnyStateRunsAsTheReference)
{
    RunRandomStates(true, 12, 2);
    RunRandomStates(true, 13, 4);  // the eight-tap interpolation reads further back
}
