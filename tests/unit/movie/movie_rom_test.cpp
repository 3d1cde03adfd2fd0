// Record scripted input on our input-trail ROM, play it back: the same
// picture at every frame, from power-on and from a snapshot.
#include "bridge/core_settings.h"
#include "movie_fixture.h"
#include "input/controls.h"

namespace movie_test {
namespace {

constexpr int kFrames = 90;
const char *const kButtons[4] = {"Joypad1 A", "Joypad1 Right", "Joypad1 Start", "Joypad2 B"};

class MovieRoundTrip : public MovieTest {
protected:
    void SetUp() override
    {
        MovieTest::SetUp();
        CrvAssignController(1, CtlJoypad, 1, 255, 255, 255);
        for (uint32_t k = 0; k < 4; k++)
            ASSERT_TRUE(host.bindInput(10 + k, kButtons[k]));
        ASSERT_TRUE(host.bindInput(20, "SoftReset"));
    }

    // A pattern over the frames after `first`, with a soft reset in it. The
    // first frame after the movie starts keeps its input.
    void ScriptInput(int first, bool reset)
    {
        for (int i = 1; i < kFrames; i++)
            for (uint32_t k = 0; k < 4; k++)
                host.scriptButton(first + i, 10 + k, ((i * (k + 3)) / 7 + k) % 3 == 0);
        if (reset) {
            host.scriptButton(first + 40, 20, true);
            host.scriptButton(first + 41, 20, false);
        }
    }

    std::vector<uint64_t> RunAndHash(int frames)
    {
        std::vector<uint64_t> hashes;
        for (int i = 0; i < frames; i++) {
            host.runFrames(1);
            hashes.push_back(host.frameHash() ^ WorkRAMHash());
        }
        return hashes;
    }
};

TEST_F(MovieRoundTrip, FromPowerOn)
{
    ScriptInput(host.framesRun(), true);
    ASSERT_EQ(CrvMovieStartRecording(path.c_str(), 0xFF, kMovieStartsFromReset, nullptr, 0), 1);
    const std::vector<uint64_t> recorded = RunAndHash(kFrames);
    EXPECT_EQ(Memory.WorkRAM[0x0400], 0x55 + 2) << "power-on (work RAM filled with 0x55), then the soft reset";
    CrvMovieClose(true);

    // Something else in between, and a set-up the movie must replace.
    CrvAssignController(1, CtlNone, 255, 255, 255, 255);
    host.runFrames(30);
    ASSERT_EQ(CrvMovieStartPlayback(path.c_str(), true), 1);
    const std::vector<uint64_t> played = RunAndHash(kFrames);
    EXPECT_TRUE(CrvMovieIsPlaying());
    for (int i = 0; i < kFrames; i++)
        ASSERT_EQ(played[i], recorded[i]) << "frame " << i;
    host.runFrames(1);
    EXPECT_FALSE(CrvMovieIsActive()) << "the movie ends at the start of the frame after its last";

    // The input mattered: without it the picture goes another way.
    ASSERT_EQ(CrvMovieStartRecording(path.c_str(), 0xFF, kMovieStartsFromReset, nullptr, 0), 1);
    const std::vector<uint64_t> idle = RunAndHash(kFrames);
    EXPECT_NE(idle.back(), recorded.back());
}

TEST_F(MovieRoundTrip, FromASnapshot)
{
    host.scriptButton(host.framesRun(), 10, true);
    host.runFrames(10);
    ScriptInput(host.framesRun() - 1, false);
    ASSERT_EQ(CrvMovieStartRecording(path.c_str(), 0x03, 0, nullptr, 0), 1);
    const std::vector<uint64_t> recorded = RunAndHash(kFrames);
    EXPECT_EQ(CrvMovieGetFrame(), static_cast<uint32_t>(kFrames)) << "a snapshot start steps at once";
    CrvMovieClose(true);

    host.runFrames(25);
    ASSERT_EQ(CrvMovieStartPlayback(path.c_str(), false), 1);
    const std::vector<uint64_t> played = RunAndHash(kFrames);
    for (int i = 0; i < kFrames; i++)
        ASSERT_EQ(played[i], recorded[i]) << "frame " << i;
}

}  // namespace
}  // namespace movie_test
