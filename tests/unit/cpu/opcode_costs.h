// The W65C816S opcode matrix and the charges of each instruction (operand
// bytes, internal cycles, data bytes), computed from the instruction set's
// published costs independently of the handlers, for the dispatch tables of
// both processors that run it.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>

#include "cpu/cpu_tables.h"

namespace corvid::test::opcode_costs {

// Opcode matrix of the W65C816S, row-major.
// clang-format off
inline const char *const kOpcodes[256] = {
    "BRK s", "ORA (d,x)", "COP s", "ORA s", "TSB d", "ORA d", "ASL d", "ORA [d]",
    "PHP", "ORA #m", "ASL A", "PHD", "TSB a", "ORA a", "ASL a", "ORA l",
    "BPL r", "ORA (d),y", "ORA (d)", "ORA (s),y", "TRB d", "ORA d,x", "ASL d,x", "ORA [d],y",
    "CLC", "ORA a,y", "INC A", "TCS", "TRB a", "ORA a,x", "ASL a,x", "ORA l,x",
    "JSR a", "AND (d,x)", "JSL l", "AND s", "BIT d", "AND d", "ROL d", "AND [d]",
    "PLP", "AND #m", "ROL A", "PLD", "BIT a", "AND a", "ROL a", "AND l",
    "BMI r", "AND (d),y", "AND (d)", "AND (s),y", "BIT d,x", "AND d,x", "ROL d,x", "AND [d],y",
    "SEC", "AND a,y", "DEC A", "TSC", "BIT a,x", "AND a,x", "ROL a,x", "AND l,x",
    "RTI", "EOR (d,x)", "WDM", "EOR s", "MVP", "EOR d", "LSR d", "EOR [d]",
    "PHA", "EOR #m", "LSR A", "PHK", "JMP a", "EOR a", "LSR a", "EOR l",
    "BVC r", "EOR (d),y", "EOR (d)", "EOR (s),y", "MVN", "EOR d,x", "LSR d,x", "EOR [d],y",
    "CLI", "EOR a,y", "PHY", "TCD", "JML l", "EOR a,x", "LSR a,x", "EOR l,x",
    "RTS", "ADC (d,x)", "PER", "ADC s", "STZ d", "ADC d", "ROR d", "ADC [d]",
    "PLA", "ADC #m", "ROR A", "RTL", "JMP (a)", "ADC a", "ROR a", "ADC l",
    "BVS r", "ADC (d),y", "ADC (d)", "ADC (s),y", "STZ d,x", "ADC d,x", "ROR d,x", "ADC [d],y",
    "SEI", "ADC a,y", "PLY", "TDC", "JMP (a,x)", "ADC a,x", "ROR a,x", "ADC l,x",
    "BRA r", "STA (d,x)", "BRL", "STA s", "STY d", "STA d", "STX d", "STA [d]",
    "DEY", "BIT #m", "TXA", "PHB", "STY a", "STA a", "STX a", "STA l",
    "BCC r", "STA (d),y", "STA (d)", "STA (s),y", "STY d,x", "STA d,x", "STX d,y", "STA [d],y",
    "TYA", "STA a,y", "TXS", "TXY", "STZ a", "STA a,x", "STZ a,x", "STA l,x",
    "LDY #x", "LDA (d,x)", "LDX #x", "LDA s", "LDY d", "LDA d", "LDX d", "LDA [d]",
    "TAY", "LDA #m", "TAX", "PLB", "LDY a", "LDA a", "LDX a", "LDA l",
    "BCS r", "LDA (d),y", "LDA (d)", "LDA (s),y", "LDY d,x", "LDA d,x", "LDX d,y", "LDA [d],y",
    "CLV", "LDA a,y", "TSX", "TYX", "LDY a,x", "LDA a,x", "LDX a,y", "LDA l,x",
    "CPY #x", "CMP (d,x)", "REP", "CMP s", "CPY d", "CMP d", "DEC d", "CMP [d]",
    "INY", "CMP #m", "DEX", "WAI", "CPY a", "CMP a", "DEC a", "CMP l",
    "BNE r", "CMP (d),y", "CMP (d)", "CMP (s),y", "PEI", "CMP d,x", "DEC d,x", "CMP [d],y",
    "CLD", "CMP a,y", "PHX", "STP", "JML [a]", "CMP a,x", "DEC a,x", "CMP l,x",
    "CPX #x", "SBC (d,x)", "SEP", "SBC s", "CPX d", "SBC d", "INC d", "SBC [d]",
    "INX", "SBC #m", "NOP", "XBA", "CPX a", "SBC a", "INC a", "SBC l",
    "BEQ r", "SBC (d),y", "SBC (d)", "SBC (s),y", "PEA", "SBC d,x", "INC d,x", "SBC [d],y",
    "SED", "SBC a,y", "PLX", "XCE", "JSR (a,x)", "SBC a,x", "INC a,x", "SBC l,x",
};
// clang-format on

struct Mode {
    const char *name;
    // e is emulation mode; m16 and x16 make Expect use 2-byte widths for accumulator/memory and
    // for index operations, else 1 byte.
    bool e, m16, x16;
    // p is the status byte loaded for this mode, and table is the dispatch table the CPU must have
    // selected after loading it.
    uint8_t p;
    const CrvOpcodeHandler *table;
};

// Expected charges: program-bank bytes, data bytes, internal cycles; the
// length in bytes, and whether PC simply advances by it.
struct Cost {
    // Counts every byte read from the program bank, operands included; for JMP (a,x) and JSR (a,x)
    // it reaches 5 because the jump pointer is read there too, so it can exceed length.
    int program = 1;  // the opcode
    int data = 0;
    int io = 0;
    int length = 1;
    bool sequential = true;
    // Compared with PC's 16-bit offset only when sequential is false and this is nonzero.
    uint16_t pc = 0;  // where PC ends when not sequential (0: not checked)
};

// Exact string match against each entry; an empty list gives false.
inline bool In(const std::string &s, std::initializer_list<const char *> list)
{
    for (const char *x : list)
        if (s == x)
            return true;
    return false;
}

// Splits the matrix entry at whitespace into mnemonic and addressing-mode token (empty for implied
// forms), then prices data instructions from their mode and everything else from a per-mnemonic
// chain. Example: LDA a,x with m16 and x16 set gives width 2, program 3, index cycle 1 and data 2,
// so the table test expects 10*3 + 8*2 + 6*1 = 52 cycles and length 3.
inline Cost Expect(uint8_t opcode, const Mode &mode)
{
    std::istringstream in(kOpcodes[opcode]);
    std::string mn, am;
    in >> mn >> am;
    // Operand widths in bytes for accumulator/memory and for index operations.
    const int m = mode.m16 ? 2 : 1, x = mode.x16 ? 2 : 1;
    Cost c;
    // Addressing modes of the data instructions.
    enum Kind { None, Read, Write, Modify } kind = None;
    int width = 0;
    if (In(mn, {"ORA", "AND", "EOR", "ADC", "SBC", "CMP", "LDA", "BIT"}))
        kind = Read, width = m;
    else if (In(mn, {"LDX", "LDY", "CPX", "CPY"}))
        kind = Read, width = x;
    else if (In(mn, {"STA", "STZ"}))
        kind = Write, width = m;
    else if (In(mn, {"STX", "STY"}))
        kind = Write, width = x;
    else if (In(mn, {"ASL", "LSR", "ROL", "ROR", "INC", "DEC", "TSB", "TRB"}))
        kind = Modify, width = m;
    if (kind != None) {
        // Writes and modifies always pay the indexing cycle; a read pays it with a 16-bit index,
        // and with an 8-bit index only on a page crossing, which is never expected here.
        const int indexCycle = (kind != Read || mode.x16) ? 1 : 0;  // no page crossing here
        // Accumulator form: one internal cycle, no operand and no memory access, length 1.
        if (am == "A") {
            c.io = 1;
            return c;
        }
        // Immediate operands are fetched from the program bank, so they add width bytes to program
        // and length rather than to data.
        if (am == "#m" || am == "#x") {
            c.program += width;
            c.length += width;
            return c;
        }
        // Operand bytes of each mode go to program. Pointer bytes read from the direct page count
        // as data: 2 for (d), (d,x) and (d),y, 3 for [d] and [d],y. Indexed and stack-relative
        // modes add internal cycles, and an unlisted mode is reported and priced as far as it got.
        if (am == "d")
            c.program += 1;
        else if (am == "d,x" || am == "d,y")
            c.program += 1, c.io += 1;
        else if (am == "(d)")
            c.program += 1, c.data += 2;
        else if (am == "(d,x)")
            c.program += 1, c.io += 1, c.data += 2;
        else if (am == "(d),y")
            c.program += 1, c.data += 2, c.io += indexCycle;
        else if (am == "[d]" || am == "[d],y")
            c.program += 1, c.data += 3;
        else if (am == "a")
            c.program += 2;
        else if (am == "a,x" || am == "a,y")
            c.program += 2, c.io += indexCycle;
        else if (am == "l" || am == "l,x")
            c.program += 3;
        else if (am == "s")
            c.program += 1, c.io += 1;
        else if (am == "(s),y")
            c.program += 1, c.io += 2, c.data += 2;
        else
            ADD_FAILURE() << "mode " << am;
        // No data instruction reads anything else from the program bank, so its length equals the
        // program bytes counted above.
        c.length = c.program;
        // A modify reads and writes the operand, hence twice the width plus one internal cycle;
        // ASL d with an 8-bit accumulator comes to program 2, data 2, io 1.
        c.data += kind == Modify ? 2 * width : width;
        if (kind == Modify)
            c.io += 1;
        return c;
    }
    // Everything else starts as not sequential; each branch below that just advances PC sets it
    // back to true.
    c.sequential = false;
    // Emulation mode stacks one byte fewer: RTI pulls 3 bytes instead of 4, and BRK and COP push 3
    // instead of 4 before reading their 2-byte vector (data 5 against 6).
    const int stack = mode.e ? 1 : 0;
    // Implied one-cycle instructions come first. The chain after them prices pushes (one internal
    // cycle) and pulls (two) by register width, and checks that WAI and STP leave PC at $8000. For
    // jumps through memory, the returns, BRK and COP it leaves pc at 0, because their targets
    // depend on memory contents, so only cycles and length are checked.
    if (In(mn, {"CLC", "SEC", "CLI", "SEI", "CLV", "CLD", "SED", "NOP", "TCS", "TSC", "TCD", "TDC", "TAX",
                "TAY", "TXA", "TYA", "TSX", "TXS", "TXY", "TYX", "INX", "INY", "DEX", "DEY", "XCE"}))
        c.io = 1, c.sequential = true;
    else if (mn == "XBA")
        c.io = 2, c.sequential = true;
    else if (In(mn, {"PHP", "PHB", "PHK"}))
        c.io = 1, c.data = 1, c.sequential = true;
    else if (mn == "PHD")
        c.io = 1, c.data = 2, c.sequential = true;
    else if (mn == "PHA")
        c.io = 1, c.data = m, c.sequential = true;
    else if (In(mn, {"PHX", "PHY"}))
        c.io = 1, c.data = x, c.sequential = true;
    else if (In(mn, {"PLP", "PLB"}))
        c.io = 2, c.data = 1, c.sequential = true;
    else if (mn == "PLD")
        c.io = 2, c.data = 2, c.sequential = true;
    else if (mn == "PLA")
        c.io = 2, c.data = m, c.sequential = true;
    else if (In(mn, {"PLX", "PLY"}))
        c.io = 2, c.data = x, c.sequential = true;
    else if (mn == "PEA")
        c.program = 3, c.data = 2, c.length = 3, c.sequential = true;
    else if (mn == "PER")
        c.program = 3, c.io = 1, c.data = 2, c.length = 3, c.sequential = true;
    else if (mn == "PEI")
        c.program = 2, c.data = 4, c.length = 2, c.sequential = true;
    else if (mn == "WAI")
        c.io = 1, c.pc = 0x8000;
    else if (mn == "STP")
        c.io = 1, c.pc = 0x8000;
    else if (mn == "WDM")
        c.program = 2, c.length = 2, c.sequential = true;
    else if (mn == "REP" || mn == "SEP")
        c.program = 2, c.io = 1, c.length = 2, c.sequential = true;
    else if (am == "r") {
        // All flags clear: BPL, BVC, BCC, BNE and BRA are taken.
        const bool taken = In(mn, {"BPL", "BVC", "BCC", "BNE", "BRA"});
        // With the operand $10, a taken branch goes to $8002 + $10 = $8012 and adds one internal
        // cycle. Likewise BRL's $1010 counted from $8003 gives $9013, and the absolute and long
        // jumps take $1010 straight from operand bytes $10 $10.
        c.program = 2, c.length = 2, c.io = taken ? 1 : 0, c.pc = taken ? 0x8012 : 0x8002;
    } else if (mn == "BRL")
        c.program = 3, c.io = 1, c.length = 3, c.pc = 0x9013;
    else if (mn == "JMP" && am == "a")
        c.program = 3, c.length = 3, c.pc = 0x1010;
    else if (mn == "JML" && am == "l")
        c.program = 4, c.length = 4, c.pc = 0x1010;
    else if (mn == "JMP" && am == "(a)")
        c.program = 3, c.data = 2, c.length = 3;
    else if (mn == "JML" && am == "[a]")
        c.program = 3, c.data = 3, c.length = 3;
    else if (mn == "JMP" && am == "(a,x)")
        c.program = 5, c.io = 1, c.length = 3;
    else if (mn == "JSR" && am == "a")
        c.program = 3, c.io = 1, c.data = 2, c.length = 3, c.pc = 0x1010;
    else if (mn == "JSL")
        c.program = 4, c.io = 1, c.data = 3, c.length = 4, c.pc = 0x1010;
    else if (mn == "JSR" && am == "(a,x)")
        c.program = 5, c.io = 1, c.data = 2, c.length = 3;
    else if (mn == "RTS")
        c.io = 3, c.data = 2;
    else if (mn == "RTL")
        c.io = 2, c.data = 3;
    else if (mn == "RTI")
        c.io = 2, c.data = 4 - stack;
    else if (mn == "BRK" || mn == "COP")
        c.program = 2, c.data = 4 - stack + 2, c.length = 2;
    else if (mn == "MVN" || mn == "MVP")
        c.program = 3, c.data = 2, c.io = 2, c.length = 3, c.pc = 0x8003;
    else
        ADD_FAILURE() << "no cost for " << kOpcodes[opcode];
    // ADD_FAILURE marks the test failed without returning, so an unpriced opcode still yields a
    // cost and the loop goes on to the next one.
    return c;
}

}  // namespace corvid::test::opcode_costs
