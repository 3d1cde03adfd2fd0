// Battery RAM (".srm", also the sub-cartridge's own), clock data (".rtc")
// and the memory pack on disk. Files are read and written byte for byte;
// a write goes to a new file that replaces the old one only when complete.
#include <algorithm>
#include <cstring>
#include <string>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "chips/chip_hooks.h"
#include "memory/cart.h"
#include "memory/cart_filenames.h"
#include "memory/loader_internal.h"
#include "memory/multicart.h"
#include "memory/raw_files.h"

namespace {

constexpr uint32_t kSubCartRoom = 0x10000;

bool HasClock() { return CoreSettings.SPC7110RTC || CoreSettings.SRTC; }

// The cartridge's battery file size.
uint32_t BatteryFileSize(const MemoryMap &map)
{
    uint32_t cap = static_cast<uint32_t>(map.SRAMBufferSize);
    if (map.IsLowROM)
        cap = std::min<uint32_t>(cap, 0x70000);
    else if (map.IsHighROM)
        cap = std::min<uint32_t>(cap, 0x40000);
    return CrvSRAMBytesFor(map.SRAMSizeCode, cap);
}

// Reads up to `room` bytes of a battery file; a file exactly 512 bytes
// longer than `expected` carries a header, which is dropped.
bool ReadBatteryFile(const std::string &path, uint8_t *dest, uint32_t room, uint32_t expected)
{
    int64_t got = CrvReadRawFile(CrvCompanionPath(path), dest, room);
    if (got < 0)
        return false;
    if (got == int64_t(expected) + kCopierHeaderSize) {
        std::memmove(dest, dest + kCopierHeaderSize, expected);
        std::memset(dest + expected, SRAMFillByte, kCopierHeaderSize);
    }
    return true;
}

std::string SubCartBatteryPath(const MemoryMap &map)
{
    return CrvMakeFilenameInDirectory(map.MultiCart.PathB, ".srm", DirSRAM);
}

bool HasSubCartBattery(const MemoryMap &map)
{
    return map.MultiCart.Kind != 0 && map.MultiCart.SRAMSizeCodeB != 0 && map.MultiCart.SRAMB;
}

std::string ClockFilePath() { return CrvMakeROMFilename(".rtc", DirSRAM); }

}  // namespace

bool CrvLoadSRAMFile(MemoryMap &map, const char *path)
{
    std::memset(map.SRAM, SRAMFillByte, map.SRAMBufferSize);

    if (HasSubCartBattery(map)) {
        uint32_t expected = CrvSRAMBytesFor(static_cast<uint32_t>(map.MultiCart.SRAMSizeCodeB), kSubCartRoom);
        ReadBatteryFile(SubCartBatteryPath(map), map.MultiCart.SRAMB, kSubCartRoom, expected);
    }

    uint32_t n = BatteryFileSize(map);
    if (n == 0)
        return true;
    uint32_t room = static_cast<uint32_t>(std::min<uint64_t>(n + kCopierHeaderSize, map.SRAMBufferSize));
    if (ReadBatteryFile(path ? path : "", map.SRAM, room, n)) {
        if (HasClock())
            CrvReadClockFile();
        return true;
    }
    if (!CrvIsBSCartridge())
        return false;
    std::string bsx = CrvMakePath(CrvResolveDirectory(DirSRAM), "BS-X", ".srm");
    if (ReadBatteryFile(bsx, map.SRAM, room, n)) {
        CrvPostMessage(MsgTypeInfo, 1, "The SRAM file wasn't found: BS-X.srm was read instead.");
        if (HasClock())
            CrvReadClockFile();
        return true;
    }
    CrvPostMessage(MsgTypeInfo, 1, "The SRAM file wasn't found, BS-X.srm wasn't found either.");
    return false;
}

bool CrvSaveSRAMFile(MemoryMap &map, const char *path)
{
    // Cartridges whose RAM has no battery.
    if (CoreSettings.SuperFX && map.CartridgeType < 0x15)
        return true;
    if (CoreSettings.SA1 && map.CartridgeType == 0x34)
        return true;

    bool ok = true;
    if (HasSubCartBattery(map)) {
        uint32_t bytes = CrvSRAMBytesFor(static_cast<uint32_t>(map.MultiCart.SRAMSizeCodeB), kSubCartRoom);
        if (!CrvReplaceRawFile(CrvCompanionPath(SubCartBatteryPath(map)), map.MultiCart.SRAMB, bytes)) {
            CrvLog("Couldn't write to subcart SRAM file.");
            ok = false;
        }
    }

    uint32_t n = BatteryFileSize(map);
    if (n == 0 || !path || !*path)
        return false;
    if (!CrvReplaceRawFile(CrvCompanionPath(path), map.SRAM, n)) {
        CrvLog("Couldn't write to SRAM file.");
        return false;
    }
    if (HasClock() && !CrvWriteClockFile())
        ok = false;
    return ok;
}

bool CrvReadClockFile()
{
    uint8_t data[sizeof RTCClockData];
    int64_t got = CrvReadRawFile(CrvCompanionPath(ClockFilePath()), data, sizeof data);
    if (got < 0)
        return false;
    if (got < int64_t(sizeof data)) {
        std::memset(RTCClockData, 0, sizeof RTCClockData);
        CrvPostMessage(MsgTypeInfo, 1, "The clock data file is too short; the clock starts from zero.");
        return true;
    }
    std::memcpy(RTCClockData, data, sizeof RTCClockData);
    return true;
}

bool CrvWriteClockFile()
{
    if (!CrvReplaceRawFile(CrvCompanionPath(ClockFilePath()), RTCClockData, sizeof RTCClockData)) {
        CrvLog("Failed to save clock data.");
        return false;
    }
    return true;
}

bool CrvSaveMemoryPack(MemoryMap &map, const char *path)
{
    const MultiCartInfo &mc = map.MultiCart;
    if (!CoreSettings.BS && !(mc.Kind == 3 && mc.SizeB != 0))
        return false;
    if (!path || !*path || mc.OffsetB > kMaxImageSize - kMemoryPackSize)
        return false;
    return CrvReplaceRawFile(path, map.ROM + mc.OffsetB, kMemoryPackSize);
}
