// DSP-1 results against the mathematics they stand for, worked out here in
// double precision: products, reciprocals, trigonometry, attitude matrices,
// the ground-plane projection and its raster lines, object projection,
// screen-to-ground, gyration and polar rotation. Each fixed-point result
// must lie within the few units its rounding allows, over angles away from
// zero and negative values, so a wrong sign, shift or table entry shows.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "chips/dsp1_internal.h"
#include "dsp_fixture.h"

namespace {

using corvid::test::DSPTest;
using corvid::test::ReceiveWords;
using corvid::test::Send;

constexpr uint32_t kData = 0x308000;

double Radians(int angle) { return angle * std::numbers::pi / 32768.0; }

// The sine routine adds a fine correction to a 256-step table without
// bending the coarse term, so its results lie within this share of the
// radius (1 - cos of a coarse step, about 1/3400).
constexpr double kTrig = 1.0 / 2048;

// Within `units` plus the relative share `rel` of the expected value.
void ExpectNear(int actual, double expected, double units, double rel, const char *what)
{
    EXPECT_NEAR(actual, expected, units + rel * std::fabs(expected)) << what;
}

// Angles wrap: compare the 16-bit difference.
void ExpectAngleNear(int actual, double expected, double units, const char *what)
{
    double diff = std::remainder(actual - expected, 65536.0);
    EXPECT_LE(std::fabs(diff), units) << what << ": " << actual << " against " << expected;
}

class DSP1MathTest : public DSPTest {
protected:
    std::vector<int16_t> Run(uint8_t command, std::vector<int> params, size_t results)
    {
        CrvWriteDSP1(command, kData);
        std::vector<uint8_t> bytes;
        for (int w : params) {
            bytes.push_back(static_cast<uint8_t>(w));
            bytes.push_back(static_cast<uint8_t>(w >> 8));
        }
        Send(CrvWriteDSP1, kData, bytes);
        return ReceiveWords(CrvReadDSP1, kData, results);
    }
};

const int kAngles[] = {0x0000,  0x0123,  0x1234,  0x2000,  0x3A5C,  0x4000,  0x5555, 0x7F00,
                       -0x0456, -0x1800, -0x3333, -0x4000, -0x6ABC, -0x7FFF, -0x8000};

TEST_F(DSP1MathTest, ProductsReciprocalsAndTrigonometry)
{
    const int values[] = {1, 100, 0x1234, 0x4000, 0x7FFF, -1, -250, -0x2468, -0x7FFF, -0x8000};
    for (int a : values)
        for (int b : values) {
            if (a == -0x8000 && b == -0x8000)
                continue;  // +1.0 does not fit
            SCOPED_TRACE(testing::Message() << a << " x " << b);
            double product = a * double(b) / 32768.0;
            ExpectNear(Run(0x00, {a, b}, 1)[0], product, 1, 0, "0x00");
            if (product < 32767)
                ExpectNear(Run(0x20, {a, b}, 1)[0], product + 1, 1, 0, "0x20");
        }

    // 1/(C·2^E): the result times the operand is 1.
    const int coefficients[] = {1, 3, 0x0100, 0x2345, 0x4001, 0x5A5A, 0x7FFF, -1, -7, -0x1000, -0x4001, -0x6000};
    const int exponents[] = {-20, -3, 0, 2, 9};
    for (uint8_t command : {0x10, 0x30})
        for (int c : coefficients)
            for (int e : exponents) {
                SCOPED_TRACE(testing::Message() << c << "·2^" << e);
                std::vector<int16_t> r = Run(command, {c, e}, 2);
                double operand = c / 32768.0 * std::ldexp(1.0, e);
                double inverse = r[0] / 32768.0 * std::ldexp(1.0, r[1]);
                EXPECT_NEAR(inverse * operand, 1.0, 1.0 / 4096);
            }

    const int radii[] = {100, 0x7FFF, -3000, -0x8000};
    for (int angle : kAngles)
        for (int radius : radii) {
            SCOPED_TRACE(testing::Message() << "angle " << angle << " radius " << radius);
            std::vector<int16_t> r = Run(0x04, {angle, radius}, 2);
            double units = 2 + std::abs(radius) * kTrig;
            ExpectNear(r[0], std::sin(Radians(angle)) * radius, units, 0, "sine");
            if (radius != -0x8000 || std::abs(angle) < 0x7F00)  // -1.0 · -32768 does not fit
                ExpectNear(r[1], std::cos(Radians(angle)) * radius, units, 0, "cosine");

            // A plane rotation of (radius, 1234).
            double s = std::sin(Radians(angle)), c = std::cos(Radians(angle));
            double x = radius / 2, y = 1234;
            r = Run(0x2C, {angle, static_cast<int>(x), static_cast<int>(y)}, 2);
            units = 3 + (std::fabs(x) + y) * kTrig;
            ExpectNear(r[0], y * s + x * c, units, 0, "rotated X");
            ExpectNear(r[1], y * c - x * s, units, 0, "rotated Y");
        }
}

TEST_F(DSP1MathTest, SineAndCosineOverEveryTableStep)
{
    // Whole coarse steps read one entry each; the first 256 angles read
    // the fine table alone. A radius of -1.0 scales without rounding.
    for (int step = 0; step < 512; step++) {
        int angle = step < 256 ? static_cast<int16_t>(step << 8) : step - 256;
        SCOPED_TRACE(testing::Message() << "angle " << angle);
        std::vector<int16_t> r = Run(0x04, {angle, -0x8000}, 2);
        double sine = -32768 * std::sin(Radians(angle)), cosine = -32768 * std::cos(Radians(angle));
        // The tables and the fine product truncate: never above the true
        // size, at most two below. The cosine of a fine angle keeps the
        // coarse cosine (1 here) unbent.
        double bend = 32768 * (1 - std::cos(Radians(angle & 0xFF)));
        EXPECT_LE(std::abs(r[0]), std::fabs(sine) + 1e-6);
        EXPECT_GE(std::abs(r[0]), std::fabs(sine) - 2);
        EXPECT_EQ(r[0] < 0, sine < -0.5);
        if (angle == -0x8000)
            continue;  // -1.0 · -1.0 does not fit
        EXPECT_LE(std::abs(r[1]), std::fabs(cosine) + 1 + bend);
        EXPECT_GE(std::abs(r[1]), std::fabs(cosine) - 2);
        EXPECT_EQ(r[1] < 0, cosine < -0.5);
    }
}

TEST_F(DSP1MathTest, VectorLengths)
{
    const int vectors[][4] = {{0x4000, 0, 0, 0},
                              {3, -4, 12, 5},
                              {-1000, 2000, -3000, 1500},
                              {0x3000, -0x2000, 0x1000, 0x3500},
                              {-0x5000, 0x4000, -0x3000, -0x7000},
                              {7, 7, 7, -0x8000}};
    for (const auto &v : vectors) {
        SCOPED_TRACE(testing::Message() << v[0] << ", " << v[1] << ", " << v[2] << " r " << v[3]);
        double q = double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2];
        std::vector<int16_t> r = Run(0x08, {v[0], v[1], v[2]}, 2);
        // Twice the squared length, as a 32-bit value split in words.
        EXPECT_EQ(uint16_t(r[1]) * 65536.0 + uint16_t(r[0]), 2 * q);
        double d = (q - double(v[3]) * v[3]) / 32768.0;
        ExpectNear(Run(0x18, {v[0], v[1], v[2], v[3]}, 1)[0], d, 1, 0, "0x18");
        ExpectNear(Run(0x38, {v[0], v[1], v[2], v[3]}, 1)[0], d + 1, 1, 0, "0x38");
        ExpectNear(Run(0x28, {v[0], v[1], v[2]}, 1)[0], std::sqrt(q), 2, 1.0 / 512, "0x28");
    }
}

