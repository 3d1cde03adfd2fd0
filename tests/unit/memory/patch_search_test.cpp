// Finding the patches of a ROM: beside it, in its ZIP, in its MSU-1 pack
// and in the patches folder.
#include <gtest/gtest.h>

#include <cstring>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "cart_images.h"
#include "harness.h"
#include "memory/memmap.h"
#include "memory/patch.h"
#include "patch_fixtures.h"

namespace {

using corvid::test::Bytes;
using corvid::test::CartImage;
using corvid::test::Crc32Of;
using corvid::test::IPSWriter;

// The image size for every test; all poked offsets lie below it.
constexpr uint32_t kImageSize = 0x8000;

// An IPS patch that writes `value` at `offset`.
Bytes Poke(uint32_t offset, uint8_t value) { return IPSWriter().record(offset, {value}).end(); }

// Each test gets a harness host whose temp directory holds a roms folder and a patches folder,
// registered as DirROM and DirPatch in SetUp.
class PatchSearchTest : public ::testing::Test {
protected:
    corvid::test::Host host;
    // Members are initialised in declaration order, so host exists before tempDir() is called
    // here.
    std::filesystem::path roms = host.tempDir() / "roms";
    std::filesystem::path patches = host.tempDir() / "patches";
    Bytes original;
    uint32_t romSize = 0;
    std::string log;

    void SetUp() override
    {
        host.setDirectory(DirROM, roms);
        host.setDirectory(DirPatch, patches);
        original.resize(kImageSize);
        // Every byte depends on its offset, so untouched() can compare any position with this
        // copy.
        for (uint32_t i = 0; i < kImageSize; i++)
            original[i] = static_cast<uint8_t>(i ^ (i >> 7));
        resetROM();
    }

    // Clears the whole ROM area before copying the image in. romSize is reset as well because run
    // passes it to CrvApplyAutoPatches and tests check it afterwards.
    void resetROM()
    {
        std::memset(Memory.ROM, 0, kMaxImageSize);
        std::memcpy(Memory.ROM, original.data(), original.size());
        romSize = kImageSize;
    }

    void run(const std::string &romName)
    {
        std::string path = (roms / romName).string();
        Memory.ROMPath = path;
        // 9 is a value that no expectation uses, so an assertion on the kind only passes if this
        // run stored it.
        CoreSettings.AppliedPatchKind = 9;
        // Captures stderr around the call, because the "[corvid] " log lines land there.
        testing::internal::CaptureStderr();
        CrvApplyAutoPatches(path, false, romSize);
        log = testing::internal::GetCapturedStderr();
    }

    // Matches a whole log line, including its prefix and newline, not just a fragment.
    bool logged(const std::string &line) const { return log.find("[corvid] " + line + "\n") != std::string::npos; }
    uint8_t at(uint32_t offset) const { return Memory.ROM[offset]; }
    bool untouched(uint32_t offset) const { return Memory.ROM[offset] == original[offset]; }

