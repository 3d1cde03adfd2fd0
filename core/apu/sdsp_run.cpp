// The S-DSP's 32-clock sample schedule: voice stages, the once-per-sample
// latches, rate counter and noise, and the echo path with its output.
#include <utility>

#include "apu/apu_records.h"
#include "apu/sdsp_internal.h"
#include "bridge/core_settings.h"
#include "chips/chip_hooks.h"

namespace {

inline SDSPVoice &Voice(SDSPState &d, int v) { return d.voices[v]; }
inline uint8_t VoiceReg(const SDSPState &d, int v, int r) { return d.regs[v * 16 + r]; }

inline void SetBothCopies(SDSPState &d, int address, uint8_t value)
{
    d.regs[address] = value;
    d.visibleRegs[address] = value;
}

inline void Stage1(SDSPState &d, int v)
{
    d.dirEntryAddress = (d.dirLatch * 256 + d.srcnLatch * 4) & 0xFFFF;
    d.srcnLatch = VoiceReg(d, v, RegSRCN);
}

inline void Stage2(SDSPState &d, int v)
{
    int32_t a = d.dirEntryAddress + (Voice(d, v).keyOnDelay ? 0 : 2);
    d.brrNextAddress = d.ram[a & 0xFFFF] | d.ram[(a + 1) & 0xFFFF] << 8;
    d.adsr1Latch = VoiceReg(d, v, RegADSR1);
    d.pitch = VoiceReg(d, v, RegPitchL);
}

inline void Stage3a(SDSPState &d, int v) { d.pitch += (VoiceReg(d, v, RegPitchH) & 0x3F) << 8; }

inline void Stage3b(SDSPState &d, int v)
{
    SDSPVoice &voice = Voice(d, v);
    d.brrByte = d.ram[(voice.blockAddress + voice.blockOffset) & 0xFFFF];
    d.brrHeader = d.ram[voice.blockAddress & 0xFFFF];
}

// The voice's sample scaled by its envelope, the general form.
inline int32_t ScaledVoiceSample(const SDSPState &d, const SDSPVoice &voice)
{
    int32_t output = CrvInterpolateVoice(voice);
    if (d.nonLatch & voice.voiceBit)
        output = static_cast<int16_t>(d.noiseState * 2);
    return ((output * voice.envelope) >> 11) & ~1;
}

// A silent voice (envelope 0) gives 0 whatever it would interpolate, and the
// interpolation changes nothing: it is skipped.
inline int32_t VoiceOutput(const SDSPState &d, const SDSPVoice &voice)
{
    return voice.envelope == 0 ? 0 : ScaledVoiceSample(d, voice);
}

[[gnu::always_inline]] inline void Stage3c(SDSPState &d, int v)
{
    SDSPVoice &voice = Voice(d, v);
    if (d.pmonLatch & voice.voiceBit)
        d.pitch += ((d.voiceOutput >> 5) * d.pitch) >> 10;

    if (voice.keyOnDelay) {
        if (voice.keyOnDelay == 5) {
            voice.blockAddress = d.brrNextAddress;
            voice.blockOffset = 1;
            voice.brrWritePos = 0;
            d.brrHeader = 0;
            if (d.keyOnDumpArmed) {
                d.keyOnDumpArmed = 0;
                if (d.keyOnCallback)
                    d.keyOnCallback();
            }
        }
        voice.envelope = 0;
        voice.envelopeRaw = 0;
        voice.samplePos = 0;
        voice.keyOnDelay--;
        if (voice.keyOnDelay & 3)
            voice.samplePos = 0x4000;
        d.pitch = 0;
    }

    d.voiceOutput = VoiceOutput(d, voice);
    voice.envxValue = static_cast<uint8_t>(voice.envelope >> 4);

    if ((d.regs[RegFLG] & 0x80) || (d.brrHeader & 3) == 1) {
        voice.envelopeMode = EnvelopeRelease;
        voice.envelope = 0;
    }
    if (d.sampleToggle) {
        if (d.koffLatch & voice.voiceBit)
            voice.envelopeMode = EnvelopeRelease;
        if (d.latchedKeyOn & voice.voiceBit) {
            voice.keyOnDelay = 5;
            voice.envelopeMode = EnvelopeAttack;
        }
    }
    // Release (the state of every silent voice) is stepped here, the rest
    // by the full envelope step.
    if (voice.keyOnDelay)
        return;
    if (voice.envelopeMode == EnvelopeRelease)
        CrvStepReleaseEnvelope(voice);
    else
        CrvStepEnvelope(d, voice);
}

inline void Output(SDSPState &d, int v, int c)
{
    // Adding 0 to sums that are always within 16 bits changes nothing.
    if (d.voiceOutput == 0)
        return;
    SDSPVoice &voice = Voice(d, v);
    int32_t amp = (d.voiceOutput * static_cast<int8_t>(VoiceReg(d, v, RegVolL + c))) >> 7;
    if (!((d.voiceEnableMask >> (voice.voiceIndex + 8 * c)) & 1))
        amp = 0;
    d.mainSum[c] = CrvClamp16(d.mainSum[c] + amp);
    if (d.eonLatch & voice.voiceBit)
        d.echoSum[c] = CrvClamp16(d.echoSum[c] + amp);
}

[[gnu::always_inline]] inline void Stage4(SDSPState &d, int v)
{
    SDSPVoice &voice = Voice(d, v);
    d.loopedBits = 0;
    if (voice.samplePos >= 0x4000) {
        CrvDecodeBRRSamples(d, voice);
        voice.blockOffset += 2;
        if (voice.blockOffset >= 9) {
            voice.blockAddress = (voice.blockAddress + 9) & 0xFFFF;
            if (d.brrHeader & 1) {
                voice.blockAddress = d.brrNextAddress;
                d.loopedBits = voice.voiceBit;
            }
            voice.blockOffset = 1;
        }
    }
    int32_t pos = (voice.samplePos & 0x3FFF) + d.pitch;
    voice.samplePos = pos > 0x7FFF ? 0x7FFF : pos;
    Output(d, v, 0);
}

inline void Stage5(SDSPState &d, int v)
{
    Output(d, v, 1);
    int32_t endx = (d.regs[RegENDX] | d.loopedBits) & 0xFF;
    if (Voice(d, v).keyOnDelay == 5)
        endx &= ~Voice(d, v).voiceBit;
    d.endxLatch = static_cast<uint8_t>(endx);
}

inline void Stage6(SDSPState &d) { d.outxLatch = static_cast<uint8_t>(d.voiceOutput >> 8); }

inline void Stage7(SDSPState &d, int v)
{
    SetBothCopies(d, RegENDX, d.endxLatch);
    d.envxLatch = Voice(d, v).envxValue;
}

inline void Stage8(SDSPState &d, int v) { SetBothCopies(d, v * 16 + RegOUTX, d.outxLatch); }
inline void Stage9(SDSPState &d, int v) { SetBothCopies(d, v * 16 + RegENVX, d.envxLatch); }

inline void Stage3(SDSPState &d, int v)
{
    Stage3a(d, v);
    Stage3b(d, v);
    Stage3c(d, v);
}

// Stage 7 of v, stage 1 of v + 3 and stage 4 of v + 1: the regular clocks.
inline void CrvRunVoiceTriple(SDSPState &d, int v)
{
    Stage7(d, v);
    Stage1(d, v + 3);
    Stage4(d, v + 1);
}

// The echo buffer: the S-DSP's own when the shadow buffer is on.
inline uint8_t *EchoMemory(SDSPState &d) { return CoreSettings.EnableShadowBuffer ? d.echoBuffer : d.ram; }

inline int32_t ReadEcho(SDSPState &d, int32_t address)
{
    const uint8_t *e = EchoMemory(d);
    return static_cast<int16_t>(e[address & 0xFFFF] | e[(address + 1) & 0xFFFF] << 8);
}

inline void WriteEcho(SDSPState &d, int32_t address, int32_t value)
{
    uint8_t *e = EchoMemory(d);
    e[address & 0xFFFF] = static_cast<uint8_t>(value);
    e[(address + 1) & 0xFFFF] = static_cast<uint8_t>(value >> 8);
}

// H[k][c] of the FIR: k = 1 the oldest frame, k = 8 the newest.
inline int32_t History(const SDSPState &d, int k, int c) { return d.echoHistory[d.echoHistoryPos + k][c]; }
inline int32_t Tap(const SDSPState &d, int k, int c)
{
    return (History(d, k, c) * static_cast<int8_t>(d.regs[(k - 1) * 16 + 0x0F])) >> 6;
}

inline int32_t Cut16(int32_t v) { return static_cast<int16_t>(v); }
inline int32_t Scaled(int32_t v, uint8_t reg) { return Cut16((v * static_cast<int8_t>(reg)) >> 7); }

void Echo22(SDSPState &d)
{
    d.echoHistoryPos = (d.echoHistoryPos + 1) & 7;
    d.echoAddress = (d.esaLatch * 256 + d.echoPosition) & 0xFFFF;
    int32_t s = ReadEcho(d, d.echoAddress) >> 1;
    d.echoHistory[d.echoHistoryPos][0] = d.echoHistory[d.echoHistoryPos + 8][0] = s;
    for (int c = 0; c < 2; c++)
        d.echoInput[c] = Tap(d, 1, c);
}

void Echo23(SDSPState &d)
{
    for (int c = 0; c < 2; c++)
        d.echoInput[c] += Tap(d, 2, c) + Tap(d, 3, c);
    int32_t s = ReadEcho(d, d.echoAddress + 2) >> 1;
    d.echoHistory[d.echoHistoryPos][1] = d.echoHistory[d.echoHistoryPos + 8][1] = s;
}

void Echo24(SDSPState &d)
{
    for (int c = 0; c < 2; c++)
        d.echoInput[c] += Tap(d, 4, c) + Tap(d, 5, c) + Tap(d, 6, c);
}

void Echo25(SDSPState &d)
{
    // The first seven taps wrap in 16 bits before the last is added.
    for (int c = 0; c < 2; c++) {
        int32_t v = Cut16(d.echoInput[c] + Tap(d, 7, c));
        v += Cut16(Tap(d, 8, c));
        d.echoInput[c] = CrvClamp16(v) & ~1;
    }
}

void Echo26(SDSPState &d)
{
    d.mainSum[0] = CrvClamp16(Scaled(d.mainSum[0], d.regs[RegMVolL]) + Scaled(d.echoInput[0], d.regs[RegEVolL]));
    for (int c = 0; c < 2; c++)
        d.echoSum[c] = CrvClamp16(d.echoSum[c] + Scaled(d.echoInput[c], d.regs[RegEFB])) & ~1;
}

void Echo27(SDSPState &d)
{
    int32_t l = d.mainSum[0];
    int32_t r = CrvClamp16(Scaled(d.mainSum[1], d.regs[RegMVolR]) + Scaled(d.echoInput[1], d.regs[RegEVolR]));
    d.mainSum[0] = d.mainSum[1] = 0;
    if (d.regs[RegFLG] & 0x40)
        l = r = 0;
    if (d.outputRing)
        CrvSampleRingPush(*d.outputRing, static_cast<int16_t>(l), static_cast<int16_t>(r));
    if (CoreSettings.MSU1)
        CrvMixMSU1Audio(2);
}

void Echo29(SDSPState &d)
{
    d.esaLatch = d.regs[RegESA];
    if (d.echoPosition == 0)
        d.echoSize = (d.regs[RegEDL] & 0x0F) * 2048;
    d.echoPosition += 4;
    if (d.echoPosition >= d.echoSize)
        d.echoPosition = 0;
    if (!(d.flgLatch & 0x20))
        WriteEcho(d, d.echoAddress, d.echoSum[0]);
    d.echoSum[0] = 0;
    d.flgLatch = d.regs[RegFLG];
}

void Echo30(SDSPState &d)
{
    if (!(d.flgLatch & 0x20))
        WriteEcho(d, d.echoAddress + 2, d.echoSum[1]);
    d.echoSum[1] = 0;
}

void Phase30Globals(SDSPState &d)
{
    if (d.sampleToggle) {
        d.latchedKeyOn = d.pendingKeyOn;
        d.koffLatch = d.regs[RegKOFF];
    }
    d.rateCounter = d.rateCounter > 0 ? d.rateCounter - 1 : 30719;
    if (CrvSDSPRateFires(d, d.regs[RegFLG] & 0x1F)) {
        int32_t n = d.noiseState;
        d.noiseState = (((n << 13) ^ (n << 14)) & 0x4000) ^ (n >> 1);
    }
}

[[gnu::always_inline]] inline void RunPhase(SDSPState &d, int phase)
{
    // clang-format off
    switch (phase) {
    case 0: Stage5(d, 0); Stage2(d, 1); break;
    case 1: Stage6(d); Stage3(d, 1); break;
    case 2: CrvRunVoiceTriple(d, 0); break;
    case 3: Stage8(d, 0); Stage5(d, 1); Stage2(d, 2); break;
    case 4: Stage9(d, 0); Stage6(d); Stage3(d, 2); break;
    case 5: CrvRunVoiceTriple(d, 1); break;
    case 6: Stage8(d, 1); Stage5(d, 2); Stage2(d, 3); break;
    case 7: Stage9(d, 1); Stage6(d); Stage3(d, 3); break;
    case 8: CrvRunVoiceTriple(d, 2); break;
    case 9: Stage8(d, 2); Stage5(d, 3); Stage2(d, 4); break;
    case 10: Stage9(d, 2); Stage6(d); Stage3(d, 4); break;
    case 11: CrvRunVoiceTriple(d, 3); break;
    case 12: Stage8(d, 3); Stage5(d, 4); Stage2(d, 5); break;
    case 13: Stage9(d, 3); Stage6(d); Stage3(d, 5); break;
    case 14: CrvRunVoiceTriple(d, 4); break;
    case 15: Stage8(d, 4); Stage5(d, 5); Stage2(d, 6); break;
    case 16: Stage9(d, 4); Stage6(d); Stage3(d, 6); break;
    case 17: Stage1(d, 0); Stage7(d, 5); Stage4(d, 6); break;
    case 18: Stage8(d, 5); Stage5(d, 6); Stage2(d, 7); break;
    case 19: Stage9(d, 5); Stage6(d); Stage3(d, 7); break;
    case 20: Stage1(d, 1); Stage7(d, 6); Stage4(d, 7); break;
    case 21: Stage8(d, 6); Stage5(d, 7); Stage2(d, 0); break;
    case 22: Stage3a(d, 0); Stage9(d, 6); Stage6(d); Echo22(d); break;
    case 23: Stage7(d, 7); Echo23(d); break;
    case 24: Stage8(d, 7); Echo24(d); break;
    case 25: Stage3b(d, 0); Stage9(d, 7); Echo25(d); break;
    case 26: Echo26(d); break;
    case 27: d.pmonLatch = d.regs[RegPMON] & 0xFE; Echo27(d); break;
    case 28:
        d.nonLatch = d.regs[RegNON];
        d.eonLatch = d.regs[RegEON];
        d.dirLatch = d.regs[RegDIR];
        d.flgLatch = d.regs[RegFLG];
        break;
    case 29:
        d.sampleToggle ^= 1;
        if (d.sampleToggle)
            d.pendingKeyOn &= ~d.latchedKeyOn;
        Echo29(d);
        break;
    case 30: Phase30Globals(d); Stage3c(d, 0); Echo30(d); break;
    default: Stage4(d, 0); Stage1(d, 2); break;
    }
    // clang-format on
}

// The 32 phases of a sample in order: the same calls as 32 steps of
// RunPhase, with the phase known at compile time instead of dispatched.
template <int... Phase>
void RunWholeSample(SDSPState &d, std::integer_sequence<int, Phase...>)
{
    (RunPhase(d, Phase), ...);
}

}  // namespace

