// The DSP-1 to DSP-4 math coprocessors: their records, the DSP-3 reset and
// the save-state blocks "DP1", "DP2" and "DP4". The register handlers the
// cartridge set-up installs are declared in chips/chip_hooks.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

constexpr uint32_t kDSPBufferSize = 512;  // parameters and output of DSP-1, -2, -4

struct DSP1State {
    uint8_t waiting4command;
    uint8_t first_parameter;
    uint8_t command;
    uint32_t in_count;
    uint32_t in_index;
    uint32_t out_count;  // result bytes still to read
    uint32_t out_index;
    uint8_t parameters[kDSPBufferSize];
    uint8_t output[kDSPBufferSize];

    // Projection state set by command 0x02.
    int16_t CentreX, CentreY, VOffset, VPlane_C, VPlane_E;
    int16_t SinAas, CosAas, SinAzs, CosAzs, SinAZS, CosAZS;
    int16_t SecAZS_C1, SecAZS_E1, SecAZS_C2, SecAZS_E2;
    int16_t Nx, Ny, Nz, Gx, Gy, Gz, C_Les, E_Les, G_Les;
    // Attitude matrices of commands 0x01, 0x11 and 0x21: [row][element].
    int16_t matrixA[3][3], matrixB[3][3], matrixC[3][3];

    // Latched parameters and results, named after their commands; kept in
    // the order of the saved block.
    int16_t Op00Multiplicand, Op00Multiplier, Op00Result;
    int16_t Op20Multiplicand, Op20Multiplier, Op20Result;
    int16_t Op10Coefficient, Op10Exponent, Op10CoefficientR, Op10ExponentR;
    int16_t Op04Angle, Op04Radius, Op04Sin, Op04Cos;
    int16_t Op0CA, Op0CX1, Op0CY1, Op0CX2, Op0CY2;
    int16_t Op02FX, Op02FY, Op02FZ, Op02LFE, Op02LES, Op02AAS, Op02AZS, Op02VOF, Op02VVA, Op02CX, Op02CY;
    int16_t Op0AVS, Op0AA, Op0AB, Op0AC, Op0AD;
    int16_t Op06X, Op06Y, Op06Z, Op06H, Op06V, Op06M;
    int16_t Op01m, Op01Zr, Op01Xr, Op01Yr;
    int16_t Op11m, Op11Zr, Op11Xr, Op11Yr;
    int16_t Op21m, Op21Zr, Op21Xr, Op21Yr;
    int16_t Op0DX, Op0DY, Op0DZ, Op0DF, Op0DL, Op0DU;
    int16_t Op1DX, Op1DY, Op1DZ, Op1DF, Op1DL, Op1DU;
    int16_t Op2DX, Op2DY, Op2DZ, Op2DF, Op2DL, Op2DU;
    int16_t Op03F, Op03L, Op03U, Op03X, Op03Y, Op03Z;
    int16_t Op13F, Op13L, Op13U, Op13X, Op13Y, Op13Z;
    int16_t Op23F, Op23L, Op23U, Op23X, Op23Y, Op23Z;
    int16_t Op14Zr, Op14Xr, Op14Yr, Op14U, Op14F, Op14L, Op14Zrr, Op14Xrr, Op14Yrr;
    int16_t Op0EH, Op0EV, Op0EX, Op0EY;
    int16_t Op0BX, Op0BY, Op0BZ, Op0BS;
    int16_t Op1BX, Op1BY, Op1BZ, Op1BS;
    int16_t Op2BX, Op2BY, Op2BZ, Op2BS;
    int16_t Op28X, Op28Y, Op28Z, Op28R;
    int16_t Op1CX, Op1CY, Op1CZ, Op1CXBR, Op1CYBR, Op1CZBR, Op1CXAR, Op1CYAR, Op1CZAR;
    int16_t Op1CX1, Op1CY1, Op1CZ1, Op1CX2, Op1CY2, Op1CZ2;
    int16_t Op0FRamsize, Op0FPass, Op2FUnknown, Op2FSize;
    int16_t Op08X, Op08Y, Op08Z, Op08Ll, Op08Lh;
    int16_t Op18X, Op18Y, Op18Z, Op18R, Op18D;
    int16_t Op38X, Op38Y, Op38Z, Op38R, Op38D;
};

struct DSP2State {
    uint8_t waiting4command;
    uint8_t command;
    uint32_t in_count;
    uint32_t in_index;
    uint32_t out_count;  // result bytes in total
    uint32_t out_index;
    uint8_t parameters[kDSPBufferSize];
    uint8_t output[kDSPBufferSize];
    uint8_t Op05HasLen;
    int32_t Op05Len;
    uint8_t Op05Transparent;
    uint8_t Op06HasLen;
    int32_t Op06Len;
    uint16_t Op09Word1;
    uint16_t Op09Word2;
    uint8_t Op0DHasLen;
    int32_t Op0DOutLen;
    int32_t Op0DInLen;
};

