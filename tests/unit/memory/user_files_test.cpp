// Damaged and unusual files around a cartridge: a battery save that exists
// but cannot be read, a patch cut short, files far too large, FIFOs, folders
// and links. Each gives a clear message through the host hook, never blocks,
// and leaves every file in the folder as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "cart_images.h"
#include "harness.h"
#include "memory/cart.h"
#include "memory/memmap.h"
#include "memory/rom_loader.h"
#include "patch_fixtures.h"
#include "system/cartridge.h"

namespace {

using corvid::test::Bytes;
using corvid::test::CartImage;
using corvid::test::IPSWriter;
using corvid::test::WriteFile;
namespace fs = std::filesystem;

// Every entry of a folder, with what it is: the bytes of a file, the target
// of a link, or the kind of anything else.
void AddEntries(const fs::path &folder, const fs::path &base, std::map<std::string, std::string> &entries)
{
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path &entry = it->path();
        std::string name = entry.lexically_relative(base).string();
        fs::file_status status = fs::symlink_status(entry, ec);
        if (fs::is_symlink(status)) {
            entries[name] = "link to " + fs::read_symlink(entry, ec).string();
        } else if (fs::is_regular_file(status)) {
            Bytes bytes = corvid::test::ReadFile(entry);
            entries[name] = "file " + std::string(bytes.begin(), bytes.end());
        } else if (fs::is_directory(status)) {
            entries[name] = "folder";
            AddEntries(entry, base, entries);
        } else {
            entries[name] = "kind " + std::to_string(static_cast<int>(status.type()));
        }
    }
}

// Every entry of a folder, with what it is: the bytes of a file, the target
// of a link, or the kind of anything else.
std::map<std::string, std::string> Snapshot(const fs::path &folder)
{
    std::map<std::string, std::string> entries;
    AddEntries(folder, folder, entries);
    return entries;
}

// Opening a FIFO for reading waits for a writer: one comes after a while, so
// that a loader that blocks makes the test fail instead of hanging it.
class FifoWriter {
public:
    explicit FifoWriter(const fs::path &fifo)
        : thread_([this, fifo] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!done_.wait_for(lock, std::chrono::seconds(2), [this] { return stop_; })) {
                  int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                  if (fd >= 0)
                      ::close(fd);
              }
          })
    {
    }
    ~FifoWriter()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        done_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool stop_ = false;
    std::thread thread_;
};

class UserFilesTest : public ::testing::Test {
protected:
    corvid::test::Host host;
    fs::path dir = host.tempDir();

    std::string path(const std::string &name) const { return (dir / name).string(); }

    // A low-ROM cartridge with 8 KB of battery RAM.
    CartImage cart() const
    {
        CartImage c(0x80000, false, 0x20);
        c.at(0x28) = 3;
        c.at(0x26) = 0x02;
        return c;
    }

    int count(int32_t type, int32_t id, const std::string &text) const
    {
        int n = 0;
        for (const auto &m : host.messages())
            n += m.type == type && m.id == id && m.text == text;
        return n;
    }
    bool postedStartingWith(int32_t type, int32_t id, const std::string &start) const
    {
        for (const auto &m : host.messages())
            if (m.type == type && m.id == id && m.text.rfind(start, 0) == 0)
                return true;
        return false;
    }
};

