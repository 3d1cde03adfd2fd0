// S-DSP echo path and output, and the chip's saved form.
#include <string>

#include "sdsp_fixture.h"

namespace {

using corvid::test::SDSPTest;

// Echo tests on the fixture's chip; SetUpEchoVoice programs the echo and keys voice 0 on, after
// which each test runs whole samples of 32 clocks and checks RAM, the echo registers or the output
// ring.
class SDSPEchoTest : public SDSPTest {
protected:
    // Joins two bytes little-endian into a signed value: $34 at a and $12 at a+1 give $1234, and a
    // high byte of $80 or more gives a negative value.
    static int16_t Word(const uint8_t *m, int a) { return static_cast<int16_t>(m[a] | m[a + 1] << 8); }

    // Voice 0 playing into the echo path with the echo at $4000.
    static void SetUpEchoVoice(uint8_t edl)
    {
        // SetUpVoice0 leaves FLG at $20 with echo writes off; the FLG write of 0 comes after ESA
        // and EDL so that writes start only once the region is set, and KON comes last.
        SetUpVoice0();
        Write(RegEON, 0x01);
        Write(RegESA, 0x40);
        Write(RegEDL, edl);
        Write(RegFLG, 0x00);
        Write(RegKON, 0x01);
    }
};

TEST_F(SDSPEchoTest, DelayZeroUsesOneFrame)
{
    SetUpEchoVoice(0);
    RunSamples(60);
    // With EDL 0 the size stays 0 and the position returns to 0 every sample, so only the first
    // frame (left and right words, $4000-$4003) is written.
    EXPECT_EQ(SDSP.echoPosition, 0);
    EXPECT_EQ(SDSP.echoSize, 0);
    EXPECT_NE(Word(SMP.ram, 0x4000) | Word(SMP.ram, 0x4002), 0);
    for (int a = 0x4004; a < 0x4100; a++)
        ASSERT_EQ(SMP.ram[a], 0) << a;
}

TEST_F(SDSPEchoTest, DelayFifteenCyclesThroughThirtyKilobytes)
{
    // EDL 15 gives 15 * 2048 = 30720 bytes; at 4 bytes a frame, 7679 samples reach 7679 * 4 =
    // 30716, the last frame, and one more wraps to 0.
    Write(RegEDL, 0x0F);
    RunSamples(7679);
    EXPECT_EQ(SDSP.echoSize, 30720);
    EXPECT_EQ(SDSP.echoPosition, 30716);
    RunSamples(1);
    EXPECT_EQ(SDSP.echoPosition, 0);
}

TEST_F(SDSPEchoTest, FlagBitsStopEchoWritesAndMuteTheOutput)
{
    SetUpEchoVoice(1);
    // Bit 5 keeps the region zero for the first 60 samples; TakeOutput then empties the ring so
    // the muted run below is judged alone.
    Write(RegFLG, 0x20);
    RunSamples(60);
    for (int a = 0x4000; a < 0x4800; a++)
        ASSERT_EQ(SMP.ram[a], 0) << a;
    TakeOutput();

    // Bit 6 mutes every output value while bit 5, now clear, lets echo writes reach RAM again.
    Write(RegFLG, 0x40);
    RunSamples(20);
    for (int16_t v : TakeOutput())
        ASSERT_EQ(v, 0);
    bool written = false;
    for (int a = 0x4000; a < 0x4800; a++)
        written |= SMP.ram[a] != 0;
    EXPECT_TRUE(written);
}

TEST_F(SDSPEchoTest, ShadowBufferKeepsTheEchoOutOfRAM)
{
    // With the shadow buffer on, echo writes go to SDSP.echoBuffer at the same addresses and RAM
    // keeps its zeros.
    CoreSettings.EnableShadowBuffer = 1;
    SetUpEchoVoice(1);
    RunSamples(80);
    bool shadowWritten = false;
    for (int a = 0x4000; a < 0x4800; a++) {
        ASSERT_EQ(SMP.ram[a], 0) << a;
        shadowWritten |= SDSP.echoBuffer[a] != 0;
    }
    EXPECT_TRUE(shadowWritten);
}

// Seven taps of 127 on a loud history wrap in 16 bits before the last tap.
TEST_F(SDSPEchoTest, FIRSumWrapsBeforeTheLastTap)
{
    // Writes $0F, $1F through $6F; the register at $7F is not written.
    for (int k = 0; k < 7; k++)
        Write(static_cast<uint8_t>(k * 16 + 0x0F), 127);
    Write(RegESA, 0x40);
    Write(RegEDL, 0);
    Write(RegFLG, 0x20);  // keep the frame: no echo writes
    Write(RegEVolL, 0x7F);
    SMP.ram[0x4000] = 0x00;  // 32000 in both channels
    SMP.ram[0x4001] = 0x7D;
    SMP.ram[0x4002] = 0x00;
    SMP.ram[0x4003] = 0x7D;
    RunSamples(10);
    // (16000 * 127) >> 6 = 31750 per tap; 7 taps = 222250, cut to 16 bits.
    EXPECT_EQ(SDSP.echoInput[0], 25642);
    EXPECT_EQ(SDSP.echoInput[1], 25642);
    std::vector<int16_t> out = TakeOutput();
    // The left value of the last stereo pair: echo input times EVOL $7F, shifted right by 7.
    EXPECT_EQ(out[out.size() - 2], (25642 * 127) >> 7);
}

TEST_F(SDSPEchoTest, FullRingDropsThePair)
{
    // Each sample pushes one stereo pair, two values.
    ring.size = 8;
    ring.writeIndex = 4;
    ring.readIndex = 0;  // 4 free: accepted
    RunSamples(1);
    EXPECT_EQ(ring.writeIndex, 6);
    // Now only 2 slots are free, so the pair is refused and the write index stays at 6.
    RunSamples(1);  // 2 free: dropped
    EXPECT_EQ(ring.writeIndex, 6);
}

class SDSPStateTest : public SDSPTest {
protected:
    void StartMusic()
    {
        StartEchoVoice0(0x00);
        // The 13 extra clocks leave the chip partway through a sample, so the saved clock phase is
        // not 0.
        CrvRunSDSP(SDSP, 32 * 50 + 13);
        TakeOutput();
    }
};

TEST_F(SDSPStateTest, SaveAndLoadResumeExactly)
{
    StartMusic();
    std::vector<uint8_t> first(kSDSPSavedSize), second(kSDSPSavedSize);
    EXPECT_EQ(CrvSaveSDSPState(first.data()), first.data() + kSDSPSavedSize);
    CrvSaveSDSPState(second.data());
    EXPECT_EQ(first, second);
    // RAM is kept apart because the saved form holds only the chip.
    std::vector<uint8_t> ram(SMP.ram, SMP.ram + 65536);

    RunSamples(100);
    std::vector<int16_t> reference = TakeOutput();

    // Scramble the chip, then load the saved form and the RAM back.
    CrvPowerOnSDSP();
    std::copy(ram.begin(), ram.end(), SMP.ram);
    ASSERT_EQ(CrvLoadSDSPState(first.data(), first.size()), first.data() + kSDSPSavedSize);
    RunSamples(100);
    EXPECT_EQ(TakeOutput(), reference);
}

TEST_F(SDSPStateTest, CountBytesAreSkipped)
{
    StartMusic();
    std::vector<uint8_t> saved(kSDSPSavedSize);
    CrvSaveSDSPState(saved.data());
    // Three extra bytes after voice 2, and two after the register copy.
    std::vector<uint8_t> padded(saved.begin(), saved.begin() + 128 + 38 * 3);
    padded.back() = 3;
    padded.insert(padded.end(), {0xAA, 0xBB, 0xCC});
    padded.insert(padded.end(), saved.begin() + 128 + 38 * 3, saved.end());
    padded.back() = 2;
    padded.insert(padded.end(), {0xDD, 0xEE});
    CrvPowerOnSDSP();
    ASSERT_EQ(CrvLoadSDSPState(padded.data(), padded.size()), padded.data() + padded.size());
    std::vector<uint8_t> again(kSDSPSavedSize);
    CrvSaveSDSPState(again.data());
    EXPECT_EQ(again, saved);
}

TEST_F(SDSPStateTest, DamagedFormsAreRefused)
{
    StartMusic();
    std::vector<uint8_t> good(kSDSPSavedSize);
    CrvSaveSDSPState(good.data());
    struct {
        const char *name;
        size_t offset;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"sample buffer position 5", 128 + 32, {5}},
        {"sample position past $7FFF", 128 + 24, {0x00, 0x80}},
        {"block offset 9", 128 + 38 + 33, {9}},
        {"block offset 0", 128 + 33, {0}},
        {"envelope mode 4", 128 + 35, {4}},
        {"envelope past $7FF", 128 + 38 + 28, {0x00, 0x08}},
        {"clock phase 40", 474, {40}},
        {"echo position not a frame", 470, {2, 0}},
        {"echo address not a frame", 510, {1, 0}},
        {"directory address past $FFFC", 504, {0xFE, 0xFF}},
        {"count byte running past the end", 641, {200}},
    };
    for (auto &dc : cases) {
        SCOPED_TRACE(dc.name);
        // Each case patches a good copy; the check must fail and give a reason, and the load must
        // fail without touching the chip, as the unchanged clock phase shows.
        std::vector<uint8_t> bad = good;
        std::copy(dc.bytes.begin(), dc.bytes.end(), bad.begin() + dc.offset);
        const char *reason = nullptr;
        EXPECT_FALSE(CrvCheckSDSPState(bad.data(), bad.size(), &reason));
        EXPECT_NE(reason, nullptr);
        int32_t phase = SDSP.clockPhase;
        EXPECT_EQ(CrvLoadSDSPState(bad.data(), bad.size()), nullptr);
        EXPECT_EQ(SDSP.clockPhase, phase);
    }
    // One byte short is refused as well.
    EXPECT_EQ(CrvLoadSDSPState(good.data(), good.size() - 1), nullptr);
    EXPECT_TRUE(CrvCheckSDSPState(good.data(), good.size(), nullptr));
}

TEST_F(SDSPStateTest, LoadLeavesTheUnsavedPartsAlone)
{
    StartMusic();
    std::vector<uint8_t> saved(kSDSPSavedSize);
    CrvSaveSDSPState(saved.data());
    // The voice mask, the echo shadow and the output ring lie outside the saved form, so the load
    // leaves them as they were.
    CrvSetSDSPVoiceMask(0x0101);
    SDSP.echoBuffer[100] = 7;
    ASSERT_NE(CrvLoadSDSPState(saved.data(), saved.size()), nullptr);
    EXPECT_EQ(SDSP.voiceEnableMask, 0x0101u);
    EXPECT_EQ(SDSP.echoBuffer[100], 7);
    EXPECT_EQ(SDSP.outputRing, &ring);
}

}  // namespace
