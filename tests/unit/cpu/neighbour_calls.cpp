/*
 * Keeps an in-order log of the CPU core's calls into its neighbours, for the tests to read back.
 * Each __wrap_ function below takes the place of the real symbol at link time. It appends a
 * NeighbourCall through Record, stamped with the scheduler's current line and cycle count.
 * CRV_OBSERVE wraps then call the matching __real_ function; CRV_REPLACE wraps, and the
 * hand-written wraps with no __real_ declaration, do not, so those functions never run. CallsNamed
 * and CallNames read the log back, and the reset and scheduler tests clear neighbourCalls before
 * the calls they check.
 */
#include "neighbour_calls.h"

#include "cpu/cpu_state.h"

namespace corvid::test {

// Nothing in this file clears the log, so it grows with every wrapped call until a test clears it.
std::vector<NeighbourCall> neighbourCalls;

std::vector<NeighbourCall> CallsNamed(const std::string &name)
{
    std::vector<NeighbourCall> out;
    for (const NeighbourCall &c : neighbourCalls)
        if (c.name == name)
            out.push_back(c);
    return out;
}

std::vector<std::string> CallNames()
{
    std::vector<std::string> out;
    for (const NeighbourCall &c : neighbourCalls)
        out.push_back(c.name);
    return out;
}

namespace {
// Stamps the call with CPU.V_Counter and CPU.Cycles as they stand when the wrap runs, before any
// forwarded call can change them; calls without an argument store -1.
void Record(const char *name, int32_t arg = -1) { neighbourCalls.push_back({name, CPU.V_Counter, CPU.Cycles, arg}); }
}  // namespace

}  // namespace corvid::test

using corvid::test::Record;

// Symbols are the mangled C++ names; tests.cmake links a --wrap for each
// __wrap_ and CRV_OBSERVE/CRV_REPLACE symbol found in this file.
#define CRV_OBSERVE(sym, name)      \
    extern "C" void __real_##sym(); \
    extern "C" void __wrap_##sym()  \
    {                               \
        Record(name);               \
        __real_##sym();             \
    }
#define CRV_REPLACE(sym, name) \
    extern "C" void __wrap_##sym() { Record(name); }

CRV_OBSERVE(_Z19CrvEndScreenRefreshv, "EndScreenRefresh")
CRV_OBSERVE(_Z21CrvStartScreenRefreshv, "StartScreenRefresh")
CRV_OBSERVE(_Z19CrvSyncAPUAtLineEndv, "SyncAPUAtLineEnd")
CRV_OBSERVE(_Z18CrvAutoReadJoypadsv, "AutoReadJoypads")
CRV_OBSERVE(_Z11CrvResetPPUv, "ResetPPU")
CRV_OBSERVE(_Z15CrvSoftResetPPUv, "SoftResetPPU")
CRV_OBSERVE(_Z19CrvClearDMAChannelsv, "ClearDMAChannels")
CRV_OBSERVE(_Z13CrvPowerOnAPUv, "PowerOnAPU")
CRV_OBSERVE(_Z15CrvWarmResetAPUv, "WarmResetAPU")
CRV_REPLACE(_Z17CrvRunSuperFXLinev, "RunSuperFXLine")
CRV_REPLACE(_Z17CrvStartHDMAFramev, "StartHDMAFrame")
CRV_REPLACE(_Z9CrvRunSA1v, "RunSA1")
CRV_REPLACE(_Z11CrvResetBSXv, "ResetBSX")
CRV_REPLACE(_Z11CrvInitMSU1v, "InitMSU1")
CRV_REPLACE(_Z12CrvResetMSU1v, "ResetMSU1")
CRV_REPLACE(_Z11CrvResetDSPv, "ResetDSP")
CRV_REPLACE(_Z15CrvResetSuperFXv, "ResetSuperFX")
CRV_REPLACE(_Z16CrvResetSA1Statev, "ResetSA1State")
CRV_REPLACE(_Z12CrvResetSDD1v, "ResetSDD1")
CRV_REPLACE(_Z15CrvResetSPC7110v, "ResetSPC7110")
CRV_REPLACE(_Z10CrvResetC4v, "ResetC4")
CRV_REPLACE(_Z12CrvResetOBC1v, "ResetOBC1")
CRV_REPLACE(_Z12CrvResetSRTCv, "ResetSRTC")
CRV_REPLACE(_Z18CrvBindCheatMemoryv, "BindCheatMemory")

extern "C" void __real__Z21CrvLatchLineRegistersh(uint8_t line);
extern "C" void __wrap__Z21CrvLatchLineRegistersh(uint8_t line)
{
    Record("LatchLineRegisters", line);
    __real__Z21CrvLatchLineRegistersh(line);
}

extern "C" void __real__Z23CrvSetAPUReferenceCyclei(int32_t cycle);
extern "C" void __wrap__Z23CrvSetAPUReferenceCyclei(int32_t cycle)
{
    Record("SetAPUReferenceCycle", cycle);
    __real__Z23CrvSetAPUReferenceCyclei(cycle);
}

extern "C" void __real__Z20CrvMovieAdvanceFrameb(bool frame_end);
extern "C" void __wrap__Z20CrvMovieAdvanceFrameb(bool frame_end)
{
    Record("MovieAdvanceFrame", frame_end);
    __real__Z20CrvMovieAdvanceFrameb(frame_end);
}

// HDMA keeps every channel it was given running.
extern "C" uint8_t __wrap__Z14CrvRunHDMALineh(uint8_t active)
{
    // Only records: no transfer runs, and the mask passed in is logged as the argument.
    Record("RunHDMALine", active);
    return active;
}

extern "C" void __wrap__Z15CrvAutoSaveOopsb(bool suppress) { Record("AutoSaveOops", suppress); }