struct Attitude {
    int m, z, y, x;
};

const Attitude kAttitudes[] = {
    {0x7FFF, 0x1234, -0x0800, 0x2000},  {0x6000, -0x3000, 0x1800, -0x0C00}, {0x7FFF, 0x6000, 0x3F00, -0x5000},
    {-0x7000, 0x0400, -0x2A00, 0x7000}, {0x4000, -0x7FFF, 0x0000, 0x4000},
};

// The attitude matrix: scale · rotation about X · about Y · about Z.
void AttitudeMatrix(const Attitude &a, double (&out)[3][3])
{
    double cz = std::cos(Radians(a.z)), sz = std::sin(Radians(a.z));
    double cy = std::cos(Radians(a.y)), sy = std::sin(Radians(a.y));
    double cx = std::cos(Radians(a.x)), sx = std::sin(Radians(a.x));
    const double rz[3][3] = {{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}};
    const double ry[3][3] = {{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}};
    const double rx[3][3] = {{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}};
    double yz[3][3] = {};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            for (int k = 0; k < 3; k++)
                yz[i][j] += ry[i][k] * rz[k][j];
    double scale = (a.m >> 1) / 32768.0;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            out[i][j] = 0;
            for (int k = 0; k < 3; k++)
                out[i][j] += rx[i][k] * yz[k][j];
            out[i][j] *= scale;
        }
}

