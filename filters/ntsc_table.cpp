// The NTSC kernel table: for every quantised colour, burst phase and output
// alignment, what one input pixel adds to 14 consecutive output pixels, as
// packed words the blits sum without any floating point.
#include <cmath>

#include "ntsc.h"

// decodeRotation, chromaGain, levelScale, levelOffset, lumaRolloff, levelCurve,
// lumaBandwidth, crossLuminance, crossColour, chromaSpread, blendPhases,
// decodingCoefficients
const NTSCSetup ntscCompositePreset = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, nullptr};
const NTSCSetup ntscSVideoPreset = {0, 0, 0, 0, 0.2, 0, 0.2, -1, -1, 0, 1, nullptr};
const NTSCSetup ntscRgbPreset = {0, 0, 0, 0, 0.2, 0, 0.7, -1, -1, -1, 1, nullptr};

namespace {

// The library functions in double, rounded back: the table is built in single
// precision so that every build gives the same words.
inline float fcos(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
inline float fsin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
inline float fexp(float x) { return static_cast<float>(std::exp(static_cast<double>(x))); }
inline float fpow(float x, float y)
{
    return static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(y)));
}

// Channel value 256 is black and 384 full intensity.
inline uint32_t pack(int r, int g, int b)
{
    return (static_cast<uint32_t>(r) << 21) | (static_cast<uint32_t>(g) << 11) | (static_cast<uint32_t>(b) << 1);
}
constexpr uint32_t bias = 0x20080200;  // pack(256, 256, 256)

constexpr int kernelTaps = 33;
constexpr int rescaledKernels = 7;
constexpr int kernelPairLength = 2 * kernelTaps;  // chroma taps, then luma taps

// How an input pixel meets the output grid: the sign of the subcarrier, the
// weights of its four chroma samples and where its 14 words start in the
// rescaled kernels.
struct Alignment {
    float sign;
    float weight[4];
    int start;
};
constexpr Alignment alignments[3] = {
    {1.0f, {1.0f, 1.0f, 0.6667f, 0.0f}, 353},
    {-1.0f, {0.3333f, 1.0f, 1.0f, 0.3333f}, 22},
    {1.0f, {0.0f, 0.6667f, 1.0f, 1.0f}, 154},
};

void buildLumaKernel(const NTSCSetup &setup, float *taps)
{
    const float rolloff = 1.0f + 0.032f * static_cast<float>(setup.lumaRolloff);
    const double rolloffPower = std::pow(static_cast<double>(rolloff), 32.0);
    const float power = static_cast<float>(rolloffPower);
    const float bandwidth = 1.0f + static_cast<float>(setup.lumaBandwidth);
    const float step = (bandwidth * bandwidth + 1.0f) * 0.019634955f;
    // Near a roll-off of 1 the centre tap is 0/0; it keeps its limit instead.
    const bool keepCentre = rolloffPower >= 0.981 && rolloffPower <= 1.056;
    for (int t = -16; t <= 16; t++) {
        float tap = 32.0f;
        if (t != 0 || !keepCentre) {
            const float angle = static_cast<float>(t) * step;
            const float c1 = rolloff * fcos(angle);
            const float numerator = (1.0f - c1) - power * fcos(32.0f * angle) + rolloff * power * fcos(31.0f * angle);
            const float denominator = (1.0f - c1) - c1 + rolloff * rolloff;
            tap = numerator / denominator - 0.5f;
        }
        taps[t + 16] = tap;
    }
    float sum = 0.0f;
    for (int i = 0; i < kernelTaps; i++) {
        const float x = static_cast<float>(i) * 0.19634955f;
        taps[i] *= 0.42f - 0.5f * fcos(x) + 0.08f * fcos(2.0f * x);
        sum += taps[i];
    }
    const float scale = 1.0f / sum;
    for (int i = 0; i < kernelTaps; i++)
        taps[i] *= scale;
}

