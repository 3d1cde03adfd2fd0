// The benchmark workloads (the chip ones too) and the demo, run as corvid-bench runs them (sound
// on, colour math on) for a few hundred frames: every frame's picture and the
// S-DSP's own samples are folded into pinned hashes, with the sound unit's
// RAM at the end. Faster paths must leave every one of them unchanged.
#include <gtest/gtest.h>

#include <string>

#include "apu/spc700.h"
#include "bridge/core_settings.h"
#include "harness.h"

namespace {

struct PinnedRun {
    const char *rom;
    int frames;
    uint64_t frames_hash;
    uint64_t samples_hash;
    uint64_t aram_hash;
};

struct RunHashes {
    uint64_t frames = 0, samples = 0, aram = 0;
};

RunHashes RunPinned(const PinnedRun &pin)
{
    corvid::test::Host host;
    CoreSettings.Transparency = 1;
    host.setPlaybackRate(32040);
    host.captureSamples(true);
    EXPECT_TRUE(host.loadROM(std::string(CORVID_TEST_ROM_DIR) + "/" + pin.rom));
    RunHashes h;
    // Each frame's hash folded into a chain: a difference in any frame shows.
    uint64_t chain[2] = {0, 0};
    for (int i = 0; i < pin.frames; i++) {
        host.runFrames(1);
        chain[1] = host.frameHash();
        chain[0] = corvid::test::Fnv1a64(chain, sizeof chain);
    }
    h.frames = chain[0];
    const std::vector<int16_t> &s = host.samples();
    EXPECT_GT(s.size(), static_cast<size_t>(pin.frames) * 2 * 500);
    h.samples = corvid::test::Fnv1a64(s.data(), s.size() * sizeof(int16_t));
    h.aram = corvid::test::Fnv1a64(SMP.ram, 65536);
    return h;
}

TEST(BenchHashes, EveryWorkloadGivesItsPinnedFramesAndSamples)
{
    const PinnedRun pins[] = {
        {"bench_scene.sfc", 300, 0x25e1d351681b6ee1ull, 0x231f3ed3bae21555ull, 0x7f249a61b283c2f2ull},
        {"bench_cpu.sfc", 300, 0xb32700fc0d73f165ull, 0x231f3ed3bae21555ull, 0x7f249a61b283c2f2ull},
        {"bench_hires_interlace.sfc", 200, 0xa35e73e1af9579a2ull, 0xc02d41a5ab269515ull, 0x7f249a61b283c2f2ull},
        {"bench_mode7.sfc", 300, 0x12e74bdc8f3f1b28ull, 0x231f3ed3bae21555ull, 0x7f249a61b283c2f2ull},
        {"demo.sfc", 400, 0x1d4d53aad8a6cd1full, 0xb1fccce9f4cba805ull, 0x86a6188e6ab7c8ccull},
        {"bench_brightness_fade.sfc", 300, 0x5b346f0f6d8b4daaull, 0x231f3ed3bae21555ull, 0x7f249a61b283c2f2ull},
        {"bench_superfx_fill.sfc", 300, 0xeb2602792ba75fa8ull, 0x3ccbdeb8b0745455ull, 0x7f249a61b283c2f2ull},
        {"bench_sa1_work.sfc", 300, 0x6da48f5374ff52a6ull, 0x231f3ed3bae21555ull, 0x7f249a61b283c2f2ull},
    };
    for (const PinnedRun &pin : pins) {
        SCOPED_TRACE(pin.rom);
        RunHashes h = RunPinned(pin);
        EXPECT_EQ(h.frames, pin.frames_hash) << std::hex << "0x" << h.frames;
        EXPECT_EQ(h.samples, pin.samples_hash) << std::hex << "0x" << h.samples;
        EXPECT_EQ(h.aram, pin.aram_hash) << std::hex << "0x" << h.aram;
    }
}

}  // namespace
