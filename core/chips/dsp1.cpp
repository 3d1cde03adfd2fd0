// DSP-1: the fixed-point math coprocessor of ground-plane projection,
// object projection, attitude matrices and trigonometry. Commands arrive
// byte by byte through the data register; results are read back the same way.
#include <algorithm>
#include <bit>
#include <initializer_list>

#include "chips/chip_hooks.h"
#include "chips/dsp.h"
#include "chips/dsp1_internal.h"

// The chip's whole state: parameter and output buffers with their counters, each command's inputs
// and results, and the projection set up by Op02 that Op0A, Op06 and Op0E read afterwards.
DSP1State DSP1;

namespace {

// Keeps only the low 16 bits, wrapping modulo 2^16, so 0x18000 becomes -32768; every 16-bit result
// below passes through it.
int16_t S16(int64_t v) { return static_cast<int16_t>(v); }

// (a·b) >> 15 as a 16-bit value.
int16_t Mul15(int32_t a, int32_t b) { return S16((int64_t(a) * b) >> 15); }

// Counts from bit 31, so a 16-bit value has at least 16 leading zeros; callers subtract 17 to get
// the left shift that brings the top bit to bit 14, e.g. 0x0100 has 23 and needs a shift of 6.
int32_t LeadingZeros(uint32_t v) { return std::countl_zero(v); }

// The index is masked to 10 bits, so any computed index, even a negative one, reads one of the
// 1,024 words: Rom(-1) reads word 1023.
int32_t Rom(int32_t i) { return DSP1DataROM[i & 0x3FF]; }

}  // namespace

// The angle is a 16-bit fraction of a turn, 32768 being half a turn. The high byte picks a coarse
// entry and the low byte a fine one, combined as sin A + cos A · sin B; coarse entry i + 64 lies a
// quarter turn ahead, so it is the cosine of entry i.
int16_t DSP1Sin(int16_t a)
{
    // -32768 cannot be negated in 16 bits, and half a turn has sine 0.
    if (a == -32768)
        return 0;
    // Negative angles go through sin(-a) = -sin(a), so the tables are only indexed with i in
    // 0..127 and i + 64 up to 191.
    if (a < 0)
        return S16(-DSP1Sin(S16(-a)));
    int32_t i = a >> 8, f = a & 0xFF;
    int32_t s = DSP1SineTable[i] + ((DSP1SineTable[i + 64] * DSP1FineSineTable[f]) >> 15);
    // Near the peak the sum can pass the largest 16-bit value, so it is limited to 0x7FFF.
    return S16(std::min(s, 0x7FFF));
}

// Cosine is even, so the magnitude of the angle is used, with cos(A + B) taken as cos A − sin A ·
// sin B from the same two tables.
int16_t DSP1Cos(int16_t a)
{
    // Half a turn returns exactly -1.0.
    if (a == -32768)
        return -32768;
    int32_t b = a < 0 ? -a : a;
    int32_t i = b >> 8, f = b & 0xFF;
    int32_t c = DSP1SineTable[i + 64] - ((DSP1SineTable[i] * DSP1FineSineTable[f]) >> 15);
    // A sum below the 16-bit range is pinned at -32767.
    if (c < -32768)
        c = -32767;
    return S16(c);
}

// Shifts m left until its first bit differing from the sign sits at bit 14, and returns the
// shifted value with the shift count. Rom(33 + s) is 2^(s − 1) for s in 1..14, so the doubled
// product is m·2^s: 0x0100 gives {0x4000, 6} and -2 gives {-32768, 14}.
DSP1Pair DSP1Normalize(int16_t m)
{
    // 0 and -1 have no such bit: they come back as 0 and -32768 with the largest shift, 15.
    if (m == 0 || m == -1)
        return {S16(m * 0x8000), 15};
    // Folding by the sign makes the leading ones of a negative value count as zeros, so one count
    // serves both signs.
    int32_t x = m ^ (m >> 15);
    int32_t s = LeadingZeros(static_cast<uint32_t>(x)) - 17;
    // Already normalized; word 33 is zero, so the general formula would give 0 here.
    if (s == 0)
        return {m, 0};
    return {S16(int32_t(m) * Rom(33 + s) * 2), S16(s)};
}

// Normalizes a 32-bit value seen as a 16-bit high part n = p >> 15 and 15 low bits. Up to a shift
// of 14, n is shifted and the top of the low part, scaled by the ROM word at 64 − s, fills the
// vacated bits; for s = 1 that word is 2, bringing in the top low bit.
DSP1Pair DSP1NormalizeDouble(int32_t p)
{
    int16_t n = S16(p >> 15);
    int32_t lo = p & 0x7FFF;
    int32_t s = DSP1Normalize(n).e;
    if (s == 0)
        return {n, 0};
    if (s <= 14)
        return {S16(int32_t(n) * Rom(33 + s) * 2 + ((lo * Rom(64 - s)) >> 15)), S16(s)};
    // When n is all sign bits the search goes on in the low bits, inverted for negative values so
    // leading ones count as zeros. t is below 2^15, so s2 is at least 15, and it is 30 when t is
    // zero.
    int32_t t = n < 0 ? (lo ^ 0x7FFF) : lo;
    int32_t s2 = t == 0 ? 30 : LeadingZeros(static_cast<uint32_t>(t)) - 2;
    // The low part already starts at bit 14, so it only needs n's sign above it.
    if (s2 == 15)
        return {S16(int32_t(n) * 0x8000 + lo), 15};
    // Rom(18 + s2)·2 is 2^(s2 − 15) for s2 in 16..30, so the low 16 bits of the product hold the
    // normalized value: p = 1 gives t = 1, s2 = 29 and {0x4000, 29}.
    return {S16(int64_t(p) * Rom(18 + s2) * 2), S16(s2)};
}

