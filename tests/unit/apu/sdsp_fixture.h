// Shared set-up for the S-DSP tests: a powered-on chip with its own output
// ring, and a small sound in RAM (a looping BRR square wave).
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "apu/apu_records.h"
#include "apu/sdsp.h"
#include "apu/sdsp_internal.h"
#include "apu/spc700.h"
#include "row_fixture.h"
#include "bridge/core_settings.h"

namespace corvid::test {

class SDSPTest : public RowFixture {
protected:
    static constexpr int kRingSize = 1 << 14;
    std::vector<int16_t> ringBuffer = std::vector<int16_t>(kRingSize);
    SampleRing ring{};

    void SetUp() override
    {
        CoreSettings = {};
        CrvSetDefaultCoreSettings();
        CrvPowerOnSMP(SMP);
        CrvPowerOnSDSP();
        ring = {0, kRingSize, 0, ringBuffer.data(), 1.0f, 0.0f, {}, {}};
        CrvSetSDSPOutputRing(&ring);
    }

    void TearDown() override { CrvSetSDSPOutputRing(nullptr); }

    static void Write(uint8_t reg, uint8_t value) { CrvWriteSDSPRegister(reg, value); }
    static void RunSamples(int n) { CrvRunSDSP(SDSP, 32 * n); }

    // Takes every stereo value produced since the last call.
    std::vector<int16_t> TakeOutput()
    {
        std::vector<int16_t> out;
        while (ring.readIndex != ring.writeIndex) {
            out.push_back(ring.buffer[ring.readIndex]);
            ring.readIndex = (ring.readIndex + 1) % ring.size;
        }
        return out;
    }

    // Directory at $0200; sample 0 is one looping block at $0300 holding
    // eight samples of +7 and eight of -7 (shift 11).
    static void LoadSquareWave(uint8_t header = 0xB3)
    {
        uint8_t *ram = SMP.ram;
        ram[0x200] = 0x00;
        ram[0x201] = 0x03;
        ram[0x202] = 0x00;
        ram[0x203] = 0x03;
        const uint8_t block[9] = {header, 0x77, 0x77, 0x77, 0x77, 0x99, 0x99, 0x99, 0x99};
        std::memcpy(ram + 0x300, block, 9);
    }

    // Voice 0 on the square wave, full attack, main volume up, echo writes off.
    static void SetUpVoice0()
    {
        LoadSquareWave();
        Write(RegDIR, 0x02);
        Write(RegVolL, 0x40);
        Write(RegVolR, 0x40);
        Write(RegPitchL, 0x00);
        Write(RegPitchH, 0x10);
        Write(RegSRCN, 0);
        Write(RegADSR1, 0x8F);
        Write(RegADSR2, 0xE0);
        Write(RegMVolL, 0x7F);
        Write(RegMVolR, 0x7F);
        Write(RegFLG, 0x20);
    }

    // Voice 0 keyed on into the echo path (echo at $4000, 2 KB, feedback on).
    static void StartEchoVoice0(uint8_t flg)
    {
        SetUpVoice0();
        Write(RegEON, 0x01);
        Write(RegEVolL, 0x30);
        Write(RegEFB, 0x40);
        Write(RegESA, 0x40);
        Write(RegEDL, 0x01);
        Write(RegFLG, flg);
        Write(RegKON, 0x01);
    }
};

}  // namespace corvid::test
