// Path arithmetic for the files that belong to a cartridge.
#include <gtest/gtest.h>

#include "bridge/hooks.h"
#include "harness.h"
#include "memory/cart_filenames.h"
#include "memory/memmap.h"
#include "patch_fixtures.h"

namespace {

// The cases expect the directory to keep its trailing slash and the extension to start at the last
// dot of the final name only, so "/a/b.c/d.e.f" gives stem "d.e" and extension ".f". A name such
// as ".hidden" is all extension, "X:" has no directory, and the base name is always stem plus
// extension.
TEST(CartFilenames, SplitPath)
{
    struct Case {
        const char *path, *directory, *stem, *extension;
    } cases[] = {
        {"/games/demo.old/game", "/games/demo.old/", "game", ""},
        {"game.sfc", "", "game", ".sfc"},
        {"/a/b.c/d.e.f", "/a/b.c/", "d.e", ".f"},
        {"roms/", "roms/", "", ""},
        {"X:", "", "X:", ""},
        {"/r/.hidden", "/r/", "", ".hidden"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        PathParts p = CrvSplitPath(c.path);
        EXPECT_EQ(p.directory, c.directory);
        EXPECT_EQ(p.stem, c.stem);
        EXPECT_EQ(p.extension, c.extension);
        EXPECT_EQ(CrvGetBaseName(c.path), std::string(c.stem) + c.extension);
    }
}

// hasExtension compares without case and with or without a leading dot, but only against the whole
// extension. So ".zi" misses ".zip", and empty text matches only a path that has no extension.
TEST(CartFilenames, HasExtensionIgnoresCaseAndTheDot)
{
    struct Case {
        const char *path, *text;
        bool match;
    } cases[] = {
        {"game.sfc", "SFC", true}, {"game.sfc", ".Sfc", true}, {"g.zip", "zip", true}, {"g.zip", ".zi", false},
        {"g.zip", "", false},      {"game", "", true},         {"game", "sfc", false}, {"a.msu1", ".MSU1", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CrvSplitPath(c.path).hasExtension(c.text), c.match) << c.path << " " << c.text;
}

// A slash is added only when the directory is not empty and lacks one. A dot is added only to a
// non-empty extension with no dot of its own, so "srm" becomes ".srm" while "msu1.rom" and
// "-3.pcm" are appended as they stand.
TEST(CartFilenames, MakePathJoinsWithSlashAndAddsTheDot)
{
    struct Case {
        const char *directory, *stem, *extension, *path;
    } cases[] = {
        {"/saves", "game", ".srm", "/saves/game.srm"},
        {"/saves/", "game", "srm", "/saves/game.srm"},
        {"", "game", "oops", "game.oops"},
        {"/p", "game", ".000.ips", "/p/game.000.ips"},
        {"/m", "game", "msu1.rom", "/m/gamemsu1.rom"},
        {"/m", "game", "-3.pcm", "/m/game-3.pcm"},
        {"/m", "game", "", "/m/game"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CrvMakePath(c.directory, c.stem, c.extension), c.path);
}

TEST(CartFilenames, ROMFilenameUsesTheFolderOfItsKind)
{
    corvid::test::Host host;
    host.setDirectory(DirSRAM, host.tempDir() / "saves");
    // The stem keeps every dot but the last, so "game.v1.sfc" yields "game.v1". DirCheat is never
    // set here, and the case expects the host's temp directory for it.
    Memory.ROMPath = "/roms/game.v1.sfc";
    EXPECT_EQ(CrvMakeROMFilename(".srm", DirSRAM), (host.tempDir() / "saves" / "game.v1.srm").string());
    EXPECT_EQ(CrvMakeROMFilename("cht", DirCheat), (host.tempDir() / "game.v1.cht").string());
    EXPECT_EQ(CrvMakeFilenameInDirectory("/x/other.smc", ".rtc", DirSRAM),
              (host.tempDir() / "saves" / "other.rtc").string());
}

TEST(CartFilenames, CompanionFilesMatchExactlyThenIgnoringCase)
{
    corvid::test::Host host;
    auto at = [&](const char *name) { return (host.tempDir() / name).string(); };
    EXPECT_EQ(CrvFindCompanionFile(at("game.srm")), "");
    corvid::test::WriteFile(at("GAME.SRM"), {1});
    corvid::test::WriteFile(at("Game.srm"), {2});
    // With no exact match, a name that differs only in case is returned. Of the two written here,
    // the cases expect "GAME.SRM".
    EXPECT_EQ(CrvFindCompanionFile(at("game.srm")), at("GAME.SRM"));
    corvid::test::WriteFile(at("game.srm"), {3});
    // Once the exact name exists it is preferred over the case-insensitive ones.
    EXPECT_EQ(CrvFindCompanionFile(at("game.srm")), at("game.srm"));
    EXPECT_EQ(CrvFindCompanionFile(at("game.rtc")), "");
}

}  // namespace
