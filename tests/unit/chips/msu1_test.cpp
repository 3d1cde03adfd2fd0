// The MSU-1 with companion files made beside a test image: detection, the
// ports through the bus, the data file, track selection and the resume rule,
// the mixer's volume, end and loop, tracks from a ".msu1" pack, missing
// tracks and the "MSU" block.
#include <gtest/gtest.h>

#include "../memory/cart_images.h"
#include "../memory/patch_fixtures.h"
#include "../snapshot/snapshot_fixture.h"
#include "apu/apu_records.h"
#include "bridge/core_settings.h"
#include "chips/chip_hooks.h"
#include "chips/msu1.h"
#include "harness.h"
#include "memory/bus.h"

namespace {

using corvid::test::Bytes;

// A track is "MSU1", a 32-bit little-endian loop frame, then each frame's left and right samples
// as little-endian 16-bit values, then tail filler bytes. Track(1, three frames, 2) is 8 + 12 + 2
// = 22 bytes, and the 2-byte tail is too short to be a frame.
Bytes Track(uint32_t loop, const std::vector<std::pair<int16_t, int16_t>> &frames, size_t tail = 0)
{
    Bytes t = {'M', 'S', 'U', '1', uint8_t(loop), uint8_t(loop >> 8), uint8_t(loop >> 16), uint8_t(loop >> 24)};
    for (auto [l, r] : frames)
        for (int16_t s : {l, r}) {
            t.push_back(static_cast<uint8_t>(s));
            t.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
        }
    t.insert(t.end(), tail, 0x77);
    return t;
}

// The fixture writes its companion files beside the image: data "ABCDEFG", track 1 with three
// frames looping at frame 1, track 3 with a header only, track 4 with a wrong header, and a zip
// pack with two more tracks. The mixer writes into a 64-sample ring owned by the fixture, and
// TearDown puts msu1Ring back.
class MSU1Test : public ::testing::Test {
protected:
    corvid::test::Host host;
    int16_t ringBuffer[64] = {};
    SampleRing ring = {};