TEST_F(DSP1MathTest, AttitudeMatricesTransformVectors)
{
    // Matrix A, B, C: set, objective to subjective, back, scalar product.
    const uint8_t commands[3][4] = {{0x01, 0x0D, 0x03, 0x0B}, {0x11, 0x1D, 0x13, 0x1B}, {0x21, 0x2D, 0x23, 0x2B}};
    const int vectors[][3] = {
        {0x4000, 0, 0}, {1000, -2000, 3000}, {-0x3000, 0x2000, -0x1234}, {0x5000, 0x5000, -0x5000}};
    for (const auto &set : commands)
        for (const Attitude &a : kAttitudes) {
            double m[3][3];
            AttitudeMatrix(a, m);
            Run(set[0], {a.m, a.z, a.y, a.x}, 0);
            for (const auto &v : vectors) {
                SCOPED_TRACE(testing::Message()
                             << "command " << std::hex << int(set[0]) << std::dec << " angles " << a.z << ", " << a.y
                             << ", " << a.x << " vector " << v[0] << ", " << v[1] << ", " << v[2]);
                double size = std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2]);
                double units = 3 + size / 8192;
                std::vector<int16_t> r = Run(set[1], {v[0], v[1], v[2]}, 3);
                for (int i = 0; i < 3; i++)
                    ExpectNear(r[i], m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2], units, 0, "objective");
                r = Run(set[2], {v[0], v[1], v[2]}, 3);
                for (int i = 0; i < 3; i++)
                    ExpectNear(r[i], m[0][i] * v[0] + m[1][i] * v[1] + m[2][i] * v[2], units, 0, "subjective");
                r = Run(set[3], {v[0], v[1], v[2]}, 1);
                ExpectNear(r[0], m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], units, 0, "scalar");
            }
        }
}

// The projection's inputs: the ground point looked at, the eye's distance
// from it, the screen distance and the horizontal and vertical angles.
struct View {
    int fx, fy, fz, lfe, les, aas, azs;
};

const View kViews[] = {
    {0, 0, 0, 0x0100, 0x0080, 0x1000, 0x1000},
    {0x0200, -0x0300, 0, 0x0180, 0x0100, -0x2A00, 0x2000},
    {-0x0400, 0x0100, 0x0010, 0x0300, 0x00C0, 0x6000, -0x1800},
    {0x0150, 0x0250, 0, 0x0200, 0x0080, -0x7000, 0x3000},
    {0x0000, -0x0800, 0x0020, 0x0400, 0x0200, 0x4000, -0x2C00},
};

