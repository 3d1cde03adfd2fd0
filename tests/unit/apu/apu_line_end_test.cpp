// The line end's catch-up leaves the S-DSP's clocks that reach no sample
// owed: against a reference that pays the whole debt at every line end, the
// same samples, RAM and saved state, while a program uploaded through the
// boot ROM keeps overwriting the directory and BRR blocks the voices read,
// with voices keyed on and off and echo written.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "apu/apu.h"
#include "apu/apu_records.h"
#include "apu/sdsp.h"
#include "apu/spc700.h"
#include "apu_fixture.h"
#include "cpu/cpu_state.h"

namespace {

struct LineRun {
    std::vector<int16_t> samples;
    std::vector<uint8_t> ram;
    std::vector<uint8_t> state;
    int deferringLines = 0;
    int uploaded = 0;
};

class APULineEndTest : public corvid::test::APUFixture {
protected:
    // The S-DSP set up from the CPU side: the directory and every voice's
    // blocks in page 0, each voice at its own pitch, echo at $0400
    // (written), no mute.
    static void SetUpVoices(std::mt19937 &random)
    {
        for (int a = 0x0000; a < 0x00E0; a++)
            SMP.ram[a] = static_cast<uint8_t>(random());
        for (int n = 0; n < 40; n++)
            SMP.ram[4 * n + 1] = SMP.ram[4 * n + 3] = 0x00;
        CrvWriteSDSPRegister(0x5D, 0x00);  // DIR
        for (int v = 0; v < 8; v++) {
            const uint8_t base = static_cast<uint8_t>(v * 16);
            CrvWriteSDSPRegister(base + 0x00, 0x40);
            CrvWriteSDSPRegister(base + 0x01, 0x30);
            CrvWriteSDSPRegister(base + 0x02, static_cast<uint8_t>(random()));
            CrvWriteSDSPRegister(base + 0x03, static_cast<uint8_t>(random() & 0x3F));
            CrvWriteSDSPRegister(base + 0x04, static_cast<uint8_t>(v * 5));
            CrvWriteSDSPRegister(base + 0x05, 0x8F);
            CrvWriteSDSPRegister(base + 0x06, 0xE0);
            CrvWriteSDSPRegister(base + 0x0F, v == 0 ? 0x40 : 0x00);  // FIR
        }
        CrvWriteSDSPRegister(0x0C, 0x7F);
        CrvWriteSDSPRegister(0x1C, 0x7F);
        CrvWriteSDSPRegister(0x2C, 0x30);
        CrvWriteSDSPRegister(0x3C, 0x30);
        CrvWriteSDSPRegister(0x0D, 0x20);  // EFB
        CrvWriteSDSPRegister(0x4D, 0x0F);  // EON
        CrvWriteSDSPRegister(0x6D, 0x04);  // ESA
        CrvWriteSDSPRegister(0x7D, 0x00);  // EDL: one frame
        CrvWriteSDSPRegister(0x6C, 0x00);  // FLG
    }

    LineRun Run(bool reference)
    {
        SetUp();
        std::mt19937 random(5);
        SetUpVoices(random);
        // At $0600, for ever: increment each byte of $0000-$00DF in turn.
        const std::vector<uint8_t> upload = {
            0xCD, 0x00,  // MOV X,#$00
            0xBB, 0x00,  // INC $00+X
            0x3D,        // INC X
            0xC8, 0xE0,  // CMP X,#$E0
            0xD0, 0xF9,  // BNE -7
            0x2F, 0xF5,  // BRA -11
        };
        LineRun r;
        int stage = 0;
        size_t k = 0;
        for (int line = 0; line < 1400; line++) {
            // Voices keyed on and off now and then, silent in between.
            if (line == 300)
                CrvWriteSDSPRegister(0x4C, 0x0B);
            if (line == 380)
                CrvWriteSDSPRegister(0x5C, 0xFF);
            if (line == 381)
                CrvWriteSDSPRegister(0x5C, 0x00);
            if (line == 900)
                CrvWriteSDSPRegister(0x4C, 0x80);
            // Mid-line, one step of the upload protocol, then the jump.
            CPU.Cycles = 400 + 3 * (line % 97);
            if (stage == 0 && CrvReadAPUPort(0) == 0xAA && CrvReadAPUPort(1) == 0xBB) {
                CrvWriteAPUPort(2, 0x00);
                CrvWriteAPUPort(3, 0x06);
                CrvWriteAPUPort(1, 0x01);
                CrvWriteAPUPort(0, 0xCC);
                stage = 1;
            } else if (stage == 1 && CrvReadAPUPort(0) == 0xCC) {
                CrvWriteAPUPort(1, upload[0]);
                CrvWriteAPUPort(0, 0);
                stage = 2;
            } else if (stage == 2 && CrvReadAPUPort(0) == static_cast<uint8_t>(k)) {
                if (++k == upload.size()) {
                    CrvWriteAPUPort(1, 0x00);
                    CrvWriteAPUPort(0, static_cast<uint8_t>(k + 1));
                    stage = 3;
                } else {
                    CrvWriteAPUPort(1, upload[k]);
                    CrvWriteAPUPort(0, static_cast<uint8_t>(k));
                }
            }
            CPU.Cycles = 1364;
            CrvSyncAPUAtLineEnd();
            if (APUClock.dspClocksDeferred != 0)
                r.deferringLines++;
            if (reference)
                CrvPaySDSPClockDebt();
            CPU.Cycles = 0;
            CrvSetAPUReferenceCycle(0);
            while (mainRing.readIndex != mainRing.writeIndex) {
                r.samples.push_back(mainRing.buffer[mainRing.readIndex]);
                mainRing.readIndex = (mainRing.readIndex + 1) % mainRing.size;
            }
        }
        r.uploaded = static_cast<int>(k);
        r.ram.assign(SMP.ram, SMP.ram + 65536);
        r.state.resize(kAPUStateSize);
        CrvSaveAPUState(r.state.data());
        return r;
    }
};

TEST_F(APULineEndTest, DeferredClocksGiveWhatPayingEveryLineGives)
{
    const LineRun want = Run(true);
    const LineRun got = Run(false);
    EXPECT_EQ(want.uploaded, 11);
    EXPECT_EQ(SMP.PC >= 0x0600 && SMP.PC < 0x060B, true);  // the program runs
    EXPECT_GT(got.deferringLines, 400);
    EXPECT_EQ(got.samples.size(), want.samples.size());
    EXPECT_TRUE(got.samples == want.samples);
    EXPECT_TRUE(got.ram == want.ram);
    EXPECT_TRUE(got.state == want.state);
    // The voices were heard.
    bool loud = false;
    for (int16_t s : want.samples)
        loud = loud || s != 0;
    EXPECT_TRUE(loud);
}

}  // namespace
