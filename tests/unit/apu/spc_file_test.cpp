// SPC files that cannot take their name leave nothing behind, a dump leaves
// the running game's timers alone, and dumps are numbered after the ones
// already there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "apu/apu.h"
#include "apu/spc700.h"
#include "apu_fixture.h"
#include "bridge/hooks.h"
#include "memory/memmap.h"

namespace {

namespace fs = std::filesystem;

// The fixture adds nothing of its own; `host` comes from APUFixture and supplies the temporary
// folder every test here writes into.
class SPCFileFailureTest : public corvid::test::APUFixture {};

TEST_F(SPCFileFailureTest, AFolderInTheWayGivesFalseAndNoFile)
{
    fs::path blocked = host.tempDir() / "blocked.spc";
    // A non-empty folder at the exact path the dump wants forces the write to fail, and the later
    // `is_directory` check proves the failure did not remove it.
    fs::create_directories(blocked / "inside");
    // Capturing stderr lets the test demand the failure message, which must name the full path.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(CrvWriteSPCFile(blocked.string()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Couldn't write file " + blocked.string() + "."),
              std::string::npos);
    EXPECT_TRUE(fs::is_directory(blocked / "inside"));
    // The temporary folder may hold only the blocking folder afterwards, so any partial or
    // temporary file the failed write left behind fails the test.
    for (const auto &entry : fs::directory_iterator(host.tempDir()))
        EXPECT_EQ(entry.path().filename(), "blocked.spc") << "left behind: " << entry.path();
}

TEST_F(SPCFileFailureTest, ADumpKeepsTheTimerOutputsAndReplacesAnOldFileWhole)
{
    fs::path path = host.tempDir() / "tune.spc";
    // The short old text is replaced; an exact size of 66048 bytes afterwards shows none of it
    // remains.
    std::ofstream(path) << "an older dump";
    // Non-zero outputs on timers 0 and 2 let the test see that the dump leaves them as they were
    // and that it stores their values in the file.
    SMP.timers[0].output = 3;
    SMP.timers[2].output = 9;
    ASSERT_TRUE(CrvWriteSPCFile(path.string()));
    EXPECT_EQ(SMP.timers[0].output, 3);
    EXPECT_EQ(SMP.timers[2].output, 9);
    EXPECT_EQ(fs::file_size(path), 66048u);
    std::ifstream in(path, std::ios::binary);
    std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The test's indexing puts the RAM image at byte 256 of the file, so offsets $FD and $FF there
    // must hold the outputs 3 and 9 set above.
    EXPECT_EQ(static_cast<uint8_t>(image[256 + 0xFD]), 3);
    EXPECT_EQ(static_cast<uint8_t>(image[256 + 0xFF]), 9);
}

TEST_F(SPCFileFailureTest, NumberedNamesSkipTheFilesThatExist)
{
    // The ROM path gives the base name "game" for numbered files, and it is cleared at the end so
    // later tests don't see it.
    Memory.ROMPath = "/roms/game.sfc";
    fs::path folder = host.tempDir() / "spc";
    host.setDirectory(DirSPC, folder);
    // With .000 and .001 already present, the next free number must be .002.
    std::ofstream(folder / "game.000.spc") << "x";
    std::ofstream(folder / "game.001.spc") << "x";
    EXPECT_EQ(CrvNextNumberedFilename("spc", DirSPC), (folder / "game.002.spc").string());
    // The extension is accepted with or without its leading dot and gives the same name.
    EXPECT_EQ(CrvNextNumberedFilename(".spc", DirSPC), (folder / "game.002.spc").string());
    Memory.ROMPath.clear();
}

}  // namespace
