// Battery RAM, clock and sub-cartridge files: round trips, the size rules,
// the Satellaview fallback, companion names in another case, and writes
// that fail without touching the old file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <iterator>
#include <filesystem>
#include <string>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "cart_images.h"
#include "chips/chip_hooks.h"
#include "harness.h"
#include "memory/cart.h"
#include "memory/memmap.h"
#include "memory/multicart.h"
#include "patch_fixtures.h"
#include "services/movie.h"
#include "system/cartridge.h"

namespace {

using corvid::test::Bytes;
using corvid::test::CartImage;
using corvid::test::ReadFile;
using corvid::test::WriteFile;
namespace fs = std::filesystem;

// The seed and the position set each byte. Adding i>>8 also makes each 256-byte block differ, so a
// load at a wrong offset fails the comparison.
Bytes Pattern(size_t size, uint8_t seed)
{
    Bytes b(size);
    for (size_t i = 0; i < size; i++)
        b[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return b;
}

class BatteryTest : public ::testing::Test {
protected:
    corvid::test::Host host;
    // The battery file sits beside game.sfc. loadSRAM reads this path directly and host.saveSRAM
    // writes it, so both sides of a round trip must use the same name.
    fs::path srm = host.tempDir() / "game.srm";

    // A low-ROM cartridge with 8 KB of battery RAM (size code 3).
    void loadCart(uint8_t sram_code = 3, bool high = false, uint8_t type = 0x02)
    {
        // A 0x80000-byte image whose header byte 0x28 holds the battery RAM size code and byte
        // 0x26 the cartridge type. The tests show code 3 saves 0x2000 bytes.
        CartImage cart(0x80000, high, high ? 0x21 : 0x20);
        cart.at(0x28) = sram_code;
        cart.at(0x26) = type;
        WriteFile(host.tempDir() / "game.sfc", cart.image);
        ASSERT_TRUE(host.loadROM(host.tempDir() / "game.sfc"));
    }
    bool loadSRAM() { return CrvLoadSRAMFile(Memory, srm.c_str()); }
    bool sramEquals(const Bytes &expected, uint32_t at = 0) const
    {
        // Only expected.size() bytes from offset `at` are compared, so bytes past them are checked
        // on their own where it matters.
        return std::memcmp(Memory.SRAM + at, expected.data(), expected.size()) == 0;
    }
};

TEST_F(BatteryTest, RoundTripIsRawAndExact)
{
    loadCart();
    Bytes data = Pattern(0x2000, 0x1F);
    data[1] = 0x8B;  // a gzip magic at the start stays plain data
    std::memcpy(Memory.SRAM, data.data(), data.size());
    ASSERT_TRUE(host.saveSRAM());
    // The file holds exactly the 0x2000 declared bytes as they were, with nothing added and
    // nothing compressed.
    EXPECT_EQ(ReadFile(srm), data);

    // Clearing first makes a load that read nothing fail the comparison.
    std::memset(Memory.SRAM, 0, 0x2000);
    ASSERT_TRUE(loadSRAM());
    EXPECT_TRUE(sramEquals(data));
    // Everything from the end of the file to the end of the buffer is filled with SRAMFillByte.
    EXPECT_EQ(Memory.SRAM[0x2000], SRAMFillByte);
    EXPECT_EQ(Memory.SRAM[Memory.SRAMBufferSize - 1], SRAMFillByte);
    // No temporary file is left beside it.
    int files = 0;
    for (const auto &entry : fs::directory_iterator(host.tempDir()))
        files += entry.path().filename().string().rfind("game.srm", 0) == 0;
    EXPECT_EQ(files, 1);
}

// A movie played from power-on brings its own battery RAM; the player's
// save file must not take it until the game's own save is read again.
TEST_F(BatteryTest, MovieBatteryRAMIsNotSavedOverThePlayers)
{
    loadCart();
    const Bytes players = Pattern(0x2000, 0x21);
    WriteFile(srm, players);
    ASSERT_TRUE(loadSRAM());

    const std::string movie = (host.tempDir() / "run.qlr").string();
    const Bytes movies = Pattern(0x2000, 0x77);
    std::memcpy(Memory.SRAM, movies.data(), movies.size());
    // The movie's battery image is placed in SRAM before recording starts from reset, so the
    // recording carries that data.
    ASSERT_EQ(CrvMovieStartRecording(movie.c_str(), 0x01, kMovieStartsFromReset, nullptr, 0), 1);
    host.runFrames(2);
    CrvMovieClose(true);
    EXPECT_TRUE(host.saveSRAM()) << "recording is the player's own game";
    // The player's file is put back and read again, so playback starts with the player's data in
    // SRAM.
    WriteFile(srm, players);
    ASSERT_TRUE(loadSRAM());

    ASSERT_EQ(CrvMovieStartPlayback(movie.c_str(), true), 1);
    // Playback from reset replaces SRAM with the movie's battery RAM.
    EXPECT_TRUE(sramEquals(movies));
    host.runFrames(2);
    CrvMovieClose(true);
    // While the movie's data is held, saving reports failure and leaves the player's file
    // untouched.
    EXPECT_FALSE(host.saveSRAM());
    EXPECT_EQ(ReadFile(srm), players);

    ASSERT_TRUE(loadSRAM());
    EXPECT_TRUE(sramEquals(players));
    EXPECT_TRUE(host.saveSRAM()) << "reading the game's save again lifts the hold";
}

TEST_F(BatteryTest, FileSizeRules)
{
    struct Case {
        uint8_t code;
        bool high;
        size_t file;
        // Every row that drops 512 bytes is 512 bytes longer than the size saved. The row that is
        // 100 bytes over drops nothing: all 0x2064 bytes are read.
        size_t dropped;  // header bytes taken off the front
        uint32_t n;      // bytes the cartridge saves
    } cases[] = {
        {3, false, 0x2000 + 512, 512, 0x2000},  {3, false, 0x2000, 0, 0x2000},
        {3, false, 0x2000 + 100, 0, 0x2000},    {3, false, 100, 0, 0x2000},
        {9, true, 0x40000 + 512, 512, 0x40000}, {9, false, 0x70000 + 512, 512, 0x70000},
    };
    for (const Case &c : cases) {
        loadCart(c.code, c.high);
        Bytes file = Pattern(c.file, 3);
        WriteFile(srm, file);
        ASSERT_TRUE(loadSRAM());
        size_t kept = c.file - c.dropped;
        EXPECT_TRUE(sramEquals(Bytes(file.begin() + c.dropped, file.end()))) << c.file;
        // The fill byte is checked only when the file was shorter than the buffer. For example,
        // the 100-byte file leaves SRAM[100] filled.
        if (kept < Memory.SRAMBufferSize) {
            EXPECT_EQ(Memory.SRAM[kept], SRAMFillByte) << c.file;
        }
        ASSERT_TRUE(host.saveSRAM());
        // Whatever length was read, the saved file has the declared size. For example, the
        // 100-byte file is written back as 0x2000 bytes.
        EXPECT_EQ(fs::file_size(srm), c.n) << c.file;
    }
    // No battery RAM: nothing to read, nothing written.
    loadCart(0);
    EXPECT_TRUE(loadSRAM());
    // Saving here returns false. The battery-less Super FX case below returns true, even though
    // neither writes a file.
    EXPECT_FALSE(host.saveSRAM());
}

TEST_F(BatteryTest, MissingFileAndTheSatellaviewFallback)
{
    loadCart();
    fs::remove(srm);
    std::memset(Memory.SRAM, 0, 0x2000);
    EXPECT_FALSE(loadSRAM());
    // Even though the bytes were zeroed, a missing file still fills the checked 0x2000 bytes with
    // SRAMFillByte.
    EXPECT_TRUE(sramEquals(Bytes(0x2000, SRAMFillByte)));

    // With BS set and BSXBaseUnit 0, a missing save falls back to BS-X.srm in the same folder.
    // Messages of type 3, number 1 report either outcome.
    CoreSettings.BS = 1;
    CoreSettings.BSXBaseUnit = 0;
    host.clearMessages();
    EXPECT_FALSE(loadSRAM());
    EXPECT_TRUE(host.hasMessage(3, 1, "The SRAM file wasn't found, BS-X.srm wasn't found either."));
    Bytes shared = Pattern(0x2000, 9);
    WriteFile(host.tempDir() / "BS-X.srm", shared);
    host.clearMessages();
    EXPECT_TRUE(loadSRAM());
    EXPECT_TRUE(host.hasMessage(3, 1, "The SRAM file wasn't found: BS-X.srm was read instead."));
    EXPECT_TRUE(sramEquals(shared));
}

TEST_F(BatteryTest, CompanionFilesInAnotherCase)
{
    loadCart();
    Bytes data = Pattern(0x2000, 0x44);
    // Only an upper-case name exists. The lookup must still find it when the lower-case file is
    // absent.
    WriteFile(host.tempDir() / "GAME.SRM", data);
    ASSERT_TRUE(loadSRAM());
    EXPECT_TRUE(sramEquals(data));
    Memory.SRAM[0] ^= 0xFF;
    ASSERT_TRUE(host.saveSRAM());
    // The save goes back to the file that was read, and no lower-case copy is created.
    EXPECT_FALSE(fs::exists(srm));
    EXPECT_EQ(ReadFile(host.tempDir() / "GAME.SRM")[0], data[0] ^ 0xFF);
}

TEST_F(BatteryTest, CartridgesWithoutBatteryWriteNothing)
{
    // Super FX of type 0x13 (ROM and RAM, no battery).
    loadCart(3, false, 0x13);
    // Type 0x13 selects Super FX. Saving succeeds but creates no file.
    ASSERT_EQ(CoreSettings.SuperFX, 1);
    EXPECT_TRUE(host.saveSRAM());
    EXPECT_FALSE(fs::exists(srm));
}

TEST_F(BatteryTest, FailedWriteKeepsTheOldFile)
{
    loadCart();
    Bytes old = Pattern(0x2000, 0x77);
    WriteFile(srm, old);
    ASSERT_TRUE(loadSRAM());
    // A folder where the file should be replaced: the write fails and
    // reports it.
    fs::path blocked = host.tempDir() / "blocked.srm";
    // A non-empty folder at the target path cannot be replaced by a file, so the save must fail
    // and leave the folder in place.
    fs::create_directory(blocked);
    WriteFile(blocked / "keep", {1});
    EXPECT_FALSE(CrvSaveSRAMFile(Memory, blocked.c_str()));
    EXPECT_TRUE(fs::is_directory(blocked));
    // A folder that does not exist.
    EXPECT_FALSE(CrvSaveSRAMFile(Memory, (host.tempDir() / "nowhere" / "game.srm").c_str()));
    // The failed saves to other paths leave the real battery file unchanged.
    EXPECT_EQ(ReadFile(srm), old);
    int leftovers = 0;
    for (const auto &entry : fs::directory_iterator(host.tempDir()))
        leftovers += entry.path().filename().string().find(".srm.") != std::string::npos;
    EXPECT_EQ(leftovers, 0);
}

TEST_F(BatteryTest, ShortWriteKeepsTheOldFiles)
{
    // The file system takes only the first bytes of a new file: each write
    // reports the failure and the battery and clock files stay whole.
    loadCart();
    CoreSettings.SRTC = 1;
    fs::path rtc = host.tempDir() / "game.rtc";
    Bytes old_sram = Pattern(0x2000, 0x41), old_clock = Pattern(20, 0x52);
    WriteFile(srm, old_sram);
    WriteFile(rtc, old_clock);
    ASSERT_TRUE(loadSRAM());
    std::memset(Memory.SRAM, 0x99, 0x2000);
    std::memset(RTCClockData, 0x99, 20);

    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    // With SIGXFSZ ignored, going over RLIMIT_FSIZE makes the write fail with an error instead of
    // ending the process. The old handler is kept so it can be restored.
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previous), 0);
    rlimit limit = {}, cut = {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    cut = limit;
    // Only the soft limit drops, to 16 bytes. The hard limit stays, so the limit can be raised
    // back afterwards.
    cut.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cut), 0);
    bool sram_saved = CrvSaveSRAMFile(Memory, srm.c_str());
    bool clock_saved = CrvWriteClockFile();
    // The limit and handler are restored before any check, so no later test runs with a 16-byte
    // file size limit.
    setrlimit(RLIMIT_FSIZE, &limit);
    sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_FALSE(sram_saved);
    EXPECT_FALSE(clock_saved);
    // Both old files survive whole, and no temporary .srm. or .rtc. names are left over.
    EXPECT_EQ(ReadFile(srm), old_sram);
    EXPECT_EQ(ReadFile(rtc), old_clock);
    int leftovers = 0;
    for (const auto &entry : fs::directory_iterator(host.tempDir())) {
        std::string name = entry.path().filename().string();
        leftovers += name.find(".srm.") != std::string::npos || name.find(".rtc.") != std::string::npos;
    }
    EXPECT_EQ(leftovers, 0);
}

