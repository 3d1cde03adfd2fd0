#include "controls_fixture.h"

namespace corvid::test {
std::vector<EmulatorCall> emulatorCalls;
}

// tests.cmake wraps the executor's call of the emulator commands.
extern "C" void __wrap__Z21CrvRunEmulatorCommandiss(int32_t number, int16_t data1, int16_t data2)
{
    corvid::test::emulatorCalls.push_back({number, data1, data2});
}
