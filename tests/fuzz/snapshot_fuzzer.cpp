// libFuzzer target for the snapshot reader. The first byte picks what is
// read: bit 7 clear, a real snapshot of a test ROM (bits 0-1 pick the ROM)
// with the rest of the input as patches (offset: 3 bytes scaled over the
// snapshot, value: 1 byte; bit 6 cuts the snapshot at the last patch);
// bit 7 set, the rest of the input as the snapshot itself. A refused
// snapshot must leave the machine exactly as it was; one that loads must
// then run.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"
#include "services/snapshot_files.h"

namespace {

const char *const kROMs[] = {"demo", "dma_hdma", "apu_sound", "ppu_scene"};

struct Machine {
    std::unique_ptr<corvid::test::Host> host;
    int rom = -1;
    std::vector<uint8_t> snapshots[4];
};

Machine &TheMachine()
{
    static Machine m = [] {
        Machine n;
        n.host = std::make_unique<corvid::test::Host>();
        return n;
    }();
    return m;
}

std::vector<uint8_t> Snapshot()
{
    std::vector<uint8_t> data(CrvMeasureStateSize());
    CrvWriteStateToBuffer(data.data(), data.size());
    return data;
}

// Loads the ROM (only when it changes) and puts the machine back at the
// snapshot taken after its first 120 frames.
const std::vector<uint8_t> &Start(int rom)
{
    Machine &m = TheMachine();
    if (m.rom != rom) {
        std::string path = std::string(CORVID_TEST_ROM_DIR) + "/" + kROMs[rom] + ".sfc";
        if (!m.host->loadROM(path))
            std::abort();
        m.rom = rom;
        if (m.snapshots[rom].empty()) {
            m.host->runFrames(120);
            m.snapshots[rom] = Snapshot();
        }
    }
    if (CrvReadStateFromBuffer(m.snapshots[rom].data(), m.snapshots[rom].size()) != 1)
        std::abort();
    return m.snapshots[rom];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    int rom = data[0] & 3;
    const std::vector<uint8_t> &real = Start(rom);
    std::vector<uint8_t> input;
    if (data[0] & 0x80) {
        input.assign(data + 1, data + size);
    } else {
        input = real;
        size_t last = input.size();
        for (size_t k = 1; k + 4 <= size; k += 4) {
            uint32_t raw = uint32_t(data[k]) << 16 | uint32_t(data[k + 1]) << 8 | data[k + 2];
            last = static_cast<size_t>((static_cast<uint64_t>(raw) * input.size()) >> 24);
            input[last] = data[k + 3];
        }
        if (data[0] & 0x40)
            input.resize(last);
    }
    std::vector<uint8_t> before = Snapshot();
    int result = CrvReadStateFromBuffer(input.data(), input.size());
    if (result != 1) {
        if (Snapshot() != before)
            std::abort();  // a refused snapshot changed the machine
        return 0;
    }
    TheMachine().host->runFrames(2);
    return 0;
}
