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

// How much of a sample a run must do. While no voice sounds or can start
// (SilentVoicesHold), a voice's stages only move its latches, its sample
// position and BRR decoding: its output is 0, so there is nothing to mix.
// While the FIR taps are 0 (ZeroFIRHolds), its input stays 0 and adds 0
// to the sums (Work::ZeroFIR with voices playing); with silent voices as
// well (SilentEchoHolds), the echo only reads its history, moves its
// position and writes 0s, and the output is 0.
enum class Work { Full, ZeroFIR, SilentVoices, Silent };

constexpr bool VoicesPlay(Work w) { return w == Work::Full || w == Work::ZeroFIR; }
constexpr bool FIRRuns(Work w) { return w == Work::Full || w == Work::SilentVoices; }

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

// Stage 3c of a silent voice: the pitch modulation adds 0 (every output is
// 0), no key-on is pending, and forcing or stepping release leaves an
// envelope of 0 in release as it is.
inline void SilentStage3c(SDSPState &d, int v)
{
    d.voiceOutput = 0;
    Voice(d, v).envxValue = 0;
}

template <Work W = Work::Full>
[[gnu::always_inline]] inline void Stage3c(SDSPState &d, int v)
{
    if constexpr (!VoicesPlay(W)) {
        SilentStage3c(d, v);
        return;
    }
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

template <Work W>
inline void Output(SDSPState &d, int v, int c)
{
    // Adding 0 to sums that are always within 16 bits changes nothing.
    if (!VoicesPlay(W) || d.voiceOutput == 0)
        return;
    SDSPVoice &voice = Voice(d, v);
    int32_t amp = (d.voiceOutput * static_cast<int8_t>(VoiceReg(d, v, RegVolL + c))) >> 7;
    if (!((d.voiceEnableMask >> (voice.voiceIndex + 8 * c)) & 1))
        amp = 0;
    d.mainSum[c] = CrvClamp16(d.mainSum[c] + amp);
    if (d.eonLatch & voice.voiceBit)
        d.echoSum[c] = CrvClamp16(d.echoSum[c] + amp);
}

// The BRR part of stage 4: four samples decoded, and the next block (or
// the loop) taken at the end of one.
[[gnu::noinline]] void DecodeNextSamples(SDSPState &d, SDSPVoice &voice)
{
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

inline void StepSamplePosition(SDSPVoice &voice, int32_t pitch)
{
    int32_t pos = (voice.samplePos & 0x3FFF) + pitch;
    voice.samplePos = pos > 0x7FFF ? 0x7FFF : pos;
}

template <Work W = Work::Full>
[[gnu::always_inline]] inline void Stage4(SDSPState &d, int v)
{
    SDSPVoice &voice = Voice(d, v);
    d.loopedBits = 0;
    if (voice.samplePos >= 0x4000)
        DecodeNextSamples(d, voice);
    StepSamplePosition(voice, d.pitch);
    Output<W>(d, v, 0);
}

template <Work W = Work::Full>
inline void Stage5(SDSPState &d, int v)
{
    Output<W>(d, v, 1);
    int32_t endx = (d.regs[RegENDX] | d.loopedBits) & 0xFF;
    if (VoicesPlay(W) && Voice(d, v).keyOnDelay == 5)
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

template <Work W>
[[gnu::always_inline]] inline void Stage3(SDSPState &d, int v)
{
    Stage3a(d, v);
    Stage3b(d, v);
    Stage3c<W>(d, v);
}

// Stage 7 of v, stage 1 of v + 3 and stage 4 of v + 1: the regular clocks.
template <Work W>
inline void CrvRunVoiceTriple(SDSPState &d, int v)
{
    Stage7(d, v);
    Stage1(d, v + 3);
    Stage4<W>(d, v + 1);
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

// Phases 22 to 27 read the echo history and run its FIR. With every tap 0
// the FIR input stays 0 and adds 0 to the sums; with silent voices too
// (Work::Silent) the sums stay 0 and so does the output: only the history
// reads are left.
template <Work W>
[[gnu::always_inline]] inline void Echo22(SDSPState &d)
{
    d.echoHistoryPos = (d.echoHistoryPos + 1) & 7;
    d.echoAddress = (d.esaLatch * 256 + d.echoPosition) & 0xFFFF;
    int32_t s = ReadEcho(d, d.echoAddress) >> 1;
    d.echoHistory[d.echoHistoryPos][0] = d.echoHistory[d.echoHistoryPos + 8][0] = s;
    if constexpr (FIRRuns(W))
        for (int c = 0; c < 2; c++)
            d.echoInput[c] = Tap(d, 1, c);
}

template <Work W>
[[gnu::always_inline]] inline void Echo23(SDSPState &d)
{
    if constexpr (FIRRuns(W))
        for (int c = 0; c < 2; c++)
            d.echoInput[c] += Tap(d, 2, c) + Tap(d, 3, c);
    int32_t s = ReadEcho(d, d.echoAddress + 2) >> 1;
    d.echoHistory[d.echoHistoryPos][1] = d.echoHistory[d.echoHistoryPos + 8][1] = s;
}

template <Work W>
[[gnu::always_inline]] inline void Echo24(SDSPState &d)
{
    if constexpr (FIRRuns(W))
        for (int c = 0; c < 2; c++)
            d.echoInput[c] += Tap(d, 4, c) + Tap(d, 5, c) + Tap(d, 6, c);
}

template <Work W>
[[gnu::always_inline]] inline void Echo25(SDSPState &d)
{
    if constexpr (!FIRRuns(W))
        return;
    // The first seven taps wrap in 16 bits before the last is added.
    for (int c = 0; c < 2; c++) {
        int32_t v = Cut16(d.echoInput[c] + Tap(d, 7, c));
        v += Cut16(Tap(d, 8, c));
        d.echoInput[c] = CrvClamp16(v) & ~1;
    }
}

template <Work W>
[[gnu::always_inline]] inline void Echo26(SDSPState &d)
{
    if constexpr (W == Work::Silent)
        return;
    if constexpr (W == Work::ZeroFIR) {
        d.mainSum[0] = CrvClamp16(Scaled(d.mainSum[0], d.regs[RegMVolL]));
        for (int c = 0; c < 2; c++)
            d.echoSum[c] = CrvClamp16(d.echoSum[c]) & ~1;
        return;
    }
    d.mainSum[0] = CrvClamp16(Scaled(d.mainSum[0], d.regs[RegMVolL]) + Scaled(d.echoInput[0], d.regs[RegEVolL]));
    for (int c = 0; c < 2; c++)
        d.echoSum[c] = CrvClamp16(d.echoSum[c] + Scaled(d.echoInput[c], d.regs[RegEFB])) & ~1;
}

template <Work W>
[[gnu::always_inline]] inline void Echo27(SDSPState &d)
{
    int32_t l = 0;
    int32_t r = 0;
    if constexpr (W != Work::Silent) {
        l = d.mainSum[0];
        const int32_t echo = W == Work::ZeroFIR ? 0 : Scaled(d.echoInput[1], d.regs[RegEVolR]);
        r = CrvClamp16(Scaled(d.mainSum[1], d.regs[RegMVolR]) + echo);
        d.mainSum[0] = d.mainSum[1] = 0;
        if (d.regs[RegFLG] & 0x40)
            l = r = 0;
    }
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

inline void Phase28Latches(SDSPState &d)
{
    d.nonLatch = d.regs[RegNON];
    d.eonLatch = d.regs[RegEON];
    d.dirLatch = d.regs[RegDIR];
    d.flgLatch = d.regs[RegFLG];
}

inline void Phase29(SDSPState &d)
{
    d.sampleToggle ^= 1;
    if (d.sampleToggle)
        d.pendingKeyOn &= ~d.latchedKeyOn;
    Echo29(d);
}

template <Work W>
[[gnu::always_inline]] inline void RunPhase(SDSPState &d, int phase)
{
    // clang-format off
    switch (phase) {
    case 0: Stage5<W>(d, 0); Stage2(d, 1); break;
    case 1: Stage6(d); Stage3<W>(d, 1); break;
    case 2: CrvRunVoiceTriple<W>(d, 0); break;
    case 3: Stage8(d, 0); Stage5<W>(d, 1); Stage2(d, 2); break;
    case 4: Stage9(d, 0); Stage6(d); Stage3<W>(d, 2); break;
    case 5: CrvRunVoiceTriple<W>(d, 1); break;
    case 6: Stage8(d, 1); Stage5<W>(d, 2); Stage2(d, 3); break;
    case 7: Stage9(d, 1); Stage6(d); Stage3<W>(d, 3); break;
    case 8: CrvRunVoiceTriple<W>(d, 2); break;
    case 9: Stage8(d, 2); Stage5<W>(d, 3); Stage2(d, 4); break;
    case 10: Stage9(d, 2); Stage6(d); Stage3<W>(d, 4); break;
    case 11: CrvRunVoiceTriple<W>(d, 3); break;
    case 12: Stage8(d, 3); Stage5<W>(d, 4); Stage2(d, 5); break;
    case 13: Stage9(d, 3); Stage6(d); Stage3<W>(d, 5); break;
    case 14: CrvRunVoiceTriple<W>(d, 4); break;
    case 15: Stage8(d, 4); Stage5<W>(d, 5); Stage2(d, 6); break;
    case 16: Stage9(d, 4); Stage6(d); Stage3<W>(d, 6); break;
    case 17: Stage1(d, 0); Stage7(d, 5); Stage4<W>(d, 6); break;
    case 18: Stage8(d, 5); Stage5<W>(d, 6); Stage2(d, 7); break;
    case 19: Stage9(d, 5); Stage6(d); Stage3<W>(d, 7); break;
    case 20: Stage1(d, 1); Stage7(d, 6); Stage4<W>(d, 7); break;
    case 21: Stage8(d, 6); Stage5<W>(d, 7); Stage2(d, 0); break;
    case 22: Stage3a(d, 0); Stage9(d, 6); Stage6(d); Echo22<W>(d); break;
    case 23: Stage7(d, 7); Echo23<W>(d); break;
    case 24: Stage8(d, 7); Echo24<W>(d); break;
    case 25: Stage3b(d, 0); Stage9(d, 7); Echo25<W>(d); break;
    case 26: Echo26<W>(d); break;
    case 27: d.pmonLatch = d.regs[RegPMON] & 0xFE; Echo27<W>(d); break;
    case 28: Phase28Latches(d); break;
    case 29: Phase29(d); break;
    case 30: Phase30Globals(d); Stage3c<W>(d, 0); Echo30(d); break;
    default: Stage4<W>(d, 0); Stage1(d, 2); break;
    }
    // clang-format on
}

// The 32 phases of a sample in order: the same calls as 32 steps of
// RunPhase, with the phase known at compile time instead of dispatched.
template <Work W, int... Phase>
void RunWholeSample(SDSPState &d, std::integer_sequence<int, Phase...>)
{
    (RunPhase<W>(d, Phase), ...);
}

inline int32_t VoicePitch(const SDSPState &d, int v)
{
    return VoiceReg(d, v, RegPitchL) | (VoiceReg(d, v, RegPitchH) & 0x3F) << 8;
}

// Stage 4 of a silent voice v (1 to 7) at its place in the sample: the
// directory entry, header and byte its stages 2 and 3b would have latched,
// then the decoding. RAM changes within a sample only at the echo writes of
// phases 29 and 30, after these reads.
void DecodeSilentVoice(SDSPState &d, int v, int32_t entry)
{
    entry &= 0xFFFF;
    d.brrNextAddress = d.ram[(entry + 2) & 0xFFFF] | d.ram[(entry + 3) & 0xFFFF] << 8;
    Stage3b(d, v);
    DecodeNextSamples(d, Voice(d, v));
}

// The end of a sample run voice by voice (the voices 1 to 7 done): voice
// 0's stages from phase 17 on, with the echo and the globals in their phase
// order, and what stage 1 of voices 0 to 2 leaves. `dir` is the directory
// latch the sample began with.
template <Work W>
void FinishSampleByVoice(SDSPState &d, int32_t dir)
{
    d.dirEntryAddress = (dir + VoiceReg(d, 0, RegSRCN) * 4) & 0xFFFF;
    d.srcnLatch = VoiceReg(d, 1, RegSRCN);
    Stage2(d, 0);
    Stage3a(d, 0);
    Echo22<W>(d);
    Echo23<W>(d);
    Echo24<W>(d);
    Stage3b(d, 0);
    Echo25<W>(d);
    Echo26<W>(d);
    d.pmonLatch = d.regs[RegPMON] & 0xFE;
    Echo27<W>(d);
    Phase28Latches(d);
    Phase29(d);
    Phase30Globals(d);
    Stage3c<W>(d, 0);
    Echo30(d);
    Stage4<W>(d, 0);
    Stage1(d, 2);
}

// A whole sample (phase 0 to 31) while the voices stay silent. The stages
// of voices 1 to 7 then leave only their sample positions (and BRR decoding
// when due), ENDX with the loop bits, OUTX and ENVX at 0 (ENVX of voice 0
// with its value of the last sample) and the latches that the later stages
// overwrite anyway; so only those are done, with the latches set to what
// voice 0's stages (phases 17 to 31) leave. Voice 0, the echo and the
// globals keep their phase order. RunWholeSample<Work::Full> (and the
// stepped phases) are what this is tested against.
template <Work W>
void RunSilentSample(SDSPState &d)
{
    static_assert(!VoicesPlay(W));
    const int32_t dir = d.dirLatch * 256;  // the latch of phase 28 comes later
    int32_t endx = d.regs[RegENDX] | d.loopedBits;
    const uint8_t envx0 = d.voices[0].envxValue;
    for (int v = 1; v < 8; v++) {
        SDSPVoice &voice = d.voices[v];
        if (voice.samplePos >= 0x4000) [[unlikely]] {
            // Voices 1 and 2 take directory entries formed in the last sample.
            const int32_t entry = v == 1   ? d.dirEntryAddress
                                  : v == 2 ? dir + d.srcnLatch * 4
                                           : dir + VoiceReg(d, v, RegSRCN) * 4;
            d.loopedBits = 0;
            DecodeSilentVoice(d, v, entry);
            endx |= d.loopedBits;
        }
        StepSamplePosition(voice, VoicePitch(d, v));
        voice.envxValue = 0;
    }
    SetBothCopies(d, RegENDX, static_cast<uint8_t>(endx));
    d.endxLatch = static_cast<uint8_t>(endx);
    for (int v = 0; v < 8; v++) {
        SetBothCopies(d, v * 16 + RegOUTX, 0);
        SetBothCopies(d, v * 16 + RegENVX, v == 0 ? envx0 : 0);
    }
    d.outxLatch = 0;
    d.envxLatch = 0;
    d.voiceOutput = 0;
    FinishSampleByVoice<W>(d, dir);
}

// Voice v (1 to 7) stays silent through this sample: envelope 0 in
// release, no key-on on its way, and no pitch modulation (the voice before
// it may sound).
bool VoiceStaysSilent(const SDSPState &d, int v)
{
    const SDSPVoice &voice = d.voices[v];
    return voice.envelope == 0 && voice.keyOnDelay == 0 && voice.envelopeMode == EnvelopeRelease &&
           !((d.latchedKeyOn | d.pmonLatch) & voice.voiceBit);
}

// Stages 2 to 9 of a voice that stays silent: its position and BRR
// decoding, ENDX with its loop bit, its output 0 and OUTX and ENVX at 0.
[[gnu::always_inline]] inline void RunSilentVoice(SDSPState &d, int v, int32_t entry)
{
    SDSPVoice &voice = d.voices[v];
    d.loopedBits = 0;
    if (voice.samplePos >= 0x4000) [[unlikely]]
        DecodeSilentVoice(d, v, entry);
    StepSamplePosition(voice, VoicePitch(d, v));
    voice.envxValue = 0;
    d.voiceOutput = 0;
    d.endxLatch = static_cast<uint8_t>(d.regs[RegENDX] | d.loopedBits);
    SetBothCopies(d, RegENDX, d.endxLatch);
    d.outxLatch = 0;
    d.envxLatch = 0;
    SetBothCopies(d, v * 16 + RegOUTX, 0);
    SetBothCopies(d, v * 16 + RegENVX, 0);
}

// Stages 2 to 9 of voice v (1 to 7) in a row, from its directory entry.
template <Work W>
void RunVoiceStages(SDSPState &d, int v, int32_t entry)
{
    d.dirEntryAddress = entry & 0xFFFF;
    Stage2(d, v);
    Stage3<W>(d, v);
    Stage4<W>(d, v);
    Stage5<W>(d, v);
    Stage6(d);
    Stage7(d, v);
    Stage8(d, v);
    Stage9(d, v);
}

// A whole sample with voices playing, run voice by voice: each voice's
// stages 2 to 9 in a row rather than interleaved with its neighbours'. What
// they share is passed on in voice order as before: the latches (pitch, BRR
// bytes and next address, ADSR1), which a voice's own later stages read
// before the next voice sets them; its output, read by the next voice's
// pitch modulation; the sums, added to in the same voice order; and ENDX.
// The directory entry each stage 2 takes is formed directly. A voice that
// stays silent only has its position, decoding and registers done. Voice
// 0, whose stages span two samples, and the echo keep their phase order.
// Not while a key-on dump is armed: it copies registers mid-sample.
template <Work W>
[[gnu::noinline]] void RunSampleByVoice(SDSPState &d)
{
    static_assert(VoicesPlay(W));
    const int32_t dir = d.dirLatch * 256;  // the latch of phase 28 comes later
    const int32_t entry2 = dir + d.srcnLatch * 4;
    // Voice 0's stages 5 to 9 (phases 0 to 4), from the last sample.
    Stage5<W>(d, 0);
    Stage6(d);
    Stage7(d, 0);
    Stage8(d, 0);
    Stage9(d, 0);
    for (int v = 1; v < 8; v++) {
        // Voices 1 and 2 take directory entries formed in the last sample.
        const int32_t entry = v == 1 ? d.dirEntryAddress : v == 2 ? entry2 : dir + VoiceReg(d, v, RegSRCN) * 4;
        if (VoiceStaysSilent(d, v))
            RunSilentVoice(d, v, entry);
        else
            RunVoiceStages<W>(d, v, entry);
    }
    FinishSampleByVoice<W>(d, dir);
}

// No voice sounds, none is keyed on or about to be, and no output of one is
// still on its way to the sums: every voice stays silent (envelope 0 in
// release) until a register write, which comes only between runs.
bool SilentVoicesHold(const SDSPState &d)
{
    if (d.pendingKeyOn != 0 || d.latchedKeyOn != 0 || d.voiceOutput != 0)
        return false;
    for (const SDSPVoice &voice : d.voices)
        if (voice.envelope != 0 || voice.keyOnDelay != 0 || voice.envelopeMode != EnvelopeRelease)
            return false;
    return true;
}

// Every FIR tap is 0 and the FIR input holds nothing: it stays 0 until a
// register write.
bool ZeroFIRHolds(const SDSPState &d)
{
    for (int k = 0; k < 8; k++)
        if (d.regs[k * 16 + 0x0F] != 0)
            return false;
    return (d.echoInput[0] | d.echoInput[1]) == 0;
}

// With silent voices: the FIR is 0 and no sum holds anything, so the echo
// adds 0 and the output is 0 until a register write.
bool SilentEchoHolds(const SDSPState &d)
{
    return ZeroFIRHolds(d) && (d.mainSum[0] | d.mainSum[1] | d.echoSum[0] | d.echoSum[1]) == 0;
}

// `count` phases from `from` on, within one sample: the phases of RunPhase
// in order, each run in place when it lies in the range, with no dispatch.
template <Work W, int... Phase>
[[gnu::always_inline]] inline void RunPhaseRange(SDSPState &d, int from, int count,
                                                 std::integer_sequence<int, Phase...>)
{
    ((static_cast<unsigned>(Phase - from) < static_cast<unsigned>(count) ? RunPhase<W>(d, Phase) : void()), ...);
}

template <Work W>
[[gnu::noinline]] void RunPartOfSample(SDSPState &d, int from, int count)
{
    RunPhaseRange<W>(d, from, count, std::make_integer_sequence<int, 32>());
}

template <Work W>
void RunClocks(SDSPState &d, int32_t clocks)
{
    const int phase = d.clockPhase & 31;
    d.clockPhase = (phase + clocks) & 31;
    if (phase != 0) {
        const int32_t head = clocks < 32 - phase ? clocks : 32 - phase;
        RunPartOfSample<W>(d, phase, head);
        clocks -= head;
    }
    for (; clocks >= 32; clocks -= 32) {
        if constexpr (VoicesPlay(W)) {
            if (d.keyOnDumpArmed)
                RunWholeSample<W>(d, std::make_integer_sequence<int, 32>());
            else
                RunSampleByVoice<W>(d);
        } else
            RunSilentSample<W>(d);
    }
    if (clocks > 0)
        RunPartOfSample<W>(d, 0, clocks);
}

}  // namespace

void CrvRunSDSP(SDSPState &d, int32_t clocks)
{
    if (SDSPReadWatch.latchClocks > 0)
        SDSPReadWatch.latchClocks -= clocks;
    if (!SilentVoicesHold(d)) {
        if (ZeroFIRHolds(d))
            RunClocks<Work::ZeroFIR>(d, clocks);
        else
            RunClocks<Work::Full>(d, clocks);
    } else if (!SilentEchoHolds(d))
        RunClocks<Work::SilentVoices>(d, clocks);
    else
        RunClocks<Work::Silent>(d, clocks);
    CrvUpdateSDSPEchoWatch();
    CrvMarkSDSPReadWatchStale();
}

void CrvRunSDSPReference(SDSPState &d, int32_t clocks)
{
    int phase = d.clockPhase & 31;
    d.clockPhase = (phase + clocks) & 31;
    for (int32_t k = 0; k < clocks; k++) {
        RunPhase<Work::Full>(d, phase);
        phase = (phase + 1) & 31;
    }
    CrvUpdateSDSPEchoWatch();
    CrvMarkSDSPReadWatchStale();
}

// Until the next run or register write, the echo can only write frames of
// the buffer at the latched ESA or at the ESA register (the latch takes it
// at phase 29), at a position below the larger of the current and the
// register's size, or the frame whose address phase 22 already formed. The
// writes of phases 29 and 30 follow FLG as latched at phases 28 and 29: the
// latch still counts only when one of those writes comes next.
// While clocks are deferred, it is the watch a full catch-up would have left.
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
    // Deferred clocks (phases 0 to 26 of one sample) change none of this but
    // the frame address, at phase 22: the watch is the one they leave.
    int32_t echoAddress = d.echoAddress;
    const int32_t deferred = APUClock.dspClocksDeferred;
    if (deferred != 0 && d.clockPhase <= 22 && d.clockPhase + deferred > 22)
        echoAddress = (d.esaLatch * 256 + d.echoPosition) & 0xFFFF;
    const uint32_t frame = (static_cast<uint32_t>(echoAddress) - base) & 0xFFFF;
    if (d.regs[RegESA] != (d.esaLatch & 0xFF) || d.echoPosition < 0 || frame + 4 > size || size > 0x10000)
        size = 0x10000;  // rare and short-lived: watch all of RAM
    APUClock.echoWatchBase = static_cast<uint16_t>(base);
    APUClock.echoWatchSize = size;
}