TEST_F(BatteryTest, NameAsLongAsTheFileSystemAllows)
{
    loadCart();
    Bytes data = Pattern(0x2000, 0x42);
    std::memcpy(Memory.SRAM, data.data(), data.size());
    // 255 bytes, the longest name a folder entry may have.
    fs::path longest = host.tempDir() / (std::string(251, 'g') + ".srm");
    ASSERT_TRUE(CrvSaveSRAMFile(Memory, longest.c_str()));
    EXPECT_EQ(ReadFile(longest), data);
    // Replaced again, and nothing is left beside it.
    data[0] ^= 0xFF;
    Memory.SRAM[0] = data[0];
    ASSERT_TRUE(CrvSaveSRAMFile(Memory, longest.c_str()));
    EXPECT_EQ(ReadFile(longest), data);
    // After a second save over the first, exactly one entry starting with "ggg" remains.
    int files = 0;
    for (const auto &entry : fs::directory_iterator(host.tempDir()))
        files += entry.path().filename().string().rfind("ggg", 0) == 0;
    EXPECT_EQ(files, 1);
}

TEST_F(BatteryTest, ClockFileWithTheBatteryFile)
{
    loadCart();
    // With SRTC set, saving battery RAM also writes the 20 bytes of RTCClockData to game.rtc, and
    // loading reads them back.
    CoreSettings.SRTC = 1;
    Bytes clock = Pattern(20, 0x30);
    std::memcpy(RTCClockData, clock.data(), 20);
    ASSERT_TRUE(host.saveSRAM());
    fs::path rtc = host.tempDir() / "game.rtc";
    EXPECT_EQ(ReadFile(rtc), clock);

    // The clock is scrambled first so that only the load can bring the pattern back.
    std::memset(RTCClockData, 0xEE, 20);
    ASSERT_TRUE(loadSRAM());
    EXPECT_EQ(Bytes(RTCClockData, RTCClockData + 20), clock);

    // A short clock file clears the clock, with a message.
    WriteFile(rtc, Bytes(7, 0x55));
    host.clearMessages();
    // A 7-byte file still counts as read, but the clock is zeroed and a message is posted. With no
    // file at all, the read returns false.
    EXPECT_TRUE(CrvReadClockFile());
    EXPECT_EQ(Bytes(RTCClockData, RTCClockData + 20), Bytes(20, 0));
    EXPECT_TRUE(host.hasMessage(3, 1, "The clock data file is too short; the clock starts from zero."));
    fs::remove(rtc);
    EXPECT_FALSE(CrvReadClockFile());
}

