// Soft patching: IPS, BPS and UPS patches found by the ROM's name are
// applied to the image in memory; no file is written.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class Stream;

// Reads the patch from `stream` and patches Memory.ROM, whose image size
// *romSize it reads and updates. The header offset (512 when a copier
// header was stripped) only matters to IPS. True when applied.
using CrvPatchApplier = bool (*)(Stream *stream, uint32_t headerOffset, uint32_t *romSize);

bool CrvApplyIPSPatch(Stream *stream, uint32_t headerOffset, uint32_t *romSize);
bool CrvApplyBPSPatch(Stream *stream, uint32_t headerOffset, uint32_t *romSize);
bool CrvApplyUPSPatch(Stream *stream, uint32_t headerOffset, uint32_t *romSize);

// Looks beside the ROM, in its ZIP, in its MSU-1 pack and in the patches
// folder, and applies what it finds; sets CoreSettings.AppliedPatchKind.
void CrvApplyAutoPatches(const std::string &romPath, bool headerPresent, uint32_t &romSize);

// The stream's bytes up to its end.
std::vector<uint8_t> CrvReadWholeStream(Stream *stream);
