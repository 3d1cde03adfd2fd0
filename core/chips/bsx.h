// The Satellaview BS-X base unit: its memory controller (MMC), the flash
// memory pack, the PSRAM and BIOS mapping, and the satellite receiver at
// $2188-$219F fed from broadcast files.
#pragma once
#include <cstdint>

struct BSXState {
    // Saved as block "BSX", in this order.
    uint8_t dirty;  // a staged MMC value differs from the applied map
    uint8_t dirty2;
    uint8_t bootup;          // started through the BIOS
    uint8_t flash_enable;    // reads of $5555 give 0x80
    uint8_t write_enable;    // the next flash write programs a byte
    uint8_t read_enable;     // reads of $FF00-$FF12 give the chip information
    uint32_t flash_command;  // the last four command bytes, newest lowest
    uint32_t old_write;
    uint32_t new_write;
    uint8_t out_index;  // next byte of the time packet, 0-22
    uint8_t output[32];
    uint8_t PPU[32];       // receiver registers $2180-$219F
    uint8_t MMC[16];       // MMC registers as written, by bank of $xx:5000
    uint8_t prevMMC[16];   // the values the map was last built from
    uint8_t test2192[32];  // the time packet of channel 0

    // Not saved.
    uint8_t status_once;  // the next flash read gives 0x80
    uint8_t status_at_4;  // reads of $0004/$8004 give 0x82
    uint8_t status_at_2;  // reads of $0002/$8002 give 0xC0
};
extern BSXState BSX;

// Bytes of the "BSX" block.
constexpr uint32_t kBSXBlockSize = 147;

// The last byte of the time packet; the read position wraps after it.
constexpr uint8_t kBSXTimePacketLast = 22;

void CrvMapBSXPSRAM(uint32_t first_bank);
// After a snapshot load: the map shows the applied registers while staged
// changes stay pending.
void CrvRestoreBSXAfterLoad();
void CrvRegisterBSXStateBlock();

// The receiver, in bsx_receiver.cpp.
void CrvResetBSXReceiver();
// Forgets which channels were reported missing (a new cartridge).
void CrvForgetBSXReports();
void CrvOpenBSXStream1(uint32_t number);
void CrvOpenBSXStream2(uint32_t number);
uint8_t CrvReadBSXTimePacket();
