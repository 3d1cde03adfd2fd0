// The SPC7110: a graphics decompressor read through the data port $4800
// (or by DMA), a direct data-ROM port, a multiply/divide unit, 1 MB data-ROM
// slices at $D0-$FF, the battery-RAM switch, and on some cartridges an
// RTC-4513 clock at $4840-$4842.
#pragma once
#include <cstdint>

// The compressed data lie from 1 MB on; D bytes of them, every offset taken
// modulo D (0 for an image of 1 MB or less, which set-up refuses).
constexpr uint32_t kSPC7110DataROMStart = 0x100000;
uint32_t CrvSPC7110DataROMSize();
uint8_t CrvReadSPC7110DataByte(uint32_t offset);

class SPC7110Decompressor {
public:
    SPC7110Decompressor();

    void init(uint32_t mode, uint32_t offset, uint32_t skip);
    uint8_t read();
    // Idle (mode 3) with an empty ring; the contexts are kept.
    void stop();
    // Bit planes of a row: mode 1's 8 two-bit pixels (the first in bits
    // 15-14) as bit 1 over bit 0; mode 2's 8 four-bit pixels as bit 3 over
    // 2, 1 and 0, one plane per byte, the first pixel in bit 7.
    uint16_t planesOfMode1Row(uint32_t pixels) const;
    uint32_t planesOfMode2Row(uint32_t pixels) const;

    struct Context {
        uint8_t index;   // row of the evolution table
        uint8_t invert;  // the more probable bit
    };

    // Saved in "S71".
    uint32_t decomp_mode = 3;
    uint32_t decomp_offset = 0;
    uint8_t decomp_buffer[64] = {};
    uint32_t decomp_buffer_rdoffset = 0;
    uint32_t decomp_buffer_wroffset = 0;
    uint32_t decomp_buffer_length = 0;
    Context context[32] = {};

private:
    void mode0();
    void mode1();
    void mode2();
    void decodeMore();
    void put(uint8_t byte);
    uint8_t nextDataByte();
    int inputBit();
    // One binary decision in context x: the bit, and whether it was the LPS.
    int decide(int x, int &lps);
    void primeCoder();

    // The coder's registers; not part of a snapshot.
    uint8_t span = 0xFF;
    uint8_t value = 0;
    uint8_t input = 0;
    int bitsLeft = 8;
    uint32_t out0 = 0, lps0 = 0, inv0 = 0;  // mode 0
    uint32_t pixels = 0;                    // modes 1 and 2: newest pixel lowest
    uint32_t above = 0;                     // mode 2: the pixels above
    uint8_t order[16] = {};
    uint8_t planeBuffer[16] = {};
    uint32_t planeFill = 0;

    uint32_t mode1Table[2][256];
    uint32_t mode2Table[4][256];
};

struct SPC7110Chip {
    uint8_t r4801, r4802, r4803, r4804, r4805, r4806, r4807, r4808, r4809, r480a, r480b, r480c;
    SPC7110Decompressor decomp;
    uint8_t r4811, r4812, r4813, r4814, r4815, r4816, r4817, r4818;
    uint8_t r481x;
    uint8_t r4814_latch, r4815_latch;
    uint8_t r4820, r4821, r4822, r4823, r4824, r4825, r4826, r4827, r4828, r4829, r482a, r482b, r482c, r482d, r482e,
        r482f;
    uint8_t r4830, r4831, r4832, r4833, r4834;
    uint32_t dx_offset, ex_offset, fx_offset;
    uint8_t r4840, r4841, r4842;
    uint32_t rtc_state;  // 0 idle, 1 awaiting a command, 2 index or reading, 3 writing
    uint32_t rtc_mode;   // 0x0C read, 0x03 write
    uint32_t rtc_index;  // clock register 0-15

    void writeRegister(uint8_t value, uint32_t address);
    uint8_t readRegister(uint32_t address);
};
extern SPC7110Chip SPC7110;
// The chip's decompressor, as the DMA reads it.
extern SPC7110Decompressor &SPC7110Decoder;

// The RTC-4513 at $4840-$4842 (only with the clock).
void CrvWriteRTC4513Select(uint8_t value);
void CrvWriteRTC4513Data(uint8_t value);
uint8_t CrvReadRTC4513Data();

// Read map of $6000-$7FFF in banks $00 and $30 by bit 7 of $4830: battery
// RAM when set, the same read-only otherwise.
void CrvApplySPC7110SRAMSwitch();

// The block "S71", 219 bytes, big-endian (snapshots from version 6 on);
// registered with "CLK" by the cartridge set-up.
void CrvRegisterSPC7110StateBlocks();
constexpr uint32_t kSPC7110BlockSize = 219;
bool CrvSPC7110BlockPresent();
uint32_t CrvSPC7110BlockSize(int version);
void CrvSaveSPC7110Block(uint8_t *data);
bool CrvCheckSPC7110Block(const uint8_t *data, uint32_t size, int version, const char **reason);
void CrvLoadSPC7110Block(const uint8_t *data, uint32_t size, int version);
// What a load rebuilds from the restored registers: the slice offsets, the
// battery-RAM map, and the clock brought up to now.
void CrvRestoreSPC7110AfterLoad();