// Returns the reciprocal of c·2^e as coefficient and exponent. c is normalized by s into n in
// 0x4000..0x7FFF; the coefficient approximates 1/(2n) in Q15 and the exponent 1 − (e − s) restores
// the scale: c = 0x6000, e = 0 gives about 21845 and 1, i.e. 0.667·2 = 1/0.75.
DSP1Pair DSP1Inverse(int16_t c, int16_t e)
{
    // Zero has no reciprocal: the largest coefficient comes back with a fixed exponent.
    if (c == 0)
        return {0x7FFF, 0x002F};
    // The sign is applied together with the doubling of the last Newton step.
    int32_t sign = c < 0 ? -2 : 2;
    // -32768 cannot be negated, so its magnitude is taken as 32767.
    int32_t u = c == -32768 ? 32767 : (c < 0 ? -c : c);
    int32_t s = LeadingZeros(static_cast<uint32_t>(u)) - 17;
    int32_t n = u << s;
    // A power of two has an exact reciprocal and skips the iteration: c = 0x4000, e = 0 gives
    // {0x7FFF, 1}; a negative one returns -0.5 with the exponent one higher.
    if (n == 0x4000) {
        if (c > 0)
            return {0x7FFF, S16(1 - (e - s))};
        return {-16384, S16(2 - (e - s))};
    }
    // Seed from words 101..228, which hold 32768·128/(128 + k) for k the seven bits of n below bit
    // 14; n = 0x6000 gives k = 64 and the seed 21845.
    int32_t i0 = Rom(101 + ((n - 0x4000) >> 7));
    // Each Newton step x·(2 − n·x) is computed as x − n·x², half of the next estimate, and the
    // doubling (j here, then the sign factor) restores it.
    int32_t i1 = S16(i0 + ((-((n * i0 >> 15) * i0)) >> 15));
    int32_t j = S16(2 * i1);
    return {S16(sign * (j + ((-((n * j >> 15) * j)) >> 15))), S16(1 - (e - s))};
}

// Multiplies c by 2^e. For e from -15 to -1, Rom(49 + e) is 2^(15 + e), so the product shifted by
// 15 is c·2^e: c = 0x4000, e = -3 gives 0x0800.
int16_t DSP1Denormalize(int16_t c, int32_t e)
{
    // A positive exponent would overflow, so the result saturates by sign, to -32767 rather than
    // -32768 on the negative side.
    if (e > 0)
        return c > 0 ? 0x7FFF : (c < 0 ? -32767 : 0);
    if (e == 0)
        return c;
    if (e < -49)  // the zero words below 2^-15 continue downwards
        return 0;
    return S16((Rom(49 + e) * c) >> 15);
}

