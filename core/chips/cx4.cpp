// The Cx4: its RAM window, the ROM-to-RAM copy, the command dispatch with
// the arithmetic commands, the shared geometry routines and the "CX4" block.
#include <cmath>
#include <cstring>

#include "bridge/core_settings.h"
#include "chips/chip_hooks.h"
#include "chips/cx4_internal.h"
#include "chips/ram_block.h"
#include "services/snapshot.h"

using namespace cx4;

namespace {

// Built once, on the first call to Tables(). Each entry is the sine or cosine times 32768,
// truncated toward zero and clamped to ±32767 so that 1.0 fits in int16_t. For example, cosine[0]
// = 32767 and sine[128] = 32767.
struct SineTables {
    int16_t cosine[512], sine[512];
    SineTables()
    {
        auto entry = [](double v) {
            double t = std::trunc(32768.0 * v);
            return static_cast<int16_t>(t > 32767 ? 32767 : t < -32767 ? -32767 : t);
        };
        for (int i = 0; i < 512; i++) {
            // There are 512 steps per turn, so index 128 is a quarter turn and index 256 is a half
            // turn.
            double a = 2.0 * M_PI * i / 512.0;
            cosine[i] = entry(std::cos(a));
            sine[i] = entry(std::sin(a));
        }
    }
};

const SineTables &Tables()
{
    // This function-local static is built on the first call, so both tables are filled before the
    // first lookup.
    static const SineTables tables;
    return tables;
}

// Angles of the 3-D commands: one byte, 1/128 turn, turning the other way.
double Radians(uint8_t angle) { return angle * (-3.14159265) * 2 * 0.0078125; }

// Truncates toward zero to 32 bits, then keeps the low 16 bits. For example, 40000.7 becomes 40000
// and wraps to -25536.
int16_t Trunc16(double v) { return static_cast<int16_t>(static_cast<int32_t>(std::trunc(v))); }

// Writes x to $7F86-$7F88 and y to $7F89-$7F8B as 24-bit little-endian values. SetWord stores bits
// 0-15 and the third byte stores bits 16-23, so x = -1 is stored as FF FF FF.
void StoreRectangular(int32_t x, int32_t y)
{
    SetWord(0x7F86, static_cast<uint32_t>(x));
    Byte(0x7F88) = static_cast<uint8_t>(x >> 16);
    SetWord(0x7F89, static_cast<uint32_t>(y));
    Byte(0x7F8B) = static_cast<uint8_t>(y >> 16);
}

// Returns sine divided by cosine as a 16.16 fixed-point value. For angle 64, sine and cosine are
// both 23170, so the result is 65536. Angles whose low byte is 0x80 (128 and 384), or whose cosine
// is 0, return 0x80000000 instead of dividing.
int32_t Slope(uint16_t angle)
{
    if ((angle & 0xFF) == 0x80)
        return static_cast<int32_t>(0x80000000u);
    int32_t c = Cosine(angle);
    if (c == 0)
        return static_cast<int32_t>(0x80000000u);
    // A multiply, not a shift: the sine may be negative.
    return static_cast<int32_t>(static_cast<int64_t>(Sine(angle)) * 65536 / c);
}

void SlopeEdgeTables()
{
    // Command 0x22 reads two edge angles at $7F8C and $7F8F, the start line $7F83 minus $7F89, the
    // origin $7F80, the offset $7F86 and the width $7F93.
    int32_t t1 = Slope(Word(0x7F8C)), t2 = Slope(Word(0x7F8F));
    uint16_t b = static_cast<uint16_t>(Word(0x7F83) - Word(0x7F89));
    uint16_t origin = Word(0x7F80), offset = Word(0x7F86), width = Word(0x7F93);
    for (int i = 0; i < 225; i++) {
        uint16_t l = static_cast<uint16_t>(b + i);
        int left = 1, right = 0;
        // A line with its top bit set keeps left = 1 and right = 0, so its span is empty.
        if (l < 0x8000) {
            auto edge = [&](int32_t t) { return static_cast<int32_t>((static_cast<uint32_t>(t) * l) >> 16); };
            int16_t xl = static_cast<int16_t>(edge(t1) - origin + offset);
            int16_t xr = static_cast<int16_t>(edge(t2) - origin + offset + width);
            // Clamps the span to the screen. A span wholly to the left is empty, a span starting
            // left of 0 starts at 0, and right is held to 0-255.
            if (xl < 0 && xr < 0) {
                left = 1, right = 0;
            } else if (xl < 0) {
                left = 0, right = xr < 255 ? xr : 255;
            } else {
                int r = xr > 0 ? xr : 0;
                if (xl < 256)
                    left = xl, right = r < 255 ? r : 255;
                else
                    left = 255, right = r < 256 ? r : 254;
            }
        }
        // The 225 rows go to $6800+i for left and $6900+i for right, so both stay inside their
        // 0x100-byte tables.
        Byte(0x6800 + i) = static_cast<uint8_t>(left);
        Byte(0x6900 + i) = static_cast<uint8_t>(right);
    }
}

// Command 0x5C copies these bytes over the first 48 bytes of RAM.
const uint8_t kConstantPattern[48] = {0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF,
                                      0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F,
                                      0x00, 0x80, 0x00, 0xFF, 0x7F, 0x00, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0xFF,
                                      0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFE, 0x00, 0x01, 0x00, 0xFF, 0xFE, 0x00};

// Runs on a write to $7F47, so the source, length and destination must already be in RAM.
void CopyFromROM()
{
    // The source is the bank byte times 0x8000 plus the low 15 bits of the address. For example,
    // bank 2 with address 0x8123 gives ROM offset 0x10123.
    uint32_t source = Byte(0x7F42) * 0x8000u + (Word(0x7F40) & 0x7FFF);
    uint32_t dest = Word(0x7F45) & 0x1FFF;
    uint32_t length = Word(0x7F43);
    // The copy is cut at the end of the RAM.
    if (length > kRAMSize - dest)
        length = kRAMSize - dest;
    for (uint32_t i = 0; i < length; i++)
        Memory.C4Memory[dest + i] = ROMByte(source + i);
}

}  // namespace

