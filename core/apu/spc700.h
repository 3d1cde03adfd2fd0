// The SPC700 sound CPU: its record, run loop, I/O registers, resets, saved
// section and SPC image.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

struct SMPTimer {
    uint8_t enabled;  // CONTROL bit n
    uint8_t target;   // 0 counts 256
    uint8_t stage;    // prescaler: 128 clocks for timers 0 and 1, 16 for timer 2
    uint8_t counter;
    uint8_t output;  // 4 bits, read and cleared at $FD + n
};

struct SMPState {
    int32_t clockCounter;  // runs while negative; +1 per clock
    uint8_t *ram;          // 65,536 bytes, allocated once at start-up
    uint32_t opcode;
    uint32_t cycleStep;   // 0: the next pass fetches; s: resume at step group s
    uint16_t scratch[6];  // what an instruction keeps between its clocks
    uint16_t PC;
    uint8_t SP;
    uint8_t A;  // A and Y together are YA, A the low byte
    uint8_t Y;
    uint8_t X;
    uint8_t N, V, P, B, H, I, Z, C;
    uint8_t bootROMEnabled;
    uint32_t dspAddress;  // $F2
    uint32_t regF8;
    uint32_t regF9;
    SMPTimer timers[3];
};
static_assert(std::is_trivially_copyable_v<SMPState>);

extern SMPState SMP;

// The 64-byte IPL boot ROM, mapped at $FFC0-$FFFF while enabled.
extern const uint8_t CrvSMPBootROM[64];

// One second of SPC700 clocks. A running sound unit's clock counter and
// S-DSP debt stay within a line's worth; a saved one past a second would stall
// the sound for seconds or never run the SPC700 again, and is refused.
constexpr int32_t kSMPClockLimit = 1025280;

constexpr size_t kSMPSectionSize = 65700;  // RAM + 41 little-endian 32-bit slots
constexpr size_t kSPCImageSize = 66048;

// Runs the SPC700 until clockCounter is no longer negative.
void CrvRunSMP(SMPState &state);

// I/O register read of $00F0-$00FF with its side effects (other addresses: 0).
uint8_t CrvReadSMPRegister(SMPState &state, uint16_t address);
// Register effect of a write to $00F1-$00FC; the caller stores the RAM byte.
void CrvWriteSMPRegister(SMPState &state, uint16_t address, uint8_t value);
// What the main CPU reads at $2140 + (n AND 3): RAM[$F4 + (n AND 3)].
uint8_t CrvReadSMPOutputPort(const SMPState &state, uint32_t n);

// Start-up allocation of the RAM (idempotent); released at process exit.
bool CrvAllocSMPRAM();
void CrvFreeSMPMemory();

void CrvPowerOnSMP(SMPState &state);
void CrvSoftResetSMP(SMPState &state);

// Writes the 65,700-byte SPC700 section and returns the advanced position.
uint8_t *CrvSaveSMPState(const SMPState &state, uint8_t *position);
// Checks a section of `available` bytes without applying it; on refusal the
// reason is put into *reason when given.
bool CrvCheckSMPState(const uint8_t *position, size_t available, const char **reason);
// Reads the section back and returns the advanced position, or null (and
// leaves the state alone) when the section is short or damaged.
const uint8_t *CrvLoadSMPState(SMPState &state, const uint8_t *position, size_t available);

// Fills the 66,048-byte SPC v0.30 image, with the I/O bytes as the SPC700
// would read them (the S-DSP is caught up; the timer outputs stay).
void CrvBuildSPCImage(SMPState &state, uint8_t *destination);
