// The S-DSP register file as the SPC700 reads and writes it through $F3,
// its control operations, power-on and soft reset.
#include <cstring>

#include "apu/sdsp_internal.h"
#include "apu/spc700.h"

SDSPState SDSP;

void CrvWriteSDSPRegister(uint32_t address, uint8_t value)
{
    if (address >= 0x80)
        return;
    CrvPaySDSPClockDebt();
    SDSP.regs[address] = value;
    SDSP.visibleRegs[address] = value;
    switch (address & 0x0F) {
    case 0x0C:
        if (address == 0x7C) {
            // ENDX: any write clears it, and the SPC700 reads the 0 back
            // at once.
            SDSP.endxLatch = 0;
            SDSP.regs[0x7C] = 0;
            SDSP.visibleRegs[0x7C] = 0;
        } else if (address == 0x4C) {
            SDSP.pendingKeyOn = value;
            CrvMarkSDSPReadWatchStale();
        }
        break;
    case 0x02:
    case 0x03:
    case 0x04:  // the pitch and SRCN
        CrvMarkSDSPReadWatchStale();
        if ((address & 0x0F) == RegSRCN)
            SDSPReadWatch.latchClocks = kSDSPLatchClocks;
        break;
    case 0x08: SDSP.envxLatch = value; break;
    case 0x09: SDSP.outxLatch = value; break;
    case 0x0D:
        if (address == RegESA || address == RegEDL)
            CrvUpdateSDSPEchoWatch();
        else if (address == RegDIR || address == RegPMON)
            CrvMarkSDSPReadWatchStale();
        break;
    default: break;
    }
    if (address == RegFLG)
        CrvUpdateSDSPEchoWatch();
}

void CrvPayDeferredSDSPClocks()
{
    const int32_t deferred = APUClock.dspClocksDeferred;
    if (deferred == 0)
        return;
    APUClock.dspClocksDeferred = 0;
    APUClock.dspClockDebt -= deferred;
    CrvRunSDSP(SDSP, deferred);
}

void CrvPaySDSPClockDebtForEcho() { CrvPaySDSPClockDebt(); }

void CrvPaySDSPClockDebtToLastOutput()
{
    const int32_t debt = APUClock.dspClockDebt;
    if (debt <= 0)
        return;
    // The run covers phases phase .. end - 1; its tail is the part after the
    // last sample start it crosses, or all of it when it crosses none.
    const int32_t end = (SDSP.clockPhase & 31) + debt;
    const int32_t tail = end >= 32 ? end & 31 : debt;
    const bool deferrable = tail > 0 && ((end - 1) & 31) < 27 && !SDSP.keyOnDumpArmed;
    if (!deferrable) {
        CrvPaySDSPClockDebt();
        return;
    }
    APUClock.dspClockDebt = 0;
    APUClock.dspClocksDeferred = 0;
    if (debt > tail)
        CrvRunSDSP(SDSP, debt - tail);
    APUClock.dspClockDebt = tail;
    APUClock.dspClocksDeferred = tail;
    CrvUpdateSDSPEchoWatch();
}

uint8_t CrvReadSDSPRegister(uint32_t address)
{
    CrvPaySDSPClockDebt();
    return SDSP.visibleRegs[address & 0x7F];
}

void CrvSetSDSPVoiceMask(uint32_t mask) { SDSP.voiceEnableMask = mask; }
void CrvArmSDSPKeyOnDump() { SDSP.keyOnDumpArmed = 1; }
void CrvSetSDSPKeyOnCallback(void (*callback)()) { SDSP.keyOnCallback = callback; }
void CrvSetSDSPOutputRing(SampleRing *ring) { SDSP.outputRing = ring; }

void CrvPowerOnSDSP()
{
    SDSPState &d = SDSP;
    d.ram = SMP.ram;
    // Everything from the echo history to the voices starts at zero.
    uint8_t *first = reinterpret_cast<uint8_t *>(&d.echoHistory);
    uint8_t *end = reinterpret_cast<uint8_t *>(&d.voices) + sizeof d.voices;
    std::memset(first, 0, static_cast<size_t>(end - first));
    for (int v = 0; v < 8; v++) {
        SDSPVoice &voice = d.voices[v];
        voice.blockOffset = 1;
        voice.voiceBit = 1 << v;
        voice.voiceRegs = 16 * v;
    }
    d.voiceEnableMask = 0xFFFF;
    d.keyOnDumpArmed = 0;
    d.keyOnCallback = nullptr;

    // What the registers read back as after power-on; the rest are 0.
    std::memset(d.visibleRegs, 0, sizeof d.visibleRegs);
    d.visibleRegs[RegFLG] = 0xE0;
    d.visibleRegs[RegENDX] = 0xFF;
    d.visibleRegs[RegKON] = 0xD1;
    std::memset(d.regs, 0, sizeof d.regs);
    d.regs[0x42] = 1;
    d.regs[0x52] = 1;
    d.regs[RegFLG] = 0xE0;

    // The rest of the start state is what a soft reset sets.
    CrvSoftResetSDSP();
}

void CrvSoftResetSDSP()
{
    SDSPState &d = SDSP;
    d.regs[RegFLG] = 0xE0;
    d.noiseState = 0x4000;
    d.echoHistoryPos = 0;
    d.sampleToggle = 1;
    d.echoPosition = 0;
    d.clockPhase = 0;
    d.rateCounter = 0;
    std::memset(d.echoBuffer, 0, sizeof d.echoBuffer);
    for (int v = 0; v < 8; v++)
        d.voices[v].voiceIndex = v;
    APUClock.dspClockDebt = 0;
    APUClock.dspClocksDeferred = 0;
    CrvUpdateSDSPEchoWatch();
    SDSPReadWatch.ramChanged = true;  // RAM may be another now
    CrvMarkSDSPReadWatchStale();
}
