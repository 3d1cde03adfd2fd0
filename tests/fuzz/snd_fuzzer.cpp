// libFuzzer target for the sound block of save states. The first byte picks
// the snapshot version (low 4 bits: 0-12; bit 4 cuts the block short at the
// last patch). The rest is a list of patches (offset: 3 bytes, value: 1
// byte) onto a block of that layout taken from a sound unit that was
// playing. A block that loads must then run without leaving its buffers.
#include <cstring>
#include <vector>

#include "apu/apu.h"
#include "apu/spc700.h"
#include "cpu/cpu_state.h"

namespace {

const std::vector<uint8_t> &PlayingBlock()
{
    static std::vector<uint8_t> block = [] {
        CrvInitSoundBuffers(0);
        CrvPowerOnAPU();
        std::vector<uint8_t> b(kAPUStateSize);
        for (int line = 0; line < 200; line++) {
            CPU.Cycles = 1364;
            CrvSyncAPUAtLineEnd();
            CPU.Cycles = 0;
            CrvSetAPUReferenceCycle(0);
        }
        CrvSaveAPUState(b.data());
        return b;
    }();
    return block;
}

}  // namespace

// The older layout (versions 7 and below) of the same state.
const std::vector<uint8_t> &PlayingOldBlock()
{
    static std::vector<uint8_t> block = [] {
        const std::vector<uint8_t> &current = PlayingBlock();
        std::vector<uint8_t> b(current.begin(), current.begin() + 65536);
        b.resize(b.size() + 32, 0);                            // register blocks
        b.insert(b.end(), {0xC0, 0xFF, 0, 0, 0, 0x02, 0xEF});  // PC, A, X, Y, PSW, SP
        b.insert(b.end(), {0, 0x10, 0x00, 0x05, 0x00});        // extra, times
        b.insert(b.end(), current.begin() + 65700, current.begin() + 66342);
        for (int n = 0; n < 3; n++)
            b.insert(b.end(), {0x40, 0x00, 1, 2, 0});
        b.insert(b.end(), 9, 0);
        return b;
    }();
    return block;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    int version = data[0] & 15;
    std::vector<uint8_t> block = version <= 7 ? PlayingOldBlock() : PlayingBlock();
    size_t last = block.size();
    for (size_t k = 1; k + 4 <= size; k += 4) {
        last = (size_t(data[k]) << 16 | size_t(data[k + 1]) << 8 | data[k + 2]) % block.size();
        block[last] = data[k + 3];
    }
    if (data[0] & 0x10)
        block.resize(last);
    CrvPowerOnAPU();
    CPU.Cycles = 0;
    if (CrvLoadAPUSnapshotBlock(block.data(), block.size(), version)) {
        for (int line = 0; line < 4; line++) {
            CPU.Cycles = 1364;
            CrvSyncAPUAtLineEnd();
            CPU.Cycles = 0;
            CrvSetAPUReferenceCycle(0);
        }
        CrvEmptySampleRings();
    }
    return 0;
}