TEST_F(UserFilesTest, AnUnreadableBatterySaveIsReportedAndNeverWrittenOver)
{
    WriteFile(dir / "game.sfc", cart().image);
    const fs::path srm = dir / "game.srm";
    struct Case {
        const char *name;
        std::function<void()> make;
        const char *reason;
    };
    std::vector<Case> cases = {
        {"a folder",
         [&] {
             fs::create_directory(srm);
             WriteFile(srm / "inside", {1, 2, 3});
         },
         "not a file"},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(srm.c_str(), 0644), 0); }, "not a file"},
        {"a link to itself", [&] { fs::create_symlink("game.srm", srm); }, "Too many levels of symbolic links"},
    };
    if (geteuid() != 0)
        cases.push_back({"a file without read permission",
                         [&] {
                             WriteFile(srm, Bytes(0x2000, 0x5A));
                             fs::permissions(srm, fs::perms::none);
                         },
                         "permission denied"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        auto before = Snapshot(dir);
        host.clearMessages();
        {
            FifoWriter unblock(srm);
            ASSERT_TRUE(host.loadROM(dir / "game.sfc"));
        }
        EXPECT_EQ(count(MsgTypeError, 1,
                        "The battery save " + srm.string() + " cannot be read (" + c.reason +
                            "); it will not be written over."),
                  1);
        EXPECT_EQ(Memory.SRAM[0], SRAMFillByte);

        // The game played and saved: the file is still not replaced.
        std::memset(Memory.SRAM, 0x11, 0x2000);
        EXPECT_FALSE(host.saveSRAM());
        EXPECT_TRUE(postedStartingWith(MsgTypeError, 1, "The battery save " + srm.string() + " was not saved: "));
        EXPECT_EQ(Snapshot(dir), before);

        std::error_code ec;
        fs::permissions(srm, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(srm);
    }

    // A missing save is a new game: nothing said, and the first save is kept.
    host.clearMessages();
    ASSERT_TRUE(host.loadROM(dir / "game.sfc"));
    EXPECT_FALSE(postedStartingWith(MsgTypeError, 1, "The battery save"));
    std::memset(Memory.SRAM, 0x22, 0x2000);
    EXPECT_TRUE(host.saveSRAM());
    EXPECT_EQ(corvid::test::ReadFile(srm), Bytes(0x2000, 0x22));
}

TEST_F(UserFilesTest, AnIPSPatchCutShortLeavesTheROMUnpatched)
{
    CartImage c = cart();
    WriteFile(dir / "game.sfc", c.image);
    Bytes ips = IPSWriter().record(0x100, {0xAA, 0xBB}).record(0x200, {1, 2, 3, 4}).unterminated();
    ips.resize(ips.size() - 2);  // the last record loses its last bytes
    WriteFile(dir / "game.ips", ips);
    auto before = Snapshot(dir);

    ASSERT_TRUE(host.loadROM(dir / "game.sfc"));
    EXPECT_EQ(std::memcmp(Memory.ROM, c.image.data(), c.image.size()), 0);
    EXPECT_EQ(CoreSettings.AppliedPatchKind, 0);
    EXPECT_EQ(CoreSettings.Patched, 0);
    // The patches folder is the ROM's folder here: tried and reported once.
    EXPECT_EQ(count(MsgTypeWarning, 1,
                    "The IPS patch " + path("game.ips") + " could not be applied; the game runs without it."),
              1);
    EXPECT_EQ(Snapshot(dir), before);
}

TEST_F(UserFilesTest, FilesLargerThanACartridgeAreRefused)
{
    CartImage running = cart();
    WriteFile(dir / "running.sfc", running.image);
    ASSERT_TRUE(host.loadROM(dir / "running.sfc"));

    // 64 MiB of noise, 64 MiB of zeros compressed to a few kilobytes, and a
    // ZIP whose only member is a little too large.
    {
        Bytes noise(64u << 20);
        std::mt19937 random(19);
        for (size_t i = 0; i < noise.size(); i += 4) {
            uint32_t v = random();
            std::memcpy(&noise[i], &v, 4);
        }
        WriteFile(dir / "noise.sfc", noise);
    }
    {
        gzFile bomb = gzopen(path("bomb.sfc.gz").c_str(), "wb9");
        Bytes zeros(1u << 20, 0);
        for (int i = 0; i < 64; i++)
            gzwrite(bomb, zeros.data(), static_cast<unsigned>(zeros.size()));
        gzclose(bomb);
    }
    corvid::test::WriteZipFile(dir / "big.zip", {{"game.sfc", Bytes(kMaxImageSize + 1, 0)}});
    auto before = Snapshot(dir);

    struct Case {
        const char *name;
        std::string message;
    } cases[] = {
        {"noise.sfc",
         "The ROM file " + path("noise.sfc") + " is too large: a cartridge file holds at most 12583424 bytes."},
        {"bomb.sfc.gz",
         "The ROM file " + path("bomb.sfc.gz") + " is too large: a cartridge file holds at most 12583424 bytes."},
        {"big.zip",
         "The ROM in the Zip archive " + path("big.zip") + " is too large: a cartridge holds at most 12583424 bytes."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        host.clearMessages();
        EXPECT_FALSE(CrvLoadROMFile(Memory, path(c.name).c_str()));
        EXPECT_EQ(count(MsgTypeError, 1, c.message), 1);
        EXPECT_EQ(Memory.ROMPath, path("running.sfc"));
        EXPECT_EQ(std::memcmp(Memory.ROM, running.image.data(), running.image.size()), 0);
    }
    EXPECT_EQ(Snapshot(dir), before);

    // The largest file taken: a full buffer with its copier header.
    WriteFile(dir / "full.sfc", Bytes(kMaxImageSize, 0x42));
    EXPECT_EQ(CrvReadROMFile(Memory, Memory.ROM, path("full.sfc").c_str(), kMaxCartridgeSize),
              int32_t(kMaxCartridgeSize));
}

TEST_F(UserFilesTest, WhatIsNotARegularFileIsRefusedWithTheReason)
{
    CartImage running = cart();
    WriteFile(dir / "running.sfc", running.image);
    ASSERT_TRUE(host.loadROM(dir / "running.sfc"));

    ASSERT_EQ(mkfifo((dir / "fifo.sfc").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((dir / "fifo.zip").c_str(), 0644), 0);
    fs::create_directory(dir / "folder.sfc");
    fs::create_directory(dir / "folder.jma");
    fs::create_symlink("loop.sfc", dir / "loop.sfc");
    struct Case {
        const char *name;
        const char *reason;
    };
    std::vector<Case> cases = {
        {"fifo.sfc", "not a file"},
        {"fifo.zip", "not a file"},
        {"folder.sfc", "not a file"},
        {"folder.jma", "not a file"},
        {"absent.sfc", "not found"},
        {"absent.zip", "not found"},
        {"loop.sfc", "Too many levels of symbolic links"},
    };
    if (geteuid() != 0) {
        WriteFile(dir / "locked.sfc", running.image);
        fs::permissions(dir / "locked.sfc", fs::perms::none);
        cases.push_back({"locked.sfc", "permission denied"});
    }
    auto before = Snapshot(dir);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        host.clearMessages();
        {
            FifoWriter unblock(dir / c.name);
            EXPECT_FALSE(CrvLoadROMFile(Memory, path(c.name).c_str()));
        }
        EXPECT_EQ(count(MsgTypeError, 1, "Cannot open the ROM file " + path(c.name) + ": " + c.reason + "."), 1);
        EXPECT_EQ(Memory.ROMPath, path("running.sfc"));
        EXPECT_EQ(std::memcmp(Memory.ROM, running.image.data(), running.image.size()), 0);
    }
    EXPECT_EQ(Snapshot(dir), before);
}

TEST_F(UserFilesTest, PatchesThatAreNotFilesAreReportedAndSkipped)
{
    CartImage c = cart();
    WriteFile(dir / "game.sfc", c.image);
    fs::create_directory(dir / "game.bps");
    ASSERT_EQ(mkfifo((dir / "game.ups").c_str(), 0644), 0);
    WriteFile(dir / "game.ips", IPSWriter().record(0x100, {0xAA}).end());
    auto before = Snapshot(dir);
    {
        FifoWriter unblock(dir / "game.ups");
        ASSERT_TRUE(host.loadROM(dir / "game.sfc"));
    }
    EXPECT_EQ(count(MsgTypeWarning, 1, "Cannot open the BPS patch " + path("game.bps") + ": not a file."), 1);
    EXPECT_EQ(count(MsgTypeWarning, 1, "Cannot open the UPS patch " + path("game.ups") + ": not a file."), 1);
    // The search went on to the IPS patch.
    EXPECT_EQ(Memory.ROM[0x100], 0xAA);
    EXPECT_EQ(CoreSettings.AppliedPatchKind, 1);
    EXPECT_EQ(CoreSettings.Patched, 1);
    EXPECT_EQ(Snapshot(dir), before);
}

TEST_F(UserFilesTest, TheTitleIsShownWithoutControlBytes)
{
    CartImage c = cart();
    c.title("EVIL\x1B[2J\x07TITLE\x7F");
    c.at(0x10 + 20) = 0x01;
    WriteFile(dir / "evil.sfc", c.image);
    ASSERT_TRUE(host.loadROM(dir / "evil.sfc"));
    bool found = false;
    for (const auto &m : host.messages()) {
        if (m.type != MsgTypeInfo || m.id != 1 || m.text.rfind("\"EVIL", 0) != 0)
            continue;
        found = true;
        EXPECT_EQ(m.text.substr(0, m.text.find('\n')).find_first_of("\x01\x07\x1B\x7F"), std::string::npos) << m.text;
        EXPECT_EQ(m.text.rfind("\"EVIL_[2J_TITLE_", 0), 0u) << m.text;
    }
    EXPECT_TRUE(found);
    // The title itself is kept as the cartridge has it (the game fixes read it).
    EXPECT_EQ(std::string(Memory.Title).substr(0, 5), "EVIL\x1B");
}

}  // namespace
