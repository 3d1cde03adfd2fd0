// The ST010's registers, saved as the "ST0" block.
#pragma once
#include <cstdint>

struct ST010StateRecord {
    uint8_t input_params[16];
    uint8_t output_params[16];
    uint8_t op_reg;
    uint8_t execute;
    uint8_t control_enable;
};
extern ST010StateRecord ST010State;
