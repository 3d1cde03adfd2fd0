// The rewind ring over a running ROM.
#include "memory/memmap.h"
#include "ppu/graphics_state.h"
#include "services/rewind.h"
#include "snapshot_fixture.h"

namespace {

using namespace snapshot_test;

constexpr uint64_t MiB = 1 << 20;

class Rewind : public RunningROM {
protected:
    RewindBuffer ring;
    void TearDown() override { ring.release(); }
    std::vector<uint8_t> WorkRAM() const { return std::vector<uint8_t>(Memory.WorkRAM, Memory.WorkRAM + 0x20000); }
};

TEST_F(Rewind, TheRingTakesTheNearerPowerOfTwo)
{
    struct Case {
        uint64_t wanted, ringBytes;
    };
    const Case cases[] = {{48 * MiB, 32 * MiB}, {40 * MiB, 32 * MiB}, {56 * MiB, 64 * MiB}, {32 * MiB, 32 * MiB}};
    for (const Case &c : cases) {
        ASSERT_TRUE(ring.setup(c.wanted));
        EXPECT_EQ(ring.entries(), c.ringBytes / 8) << c.wanted / MiB;
    }
    EXPECT_EQ(ring.entries(), 4194304u);
    // Not above one snapshot: not ready, and nothing happens.
    EXPECT_FALSE(ring.setup(CrvMeasureStateSize()));
    EXPECT_EQ(ring.record(), 0);
    EXPECT_EQ(ring.stepBack(), 0);
}

TEST_F(Rewind, StepsBackThroughTheRecordsNewestFirst)
{
    ASSERT_TRUE(ring.setup(8 * MiB));
    EXPECT_EQ(ring.stepBack(), 0) << "nothing recorded yet";
    std::vector<std::vector<uint8_t>> rams;
    for (int i = 0; i < 4; i++) {
        rams.push_back(WorkRAM());
        ASSERT_EQ(ring.record(), 1);
        host.runFrames(5);
    }
    // The first step back returns to the newest record itself.
    for (int i = 3; i >= 0; i--) {
        ASSERT_EQ(ring.stepBack(), 1) << i;
        EXPECT_EQ(WorkRAM(), rams[i]) << i;
    }
    EXPECT_EQ(ring.stepBack(), 0);
    EXPECT_EQ(WorkRAM(), rams[0]);
}

TEST_F(Rewind, AnUnchangedRecordIsAMarkerAlone)
{
    ASSERT_TRUE(ring.setup(8 * MiB));
    ASSERT_EQ(ring.record(), 1);
    std::vector<uint8_t> ram = WorkRAM();
    ASSERT_EQ(ring.record(), 1);
    ASSERT_EQ(ring.stepBack(), 1);
    ASSERT_EQ(ring.stepBack(), 1);
    EXPECT_EQ(WorkRAM(), ram);
    EXPECT_EQ(ring.stepBack(), 0);
}

TEST_F(Rewind, AfterAnOverrunOnlyCompleteSetsAreUndone)
{
    // A ring of a few hundred kilobytes holds a handful of sets.
    uint64_t size = CrvMeasureStateSize();
    ASSERT_TRUE(ring.setup(size + 1));
    int steps = 0;
    for (int i = 0; i < 40; i++) {
        ASSERT_EQ(ring.record(), 1);
        host.runFrames(2);
    }
    while (ring.stepBack() == 1 && steps < 100)
        steps++;
    EXPECT_GE(steps, 1);
    EXPECT_LT(steps, 40);
    EXPECT_EQ(ring.stepBack(), 0);
    // The machine still runs from what it reached.
    host.runFrames(5);
    EXPECT_GT(host.framesFinished(), 0);
}

TEST_F(Rewind, OneRecordLargerThanTheRingEmptiesTheHistory)
{
    // A ring just above one snapshot holds fewer entries than the snapshot
    // has words; a record in which most words change overwrites every
    // marker, the newest set's own included.
    ASSERT_TRUE(ring.setup(CrvMeasureStateSize() + 1));
    ASSERT_EQ(ring.record(), 1);
    host.runFrames(2);
    ASSERT_EQ(ring.record(), 1);
    auto invert = [](uint8_t *p, size_t n) {
        for (size_t i = 0; i < n; i++)
            p[i] = static_cast<uint8_t>(~p[i]);
    };
    invert(Memory.SRAM, Memory.SRAMBufferSize);
    invert(Memory.WorkRAM, sizeof Memory.WorkRAM);
    invert(Memory.VideoRAM, sizeof Memory.VideoRAM);
    invert(reinterpret_cast<uint8_t *>(GFX.Screen), static_cast<size_t>(GFX.RowPitch) * 478);
    ASSERT_EQ(ring.record(), 1);
    std::vector<uint8_t> ram = WorkRAM();
    host.runFrames(3);
    EXPECT_EQ(ring.stepBack(), 1) << "the newest record itself is kept";
    EXPECT_EQ(WorkRAM(), ram);
    EXPECT_EQ(ring.stepBack(), 0);
}

uint32_t GrownSize(int) { return 4096; }
bool Present() { return true; }
void SaveNothing(uint8_t *) {}
bool CheckAnything(const uint8_t *, uint32_t, int, const char **) { return true; }
void LoadNothing(const uint8_t *, uint32_t, int) {}

TEST_F(Rewind, ASnapshotThatOutgrowsTheMeasuredSizeStartsANewHistory)
{
    ASSERT_TRUE(ring.setup(8 * MiB));
    uint64_t measured = ring.snapshotSize();
    ASSERT_EQ(ring.record(), 1);
    host.runFrames(2);
    ASSERT_EQ(ring.record(), 1);
    // A block more, as a movie's blocks come when it starts.
    ASSERT_TRUE(CrvRegisterChipStateBlock({"MSU", Present, GrownSize, SaveNothing, CheckAnything, LoadNothing}));
    ASSERT_EQ(ring.record(), 1);
    EXPECT_EQ(ring.snapshotSize(), measured + 11 + 4096);
    std::vector<uint8_t> ram = WorkRAM();
    host.runFrames(2);
    ASSERT_EQ(ring.stepBack(), 1);
    EXPECT_EQ(WorkRAM(), ram);
    EXPECT_EQ(ring.stepBack(), 0) << "the history before the growth is gone";
    CrvUnregisterChipStateBlock("MSU");
}

}  // namespace