    // A BPS patch from the current ROM that sets one byte.
    Bytes bpsPoke(uint32_t offset, uint8_t value, bool badSource = false) const
    {
        // The expected output, used only for the target CRC.
        Bytes target = original;
        target[offset] = value;
        // The three actions cover the whole image: for offset 0x20 they are 0x20 + 1 + 0x7FDF =
        // 0x8000 bytes. badSource flips the low bit of the source CRC only, so the patch's own CRC
        // still matches.
        return corvid::test::BPSWriter(kImageSize, kImageSize)
            .sourceRead(offset)
            .targetRead({value})
            .sourceRead(kImageSize - offset - 1)
            .finish(Crc32Of(original) ^ (badSource ? 1 : 0), Crc32Of(target));
    }
};

// Both patches sit beside the ROM: only the BPS one is applied and the kind becomes 2.
TEST_F(PatchSearchTest, BPSBeatsIPSBesideTheROM)
{
    corvid::test::WriteFile(roms / "game.bps", bpsPoke(0x20, 0x22));
    corvid::test::WriteFile(roms / "game.ips", Poke(0x10, 0x11));
    run("game.sfc");
    EXPECT_EQ(at(0x20), 0x22);
    EXPECT_TRUE(untouched(0x10));
    EXPECT_EQ(CoreSettings.AppliedPatchKind, 2);
    EXPECT_TRUE(logged("Using BPS patch " + (roms / "game.bps").string() + "!")) << log;
}

// The BPS source check fails and the game.ips beside it is applied instead, so the kind ends as 1.
TEST_F(PatchSearchTest, AFailedPatchLeavesTheROMAndTheSearchGoesOn)
{
    corvid::test::WriteFile(roms / "game.bps", bpsPoke(0x20, 0x22, true));
    corvid::test::WriteFile(roms / "game.ips", Poke(0x10, 0x11));
    run("game.sfc");
    EXPECT_TRUE(host.hasMessage(
        MsgTypeWarning, 1,
        "The BPS patch " + (roms / "game.bps").string() + " could not be applied; the game runs without it."));
    // The failure shows up only as a host message, not as a log line.
    EXPECT_EQ(log.find("WARNING"), std::string::npos);
    EXPECT_TRUE(untouched(0x20));
    EXPECT_EQ(at(0x10), 0x11);
    EXPECT_EQ(CoreSettings.AppliedPatchKind, 1);
}

// A series starts at number 0 and stops at the first gap. So .000/.001/.003 applies two files,
// .ip0/.ip2 applies one, and a lone .001 applies none.
TEST_F(PatchSearchTest, NumberedSeriesApplyConsecutiveNumbersFromZero)
{
    struct Case {
        std::vector<std::string> suffixes;
        size_t applied;
    } cases[] = {
        {{".000.ips", ".001.ips", ".003.ips"}, 2},
        {{".ips0", ".ips1", ".ips2"}, 3},
        {{".ip0", ".ip2"}, 1},
        {{".001.ips"}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.suffixes[0]);
        // Rebuilds the folder for each case so files from an earlier case cannot be picked up.
        std::filesystem::remove_all(roms);
        std::filesystem::create_directories(roms);
        resetROM();
        for (size_t i = 0; i < c.suffixes.size(); i++)
            corvid::test::WriteFile(roms / ("game" + c.suffixes[i]), Poke(0x100 + i, 0xE0 + i));
        run("game.sfc");
        for (size_t i = 0; i < c.suffixes.size(); i++)
            EXPECT_EQ(at(0x100 + i) == 0xE0 + i, i < c.applied) << c.suffixes[i];
        EXPECT_EQ(CoreSettings.AppliedPatchKind, c.applied ? 1 : 0);
    }
}

// When game.ips exists, the numbered series is not applied.
TEST_F(PatchSearchTest, APlainIPSComesBeforeTheSeries)
{
    corvid::test::WriteFile(roms / "game.ips", Poke(0x10, 0x11));
    corvid::test::WriteFile(roms / "game.000.ips", Poke(0x11, 0x12));
    run("game.sfc");
    EXPECT_EQ(at(0x10), 0x11);
    EXPECT_TRUE(untouched(0x11));
}

// An upper-case, gzip-compressed UPS file is still found for the lower-case ROM name, and the kind
// becomes 3.
TEST_F(PatchSearchTest, CompressedAndDifferentlyCasedPatchFiles)
{
    corvid::test::WriteGzipFile(roms / "GAME.UPS", corvid::test::MakeUPS(original, [&] {
                                    Bytes out = original;
                                    out[0x30] = 0x33;
                                    return out;
                                }()));
    run("game.sfc");
    EXPECT_EQ(at(0x30), 0x33);
    EXPECT_EQ(CoreSettings.AppliedPatchKind, 3);
    EXPECT_TRUE(logged("Using UPS patch " + (roms / "GAME.UPS").string() + "!")) << log;
}

// On the second run the patches folder still holds game.ips, but the file beside the ROM is
// applied and the folder's patch is not.
TEST_F(PatchSearchTest, ThePatchesFolderOnlyWhenNothingIsBesideTheROM)
{
    corvid::test::WriteFile(patches / "game.ips", Poke(0x40, 0x44));
    run("game.sfc");
    EXPECT_EQ(at(0x40), 0x44);

    resetROM();
    corvid::test::WriteFile(roms / "game.ips", Poke(0x41, 0x45));
    run("game.sfc");
    EXPECT_EQ(at(0x41), 0x45);
    EXPECT_TRUE(untouched(0x40));
}

// With no patch the kind is cleared, nothing is logged and the size stays as it was.
TEST_F(PatchSearchTest, NoPatchClearsTheKind)
{
    run("game.sfc");
    EXPECT_EQ(CoreSettings.AppliedPatchKind, 0);
    EXPECT_EQ(log, "");
    EXPECT_EQ(romSize, kImageSize);
}

// The log names each member and the archive it came from.
TEST_F(PatchSearchTest, ZippedNumberedPatchesApplyAsASeries)
{
    std::filesystem::path zip = roms / "game.zip";
    corvid::test::WriteZipFile(
        zip, {{"game.sfc", original}, {"game.000.ips", Poke(0x50, 0x55)}, {"game.001.ips", Poke(0x51, 0x56)}});
    run("game.zip");
    EXPECT_EQ(at(0x50), 0x55);
    EXPECT_EQ(at(0x51), 0x56);
    EXPECT_EQ(CoreSettings.AppliedPatchKind, 1);
    EXPECT_TRUE(logged("Using patch game.000.ips in " + zip.string() + "!")) << log;
    EXPECT_TRUE(logged("Using patch game.001.ips in " + zip.string() + "!")) << log;

    // A plain patch beside numbered ones is still the plain step's.
    resetROM();
    // Rewriting the path replaces the archive. The plain member wins and the series member is not
    // applied.
    corvid::test::WriteZipFile(zip, {{"game.000.ips", Poke(0x50, 0x55)}, {"game.ips", Poke(0x52, 0x57)}});
    run("game.zip");
    EXPECT_EQ(at(0x52), 0x57);
    EXPECT_TRUE(untouched(0x50));
}

TEST_F(PatchSearchTest, TheZipSeriesRunsWhenTheFirstIPSMemberFails)
{
    // "PATCH" alone has no records and no EOF marker. That member is reported, then .000 and the
    // upper-case .001 apply, while .003 comes after a gap.
    corvid::test::WriteZipFile(roms / "game.zip", {{"broken.ips", corvid::test::BytesOf("PATCH")},
                                                   {"game.000.ips", Poke(0x50, 0x55)},
                                                   {"GAME.001.IPS", Poke(0x51, 0x56)},
                                                   {"game.003.ips", Poke(0x53, 0x57)}});
    run("game.zip");
    EXPECT_TRUE(host.hasMessage(MsgTypeWarning, 1,
                                "The patch broken.ips in " + (roms / "game.zip").string() +
                                    " could not be applied; the game runs without it."));
    EXPECT_EQ(at(0x50), 0x55);
    EXPECT_EQ(at(0x51), 0x56);
    EXPECT_TRUE(untouched(0x53));
}

TEST_F(PatchSearchTest, AZipWithoutPatchesFallsThroughToThePatchesFolder)
{
    // A name that merely contains ".ips" is not a patch, so the search goes on to the patches
    // folder.
    corvid::test::WriteZipFile(roms / "game.zip", {{"game.sfc", original}, {"readme.ips.txt", {1}}});
    corvid::test::WriteFile(patches / "game.ips", Poke(0x60, 0x66));
    run("game.zip");
    EXPECT_EQ(at(0x60), 0x66);
}

TEST_F(PatchSearchTest, AnMSU1PackPatchAndAPatchesFolderPatchBothApply)
{
    // The pack's patch.bps and the folder's game.ips both apply in one run.
    corvid::test::WriteZipFile(roms / "game.msu1", {{"program.rom", original}, {"patch.bps", bpsPoke(0x70, 0x77)}});
    corvid::test::WriteFile(patches / "game.ips", Poke(0x71, 0x78));
    run("game.msu1");
    EXPECT_EQ(at(0x70), 0x77);
    EXPECT_EQ(at(0x71), 0x78);
    EXPECT_EQ(CoreSettings.AppliedPatchKind, 1);
    EXPECT_TRUE(logged("Using msu file patch.bps")) << log;
    EXPECT_TRUE(logged("Using BPS patch from msu1!")) << log;
}

TEST_F(PatchSearchTest, SettingsSkipPatchesOrTheirChecksums)
{
    // A BPS patch made for another ROM (its source checksum differs).
    corvid::test::WriteFile(roms / "game.bps", bpsPoke(0x20, 0x22, true));
    // Patched is cleared first, so the check after the skipped run can only see 0.
    CoreSettings.Patched = 0;
    CoreSettings.SkipSoftPatches = 1;
    run("game.sfc");
    EXPECT_TRUE(untouched(0x20));
    EXPECT_EQ(CoreSettings.AppliedPatchKind, 0);
    EXPECT_EQ(CoreSettings.Patched, 0);
    EXPECT_EQ(log, "");

    // With checksums ignored, the patch for another source is accepted.
    CoreSettings.SkipSoftPatches = 0;
    CoreSettings.IgnorePatchChecksums = 1;
    run("game.sfc");
    EXPECT_EQ(at(0x20), 0x22);
    EXPECT_EQ(CoreSettings.AppliedPatchKind, 2);
    EXPECT_EQ(CoreSettings.Patched, 1);

    // Undoes the previous run's write to 0x20 before checking that the patch is refused again.
    resetROM();
    CoreSettings.IgnorePatchChecksums = 0;
    run("game.sfc");
    EXPECT_TRUE(untouched(0x20));
    EXPECT_EQ(CoreSettings.AppliedPatchKind, 0);
}

TEST_F(PatchSearchTest, LoadingRecordsWhetherTheROMWasPatched)
{
    // Each loadROM reads the file again, and Patched follows whether game.ips is present at that
    // moment.
    CartImage cart(0x80000, false, 0x20);
    corvid::test::WriteFile(roms / "game.sfc", cart.image);
    ASSERT_TRUE(host.loadROM(roms / "game.sfc"));
    EXPECT_EQ(CoreSettings.Patched, 0);
    corvid::test::WriteFile(roms / "game.ips", Poke(0x10, 0x11));
    ASSERT_TRUE(host.loadROM(roms / "game.sfc"));
    EXPECT_EQ(CoreSettings.Patched, 1);
    std::filesystem::remove(roms / "game.ips");
    ASSERT_TRUE(host.loadROM(roms / "game.sfc"));
    EXPECT_EQ(CoreSettings.Patched, 0);
}

}  // namespace