void buildChromaKernel(const NTSCSetup &setup, float *taps)
{
    float spread = static_cast<float>(setup.chromaSpread);
    if (setup.chromaSpread < 0) {
        spread *= spread;
        spread *= spread;
        spread *= spread;
        spread *= -46.153847f;
    }
    const float c = 0.0203125f * spread - 0.03125f;
    for (int t = -16; t <= 16; t++)
        taps[t + 16] = fexp(static_cast<float>(t * t) * c);
    // Even and odd taps each sum to one.
    for (int parity = 0; parity < 2; parity++) {
        float sum = 0.0f;
        for (int i = parity; i < kernelTaps; i += 2)
            sum += taps[i];
        const float scale = 1.0f / sum;
        for (int i = parity; i < kernelTaps; i += 2)
            taps[i] *= scale;
    }
}

// Seven copies of the two kernels, each shifted by a further eighth of a tap,
// so that 14 words can sample them on the output grid.
void buildRescaledKernels(const float *kernels, float *rescaled)
{
    for (int n = 0; n < rescaledKernels; n++) {
        const float weight = 0.875f - 0.125f * static_cast<float>(n);
        float carry = 0.0f;
        for (int j = 0; j < kernelPairLength; j++) {
            const float v = kernels[j];
            rescaled[kernelPairLength * n + j] = v * weight + carry;
            carry = v - v * weight;
        }
    }
}

inline uint32_t average(uint32_t x, uint32_t y)
{
    // Making each channel's sum even first keeps the halving inside it.
    return (x + y - ((x ^ y) & 0x200802u)) >> 1;
}

}  // namespace