void CrvRunSDSP(SDSPState &d, int32_t clocks)
{
    int phase = d.clockPhase & 31;
    d.clockPhase = (phase + clocks) & 31;
    int32_t k = 0;
    for (; k < clocks && phase != 0; k++) {
        RunPhase(d, phase);
        phase = (phase + 1) & 31;
    }
    for (; clocks - k >= 32; k += 32)
        RunWholeSample(d, std::make_integer_sequence<int, 32>());
    for (; k < clocks; k++) {
        RunPhase(d, phase);
        phase = (phase + 1) & 31;
    }
    CrvUpdateSDSPEchoWatch();
}

// Until the next run or register write, the echo can only write frames of
// the buffer at the latched ESA or at the ESA register (the latch takes it
// at phase 29), at a position below the larger of the current and the
// register's size, or the frame whose address phase 22 already formed. The
// writes of phases 29 and 30 follow FLG as latched at phases 28 and 29: the
// latch still counts only when one of those writes comes next.
void CrvUpdateSDSPEchoWatch()
{
    const SDSPState &d = SDSP;
    APUClock.echoWatchSize = 0;
    const bool latched = (d.clockPhase == 29 || d.clockPhase == 30) && !(d.flgLatch & 0x20);
    if ((d.regs[RegFLG] & 0x20) && !latched)
        return;
    const uint32_t base = static_cast<uint32_t>(d.esaLatch & 0xFF) * 256;
    uint32_t size = static_cast<uint32_t>(d.regs[RegEDL] & 0x0F) * 2048;
    if (d.echoSize > 0 && static_cast<uint32_t>(d.echoSize) > size)
        size = static_cast<uint32_t>(d.echoSize);
    if (d.echoPosition >= 0 && static_cast<uint32_t>(d.echoPosition) + 4 > size)
        size = static_cast<uint32_t>(d.echoPosition) + 4;
    const uint32_t frame = (static_cast<uint32_t>(d.echoAddress) - base) & 0xFFFF;
    if (d.regs[RegESA] != (d.esaLatch & 0xFF) || d.echoPosition < 0 || frame + 4 > size || size > 0x10000)
        size = 0x10000;  // rare and short-lived: watch all of RAM
    APUClock.echoWatchBase = static_cast<uint16_t>(base);
    APUClock.echoWatchSize = size;
}
