// Shared by the single- and two-cartridge loaders and the battery files.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "memory/memmap.h"
#include "memory/rom_loader.h"

// A Satellaview memory pack.
constexpr uint32_t kMemoryPackSize = 0x100000;

// What a load changes before set-up begins. Taken before the ROM buffer is
// cleared, so a load that fails can put the running cartridge back.
class CrvLoaderBackup {
public:
    explicit CrvLoaderBackup(MemoryMap &map);
    void restore();

private:
    MemoryMap &map_;
    std::unique_ptr<uint8_t[]> image_;  // null when it could not be had
    uint8_t nsrt_[32];
    int32_t copierHeaders_;
    MultiCartInfo multiCart_;
    std::string romPath_;
    uint32_t imageSize_;
    uint8_t largeLayout_, isHighROM_, isLowROM_;
    uint16_t infoTextColor_;
    uint8_t skipInterleaveCheck_, appliedPatchKind_, patched_;
};

// The ZIP reader with the reason of a failure: TooLarge when the parts of a
// split dump do not fit in the ROM buffer, MemberTooLarge when the only
// candidates are larger than a cartridge.
enum class CrvZipResult { Loaded, Invalid, TooLarge, MemberTooLarge };
CrvZipResult CrvReadZipROM(const char *path, int32_t *size, uint8_t *buffer, CrvCopierHeaderInfo &headers);