void buildNtscTable(uint32_t *table, const NTSCSetup *setupOrNull)
{
    const NTSCSetup &setup = setupOrNull ? *setupOrNull : ntscCompositePreset;

    const float levelScale = 128.0f + 64.0f * static_cast<float>(setup.levelScale);
    const float levelOffset = 256.5f + 64.0f * static_cast<float>(setup.levelOffset);
    const float crossLuminance = static_cast<float>(setup.crossLuminance);
    const float lumaFromChroma = setup.crossLuminance > 0 ? 1.0f + crossLuminance * 0.5f : 1.0f + crossLuminance;
    const float chromaFromLuma = 1.0f + static_cast<float>(setup.crossColour);

    float kernels[kernelPairLength];
    buildChromaKernel(setup, kernels);
    buildLumaKernel(setup, kernels + kernelTaps);
    float rescaled[rescaledKernels * kernelPairLength];
    buildRescaledKernels(kernels, rescaled);

    float levels[32];
    const float curve = 1.1333f - 0.5f * static_cast<float>(setup.levelCurve);
    for (int i = 0; i < 32; i++)
        levels[i] = fpow(static_cast<float>(i) * 0.032258064f, curve) * levelScale + levelOffset;

    static const float defaultMatrix[6] = {0.956f, 0.621f, -0.272f, -0.647f, -1.105f, 1.702f};
    const float *base = setup.decodingCoefficients ? setup.decodingCoefficients : defaultMatrix;
    float angle = static_cast<float>(setup.decodeRotation) * 3.14159274f;
    if (setup.decodingCoefficients)
        angle += 0.261799f;
    const float gain = 1.0f + static_cast<float>(setup.chromaGain);
    float cs = fcos(angle) * gain;
    float sn = fsin(angle) * gain;
    float matrix[3][6];
    for (int phase = 0; phase < 3; phase++) {
        for (int k = 0; k < 3; k++) {
            matrix[phase][2 * k] = base[2 * k] * cs - base[2 * k + 1] * sn;
            matrix[phase][2 * k + 1] = base[2 * k] * sn + base[2 * k + 1] * cs;
        }
        const float nextCs = -0.5f * cs + 0.866025f * sn;
        const float nextSn = -0.866025f * cs - 0.5f * sn;
        cs = nextCs;
        sn = nextSn;
    }

    // Without any cross-talk the phases carry the same picture.
    const bool blend = setup.blendPhases != 0 || (setup.crossLuminance <= -1 && setup.crossColour <= -1);

    for (int e = 0; e < ntscTableEntries; e++) {
        uint32_t *w = table + ntscEntryWords * e;
        const float r = levels[(e >> 8) & 0x1E];
        const float g = levels[(e >> 4) & 0x1F];
        const float b = levels[(e << 1) & 0x1E];
        const float luma = 0.299f * r + 0.587f * g + 0.114f * b;
        const float i0 = 0.596f * r - 0.275f * g - 0.321f * b;
        const float q0 = 0.212f * r - 0.523f * g + 0.311f * b;
        const float y = luma - 256.5f;

        float ib = i0, qb = q0;
        for (int phase = 0; phase < 3; phase++) {
            const float *m = matrix[phase];
            for (int a = 0; a < 3; a++) {
                const Alignment &align = alignments[a];
                const float u = y * chromaFromLuma * align.sign;
                const float v = lumaFromChroma * align.sign;
                const float c0 = (ib + u) * align.weight[0];
                const float c1 = (qb + u) * align.weight[1];
                const float c2 = (ib - u) * align.weight[2];
                const float c3 = (qb - u) * align.weight[3];
                const float d0 = (y + ib * v) * align.weight[0];
                const float d1 = (y + qb * v) * align.weight[1];
                const float d2 = (y - ib * v) * align.weight[2];
                const float d3 = (y - qb * v) * align.weight[3];
                int p = align.start;
                for (int k = 0; k < 14; k++) {
                    const float *kp = rescaled + p;
                    const float iw = kp[0] * c0 + kp[2] * c2;
                    const float qw = kp[1] * c1 + kp[3] * c3;
                    const float yw = kp[33] * d0 + kp[34] * d1 + kp[35] * d2 + kp[36] * d3 + 256.5f;
                    // On to the next rescaled kernel, one tap back; from the
                    // last back to the first, two taps back.
                    p = p < 396 ? p + 65 : p - 398;
                    const int rw = static_cast<int>(yw + m[0] * iw + m[1] * qw);
                    const int gw = static_cast<int>(yw + m[2] * iw + m[3] * qw);
                    const int bw = static_cast<int>(yw + m[4] * iw + m[5] * qw);
                    w[42 * phase + 14 * a + k] = pack(rw, gw, bw) - bias;
                }
            }
            const float nextI = -0.5f * ib + 0.866025f * qb;
            const float nextQ = -0.866025f * ib - 0.5f * qb;
            ib = nextI;
            qb = nextQ;
        }

        if (blend) {
            for (int j = 0; j < 42; j++) {
                const uint32_t p0 = w[j] + bias, p1 = w[42 + j] + bias, p2 = w[84 + j] + bias;
                w[j] = average(p0, p1) - bias;
                w[42 + j] = average(p1, p2) - bias;
                w[84 + j] = average(p2, p0) - bias;
            }
        }

        // Spread the rounding error of every output pixel over its words, so
        // that an area of one colour sums exactly to that colour.
        const float *m0 = matrix[0];
        const uint32_t target =
            pack(static_cast<int>(luma + m0[0] * i0 + m0[1] * q0), static_cast<int>(luma + m0[2] * i0 + m0[3] * q0),
                 static_cast<int>(luma + m0[4] * i0 + m0[5] * q0));
        for (int phase = 0; phase < 3; phase++) {
            uint32_t *pw = w + 42 * phase;
            for (int i = 0; i < 7; i++) {
                const uint32_t err = target - pw[i] - pw[i + 7] - pw[i + 19] - pw[i + 31] - pw[(i + 12) % 14 + 14] -
                                     pw[(i + 10) % 14 + 28];
                const uint32_t q = (((err + 0x401004u) >> 2) & 0x0FE3F8FEu) - 0x08020080u;
                pw[i + 31] += q;
                pw[i + 19] += q;
                pw[i + 7] += q;
                pw[i] += err - 3 * q;
            }
        }
    }
}