namespace cx4 {
// The angle is masked to 9 bits, so any value wraps into one turn and 0x200 reads the same as 0.
int16_t Cosine(uint32_t angle) { return Tables().cosine[angle & 0x1FF]; }
int16_t Sine(uint32_t angle) { return Tables().sine[angle & 0x1FF]; }
}  // namespace cx4

// Rotates about x, then y, then z using Radians(), then scales by scale/256 and truncates each
// coordinate. With all angles 0 and scale 256, it returns (x, y) unchanged.
Point2 CrvRotateC4Point(int16_t x, int16_t y, int16_t z, uint8_t ax, uint8_t ay, uint8_t az, int16_t scale)
{
    double rx = Radians(ax), ry = Radians(ay), rz = Radians(az);
    double y1 = y * std::cos(rx) - z * std::sin(rx);
    double z1 = y * std::sin(rx) + z * std::cos(rx);
    double x1 = x * std::cos(ry) + z1 * std::sin(ry);
    double x2 = x1 * std::cos(rz) - y1 * std::sin(rz);
    double y2 = x1 * std::sin(rz) + y1 * std::cos(rz);
    return {Trunc16(x2 * scale * 0.00390625), Trunc16(y2 * scale * 0.00390625)};
}

// Moves z by -149, rotates as CrvRotateC4Point does while keeping z, then projects with x' =
// scale·x2·149 / (144·(z2+149)). With angles 0 and z = 149, this gives x' = scale·x/144. A zero
// divisor, such as z = 0 with angles 0, returns (0,0).
Point2 CrvProjectC4Point(int16_t x, int16_t y, int16_t z, uint8_t ax, uint8_t ay, uint8_t az, uint8_t scale)
{
    double rx = Radians(ax), ry = Radians(ay), rz = Radians(az);
    double zz = z - 149.0;
    double y1 = y * std::cos(rx) - zz * std::sin(rx);
    double z1 = y * std::sin(rx) + zz * std::cos(rx);
    double x1 = x * std::cos(ry) + z1 * std::sin(ry);
    double z2 = -x * std::sin(ry) + z1 * std::cos(ry);
    double x2 = x1 * std::cos(rz) - y1 * std::sin(rz);
    double y2 = x1 * std::sin(rz) + y1 * std::cos(rz);
    double depth = 144.0 * (z2 + 149.0);
    if (z2 + 149.0 == 0.0)
        return {0, 0};
    return {Trunc16(scale * x2 / depth * 149.0), Trunc16(scale * y2 / depth * 149.0)};
}

// Builds an 8.8 fixed-point step: one whole pixel (±0x100) along the longer axis and
// delta·256/major along the other, for major+1 points. For example, (0,0) to (10,5) gives count
// 11, stepX 0x100 and stepY 128. Equal axes take the second branch. A zero-length line gives count
// 0, which callers raise to 1.
LineStep CrvSetUpC4LineStep(int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    int16_t dx = static_cast<int16_t>(x2 - x1), dy = static_cast<int16_t>(y2 - y1);
    uint16_t adx = static_cast<uint16_t>(dx < 0 ? -dx : dx), ady = static_cast<uint16_t>(dy < 0 ? -dy : dy);
    if (ady < adx) {
        return {adx + 1, static_cast<int16_t>(dx < 0 ? 0xFF00 : 0x0100), static_cast<int16_t>(dy * 256 / adx)};
    }
    if (dx == 0 && dy == 0)
        return {0, 0, 0};
    return {ady + 1, static_cast<int16_t>(dx * 256 / ady), static_cast<int16_t>(dy < 0 ? 0xFF00 : 0x0100)};
}

