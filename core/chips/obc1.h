// The OBC1 sprite table chip: its selection record and save-state blocks.
#pragma once
#include <cstdint>

struct OBC1StateRecord {
    uint16_t address;  // selected entry, 0-127
    uint16_t basePtr;  // RAM offset of the selected table bank: 0x1800 or 0x1C00
    uint16_t shift;    // bit position of the entry's high-table field: 0, 2, 4 or 6
};
extern OBC1StateRecord OBC1State;

// Block "OBC" data: refuses a selection outside the RAM's table banks.
bool CrvCheckOBC1State(const uint8_t *data, uint32_t size, const char **reason);
