// S-DSP voice arithmetic: BRR decoding, the five interpolation methods and
// the ADSR/GAIN envelope step.
#include "apu/sdsp_internal.h"
#include "bridge/core_settings.h"

void CrvDecodeBRRSamples(SDSPState &d, SDSPVoice &v)
{
    const uint8_t *ram = d.ram;
    uint8_t bytes[2] = {static_cast<uint8_t>(d.brrByte), ram[(v.blockAddress + v.blockOffset + 1) & 0xFFFF]};
    int32_t p = v.brrWritePos;
    v.brrWritePos = p == 8 ? 0 : p + 4;
    int shift = d.brrHeader >> 4;
    int filter = (d.brrHeader >> 2) & 3;
    for (int k = 0; k < 4; k++) {
        int i = p + k;
        int nibble = bytes[k >> 1];
        nibble = (k & 1) ? nibble & 15 : nibble >> 4;
        nibble = (nibble ^ 8) - 8;
        int32_t s = shift >= 13 ? (nibble < 0 ? -2048 : 0) : (nibble << shift) >> 1;
        int32_t older = v.brrSamples[i + 11];
        int32_t oldest = v.brrSamples[i + 10] >> 1;
        switch (filter) {
        case 1: s += (older >> 1) + ((-older) >> 5); break;
        case 2: s += older - oldest + (oldest >> 4) + ((older * -3) >> 6); break;
        case 3: s += older - oldest + ((older * -13) >> 7) + ((oldest * 3) >> 4); break;
        default: break;
        }
        // Stored doubled in 16 bits: a clamped value above 16383 wraps.
        s = static_cast<int16_t>(CrvClamp16(s) * 2);
        v.brrSamples[i] = s;
        v.brrSamples[i + 12] = s;
    }
}

int32_t CrvInterpolateVoice(const SDSPVoice &v)
{
    const int32_t *in = v.brrSamples + (v.samplePos >> 12) + v.brrWritePos;
    int o = (v.samplePos >> 4) & 0xFF;
    switch (CoreSettings.InterpolationMethod) {
    case 0: return in[0] & ~1;
    case 1: {
        int32_t f = v.samplePos & 0xFFF;
        return CrvClamp16(((0x1000 - f) * in[0] + f * in[1]) >> 12);
    }
    case 3: {
        const int16_t *c = CrvSDSPCubicTable;
        return CrvClamp16((c[o] * in[0] + c[257 + o] * in[1] + c[513 - o] * in[2] + c[256 - o] * in[3]) >> 11);
    }
    case 4: {
        const int16_t *s = CrvSDSPSincTable[o];
        int32_t sum = 0;
        for (int k = 0; k < 8; k++)
            sum += s[k] * in[k];
        return CrvClamp16(sum >> 14);
    }
    default: {
        const int16_t *g = CrvSDSPGaussTable;
        int32_t t = ((g[255 - o] * in[0]) >> 11) + ((g[511 - o] * in[1]) >> 11) + ((g[256 + o] * in[2]) >> 11);
        t = static_cast<int16_t>(t);
        return CrvClamp16(t + ((g[o] * in[3]) >> 11)) & ~1;
    }
    }
}

void CrvStepEnvelope(SDSPState &d, SDSPVoice &v)
{
    int32_t env = v.envelope;
    if (v.envelopeMode == EnvelopeRelease) {
        CrvStepReleaseEnvelope(v);
        return;
    }
    const uint8_t *regs = d.regs + v.voiceRegs;
    int32_t rate;
    int32_t ref;
    if (d.adsr1Latch & 0x80) {
        ref = regs[RegADSR2];
        if (v.envelopeMode >= EnvelopeDecay) {
            env--;
            env -= env >> 8;
            rate = v.envelopeMode == EnvelopeDecay ? ((d.adsr1Latch >> 3) & 0x0E) + 16 : ref & 0x1F;
        } else {
            rate = (d.adsr1Latch & 0x0F) * 2 + 1;
            env += rate < 31 ? 0x20 : 0x400;
        }
    } else {
        ref = regs[RegGain];
        if (!(ref & 0x80)) {
            env = ref * 16;
            rate = 31;
        } else {
            rate = ref & 0x1F;
            switch (ref >> 5) {
            case 4: env -= 0x20; break;
            case 5:
                env--;
                env -= env >> 8;
                break;
            case 6: env += 0x20; break;
            default: env += static_cast<uint32_t>(v.envelopeRaw) < 0x600 ? 0x20 : 8; break;
            }
        }
    }
    if (v.envelopeMode == EnvelopeDecay && (env >> 8) == (ref >> 5))
        v.envelopeMode = EnvelopeSustain;
    v.envelopeRaw = env;
    if (static_cast<uint32_t>(env) > 0x7FF) {
        env = env < 0 ? 0 : 0x7FF;
        if (v.envelopeMode == EnvelopeAttack)
            v.envelopeMode = EnvelopeDecay;
    }
    if (CrvSDSPRateFires(d, rate))
        v.envelope = env;
}