namespace {

// Short name for the global state, used by every command below.
DSP1State &D = DSP1;

// Parameter word i is built from bytes 2i (low) and 2i + 1 (high), in the order they were written.
int16_t Param(int i) { return S16(D.parameters[2 * i] | (D.parameters[2 * i + 1] << 8)); }

// Writes each word low byte first and sets out_count to the byte count; reads start from
// out_index, which CrvWriteDSP1 sets to 0 before running a command.
void Results(std::initializer_list<int16_t> words)
{
    uint32_t i = 0;
    for (int16_t w : words) {
        D.output[i++] = static_cast<uint8_t>(w);
        D.output[i++] = static_cast<uint8_t>(static_cast<uint16_t>(w) >> 8);
    }
    D.out_count = i;
}

// Denormalize(Normalize(v)) with the shift taken off exponent e.
int16_t Scaled(int16_t v, int32_t e)
{
    DSP1Pair n = DSP1Normalize(v);
    return DSP1Denormalize(n.c, e - n.e);
}

// Q15 product: 0x4000 · 0x4000 gives 0x2000, a half times a half.
void Op00()
{
    D.Op00Multiplicand = Param(0);
    D.Op00Multiplier = Param(1);
    D.Op00Result = Mul15(D.Op00Multiplicand, D.Op00Multiplier);
    Results({D.Op00Result});
}

// The same product as Op00 plus one, so 0x7FFF plus one wraps to -32768.
void Op20()
{
    D.Op20Multiplicand = Param(0);
    D.Op20Multiplier = Param(1);
    D.Op20Result = S16(Mul15(D.Op20Multiplicand, D.Op20Multiplier) + 1);
    Results({D.Op20Result});
}

// The results are also kept in the state fields.
void Op10()
{
    D.Op10Coefficient = Param(0);
    D.Op10Exponent = Param(1);
    DSP1Pair r = DSP1Inverse(D.Op10Coefficient, D.Op10Exponent);
    D.Op10CoefficientR = r.c;
    D.Op10ExponentR = r.e;
    Results({r.c, r.e});
}

// Radius times sine and cosine of the angle, each as a separate Q15 product.
void Op04()
{
    D.Op04Angle = Param(0);
    D.Op04Radius = Param(1);
    D.Op04Sin = Mul15(DSP1Sin(D.Op04Angle), D.Op04Radius);
    D.Op04Cos = Mul15(DSP1Cos(D.Op04Angle), D.Op04Radius);
    Results({D.Op04Sin, D.Op04Cos});
}

// Rotates (X1, Y1) by angle A: X2 = X1·cos + Y1·sin and Y2 = Y1·cos − X1·sin, each term truncated
// on its own.
void Op0C()
{
    D.Op0CA = Param(0);
    D.Op0CX1 = Param(1);
    D.Op0CY1 = Param(2);
    int16_t s = DSP1Sin(D.Op0CA), c = DSP1Cos(D.Op0CA);
    D.Op0CX2 = S16(Mul15(D.Op0CY1, s) + Mul15(D.Op0CX1, c));
    D.Op0CY2 = S16(Mul15(D.Op0CY1, c) - Mul15(D.Op0CX1, s));
    Results({D.Op0CX2, D.Op0CY2});
}

// Sets up the ground-plane projection from seven parameter words. It leaves in the state the sines
// and cosines of both angles, the normal N, the point G, the normalized LES and eye height, two
// secants, the centre and the vertical offset; Op0A, Op06 and Op0E read those, so Op02 has to run
// before them.
void Op02()
{
    D.Op02FX = Param(0);
    D.Op02FY = Param(1);
    D.Op02FZ = Param(2);
    D.Op02LFE = Param(3);
    D.Op02LES = Param(4);
    D.Op02AAS = Param(5);
    D.Op02AZS = Param(6);
    const int16_t les = D.Op02LES, lfe = D.Op02LFE, azs = D.Op02AZS;

    D.SinAas = DSP1Sin(D.Op02AAS);
    D.CosAas = DSP1Cos(D.Op02AAS);
    D.SinAzs = DSP1Sin(azs);
    D.CosAzs = DSP1Cos(azs);
    // N is (−sin Z·sin A, sin Z·cos A, cos Z), each component truncated; Nz goes through a product
    // with 0x7FFF.
    D.Nx = S16((-(int32_t(D.SinAzs) * D.SinAas)) >> 15);
    D.Ny = Mul15(D.SinAzs, D.CosAas);
    D.Nz = Mul15(D.CosAzs, 0x7FFF);

    // The eye point is F + N·LFE, and G lies LES back from it along N: G = E − N·LES.
    int16_t xe = S16(D.Op02FX + Mul15(D.Nx, lfe));
    int16_t ye = S16(D.Op02FY + Mul15(D.Ny, lfe));
    int16_t ze = S16(D.Op02FZ + Mul15(lfe, D.Nz));
    D.Gx = S16(xe - Mul15(D.Nx, les));
    D.Gy = S16(ye - Mul15(D.Ny, les));
    D.Gz = S16(ze - Mul15(D.Nz, les));

    // Exponents are stored negated, so later code adds VPlane_E and E_Les directly.
    DSP1Pair n = DSP1Normalize(les);
    D.C_Les = n.c;
    D.E_Les = S16(-n.e);
    D.G_Les = les;

    n = DSP1Normalize(ze);
    D.VPlane_C = n.c;
    D.VPlane_E = S16(-n.e);
    // The table has 16 entries, one for each possible normalize shift of the eye height (0..15),
    // giving the limit of AZS at that height.
    const int32_t m = DSP1MaxAZS[n.e];

    // The vertical angle is held inside the range the plane can show.
    int32_t clamped = azs > m ? m : (azs <= -m ? 1 - m : azs);
    // Only a clamped angle needs a new sine.
    D.SinAZS = clamped == azs ? D.SinAzs : DSP1Sin(S16(clamped));
    D.CosAZS = DSP1Cos(S16(clamped));
    // Secant of the clamped angle as coefficient and exponent.
    n = DSP1Inverse(D.CosAZS, 0);
    D.SecAZS_C1 = n.c;
    D.SecAZS_E1 = n.e;

    // t = sin AZS · ze / cos AZS, denormalized to a plain value; the centre is the eye point moved
    // by t along (sin A, −cos A).
    DSP1Pair k = DSP1Normalize(Mul15(D.VPlane_C, D.SecAZS_C1));
    int16_t t = Mul15(D.SinAZS, DSP1Denormalize(k.c, D.VPlane_E - k.e + D.SecAZS_E1));
    D.CentreX = S16(xe + Mul15(D.SinAas, t));
    D.CentreY = S16(ye - Mul15(D.CosAas, t));

    int16_t vof = 0;
    // Past the limit the excess d feeds a fixed polynomial that yields a vertical offset
    // proportional to LES and scales CosAZS up; -32768 is first raised to -32767, and the masks
    // keep the sums as 16-bit unsigned values.
    if (azs >= m || azs <= -m) {
        int32_t h = azs >= 0 ? m : -m;
        int16_t d = S16(std::max<int32_t>(azs, -32767) - h);
        int16_t x = d >= 0 ? S16(~(4 * (d - 1))) : S16(~(4 * d));
        int32_t t1 = (x * 0x2958) >> 16;
        int32_t t2 = (((t1 * x) >> 15) + 0x6488) & 0xFFFF;
        int32_t t3 = (t2 * x) >> 15;
        vof = S16(-((int64_t(t3) * les) >> 15));
        int16_t x2 = Mul15(x, x);
        int32_t t4 = (((x2 * 0x0A26) >> 15) + 0x277A) & 0xFFFF;
        int32_t t5 = (t4 * x2) >> 15;
        D.CosAZS = S16(D.CosAZS + ((int64_t(D.CosAZS) * t5) >> 15));
    }
    // Uses CosAZS as possibly scaled above.
    D.VOffset = Mul15(D.CosAZS, les);

    // VVA = −VOffset / sin AZS, formed from an inverse and a normalized product with the exponents
    // summed.
    DSP1Pair ci = DSP1Inverse(D.SinAZS, 0);
    DSP1Pair v = DSP1Normalize(D.VOffset);
    DSP1Pair kk = DSP1Normalize(Mul15(ci.c, v.c));
    int32_t e = ci.e - (v.e + kk.e);
    int16_t kc = kk.c;
    // -32768 cannot be negated; -16384 with the exponent one higher has the same value.
    if (kc == -32768) {
        kc = -16384;
        e += 1;
    }
    int16_t vva = DSP1Denormalize(S16(-kc), e);

    // A second secant from the scaled CosAZS, used by RasterLine; Op0E uses the first.
    n = DSP1Inverse(D.CosAZS, 0);
    D.SecAZS_C2 = n.c;
    D.SecAZS_E2 = n.e;

    D.Op02VOF = vof;
    D.Op02VVA = vva;
    D.Op02CX = D.CentreX;
    D.Op02CY = D.CentreY;
    Results({vof, vva, D.CentreX, D.CentreY});
}

// One screen line of the ground plane at line VS.
void RasterLine()
{
    int16_t vs = D.Op0AVS;
    // The divisor is sin Azs·VS + VOffset; the eye height times its inverse gives p, A and C are p
    // times cos A and sin A, and B and D use p times the second secant.
    DSP1Pair inv = DSP1Inverse(S16(Mul15(D.SinAzs, vs) + D.VOffset), 7);
    int32_t e = inv.e + D.VPlane_E;
    int16_t c2 = Mul15(D.VPlane_C, inv.c);
    int16_t p = Scaled(c2, e);
    D.Op0AA = Mul15(D.CosAas, p);
    D.Op0AC = Mul15(p, D.SinAas);
    int16_t q = Scaled(Mul15(D.SecAZS_C2, c2), e + D.SecAZS_E2);
    D.Op0AB = S16((-(int32_t(D.SinAas) * q)) >> 15);
    D.Op0AD = Mul15(D.CosAas, q);
    // VS moves on, so each further call gives the next line; CrvReadDSP1 calls it when a line's
    // bytes are used up.
    D.Op0AVS = S16(vs + 1);
    Results({D.Op0AA, D.Op0AB, D.Op0AC, D.Op0AD});
}

// Only the first line needs a command; the rest stream through CrvReadDSP1.
void Op0A()
{
    D.Op0AVS = Param(0);
    RasterLine();
}

// Projects point P: each axis of P − G is normalized at 32 bits, the three are brought to a common
// exponent, their depth along N gives a factor k = LES / depth, and H, V and M are scaled by k.
void Op06()
{
    D.Op06X = Param(0);
    D.Op06Y = Param(1);
    D.Op06Z = Param(2);
    const int16_t p[3] = {D.Op06X, D.Op06Y, D.Op06Z};
    const int16_t g[3] = {D.Gx, D.Gy, D.Gz};
    DSP1Pair n[3];
    for (int k = 0; k < 3; k++)
        n[k] = DSP1NormalizeDouble(int32_t(p[k]) - g[k]);
    // m is the smallest shift minus one, so the largest component keeps the most bits.
    int32_t m = std::min({n[0].e - 1, n[1].e - 1, n[2].e - 1});
    int16_t v[3];
    for (int k = 0; k < 3; k++)
        v[k] = S16((Rom(49 + (n[k].e - 1 - m)) * (n[k].c >> 1)) >> 15);

    int16_t s = S16(Mul15(D.Nx, v[0]) + Mul15(D.Ny, v[1]) + Mul15(D.Nz, v[2]));
    // −s is moved to the 32-bit scale, left by 16 − m or right by m − 16; shifting as unsigned
    // gives a defined wrap for negative values.
    uint32_t neg = static_cast<uint32_t>(-int32_t(s));
    int32_t t = m <= 16 ? static_cast<int32_t>(neg << (16 - m)) : (-int32_t(s)) >> (m - 16);
    // -1 becomes 0, every other value is halved.
    t = t == -1 ? 0 : t >> 1;

    // LES is added zero-extended, so a negative LES adds 65536 + LES.
    DSP1Pair cn = DSP1NormalizeDouble(static_cast<int32_t>(static_cast<uint32_t>(t) + static_cast<uint16_t>(D.G_Les)));
    DSP1Pair ci = DSP1Inverse(cn.c, 0);
    int16_t k = Mul15(D.C_Les, ci.c);

    int32_t eb = (cn.e - m) + D.E_Les + 1;
    // H and V are the vector taken against two rows built from the angles, each times k and
    // denormalized with the common exponent; M is k with its own exponent.
    int16_t h = Mul15(S16(Mul15(Mul15(D.SinAas, 0x7FFF), v[1]) + Mul15(Mul15(D.CosAas, 0x7FFF), v[0])), k);
    D.Op06H = Scaled(h, eb);
    int16_t sc = S16((-(int32_t(D.SinAas) * D.CosAzs)) >> 15);
    int16_t vv =
        Mul15(S16(Mul15(Mul15(D.SinAzs, -0x7FFF), v[2]) + Mul15(Mul15(D.CosAas, D.CosAzs), v[1]) + Mul15(sc, v[0])), k);
    D.Op06V = Scaled(vv, eb);
    D.Op06M = Scaled(k, cn.e + D.E_Les + ci.e - 22);
    Results({D.Op06H, D.Op06V, D.Op06M});
}

// Maps screen H and V back to the ground: the divisor of RasterLine with exponent 8 and the first
// secant, H and V taken as 8.8 values, then X = CentreX + h·cos A − v·sin A and Y = CentreY +
// v·cos A − h·sin A.
void Op0E()
{
    D.Op0EH = Param(0);
    D.Op0EV = Param(1);
    DSP1Pair inv = DSP1Inverse(S16(Mul15(D.SinAzs, D.Op0EV) + D.VOffset), 8);
    int32_t e = inv.e + D.VPlane_E;
    int16_t c2 = Mul15(D.VPlane_C, inv.c);
    int16_t a = Scaled(c2, e);
    int16_t b = Scaled(Mul15(D.SecAZS_C1, c2), e + D.SecAZS_E1);
    int16_t h = Mul15(S16(D.Op0EH << 8), a);
    int16_t v = Mul15(S16(D.Op0EV << 8), b);
    D.Op0EX = S16(((-(int32_t(D.SinAas) * v)) >> 15) + D.CentreX + Mul15(h, D.CosAas));
    D.Op0EY = S16(Mul15(v, D.CosAas) + D.CentreY - Mul15(h, D.SinAas));
    Results({D.Op0EX, D.Op0EY});
}

// Attitude: parameters m, Zr, Yr, Xr; m is stored halved.
void Attitude(int16_t (&a)[3][3], int16_t &fm, int16_t &fz, int16_t &fy, int16_t &fx)
{
    // The halved m multiplies every entry.
    fm = S16(Param(0) >> 1);
    fz = Param(1);
    fy = Param(2);
    fx = Param(3);
    int32_t m = fm;
    int32_t cz = DSP1Cos(fz), sz = DSP1Sin(fz), cy = DSP1Cos(fy), sy = DSP1Sin(fy), cx = DSP1Cos(fx), sx = DSP1Sin(fx);
    // r and l are m·cos Z and m·sin Z, shared by several entries; each product is truncated on its
    // own.
    int32_t r = (cz * m) >> 15, l = (sz * m) >> 15;
    a[0][0] = Mul15(r, cy);
    a[0][1] = S16(-Mul15(l, cy));
    a[0][2] = Mul15(m, sy);
    a[1][0] = S16(Mul15((r * sx) >> 15, sy) + Mul15(l, cx));
    a[1][1] = S16(Mul15(r, cx) - Mul15((l * sx) >> 15, sy));
    a[1][2] = S16(-Mul15((sx * m) >> 15, cy));
    a[2][0] = S16(Mul15(l, sx) - Mul15((r * cx) >> 15, sy));
    a[2][1] = S16(Mul15((l * cx) >> 15, sy) + Mul15(r, sx));
    a[2][2] = Mul15((m * cx) >> 15, cy);
}

// Three separate matrices: Op01 fills A, Op11 B and Op21 C, and the vector commands below each
// pick one of them.
void Op01() { Attitude(D.matrixA, D.Op01m, D.Op01Zr, D.Op01Yr, D.Op01Xr); }
void Op11() { Attitude(D.matrixB, D.Op11m, D.Op11Zr, D.Op11Yr, D.Op11Xr); }
void Op21() { Attitude(D.matrixC, D.Op21m, D.Op21Zr, D.Op21Yr, D.Op21Xr); }

// References, so the shared helpers read and write each command's own state fields; a braced list
// of fields binds them.
struct Vector {
    int16_t &x, &y, &z;
};

// Parameters 0, 1 and 2, in that order.
void Take(Vector in)
{
    in.x = Param(0);
    in.y = Param(1);
    in.z = Param(2);
}

// Objective to subjective: each row of the matrix against the vector.
void Objective(const int16_t (&a)[3][3], Vector in, Vector out)
{
    Take(in);
    int16_t *o[3] = {&out.x, &out.y, &out.z};
    for (int r = 0; r < 3; r++)
        *o[r] = S16(Mul15(in.x, a[r][0]) + Mul15(in.y, a[r][1]) + Mul15(in.z, a[r][2]));
    Results({out.x, out.y, out.z});
}

// Subjective to objective: the transpose.
void Subjective(const int16_t (&a)[3][3], Vector in, Vector out)
{
    Take(in);
    int16_t *o[3] = {&out.x, &out.y, &out.z};
    for (int c = 0; c < 3; c++)
        *o[c] = S16(Mul15(in.x, a[0][c]) + Mul15(in.y, a[1][c]) + Mul15(in.z, a[2][c]));
    Results({out.x, out.y, out.z});
}

// Scalar product with row 0, the 32-bit sum shifted once.
void Scalar(const int16_t (&a)[3][3], Vector in, int16_t &out)
{
    Take(in);
    // The sum is cut to its low 32 bits before the arithmetic shift, so sums past the 32-bit range
    // wrap; then the low 16 bits are kept.
    int64_t sum = int64_t(in.x) * a[0][0] + int64_t(in.y) * a[0][1] + int64_t(in.z) * a[0][2];
    out = S16(static_cast<int32_t>(static_cast<uint32_t>(sum)) >> 15);
    Results({out});
}

void Op0D() { Objective(D.matrixA, {D.Op0DX, D.Op0DY, D.Op0DZ}, {D.Op0DF, D.Op0DL, D.Op0DU}); }
void Op1D() { Objective(D.matrixB, {D.Op1DX, D.Op1DY, D.Op1DZ}, {D.Op1DF, D.Op1DL, D.Op1DU}); }
void Op2D() { Objective(D.matrixC, {D.Op2DX, D.Op2DY, D.Op2DZ}, {D.Op2DF, D.Op2DL, D.Op2DU}); }
void Op03() { Subjective(D.matrixA, {D.Op03F, D.Op03L, D.Op03U}, {D.Op03X, D.Op03Y, D.Op03Z}); }
void Op13() { Subjective(D.matrixB, {D.Op13F, D.Op13L, D.Op13U}, {D.Op13X, D.Op13Y, D.Op13Z}); }
void Op23() { Subjective(D.matrixC, {D.Op23F, D.Op23L, D.Op23U}, {D.Op23X, D.Op23Y, D.Op23Z}); }
void Op0B() { Scalar(D.matrixA, {D.Op0BX, D.Op0BY, D.Op0BZ}, D.Op0BS); }
void Op1B() { Scalar(D.matrixB, {D.Op1BX, D.Op1BY, D.Op1BZ}, D.Op1BS); }
void Op2B() { Scalar(D.matrixC, {D.Op2BX, D.Op2BY, D.Op2BZ}, D.Op2BS); }

// Low 32 bits as a signed value.
int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// Advances the angles Zr, Xr, Yr by U, F and L: Zr gains (U·cos Y − F·sin Y)/cos X, Xr gains U·sin
// Y + F·cos Y, and Yr gains L − (U·cos Y + F·sin Y)·sin X/cos X.
void Op14()
{
    D.Op14Zr = Param(0);
    D.Op14Xr = Param(1);
    D.Op14Yr = Param(2);
    D.Op14U = Param(3);
    D.Op14F = Param(4);
    D.Op14L = Param(5);
    DSP1Pair cs = DSP1Inverse(DSP1Cos(D.Op14Xr), 0);
    int32_t sy = DSP1Sin(D.Op14Yr), cy = DSP1Cos(D.Op14Yr);

    // The 32-bit difference keeps the products' full width before the division by cos X, done as a
    // product with its inverse and summed exponents.
    DSP1Pair n = DSP1NormalizeDouble(Wrap32(int64_t(cy) * D.Op14U - int64_t(sy) * D.Op14F));
    DSP1Pair c = DSP1Normalize(Mul15(n.c, cs.c));
    D.Op14Zrr = S16(D.Op14Zr + DSP1Denormalize(c.c, cs.e - (n.e + c.e)));

    D.Op14Xrr = S16(D.Op14Xr + Mul15(sy, D.Op14U) + Mul15(cy, D.Op14F));

    n = DSP1NormalizeDouble(Wrap32(int64_t(cy) * D.Op14U + int64_t(sy) * D.Op14F));
    DSP1Pair x = DSP1Normalize(DSP1Sin(D.Op14Xr));
    c = DSP1Normalize(S16(-Mul15(Mul15(cs.c, x.c), n.c)));
    D.Op14Yrr = S16(D.Op14Yr + D.Op14L + DSP1Denormalize(c.c, cs.e - (n.e + x.e + c.e)));
    Results({D.Op14Zrr, D.Op14Xrr, D.Op14Yrr});
}

// Rotates (XBR, YBR, ZBR) about Z, then Y, then X, each stage using the previous outputs; the BR
// fields are overwritten with intermediates and the results go to both the AR and the 1 fields.
void Op1C()
{
    D.Op1CZ = Param(0);
    D.Op1CY = Param(1);
    D.Op1CX = Param(2);
    D.Op1CXBR = Param(3);
    D.Op1CYBR = Param(4);
    D.Op1CZBR = Param(5);

    int16_t s = DSP1Sin(D.Op1CZ), c = DSP1Cos(D.Op1CZ);
    int16_t x1 = S16(Mul15(D.Op1CXBR, c) + Mul15(s, D.Op1CYBR));
    int16_t y1 = S16(Mul15(c, D.Op1CYBR) - Mul15(D.Op1CXBR, s));
    D.Op1CXBR = x1;
    D.Op1CYBR = y1;

    s = DSP1Sin(D.Op1CY);
    c = DSP1Cos(D.Op1CY);
    int16_t z1 = S16(Mul15(c, D.Op1CZBR) + Mul15(s, x1));
    D.Op1CXAR = D.Op1CX1 = S16(Mul15(c, x1) - Mul15(D.Op1CZBR, s));
    D.Op1CZBR = z1;

    s = DSP1Sin(D.Op1CX);
    c = DSP1Cos(D.Op1CX);
    D.Op1CYAR = D.Op1CY1 = S16(Mul15(s, z1) + Mul15(c, y1));
    D.Op1CZAR = D.Op1CZ1 = S16(Mul15(c, z1) - Mul15(y1, s));
    Results({D.Op1CXAR, D.Op1CYAR, D.Op1CZAR});
}

// At most 3·2^30, which fits int64 but not int32: three components of -32768 wrap negative once
// passed through Wrap32.
int64_t SquareSum(int16_t x, int16_t y, int16_t z) { return int64_t(x) * x + int64_t(y) * y + int64_t(z) * z; }

// Returns twice the squared length as two words, Ll its low 16 bits and Lh bits 16..31: q =
// 0x12345678 gives Ll = 0xACF0 and Lh = 0x2468.
void Op08()
{
    D.Op08X = Param(0);
    D.Op08Y = Param(1);
    D.Op08Z = Param(2);
    int32_t q = Wrap32(SquareSum(D.Op08X, D.Op08Y, D.Op08Z));
    D.Op08Ll = S16(int64_t(q) * 2);
    D.Op08Lh = S16(q >> 15);
    Results({D.Op08Ll, D.Op08Lh});
}

// Parameters X, Y, Z and then R; the result is (x² + y² + z² − r²) >> 15 after a 32-bit wrap.
int16_t Distance2(Vector v, int16_t &r)
{
    Take(v);
    r = Param(3);
    return S16(Wrap32(SquareSum(v.x, v.y, v.z) - int64_t(r) * r) >> 15);
}

void Op18()
{
    D.Op18D = Distance2({D.Op18X, D.Op18Y, D.Op18Z}, D.Op18R);
    Results({D.Op18D});
}

void Op38()
{
    D.Op38D = S16(Distance2({D.Op38X, D.Op38Y, D.Op38Z}, D.Op38R) + 1);
    Results({D.Op38D});
}

// Vector length: the squared length is normalized, an odd shift halves c so the rest is even, the
// top bits of c pick ROM roots of n/64 interpolated over the low 9 bits, and the result is shifted
// by half the shift. For 2^28: c = 0x4000, e = 1, c becomes 0x2000, i = 16, Rom(229) = 16383.
void Op28()
{
    D.Op28X = Param(0);
    D.Op28Y = Param(1);
    D.Op28Z = Param(2);
    uint32_t q = static_cast<uint32_t>(SquareSum(D.Op28X, D.Op28Y, D.Op28Z));
    // Zero has no normalizing shift, so it is answered directly.
    if (q == 0) {
        D.Op28R = 0;
    } else {
        DSP1Pair n = DSP1NormalizeDouble(static_cast<int32_t>(q));
        int32_t c = n.c;
        if (n.e & 1)
            c >>= 1;
        // c is 16-bit, so i stays within -64..63 and the words read within the ROM.
        int32_t i = c >> 9;
        int32_t a = Rom(213 + i), b = Rom(214 + i);
        D.Op28R = S16((a + (((c & 0x1FF) * (b - a)) >> 9)) >> (n.e >> 1));
    }
    Results({D.Op28R});
}

// Op0FPass is always 0, whatever the parameter.
void Op0F()
{
    D.Op0FRamsize = Param(0);
    D.Op0FPass = 0;
    Results({D.Op0FPass});
}

// Always answers 0x0100, whatever the parameter.
void Op2F()
{
    D.Op2FUnknown = Param(0);
    D.Op2FSize = 0x0100;
    Results({D.Op2FSize});
}

// No results are written: the 2048 bytes counted are read straight from the ROM by CrvReadDSP1.
void Op1F() { D.out_count = 2048; }

// run is called once twice as many bytes as words have been collected.
struct Command {
    uint8_t words;  // parameter words
    void (*run)();
};

// Indexed by command byte 0x00-0x3F.
const Command kCommands[64] = {
    {2, Op00}, {4, Op01}, {7, Op02}, {3, Op03}, {2, Op04}, {4, Op01}, {3, Op06}, {1, Op0F},  // 00
    {3, Op08}, {3, Op0D}, {1, Op0A}, {3, Op0B}, {3, Op0C}, {3, Op0D}, {2, Op0E}, {1, Op0F},  // 08
    {2, Op10}, {4, Op11}, {7, Op02}, {3, Op13}, {6, Op14}, {4, Op11}, {3, Op06}, {1, Op1F},  // 10
    {4, Op18}, {3, Op1D}, {1, Op0A}, {3, Op1B}, {6, Op1C}, {3, Op1D}, {2, Op0E}, {1, Op1F},  // 18
    {2, Op20}, {4, Op21}, {7, Op02}, {3, Op23}, {2, Op04}, {4, Op21}, {3, Op06}, {1, Op2F},  // 20
    {3, Op28}, {3, Op2D}, {1, Op0A}, {3, Op2B}, {3, Op0C}, {3, Op2D}, {2, Op0E}, {1, Op2F},  // 28
    {2, Op10}, {4, Op01}, {7, Op02}, {3, Op03}, {6, Op14}, {4, Op01}, {3, Op06}, {1, Op1F},  // 30
    {4, Op38}, {3, Op0D}, {1, Op0A}, {3, Op0B}, {6, Op1C}, {3, Op0D}, {2, Op0E}, {1, Op1F},  // 38
};

// 0x2A and 0x3A are stored as 0x1A, so this covers every command byte that maps to Op0A.
bool Rasters() { return D.command == 0x0A || D.command == 0x1A; }

}  // namespace

