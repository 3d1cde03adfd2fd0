// Power-on and soft reset of the whole sound unit, output start-up and
// shut-down, and the frontend's voice switches.
#include "apu/apu.h"
#include "apu/apu_output.h"
#include "apu/apu_records.h"
#include "apu/sdsp.h"
#include "apu/spc700.h"
#include "chips/chip_hooks.h"

namespace {

// The frontend's own channel switches, put back after every reset and state
// load (the S-DSP power-on turns every voice on).
uint32_t soundChannelMask = 0xFF;

void ApplyChannelMask()
{
    uint32_t m = soundChannelMask & 0xFF;
    CrvSetSDSPVoiceMask(m | m << 8);
}

void ResetCatchUp()
{
    APUClock.referenceCycle = 0;
    APUClock.cycleRemainder = 0;
    for (uint8_t &port : APUClock.inputPorts)
        port = 0;
}

}  // namespace

void CrvReapplySoundChannelMask() { ApplyChannelMask(); }

void CrvPowerOnAPU()
{
    ResetCatchUp();
    CrvPowerOnSMP(SMP);
    CrvPowerOnSDSP();
    ApplyChannelMask();
    CrvSetSDSPKeyOnCallback(CrvOnKeyOnSPCDump);
    CrvEmptySampleRings();
}

void CrvWarmResetAPU()
{
    ResetCatchUp();
    CrvSoftResetSMP(SMP);
    CrvSoftResetSDSP();
    CrvEmptySampleRings();
}

bool CrvPrepareAPUOutput()
{
    CrvEmptySampleRing(mainRing);
    CrvEmptySampleRing(msu1Ring);
    return true;
}

void CrvShutDownAPUOutput()
{
    CrvCloseMSU1Files();
    CrvClearMSU1MixBuffer();
}

void CrvSetSoundChannelMask(uint32_t mask)
{
    soundChannelMask = mask & 0xFF;
    ApplyChannelMask();
}
