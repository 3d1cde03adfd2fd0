// corvid-apu-bench: the cost of the whole sound unit per emulated frame.
// An SPC700 program keeps the CPU busy and touches the S-DSP registers
// while all eight voices play with echo on; the unit is caught up at every
// line end as the scheduler does and its output mixed at 48 kHz as the
// frontend does. The figure to meet: a third of a frame's time at 20x
// real time (NTSC: 277 us per frame).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "apu/apu.h"
#include "apu/sdsp.h"
#include "apu/spc700.h"
#include "bridge/core_settings.h"
#include "cpu/cpu_state.h"
#include "harness.h"

namespace {

void WriteDSP(uint8_t reg, uint8_t value) { CrvWriteSDSPRegister(reg, value); }

void SetUpSound()
{
    CrvPowerOnAPU();
    uint8_t *ram = SMP.ram;
    // The driver: nudges voice 0's pitch through $F2/$F3, then counts down.
    const uint8_t program[] = {
        0x8F, 0x02, 0xF2,  // 0200 MOV $F2,#$02
        0xE4, 0xF3,        // 0203 MOV A,$F3
        0xBC,              // 0205 INC A
        0xC4, 0xF3,        // 0206 MOV $F3,A
        0xCD, 0x20,        // 0208 MOV X,#$20
        0x1D,              // 020A DEC X
        0xD0, 0xFD,        // 020B BNE $020A
        0xCF,              // 020D MUL YA
        0x2F, 0xF0,        // 020E BRA $0200
    };
    std::memcpy(ram + 0x0200, program, sizeof program);
    SMP.PC = 0x0200;
    SMP.bootROMEnabled = 0;
    const uint8_t directory[4] = {0x00, 0x04, 0x00, 0x04};
    std::memcpy(ram + 0x0300, directory, 4);
    const uint8_t block[9] = {0xB3, 0x77, 0x77, 0x77, 0x77, 0x99, 0x99, 0x99, 0x99};
    std::memcpy(ram + 0x0400, block, 9);

    WriteDSP(0x6C, 0x00);
    WriteDSP(0x5D, 0x03);
    for (int v = 0; v < 8; v++) {
        uint8_t base = static_cast<uint8_t>(v * 16);
        WriteDSP(base + 0, 0x20);
        WriteDSP(base + 1, 0x20);
        WriteDSP(base + 2, static_cast<uint8_t>(0x11 * v));
        WriteDSP(base + 3, static_cast<uint8_t>(0x08 + v));
        WriteDSP(base + 4, 0);
        WriteDSP(base + 5, 0x8F);
        WriteDSP(base + 6, 0xE0);
        WriteDSP(base + 0x0F, v == 0 ? 0x7F : 0x08);
    }
    const uint8_t globals[][2] = {{0x0C, 0x7F}, {0x1C, 0x7F}, {0x2C, 0x30}, {0x3C, 0x30}, {0x0D, 0x40},
                                  {0x4D, 0xFF}, {0x6D, 0x60}, {0x7D, 0x04}, {0x4C, 0xFF}};
    for (auto &g : globals)
        WriteDSP(g[0], g[1]);
}

void Mix(void *buffer)
{
    auto &out = *static_cast<std::vector<int16_t> *>(buffer);
    int n = CrvCountOutputSamples();
    out.resize(static_cast<size_t>(n));
    CrvMixOutputSamples(out.data(), n);
}

double MicrosecondsPerFrame(int frames, bool mute)
{
    CoreSettings.Mute = mute;
    SetUpSound();
    std::vector<int16_t> buffer;
    CrvSetSampleReadyHook(Mix, &buffer);
    auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; f++)
        for (int line = 0; line < 262; line++) {
            CPU.Cycles = 1364;
            CrvSyncAPUAtLineEnd();
            CPU.Cycles = 0;
            CrvSetAPUReferenceCycle(0);
        }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    CrvSetSampleReadyHook(nullptr, nullptr);
    return seconds * 1e6 / frames;
}

}  // namespace

int main(int argc, char **argv)
{
    int frames = argc > 1 ? std::atoi(argv[1]) : 3000;
    if (frames <= 0) {
        std::fprintf(stderr, "usage: corvid-apu-bench [FRAMES]\n");
        return 2;
    }
    corvid::test::Host host;
    CPU.NextEvent = 1 << 30;
    double on = MicrosecondsPerFrame(frames, false);
    double off = MicrosecondsPerFrame(frames, true);
    const double budget = 1e6 / 60.0988 / 20 / 3;
    std::printf("sound unit, %d NTSC frames: %.1f us per frame with output mixed, %.1f us muted\n", frames, on, off);
    std::printf("budget at 20x real time: %.1f us per frame (%.0f%% used)\n", budget, 100 * on / budget);
    return on <= budget ? 0 : 1;
}
