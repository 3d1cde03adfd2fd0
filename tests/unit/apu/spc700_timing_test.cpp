// Clocks per pass of every SPC700 opcode, in the not-taken and taken forms,
// each pass run from a clock counter of -1. The operand bytes are all $10
// (dp $10, !abs $1010, rel +$10, m.b = $1010 bit 0), in plain RAM.
#include <numeric>
#include <string>

#include "spc700_fixture.h"

namespace {

using corvid::test::SMPTest;

// Selects how `Prepare` sets up the state that decides whether a branching form is taken.
enum Cond { CondNone, CondFlag, CondAlways, CondCBNE, CondDBNZDp, CondDBNZY, CondBBS, CondBBC };

// One opcode's expected timing. Each entry of `notTaken` or `taken` is the clocks of one pass, so
// several entries mean the instruction is stepped across passes. An empty list means the row has
// no such form: BRA has only a taken form, and most rows have no taken form.
struct TimingRow {
    uint8_t opcode;
    const char *name;
    int length;                 // bytes; 0 = changes PC, -1 = stays (SLEEP/STOP)
    std::vector<int> notTaken;  // clocks per pass
    std::vector<int> taken;     // for the branching forms
    Cond cond;
    int bit;
    const char *flag;  // "N0": branches when N = 0
};

// Exactly one row per opcode, as the `seen` count in the test enforces. Because every operand byte
// is $10, a taken branch of length n ends at origin+n+$10; BBS, for example, ends at origin+3+$10.
const TimingRow kRows[] = {
    {0x00, "NOP", 1, {2}, {}, CondNone, 0, ""},
    {0x01, "TCALL 0", 0, {8}, {}, CondNone, 0, ""},
    {0x02, "SET1 dp.0", 2, {4}, {}, CondNone, 0, ""},
    {0x03, "BBS dp.0,rel", 3, {5}, {7}, CondBBS, 0, ""},
    {0x04, "OR A,dp", 2, {3}, {}, CondNone, 0, ""},
    {0x05, "OR A,!abs", 3, {4}, {}, CondNone, 0, ""},
    {0x06, "OR A,(X)", 1, {3}, {}, CondNone, 0, ""},
    {0x07, "OR A,[dp+X]", 2, {6}, {}, CondNone, 0, ""},
    {0x08, "OR A,#imm", 2, {2}, {}, CondNone, 0, ""},
    {0x09, "OR dp,dp", 3, {6}, {}, CondNone, 0, ""},
    {0x0A, "OR1 C,m.b", 3, {5}, {}, CondNone, 0, ""},
    {0x0B, "ASL dp", 2, {4}, {}, CondNone, 0, ""},
    {0x0C, "ASL !abs", 3, {5}, {}, CondNone, 0, ""},
    {0x0D, "PUSH PSW", 1, {4}, {}, CondNone, 0, ""},
    {0x0E, "TSET1 !abs", 3, {6}, {}, CondNone, 0, ""},
    {0x0F, "BRK", 0, {8}, {}, CondNone, 0, ""},
    {0x10, "BPL rel", 2, {2}, {4}, CondFlag, 0, "N0"},
    {0x11, "TCALL 1", 0, {8}, {}, CondNone, 0, ""},
    {0x12, "CLR1 dp.0", 2, {4}, {}, CondNone, 0, ""},
    {0x13, "BBC dp.0,rel", 3, {5}, {7}, CondBBC, 0, ""},
    {0x14, "OR A,dp+X", 2, {4}, {}, CondNone, 0, ""},
    {0x15, "OR A,!abs+X", 3, {5}, {}, CondNone, 0, ""},
    {0x16, "OR A,!abs+Y", 3, {5}, {}, CondNone, 0, ""},
    {0x17, "OR A,[dp]+Y", 2, {6}, {}, CondNone, 0, ""},
    {0x18, "OR dp,#imm", 3, {5}, {}, CondNone, 0, ""},
    {0x19, "OR (X),(Y)", 1, {5}, {}, CondNone, 0, ""},
    {0x1A, "DECW dp", 2, {6}, {}, CondNone, 0, ""},
    {0x1B, "ASL dp+X", 2, {5}, {}, CondNone, 0, ""},
    {0x1C, "ASL A", 1, {2}, {}, CondNone, 0, ""},
    {0x1D, "DEC X", 1, {2}, {}, CondNone, 0, ""},
    {0x1E, "CMP X,!abs", 3, {4}, {}, CondNone, 0, ""},
    {0x1F, "JMP [!abs+X]", 0, {6}, {}, CondNone, 0, ""},
    {0x20, "CLRP", 1, {2}, {}, CondNone, 0, ""},
    {0x21, "TCALL 2", 0, {8}, {}, CondNone, 0, ""},
    {0x22, "SET1 dp.1", 2, {4}, {}, CondNone, 0, ""},
    {0x23, "BBS dp.1,rel", 3, {5}, {7}, CondBBS, 1, ""},
    {0x24, "AND A,dp", 2, {3}, {}, CondNone, 0, ""},
    {0x25, "AND A,!abs", 3, {4}, {}, CondNone, 0, ""},
    {0x26, "AND A,(X)", 1, {3}, {}, CondNone, 0, ""},
    {0x27, "AND A,[dp+X]", 2, {6}, {}, CondNone, 0, ""},
    {0x28, "AND A,#imm", 2, {2}, {}, CondNone, 0, ""},
    {0x29, "AND dp,dp", 3, {6}, {}, CondNone, 0, ""},
    {0x2A, "OR1 C,/m.b", 3, {5}, {}, CondNone, 0, ""},
    {0x2B, "ROL dp", 2, {4}, {}, CondNone, 0, ""},
    {0x2C, "ROL !abs", 3, {5}, {}, CondNone, 0, ""},
    {0x2D, "PUSH A", 1, {4}, {}, CondNone, 0, ""},
    {0x2E, "CBNE dp,rel", 3, {5}, {7}, CondCBNE, 0, ""},
    {0x2F, "BRA rel", 2, {}, {4}, CondAlways, 0, ""},
    {0x30, "BMI rel", 2, {2}, {4}, CondFlag, 0, "N1"},
    {0x31, "TCALL 3", 0, {8}, {}, CondNone, 0, ""},
    {0x32, "CLR1 dp.1", 2, {4}, {}, CondNone, 0, ""},
    {0x33, "BBC dp.1,rel", 3, {5}, {7}, CondBBC, 1, ""},
    {0x34, "AND A,dp+X", 2, {4}, {}, CondNone, 0, ""},
    {0x35, "AND A,!abs+X", 3, {5}, {}, CondNone, 0, ""},
    {0x36, "AND A,!abs+Y", 3, {5}, {}, CondNone, 0, ""},
    {0x37, "AND A,[dp]+Y", 2, {6}, {}, CondNone, 0, ""},
    {0x38, "AND dp,#imm", 3, {5}, {}, CondNone, 0, ""},
    {0x39, "AND (X),(Y)", 1, {5}, {}, CondNone, 0, ""},
    {0x3A, "INCW dp", 2, {6}, {}, CondNone, 0, ""},
    {0x3B, "ROL dp+X", 2, {5}, {}, CondNone, 0, ""},
    {0x3C, "ROL A", 1, {2}, {}, CondNone, 0, ""},
    {0x3D, "INC X", 1, {2}, {}, CondNone, 0, ""},
    {0x3E, "CMP X,dp", 2, {3}, {}, CondNone, 0, ""},
    {0x3F, "CALL !abs", 0, {8}, {}, CondNone, 0, ""},
    {0x40, "SETP", 1, {2}, {}, CondNone, 0, ""},
    {0x41, "TCALL 4", 0, {8}, {}, CondNone, 0, ""},
    {0x42, "SET1 dp.2", 2, {4}, {}, CondNone, 0, ""},
    {0x43, "BBS dp.2,rel", 3, {5}, {7}, CondBBS, 2, ""},
    {0x44, "EOR A,dp", 2, {3}, {}, CondNone, 0, ""},
    {0x45, "EOR A,!abs", 3, {4}, {}, CondNone, 0, ""},
    {0x46, "EOR A,(X)", 1, {3}, {}, CondNone, 0, ""},
    {0x47, "EOR A,[dp+X]", 2, {6}, {}, CondNone, 0, ""},
    {0x48, "EOR A,#imm", 2, {2}, {}, CondNone, 0, ""},
    {0x49, "EOR dp,dp", 3, {6}, {}, CondNone, 0, ""},
    {0x4A, "AND1 C,m.b", 3, {4}, {}, CondNone, 0, ""},
    {0x4B, "LSR dp", 2, {4}, {}, CondNone, 0, ""},
    {0x4C, "LSR !abs", 3, {5}, {}, CondNone, 0, ""},
    {0x4D, "PUSH X", 1, {4}, {}, CondNone, 0, ""},
    {0x4E, "TCLR1 !abs", 3, {6}, {}, CondNone, 0, ""},
    {0x4F, "PCALL up", 0, {6}, {}, CondNone, 0, ""},
    {0x50, "BVC rel", 2, {2}, {4}, CondFlag, 0, "V0"},
    {0x51, "TCALL 5", 0, {8}, {}, CondNone, 0, ""},
    {0x52, "CLR1 dp.2", 2, {4}, {}, CondNone, 0, ""},
    {0x53, "BBC dp.2,rel", 3, {5}, {7}, CondBBC, 2, ""},
    {0x54, "EOR A,dp+X", 2, {4}, {}, CondNone, 0, ""},
    {0x55, "EOR A,!abs+X", 3, {5}, {}, CondNone, 0, ""},
    {0x56, "EOR A,!abs+Y", 3, {5}, {}, CondNone, 0, ""},
    {0x57, "EOR A,[dp]+Y", 2, {6}, {}, CondNone, 0, ""},
    {0x58, "EOR dp,#imm", 3, {5}, {}, CondNone, 0, ""},
    {0x59, "EOR (X),(Y)", 1, {5}, {}, CondNone, 0, ""},
    {0x5A, "CMPW YA,dp", 2, {4}, {}, CondNone, 0, ""},
    {0x5B, "LSR dp+X", 2, {5}, {}, CondNone, 0, ""},
    {0x5C, "LSR A", 1, {2}, {}, CondNone, 0, ""},
    {0x5D, "MOV X,A", 1, {2}, {}, CondNone, 0, ""},
    {0x5E, "CMP Y,!abs", 3, {4}, {}, CondNone, 0, ""},
    {0x5F, "JMP !abs", 0, {3}, {}, CondNone, 0, ""},
    {0x60, "CLRC", 1, {2}, {}, CondNone, 0, ""},
    {0x61, "TCALL 6", 0, {8}, {}, CondNone, 0, ""},
    {0x62, "SET1 dp.3", 2, {4}, {}, CondNone, 0, ""},
    {0x63, "BBS dp.3,rel", 3, {5}, {7}, CondBBS, 3, ""},
    {0x64, "CMP A,dp", 2, {3}, {}, CondNone, 0, ""},
    {0x65, "CMP A,!abs", 3, {4}, {}, CondNone, 0, ""},
    {0x66, "CMP A,(X)", 1, {3}, {}, CondNone, 0, ""},
    {0x67, "CMP A,[dp+X]", 2, {6}, {}, CondNone, 0, ""},
    {0x68, "CMP A,#imm", 2, {2}, {}, CondNone, 0, ""},
    {0x69, "CMP dp,dp", 3, {6}, {}, CondNone, 0, ""},
    {0x6A, "AND1 C,/m.b", 3, {4}, {}, CondNone, 0, ""},
    {0x6B, "ROR dp", 2, {4}, {}, CondNone, 0, ""},
    {0x6C, "ROR !abs", 3, {5}, {}, CondNone, 0, ""},
    {0x6D, "PUSH Y", 1, {4}, {}, CondNone, 0, ""},
    {0x6E, "DBNZ dp,rel", 3, {5}, {7}, CondDBNZDp, 0, ""},
    {0x6F, "RET", 0, {5}, {}, CondNone, 0, ""},
    {0x70, "BVS rel", 2, {2}, {4}, CondFlag, 0, "V1"},
    {0x71, "TCALL 7", 0, {8}, {}, CondNone, 0, ""},
    {0x72, "CLR1 dp.3", 2, {4}, {}, CondNone, 0, ""},
    {0x73, "BBC dp.3,rel", 3, {5}, {7}, CondBBC, 3, ""},
    {0x74, "CMP A,dp+X", 2, {4}, {}, CondNone, 0, ""},
    {0x75, "CMP A,!abs+X", 3, {5}, {}, CondNone, 0, ""},
    {0x76, "CMP A,!abs+Y", 3, {5}, {}, CondNone, 0, ""},
    {0x77, "CMP A,[dp]+Y", 2, {6}, {}, CondNone, 0, ""},
    {0x78, "CMP dp,#imm", 3, {5}, {}, CondNone, 0, ""},
    {0x79, "CMP (X),(Y)", 1, {5}, {}, CondNone, 0, ""},
    {0x7A, "ADDW YA,dp", 2, {5}, {}, CondNone, 0, ""},
    {0x7B, "ROR dp+X", 2, {5}, {}, CondNone, 0, ""},
    {0x7C, "ROR A", 1, {2}, {}, CondNone, 0, ""},
    {0x7D, "MOV A,X", 1, {2}, {}, CondNone, 0, ""},
    {0x7E, "CMP Y,dp", 2, {2, 1}, {}, CondNone, 0, ""},
    {0x7F, "RETI", 0, {6}, {}, CondNone, 0, ""},
    {0x80, "SETC", 1, {2}, {}, CondNone, 0, ""},
    {0x81, "TCALL 8", 0, {8}, {}, CondNone, 0, ""},
    {0x82, "SET1 dp.4", 2, {4}, {}, CondNone, 0, ""},
    {0x83, "BBS dp.4,rel", 3, {5}, {7}, CondBBS, 4, ""},
    {0x84, "ADC A,dp", 2, {3}, {}, CondNone, 0, ""},
    {0x85, "ADC A,!abs", 3, {4}, {}, CondNone, 0, ""},
    {0x86, "ADC A,(X)", 1, {3}, {}, CondNone, 0, ""},
    {0x87, "ADC A,[dp+X]", 2, {6}, {}, CondNone, 0, ""},
    {0x88, "ADC A,#imm", 2, {2}, {}, CondNone, 0, ""},
    {0x89, "ADC dp,dp", 3, {6}, {}, CondNone, 0, ""},
    {0x8A, "EOR1 C,m.b", 3, {5}, {}, CondNone, 0, ""},
    {0x8B, "DEC dp", 2, {4}, {}, CondNone, 0, ""},
    {0x8C, "DEC !abs", 3, {5}, {}, CondNone, 0, ""},
    {0x8D, "MOV Y,#imm", 2, {2}, {}, CondNone, 0, ""},
    {0x8E, "POP PSW", 1, {4}, {}, CondNone, 0, ""},
    {0x8F, "MOV dp,#imm", 3, {3, 1, 1}, {}, CondNone, 0, ""},
    {0x90, "BCC rel", 2, {2}, {4}, CondFlag, 0, "C0"},
    {0x91, "TCALL 9", 0, {8}, {}, CondNone, 0, ""},
    {0x92, "CLR1 dp.4", 2, {4}, {}, CondNone, 0, ""},
    {0x93, "BBC dp.4,rel", 3, {5}, {7}, CondBBC, 4, ""},
    {0x94, "ADC A,dp+X", 2, {4}, {}, CondNone, 0, ""},
    {0x95, "ADC A,!abs+X", 3, {5}, {}, CondNone, 0, ""},
    {0x96, "ADC A,!abs+Y", 3, {5}, {}, CondNone, 0, ""},
    {0x97, "ADC A,[dp]+Y", 2, {6}, {}, CondNone, 0, ""},
    {0x98, "ADC dp,#imm", 3, {5}, {}, CondNone, 0, ""},
    {0x99, "ADC (X),(Y)", 1, {5}, {}, CondNone, 0, ""},
    {0x9A, "SUBW YA,dp", 2, {5}, {}, CondNone, 0, ""},
    {0x9B, "DEC dp+X", 2, {5}, {}, CondNone, 0, ""},
    {0x9C, "DEC A", 1, {2}, {}, CondNone, 0, ""},
    {0x9D, "MOV X,SP", 1, {2}, {}, CondNone, 0, ""},
    {0x9E, "DIV YA,X", 1, {12}, {}, CondNone, 0, ""},
    {0x9F, "XCN A", 1, {5}, {}, CondNone, 0, ""},
    {0xA0, "EI", 1, {3}, {}, CondNone, 0, ""},
    {0xA1, "TCALL 10", 0, {8}, {}, CondNone, 0, ""},
    {0xA2, "SET1 dp.5", 2, {4}, {}, CondNone, 0, ""},
    {0xA3, "BBS dp.5,rel", 3, {5}, {7}, CondBBS, 5, ""},
    {0xA4, "SBC A,dp", 2, {3}, {}, CondNone, 0, ""},
    {0xA5, "SBC A,!abs", 3, {4}, {}, CondNone, 0, ""},
    {0xA6, "SBC A,(X)", 1, {3}, {}, CondNone, 0, ""},
    {0xA7, "SBC A,[dp+X]", 2, {6}, {}, CondNone, 0, ""},
    {0xA8, "SBC A,#imm", 2, {2}, {}, CondNone, 0, ""},
    {0xA9, "SBC dp,dp", 3, {6}, {}, CondNone, 0, ""},
    {0xAA, "MOV1 C,m.b", 3, {3, 1}, {}, CondNone, 0, ""},
    {0xAB, "INC dp", 2, {4}, {}, CondNone, 0, ""},
    {0xAC, "INC !abs", 3, {5}, {}, CondNone, 0, ""},
    {0xAD, "CMP Y,#imm", 2, {2}, {}, CondNone, 0, ""},
    {0xAE, "POP A", 1, {4}, {}, CondNone, 0, ""},
    {0xAF, "MOV (X)+,A", 1, {3, 1}, {}, CondNone, 0, ""},
    {0xB0, "BCS rel", 2, {2}, {4}, CondFlag, 0, "C1"},
    {0xB1, "TCALL 11", 0, {8}, {}, CondNone, 0, ""},
    {0xB2, "CLR1 dp.5", 2, {4}, {}, CondNone, 0, ""},
    {0xB3, "BBC dp.5,rel", 3, {5}, {7}, CondBBC, 5, ""},
    {0xB4, "SBC A,dp+X", 2, {4}, {}, CondNone, 0, ""},
    {0xB5, "SBC A,!abs+X", 3, {5}, {}, CondNone, 0, ""},
    {0xB6, "SBC A,!abs+Y", 3, {5}, {}, CondNone, 0, ""},
    {0xB7, "SBC A,[dp]+Y", 2, {6}, {}, CondNone, 0, ""},
    {0xB8, "SBC dp,#imm", 3, {5}, {}, CondNone, 0, ""},
    {0xB9, "SBC (X),(Y)", 1, {5}, {}, CondNone, 0, ""},
    {0xBA, "MOVW YA,dp", 2, {2, 2, 1}, {}, CondNone, 0, ""},
    {0xBB, "INC dp+X", 2, {5}, {}, CondNone, 0, ""},
    {0xBC, "INC A", 1, {2}, {}, CondNone, 0, ""},
    {0xBD, "MOV SP,X", 1, {2}, {}, CondNone, 0, ""},
    {0xBE, "DAS A", 1, {3}, {}, CondNone, 0, ""},
    {0xBF, "MOV A,(X)+", 1, {2, 2}, {}, CondNone, 0, ""},
    {0xC0, "DI", 1, {3}, {}, CondNone, 0, ""},
    {0xC1, "TCALL 12", 0, {8}, {}, CondNone, 0, ""},
    {0xC2, "SET1 dp.6", 2, {4}, {}, CondNone, 0, ""},
    {0xC3, "BBS dp.6,rel", 3, {5}, {7}, CondBBS, 6, ""},
    {0xC4, "MOV dp,A", 2, {2, 1, 1}, {}, CondNone, 0, ""},
    {0xC5, "MOV !abs,A", 3, {2, 1, 1, 1}, {}, CondNone, 0, ""},
    {0xC6, "MOV (X),A", 1, {2, 1, 1}, {}, CondNone, 0, ""},
    {0xC7, "MOV [dp+X],A", 2, {3, 1, 1, 1, 1}, {}, CondNone, 0, ""},
    {0xC8, "CMP X,#imm", 2, {2}, {}, CondNone, 0, ""},
    {0xC9, "MOV !abs,X", 3, {2, 1, 1, 1}, {}, CondNone, 0, ""},
    {0xCA, "MOV1 m.b,C", 3, {3, 2, 1}, {}, CondNone, 0, ""},
    {0xCB, "MOV dp,Y", 2, {2, 1, 1}, {}, CondNone, 0, ""},
    {0xCC, "MOV !abs,Y", 3, {2, 1, 1, 1}, {}, CondNone, 0, ""},
    {0xCD, "MOV X,#imm", 2, {2}, {}, CondNone, 0, ""},
    {0xCE, "POP X", 1, {4}, {}, CondNone, 0, ""},
    {0xCF, "MUL YA", 1, {9}, {}, CondNone, 0, ""},
    {0xD0, "BNE rel", 2, {2}, {4}, CondFlag, 0, "Z0"},
    {0xD1, "TCALL 13", 0, {8}, {}, CondNone, 0, ""},
    {0xD2, "CLR1 dp.6", 2, {4}, {}, CondNone, 0, ""},
    {0xD3, "BBC dp.6,rel", 3, {5}, {7}, CondBBC, 6, ""},
    {0xD4, "MOV dp+X,A", 2, {3, 1, 1}, {}, CondNone, 0, ""},
    {0xD5, "MOV !abs+X,A", 3, {4, 1, 1}, {}, CondNone, 0, ""},
    {0xD6, "MOV !abs+Y,A", 3, {4, 1, 1}, {}, CondNone, 0, ""},
    {0xD7, "MOV [dp]+Y,A", 2, {2, 1, 2, 1, 1}, {}, CondNone, 0, ""},
    {0xD8, "MOV dp,X", 2, {2, 1, 1}, {}, CondNone, 0, ""},
    {0xD9, "MOV dp+Y,X", 2, {3, 1, 1}, {}, CondNone, 0, ""},
    {0xDA, "MOVW dp,YA", 2, {2, 1, 1, 1}, {}, CondNone, 0, ""},
    {0xDB, "MOV dp+X,Y", 2, {3, 1, 1}, {}, CondNone, 0, ""},
    {0xDC, "DEC Y", 1, {2}, {}, CondNone, 0, ""},
    {0xDD, "MOV A,Y", 1, {2}, {}, CondNone, 0, ""},
    {0xDE, "CBNE dp+X,rel", 3, {6}, {8}, CondCBNE, 0, ""},
    {0xDF, "DAA A", 1, {3}, {}, CondNone, 0, ""},
    {0xE0, "CLRV", 1, {2}, {}, CondNone, 0, ""},
    {0xE1, "TCALL 14", 0, {8}, {}, CondNone, 0, ""},
    {0xE2, "SET1 dp.7", 2, {4}, {}, CondNone, 0, ""},
    {0xE3, "BBS dp.7,rel", 3, {5}, {7}, CondBBS, 7, ""},
    {0xE4, "MOV A,dp", 2, {2, 1}, {}, CondNone, 0, ""},
    {0xE5, "MOV A,!abs", 3, {2, 1, 1}, {}, CondNone, 0, ""},
    {0xE6, "MOV A,(X)", 1, {2, 1}, {}, CondNone, 0, ""},
    {0xE7, "MOV A,[dp+X]", 2, {3, 1, 1, 1}, {}, CondNone, 0, ""},
    {0xE8, "MOV A,#imm", 2, {2}, {}, CondNone, 0, ""},
    {0xE9, "MOV X,!abs", 3, {3, 1}, {}, CondNone, 0, ""},
    {0xEA, "NOT1 m.b", 3, {5}, {}, CondNone, 0, ""},
    {0xEB, "MOV Y,dp", 2, {2, 1}, {}, CondNone, 0, ""},
    {0xEC, "MOV Y,!abs", 3, {3, 1}, {}, CondNone, 0, ""},
    {0xED, "NOTC", 1, {3}, {}, CondNone, 0, ""},
    {0xEE, "POP Y", 1, {4}, {}, CondNone, 0, ""},
    {0xEF, "SLEEP", -1, {3}, {}, CondNone, 0, ""},
    {0xF0, "BEQ rel", 2, {2}, {4}, CondFlag, 0, "Z1"},
    {0xF1, "TCALL 15", 0, {8}, {}, CondNone, 0, ""},
    {0xF2, "CLR1 dp.7", 2, {4}, {}, CondNone, 0, ""},
    {0xF3, "BBC dp.7,rel", 3, {5}, {7}, CondBBC, 7, ""},
    {0xF4, "MOV A,dp+X", 2, {3, 1}, {}, CondNone, 0, ""},
    {0xF5, "MOV A,!abs+X", 3, {4, 1}, {}, CondNone, 0, ""},
    {0xF6, "MOV A,!abs+Y", 3, {4, 1}, {}, CondNone, 0, ""},
    {0xF7, "MOV A,[dp]+Y", 2, {3, 1, 1, 1}, {}, CondNone, 0, ""},
    {0xF8, "MOV X,dp", 2, {2, 1}, {}, CondNone, 0, ""},
    {0xF9, "MOV X,dp+Y", 2, {3, 1}, {}, CondNone, 0, ""},
    {0xFA, "MOV dp,dp", 3, {2, 1, 1, 1}, {}, CondNone, 0, ""},
    {0xFB, "MOV Y,dp+X", 2, {3, 1}, {}, CondNone, 0, ""},
    {0xFC, "INC Y", 1, {2}, {}, CondNone, 0, ""},
    {0xFD, "MOV Y,A", 1, {2}, {}, CondNone, 0, ""},
    {0xFE, "DBNZ Y,rel", 2, {4}, {6}, CondDBNZY, 0, ""},
    {0xFF, "STOP", -1, {3}, {}, CondNone, 0, ""},
};

class SMPTimingTest : public SMPTest {
protected:
    // Sets up the operand bytes and the state that makes the form (not) taken.
    void Prepare(const TimingRow &row, bool taken)
    {
        // The opcode is followed by two $10 bytes. X and Y are zeroed so indexed forms hit the
        // same $10 or $1010 addresses as the plain ones.
        Program({row.opcode, 0x10, 0x10});
        SMP.X = SMP.Y = 0;
        switch (row.cond) {
        case CondFlag: {
            // The flag letter's position in "NVCZ" selects the member to set. For "V0", find gives
            // 1, so V is set to 0 for the taken form and to 1 for the not-taken form.
            uint8_t SMPState::*flags[] = {&SMPState::N, &SMPState::V, &SMPState::C, &SMPState::Z};
            const char names[] = "NVCZ";
            uint8_t want = row.flag[1] - '0';
            SMP.*flags[std::string(names).find(row.flag[0])] = taken ? want : !want;
            break;
        }
        // CBNE's taken and not-taken forms differ only in A, which is 1 for the taken run and 0
        // for the not-taken run.
        case CondCBNE: SMP.A = taken ? 1 : 0; break;
        // The byte is decremented before its test, so 2 falls to 1 and branches, while 1 falls to
        // 0 and does not.
        case CondDBNZDp: SMP.ram[0x10] = taken ? 2 : 1; break;
        case CondDBNZY: SMP.Y = taken ? 2 : 1; break;
        // Every bit is set or cleared at once, so the same setup works for any bit number 0 to 7.
        case CondBBS: SMP.ram[0x10] = taken ? 0xFF : 0x00; break;
        case CondBBC: SMP.ram[0x10] = taken ? 0x00 : 0xFF; break;
        default: break;
        }
    }

