// DSP-1 arithmetic shared by its command set, its tables and their tests.
#pragma once
#include <cstdint>

// Constant tables, filled before main runs.
extern uint16_t DSP1DataROM[1024];  // readable with command 0x1F
extern int16_t DSP1SineTable[256];
extern int16_t DSP1FineSineTable[256];
extern const int16_t DSP1MaxAZS[16];

// A value and its normalisation shift, or a coefficient and exponent.
struct DSP1Pair {
    int16_t c;
    int16_t e;
};

int16_t DSP1Sin(int16_t angle);
int16_t DSP1Cos(int16_t angle);
DSP1Pair DSP1Normalize(int16_t m);
DSP1Pair DSP1NormalizeDouble(int32_t p);
DSP1Pair DSP1Inverse(int16_t coefficient, int16_t exponent);
int16_t DSP1Denormalize(int16_t coefficient, int32_t exponent);
