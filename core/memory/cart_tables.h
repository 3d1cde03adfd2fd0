// Region and licensee names shown for a cartridge.
#pragma once
#include <array>
#include <cstdint>

constexpr uint32_t kLicenseeCount = 666;
constexpr uint32_t kRegionCount = 14;

// Indexed by licensee number; null where the number has no name.
extern const std::array<const char *, kLicenseeCount> kLicenseeNames;
extern const char *const kRegionNames[kRegionCount];