// An address at or above the boundary, or nothing left to read, gives 0x80.
uint8_t CrvReadDSP1(uint32_t address)
{
    if ((address & 0xFFFF) >= static_cast<uint32_t>(DSPMapInfo.Boundary) || D.out_count == 0)
        return 0x80;
    uint32_t i = D.out_index;
    uint8_t b;
    if (D.command == 0x1F) {
        // Byte i of the dump is taken from word i / 2, high byte first.
        uint16_t w = DSP1DataROM[(i >> 1) & 0x3FF];
        b = static_cast<uint8_t>((i & 1) ? w : w >> 8);
    } else {
        b = D.output[i % kDSPBufferSize];  // a dump cut short by a command leaves a large index
    }
    D.out_index++;
    D.out_count--;
    // When a raster line is used up the next one is computed at once and read from index 0.
    if (D.out_count == 0 && Rasters()) {
        RasterLine();  // the next line is ready at once: the stream never runs dry
        D.out_index = 0;
    }
    // Every read puts the chip back to waiting for a command, so the next write starts a new
    // command even in the middle of a result.
    D.waiting4command = 1;
    return b;
}

void CrvWriteDSP1(uint8_t byte, uint32_t address)
{
    if ((address & 0xFFFF) >= static_cast<uint32_t>(DSPMapInfo.Boundary))
        return;
    // While raster output remains, each write discards one pending byte instead of starting a
    // command; the line is not refilled here, so once the count reaches zero the next write is a
    // command byte.
    if (Rasters() && D.out_count != 0) {
        D.out_count--;
        D.out_index++;
        return;
    }
    if (D.waiting4command) {
        D.command = byte;
        D.in_index = 0;
        D.waiting4command = 0;
        D.first_parameter = 1;
        // Bytes from 0x40 up are not commands; the chip keeps waiting.
        if (byte >= 0x40) {
            D.in_count = 0;
            D.waiting4command = 1;
            D.first_parameter = 0;
            return;
        }
        if (byte == 0x17 || byte == 0x37 || byte == 0x3F)
            D.command = 0x1F;
        else if (byte == 0x2A || byte == 0x3A)
            D.command = 0x1A;
        // The count comes from the byte as written; each alias takes as many words as the command
        // it maps to.
        D.in_count = 2u * kCommands[byte].words;
        return;
    }
    D.first_parameter = 0;
    // Bytes are stored modulo the buffer size; at the count the command runs and its output is
    // read from index 0.
    D.parameters[D.in_index % kDSPBufferSize] = byte;
    D.in_index++;
    if (D.in_index >= D.in_count) {
        D.waiting4command = 1;
        D.out_index = 0;
        // Aliases share the body of their command; stored bytes stay below 0x40.
        kCommands[D.command & 0x3F].run();
    }
}