    // Runs the instruction pass by pass and compares the clocks of each pass, then checks that no
    // step is pending. It checks PC only for rows with a fixed length or that stay put; rows of
    // length 0 change PC to a target this test does not check.
    void Check(const TimingRow &row, bool taken, const std::vector<int> &expected)
    {
        SCOPED_TRACE(std::string(row.name) + (taken ? " (taken)" : ""));
        Prepare(row, taken);
        std::vector<int> passes = RunInstruction();
        EXPECT_EQ(passes, expected);
        EXPECT_EQ(SMP.cycleStep, 0u);
        if (row.length > 0) {
            // A taken branch adds the $10 displacement. For example, a taken BNE ends at
            // origin+2+$10, and a not-taken one ends at origin+2.
            EXPECT_EQ(SMP.PC, kOrigin + row.length + (taken ? 0x10 : 0));
        } else if (row.length < 0) {
            EXPECT_EQ(SMP.PC, kOrigin);
        }

        // The total does not depend on where the runs end: one run with the
        // whole budget ends exactly at 0.
        NextRow();
        Prepare(row, taken);
        int total = std::accumulate(expected.begin(), expected.end(), 0);
        // With a budget equal to the sum (7 for $D7: 2+1+2+1+1), the run uses exactly that many
        // clocks, leaves the counter at 0 and no step pending, and adds all 7 to `dspClockDebt`.
        EXPECT_EQ(RunClocks(total), total);
        EXPECT_EQ(SMP.clockCounter, 0);
        EXPECT_EQ(SMP.cycleStep, 0u);
        EXPECT_EQ(APUClock.dspClockDebt, total);
    }
};

TEST_F(SMPTimingTest, EveryOpcodeTakesItsClocksPerPass)
{
    // Counts rows per opcode, so a missing or duplicated row fails for that opcode.
    int seen[256] = {};
    for (const TimingRow &row : kRows) {
        seen[row.opcode]++;
        if (!row.notTaken.empty()) {
            NextRow();
            Check(row, false, row.notTaken);
        }
        if (!row.taken.empty()) {
            NextRow();
            Check(row, true, row.taken);
        }
    }
    for (int op = 0; op < 256; op++)
        EXPECT_EQ(seen[op], 1) << "opcode " << op;
}

// Only a negative counter runs anything. At 0 no byte is fetched, PC and A are unchanged, and no
// clocks are added to the DSP debt.
TEST_F(SMPTimingTest, ACounterOfZeroRunsNothing)
{
    Program({0xE8, 0x55});  // MOV A,#$55
    SMP.clockCounter = 0;
    CrvRunSMP(SMP);
    EXPECT_EQ(SMP.PC, kOrigin);
    EXPECT_EQ(SMP.A, 0);
    EXPECT_EQ(SMP.clockCounter, 0);
    EXPECT_EQ(APUClock.dspClockDebt, 0);
}

// The run does not stop mid-instruction. From -1 with a budget of 1, the 8-clock taken CBNE runs
// whole and overshoots the counter to 7, while `RunClocks` reports the 8 clocks used.
TEST_F(SMPTimingTest, ARunEndsOnlyAfterAWholeInstructionOrStepGroup)
{
    // A taken CBNE dp+X,rel is 8 clocks: a budget of 1 leaves the counter at 7.
    Program({0xDE, 0x10, 0x10});
    SMP.A = 1;
    EXPECT_EQ(RunClocks(1), 8);
    EXPECT_EQ(SMP.clockCounter, 7);
    // The surplus is owed back: a budget of 7 more runs nothing.
    SMP.clockCounter -= 7;
    CrvRunSMP(SMP);
    EXPECT_EQ(SMP.PC, kOrigin + 3 + 0x10);
}

}  // namespace
