// The IPS, BPS and UPS appliers on patches made by the fixture writers,
// including malformed and hostile ones.
#include <gtest/gtest.h>

#include <cstring>

#include "bridge/core_settings.h"
#include "harness.h"
#include "memory/memmap.h"
#include "memory/patch.h"
#include "memory/stream.h"
#include "patch_fixtures.h"

namespace {

using corvid::test::Bytes;
using corvid::test::BytesOf;
using corvid::test::Crc32Of;
using corvid::test::operator+;

// Deterministic filler: the low byte of i*31+seed, XORed with i>>8 so that each 256-byte page
// differs; for seed 1, bytes 0 and 1 are 0x01 and 0x20, so a copy from the wrong offset shows up
// as a mismatch.
Bytes Pattern(size_t n, uint8_t seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; i++)
        b[i] = static_cast<uint8_t>((i * 31 + seed) ^ (i >> 8));
    return b;
}

// Every test starts from a 64 KB pattern image; romSize is passed to the applier, which rewrites
// it with the new image size, and log keeps what the applier printed to stderr.
class PatchApplyTest : public ::testing::Test {
protected:
    corvid::test::Host host;
    uint32_t romSize = 0;
    std::string log;

    void SetUp() override { loadROM(Pattern(0x10000, 1)); }

    void loadROM(const Bytes &image)
    {
        // Zeroing the whole ROM buffer makes every byte past the image 0, which the tests rely on
        // when they check bytes just past the end.
        std::memset(Memory.ROM, 0, kMaxImageSize);
        std::memcpy(Memory.ROM, image.data(), image.size());
        romSize = static_cast<uint32_t>(image.size());
        // Resetting the applied kind means each case sees only the kind set by its own apply.
        CoreSettings.AppliedPatchKind = 0;
    }

    Bytes rom(size_t n) const { return Bytes(Memory.ROM, Memory.ROM + n); }

    bool apply(CrvPatchApplier applier, const Bytes &patch, uint32_t headerOffset = 0)
    {
        // The applier reads the patch from an in-memory stream and updates romSize through the
        // pointer; stderr is captured so the tests can look for warnings.
        MemoryStream stream(patch.data(), patch.size());
        testing::internal::CaptureStderr();
        bool ok = applier(&stream, headerOffset, &romSize);
        log = testing::internal::GetCapturedStderr();
        return ok;
    }
};

// ---- IPS ----

TEST_F(PatchApplyTest, IPSRecordsRunsAndTheEndLength)
{
    using corvid::test::IPSWriter;
    struct Write {
        uint32_t at;
        Bytes bytes;
    };
    struct Case {
        const char *name;
        Bytes patch;
        uint32_t header;
        uint32_t size;
        std::vector<Write> writes;
    } cases[] = {
        {"record", IPSWriter().record(0x10, {1, 2, 3}).end(), 0, 0x10000, {{0x10, {1, 2, 3}}}},
        {"run", IPSWriter().run(0x20, 5, 0x77).end(), 0, 0x10000, {{0x20, Bytes(5, 0x77)}}},
        {"grows", IPSWriter().record(0xFFFE, {9, 9, 9, 9}).end(), 0, 0x10002, {{0xFFFE, {9, 9, 9, 9}}}},
        {"header counts", IPSWriter().record(0x210, {5}).end(), 512, 0x10000, {{0x10, {5}}}},
        {"shortens", IPSWriter().endWithLength(0x8000), 0, 0x8000, {}},
        {"shortens past header", IPSWriter().endWithLength(0x8200), 512, 0x8000, {}},
        {"longer length ignored", IPSWriter().endWithLength(0x20000), 0, 0x10000, {}},
        {"length inside header ignored", IPSWriter().endWithLength(0x100), 512, 0x10000, {}},
        {"cut length ignored", IPSWriter().end() + Bytes{0x00, 0x80}, 0, 0x10000, {}},
    };
    // A record at 0xFFFE with four bytes grows the size to 0x10002; with a 512-byte header, offset
    // 0x210 lands at 0x10 and length 0x8200 means 0x8000; a length larger than the image, a length
    // inside the header and a length cut to two bytes all leave the size alone.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        loadROM(Pattern(0x10000, 1));
        // want covers four bytes past the image, so the growing record's bytes at 0x10000 and
        // 0x10001 are checked too.
        Bytes want = rom(0x10004);
        for (const Write &w : c.writes)
            std::copy(w.bytes.begin(), w.bytes.end(), want.begin() + w.at);
        ASSERT_TRUE(apply(CrvApplyIPSPatch, c.patch, c.header));
        EXPECT_EQ(romSize, c.size);
        EXPECT_EQ(rom(0x10004), want);
        EXPECT_EQ(CoreSettings.AppliedPatchKind, 1);
    }
}

