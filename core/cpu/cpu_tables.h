// The six opcode dispatch tables and the four instruction-length tables.
#pragma once
#include <cstdint>

#include "cpu/cpu_state.h"

extern const CrvOpcodeHandler OpcodesE1[256];
extern const CrvOpcodeHandler OpcodesM1X1[256];
extern const CrvOpcodeHandler OpcodesM1X0[256];
extern const CrvOpcodeHandler OpcodesM0X0[256];
extern const CrvOpcodeHandler OpcodesM0X1[256];
extern const CrvOpcodeHandler OpcodesSlow[256];

// The longest instruction, in bytes (every length table stays within it).
constexpr int kLongestInstruction = 4;

extern const uint8_t OpLengthsM0X0[256];
extern const uint8_t OpLengthsM0X1[256];
extern const uint8_t OpLengthsM1X0[256];
extern const uint8_t OpLengthsM1X1[256];

// Loads that read memory and set only registers and flags: LDA, LDX, LDY,
// BIT, CMP, CPX and CPY, direct, absolute or long. Their length, 0 for
// any other opcode. With a relative branch back to it, one makes a poll.
constexpr int CrvPollLoadLength(uint8_t opcode)
{
    switch (opcode) {
    case 0xA5:
    case 0xA6:
    case 0xA4:
    case 0x24:
    case 0xC5:
    case 0xE4:
    case 0xC4: return 2;
    case 0xAD:
    case 0xAE:
    case 0xAC:
    case 0x2C:
    case 0xCD:
    case 0xEC:
    case 0xCC: return 3;
    case 0xAF:
    case 0xCF: return 4;
    default: return 0;
    }
}

// The conditional branches and BRA.
constexpr bool CrvIsRelativeBranch(uint8_t opcode) { return (opcode & 0x1F) == 0x10 || opcode == 0x80; }

// The address a poll load of `length` bytes at `load` reads, for D, the
// shifted DB and the load's operand bytes.
constexpr uint32_t CrvPollLoadAddress(const uint8_t *load, int length, uint16_t d, uint32_t shifted_db)
{
    if (length == 2)
        return (d + load[1]) & 0xFFFF;
    if (length == 3)
        return shifted_db | load[1] | (load[2] << 8);
    return load[1] | (load[2] << 8) | (static_cast<uint32_t>(load[3]) << 16);
}

// The address of the second byte a poll load reads at `a`: a direct load
// wraps in bank 0, the others carry into the next bank.
constexpr uint32_t CrvPollSecondAddress(uint32_t a, int length)
{
    return length == 2 ? (a + 1) & 0xFFFF : (a + 1) & 0xFFFFFF;
}

// A poll's longest code: a long load and its branch.
constexpr int kCrvPollCodeBytes = 6;
