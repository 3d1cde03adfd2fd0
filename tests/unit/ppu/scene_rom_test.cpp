// The scene test ROM through the whole machine: a mode-1 picture with three
// layers, sprites, a layer window and a colour window with colour math,
// pinned by its hash. On a mismatch the picture is written out as a PNG.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "bridge/core_settings.h"
#include "harness.h"

namespace {

constexpr uint64_t kSceneHash = 0x47e3b8f540e8ed09;

TEST(SceneROM, PictureMatchesItsHash)
{
    corvid::test::Host host;
    ASSERT_TRUE(host.loadROM(CORVID_TEST_ROM_DIR "/ppu_scene.sfc"));
    CoreSettings.Transparency = 1;
    host.runFrames(12);  // set-up takes about five frames
    ASSERT_EQ(host.frameWidth(), 256);
    ASSERT_EQ(host.frameHeight(), 224);
    uint64_t hash = host.frameHash();
    if (hash != kSceneHash) {
        std::string path = ::testing::TempDir() + "ppu_scene.png";
        host.writeFramePNG(path);
        ADD_FAILURE() << "frame hash 0x" << std::hex << hash << ", picture written to " << path;
    }
}

}  // namespace
