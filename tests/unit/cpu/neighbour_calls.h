// Records the calls the CPU core makes into its neighbours (PPU, sound,
// chips, services). The test programs link with --wrap for each of them;
// the PPU, sound and movie calls are passed on to the real functions, the
// chip, SA-1, HDMA and snapshot calls are only recorded, so a test can set a
// chip's presence flag without a cartridge behind it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace corvid::test {

struct NeighbourCall {
    std::string name;
    int32_t line;    // V_Counter at the call
    int32_t cycles;  // Cycles at the call
    int32_t arg;     // the argument, where the call has one (else -1)
};

extern std::vector<NeighbourCall> neighbourCalls;

// The calls of one name, in order.
std::vector<NeighbourCall> CallsNamed(const std::string &name);
// Just the names, in order.
std::vector<std::string> CallNames();

// What the recorded H/V timer update arms next (default: no timer).
extern int32_t nextIRQTimerAfterUpdate;

}  // namespace corvid::test