TEST_F(PatchApplyTest, IPSShortensATwoMebibyteImage)
{
    using corvid::test::IPSWriter;
    // Shrinking a 2 MB image to 1 MB works with and without a header, because the stated length
    // counts the header bytes.
    for (uint32_t header : {0u, 512u}) {
        loadROM(Pattern(0x200000, 3));
        ASSERT_TRUE(apply(CrvApplyIPSPatch, IPSWriter().endWithLength(0x100000 + header), header));
        EXPECT_EQ(romSize, 0x100000u);
    }
}

TEST_F(PatchApplyTest, IPSRecordsEndAtTheBufferLimit)
{
    using corvid::test::IPSWriter;
    // A record or run may end exactly at 0xC00000 but not one byte later; with a header, offset
    // 0xC001FF minus 0x200 is 0xBFFFFF, so its single byte still ends at 0xC00000.
    struct Case {
        const char *name;
        Bytes patch;
        uint32_t header;
        bool ok;
    } cases[] = {
        {"record to 0xC00000", IPSWriter().record(0xBFFFFE, {1, 2}).end(), 0, true},
        {"run to 0xC00000", IPSWriter().run(0xBFF000, 0x1000, 3).end(), 0, true},
        {"record to 0xC00001", IPSWriter().record(0xBFFFFF, {1, 2}).end(), 0, false},
        {"run to 0xC00001", IPSWriter().run(0xBFF001, 0x1000, 3).end(), 0, false},
        {"header shifts the limit", IPSWriter().record(0xC001FF, {1}).end(), 512, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        loadROM(Pattern(0x10000, 1));
        EXPECT_EQ(apply(CrvApplyIPSPatch, c.patch, c.header), c.ok);
        // A successful case leaves the size at the end of its write, 0xC00000; a refused case
        // keeps 0x10000.
        EXPECT_EQ(romSize, c.ok ? 0xC00000u : 0x10000u);
        // The buffer holds 0x200 more bytes past 0xC00000, so a stray write there would land in
        // memory and show up here even when the patch is refused.
        EXPECT_EQ(Memory.ROM[0xC00000], 0);
    }
}

TEST_F(PatchApplyTest, IPSFailuresChangeNothing)
{
    using corvid::test::IPSWriter;
    // first is a valid record with no end marker; cut then drops the last data byte of a second
    // record.
    Bytes first = IPSWriter().record(0x300, {0xAB}).unterminated();
    Bytes cut = IPSWriter().record(0x300, {0xAB}).record(0x400, {1, 2, 3}).unterminated();
    cut.resize(cut.size() - 1);
    // Offset 0x1FF and the run at 0x10 fall inside the 512-byte header, and 0x1FF minus 0x200
    // would be -1; the last case grows the image with a valid run before the cut, and the old size
    // and bytes are still required, so earlier valid records must not take effect either.
    struct Case {
        const char *name;
        Bytes patch;
        uint32_t header;
    } cases[] = {
        {"bad magic", BytesOf("PATCX") + IPSWriter().end(), 0},
        {"empty", {}, 0},
        {"no end record", first, 0},
        {"cut inside a record", cut, 0},
        {"cut inside an offset", first + Bytes{0x00, 0x05}, 0},
        {"offset inside the header", IPSWriter().record(0x500, {0xAB}).record(0x1FF, {7}).end(), 512},
        {"run inside the header", IPSWriter().run(0x10, 4, 7).end(), 512},
        {"a growing record, then cut", IPSWriter().run(0x10000, 0x100, 7).record(0x400, {1, 2}).unterminated(), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        loadROM(Pattern(0x10000, 1));
        Bytes before = rom(0x10000);
        uint8_t registerTail[16];
        // The 16 bytes just before ROM are the end of the register file; checking them catches
        // writes at negative offsets.
        std::memcpy(registerTail, Memory.ROM - 16, 16);
        EXPECT_FALSE(apply(CrvApplyIPSPatch, c.patch, c.header));
        EXPECT_EQ(rom(0x10000), before);
        EXPECT_EQ(Memory.ROM[0x10000], 0);
        EXPECT_EQ(std::memcmp(registerTail, Memory.ROM - 16, 16), 0);
        EXPECT_EQ(romSize, 0x10000u);
        EXPECT_EQ(CoreSettings.AppliedPatchKind, 0);
    }
}

// ---- BPS ----

TEST_F(PatchApplyTest, BPSActionsBuildTheTarget)
{
    Bytes source = Pattern(0x1000, 5);
    loadROM(source);
    // Expected output, action by action.
    Bytes target(source.begin(), source.begin() + 16);  // SourceRead 16
    Bytes hello = BytesOf("HELLO");
    target.insert(target.end(), hello.begin(), hello.end());                  // TargetRead
    // SourceCopy offsets move a source cursor: the first copy moves it from 0 to 100 and leaves it
    // at 108, so -50 reads from 58.
    target.insert(target.end(), source.begin() + 100, source.begin() + 108);  // SourceCopy +100
    target.insert(target.end(), source.begin() + 58, source.begin() + 62);    // SourceCopy -50
    for (int i = 0; i < 10; i++)                                              // TargetCopy 0..9
        target.push_back(target[i]);
    // runStart-1 is the last byte written so far; a TargetCopy that starts there overlaps its own
    // output and repeats that byte six times.
    const size_t runStart = target.size();
    for (int i = 0; i < 6; i++)  // overlapping run
        target.push_back(target[runStart - 1]);
    // The rest of the image comes from the source at the same offsets.
    size_t rest = target.size();
    target.insert(target.end(), source.begin() + rest, source.begin() + 0x800);

    // After the first TargetCopy the target cursor is at 10, so runStart-1-10 moves it to the last
    // byte written; 16+5+8+4+10+6 gives 49 bytes before the final SourceRead fills up to 0x800.
    Bytes patch = corvid::test::BPSWriter(source.size(), target.size(), "meta=1")
                      .sourceRead(16)
                      .targetRead(hello)
                      .sourceCopy(8, 100)
                      .sourceCopy(4, -50)
                      .targetCopy(10, 0)
                      .targetCopy(6, static_cast<int64_t>(runStart - 1) - 10)
                      .sourceRead(0x800 - rest)
                      .finish(Crc32Of(source), Crc32Of(target));
    ASSERT_TRUE(apply(CrvApplyBPSPatch, patch));
    // The target is 0x800 bytes, half of the 0x1000-byte source, so the image shrinks.
    EXPECT_EQ(romSize, 0x800u);
    EXPECT_EQ(rom(0x800), target);
    EXPECT_EQ(CoreSettings.AppliedPatchKind, 2);
}

TEST_F(PatchApplyTest, BPSToAnEmptyTargetAndAGrownOne)
{
    Bytes source = Pattern(0x100, 9);
    loadROM(source);
    // An empty target has CRC32 0, and the image size becomes 0.
    ASSERT_TRUE(apply(CrvApplyBPSPatch, corvid::test::BPSWriter(0x100, 0).finish(Crc32Of(source), 0)));
    EXPECT_EQ(romSize, 0u);

    loadROM(source);
    Bytes target = source;
    target.resize(0x300, 0x5A);
    Bytes tail(target.begin() + 0x100, target.end());
    // The first 0x100 bytes come from the source and the 0x200-byte tail is given as literal data.
    Bytes patch = corvid::test::BPSWriter(0x100, 0x300)
                      .sourceRead(0x100)
                      .targetRead(tail)
                      .finish(Crc32Of(source), Crc32Of(target));
    ASSERT_TRUE(apply(CrvApplyBPSPatch, patch));
    EXPECT_EQ(rom(0x300), target);
    EXPECT_EQ(romSize, 0x300u);
}

TEST_F(PatchApplyTest, BPSFailuresLeaveTheROMUnaltered)
{
    using corvid::test::BPSWriter;
    Bytes source = Pattern(0x1000, 7);
    const uint32_t src = Crc32Of(source);
    Bytes target = source;
    target[3] ^= 0xFF;
    const uint32_t tgt = Crc32Of(target);
    // good flips byte 3 and copies the rest; it is applied last to show that none of the failures
    // changed the ROM.
    Bytes good =
        BPSWriter(0x1000, 0x1000).sourceRead(3).targetRead({target[3]}).sourceRead(0x1000 - 4).finish(src, tgt);
    Bytes badPatchCrc = good;
    badPatchCrc.back() ^= 1;
    // Nine zero bytes read as one number, and as the source size right after the magic, are
    // encodings the reader must refuse.
    Bytes tooLong = BPSWriter(0x1000, 0x10).raw(Bytes(9, 0x00)).finish(src, 0);
    Bytes overlongSize = corvid::test::FinishPatch(BytesOf("BPS1") + Bytes(9, 0x00), src, 0);
    // Metadata that claims more bytes than the patch holds.
    Bytes meta = BytesOf("BPS1");
    corvid::test::AppendNumber(meta, 0x1000);
    corvid::test::AppendNumber(meta, 0x10);
    corvid::test::AppendNumber(meta, 500);
    meta = corvid::test::FinishPatch(meta, src, 0);
    // A TargetRead of 100 bytes with only 5 behind it.
    Bytes shortRead;
    // (99 << 2) | 1 encodes action 1, TargetRead, with length 99 + 1 = 100.
    corvid::test::AppendNumber(shortRead, (99 << 2) | 1);
    shortRead = shortRead + Bytes{1, 2, 3, 4, 5};

    // A SourceCopy of 0x300 bytes at 0xC00000 would read up to 0xC00300, past the buffer end at
    // 0xC00200; a TargetCopy at 13 with length 4 reaches beyond the 0x10-byte target; a SourceRead
    // of 0x11 overruns that target.
    struct Case {
        const char *name;
        Bytes patch;
        bool warns;
    } cases[] = {
        {"source CRC", BPSWriter(0x1000, 0x1000).sourceRead(0x1000).finish(src ^ 1, src), false},
        {"target CRC", BPSWriter(0x1000, 0x1000).sourceRead(0x1000).finish(src, tgt), true},
        {"patch CRC", badPatchCrc, false},
        {"magic", BytesOf("BPS2") + Bytes(good.begin() + 4, good.end()), false},
        {"too short", Bytes(good.begin(), good.begin() + 18), false},
        {"target too large", BPSWriter(0x1000, 0xC00001).sourceRead(0x1000).finish(src, 0), false},
        {"metadata past the footer", meta, false},
        {"write past the target", BPSWriter(0x1000, 0x10).sourceRead(0x11).finish(src, 0), false},
        {"read past the ROM buffer", BPSWriter(0x1000, 0xC00000).sourceCopy(0x300, 0xC00000).finish(src, 0), false},
        {"source offset negative", BPSWriter(0x1000, 0x10).sourceCopy(4, -1).finish(src, 0), false},
        {"target offset past the end", BPSWriter(0x1000, 0x10).targetCopy(4, 13).finish(src, 0), false},
        {"target offset negative", BPSWriter(0x1000, 0x10).targetCopy(4, -1).finish(src, 0), false},
        {"target read past the footer", BPSWriter(0x1000, 0x100).raw(shortRead).finish(src, 0), false},
        {"overlong number", tooLong, false},
        {"overlong size", overlongSize, false},
    };
    // warns is true only for the target CRC case, where the source matched but the result did not;
    // only then are the two warning lines printed.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        loadROM(source);
        EXPECT_FALSE(apply(CrvApplyBPSPatch, c.patch));
        EXPECT_EQ(rom(0x1000), source);
        EXPECT_EQ(romSize, 0x1000u);
        EXPECT_EQ(CoreSettings.AppliedPatchKind, 0);
        EXPECT_EQ(log.find("WARNING: BPS patching failed.") != std::string::npos, c.warns) << log;
        EXPECT_EQ(log.find("ROM has not been altered.") != std::string::npos, c.warns);
    }
    // The good patch still applies afterwards, so the failures left nothing behind that would
    // block it.
    loadROM(source);
    EXPECT_TRUE(apply(CrvApplyBPSPatch, good));
    EXPECT_EQ(rom(0x1000), target);
}

// ---- UPS ----

TEST_F(PatchApplyTest, UPSWorksBothWays)
{
    Bytes input = Pattern(0x2000, 11);
    Bytes changed = input;
    for (size_t i = 0x100; i < 0x180; i++)
        changed[i] ^= 0x3C;
    changed[0x1FFF] ^= 1;
    Bytes grown = input;
    grown.resize(0x3000, 0x42);
    // shrunk also changes its first byte, so the patch carries a data change besides the size.
    Bytes shrunk(input.begin(), input.begin() + 0x1800);
    shrunk[0] ^= 0xFF;

    struct Case {
        const char *name;
        Bytes output;
    } cases[] = {
        {"same size", changed},
        {"grows", grown},
        {"shrinks", shrunk},
        {"no change", input},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes patch = corvid::test::MakeUPS(input, c.output);
        // span is the larger of the two sizes, the range over which the written output and the
        // cleared tail are checked together; for shrinks, bytes 0x1800 to 0x2000 held input data
        // and must read 0.
        size_t span = std::max(input.size(), c.output.size());

        loadROM(input);
        std::memset(Memory.ROM + input.size(), 0xAA, 0x2000);  // stale bytes past the image
        ASSERT_TRUE(apply(CrvApplyUPSPatch, patch));
        EXPECT_EQ(romSize, c.output.size());
        EXPECT_EQ(rom(c.output.size()), c.output);
        EXPECT_EQ(CoreSettings.AppliedPatchKind, 3);
        // Bytes the image no longer covers are cleared.
        EXPECT_EQ(rom(span), c.output + Bytes(span - c.output.size(), 0));

        // Applied to its own output the patch gives the input back.
        CoreSettings.AppliedPatchKind = 0;
        // romSize is now the output size and the ROM matches the output CRC, so the same patch
        // runs in reverse.
        ASSERT_TRUE(apply(CrvApplyUPSPatch, patch));
        EXPECT_EQ(romSize, input.size());
        EXPECT_EQ(rom(input.size()), input);
        EXPECT_EQ(CoreSettings.AppliedPatchKind, 3);
    }
}

TEST_F(PatchApplyTest, UPSFailuresLeaveTheROMUnaltered)
{
    Bytes input = Pattern(0x1000, 13);
    Bytes output = input;
    output[5] ^= 0x55;
    Bytes good = corvid::test::MakeUPS(input, output);
    // Same records, but the footer promises another result.
    Bytes wrongResult =
        corvid::test::FinishPatch(Bytes(good.begin(), good.end() - 12), Crc32Of(input), Crc32Of(output) ^ 1);
    // A patch made from a different input, so the loaded ROM matches neither its input CRC nor its
    // output CRC.
    Bytes otherInput = corvid::test::MakeUPS(Pattern(0x1000, 14), output);
    Bytes badPatchCrc = good;
    badPatchCrc.back() ^= 1;

    // body builds a UPS1 patch from two sizes and raw records, with a valid footer for input and
    // output, so only the chosen field is wrong.
    auto body = [&](uint64_t a, uint64_t b, const Bytes &records) {
        Bytes out = BytesOf("UPS1");
        corvid::test::AppendNumber(out, a);
        corvid::test::AppendNumber(out, b);
        out.insert(out.end(), records.begin(), records.end());
        return corvid::test::FinishPatch(out, Crc32Of(input), Crc32Of(output));
    };
    Bytes overlongSize = corvid::test::FinishPatch(BytesOf("UPS1") + Bytes(9, 0x00), Crc32Of(input), Crc32Of(output));
    Bytes skipBeyond;
    // A skip of 0xC00000 followed by a changed byte would write at 0xC00000, one byte past the
    // largest image.
    corvid::test::AppendNumber(skipBeyond, 0xC00000);
    skipBeyond.push_back(0x55);

    struct Case {
        const char *name;
        Bytes patch;
        bool warns;
    } cases[] = {
        {"result CRC", wrongResult, true},
        {"ROM matches neither CRC", otherInput, false},
        {"patch CRC", badPatchCrc, false},
        {"magic", BytesOf("UPS0") + Bytes(good.begin() + 4, good.end()), false},
        {"too short", Bytes(good.begin(), good.begin() + 17), false},
        {"size too large", body(0x1000, 0xC00001, {}), false},
        {"overlong skip", body(0x1000, 0x1000, Bytes(9, 0x00)), false},
        {"overlong size", overlongSize, false},
        {"skip past the limit", body(0x1000, 0x1000, skipBeyond), true},
    };
    // As with BPS, only the wrong-result case and the skip past the limit print the warning; the
    // other cases fail without it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        loadROM(input);
        EXPECT_FALSE(apply(CrvApplyUPSPatch, c.patch));
        EXPECT_EQ(rom(0x1000), input);
        EXPECT_EQ(romSize, 0x1000u);
        EXPECT_EQ(CoreSettings.AppliedPatchKind, 0);
        EXPECT_EQ(log.find("WARNING: UPS patching failed.") != std::string::npos, c.warns) << log;
    }
}

}  // namespace
