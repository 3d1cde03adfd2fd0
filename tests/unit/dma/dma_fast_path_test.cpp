// The DMA's direct register effects for $2104, $2118, $2119, $2122 and
// $2180 against the B-bus register write: the same transfer, byte by byte
// through CrvWritePPURegister, must leave every piece of picture-unit state,
// memory and the register file exactly as the DMA left it.
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "dma_fixture.h"
#include "ppu/colour_tables.h"
#include "ppu/ppu_io.h"

namespace corvid::test {
namespace {

// Everything a transfer to these ports can change, copied whole so that two runs can be compared
// field by field.
struct MachineState {
    PPUState ppu;
    uint8_t sprites_changed;
    uint16_t screen_colours[256];
    uint8_t screen_colours_brightness;
    std::vector<uint8_t> vram, wram, regs;
    std::vector<std::vector<uint8_t>> tile_flags;
};

MachineState Capture()
{
    MachineState s;
    std::memcpy(&s.ppu, &PPU, sizeof PPU);
    s.sprites_changed = IPPU.SpritesChanged;
    std::memcpy(s.screen_colours, IPPU.ScreenColours, sizeof s.screen_colours);
    s.screen_colours_brightness = IPPU.ScreenColoursBrightness;
    s.vram.assign(Memory.VideoRAM, Memory.VideoRAM + sizeof Memory.VideoRAM);
    s.wram.assign(Memory.WorkRAM, Memory.WorkRAM + sizeof Memory.WorkRAM);
    s.regs.assign(Memory.RegisterFile, Memory.RegisterFile + kRegisterFileSize);
    // Seven tile-cache flag arrays, array i holding kTileCacheTiles[i] entries.
    for (int i = 0; i < 7; i++)
        s.tile_flags.emplace_back(IPPU.TileCacheFlags[i], IPPU.TileCacheFlags[i] + kTileCacheTiles[i]);
    return s;
}

// Writes back every field Capture took, so that the register-write run starts from exactly the
// state the DMA started from.
void Restore(const MachineState &s)
{
    std::memcpy(&PPU, &s.ppu, sizeof PPU);
    IPPU.SpritesChanged = s.sprites_changed;
    std::memcpy(IPPU.ScreenColours, s.screen_colours, sizeof s.screen_colours);
    IPPU.ScreenColoursBrightness = s.screen_colours_brightness;
    std::memcpy(Memory.VideoRAM, s.vram.data(), s.vram.size());
    std::memcpy(Memory.WorkRAM, s.wram.data(), s.wram.size());
    std::memcpy(Memory.RegisterFile, s.regs.data(), s.regs.size());
    for (int i = 0; i < 7; i++)
        std::memcpy(IPPU.TileCacheFlags[i], s.tile_flags[i].data(), kTileCacheTiles[i]);
}

// Where the two runs differ, in words a failure message can show.
std::string Difference(const MachineState &a, const MachineState &b)
{
    // The PPU structs differ, so the scan stops at the first differing byte, and its offset goes
    // into the message.
    if (std::memcmp(&a.ppu, &b.ppu, sizeof a.ppu) != 0) {
        const uint8_t *pa = reinterpret_cast<const uint8_t *>(&a.ppu);
        const uint8_t *pb = reinterpret_cast<const uint8_t *>(&b.ppu);
        size_t i = 0;
        while (pa[i] == pb[i])
            i++;
        return "PPUState byte " + std::to_string(i);
    }
    if (a.sprites_changed != b.sprites_changed)
        return "SpritesChanged";
    if (std::memcmp(a.screen_colours, b.screen_colours, sizeof a.screen_colours) != 0)
        return "ScreenColours";
    if (a.vram != b.vram)
        return "VRAM";
    if (a.wram != b.wram)
        return "work RAM";
    if (a.regs != b.regs)
        return "register file";
    if (a.tile_flags != b.tile_flags)
        return "tile-cache flags";
    // An empty string means the two states are equal; the test asserts against "".
    return "";
}

class DMAFastPathTest : public DMAFixture {
protected:
    // A fixed seed makes the rounds repeat, so the round number in a failure message identifies
    // the case again.
    std::mt19937 rng{20261215};

