// The Seta coprocessors: the ST010's math operations on the battery RAM,
// and the command protocols of the ST011 and ST018 with their fixed answers.
// Block "ST0" carries the ST010's registers.
#include "chips/seta.h"

#include <cmath>
#include <cstring>

#include "bridge/core_settings.h"
#include "chips/chip_hooks.h"
#include "memory/memmap.h"
#include "services/snapshot.h"

// The ST010's registers: op_reg and execute read back at offsets $020 and $021, and these two with
// control_enable and both 16-byte parameter arrays make up block "ST0".
ST010StateRecord ST010State;

namespace {

// Command state of the ST011, set up on its first write because `started` begins false. Commands
// and their parameters all arrive through offset 0 of the battery RAM.
struct ST011StateRecord {
    uint8_t waiting4command;
    uint8_t command;
    // Parameter bytes the current command takes: 128 for command 1, 4 for command 2, 0 for
    // commands 4-7 and 14.
    int32_t in_count;
    uint32_t in_index;
    uint32_t out_index;
    // Parameters past the 128th are counted in in_index but not stored.
    uint8_t parameters[128];
    bool started;
} ST011State;

// Handshake and reply state of the ST018. Bytes written to $3804 shift into `shift`; after the
// handshake, parameters at $3802 are counted in `received` until it equals `expected`, and fixed
// replies are queued in `reply`.
struct ST018StateRecord {
    uint8_t handshake;
    uint8_t status;
    uint8_t handshakeCount;
    uint8_t replies;
    uint32_t shift;
    uint32_t expected;
    uint32_t received;
    uint32_t replyLength;
    uint32_t replyPosition;
    uint8_t parameters[256];
    uint8_t reply[3];
    bool started;
} ST018State;

// Lookup tables built from the math library. The arctangent table uses 256 steps per turn:
// atan[1][1] = lround(256 * 0.7854 / 6.2832) = 32. Entries [10][9] and [31][8] and sixteen sine
// entries are then replaced with fixed values.
struct ST010Tables {
    uint8_t atan[32][32];
    int16_t sine[256];
    int16_t scale[176];
    ST010Tables()
    {
        for (int a = 0; a < 32; a++)
            for (int b = 0; b < 32; b++)
                atan[a][b] = static_cast<uint8_t>(std::lround(256.0 * std::atan2(a, b) / (2 * M_PI)));
        atan[10][9] = 32;
        atan[31][8] = 53;
        for (int i = 0; i < 256; i++)
            sine[i] = static_cast<int16_t>(std::lround(32767.0 * std::sin(2 * M_PI * i / 256)));
        static const int kIndex[16] = {120, 131, 147, 163, 206, 227, 231, 234, 238, 239, 241, 244, 246, 248, 252, 254};
        static const int16_t kValue[16] = {6392,   -2411,  -14733, -24812, -30851, -21402, -18867, -16845,
                                           -14009, -13278, -11792, -9511,  -7961,  -6392,  -3211,  -1607};
        for (int i = 0; i < 16; i++)
            sine[kIndex[i]] = kValue[i];
        // scale[i] = 78848 / (10i + 88), rounded: 896 for i = 0, 43 for i = 175.
        for (int i = 0; i < 176; i++)
            scale[i] = static_cast<int16_t>(std::lround(78848.0 / (10 * i + 88)));
    }
};

// A function-local static, so the tables are built once, on the first call.
const ST010Tables &Tables()
{
    static const ST010Tables tables;
    return tables;
}

int16_t Sine(uint8_t k) { return Tables().sine[k]; }
// A quarter turn is 64 steps; the mask wraps the index, so Cosine(200) reads sine[8].
int16_t Cosine(uint8_t k) { return Tables().sine[(k + 64) & 0xFF]; }

// Every battery RAM access goes through SRAMMask, so offsets wrap inside the RAM.
uint8_t &RAM(uint32_t offset) { return Memory.SRAM[offset & Memory.SRAMMask]; }
uint16_t Word(uint32_t offset) { return static_cast<uint16_t>(RAM(offset) | (RAM(offset + 1) << 8)); }
int16_t Signed(uint32_t offset) { return static_cast<int16_t>(Word(offset)); }
uint32_t Long(uint32_t offset) { return Word(offset) | (static_cast<uint32_t>(Word(offset + 2)) << 16); }
void SetWord(uint32_t offset, uint32_t v)
{
    RAM(offset) = static_cast<uint8_t>(v);
    RAM(offset + 1) = static_cast<uint8_t>(v >> 8);
}
void SetLong(uint32_t offset, uint32_t v)
{
    SetWord(offset, v);
    SetWord(offset + 2, v >> 16);
}
// The n-th little-endian word, at byte offset 2n.
uint16_t W(int n) { return Word(2u * n); }
int16_t S(int n) { return Signed(2u * n); }

// t is the quadrant's base angle (0x4000 per quarter turn of a 0x10000 turn); d and e are the two
// magnitudes that index the arctangent table.
struct Quadrant {
    uint16_t t, d, e;
};

// Angle quadrant and the pair scaled into the arctangent table; `writeBack`
// stores the values in w[0..2] as op 1 does.
Quadrant Reduce(int16_t x, int16_t y, bool writeBack)
{
    Quadrant q;
    if (x <= 0 && y < 0)
        q = {0x8000, static_cast<uint16_t>(-x), static_cast<uint16_t>(-y)};
    else if (x < 0)
        q = {0xC000, static_cast<uint16_t>(y), static_cast<uint16_t>(-x)};
    else if (y < 0)
        q = {0x4000, static_cast<uint16_t>(-y), static_cast<uint16_t>(x)};
    else
        q = {0, static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
    // Halves until both fit the 32-entry table. The smaller value stops halving below 2, so a 1
    // stays 1: x = 100, y = 3 gives d 100 → 50 → 25 and e 3 → 1 → 1.
    while (q.d >= 32 || q.e >= 32) {
        if (q.d >= 32) {
            q.d >>= 1;
            if (q.e >= 2)
                q.e >>= 1;
        } else {
            if (q.d >= 2)
                q.d >>= 1;
            q.e >>= 1;
        }
    }
    if (writeBack) {
        SetWord(0, q.d);
        SetWord(2, q.e);
        SetWord(4, q.t);
    }
    return q;
}

// The table angle goes in bits 8-13 under the quadrant in bits 14-15; atan values reach at most
// 64, so 64 << 8 is one full quarter.
uint16_t Direction(const Quadrant &q) { return static_cast<uint16_t>(q.t | (Tables().atan[q.d & 31][q.e & 31] << 8)); }

// Op 1: x and y are words 0 and 1. y is copied to byte 6, Reduce overwrites bytes 0-5, and the
// angle turned by half a turn goes to byte 16.
void OpDirection()
{
    int16_t x = S(0), y = S(1);
    SetWord(6, static_cast<uint16_t>(y));
    Quadrant q = Reduce(x, y, true);
    SetWord(16, Direction(q) ^ 0x8000);
    // Here Reduce chose the 0x8000 quadrant, and the stored quadrant word becomes 0x4000.
    if (x == 0 && y < 0)
        SetWord(4, 0x4000);
}

// Op 2: bubble-sorts the count in W(0x12) of words at byte 0x40 into descending order, carrying
// the words at 0x80 along. A count of 0 or 1 does no pass, and a pass with no swap ends the sort.
void OpSort()
{
    uint16_t count = W(0x12);
    for (uint32_t pass = count > 1 ? count - 1u : 0; pass > 0; pass--) {
        bool swapped = false;
        for (uint32_t i = 0; i < pass; i++) {
            uint32_t k = 0x40 + 2 * i, v = 0x80 + 2 * i;
            if (Word(k) < Word(k + 2)) {
                uint16_t key = Word(k), value = Word(v);
                SetWord(k, Word(k + 2));
                SetWord(k + 2, key);
                SetWord(v, Word(v + 2));
                SetWord(v + 2, value);
                swapped = true;
            }
        }
        if (!swapped)
            break;
    }
}

// Op 4: distance as about 0.9604 × max + 0.3978 × min, rounded by adding 0x8000. For 3 and 4:
// (4·31472 + 3·13036)·2 = 329992, plus 32768 is 362760, and >> 16 gives 5.
void OpDistance()
{
    uint32_t a = static_cast<uint16_t>(std::abs(S(0))), b = static_cast<uint16_t>(std::abs(S(1)));
    uint32_t hi = a > b ? a : b, lo = a > b ? b : a;
    SetWord(16, static_cast<uint32_t>(((uint64_t{hi} * 31472 + uint64_t{lo} * 13036) * 2 + 0x8000) >> 16));
}

// Op 5 moves a position toward a target. The target is words 0xC0/0xC2, the positions are 32-bit
// values at 0xC4/0xC8 whose high word is the integer part, and the heading is at 0xCC.
void OpSteer()
{
    const ST010Tables &tab = Tables();
    uint32_t xpos = Long(0xC4), ypos = Long(0xC8);
    uint16_t heading = Word(0xCC);
    int16_t dx = static_cast<int16_t>(Word(0xC0) - (xpos >> 16));
    int16_t dy = static_cast<int16_t>(Word(0xC2) - (ypos >> 16));
    SetWord(0xD0, static_cast<uint16_t>(dx));
    SetWord(0xD2, static_cast<uint16_t>(dy));
    // Angle from the heading to the target less half a turn; from 256 on, the heading turns 640
    // units toward the side its sign shows.
    uint16_t err = static_cast<uint16_t>(Direction(Reduce(dx, dy, false)) - heading - 0x8000);
    SetWord(0xCE, err);
    if (err >= 256)
        heading = static_cast<uint16_t>(heading + (static_cast<int16_t>(err) >= 0 ? 640 : -640));
    SetWord(0xCC, heading);
    int16_t signedErr = static_cast<int16_t>(err);
    // With |err| >> 4 at 256 or more, speed drops by that amount, floored at 0. Otherwise it rises
    // by word 0xD6, capped at word 0xD8.
    uint16_t a = static_cast<uint16_t>(static_cast<int16_t>((signedErr < 0 ? -signedErr : signedErr)) >> 4);
    uint32_t speed = Word(0xD4);
    if (a >= 256) {
        speed = a < speed ? speed - a : 0;
    } else {
        speed += Word(0xD6);
        if (speed > Word(0xD8))
            speed = Word(0xD8);
    }
    SetWord(0xD4, speed);
    // Step is speed >> 7 with the low bit cleared. Positions move against the sine and cosine
    // (each >> 5) and are kept to 29 bits.
    int64_t step = (speed >> 7) & ~1u;
    xpos = static_cast<uint32_t>((xpos - (tab.sine[heading >> 8] >> 5) * step) & 0x1FFFFFFF);
    ypos = static_cast<uint32_t>((ypos - (Cosine(static_cast<uint8_t>(heading >> 8)) >> 5) * step) & 0x1FFFFFFF);
    SetLong(0xC4, xpos);
    SetLong(0xC8, ypos);
    // Word 0xDA's bit 15 picks the arrival box: 8 by 128 or 128 by 8. On arrival the next target
    // comes from 0xDE, 0xDA becomes 0 or 0xFFFF by the sign of word 0xE0, and bit 3 is set in
    // 0xDC.
    bool vertical = Word(0xDA) & 0x8000;
    int adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    if (adx < (vertical ? 8 : 128) && ady < (vertical ? 128 : 8)) {
        SetLong(0xC0, Long(0xDE) & 0x0FFFFFFF);
        SetWord(0xDA, static_cast<uint16_t>(static_cast<int16_t>(Word(0xE0)) >> 15));
        SetWord(0xDC, Word(0xDC) | 8);
    }
}

// Op 7: for each of 176 rows, writes cosine × scale >> 15 into the tables at 0xF0 and 0x510 and
// sine × scale >> 15 into 0x250, using the angle in word 0's high byte.
void OpRotationTables()
{
    uint8_t angle = static_cast<uint8_t>(W(0) >> 8);
    int32_t s = Sine(angle), c = Cosine(angle);
    for (uint32_t j = 0; j < 176; j++) {
        int32_t k = Tables().scale[j];
        int32_t cs = (c * k) >> 15, product = s * k;
        SetWord(0xF0 + 2 * j, static_cast<uint16_t>(cs));
        SetWord(0x510 + 2 * j, static_cast<uint16_t>(cs));
        SetWord(0x250 + 2 * j, static_cast<uint16_t>(product >> 15));
        // Bits 0-15 of either shift are product bits 15-30, so `high` holds just when the word
        // stored at 0x250 is non-zero; 0x3B0 then gets its complement.
        bool high = (static_cast<uint32_t>(product) >> 15) & 0xFFFF;
        SetWord(0x3B0 + 2 * j, high ? static_cast<uint16_t>(~(product >> 15)) : 0);
    }
    // Moves word 0 down by a byte.
    RAM(0) = RAM(1);
    RAM(1) = 0;
}

// Op 8 rotates (x, y) from words 0 and 1 by the angle in word 2's high byte. Results go to bytes
// 16 and 18, each product shifted by 15 on its own.
void OpRotate()
{
    int32_t x = S(0), y = S(1);
    uint8_t angle = static_cast<uint8_t>(W(2) >> 8);
    int32_t s = Sine(angle), c = Cosine(angle);
    SetWord(16, static_cast<uint16_t>(((y * s) >> 15) + ((x * c) >> 15)));
    SetWord(18, static_cast<uint16_t>(((y * c) >> 15) - ((x * s) >> 15)));
}

void RunST010Operation(uint8_t op)
{
    switch (op) {
    case 1: OpDirection(); break;
    case 2: OpSort(); break;
    case 3: {
        // Op 3 stores x·2z and 2z·y as 32-bit values at 0x10 and 0x14; op 6 stores 2xy at 0x10.
        // Other op numbers change nothing.
        int32_t twice = 2 * S(2);
        SetLong(0x10, static_cast<uint32_t>(S(0) * twice));
        SetLong(0x14, static_cast<uint32_t>(twice * S(1)));
        break;
    }
    case 4: OpDistance(); break;
    case 5: OpSteer(); break;
    case 6: SetLong(0x10, static_cast<uint32_t>(S(0) * S(1) * 2)); break;
    case 7: OpRotationTables(); break;
    case 8: OpRotate(); break;
    default: break;
    }
}

// ST011 and ST018 index the battery RAM with the address's low 16 bits.
uint8_t &WideRAM(uint32_t address) { return Memory.SRAM[(address & 0xFFFF) % Memory.SRAMBufferSize]; }

}  // namespace

// Without address bit 19, reads return 0x80. Offsets $020 and $021 within each 4 KB read op_reg
// and execute.
uint8_t CrvReadST010(uint32_t address)
{
    if (!(address & 0x80000))
        return 0x80;
    uint32_t r = address & 0xFFF;
    if (r == 0x021)
        return ST010State.execute;
    if (r == 0x020)
        return ST010State.op_reg;
    return RAM(address);
}

// A write without bit 19 only sets control_enable. Until then, writes to $020 and $021 just land
// in RAM.
void CrvWriteST010(uint32_t address, uint8_t value)
{
    if (!(address & 0x80000)) {
        ST010State.control_enable = 1;
        return;
    }
    uint32_t r = address & 0xFFF;
    if (r == 0x020 && ST010State.control_enable) {
        ST010State.op_reg = value;
        RAM(address) = value;
    } else if (r == 0x021 && ST010State.control_enable) {
        ST010State.execute = value;
    } else {
        RAM(address) = value;
    }
    // Checked after every write, so writing a value with bit 7 set to $021 runs op_reg at once.
    // Both registers are then cleared.
    if (ST010State.execute & 0x80) {
        RunST010Operation(ST010State.op_reg);
        ST010State.op_reg = 0;
        ST010State.execute = 0;
    }
}

uint8_t CrvReadST011(uint32_t address)
{
    uint16_t a = static_cast<uint16_t>(address);
    // Offset 1 always reads 0xFF.
    return a == 1 ? 0xFF : WideRAM(a);
}

void CrvWriteST011(uint32_t address, uint8_t value)
{
    ST011StateRecord &s = ST011State;
    uint16_t a = static_cast<uint16_t>(address);
    if (!s.started) {
        s.started = true;
        s.waiting4command = 1;
    }
    WideRAM(a) = value;
    // A command taking no parameters finishes on the same write, because in_index 0 already equals
    // in_count 0 below. Unknown command bytes are ignored.
    if (a == 0) {
        if (s.waiting4command) {
            int32_t count = -1;
            if (value == 1)
                count = 128;
            else if (value == 2)
                count = 4;
            else if ((value >= 4 && value <= 7) || value == 14)
                count = 0;
            if (count >= 0) {
                s.waiting4command = 0;
                s.command = value;
                s.in_index = 0;
                s.out_index = 0;
                s.in_count = count;
            }
        } else {
            if (s.in_index < sizeof s.parameters)
                s.parameters[s.in_index] = value;
            s.in_index++;
        }
    }
    // Once the parameter count is reached, the next write to 0 is a command again. Commands 4, 5
    // and 14 clear byte 300, and byte 301 (for 14) or 302.
    if (!s.waiting4command && static_cast<int64_t>(s.in_index) == s.in_count) {
        s.waiting4command = 1;
        s.out_index = 0;
        if (s.command == 4 || s.command == 5 || s.command == 14) {
            WideRAM(300) = 0;
            WideRAM(s.command == 14 ? 301 : 302) = 0;
        }
    }
}

// $3800 reads the status, which every write clears. $3804 pops queued reply bytes and then reads
// 0x81 once they run out; other addresses read 0.
uint8_t CrvReadST018(uint32_t address)
{
    ST018StateRecord &s = ST018State;
    uint16_t a = static_cast<uint16_t>(address);
    if (a == 0x3800)
        return s.status;
    if (a != 0x3804)
        return 0;
    if (s.replyPosition >= s.replyLength || s.replyPosition >= sizeof s.reply)
        return 0x81;
    uint8_t b = s.reply[s.replyPosition++];
    if (s.replyPosition == s.replyLength)
        s.replyLength = 0;
    return b;
}

void CrvWriteST018(uint8_t value, uint32_t address)
{
    ST018StateRecord &s = ST018State;
    uint16_t a = static_cast<uint16_t>(address);
    if (!s.started) {
        s.started = true;
        s.handshake = 1;
        s.handshakeCount = 0;
    }
    // The first write also passes the check at the bottom, since expected and received both start
    // at 0.
    WideRAM(a) = value;
    s.status = 0;
    if (a == 0x3802) {
        if (s.received < sizeof s.parameters)
            s.parameters[s.received] = value;
        s.received++;
    } else if (a == 0x3804) {
        // The third handshake byte decides: a shifted value ending in 0xFF00 or 0x0100 starts a
        // command with no parameters expected. Any other value restarts the handshake.
        if (s.handshake && s.handshakeCount == 2) {
            s.handshake = 0;
            s.received = s.replyPosition = 0;
            s.handshakeCount = s.replies = 0;
            s.shift = (s.shift << 8) | value;
            uint32_t low = s.shift & 0xFFFFFF;
            if (low == 0xFF00 || low == 0x0100)
                s.expected = 0;
            else
                s.handshake = 1;
        } else if (s.handshake) {
            s.handshakeCount++;
            s.shift = (s.shift << 8) | value;
        }
    }
    if (s.expected == s.received) {
        s.handshake = 1;
        s.received = 0;
        s.replyPosition = 0;
        // The first completion queues 0x81, 0x81 and expects one more parameter byte. Later
        // completions queue three bytes, and the third completion reopens the handshake.
        if (s.shift == 0xFF00 || s.shift == 0x0100) {
            s.handshake = 0;
            if (s.replies++ == 0) {
                s.expected = 1;
                s.replyLength = 2;
                s.reply[0] = s.reply[1] = 0x81;
            } else {
                s.replyLength = 3;
                s.reply[2] = 0x81;
                if (s.replies == 3)
                    s.handshake = 1;
            }
        }
    }
}

// Block "ST0": the 35 bytes of the ST010 registers.
namespace {

// Layout: input parameters, output parameters, then op_reg, execute and control_enable.
constexpr uint32_t kST0Size = 16 + 16 + 3;

// Only when the Seta setting is 1.
bool Present() { return CoreSettings.Seta == 1; }
uint32_t Size(int) { return kST0Size; }
void Save(uint8_t *data)
{
    std::memcpy(data, ST010State.input_params, 16);
    std::memcpy(data + 16, ST010State.output_params, 16);
    data[32] = ST010State.op_reg;
    data[33] = ST010State.execute;
    data[34] = ST010State.control_enable;
}
bool Check(const uint8_t *, uint32_t size, int, const char **reason)
{
    if (size == kST0Size)
        return true;
    *reason = "the ST010 block has the wrong size";
    return false;
}
// Bytes are restored as stored; only the size is checked, by Check.
void Load(const uint8_t *data, uint32_t, int)
{
    std::memcpy(ST010State.input_params, data, 16);
    std::memcpy(ST010State.output_params, data + 16, 16);
    ST010State.op_reg = data[32];
    ST010State.execute = data[33];
    ST010State.control_enable = data[34];
}

}  // namespace

// Registers "ST0" with the snapshot engine through the chip block hook.
void CrvRegisterSetaStateBlock() { CrvRegisterChipStateBlock({"ST0", Present, Size, Save, Check, Load}); }
