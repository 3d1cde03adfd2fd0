// corvid-bench follows the program's folder rules: patches and the battery
// save beside the ROM are read, nothing is written there unless asked; its
// own outputs fail loudly; bad counts are refused; an interrupted run
// leaves no temporary folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../memory/cart_images.h"
#include "../memory/patch_fixtures.h"

// Declared here so `spawn` can copy the parent's environment into the child.
extern char **environ;

namespace {

using corvid::test::Bytes;
using corvid::test::ReadFile;
using corvid::test::WriteFile;
namespace fs = std::filesystem;

// `status` stays -1 when no child was started or `waitpid` failed. `out` and `err` hold everything
// the child wrote to stdout and stderr.
struct BenchRun {
    int status = -1;  // exit status, or 128 + the signal
    std::string out, err;
};

class BenchTest : public ::testing::Test {
protected:
    // `root` is a fresh `mkdtemp` folder holding the others. `tmp` is passed to the child as
    // TMPDIR, so any temporary folder the run makes lands where `tmpIsEmpty` can see it.
    fs::path root, roms, outputs, tmp;

    void SetUp() override
    {
        // `mkdtemp` fills in the X's in place, so after the call `pattern` names the folder it
        // created.
        char pattern[] = "/tmp/corvid-bench-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        roms = root / "roms";
        outputs = root / "out";
        tmp = root / "tmp";
        for (const fs::path &p : {roms, outputs, tmp})
            fs::create_directories(p);
        // A low-ROM cartridge with 8 KB of battery RAM that loops in place.
        corvid::test::CartImage cart(0x80000, false, 0x20);
        cart.at(0x26) = 0x02;
        cart.at(0x28) = 3;
        cart.image[0] = 0x80;  // BRA to itself at $8000
        cart.image[1] = 0xFE;
        WriteFile(roms / "game.sfc", cart.image);
    }
    // Removing the whole tree also removes anything the child wrote, so no test sees another's
    // files.
    void TearDown() override { fs::remove_all(root); }

    // Starts the bench binary with the given arguments, with stdout and stderr sent to files under
    // `root` and with TMPDIR pointing at `tmp`. The pid starts at -1, and `wait` treats any pid
    // not above zero as no child.
    pid_t spawn(const std::vector<std::string> &args) const
    {
        std::vector<std::string> all = {CORVID_BENCH_PATH};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char *> argv;
        // `argv` points into the strings held by `all`, so `all` must not change until
        // `posix_spawn` has run.
        for (std::string &a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env_strings = {"TMPDIR=" + tmp.string()};
        // `rfind(…, 0)` is a prefix test, so an inherited TMPDIR is dropped and only the one
        // pointing at `tmp` reaches the child.
        for (char **e = environ; *e; e++)
            if (std::string(*e).rfind("TMPDIR=", 0) != 0)
                env_strings.push_back(*e);
        std::vector<char *> env;
        for (std::string &e : env_strings)
            env.push_back(e.data());
        env.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        // The child opens fds 1 and 2 with O_TRUNC, so each run's files hold only that run's
        // output.
        posix_spawn_file_actions_addopen(&files, 1, (root / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&files, 2, (root / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), env.data());
        posix_spawn_file_actions_destroy(&files);
        return pid;
    }
    // Maps a normal exit to its code and a death by signal to 128 plus the signal (SIGTERM 15
    // gives 143). The output files are read only after the child has been reaped, so they are
    // complete.
    BenchRun wait(pid_t pid) const
    {
        BenchRun run;
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, 0) == pid)
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        Bytes out = ReadFile(root / "stdout"), err = ReadFile(root / "stderr");
        run.out.assign(out.begin(), out.end());
        run.err.assign(err.begin(), err.end());
        return run;
    }
    BenchRun bench(std::vector<std::string> args) const
    {
        // The ROM path is always the first argument; tests that call `spawn` directly must pass it
        // themselves.
        args.insert(args.begin(), (roms / "game.sfc").string());
        return wait(spawn(args));
    }
    std::vector<std::string> romFolder() const
    {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(roms))
            names.push_back(entry.path().filename().string());
        // Sorting makes before-and-after listings comparable whatever order the directory is read
        // in.
        std::sort(names.begin(), names.end());
        return names;
    }
    bool tmpIsEmpty() const { return fs::is_empty(tmp); }
};

// Byte i is `seed + 3*i` truncated to 8 bits; seed 7 gives 7, 10, 13, and so on. A dump that
// differs from it anywhere shows up in the comparison.
Bytes Pattern(size_t size, uint8_t seed)
{
    Bytes b(size);
    for (size_t i = 0; i < size; i++)
        b[i] = static_cast<uint8_t>(seed + i * 3);
    return b;
}

