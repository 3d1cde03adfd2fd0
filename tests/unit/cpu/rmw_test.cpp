// Read-modify-write instructions: results and flags, 16-bit wraps and
// write order, costs and the open-bus byte.
#include <vector>

#include "chips/chip_hooks.h"
#include "cpu_fixture.h"

namespace {

using corvid::test::CPUFixture;

class ModifyTest : public CPUFixture {};

TEST_F(ModifyTest, ResultsAndFlags)
{
    // m is the operand placed at $10, a the accumulator and carry_in P's carry bit. zero and
    // negative are the raw ICPU.Zero and ICPU.Negative values: zero 0 means Z set, and for TSB and
    // TRB zero holds A AND m.
    struct Case {
        const char *what;
        uint8_t opcode;
        bool wide;
        uint16_t m, a;
        int carry_in;
        uint16_t result;
        int carry;
        uint8_t zero, negative;
    } cases[] = {
        {"ROR $01 with C", 0x66, false, 0x01, 0, 1, 0x80, 1, 0x80, 0x80},
        {"LSR $01", 0x46, false, 0x01, 0, 0, 0x00, 1, 0x00, 0x00},
        {"ASL $81", 0x06, false, 0x81, 0, 0, 0x02, 1, 0x02, 0x02},
        {"ROL $8000 16-bit", 0x26, true, 0x8000, 0, 0, 0x0000, 1, 0, 0x00},
        {"INC $FF keeps C", 0xE6, false, 0xFF, 0, 1, 0x00, 1, 0x00, 0x00},
        {"DEC $0000 16-bit", 0xC6, true, 0x0000, 0, 0, 0xFFFF, 0, 1, 0xFF},
        {"TSB A=$0F m=$F0", 0x04, false, 0xF0, 0x0F, 1, 0xFF, 1, 0x00, 0x55},
        {"TRB A=$FF m=$00", 0x14, false, 0x00, 0xFF, 0, 0x00, 0, 0x00, 0x55},
        {"TRB A=$FF m=$10", 0x14, false, 0x10, 0xFF, 0, 0x00, 0, 0x10, 0x55},
        {"TSB 16-bit", 0x04, true, 0x0F00, 0x00F0, 0, 0x0FF0, 0, 0, 0x55},
    };
    for (const Case &c : cases) {
        NextRow();
        // 0x30 selects 8-bit memory and index, 0x00 selects 16-bit; the carry goes in bit 0.
        SetP(static_cast<uint8_t>((c.wide ? 0x00 : 0x30) | c.carry_in), false);
        ICPU.Negative = 0x55;  // left alone by TSB and TRB
        Registers.A.W = c.a;
        Poke(0x000010, {static_cast<uint8_t>(c.m), static_cast<uint8_t>(c.m >> 8)});
        Program(0x7E8000, {c.opcode, 0x10});
        Step();
        EXPECT_EQ(c.wide ? PeekWord(0x000010) : Peek(0x000010), c.result) << c.what;
        EXPECT_EQ(ICPU.Carry, c.carry) << c.what;
        EXPECT_EQ(ICPU.Zero, c.zero) << c.what;
        EXPECT_EQ(ICPU.Negative, c.negative) << c.what;
        // The last byte written is the result's low byte, also for the word forms, which write the
        // high byte first.
        EXPECT_EQ(OpenBus, static_cast<uint8_t>(c.result)) << c.what;
    }
}

TEST_F(ModifyTest, AccumulatorFormsKeepHighByte)
{
    SetP(0x30, false);
    // ASL A on $C0 gives $80 with carry out, then INC and two DECs step it to $81 and on to $7F,
    // all without touching the $12.
    Registers.A.W = 0x12C0;
    OpenBus = 0x3C;
    Program(0x7E8000, {0x0A, 0x1A, 0x3A, 0x3A});
    // One opcode fetch at 8 plus one internal cycle at 6.
    EXPECT_EQ(Step(), 8 + 6);
    EXPECT_EQ(Registers.A.W, 0x1280);
    EXPECT_EQ(ICPU.Carry, 1);
    Step();
    EXPECT_EQ(Registers.A.W, 0x1281);
    Step();
    Step();
    EXPECT_EQ(Registers.A.W, 0x127F);
    // After these four instructions OpenBus still holds the value set before them.
    EXPECT_EQ(OpenBus, 0x3C);
}

TEST_F(ModifyTest, SixteenBitWraps)
{
    struct Case {
        const char *what;
        uint8_t opcode;
        std::initializer_list<uint8_t> code;
        uint16_t d;
        uint8_t db;
        uint32_t low, high;
    } cases[] = {
        {"ASL dp at $FFFF", 0x06, {0x06, 0xFF}, 0xFF00, 0x00, 0x00FFFF, 0x000000},
        {"ASL abs at $7F:FFFF", 0x0E, {0x0E, 0xFF, 0xFF}, 0, 0x7F, 0x7FFFFF, 0x800000},
        {"TSB abs at $7F:FFFF", 0x0C, {0x0C, 0xFF, 0xFF}, 0, 0x7F, 0x7FFFFF, 0x800000},
        {"TRB abs at $7F:FFFF", 0x1C, {0x1C, 0xFF, 0xFF}, 0, 0x7F, 0x7FFFFF, 0x800000},
        {"INC abs,X carries into the next bank", 0xFE, {0xFE, 0xFF, 0xFF}, 0, 0x7E, 0x7F0000, 0x7F0001},
    };
    for (const Case &c : cases) {
        NextRow();
        SetP(0x00, false);
        Registers.D.W = c.d;
        // Only INC abs,X is indexed: $7E:FFFF + 1 reaches $7F:0000.
        Registers.X.W = c.opcode == 0xFE ? 1 : 0;
        // A = 1 is the bit TSB sets and TRB clears.
        Registers.A.W = 0x0001;
        SetDB(c.db);
        Poke(c.low, {0x40});
        Poke(c.high, {0x20});
        Program(0x7E8000, c.code);
        Step();
        // The word starts as $2040: ASL gives $4080, TSB sets bit 0 for $2041, TRB finds bit 0
        // already clear, and INC adds one.
        const uint16_t expect = c.opcode == 0x0C   ? 0x2041
                                : c.opcode == 0x1C ? 0x2040
                                : c.opcode == 0xFE ? 0x2041
                                                   : 0x4080;
        EXPECT_EQ(Peek(c.low) | (Peek(c.high) << 8), expect) << c.what;
        EXPECT_EQ(OpenBus, static_cast<uint8_t>(expect)) << c.what;
    }
}

std::vector<std::pair<uint32_t, uint8_t>> writes;
void RecordWrite(uint8_t v, uint32_t a) { writes.push_back({a, v}); }
// Returns 0x7F for every read, so INC of the word $7F7F writes $7F80.
uint8_t ReadZero(uint32_t) { return 0x7F; }

TEST_F(ModifyTest, WordWrittenHighByteFirst)
{
    // Through a device that records its writes.
    SetP(0x00, false);
    SetDB(0x30);
    // Maps $30:6000-$6FFF to the DSP handlers for reads and for writes, so INC $6000 with DB $30
    // goes through the recorders.
    CrvMapRange(Memory, 0x30, 0x30, 0x6000, 0x6FFF, BlkDSP, 0);
    Memory.WriteBlockMap[CrvBlockOf(0x306000)] = BlkDSP;
    DSPWriteHandler = RecordWrite;
    DSPReadHandler = ReadZero;
    writes.clear();
    Program(0x7E8000, {0xEE, 0x00, 0x60});
    Step();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].first, 0x306001u);
    EXPECT_EQ(writes[0].second, 0x7F);
    EXPECT_EQ(writes[1].first, 0x306000u);
    EXPECT_EQ(writes[1].second, 0x80);
    // Handlers cleared so later tests do not run these functions.
    DSPWriteHandler = nullptr;
    DSPReadHandler = nullptr;
}