    uint8_t Byte() { return static_cast<uint8_t>(rng()); }
    // Bytes from a small alphabet hit both "unchanged" and "changed" cases.
    uint8_t DataByte()
    {
        static const uint8_t common[] = {0x00, 0xFF, 0x7F, 0x55};
        // Half of the time one of four common values is returned, so repeated and extreme bytes
        // occur often; otherwise any byte.
        return (rng() & 1) ? common[rng() % 4] : Byte();
    }

    // A random but reachable picture-unit state, set through its ports.
    void RandomPictureState()
    {
        // All 544 OAM bytes.
        for (int i = 0; i < 544; i++)
            PPU.OAMData[i] = DataByte();
        for (int i = 0; i < 256; i++)
            PPU.CGDATA[i] = static_cast<uint16_t>(((DataByte() & 0x7F) << 8) | DataByte());
        CrvRebuildColourTables();                                                // as a snapshot load leaves a palette
        // Bit 7 sets force blank; the low 4 bits are a random brightness from 0 to 15.
        CrvWritePPURegister(static_cast<uint8_t>(0x80 | (rng() % 16)), 0x2100);  // brightness, force blank
        // Address translation on in half the rounds.
        CrvWritePPURegister(static_cast<uint8_t>(Byte() & ((rng() & 1) ? 0xFF : 0xF3)), 0x2115);
        CrvWritePPURegister(Byte(), 0x2116);
        CrvWritePPURegister(Byte(), 0x2117);
        CrvWritePPURegister(Byte(), 0x2102);
        CrvWritePPURegister(Byte(), 0x2103);
        CrvWritePPURegister(Byte(), 0x2121);
        CrvWritePPURegister(Byte(), 0x2181);
        CrvWritePPURegister(Byte(), 0x2182);
        CrvWritePPURegister(Byte(), 0x2183);
        PPU.OAMFlip = rng() & 1;
        PPU.CGFLIP = rng() & 1;
        PPU.CGSavedByte = DataByte();
        PPU.OAMWriteRegister = static_cast<uint16_t>(rng());
        PPU.ForcedBlanking = rng() & 1;
        CPU.V_Counter = (rng() & 1) ? 100 : 230;
        CoreSettings.BlockInvalidVRAMAccess = rng() & 1;
        // Cleared so that a set flag after either run can only come from the transfer.
        IPPU.SpritesChanged = 0;
    }
};

TEST_F(DMAFastPathTest, DirectEffectsEqualTheRegisterWrite)
{
    struct Target {
        uint8_t mode;
        uint8_t b_address;
    } targets[] = {
        {0, 0x04}, {2, 0x04}, {6, 0x04}, {0, 0x18}, {2, 0x18}, {6, 0x19}, {0, 0x19}, {0, 0x22},
        {2, 0x22}, {0, 0x80}, {6, 0x80}, {1, 0x18}, {5, 0x18}, {1, 0x19}, {4, 0x18}, {3, 0x21},
    };
    for (int round = 0; round < 400; round++) {
        // 400 rounds over 16 targets: each target runs 25 times, each time with new random state.
        const Target &t = targets[round % std::size(targets)];
        RandomPictureState();
        // Source: ROM in bank $40, or work RAM itself at $00:0000-$1FFF.
        bool from_wram = t.b_address == 0x80 && (rng() % 3) == 0;
        uint8_t bank = from_wram ? 0x00 : 0x40;
        // The length runs from 1 to 0x200 bytes for work RAM, or to 0x1400 for ROM.
        uint32_t n = 1 + rng() % (from_wram ? 0x200 : 0x1400);
        // A work-RAM start of 0x0800-0x0BFF keeps the whole run, at up to 0x200 bytes in either
        // direction, inside $0000-$1FFF.
        uint16_t start = static_cast<uint16_t>(from_wram ? 0x0800 + rng() % 0x400 : rng());
        // The step is -1, 0 or +1: a decrementing, fixed or incrementing A address.
        int step = static_cast<int>(rng() % 3) - 1;
        uint8_t *memory = from_wram ? Memory.WorkRAM : Memory.ROM;
        // Random strides of 1 to 8 bytes change only part of the source; the bytes in between keep
        // earlier contents.
        for (uint32_t i = 0; i < 0x10000; i += 1 + rng() % 8)
            memory[i] = DataByte();

        MachineState before = Capture();
        DMAChannel &d = Channel(0, t.mode, t.b_address, bank, start, static_cast<uint16_t>(n));
        d.AAddressFixed = step == 0;
        d.AAddressDecrement = step < 0;
        ASSERT_TRUE(CrvRunDMATransfer(0));
        MachineState by_dma = Capture();

        // The same bytes, one B-bus write each, as the DMA's time step sees them.
        Restore(before);
        // The flags are set as the DMA sets them, so the port writes take their during-DMA paths.
        CPU.InDMA = CPU.InDMAorHDMA = 1;
        CPU.ActiveChannel = 0;
        CPU.InWRAMDMAorHDMA = from_wram;
        for (uint32_t k = 0; k < n; k++) {
            // The uint16_t cast wraps the address within the bank. For example, start 0xFFFF with
            // step +1 reads 0x0000 at k = 1.
            uint8_t v = memory[static_cast<uint16_t>(start + static_cast<int32_t>(k) * step)];
            // Per transfer mode, the B-address offset for the k-th byte, repeating every 4 bytes.
            // Mode 1 alternates 0 and 1 (for example $2118/$2119), and mode 4 walks four
            // registers.
            static const uint8_t pattern[8][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 0, 0, 0}, {0, 0, 1, 1},
                                                  {0, 1, 2, 3}, {0, 1, 0, 1}, {0, 0, 0, 0}, {0, 0, 1, 1}};
            CrvWritePPURegister(v, static_cast<uint16_t>(0x2100 + t.b_address + pattern[t.mode][k & 3]));
        }
        // The DMA flags are put back to idle before capturing, matching their state after the DMA
        // run.
        CPU.InDMA = CPU.InDMAorHDMA = CPU.InWRAMDMAorHDMA = 0;
        CPU.ActiveChannel = -1;
        MachineState by_register = Capture();

        // The message gives every parameter needed to replay the failing round.
        ASSERT_EQ(Difference(by_dma, by_register), "")
            << "round " << round << " mode " << int(t.mode) << " $21" << std::hex << int(t.b_address) << " n " << n
            << " start " << start << " step " << std::dec << step << " VMA.High " << int(before.ppu.VMA.High)
            << " translation " << before.ppu.VMA.FullGraphicCount;
    }
}

TEST_F(DMAFastPathTest, UntranslatedVRAMWordsLeaveTheHighByteOnTheBus)
{
    Memory.ROM[0] = 0x12;
    Memory.ROM[1] = 0x34;
    Memory.ROM[2] = 0x56;
    OpenBus = 0xEE;
    // Mode 1 to $2118 writes 0x12 to $2118, 0x34 to $2119, then 0x56 to $2118. The bus must be
    // left holding 0x34, the last high byte, rather than 0x56.
    Channel(0, 1, 0x18, 0x40, 0, 3);
    CrvRunDMATransfer(0);
    EXPECT_EQ(OpenBus, 0x34);

    // With address translation the word goes through the data ports and the
    // bus keeps its byte.
    CrvWritePPURegister(0x04, 0x2115);
    OpenBus = 0xEE;
    // Two bytes, one word, with OpenBus preset to 0xEE so that any change to it shows.
    Channel(0, 1, 0x18, 0x40, 0, 2);
    CrvRunDMATransfer(0);
    EXPECT_EQ(OpenBus, 0xEE);
}

}  // namespace
}  // namespace corvid::test