    void SetUp() override
    {
        using corvid::test::WriteFile;
        WriteFile(host.tempDir() / "image.msu", corvid::test::BytesOf("ABCDEFG"));
        WriteFile(host.tempDir() / "image-1.pcm", Track(1, {{-32768, 32767}, {100, -100}, {1000, 2000}}, 2));
        WriteFile(host.tempDir() / "image-3.pcm", Track(0, {}));
        WriteFile(host.tempDir() / "image-4.pcm", corvid::test::BytesOf("RIFF not a track"));
        corvid::test::WriteZipFile(host.tempDir() / "image.msu1",
                                   {{"x-1.pcm", Track(0, {{5, 5}})}, {"Any-2.PCM", Track(0, {{7, -7}})}});
        // The files are written before Load, so detection at load time sees them.
        Load();
        ring.size = 64;
        ring.buffer = ringBuffer;
        CrvSetMSU1OutputRing(&ring);
    }
    void TearDown() override { CrvSetMSU1OutputRing(&msu1Ring); }
    void Load()
    {
        corvid::test::CartImage cart(0x80000, false, 0x20);
        ASSERT_TRUE(host.loadROMImage(cart.image));
        ASSERT_EQ(CoreSettings.MSU1, 1);
    }
    static void Port(uint32_t port, uint8_t v) { CrvWriteBusByte(v, 0x002000 + port); }
    static uint8_t Read(uint32_t port) { return CrvReadBusByte(0x002000 + port); }
    static void Select(uint16_t track)
    {
        Port(4, static_cast<uint8_t>(track));
        Port(5, static_cast<uint8_t>(track >> 8));
    }
    // Runs the mixer until at least `frames` frames (track or silent) went
    // out; gives the first `frames` of them.
    std::vector<int16_t> Mix(int frames)
    {
        int before = CrvSampleRingHeld(ring);
        for (int guard = 0; CrvSampleRingHeld(ring) < before + 2 * frames && guard < 1000; guard++)
            CrvMixMSU1Audio(2);
        std::vector<int16_t> out;
        while (CrvSampleRingHeld(ring) > 0) {
            out.push_back(ring.buffer[ring.readIndex]);
            ring.readIndex = (ring.readIndex + 1) % ring.size;
        }
        // The output interleaves left and right, so each frame is two values.
        if (out.size() > 2u * frames)
            out.resize(2u * frames);
        return out;
    }
};

TEST_F(MSU1Test, IdentifiesItselfThroughTheBus)
{
    const char *id = "S-MSU1";
    for (uint32_t i = 0; i < 6; i++)
        EXPECT_EQ(Read(2 + i), static_cast<uint8_t>(id[i]));
    EXPECT_EQ(Read(0), 0x02);
}

TEST_F(MSU1Test, DataPortSeeksOnTheLastByteAndStopsAtTheEnd)
{
    EXPECT_EQ(Read(1), 'A');
    // Ports 0-3 form a 32-bit position that is committed only on the write to port 3. Until then
    // the stream stays at 1, after 'A'. Position 5 then gives 'F' and 'G', after which reads give
    // 0 and the position stays at the file length, 7.
    Port(0, 5);
    Port(1, 0);
    Port(2, 0);
    EXPECT_EQ(MSU1State.MSU1_DATA_POS, 1u) << "not committed yet";
    EXPECT_EQ(Read(1), 'B');
    Port(3, 0);
    EXPECT_EQ(Read(1), 'F');
    EXPECT_EQ(Read(1), 'G');
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(Read(1), 0);
    EXPECT_EQ(MSU1State.MSU1_DATA_POS, 7u);
}

TEST_F(MSU1Test, VolumeScalesTowardZero)
{
    const struct {
        uint8_t volume;
        int16_t left, right;
    } cases[] = {{255, -32768, 32767}, {128, -16448, 16447}, {0, 0, 0}};
    for (const auto &c : cases) {
        Select(1);
        Port(6, c.volume);
        Port(7, 0x01);
        std::vector<int16_t> out = Mix(1);
        ASSERT_GE(out.size(), 2u);
        EXPECT_EQ(out[0], c.left) << int(c.volume);
        EXPECT_EQ(out[1], c.right) << int(c.volume);
    }
}

TEST_F(MSU1Test, TrackEndsAtItsLastWholeFrameOrLoops)
{
    Select(1);
    Port(6, 255);
    Port(7, 0x01);
    std::vector<int16_t> out = Mix(5);
    // The frames end at byte 20 and the 2-byte tail is never played. After the last frame, silence
    // follows, the playing bits 0x30 clear and the position returns to 8, just past the header.
    EXPECT_EQ(out, (std::vector<int16_t>{-32768, 32767, 100, -100, 1000, 2000, 0, 0, 0, 0}));
    EXPECT_EQ(MSU1State.MSU1_STATUS & 0x30, 0);
    EXPECT_EQ(MSU1State.MSU1_AUDIO_POS, 8u);

    Port(7, 0x03);  // repeat: back to frame 1 after the last whole frame
    out = Mix(5);
    // Loop frame 1 is byte 8 + 4 = 12, so after frame 2 playback goes back to (100, −100).
    EXPECT_EQ(out, (std::vector<int16_t>{-32768, 32767, 100, -100, 1000, 2000, 100, -100, 1000, 2000}));
    EXPECT_EQ(MSU1State.MSU1_STATUS & 0x30, 0x30);
}

TEST_F(MSU1Test, RepeatingHeaderOnlyTrackStops)
{
    // A track with no frames and repeat set would have nothing to loop over, so it stops and gives
    // silence.
    Select(3);
    ASSERT_EQ(MSU1State.MSU1_STATUS & 0x08, 0);
    Port(7, 0x03);
    std::vector<int16_t> out = Mix(2);
    EXPECT_EQ(out, (std::vector<int16_t>{0, 0, 0, 0}));
    EXPECT_EQ(MSU1State.MSU1_STATUS & 0x30, 0);
}

TEST_F(MSU1Test, ResumePointIsUsedOnce)
{
    Select(1);
    Port(6, 255);
    Port(7, 0x01);
    Mix(2);
    uint32_t p = MSU1State.MSU1_AUDIO_POS;
    // Two frames after the 8-byte header: 8 + 2 × 4 = 16.
    ASSERT_EQ(p, 16u);
    Port(7, 0x05);  // plays on, stores nothing
    EXPECT_EQ(MSU1State.MSU1_RESUME_TRACK, 0u);
    Port(7, 0x04);
    EXPECT_EQ(MSU1State.MSU1_RESUME_TRACK, 1u);
    EXPECT_EQ(MSU1State.MSU1_RESUME_POS, p);
    // Another track starts at its header end. Coming back to track 1 takes the stored point once
    // and clears it to 0xFFFFFFFF, so the next select starts at 8 again.
    Select(2);
    EXPECT_EQ(MSU1State.MSU1_AUDIO_POS, 8u);
    Select(1);
    EXPECT_EQ(MSU1State.MSU1_AUDIO_POS, p);
    EXPECT_EQ(MSU1State.MSU1_RESUME_TRACK, 0xFFFFFFFFu);
    Port(7, 0x01);
    EXPECT_EQ(Mix(1).at(0), 1000) << "the stream was sought to the resume point";
    Select(1);
    EXPECT_EQ(MSU1State.MSU1_AUDIO_POS, 8u);
}

TEST_F(MSU1Test, PackMembersServeTracksByTheirSuffix)
{
    // Track 2 exists only as "Any-2.PCM" in the pack; the upper-case extension still counts.
    Select(2);
    ASSERT_EQ(MSU1State.MSU1_STATUS & 0x08, 0);
    Port(6, 255);
    Port(7, 0x01);
    std::vector<int16_t> out = Mix(1);
    EXPECT_EQ(out.at(0), 7);
    EXPECT_EQ(out.at(1), -7);
    // The plain file beside the ROM wins over the pack's x-1.pcm.
    Select(1);
    Port(7, 0x01);
    EXPECT_EQ(Mix(1).at(0), -32768);
}

TEST_F(MSU1Test, MissingOrBadTracksFailQuietlyAfterOneMessage)
{
    // Track 9 has no file and track 4 has a bad header. Three selects set error bit 0x08 but post
    // only one "MSU-1 track" message.
    for (uint16_t track : {9, 4}) {
        host.clearMessages();
        for (int i = 0; i < 3; i++)
            Select(track);
        EXPECT_EQ(MSU1State.MSU1_STATUS & 0x08, 0x08) << track;
        int reports = 0;
        for (const corvid::test::PostedMessage &m : host.messages())
            reports += m.text.find("MSU-1 track") != std::string::npos;
        EXPECT_EQ(reports, 1) << track;
        Port(7, 0x03);
        EXPECT_EQ(MSU1State.MSU1_STATUS & 0x30, 0) << "control ignored while in error";
        EXPECT_EQ(Mix(2), (std::vector<int16_t>{0, 0, 0, 0}));
    }
}

TEST_F(MSU1Test, PackAloneEnablesTheUnit)
{
    // With the data file gone, the pack alone still turns the unit on. With the pack gone as well,
    // the plain numbered track files do not.
    std::filesystem::remove(host.tempDir() / "image.msu");
    Load();
    EXPECT_EQ(Read(1), 0) << "no data file";
    std::filesystem::remove(host.tempDir() / "image.msu1");
    corvid::test::CartImage cart(0x80000, false, 0x20);
    ASSERT_TRUE(host.loadROMImage(cart.image));
    EXPECT_EQ(CoreSettings.MSU1, 0) << "numbered tracks alone do not";
}

TEST_F(MSU1Test, SnapshotResumesTheTrackWhereItWas)
{
    Select(1);
    Port(6, 200);
    Port(7, 0x03);
    // After one frame the audio position is 12, and two data reads leave the next byte as 'C'.
    Mix(1);
    Read(1), Read(1);
    std::vector<uint8_t> snap = snapshot_test::TakeSnapshot();
    EXPECT_EQ(snapshot_test::BlockData(snap, "MSU").size(), 27u);
    Select(2);
    Port(0, 0), Port(1, 0), Port(2, 0), Port(3, 0);
    ASSERT_EQ(snapshot_test::LoadSnapshot(snap), 1);
    EXPECT_EQ(MSU1State.MSU1_CURRENT_TRACK, 1);
    EXPECT_EQ(MSU1State.MSU1_VOLUME, 200);
    EXPECT_EQ(MSU1State.MSU1_AUDIO_POS, 12u);
    EXPECT_EQ(Read(1), 'C');
    std::vector<int16_t> out = Mix(1);
    // −100 × 200 / 255 = −78.43, truncated to −78.
    EXPECT_EQ(out.at(1), -100 * 200 / 255);

    // The track vanished meanwhile: the restore reports an error, not a crash.
    std::filesystem::remove(host.tempDir() / "image-1.pcm");
    std::filesystem::remove(host.tempDir() / "image.msu1");
    ASSERT_EQ(snapshot_test::LoadSnapshot(snap), 1);
    // Only the error bit is left among 0x38 after the restore.
    EXPECT_EQ(MSU1State.MSU1_STATUS & 0x38, 0x08);
}

}  // namespace