// Returns an angle in 512 steps per turn. (1,1) gives 64, (-1,1) gives -64+256 = 192, and (1,-1)
// gives -64 & 0x1FF = 448. When x is 0, y > 0 gives 128 and y ≤ 0 gives 384.
uint16_t CrvC4ArcTangent(int16_t x, int16_t y)
{
    if (x == 0)
        return y <= 0 ? 384 : 128;
    int32_t r = static_cast<int32_t>(std::trunc(std::atan(static_cast<double>(y) / x) / 6.2831853 * 512));
    return static_cast<uint16_t>((r + (x < 0 ? 256 : 0)) & 0x1FF);
}

// Scales the vector to the given length, then multiplies x by 0.98 and y by 0.99. For example,
// (3,4) with length 100 gives c = 20 and returns (58,79). The zero vector returns (0,0).
Point2 CrvScaleC4Vector(int16_t x, int16_t y, int16_t length)
{
    if (x == 0 && y == 0)
        return {0, 0};
    double c = length / std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y);
    return {Trunc16(x * c * 0.98), Trunc16(y * c * 0.99)};
}

void CrvRunC4Command(uint8_t v)
{
    // While $7F4D is 0x0E, a command with bits 0, 1, 6 and 7 clear only stores v>>2 at $7F80. For
    // example, 0x14 stores 5.
    if ((v & 0xC3) == 0 && Byte(0x7F4D) == 0x0E) {
        Byte(0x7F80) = static_cast<uint8_t>(v >> 2);
        return;
    }
    switch (v) {
    case 0x00: CrvRunC4SpriteCommand(); break;
    case 0x01:
        // Clears $6300-$6BFF first, because the wire-frame drawer only touches the pixels it
        // plots.
        std::memset(&Byte(0x6300), 0, 0x900);
        CrvDrawC4WireFrame();
        break;
    case 0x05: {
        uint16_t d = Word(0x7F83);
        // The reciprocal is taken as an integer first. For example, $7F81 = 512 and d = 256 give
        // 512·256>>8 = 512. A divisor of 0 gives 0.
        SetWord(0x7F80, d == 0 ? 0 : (static_cast<uint32_t>(Word(0x7F81)) * (0x10000u / d)) >> 8);
        break;
    }
    case 0x0D: {
        Point2 p = CrvScaleC4Vector(SignedWord(0x7F80), SignedWord(0x7F83), SignedWord(0x7F86));
        SetWord(0x7F89, static_cast<uint16_t>(p.x));
        SetWord(0x7F8C, static_cast<uint16_t>(p.y));
        break;
    }
    case 0x10: {
        // Uses a signed radius. y is cut by about 1/64: r = 0x4000 at angle 128 gives 16383 - 255
        // = 16128.
        int32_t r = SignedWord(0x7F83);
        uint16_t a = Word(0x7F80) & 0x1FF;
        int32_t x = (Cosine(a) * r) >> 15;
        int32_t y = Sine(a) * r;
        y = (y >> 15) - (y >> 21);
        StoreRectangular(x, y);
        break;
    }
    case 0x13: {
        // Uses an unsigned radius with >>7, and 32767·65535 still fits in int32_t. For example, r
        // = 1 at angle 0 gives 255.
        int32_t r = Word(0x7F83);
        uint16_t a = Word(0x7F80) & 0x1FF;
        StoreRectangular((Cosine(a) * r) >> 7, (Sine(a) * r) >> 7);
        break;
    }
    case 0x15: {
        // Computes the truncated length of the vector; (3,4) gives 5.
        double x = SignedWord(0x7F80), y = SignedWord(0x7F83);
        SetWord(0x7F80, static_cast<uint32_t>(std::trunc(std::sqrt(x * x + y * y))));
        break;
    }
    case 0x1F: SetWord(0x7F86, CrvC4ArcTangent(SignedWord(0x7F80), SignedWord(0x7F83))); break;
    case 0x22: SlopeEdgeTables(); break;
    case 0x25: {
        // The product is kept to 32 bits and its low 24 bits are written back. For example,
        // 0x100·0x200 stores 00 00 02.
        uint32_t product = Long24(0x7F80) * Long24(0x7F83);
        SetWord(0x7F80, product);
        Byte(0x7F82) = static_cast<uint8_t>(product >> 16);
        break;
    }
    case 0x2D: {
        // The inputs are read before the results overwrite $7F80-$7F84.
        Point2 p = CrvRotateC4Point(SignedWord(0x7F81), SignedWord(0x7F84), SignedWord(0x7F87), Byte(0x7F89),
                                    Byte(0x7F8A), Byte(0x7F8B), SignedWord(0x7F90));
        SetWord(0x7F80, static_cast<uint16_t>(p.x));
        SetWord(0x7F83, static_cast<uint16_t>(p.y));
        break;
    }
    case 0x40: {
        // Sums $6000-$67FF and keeps the low 16 bits.
        uint32_t sum = 0;
        for (uint32_t i = 0; i < 0x800; i++)
            sum += Memory.C4Memory[i];
        SetWord(0x7F80, sum);
        break;
    }
    case 0x54: {
        // Sign-extends the 24-bit value; 0xFFFFFF becomes -1, whose square is 1. A square of at
        // most 2^46 fits the 6 bytes $7F83-$7F88.
        int64_t x = static_cast<int32_t>(Long24(0x7F80) << 8) >> 8;
        uint64_t square = static_cast<uint64_t>(x * x);
        for (int i = 0; i < 6; i++)
            Byte(0x7F83 + i) = static_cast<uint8_t>(square >> (8 * i));
        break;
    }
    case 0x5C: std::memcpy(Memory.C4Memory, kConstantPattern, sizeof kConstantPattern); break;
    case 0x89:
        Byte(0x7F80) = 0x36;
        Byte(0x7F81) = 0x43;
        Byte(0x7F82) = 0x05;
        break;
    // Any other command only leaves its byte stored at $7F4F.
    default: break;
    }
}