// What a view means in real numbers: the viewing direction N (from the
// ground towards the eye), the eye E, the ground point at the screen centre.
struct Scene {
    double sa, ca, sz, cz;
    double n[3], eye[3], centre[2];
    explicit Scene(const View &v)
    {
        sa = std::sin(Radians(v.aas));
        ca = std::cos(Radians(v.aas));
        sz = std::sin(Radians(v.azs));
        cz = std::cos(Radians(v.azs));
        n[0] = -sz * sa, n[1] = sz * ca, n[2] = cz;
        const double f[3] = {double(v.fx), double(v.fy), double(v.fz)};
        for (int k = 0; k < 3; k++)
            eye[k] = f[k] + n[k] * v.lfe;
        double reach = eye[2] * sz / cz;  // from below the eye to the centre point
        centre[0] = eye[0] + sa * reach;
        centre[1] = eye[1] - ca * reach;
    }
};

TEST_F(DSP1MathTest, ProjectionAndItsRasterLines)
{
    for (const View &v : kViews) {
        SCOPED_TRACE(testing::Message() << "angles " << v.aas << ", " << v.azs << " lfe " << v.lfe << " les " << v.les);
        Scene s(v);
        CrvResetDSP();  // a raster stream takes further writes as reads
        std::vector<int16_t> r = Run(0x02, {v.fx, v.fy, v.fz, v.lfe, v.les, v.aas, v.azs}, 4);
        EXPECT_EQ(r[0], 0);  // within the vertical limit: no offset
        // The horizon's screen line.
        ExpectNear(r[1], -v.les * s.cz / s.sz, 2, 1.0 / 512, "VVA");
        ExpectNear(r[2], s.centre[0], 2, 1.0 / 512, "CX");
        ExpectNear(r[3], s.centre[1], 2, 1.0 / 512, "CY");

        // Line VS of the floor: its scale (8.8) is 256·height / distance of the line.
        const int first = -60;
        Run(0x0A, {first}, 0);
        for (int vs = first; vs < first + 120; vs++) {
            SCOPED_TRACE(testing::Message() << "line " << vs);
            std::vector<int16_t> w = ReceiveWords(CrvReadDSP1, kData, 4);
            double den = s.sz * vs + v.les * s.cz;
            double p = 256 * s.eye[2] / den, q = p / s.cz;
            if (den < 16 || std::fabs(q) > 30000)
                continue;  // at or past the horizon the results saturate
            // The line's distance is a 16-bit integer, two units off at most.
            double rel = 1.0 / 512 + 2 / den;
            ExpectNear(w[0], s.ca * p, 2, rel, "A");
            ExpectNear(w[1], -s.sa * q, 2, rel, "B");
            ExpectNear(w[2], s.sa * p, 2, rel, "C");
            ExpectNear(w[3], s.ca * q, 2, rel, "D");
        }
    }
}

// The steepest vertical angle the plane is drawn at, by how far the eye's
// height must be shifted to normalise it.
const int kMaxAZS[16] = {14516, 14519, 14522, 14526, 14528, 14532, 14535, 14538,
                         14542, 14544, 14548, 14551, 14554, 14557, 14560, 14564};

