// A fresh core with the controllers as at start-up, and helpers that plug
// devices in and clock bits out of the ports as a game would.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "cpu/cpu_state.h"
#include "harness.h"
#include "memory/memmap.h"
#include "ppu/ppu_state.h"
#include "input/controls.h"
#include "input/input_commands.h"

namespace corvid::test {

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_ = std::make_unique<Host>();
        for (int a = 0x4016; a <= 0x421F; a++)
            Memory.RegisterFile[a] = 0;
        OpenBus = 0;
        PPU.ScreenHeight = 224;
        PPU.GunHLatch = 0;
        PPU.GunVLatch = kNoGunLatch;
        IPPU.DrawThisFrame = 0;
        for (MouseState &m : Mice)
            m.Status = 0x01;
        Justifier.Buttons = 0;
        CrvHardResetInput();
    }
    void TearDown() override { host_.reset(); }

    // Assigns a port and makes it live with a strobe.
    static void Plug(int port, int32_t type, uint8_t id1 = 0, uint8_t id2 = 255, uint8_t id3 = 255, uint8_t id4 = 255)
    {
        CrvAssignController(port, type, id1, id2, id3, id4);
        Strobe();
    }
    static void Strobe()
    {
        CrvWriteJoypadLatch(1);
        CrvWriteJoypadLatch(0);
    }
    static uint8_t Bit(int port) { return CrvReadJoypadPort(static_cast<uint16_t>(0x4016 + port)) & 1; }
    // n serial reads, first bit highest.
    static uint32_t Bits(int port, int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; i++)
            v = (v << 1) | Bit(port);
        return v;
    }
    static InputCommand Parse(const std::string &name) { return CrvParseCommandName(name.c_str()); }
    static void Run(const std::string &name, int16_t data1, int16_t data2 = 0)
    {
        CrvExecuteCommand(Parse(name), data1, data2);
    }
    static uint16_t Word(uint16_t address)
    {
        return static_cast<uint16_t>(Memory.RegisterFile[address] | (Memory.RegisterFile[address + 1] << 8));
    }

    std::unique_ptr<Host> host_;
};

// Emulator commands handed over by the executor (number, data1, data2).
struct EmulatorCall {
    int32_t number;
    int16_t data1;
    int16_t data2;
    bool operator==(const EmulatorCall &) const = default;
};
extern std::vector<EmulatorCall> emulatorCalls;

}  // namespace corvid::test