namespace {

// The data RAM at $6000-$6BFF shows again at $7000-$7BFF, the parameter
// area $7F80-$7FAF at $7FC0-$7FEF; $7FB0-$7FBF and $7FF0-$7FFF hold
// nothing (-1).
int32_t RAMAddress(uint16_t a)
{
    // Folds $7000-$7BFF down onto $6000-$6BFF.
    if (a >= 0x7000 && a < 0x7C00)
        return a - 0x1000;
    if (a >= 0x7FB0) {
        // Picks out $7FB0-$7FBF and $7FF0-$7FFF; for example, 0x7FD0 & 0x30 is 0x10, so that
        // address is kept.
        if ((a & 0x30) == 0x30)
            return -1;
        // Clearing bit 6 maps $7FC5 to $7F85.
        return a & 0x7FBF;
    }
    return a;
}

// Register bits that do not exist read back as 0.
uint8_t RegisterMask(uint16_t a)
{
    // The mask is chosen from the already mapped address, so a mirrored register reads the same as
    // the register itself.
    switch (a) {
    case 0x7F48: return 0x01;
    case 0x7F4C: return 0x03;
    case 0x7F4E: return 0x7F;
    case 0x7F50: return 0x77;
    case 0x7F51:
    case 0x7F52: return 0x01;
    case 0x7F5E: return 0x00;
    default: return 0xFF;
    }
}

}  // namespace

uint8_t CrvReadC4(uint32_t address)
{
    int32_t a = RAMAddress(static_cast<uint16_t>(address));
    if (a < 0)
        return 0;
    return Byte(static_cast<uint32_t>(a)) & RegisterMask(static_cast<uint16_t>(a));
}

void CrvWriteC4(uint8_t value, uint32_t address)
{
    int32_t mapped = RAMAddress(static_cast<uint16_t>(address));
    if (mapped < 0)
        return;
    uint16_t a = static_cast<uint16_t>(mapped);
    // The value is stored before the trigger runs, so $7F4F keeps the command byte and the copy
    // reads its parameters from RAM.
    Byte(a) = value;
    if (a == 0x7F47)
        CopyFromROM();
    else if (a == 0x7F4F)
        CrvRunC4Command(value);
}

// The $7000 block mirrors parts of the RAM and holds the registers: it goes
// through the handler.
uint8_t *CrvGetC4BasePointer(uint32_t address)
{
    // Adding an address in $6000-$6FFF to this base lands on RAM offsets 0-0xFFF.
    return static_cast<uint16_t>(address) >= 0x7000 ? nullptr : Memory.C4Memory - 0x6000;
}

uint8_t *CrvGetC4MemPointer(uint32_t address)
{
    return static_cast<uint16_t>(address) >= 0x7000 ? nullptr : &Byte(address & 0xFFFF);
}

// Clears all 8 KB, including the registers at $7F40 and above.
void CrvResetC4() { std::memset(Memory.C4Memory, 0, kRAMSize); }

namespace {

bool Present() { return CoreSettings.C4 != 0; }
uint8_t *RAMBase() { return Memory.C4Memory; }
using RAMBlock = CrvRawRAMBlock<RAMBase, kRAMSize>;

}  // namespace

void CrvRegisterC4StateBlock()
{
    // The registers live inside the 8 KB RAM, so the block saves them with the data.
    CrvRegisterChipStateBlock({"CX4", Present, RAMBlock::size, RAMBlock::save, RAMBlock::check, RAMBlock::load});
}
