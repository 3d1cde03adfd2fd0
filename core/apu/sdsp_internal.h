// S-DSP internals shared by its schedule, register file and saved form.
#pragma once
#include <cstdint>

#include "apu/sdsp.h"

extern const int16_t CrvSDSPGaussTable[512];
extern const int16_t CrvSDSPCubicTable[514];
extern const int16_t CrvSDSPSincTable[256][8];
extern const uint16_t CrvSDSPRateOffset[32];
extern const uint16_t CrvSDSPRatePeriod[32];

// Register addresses.
// clang-format off
enum : uint8_t {
    RegVolL = 0x00, RegVolR = 0x01, RegPitchL = 0x02, RegPitchH = 0x03, RegSRCN = 0x04,
    RegADSR1 = 0x05, RegADSR2 = 0x06, RegGain = 0x07, RegENVX = 0x08, RegOUTX = 0x09,
    RegMVolL = 0x0C, RegMVolR = 0x1C, RegEVolL = 0x2C, RegEVolR = 0x3C, RegKON = 0x4C,
    RegKOFF = 0x5C, RegFLG = 0x6C, RegENDX = 0x7C, RegEFB = 0x0D, RegPMON = 0x2D,
    RegNON = 0x3D, RegEON = 0x4D, RegDIR = 0x5D, RegESA = 0x6D, RegEDL = 0x7D,
};
// clang-format on

inline bool CrvSDSPRateFires(const SDSPState &d, uint32_t rate)
{
    return (static_cast<uint32_t>(d.rateCounter) + CrvSDSPRateOffset[rate]) % CrvSDSPRatePeriod[rate] == 0;
}

inline int32_t CrvClamp16(int32_t v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }

// The chip run phase by phase with every stage in full: the reference the
// faster paths of CrvRunSDSP are tested against.
void CrvRunSDSPReference(SDSPState &d, int32_t clocks);

// Interpolated output of a voice at its position (signed 16-bit).
int32_t CrvInterpolateVoice(const SDSPVoice &voice);
void CrvDecodeBRRSamples(SDSPState &d, SDSPVoice &voice);
void CrvStepEnvelope(SDSPState &d, SDSPVoice &voice);

// The release step: 8 down each sample, whatever the rates.
inline void CrvStepReleaseEnvelope(SDSPVoice &voice) { voice.envelope = voice.envelope > 8 ? voice.envelope - 8 : 0; }