TEST_F(BatteryTest, SubCartridgeKeepsItsOwnFile)
{
    Bytes bios(0x40000, 0);
    std::memcpy(bios.data(), "BANDAI SFC-ADX", 14);
    std::memcpy(bios.data() + 16, "SFC-ADX BACKUP", 14);
    CartImage header(0x10000, false, 0x20);
    header.title("ADD-ON BASE CASSETE");
    // The 0x50 header bytes at 0x7FB0 are copied from a built header into the BIOS image, so the
    // BIOS carries that title.
    std::memcpy(&bios[0x7FB0], &header.image[0x7FB0], 0x50);
    WriteFile(host.tempDir() / "STBIOS.bin", bios);
    Bytes game(0x80000, 0x11);
    std::memcpy(game.data(), "BANDAI SFC-ADX", 14);
    WriteFile(host.tempDir() / "a.st", game);
    WriteFile(host.tempDir() / "b.st", game);
    ASSERT_TRUE(CrvLoadMultiCartFiles(Memory, (host.tempDir() / "a.st").c_str(), (host.tempDir() / "b.st").c_str()));

    // Slot B's file is 0x4000 bytes plus 512 more. It is loaded at SRAM offset 0x10000 with the
    // first 512 bytes dropped.
    Bytes sub = Pattern(0x4000 + 512, 0x21);
    WriteFile(host.tempDir() / "b.srm", sub);
    fs::path a_srm = host.tempDir() / "a.srm";
    // Slot A's own file is missing; slot B's is read all the same.
    EXPECT_FALSE(CrvLoadSRAMFile(Memory, a_srm.c_str()));
    EXPECT_TRUE(sramEquals(Bytes(sub.begin() + 512, sub.end()), 0x10000));

    Memory.SRAM[0x10000] = 0x99;
    // Saving through slot A's path also writes slot B's region to b.srm. The file is 0x4000 bytes,
    // without the 512 dropped bytes, and starts with the changed byte.
    ASSERT_TRUE(CrvSaveSRAMFile(Memory, a_srm.c_str()));
    Bytes saved = ReadFile(host.tempDir() / "b.srm");
    ASSERT_EQ(saved.size(), 0x4000u);
    EXPECT_EQ(saved[0], 0x99);
    EXPECT_EQ(fs::file_size(a_srm), 0x4000u);
}

