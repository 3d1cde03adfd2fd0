// Records the calls the CPU core makes into its neighbours (PPU, sound,
// chips, services), where only the order and timing of the calls can show
// what a test checks. The test programs link with --wrap for each of them
// (tests.cmake reads the names from neighbour_calls.cpp); the PPU, sound and
// movie calls are passed on to the real functions, the chip, SA-1, HDMA and
// snapshot calls are only recorded, so a test can set a chip's presence flag
// without a cartridge behind it. A wrap sees only calls from another file:
// a neighbour's calls inside its own file (the PPU reset's soft reset) are
// not recorded, and the H/V timer is the real one.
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

}  // namespace corvid::test