TEST_F(BenchTest, ReadsWhatIsBesideTheROMAndWritesNothingThere)
{
    Bytes save = Pattern(0x2000, 7);
    WriteFile(roms / "game.srm", save);
    // A one-record IPS file beside the ROM; the run must say it used the patch, naming its full
    // path.
    WriteFile(roms / "game.ips", corvid::test::IPSWriter().record(0x7000, {0xEA}).end());
    auto before = romFolder();

    // The dumped battery RAM must equal game.srm, which shows the save beside the ROM was loaded
    // into the run.
    BenchRun run = bench({"--frames", "2", "--dump", "sram=" + (outputs / "sram.bin").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("Using IPS patch " + (roms / "game.ips").string() + "!"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(outputs / "sram.bin"), save);
    // An unchanged listing of the ROM folder means the run created nothing beside the ROM, and the
    // next line checks the save itself was not rewritten.
    EXPECT_EQ(romFolder(), before);
    EXPECT_EQ(ReadFile(roms / "game.srm"), save);
    // Even a successful run must leave no temporary folder behind.
    EXPECT_TRUE(tmpIsEmpty());

    run = bench({"--frames", "1", "--no-patches"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("Using IPS patch"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("soft patches not applied (--no-patches)"), std::string::npos) << run.err;
}

TEST_F(BenchTest, SavesBatteryRAMOnlyWhenAsked)
{
    // Without --save-sram, no battery save may appear beside the ROM.
    ASSERT_EQ(bench({"--frames", "1"}).status, 0);
    EXPECT_FALSE(fs::exists(roms / "game.srm"));
    BenchRun run = bench({"--frames", "1", "--save-sram"});
    ASSERT_EQ(run.status, 0) << run.err;
    // 0x2000 bytes is the 8 KB of battery RAM the cartridge built in SetUp declares.
    EXPECT_EQ(fs::file_size(roms / "game.srm"), 0x2000u);

    // A save that cannot be read is reported and left alone, even when asked.
    fs::remove(roms / "game.srm");
    // A folder under the save's name is unreadable as a file, so the run must exit with 1 and
    // leave the folder in place.
    fs::create_directory(roms / "game.srm");
    run = bench({"--frames", "1", "--save-sram"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("The battery save " + (roms / "game.srm").string() + " cannot be read (not a file)"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(fs::is_directory(roms / "game.srm"));
}

TEST_F(BenchTest, EveryListedMemoryKindIsWritten)
{
    // Each listed kind must produce a file of exactly this size; an unknown kind is a usage error.
    struct Kind {
        const char *name;
        uintmax_t size;
    } kinds[] = {{"wram", 0x20000}, {"vram", 0x10000}, {"cgram", 512},
                 {"oam", 544},      {"sram", 0x2000},  {"aram", 0x10000}};
    std::vector<std::string> args = {"--frames", "1"};
    for (const Kind &k : kinds) {
        args.push_back("--dump");
        args.push_back(std::string(k.name) + "=" + (outputs / k.name).string());
    }
    BenchRun run = bench(args);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const Kind &k : kinds)
        EXPECT_EQ(fs::file_size(outputs / k.name), k.size) << k.name;

    run = bench({"--frames", "1", "--dump", "flash=" + (outputs / "x").string()});
    // A bad argument exits with 2, while the failed writes in the next test exit with 1.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("unknown memory kind 'flash'"), std::string::npos) << run.err;
}

TEST_F(BenchTest, FailedWritesSayWhyAndFail)
{
    // This folder is never created, so every output path inside it fails with "not found".
    std::string missing = (root / "no-such-folder").string();
    struct Case {
        std::vector<std::string> args;
        std::string path;
    } cases[] = {
        {{"--png", missing + "/frame.png"}, missing + "/frame.png"},
        {{"--dump", "wram=" + missing + "/wram.bin"}, missing + "/wram.bin"},
        {{"--wav", missing + "/sound.wav"}, missing + "/sound.wav"},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.path);
        // Each output kind is tried alone; each must exit with 1, name the path it could not write
        // and leave no temporary folder.
        c.args.insert(c.args.begin(), {"--frames", "2"});
        BenchRun run = bench(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("corvid-bench: cannot write " + c.path + ": not found"), std::string::npos) << run.err;
        EXPECT_TRUE(tmpIsEmpty());
    }
    // A good one is written whole.
    BenchRun run = bench({"--frames", "2", "--png", (outputs / "frame.png").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    Bytes png = ReadFile(outputs / "frame.png");
    ASSERT_GT(png.size(), 8u);
    // A PNG file starts with a fixed signature whose second byte is 'P', so this cheaply checks
    // the file is a PNG.
    EXPECT_EQ(png[1], 'P');
}

TEST_F(BenchTest, FrameCountsMustBeWholePositiveNumbers)
{
    // The values cover trailing junk, zero, a negative, non-digits, an empty string, a fraction
    // and a count far beyond 32-bit range; each must be refused with exit 2.
    for (const char *bad : {"1x", "0", "-5", "abc", "", "1.5", "99999999999"}) {
        BenchRun run = bench({"--frames", bad});
        EXPECT_EQ(run.status, 2) << bad;
        EXPECT_NE(run.err.find("--frames needs a positive number"), std::string::npos) << bad;
    }
}

TEST_F(BenchTest, AnInterruptedRunLeavesNoTemporaryFolder)
{
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        // A frame count this large keeps the run going until the signal arrives.
        pid_t pid = spawn({(roms / "game.sfc").string(), "--frames", "100000000"});
        ASSERT_GT(pid, 0);
        // Wait until the run has made its folder.
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The 20-second limit keeps the test from hanging on a child that never makes its folder;
        // the `EXPECT_FALSE` below then reports that case.
        while (tmpIsEmpty() && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(tmpIsEmpty());
        // The extra pause lets the run get past making its folder before the signal arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(pid, signal);
        BenchRun run = wait(pid);
        // `wait` maps a death by the signal and an exit code of 128 plus the signal to the same
        // status, so either one passes. The folder must be gone in both cases.
        EXPECT_EQ(run.status, 128 + signal) << run.err;
        EXPECT_TRUE(tmpIsEmpty());
    }
}

}  // namespace