TEST_F(BatteryTest, ALinkedSaveIsWrittenThroughTheLink)
{
    loadCart();
    fs::path saves = host.tempDir() / "saves";
    fs::create_directory(saves);
    Bytes old = Pattern(0x2000, 0x13);
    WriteFile(saves / "real.srm", old);
    // The battery file is a symbolic link into another folder.
    fs::create_symlink(saves / "real.srm", srm);
    ASSERT_TRUE(loadSRAM());
    EXPECT_TRUE(sramEquals(old));

    Memory.SRAM[5] ^= 0xFF;
    ASSERT_TRUE(host.saveSRAM());
    // The save writes through the link: the link stays and still points to the same target. The
    // target holds the change, and the target folder has no entry besides real.srm.
    EXPECT_TRUE(fs::is_symlink(srm));
    EXPECT_EQ(fs::read_symlink(srm), saves / "real.srm");
    Bytes saved = ReadFile(saves / "real.srm");
    ASSERT_EQ(saved.size(), 0x2000u);
    EXPECT_EQ(saved[5], old[5] ^ 0xFF);
    auto entries = fs::directory_iterator(saves);
    EXPECT_EQ(std::distance(fs::begin(entries), fs::end(entries)), 1);
}

TEST_F(BatteryTest, AnUnreadableClockFileIsKept)
{
    loadCart();
    CoreSettings.SRTC = 1;
    fs::path rtc = host.tempDir() / "game.rtc";
    // A folder at the clock path cannot be read.
    fs::create_directory(rtc);
    host.clearMessages();
    EXPECT_FALSE(CrvReadClockFile());
    EXPECT_TRUE(host.hasMessage(
        MsgTypeError, 1,
        "The clock data file " + rtc.string() + " cannot be read (not a file); it will not be written over."));
    // A clock file that could not be read is refused for writing too, so the folder stays as it
    // was.
    EXPECT_FALSE(CrvWriteClockFile());
    EXPECT_TRUE(fs::is_directory(rtc));
    // Once it reads again, it is written again.
    fs::remove(rtc);
    WriteFile(rtc, Pattern(20, 1));
    EXPECT_TRUE(CrvReadClockFile());
    EXPECT_TRUE(CrvWriteClockFile());
}

}  // namespace
