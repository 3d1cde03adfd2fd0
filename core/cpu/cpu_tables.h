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
