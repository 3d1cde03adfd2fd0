// The "SFX" block: a saved chip comes back with the same registers, banks,
// selections and screen tables; a block whose pointers, banks or screen
// values are out of range is refused and changes nothing.
#include <cstring>
#include <vector>

#include "superfx_fixture.h"

namespace corvid::test {
namespace {

// Block positions of fields the corrupt cases change.
constexpr size_t kDregAt = 100;
constexpr size_t kPrgBankRegAt = 19 * 4;
constexpr size_t kRamBankRegAt = 21 * 4;
constexpr size_t kModeAt = 155;
constexpr size_t kScreenBaseAt = 163;
constexpr size_t kPrevHeightAt = 431;

void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    b[at] = static_cast<uint8_t>(v >> 24);
    b[at + 1] = static_cast<uint8_t>(v >> 16);
    b[at + 2] = static_cast<uint8_t>(v >> 8);
    b[at + 3] = static_cast<uint8_t>(v);
}
uint32_t Get32(const std::vector<uint8_t> &b, size_t at)
{
    return static_cast<uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

class SuperFXSnapshot : public SuperFXTest {
protected:
    // A chip stopped in the middle of a prefix sequence, with banks, a
    // selection and an 8-bit screen at SCBR 0x10.
    void Prepare()
    {
        Write(0x3038, 0x10);
        Write(0x303C, 1);
        Write(0x3036, 0x45);
        Code(368, {0x25, 0x3D, 0x51, 0x00, 0x01});  // WITH R5 as the 370th instruction
        SetReg(5, 0x0102);
        SetReg(1, 0x0030);
        Run(0, 3);
        ASSERT_TRUE(Sfr(kSfrGO));
        ASSERT_EQ(GSU.pvDreg, &GSU.avReg[5]);
    }
    std::vector<uint8_t> Save()
    {
        std::vector<uint8_t> block(CrvSuperFXBlockSize(12));
        EXPECT_TRUE(CrvSaveSuperFXBlock(block.data(), block.size()));
        return block;
    }
};

TEST_F(SuperFXSnapshot, BlockLayout)
{
    EXPECT_EQ(CrvSuperFXBlockSize(5), 0u);
    EXPECT_EQ(CrvSuperFXBlockSize(6), 996u);
    EXPECT_EQ(CrvSuperFXBlockSize(12), 996u);
    Prepare();
    const std::vector<uint8_t> b = Save();
    EXPECT_EQ(Get32(b, 5 * 4), GSU.avReg[5]);
    EXPECT_EQ(Get32(b, kDregAt), 5u * 4);
    EXPECT_EQ(Get32(b, kRamBankRegAt), 1u);
    EXPECT_EQ(Get32(b, kModeAt), 3u);
    EXPECT_EQ(Get32(b, kScreenBaseAt), 0x4000u);
    EXPECT_EQ(Get32(b, kScreenBaseAt + 4 + 4), 0x4000u + 64);  // apvScreen[1]
    EXPECT_EQ(Get32(b, kPrevHeightAt), 128u);
    EXPECT_EQ(Get32(b, 996 - 4 * 3 - 512 - 4), 0x100u);  // the cache at $3100
    std::vector<uint8_t> small(995);
    EXPECT_FALSE(CrvSaveSuperFXBlock(small.data(), small.size()));
}

TEST_F(SuperFXSnapshot, RoundTripResumesThePrefixSequence)
{
    Prepare();
    const std::vector<uint8_t> block = Save();
    const std::vector<uint8_t> ram_then = ram_;

    // The same machine ran on and changed everything before the load.
    Configure(64, 60, 262);
    Write(0x3038, 0x20);
    SetReg(0, 0x7777);
    ASSERT_TRUE(CrvLoadSuperFXBlock(block.data(), block.size(), 12));
    EXPECT_EQ(GSU.pvDreg, &GSU.avReg[5]);
    EXPECT_EQ(GSU.pvSreg, &GSU.avReg[5]);
    EXPECT_EQ(GSU.pvRamBank, GSU.apvRamBank[1]);
    EXPECT_EQ(GSU.pvRomBank, GSU.apvRomBank[0x45]);
    EXPECT_EQ(GSU.pvPrgBank, GSU.apvRomBank[0]);
    EXPECT_EQ(GSU.pvCache, space_.data() + 0x100);
    EXPECT_EQ(GSU.pvScreenBase, ram_.data() + 0x4000);
    EXPECT_EQ(GSU.apvScreen[2], ram_.data() + 0x4000 + 2 * 64);
    EXPECT_EQ(GSU.x[1], 16 * 64);
    EXPECT_EQ(Save(), block);

    // The register space travels in its own block; put back what it held.
    CrvWriteBackSuperFXRegisters();
    Write(0x303A, kScmrRON | kScmrRAN | 3);
    Write(0x3038, 0x10);
    GSU.vSCBRDirty = 0;
    SuperFXConfig.LineDone = 0;
    LineEnd();  // ALT1, ADD R1 under WITH R5: ADC R1 into R5
    EXPECT_FALSE(Sfr(kSfrGO));
    EXPECT_EQ(Reg(5), 0x0132);
}

struct Corruption {
    const char *name;
    size_t at;
    uint32_t value;
};

class SuperFXSnapshotCorrupt : public SuperFXSnapshot, public ::testing::WithParamInterface<Corruption> {};

TEST_P(SuperFXSnapshotCorrupt, IsRefusedAndChangesNothing)
{
    Prepare();
    std::vector<uint8_t> block = Save();
    Put32(block, GetParam().at, GetParam().value);
    const std::vector<uint8_t> before = Save();
    EXPECT_FALSE(CrvCheckSuperFXBlock(block.data(), block.size(), 12));
    EXPECT_FALSE(CrvLoadSuperFXBlock(block.data(), block.size(), 12));
    EXPECT_EQ(Save(), before);
}

INSTANTIATE_TEST_SUITE_P(Fields, SuperFXSnapshotCorrupt,
                         ::testing::Values(Corruption{"DregPastR15", kDregAt, 64},
                                           Corruption{"DregMisaligned", kDregAt, 6},
                                           Corruption{"SregNegative", kDregAt + 4, 0xFFFFFFFC},
                                           Corruption{"PrgBankTooHigh", kPrgBankRegAt, 0x80},
                                           Corruption{"RomBankTooHigh", kPrgBankRegAt + 4, 0x100},
                                           Corruption{"RamBankTooHigh", kRamBankRegAt, 4},
                                           Corruption{"ColourMode", kModeAt, 4},
                                           Corruption{"ScreenBaseOutsideRam", kScreenBaseAt, 0x20000},
                                           Corruption{"ScreenBaseBeforeRam", kScreenBaseAt, 0xFFFFFC00},
                                           Corruption{"TableHeight", kPrevHeightAt, 512}),
                         [](const ::testing::TestParamInfo<Corruption> &info) { return info.param.name; });

TEST_F(SuperFXSnapshot, WrongSizeOrVersionIsRefused)
{
    Prepare();
    const std::vector<uint8_t> block = Save();
    EXPECT_TRUE(CrvCheckSuperFXBlock(block.data(), block.size(), 12));
    EXPECT_FALSE(CrvCheckSuperFXBlock(block.data(), block.size() - 1, 12));
    EXPECT_FALSE(CrvCheckSuperFXBlock(block.data(), block.size(), 5));
    EXPECT_FALSE(CrvCheckSuperFXBlock(nullptr, block.size(), 12));
}

}  // namespace
}  // namespace corvid::test