TEST_F(DSP1MathTest, ProjectionPastTheSteepestAngle)
{
    // Beyond the limit the plane is drawn at the limit (1 - limit below),
    // the picture moved by LES·tan of the excess and the cosine divided by
    // its cosine.
    for (int shift = 0; shift < 15; shift++)
        for (int excess : {0x0040, 0x0300, -0x0200}) {
            int height = (1 << (14 - shift)) + (1 << (14 - shift)) / 3;
            int limit = kMaxAZS[shift];
            int azs = excess > 0 ? limit + excess : -limit + excess;
            int drawn = excess > 0 ? limit : 1 - limit;
            const int les = 0x0100, aas = 0x1800, fx = 0x0100, fy = -0x0100;
            SCOPED_TRACE(testing::Message() << "height " << height << " angle " << azs);
            CrvResetDSP();
            std::vector<int16_t> r = Run(0x02, {fx, fy, height, 0, les, aas, azs}, 4);
            double over = Radians(excess), sd = std::sin(Radians(drawn)), cd = std::cos(Radians(drawn));
            ExpectNear(r[0], les * std::tan(over), 2, 1.0 / 256, "VOF");
            ExpectNear(r[1], -les * cd / std::cos(over) / sd, 2, 1.0 / 256, "VVA");
            double reach = height * sd / cd;
            if (std::fabs(reach) < 30000) {
                // The height is normalised to 15 bits, the cosine's inverse to 15.
                ExpectNear(r[2], fx + std::sin(Radians(aas)) * reach, 3, 1.0 / 256, "CX");
                ExpectNear(r[3], fy - std::cos(Radians(aas)) * reach, 3, 1.0 / 256, "CY");
            }
        }
}

TEST_F(DSP1MathTest, ObjectProjection)
{
    const int points[][3] = {{0, 0, 0},
                             {0x0100, -0x0080, 0},
                             {-0x0200, 0x0300, 0x0040},
                             {0x0050, 0x0400, -0x0020},
                             {-0x0180, -0x0280, 0x0100}};
    for (const View &v : kViews) {
        Scene s(v);
        Run(0x02, {v.fx, v.fy, v.fz, v.lfe, v.les, v.aas, v.azs}, 4);
        for (const auto &pt : points) {
            SCOPED_TRACE(testing::Message() << "angles " << v.aas << ", " << v.azs << " point " << pt[0] << ", "
                                            << pt[1] << ", " << pt[2]);
            // Distance in front of the eye along the view, and the point's
            // offsets across (screen H) and up the screen (V).
            double rel[3], depth = 0;
            for (int k = 0; k < 3; k++) {
                rel[k] = pt[k] - s.eye[k];
                depth -= s.n[k] * rel[k];
            }
            double across = s.ca * rel[0] + s.sa * rel[1];
            double up = -s.sz * rel[2] + s.cz * (s.ca * rel[1] - s.sa * rel[0]);
            std::vector<int16_t> r = Run(0x06, {pt[0], pt[1], pt[2]}, 3);
            // The eye is held to whole units: a few units of the depth.
            double slack = 1.0 / 256 + 3 / std::fabs(depth);
            ExpectNear(r[0], v.les * across / depth, 2, slack, "H");
            ExpectNear(r[1], v.les * up / depth, 2, slack, "V");
            ExpectNear(r[2], 256 * v.les / depth, 2, slack, "M");
        }
    }
}

TEST_F(DSP1MathTest, ScreenPointToGround)
{
    const int screen[][2] = {{0, 0}, {40, 20}, {-100, 50}, {127, -30}, {-128, 90}, {-60, -10}};
    for (const View &v : kViews) {
        Scene s(v);
        Run(0x02, {v.fx, v.fy, v.fz, v.lfe, v.les, v.aas, v.azs}, 4);
        for (const auto &sp : screen) {
            double den = s.sz * sp[1] + v.les * s.cz;
            double h = sp[0] * s.eye[2] / den, depth = sp[1] * s.eye[2] / (den * s.cz);
            if (den < 8 || std::fabs(depth) > 30000 || std::fabs(h) > 30000)
                continue;
            SCOPED_TRACE(testing::Message()
                         << "angles " << v.aas << ", " << v.azs << " screen " << sp[0] << ", " << sp[1]);
            std::vector<int16_t> r = Run(0x0E, {sp[0], sp[1]}, 2);
            // From the centre point: V back towards the eye, H across along
            // (cos, -sin) of the horizontal angle. (The object projection and
            // the raster lines run across along (cos, sin).)
            double x = s.centre[0] + h * s.ca - depth * s.sa;
            double y = s.centre[1] - h * s.sa + depth * s.ca;
            double units = 3 + (std::fabs(h) + std::fabs(depth)) * (1.0 / 512 + 2 / den);
            ExpectNear(r[0], x, units, 1.0 / 512, "X");
            ExpectNear(r[1], y, units, 1.0 / 512, "Y");
        }
    }
}

