// A running test ROM with a movie file in the host's private folder.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness.h"
#include "memory/memmap.h"
#include "services/movie.h"

namespace movie_test {

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty vector, because
// the stream's buffer reports end of file at once.
inline std::vector<uint8_t> ReadBytes(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this a vector construction rather than
    // a function declaration.
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path &path, const std::vector<uint8_t> &bytes)
{
    // Truncating drops the old contents, so a shorter byte vector never leaves stale bytes from a
    // longer one at the end.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Little-endian read of four bytes at `at`, for example 78 56 34 12 gives 0x12345678. The top byte
// is cast before shifting so that a value of 0x80 or more is not shifted into the sign bit of an
// int. `at + 3` must be inside `b`, because operator[] does no checking.
inline uint32_t Le32(const std::vector<uint8_t> &b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Inverse of Le32: writes the low byte first, and needs the same four bytes of room.
inline void PutLe32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; k++)
        b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// A constant clock, so whatever the movie takes from its clock is the same on every run and
// between recording and playback.
inline uint32_t FixedClock() { return 0x12345678u; }

inline uint64_t WorkRAMHash() { return corvid::test::Fnv1a64(Memory.WorkRAM, sizeof Memory.WorkRAM); }

class MovieTest : public ::testing::Test {
protected:
    corvid::test::Host host;
    std::string path;

    void SetUp() override
    {
        // The ROM must load and run a few frames before the movie clock is set and the path is
        // chosen; an assertion failure here stops the test before any movie call.
        ASSERT_TRUE(host.loadROM(CORVID_TEST_ROM_DIR "/movie_input_trail.sfc"));
        host.runFrames(5);
        CrvSetMovieClock(FixedClock);
        path = (host.tempDir() / "run.qlr").string();
    }
    void TearDown() override
    {
        // Closes any movie a test left open before the clock function goes away, so the next test
        // starts with neither.
        CrvMovieClose(true);
        CrvSetMovieClock(nullptr);
    }
    // Runs frames until the movie has counted `frames` of its own.
    void RunMovieFrames(uint32_t frames)
    {
        // Counts the movie's own frames rather than host frames, and gives up after 1000 host
        // frames so that a movie that never advances cannot hang the test.
        for (int guard = 0; CrvMovieGetFrame() < frames && guard < 1000; guard++)
            host.runFrames(1);
    }
};

}  // namespace movie_test