constexpr uint32_t kDSP3Cells = 8192;
constexpr uint32_t kDSP3Symbols = 512;

// Not saved in snapshots.
struct DSP3State {
    uint16_t data_reg;
    uint16_t status_reg;  // 0x84 idle / byte transfers, 0x80 word transfers, 0xC0 decoder input
    uint16_t rom_index;
    uint16_t map_width, map_height;
    int16_t cur_x, cur_y;
    // Bit-stream decoder (command 0x38).
    int16_t symbol_count;
    int16_t output_count;
    uint16_t prev_symbol;
    int16_t bits_left;
    uint16_t fill_index;
    uint16_t symbol_table[kDSP3Symbols];
    uint16_t field_bits, field_value, input_word, prefix_code;
    uint8_t group_bits;
    int16_t groups_left;
    uint16_t current_group;
    uint8_t group_length[8];
    uint16_t group_base[8];
    int16_t extra_state;
    uint8_t extra_width;
    // Echo (0x02) and bit-plane transposition (0x18).
    uint16_t echo_a, echo_b;
    uint8_t in_bytes[8], out_bytes[8];
    uint16_t block_len, block_pos;
    int16_t block_count;
    // Movement costs over the map (0x3E, 0x1E).
    int16_t start_x, start_y;
    int16_t terrain[kDSP3Cells], move_cost[kDSP3Cells], reach_cost[kDSP3Cells];
    int16_t cell_index;
    uint16_t direction;
    int16_t walk_x, walk_y;
    int16_t min_radius, max_radius;
    int16_t served_max_in, served_max_out;
    int16_t radius, steps_left, sides_left;
};

struct DSP4State {
    uint8_t waiting4command;
    uint8_t half_command;
    uint16_t command;
    uint32_t in_count;
    uint32_t in_index;
    uint32_t out_count;  // result bytes in total
    uint32_t out_index;
    uint8_t parameters[kDSPBufferSize];
    uint8_t output[kDSPBufferSize];

    uint8_t byte;
    uint16_t address;
    uint8_t Logic;  // continuation of a resumable command
    int16_t lcv, distance, raster, segments;
    int32_t world_x, world_y, world_dx, world_dy;
    int16_t world_ddx, world_ddy;
    int32_t world_xenv;
    int16_t world_yofs;
    int16_t view_x1, view_y1, view_x2, view_y2, view_dx, view_dy;
    int16_t view_xofs1, view_yofs1, view_xofs2, view_yofs2, view_yofsenv;
    int16_t view_turnoff_x, view_turnoff_dx;
    int16_t viewport_cx, viewport_cy, viewport_left, viewport_right, viewport_top, viewport_bottom;
    int16_t sprite_x, sprite_y, sprite_attr;
    uint8_t sprite_size;
    int16_t sprite_clipy, sprite_count;
    int16_t poly_clipLf[2][2], poly_clipRt[2][2], poly_ptr[2][2], poly_raster[2][2];
    int16_t poly_top[2][2], poly_bottom[2][2], poly_cx[2][2];
    int16_t poly_start[2], poly_plane[2];
    uint16_t OAM_attr[16];
    int16_t OAM_index, OAM_bits, OAM_RowMax;
    int16_t OAM_Row[32];
};

static_assert(std::is_trivially_copyable_v<DSP1State> && std::is_trivially_copyable_v<DSP2State> &&
              std::is_trivially_copyable_v<DSP3State> && std::is_trivially_copyable_v<DSP4State>);

extern DSP1State DSP1;
extern DSP2State DSP2;
extern DSP3State DSP3;
extern DSP4State DSP4;

// Data register 0x0080, status 0x0084, waiting for a command.
void CrvResetDSP3();

// Save-state blocks: the data are the fields in block order, big-endian.
// Check refuses a block whose restored counters or indexes would reach
// outside the chip's buffers; load checks first and changes nothing when it
// refuses. A block shorter than its size is refused.
constexpr size_t kDSP1StateSize = 1449;
constexpr size_t kDSP2StateSize = 1066;
constexpr size_t kDSP4StateSize = 1297;
void CrvSaveDSP1State(uint8_t *block);
bool CrvCheckDSP1State(const uint8_t *block, size_t size, const char **reason);
bool CrvLoadDSP1State(const uint8_t *block, size_t size);
void CrvSaveDSP2State(uint8_t *block);
bool CrvCheckDSP2State(const uint8_t *block, size_t size, const char **reason);
bool CrvLoadDSP2State(const uint8_t *block, size_t size);
void CrvSaveDSP4State(uint8_t *block);
bool CrvCheckDSP4State(const uint8_t *block, size_t size, const char **reason);
bool CrvLoadDSP4State(const uint8_t *block, size_t size);

// Hands the three blocks to the snapshot engine; each is written while its
// DSP is the cartridge's (a DSP-3 cartridge writes none). Called by the
// cartridge set-up when it picks a DSP; registering again changes nothing.
void CrvRegisterDSPStateBlocks();