TEST_F(DSP1MathTest, GyrationAddsTheAngleRates)
{
    // Euler angle rates from body rates (U, F, L).
    const int attitudes[][3] = {
        {0x1000, 0x0800, -0x0400}, {-0x2000, -0x1800, 0x3000}, {0x7000, 0x2C00, 0x6000}, {0x0000, -0x3000, -0x7000}};
    const int rates[][3] = {{0x0100, 0x0040, -0x0080}, {-0x0300, 0x0200, 0x0050}, {0x0010, -0x0400, 0x0100}};
    for (const auto &a : attitudes)
        for (const auto &w : rates) {
            SCOPED_TRACE(testing::Message() << "Zr, Xr, Yr " << a[0] << ", " << a[1] << ", " << a[2] << " U, F, L "
                                            << w[0] << ", " << w[1] << ", " << w[2]);
            double cx = std::cos(Radians(a[1])), sx = std::sin(Radians(a[1]));
            double cy = std::cos(Radians(a[2])), sy = std::sin(Radians(a[2]));
            double zr = (cy * w[0] - sy * w[1]) / cx;
            double xr = sy * w[0] + cy * w[1];
            double yr = w[2] - sx / cx * (cy * w[0] + sy * w[1]);
            std::vector<int16_t> r = Run(0x14, {a[0], a[1], a[2], w[0], w[1], w[2]}, 3);
            ExpectAngleNear(r[0], a[0] + zr, 3 + std::fabs(zr) / 256, "Zrr");
            ExpectAngleNear(r[1], a[1] + xr, 3, "Xrr");
            ExpectAngleNear(r[2], a[2] + yr, 3 + std::fabs(yr - w[2]) / 256, "Yrr");
        }
}

TEST_F(DSP1MathTest, PolarRotation)
{
    const int angles[][3] = {{0x1000, 0x0800, -0x0400}, {-0x3000, 0x5000, 0x2000}, {0x7F00, -0x4000, -0x6000}};
    const int vectors[][3] = {{0x1000, 0, 0}, {-0x0800, 0x1200, -0x0345}, {0x2000, -0x2000, 0x1000}};
    for (const auto &a : angles)
        for (const auto &v : vectors) {
            SCOPED_TRACE(testing::Message() << "angles " << a[0] << ", " << a[1] << ", " << a[2] << " vector " << v[0]
                                            << ", " << v[1] << ", " << v[2]);
            // About Z, then Y, then X, each turning by its own angle.
            double s = std::sin(Radians(a[0])), c = std::cos(Radians(a[0]));
            double x1 = v[0] * c + v[1] * s, y1 = v[1] * c - v[0] * s;
            s = std::sin(Radians(a[1])), c = std::cos(Radians(a[1]));
            double z1 = v[2] * c + x1 * s, xa = x1 * c - v[2] * s;
            s = std::sin(Radians(a[2])), c = std::cos(Radians(a[2]));
            double ya = z1 * s + y1 * c, za = z1 * c - y1 * s;
            std::vector<int16_t> r = Run(0x1C, {a[0], a[1], a[2], v[0], v[1], v[2]}, 3);
            ExpectNear(r[0], xa, 4, 0, "X");
            ExpectNear(r[1], ya, 4, 0, "Y");
            ExpectNear(r[2], za, 4, 0, "Z");
        }
}

}  // namespace
