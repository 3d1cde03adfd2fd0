// DSP-3: the coprocessor of a hex-map strategy game. A 16-bit data register
// and a polled status register carry long conversations; each completed
// access runs the step the conversation has reached.
//
// Out-of-range indexes are dropped, never wrapped: cells outside the
// 8,192-entry maps read as blocked and unreachable and take no writes,
// symbols past the 512-entry table are decoded but not stored, and codes
// that point past it decode as symbol 0.
#include "chips/chip_hooks.h"
#include "chips/dsp.h"

// All registers and conversation state live here, reached through D.
DSP3State DSP3;

namespace {

DSP3State &D = DSP3;

using Step = void (*)();
// The step the next completed access runs. It is null only before the first reset, when RunStep
// falls back to CommandWait; a step that leaves it unchanged runs again on the next access.
Step NextStep;

// Keeps the low 16 bits, wrapping.
int16_t S16(int32_t v) { return static_cast<int16_t>(v); }

// The chip's data ROM: words 0-15 are single bits, 946-961 the direction
// pairs (dy, dx) of the ring walks; the rest is not used by the commands.
struct DataROM {
    // Filled at compile time through the constexpr constructor; words not set stay zero.
    uint16_t words[1024] = {};
    constexpr DataROM()
    {
        for (int i = 0; i < 16; i++)
            words[i] = static_cast<uint16_t>(0x8000u >> i);
        const int16_t pairs[16] = {-1, 0, -1, 1, 0, 1, 1, 0, 0, -1, -1, -1, -1, 0, -1, 1};
        for (int i = 0; i < 16; i++)
            words[946 + i] = static_cast<uint16_t>(pairs[i]);
    }
};
constexpr DataROM kROM;

// Masked to 10 bits, so any index reads inside the ROM.
int16_t RomWord(int32_t i) { return static_cast<int16_t>(kROM.words[i & 0x3FF]); }

// The index of a cell: y·width + x as a 15-bit value, sign-extended.
int16_t CellIndex(int32_t x, int32_t y)
{
    // Width 100, x = 5, y = 200 gives 20005; bit 14 is set, so it becomes -12763, which
    // CellInRange rejects.
    int32_t v = (y * D.map_width + x) & 0x7FFF;
    return S16(v & 0x4000 ? v - 0x8000 : v);
}

bool CellInRange(int32_t i) { return i >= 0 && i < static_cast<int32_t>(kDSP3Cells); }

// Cells outside the maps read as the given value, which each caller chooses.
int16_t CellRead(const int16_t *map, int32_t i, int16_t outside) { return CellInRange(i) ? map[i] : outside; }

void CellWrite(int16_t *map, int32_t i, int16_t v)
{
    if (CellInRange(i))
        map[i] = v;
}

// Wraps by one size only: with size 10, -1 becomes 9 and 10 becomes 0, but 25 stays out of range.
int32_t WrapInto(int32_t v, int32_t size)
{
    if (v < 0)
        return v + size;
    if (v >= size)
        return v - size;
    return v;
}

// One ROM step in direction d from (x, y).
void RomStep(uint32_t d, int16_t &x, int16_t &y)
{
    // Direction d reads dy at 946 + 2d and dx at 947 + 2d; only the low three bits of d are used.
    int32_t dx = RomWord(947 + 2 * static_cast<int32_t>(d & 7));
    int32_t dy = RomWord(946 + 2 * static_cast<int32_t>(d & 7));
    int32_t nx = (x & 0xFF) + dx;
    // A diagonal step from an odd column adds one to y: from x = 3, y = 5, direction 1 (dx 1, dy
    // -1) leads to x = 4, y = 5.
    int32_t ny = (y & 0xFF) + dy + (x & dx & 1);
    x = S16(WrapInto(nx, D.map_width));
    y = S16(WrapInto(ny, D.map_height));
}

void ResetStep() { CrvResetDSP3(); }

// The reset waits for the next access, so the CPU can still read the value just put in data_reg;
// resetting now would overwrite it with 0x0080.
void EndWithReset() { NextStep = ResetStep; }

// ---- small commands ----

void Op02Step()
{
    // fill_index counts completed accesses: at 2 a 0xFFFF word ends the command, at 3 and 4 two
    // words are stored and answered with 1, at 5 and 6 they are given back; then the count
    // restarts at 0 and the exchange repeats.
    switch (D.fill_index) {
    case 2:
        if (D.data_reg == 0xFFFF) {
            CrvResetDSP3();
            return;
        }
        break;
    case 3: D.echo_a = D.data_reg; break;
    case 4:
        D.echo_b = D.data_reg;
        D.data_reg = 1;
        break;
    case 5: D.data_reg = D.echo_a; break;
    case 6:
        D.data_reg = D.echo_b;
        D.fill_index = 0;
        return;
    default: break;
    }
    D.fill_index++;
}

void Op03Step()
{
    // Index = width·high byte + low byte, kept to 15 bits with bit 14 copied to bit 15 as a sign:
    // width 100 and 0x0203 give 203.
    uint32_t v = D.map_width * (D.data_reg >> 8u) + (D.data_reg & 0xFFu);
    D.data_reg = static_cast<uint16_t>((v & 0x7FFF) | ((v & 0x4000) << 1));
    EndWithReset();
}

void Op06Step()
{
    // Low byte is the width, high byte the height; there is no reply, so the reset is immediate.
    D.map_width = D.data_reg & 0xFF;
    D.map_height = D.data_reg >> 8;
    CrvResetDSP3();
}

void Op07Index()
{
    D.data_reg = static_cast<uint16_t>(CellIndex(D.cur_x, D.cur_y));
    EndWithReset();
}

void Op07Move()
{
    // The high byte moves y and the low byte x; y gains one more when both the low byte and cur_x
    // are odd, and both wrap once into the map.
    int32_t y = D.cur_y + (D.data_reg >> 8) + (D.data_reg & D.cur_x & 1);
    int32_t x = D.cur_x + (D.data_reg & 0xFF);
    D.cur_y = S16(WrapInto(y, D.map_height));
    D.cur_x = S16(WrapInto(x, D.map_width));
    uint16_t cy = static_cast<uint16_t>(D.cur_y);
    // With both coordinates in 0..255 the reply has y in the high byte and x in the low byte.
    D.data_reg = static_cast<uint16_t>((cy << 8) | (cy >> 8) | static_cast<uint16_t>(D.cur_x));
    NextStep = Op07Index;
}

void Op07Direction()
{
    // The index is even, so word i + 1 stays inside the ROM too.
    uint32_t i = (2u * D.data_reg - 78u) & 0x3FF;
    // cur_x and cur_y take the two words of a ROM pair; Op07Move then adds the next word's bytes
    // to them.
    D.cur_x = RomWord(static_cast<int32_t>(i + 1));
    D.cur_y = RomWord(static_cast<int32_t>(i));
    D.status_reg = 0x80;
    NextStep = Op07Move;
}

// Used by 0x0C and 0x0F: the answer is 0.
void ZeroStep()
{
    D.data_reg = 0;
    EndWithReset();
}

void Op10Step()
{
    // The command stays active until a 0xFFFF word arrives.
    if (D.data_reg == 0xFFFF)
        CrvResetDSP3();
}

void Op1CStep()
{
    // From fill_index 2 on the reply is 0; a reset is pending after the fourth step.
    if (D.fill_index >= 2)
        D.data_reg = 0;
    if (++D.fill_index >= 4)
        EndWithReset();
}

void Op1FWord()
{
    // Streams ROM words 1..1023 one per access, then resets.
    D.data_reg = kROM.words[D.rom_index & 0x3FF];
    if (++D.rom_index >= 1024)
        EndWithReset();
}

void Op1FStep()
{
    D.rom_index = 1;
    // Word 0 goes first as 0x8000, equal to kROM's word 0.
    D.data_reg = 0x8000;
    NextStep = Op1FWord;
}

void Op3EStep()
{
    // Low byte x, high byte y; the start cell gets terrain 0, move cost 255 and reach cost 0, and
    // the reply is its index.
    D.start_x = S16(D.data_reg & 0xFF);
    D.start_y = S16(D.data_reg >> 8);
    int16_t i = CellIndex(D.start_x, D.start_y);
    D.data_reg = static_cast<uint16_t>(i);
    CellWrite(D.terrain, i, 0);
    CellWrite(D.move_cost, i, 255);
    CellWrite(D.reach_cost, i, 0);
    // Clearing both maxima lets the next 0x1E ranges start again from their own minimum.
    D.served_max_in = D.served_max_out = 0;
    EndWithReset();
}

// ---- bit-plane transposition (0x18) ----

void Op18Block()
{
    // Four input words fill eight bytes, low byte first; then the 8×8 bit block is transposed, bit
    // k of byte i becoming bit 7 − i of output byte k.
    if (D.block_len < 8) {
        D.in_bytes[D.block_len++] = static_cast<uint8_t>(D.data_reg);
        D.in_bytes[D.block_len++] = static_cast<uint8_t>(D.data_reg >> 8);
        if (D.block_len < 8)
            return;
        for (int k = 0; k < 8; k++) {
            uint8_t out = 0;
            for (int i = 0; i < 8; i++)
                if (D.in_bytes[i] & (1 << k))
                    out |= static_cast<uint8_t>(0x80 >> i);
            D.out_bytes[k] = out;
        }
        D.block_count--;
        // The first output word is ready at once; the next three accesses give the rest.
        D.data_reg = static_cast<uint16_t>(D.out_bytes[0] | (D.out_bytes[1] << 8));
        D.block_pos = 2;
        return;
    }
    if (D.block_pos < 8) {
        D.data_reg = static_cast<uint16_t>(D.out_bytes[D.block_pos] | (D.out_bytes[D.block_pos + 1] << 8));
        D.block_pos += 2;
        return;
    }
    // The access after the last output word clears the block, so the following write starts the
    // next one; after the last block a reset follows.
    D.block_len = 0;
    if (D.block_count == 0)
        CrvResetDSP3();
}

void Op18Step()
{
    // The first word is the number of blocks.
    D.block_count = S16(D.data_reg);
    D.block_len = 0;
    NextStep = Op18Block;
}

// ---- movement costs (0x1E) ----

void WalkOut(int32_t steps)
{
    // From the start cell, steps straight out in the current direction to the first cell of the
    // ring side.
    D.walk_x = D.start_x;
    D.walk_y = D.start_y;
    for (int32_t i = 0; i < steps; i++)
        RomStep(D.direction, D.walk_x, D.walk_y);
}

void TakeRange(int16_t &served)
{
    // Low byte minimum radius (0 counts as 1), high byte maximum. served keeps the largest maximum
    // already walked, so a new range starts past it: served 2 and 0x0401 give radii 3..4 and
    // served becomes 4. The input and output walks keep separate values.
    D.min_radius = S16(D.data_reg & 0xFF);
    if (D.min_radius == 0)
        D.min_radius = 1;
    D.max_radius = S16(D.data_reg >> 8);
    if (served >= D.min_radius)
        D.min_radius = S16(served + 1);
    if (served < D.max_radius)
        served = D.max_radius;
    D.radius = D.steps_left = D.min_radius;
    D.sides_left = 6;
    D.direction = 0;
    WalkOut(D.min_radius);
}

void CollectAfterIndex();
void OutputCell();
void Relax();

// Gives the next cell of the ring walk, or 0xFFFF when all six sides are done.
void RingWalk(bool input)
{
    // A side done at this radius: the walk moves to the next radius.
    if (D.steps_left == 0) {
        D.radius++;
        D.steps_left = D.radius;
        WalkOut(D.radius);
    }
    // Past the maximum radius the next side starts again at the minimum.
    if (D.radius > D.max_radius) {
        D.direction++;
        D.sides_left--;
        D.radius = D.steps_left = D.min_radius;
        WalkOut(D.min_radius);
    }
    if (D.sides_left == 0) {
        D.data_reg = 0xFFFF;
        NextStep = input ? Relax : ResetStep;
    } else {
        D.cell_index = CellIndex(D.walk_x, D.walk_y);
        D.data_reg = static_cast<uint16_t>(D.cell_index);
        NextStep = input ? CollectAfterIndex : OutputCell;
    }
    // 0x80 marks a word ready.
    D.status_reg = 0x80;
}

void AdvanceWalk()
{
    // Along a ring side the walk turns two directions from the outward one.
    RomStep(D.direction + 2, D.walk_x, D.walk_y);
    D.steps_left--;
}

void CollectCost()
{
    // The cost is the low byte; only radius-1 cells whose terrain has bit 0 clear get it as reach
    // cost, the others get 255.
    int16_t cost = S16(D.data_reg & 0xFF);
    CellWrite(D.move_cost, D.cell_index, cost);
    bool open = D.radius == 1 && !(CellRead(D.terrain, D.cell_index, 0xFF) & 1);
    CellWrite(D.reach_cost, D.cell_index, open ? cost : 255);
    AdvanceWalk();
    RingWalk(true);
}

void CollectCell()
{
    // Per cell the CPU reads the index, then writes terrain, then cost, each step naming the next.
    CellWrite(D.terrain, D.cell_index, S16(D.data_reg & 0xFF));
    NextStep = CollectCost;
}

void CollectAfterIndex()
{
    // Status 0x84 sets bit 2, so terrain and cost each arrive as one byte that completes a step.
    D.status_reg = 0x84;
    NextStep = CollectCell;
}

void OutputNext() { RingWalk(false); }

void OutputCell()
{
    // The output walk answers each cell's reach cost as a byte access, then the next index.
    D.data_reg = static_cast<uint16_t>(CellRead(D.reach_cost, D.cell_index, 255));
    AdvanceWalk();
    D.status_reg = 0x84;
    NextStep = OutputNext;
}

void OutputRange()
{
    TakeRange(D.served_max_out);
    RingWalk(false);
}

// Coordinates reaching here are masked to 0..255, so only the upper bounds are checked.
bool InsideMap(int32_t x, int32_t y) { return x < D.map_width && y < D.map_height; }

void RelaxCell(int32_t x, int32_t y)
{
    if (!InsideMap(x, y))
        return;
    int16_t i = CellIndex(x, y);
    int16_t cost = CellRead(D.move_cost, i, 0xFF);
    // Cells with cost from 0x80 up or terrain from 0x40 up keep their reach cost.
    if (cost >= 0x80 || CellRead(D.terrain, i, 0xFF) >= 0x40)
        return;
    static const int8_t kNeighbours[6][2] = {{-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {0, -1}};
    int32_t best = 255;
    for (const auto &n : kNeighbours) {
        int32_t nx = (x + n[0]) & 0xFF, ny = (y + n[1]) & 0xFF;
        if (!InsideMap(nx, ny))
            continue;
        int16_t j = CellIndex(nx, ny);
        int16_t terrain = CellRead(D.terrain, j, 0xFF), reach = CellRead(D.reach_cost, j, 255);
        // Neighbours with terrain below 0x80 offer their reach cost; one at 0x80 or above counts
        // only with reach 0. A best of 255 means nothing was found and the cell is left as it was.
        if (terrain < 0x80)
            best = reach < best ? reach : best;
        else if (reach == 0)
            best = 0;
    }
    if (best != 255)
        CellWrite(D.reach_cost, i, S16(best + cost));
}

// Spreads the reach costs ring by ring outwards from the start cell.
void Relax()
{
    static const int8_t kDX[6] = {0, 1, 1, 0, -1, -1};
    static const int8_t kDYEven[6] = {-1, 0, 1, 1, 1, 0};
    static const int8_t kDYOdd[6] = {-1, -1, 0, 1, 0, -1};
    static const int kSides[6] = {5, 4, 3, 2, 1, 6};
    // Walks rings 1 to max_radius − 1 around the start side by side and relaxes each cell in walk
    // order, so a cell can use reach costs set earlier in the same pass.
    int32_t x = D.start_x & 0xFF, y = D.start_y & 0xFF;
    for (int32_t r = 1; r < D.max_radius; r++) {
        y = (y - 1) & 0xFF;
        for (int side : kSides)
            for (int32_t k = 0; k < r; k++) {
                int d = side - 1;
                int32_t dy = (x & 1) ? kDYOdd[d] : kDYEven[d];
                y = (y + dy + (x & kDX[d] & 1)) & 0xFF;
                x = (x + kDX[d]) & 0xFF;
                RelaxCell(x, y);
            }
    }
    // The output phase takes a new range word next.
    NextStep = OutputRange;
}

void Op1EStep()
{
    TakeRange(D.served_max_in);
    RingWalk(true);
}

// ---- bit-stream decoder (0x38) ----

// Reads n bits into the current field; false when the input ran out, the
// partial field kept for the next word.
bool ReadField(uint16_t n, uint16_t &value)
{
    // A zero count starts a new field of n bits; otherwise the partial field resumes with its
    // remaining count, so a resumed call has to ask for the same width. Bits come most significant
    // first.
    if (D.field_bits == 0) {
        D.field_bits = n;
        D.field_value = 0;
    }
    while (D.field_bits > 0) {
        if (D.bits_left <= 0)
            return false;
        D.field_value = static_cast<uint16_t>((D.field_value << 1) | (D.input_word >> 15));
        D.input_word = static_cast<uint16_t>(D.input_word << 1);
        D.bits_left--;
        D.field_bits--;
    }
    value = D.field_value;
    return true;
}

void Emit(uint16_t value)
{
    D.data_reg = value;
    // 0x80 tells the CPU a value waits in data_reg.
    D.status_reg = 0x80;
}

// A value is out: the decoder goes on after the CPU has read it.
void Op38Produced()
{
    // The last value ends the command once it has been read.
    if (D.output_count == 0)
        NextStep = ResetStep;
}

void Op38Decode()
{
    // Status 0xC0 means the word just written is new input, 16 more bits.
    if (D.status_reg == 0xC0) {
        D.input_word = D.data_reg;
        D.bits_left = S16(D.bits_left + 16);
    }
    uint16_t v = 0;
    for (;;) {
        // Symbol table: each entry is a 2-bit prefix and 9, 0, 1 or 4 bits, giving a literal,
        // previous + 1, previous + 2 + bit, or previous + 4 + bits; previous 10, prefix 3 and bits
        // 0101 give 19.
        if (D.symbol_count != 0) {
            if (D.prefix_code == 0xFFFF) {
                if (!ReadField(2, v))
                    break;
                D.prefix_code = v;
            }
            static const uint16_t kWidth[4] = {9, 0, 1, 4};
            uint16_t b = 0;
            if (kWidth[D.prefix_code & 3] != 0 && !ReadField(kWidth[D.prefix_code & 3], b))
                break;
            uint16_t symbol;
            switch (D.prefix_code & 3) {
            case 0: symbol = b; break;
            case 1: symbol = static_cast<uint16_t>(D.prev_symbol + 1); break;
            case 2: symbol = static_cast<uint16_t>(D.prev_symbol + 2 + b); break;
            default: symbol = static_cast<uint16_t>(D.prev_symbol + 4 + b); break;
            }
            if (D.fill_index < kDSP3Symbols)
                D.symbol_table[D.fill_index] = symbol;
            D.fill_index++;
            D.prev_symbol = symbol;
            D.prefix_code = 0xFFFF;
            D.symbol_count--;
            continue;
        }
        // Group header: one bit chooses 8 groups with 3-bit numbers or 4 with 2-bit ones.
        if (D.group_bits == 0) {
            if (!ReadField(1, v))
                break;
            D.group_bits = v ? 3 : 2;
            D.groups_left = v ? 8 : 4;
            D.fill_index = 0;
            D.prev_symbol = 0;
            continue;
        }
        // Each group reads 3 bits v: codes of v + 1 bits starting at the running slot, which then
        // grows by 2^(v + 1); v = 2 gives 3-bit codes over 8 slots.
        if (D.groups_left > 0) {
            if (!ReadField(3, v))
                break;
            uint16_t g = D.fill_index & 7;
            D.group_length[g] = static_cast<uint8_t>(v + 1);
            D.group_base[g] = D.prev_symbol;
            D.prev_symbol = static_cast<uint16_t>(D.prev_symbol + (1u << (v + 1)));
            D.fill_index++;
            D.groups_left--;
            continue;
        }
        if (D.output_count == 0) {
            CrvResetDSP3();
            return;
        }
        // One bit picks 12 or 8 bits, and the field is emitted as read.
        if (D.extra_state == 1) {
            if (!ReadField(1, v))
                break;
            D.extra_width = v ? 12 : 8;
            D.extra_state = 2;
            continue;
        }
        if (D.extra_state == 2) {
            if (!ReadField(D.extra_width, v))
                break;
            D.extra_state = 0;
            D.output_count--;
            Emit(v);
            Op38Produced();
            return;
        }
        // 0xFFFF marks the group number as not yet read, so a decode cut short by input resumes at
        // the offset.
        if (D.current_group == 0xFFFF) {
            if (!ReadField(D.group_bits, v))
                break;
            D.current_group = v & 7;
        }
        if (!ReadField(D.group_length[D.current_group & 7], v))
            break;
        uint32_t slot = D.group_base[D.current_group & 7] + uint32_t(v);
        uint16_t symbol = slot < kDSP3Symbols ? D.symbol_table[slot] : 0;
        D.current_group = 0xFFFF;
        // Symbols below 0x100 are output values; a larger one is emitted shifted by a constant and
        // followed by an extra value.
        if (symbol < 0x100) {
            D.output_count--;
            Emit(symbol);
            Op38Produced();
        } else {
            D.extra_state = 1;
            Emit(static_cast<uint16_t>(symbol + 0x7F02));
        }
        return;
    }
    // The loop stopped for lack of bits.
    D.status_reg = 0xC0;  // the next input word, please
}

void Op38Counts()
{
    // Second word: how many values to produce; the decoder state is cleared and the first input
    // word requested.
    D.output_count = S16(D.data_reg);
    D.prev_symbol = 0;
    D.bits_left = 0;
    D.fill_index = 0;
    D.field_bits = 0;
    D.prefix_code = 0xFFFF;
    D.group_bits = 0;
    D.groups_left = 0;
    D.current_group = 0xFFFF;
    D.extra_state = 0;
    D.status_reg = 0xC0;
    NextStep = Op38Decode;
}

void Op38Step()
{
    // First word: how many symbol table entries follow.
    D.symbol_count = S16(D.data_reg);
    NextStep = Op38Counts;
}

// ---- command wait ----

void CommandWait()
{
    Step first = nullptr;
    // Unknown commands are ignored and the chip keeps waiting; 0x07 leaves status and fill_index
    // as they are.
    switch (D.data_reg) {
    case 0x02: first = Op02Step; break;
    case 0x03: first = Op03Step; break;
    case 0x06: first = Op06Step; break;
    case 0x07: NextStep = Op07Direction; return;
    case 0x0C:
    case 0x0F: first = ZeroStep; break;
    case 0x10: first = Op10Step; break;
    case 0x18: first = Op18Step; break;
    case 0x1C: first = Op1CStep; break;
    case 0x1E: first = Op1EStep; break;
    case 0x1F: first = Op1FStep; break;
    case 0x38: first = Op38Step; break;
    case 0x3E: first = Op3EStep; break;
    default: return;
    }
    NextStep = first;
    D.status_reg = 0x80;
    D.fill_index = 0;
}

// Before the first reset the chip waits for a command.
void RunStep() { (NextStep ? NextStep : CommandWait)(); }

}  // namespace

void CrvResetDSP3()
{
    // Status 0x84 has bit 2 set, so command bytes are single-byte accesses.
    D.data_reg = 0x0080;
    D.status_reg = 0x0084;
    NextStep = CommandWait;
}

void CrvWriteDSP3(uint8_t byte, uint32_t address)
{
    if ((address & 0xFFFF) >= static_cast<uint32_t>(DSPMapInfo.Boundary))
        return;
    // With bit 2 set each byte is a complete access.
    if (D.status_reg & 0x04) {
        D.data_reg = static_cast<uint16_t>((D.data_reg & 0xFF00) | byte);
        RunStep();
        return;
    }
    // Otherwise bit 4 toggles per byte: low byte first, and the high byte completes the word.
    // Reads and writes share this toggle, so a read between two writes pairs with them.
    D.status_reg ^= 0x10;
    if (D.status_reg & 0x10) {
        D.data_reg = static_cast<uint16_t>((D.data_reg & 0xFF00) | byte);
    } else {
        D.data_reg = static_cast<uint16_t>((D.data_reg & 0x00FF) | (byte << 8));
        RunStep();
    }
}

uint8_t CrvReadDSP3(uint32_t address)
{
    if ((address & 0xFFFF) >= static_cast<uint32_t>(DSPMapInfo.Boundary))
        return static_cast<uint8_t>(D.status_reg);
    if (D.status_reg & 0x04) {
        uint8_t b = static_cast<uint8_t>(D.data_reg);
        RunStep();
        return b;
    }
    D.status_reg ^= 0x10;
    if (D.status_reg & 0x10)
        return static_cast<uint8_t>(D.data_reg);
    // Reading the high byte completes the access and runs the step.
    uint8_t b = static_cast<uint8_t>(D.data_reg >> 8);
    RunStep();
    return b;
}