TEST_F(ModifyTest, CostsAndEmulationWrap)
{
    // ASL dp: opcode, operand, read, internal, write = 38 master cycles.
    SetP(0x30, false);
    Program(0x7E8000, {0x06, 0x10});
    // Four accesses at 8 plus one internal cycle at 6.
    EXPECT_EQ(Step(), 38);
    // With D's low byte set the direct-page cycle is added.
    Registers.D.W = 0x0001;
    Program(0x7E8000, {0x06, 0x10});
    // 38 plus one internal cycle of 6.
    EXPECT_EQ(Step(), 44);
    // Emulation mode, dp,X: D = $0300 wraps in the page, D = $0301 does not.
    for (uint16_t d : {0x0300, 0x0301}) {
        NextRow();
        Registers.D.W = d;
        Registers.X.W = 0x20;
        // With D $0300, $F0 + $20 = $110 wraps to $10 in page 3; with D $0301 the sum $0301 + $F0
        // + $20 = $0411 is used as it is.
        const uint32_t target = d == 0x0300 ? 0x000310 : 0x000411;
        Poke(target, {0x01});
        Program(0x7E8000, {0xF6, 0xF0});
        Step();
        EXPECT_EQ(Peek(target), 0x02) << d;
    }
}

TEST_F(ModifyTest, UnmappedIncrementUsesOpenBus)
{
    // The read of a block with no device returns the open bus, which still
    // holds the operand's high byte; the result reaches the bus.
    SetP(0x30, false);
    SetDB(0x60);
    // INC $9100 with DB $60: the 8-bit INC turns $91 into $92, which has bit 7 set, so N is set
    // and Z clear.
    Program(0x7E8000, {0xEE, 0x00, 0x91});
    Step();
    EXPECT_EQ(OpenBus, 0x92);
    EXPECT_FALSE(FlagZ());
    EXPECT_TRUE(FlagN());
}

}  // namespace
