// The "SND" block (current and older layouts, damaged blocks refused) and
// SPC files, at once and at the next key-on.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "apu/apu.h"
#include "apu/apu_records.h"
#include "apu/sdsp.h"
#include "apu/sdsp_internal.h"
#include "apu/spc700.h"
#include "bridge/core_settings.h"
#include "cpu/cpu_state.h"
#include "apu_fixture.h"
#include "memory/memmap.h"

namespace {

// Reads a little-endian 32-bit value at byte offset at. The top byte is widened to unsigned before
// the 24-bit shift, because a byte promoted to int and shifted left by 24 can overflow into the
// sign bit.
uint32_t Get32(const std::vector<uint8_t> &b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Writes v little-endian, low byte first: 0x1234 becomes 34 12 00 00.
void Set32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; k++)
        b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

class APUStateTest : public corvid::test::APUFixture {
protected:
    // The 0xEE fill marks any byte the save leaves unwritten, so a check that a range holds zeros
    // proves the save wrote those zeros.
    static std::vector<uint8_t> Save()
    {
        std::vector<uint8_t> block(kAPUStateSize, 0xEE);
        CrvSaveAPUState(block.data());
        return block;
    }

    // Plays something: the boot ROM's handshake loop with a voice sounding.
    static void Play()
    {
        // A negative counter lets CrvRunSMP run the boot ROM for this many clocks, which brings it
        // into its handshake loop before the voice is set up.
        SMP.clockCounter = -5000;
        CrvRunSMP(SMP);
        const uint8_t block[9] = {0xB3, 0x77, 0x77, 0x77, 0x77, 0x99, 0x99, 0x99, 0x99};
        std::memcpy(SMP.ram + 0x3000, block, 9);
        // DIR is written as 0x20 below, so the directory sits at $2000; its first entry gives
        // $3000, little-endian, as both the start and the loop address of the nine-byte block.
        SMP.ram[0x2000] = 0x00;
        SMP.ram[0x2001] = 0x30;
        SMP.ram[0x2002] = 0x00;
        SMP.ram[0x2003] = 0x30;
        // KON comes last, so voice 0 is keyed on only after its directory, volumes, pitch and
        // envelope are in place.
        const uint8_t regs[][2] = {{RegDIR, 0x20},    {RegVolL, 0x40},  {RegVolR, 0x40},
                                   {RegPitchH, 0x10}, {RegADSR1, 0x8F}, {RegMVolL, 0x7F},
                                   {RegMVolR, 0x7F},  {RegFLG, 0x20},   {RegKON, 0x01}};
        for (auto &r : regs)
            CrvWriteSDSPRegister(r[0], r[1]);
        // The line ends' catch-ups run the key-on and put samples in the ring.
        RunLines(100);
    }
};

TEST_F(APUStateTest, BlockAfterPowerOn)
{
    // Offsets count from the block's start, past the 65,536 RAM bytes. 65,548 holds the power-on
    // program counter $FFC0, and every byte from 66,358 to the end must have been written as zero.
    std::vector<uint8_t> block = Save();
    EXPECT_EQ(Get32(block, 65548), 0xFFC0u);
    EXPECT_EQ(Get32(block, 65552), 0xEFu);
    EXPECT_EQ(Get32(block, 65592), 1u);
    EXPECT_EQ(Get32(block, 65600), 1u);
    for (size_t k = 66358; k < kAPUStateSize; k++)
        ASSERT_EQ(block[k], 0) << k;
}

TEST_F(APUStateTest, SaveAndLoadResumeTheSameSound)
{
    // Giving the SPC700 a single clock stops it partway through the three-byte store, so the saved
    // block must carry a nonzero cycleStep as well as the S-DSP's owed clocks.
    Play();
    // Stop inside a stepped instruction, with the S-DSP owing clocks.
    SMP.clockCounter = -1;
    const uint8_t store[] = {0xC5, 0x00, 0x40};  // MOV !$4000,A
    std::memcpy(SMP.ram + 0x0500, store, sizeof store);
    SMP.PC = 0x0500;
    CrvRunSMP(SMP);
    ASSERT_NE(SMP.cycleStep, 0u);
    // Saving mid-line also puts a catch-up distance into the block.
    CPU.Cycles = 700;
    std::vector<uint8_t> block = Save();
    // The rings are emptied so that listen hears only samples made after the save.
    CrvEmptySampleRings();

    // Runs 50 line ends, then drains the main ring into a vector, wrapping readIndex at the ring's
    // size.
    auto listen = [] {
        RunLines(50);
        std::vector<int16_t> out(static_cast<size_t>(CrvSampleRingHeld(mainRing)));
        for (int16_t &v : out) {
            v = mainRing.buffer[mainRing.readIndex];
            mainRing.readIndex = (mainRing.readIndex + 1) % mainRing.size;
        }
        return out;
    };
    // Each listen starts from the same main-CPU cycle as the save, so both runs see the same
    // catch-up distance.
    CPU.Cycles = 700;
    std::vector<int16_t> reference = listen();
    std::vector<uint8_t> after = Save();

    // The unit is powered on before the load, so leftover state cannot make the comparison pass.
    // The state saved after 50 lines must match byte for byte too.
    CrvPowerOnAPU();
    ASSERT_TRUE(CrvLoadAPUState(block.data(), block.size()));
    CPU.Cycles = 700;
    EXPECT_EQ(listen(), reference);
    EXPECT_EQ(Save(), after);
    bool sounding = false;
    for (int16_t v : reference)
        sounding |= v != 0;
    EXPECT_TRUE(sounding);
}

TEST_F(APUStateTest, DamagedBlocksAreRefusedWhole)
{
    Play();
    std::vector<uint8_t> good = Save();
    struct {
        const char *name;
        size_t offset;
        uint32_t value;
        int width;
    } cases[] = {
        {"SPC700 opcode", 65540, 0x1000, 4},
        {"SPC700 step", 65544, 9, 4},
        {"SPC700 clock counter", 65536, static_cast<uint32_t>(INT_MIN), 4},
        {"S-DSP sample buffer position", 65700 + 128 + 32, 3, 1},
        {"S-DSP clock phase", 65700 + 474, 99, 1},
        {"S-DSP count byte into the clock fields", 65700 + 641, 9, 1},
        {"S-DSP clock debt", 66350, 0x7FFFFFFF, 4},
    };
    // Each case puts one field out of its range.
    for (auto &dc : cases) {
        SCOPED_TRACE(dc.name);
        std::vector<uint8_t> bad = good;
        if (dc.width == 4)
            Set32(bad, dc.offset, dc.value);
        else
            bad[dc.offset] = static_cast<uint8_t>(dc.value);
        // Live RAM holds 0x42 and the damaged copy holds 0x99. The 0x42 that remains shows that a
        // refused block changes nothing, not even the RAM that precedes the bad field.
        SMP.ram[0x1234] = 0x42;
        bad[0x1234] = 0x99;
        const char *reason = nullptr;
        EXPECT_FALSE(CrvCheckAPUState(bad.data(), bad.size(), &reason));
        EXPECT_NE(reason, nullptr);
        EXPECT_FALSE(CrvLoadAPUState(bad.data(), bad.size()));
        EXPECT_EQ(SMP.ram[0x1234], 0x42);
    }
    // A block cut short at 66,000 bytes and a null pointer are refused too. The intact block still
    // loads, so each case above failed only because of its damaged field.
    EXPECT_FALSE(CrvLoadAPUState(good.data(), 66000));
    EXPECT_FALSE(CrvLoadAPUState(nullptr, 0));
    EXPECT_TRUE(CrvLoadAPUState(good.data(), good.size()));
}

TEST_F(APUStateTest, LoadReappliesTheVoiceSwitches)
{
    std::vector<uint8_t> block = Save();
    // The 8-bit mask shows up in both bytes of voiceEnableMask, so 0x03 gives 0x0303.
    CrvSetSoundChannelMask(0x03);
    SDSP.voiceEnableMask = 0xFFFF;  // as a power-on inside the state load leaves it
    ASSERT_TRUE(CrvLoadAPUState(block.data(), block.size()));
    EXPECT_EQ(SDSP.voiceEnableMask, 0x0303u);
    // Restored so that later tests hear all voices.
    CrvSetSoundChannelMask(0xFF);
}

TEST_F(APUStateTest, VersionNineBlocksAreConverted)
{
    Play();
    std::vector<uint8_t> block = Save();
    // A version-9 block holds the clock fields at 66,214.
    std::vector<uint8_t> old = block;
    // Moves the 16 clock bytes from their current place at 66,342 back to 66,214 and zeroes the
    // current place. Their first word is then set to 0x1234, which must come out as the reference
    // cycle.
    std::memcpy(old.data() + 66214, block.data() + 66342, 16);
    std::memset(old.data() + 66342, 0, 16);
    Set32(old, 66214, 0x1234);
    const std::vector<uint8_t> given = old;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(CrvLoadAPUSnapshotBlock(old.data(), old.size(), 9));
    // The conversion must work on its own copy and leave the caller's buffer as given.
    EXPECT_EQ(old, given) << "the caller's block was rearranged";
    EXPECT_NE(
        testing::internal::GetCapturedStderr().find("Adjusting old APU snapshot (snapshot version 9, current is 12)"),
        std::string::npos);
    EXPECT_EQ(APUClock.referenceCycle, 0x1234);
    // The S-DSP registers at 65,700 still match, so nothing before the clock fields moved.
    EXPECT_EQ(0, std::memcmp(SDSP.visibleRegs, block.data() + 65700, 128));
}

TEST_F(APUStateTest, OldLayoutLoads)
{
    // Builds a version-7 block by hand: RAM, two 16-byte register sets, CPU registers, an extra
    // field, two times, the S-DSP state, three 5-byte timers, one byte, then the reference cycle
    // and remainder.
    std::vector<uint8_t> b;
    auto put = [&](std::initializer_list<uint8_t> bytes) { b.insert(b.end(), bytes); };
    std::vector<uint8_t> ram(65536, 0);
    ram[0x1000] = 0x5A;
    b.insert(b.end(), ram.begin(), ram.end());
    uint8_t regs1[16] = {};
    regs1[1] = 0x85;  // CONTROL: boot ROM, timers 0 and 2
    regs1[2] = 0x4C;
    regs1[10] = 3;
    regs1[11] = 4;
    regs1[12] = 5;
    b.insert(b.end(), regs1, regs1 + 16);
    uint8_t regs2[16] = {};
    regs2[4] = 0x11;
    regs2[7] = 0x44;
    regs2[8] = 0x88;
    regs2[9] = 0x99;
    b.insert(b.end(), regs2, regs2 + 16);
    // PSW 0xA5 has N, P and C among its set bits, as checked below.
    put({0x34, 0x12, 0x01, 0x02, 0x03, 0xA5, 0xEE});  // PC, A, X, Y, PSW, SP
    put({2, 0xFF, 0xFF});                             // extra
    // The S-DSP time of 5 comes back as a clock debt of -5.
    put({0x10, 0x00, 0x05, 0x00});                    // SPC700 time 16, S-DSP time 5
    std::vector<uint8_t> dsp(kSDSPSavedSize);
    CrvSaveSDSPState(dsp.data());
    b.insert(b.end(), dsp.begin(), dsp.end());
    for (int n = 0; n < 3; n++)
        put({0x00, 0x00, static_cast<uint8_t>(7 + n), static_cast<uint8_t>(1 + n), 0});  // next time = t = 0
    put({0});
    // Reference cycle 0x12345678 and remainder 9, both little-endian.
    put({0x78, 0x56, 0x34, 0x12, 0x09, 0x00, 0x00, 0x00});
    CPU.Cycles = 0;
    ASSERT_TRUE(CrvLoadAPUSnapshotBlock(b.data(), b.size(), 7));
    EXPECT_EQ(SMP.ram[0x1000], 0x5A);
    EXPECT_EQ(SMP.PC, 0x1234);
    EXPECT_EQ(SMP.A, 1);
    EXPECT_EQ(SMP.SP, 0xEE);
    EXPECT_EQ(SMP.N, 1);
    EXPECT_EQ(SMP.P, 1);
    EXPECT_EQ(SMP.C, 1);
    EXPECT_EQ(SMP.clockCounter, 16);
    EXPECT_EQ(APUClock.dspClockDebt, -5);
    EXPECT_EQ(SMP.timers[0].stage, 128);
    EXPECT_EQ(SMP.timers[2].stage, 16);
    EXPECT_EQ(SMP.timers[1].counter, 8);
    EXPECT_EQ(SMP.timers[1].output, 2);
    EXPECT_EQ(SMP.timers[0].enabled, 1);
    EXPECT_EQ(SMP.timers[1].enabled, 0);
    EXPECT_EQ(SMP.timers[2].target, 5);
    EXPECT_EQ(SMP.bootROMEnabled, 1);
    EXPECT_EQ(SMP.dspAddress, 0x4Cu);
    EXPECT_EQ(SMP.regF9, 0x99u);
    EXPECT_EQ(APUClock.inputPorts[3], 0x44);
    EXPECT_EQ(APUClock.referenceCycle, 0x12345678);
    EXPECT_EQ(APUClock.cycleRemainder, 9u);

    // Checked as strictly as the current layout: a clock counter or a timer
    // stage out of range refuses the block.
    const char *reason = nullptr;
    // The third argument is accepted as 0. 2,000,000 is refused for the clock counter and 40,000
    // for a timer stage. The version-dispatching check refuses version 7 the same way.
    EXPECT_TRUE(CrvCheckOldAPUState(b.data(), b.size(), 0, &reason));
    EXPECT_FALSE(CrvCheckOldAPUState(b.data(), b.size(), 2000000, &reason));
    EXPECT_STREQ(reason, "the SPC700 clock counter is out of range");
    EXPECT_FALSE(CrvCheckOldAPUState(b.data(), b.size(), 40000, &reason));
    EXPECT_STREQ(reason, "an SPC700 timer stage is out of range");
    EXPECT_FALSE(CrvCheckAPUSnapshotBlock(b.data(), b.size(), 7, 40000, &reason));

    // Cut anywhere, the old layout is refused and nothing changes.
    SMP.ram[0x1000] = 0;
    // The cuts fall inside RAM, just past RAM and three bytes short of the end. The RAM byte stays
    // 0 each time, so nothing is partly loaded.
    for (size_t cut : {size_t(100), size_t(65600), b.size() - 3}) {
        EXPECT_FALSE(CrvLoadOldAPUState(b.data(), cut)) << cut;
        EXPECT_EQ(SMP.ram[0x1000], 0) << cut;
    }
}

class SPCFileTest : public APUStateTest {};

TEST_F(SPCFileTest, WritesTheImageAndKeepsTheMuteSetting)
{
    // These values must show up in the image: the PC, little-endian, at 37 and 38, and DSP
    // register $10 at 65,792 + $10.
    SMP.PC = 0x1234;
    SDSP.visibleRegs[0x10] = 0x77;
    CoreSettings.Mute = 1;
    std::string path = (host.tempDir() / "a.spc").string();
    // Writing the file must leave the mute setting as it found it.
    ASSERT_TRUE(CrvWriteSPCFile(path));
    EXPECT_EQ(CoreSettings.Mute, 1);
    CoreSettings.Mute = 0;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(image.size(), kSPCImageSize);
    EXPECT_EQ(std::string(image.begin(), image.begin() + 33), "SNES-SPC700 Sound File Data v0.30");
    EXPECT_EQ(image[37], 0x34);
    EXPECT_EQ(image[38], 0x12);
    EXPECT_EQ(image[65792 + 0x10], 0x77);
    // The 64-byte boot ROM sits at 65,984. The temporary .tmp file the writer uses must not remain
    // afterwards.
    EXPECT_EQ(0, std::memcmp(image.data() + 65984, CrvSMPBootROM, 64));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    // A folder that does not exist: false and no file.
    std::string missing = (host.tempDir() / "no" / "b.spc").string();
    // A folder that does not exist makes the write fail, and no file appears.
    EXPECT_FALSE(CrvWriteSPCFile(missing));
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(SPCFileTest, AnArmedDumpIsWrittenOnceAtTheNextKeyOn)
{
    // The ROM path's stem names the dump, which lands in the host's temporary folder as
    // game.000.spc. Arming twice still writes only one file.
    Memory.ROMPath = "/roms/game.sfc";
    CrvDumpSPCOnNextKeyOn();
    CrvDumpSPCOnNextKeyOn();
    testing::internal::CaptureStderr();
    Play();
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("Dumped key-on triggered spc snapshot."), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(host.tempDir() / "game.000.spc"));
    // A second key-on writes nothing.
    CrvWriteSDSPRegister(RegKON, 0x01);
    RunLines(20);
    EXPECT_FALSE(std::filesystem::exists(host.tempDir() / "game.001.spc"));
    // Cleared so that later tests see no ROM path.
    Memory.ROMPath.clear();
}

}  // namespace
