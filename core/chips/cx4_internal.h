// Shared pieces of the Cx4: RAM access by CPU address, ROM reads and the
// geometry routines the commands have in common.
#pragma once
#include <cstdint>

#include "memory/memmap.h"

namespace cx4 {

constexpr uint32_t kRAMSize = 0x2000;

// Every RAM access wraps inside the 8 KB, whatever address a command builds.
inline uint8_t &Byte(uint32_t address) { return Memory.C4Memory[(address - 0x6000) & (kRAMSize - 1)]; }
inline uint16_t Word(uint32_t address) { return static_cast<uint16_t>(Byte(address) | (Byte(address + 1) << 8)); }
inline int16_t SignedWord(uint32_t address) { return static_cast<int16_t>(Word(address)); }
inline uint32_t Long24(uint32_t address) { return Word(address) | (static_cast<uint32_t>(Byte(address + 2)) << 16); }
inline void SetWord(uint32_t address, uint32_t value)
{
    Byte(address) = static_cast<uint8_t>(value);
    Byte(address + 1) = static_cast<uint8_t>(value >> 8);
}

// ROM bytes outside the loaded buffer read as 0.
inline uint8_t ROMByte(uint32_t offset) { return offset < kROMBufferSize - 0x8000 ? Memory.ROM[offset] : 0; }
// The ROM offset a 24-bit address has in the low-ROM layout.
inline uint32_t LowROMOffset(uint32_t address) { return ((address >> 16) & 0xFF) * 0x8000 + (address & 0x7FFF); }

int16_t Cosine(uint32_t angle);
int16_t Sine(uint32_t angle);

struct Point2 {
    int16_t x, y;
};
struct LineStep {
    int32_t count;
    int16_t stepX, stepY;
};

}  // namespace cx4

cx4::Point2 CrvRotateC4Point(int16_t x, int16_t y, int16_t z, uint8_t ax, uint8_t ay, uint8_t az, int16_t scale);
cx4::Point2 CrvProjectC4Point(int16_t x, int16_t y, int16_t z, uint8_t ax, uint8_t ay, uint8_t az, uint8_t scale);
cx4::LineStep CrvSetUpC4LineStep(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
uint16_t CrvC4ArcTangent(int16_t x, int16_t y);
cx4::Point2 CrvScaleC4Vector(int16_t x, int16_t y, int16_t length);

void CrvRunC4SpriteCommand();
void CrvDrawC4WireFrame();
void CrvScaleRotateC4Bitmap(uint32_t rowGap);
void CrvRunC4Command(uint8_t command);
