// A SuperFX on its own: private register space, chip RAM and ROM image, the
// chip reset as for an NTSC cartridge, and helpers that place GSU code in ROM
// bank 0 and start it the way the main CPU does.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "bridge/core_settings.h"
#include "chips/chip_hooks.h"
#include "chips/superfx.h"
#include "cpu/cpu_state.h"
#include "cpu/timing.h"
#include "memory/memmap.h"

namespace corvid::test {

class SuperFXTest : public ::testing::Test {
protected:
    static constexpr uint32_t kRomSize = 0xC00000;  // 8 MB of high view, then the low view
    static constexpr uint32_t kLowView = 0x800000;

    void SetUp() override
    {
        rom_.assign(kRomSize, 0x01);  // NOPs everywhere
        ram_.assign(0x20000, 0);
        space_.assign(kGsuSpaceSize, 0);
        Configure(64, 60, 262);
    }

    void Configure(uint32_t rom_banks, int32_t fps, int32_t lines)
    {
        SuperFXConfig.RegisterSpace = space_.data();
        SuperFXConfig.RAMBanks = 2;
        SuperFXConfig.RAM = ram_.data();
        SuperFXConfig.ROMBanks = rom_banks;
        SuperFXConfig.ROMData = rom_.data();
        Memory.FrameRate = fps;
        Timings.V_Max = lines;
        CoreSettings.SuperFXClockMultiplier = 100;
        CoreSettings.SuperFX = 1;
        CrvInitSuperFX();
        CrvResetSuperFX();
    }

    // GSU code at address `at` of bank 0 (the low-ROM view).
    void Code(uint16_t at, std::initializer_list<uint8_t> bytes)
    {
        std::memcpy(&rom_[kLowView + at], bytes.begin(), bytes.size());
    }

    void Write(uint16_t address, uint8_t value) { CrvWriteSuperFXRegister(value, address); }
    void WriteWord(uint16_t address, uint16_t value)
    {
        Write(address, static_cast<uint8_t>(value));
        Write(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value >> 8));
    }
    uint8_t Read(uint16_t address) { return CrvReadSuperFXRegister(address); }
    uint16_t ReadWord(uint16_t address)
    {
        return static_cast<uint16_t>(space_[address - 0x3000] | (space_[address - 0x2FFF] << 8));
    }

    // Register n as the main CPU loads it (R15 last: that write starts).
    void SetReg(int n, uint16_t value) { WriteWord(static_cast<uint16_t>(0x3000 + 2 * n), value); }
    uint16_t Reg(int n) { return ReadWord(static_cast<uint16_t>(0x3000 + 2 * n)); }

    // Starts the chip at pc in bank 0, in a new line, with ROM and RAM
    // granted (SCMR low bits: colour mode and height); `lines` - 1 more
    // line ends follow (the first runs nothing: the start ran that line).
    void Run(uint16_t pc, uint8_t scmr_mode = 0, int lines = 1)
    {
        SuperFXConfig.LineDone = 0;  // a new line
        Write(0x303A, static_cast<uint8_t>(kScmrRON | kScmrRAN | scmr_mode));
        SetReg(15, pc);
        for (int i = 1; i < lines; i++)
            LineEnd();
    }
    // What the line scheduler does at a line end.
    void LineEnd()
    {
        if (!SuperFXConfig.LineDone)
            CrvRunSuperFXLine();
        SuperFXConfig.LineDone = 0;
    }
    bool Sfr(uint32_t bit) { return (ReadWord(0x3030) & bit) != 0; }

    std::vector<uint8_t> rom_, ram_, space_;
};

}  // namespace corvid::test
