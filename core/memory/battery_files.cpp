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

// Room assumed for the sub-cartridge battery buffer when reading, and the cap passed to
// CrvSRAMBytesFor; 0x10000 bytes is 64 KiB.
constexpr uint32_t kSubCartRoom = 0x10000;

// A cartridge with either clock chip keeps a .rtc file beside its battery save.
bool HasClock() { return CoreSettings.SPC7110RTC || CoreSettings.SRTC; }

// The cartridge's battery file size.
uint32_t BatteryFileSize(const MemoryMap &map)
{
    // The buffer size is capped by mapping, 0x70000 for low-ROM and 0x40000 for high-ROM, and
    // CrvSRAMBytesFor derives the byte count from the header size code within that cap; callers
    // treat 0 as no battery file.
    uint32_t cap = static_cast<uint32_t>(map.SRAMBufferSize);
    if (map.IsLowROM)
        cap = std::min<uint32_t>(cap, 0x70000);
    else if (map.IsHighROM)
        cap = std::min<uint32_t>(cap, 0x40000);
    return CrvSRAMBytesFor(map.SRAMSizeCode, cap);
}

// Read includes a short read. Missing and Failed are kept apart because only Missing lets
// CrvLoadSRAMFile fall back on BS-X.srm.
enum class BatteryRead { Read, Missing, Failed };

// Reads up to `room` bytes of a battery or clock file. A file that exists
// but cannot be read is reported and kept from being written over:
// starting blank and saving later would destroy the player's save.
BatteryRead ReadKeptFile(const std::string &path, uint8_t *dest, uint32_t room, const char *what, int64_t &got)
{
    CrvFileError error;
    // got is the byte count read, or negative with error filled in.
    got = CrvReadRawFile(path, dest, room, error);
    if (got >= 0) {
        CrvReleaseUnreadFile(path);
        return BatteryRead::Read;
    }
    if (error.problem == CrvFileProblem::Missing) {
        CrvReleaseUnreadFile(path);
        return BatteryRead::Missing;
    }
    CrvKeepUnreadFile(path);
    CrvPostFormattedMessage(MsgTypeError, 1, "The %s %s cannot be read (%s); it will not be written over.", what,
                            path.c_str(), error.reason.c_str());
    return BatteryRead::Failed;
}

// A battery file exactly 512 bytes longer than `expected` carries a
// header, which is dropped.
BatteryRead ReadBatteryFile(const std::string &path, uint8_t *dest, uint32_t room, uint32_t expected, const char *what)
{
    int64_t got;
    BatteryRead read = ReadKeptFile(CrvCompanionPath(path), dest, room, what, got);
    // After a failed read the whole room is refilled with the blank byte, so no partly read data
    // stays in the buffer.
    if (read == BatteryRead::Failed)
        std::memset(dest, SRAMFillByte, room);
    // With 512-byte headers, an expected 8192-byte save read as 8704 bytes is moved down by 512,
    // and the 512 bytes left over at the end are blanked.
    if (read == BatteryRead::Read && got == int64_t(expected) + kCopierHeaderSize) {
        std::memmove(dest, dest + kCopierHeaderSize, expected);
        std::memset(dest + expected, SRAMFillByte, kCopierHeaderSize);
    }
    return read;
}

// Replaces a battery, clock or pack file; a failure reaches the host.
bool WriteBatteryFile(const std::string &path, const void *data, size_t size, const char *what)
{
    std::string why;
    if (CrvReplaceRawFile(path, data, size, &why))
        return true;
    CrvPostFormattedMessage(MsgTypeError, 1, "The %s %s was not saved: %s.", what, path.c_str(), why.c_str());
    return false;
}

std::string SubCartBatteryPath(const MemoryMap &map)
{
    return CrvMakeFilenameInDirectory(map.MultiCart.PathB, ".srm", DirSRAM);
}

bool HasSubCartBattery(const MemoryMap &map)
{
    // A sub-cartridge battery needs a multicart kind, a nonzero size code and an allocated buffer.
    return map.MultiCart.Kind != 0 && map.MultiCart.SRAMSizeCodeB != 0 && map.MultiCart.SRAMB;
}

std::string ClockFilePath() { return CrvMakeROMFilename(".rtc", DirSRAM); }

}  // namespace

namespace {
// Set by CrvWithholdBatterySaves and cleared only at the start of CrvLoadSRAMFile; while set,
// CrvSaveSRAMFile writes nothing.
bool batterySavesWithheld = false;
}  // namespace

void CrvWithholdBatterySaves() { batterySavesWithheld = true; }
bool CrvBatterySavesWithheld() { return batterySavesWithheld; }

bool CrvLoadSRAMFile(MemoryMap &map, const char *path)
{
    batterySavesWithheld = false;
    // The whole buffer is blanked first, so bytes past the end of a short file read as the fill
    // byte.
    std::memset(map.SRAM, SRAMFillByte, map.SRAMBufferSize);

    if (HasSubCartBattery(map)) {
        // The sub-cartridge save is read first and its result is ignored, so it never stops the
        // main save from loading.
        uint32_t expected = CrvSRAMBytesFor(static_cast<uint32_t>(map.MultiCart.SRAMSizeCodeB), kSubCartRoom);
        ReadBatteryFile(SubCartBatteryPath(map), map.MultiCart.SRAMB, kSubCartRoom, expected, "battery save");
    }

    uint32_t n = BatteryFileSize(map);
    if (n == 0)
        return true;
    // room leaves space for a header but stays inside the buffer: n of 0x2000 in a 0x20000 buffer
    // gives 0x2200.
    uint32_t room = static_cast<uint32_t>(std::min<uint64_t>(n + kCopierHeaderSize, map.SRAMBufferSize));
    BatteryRead read = ReadBatteryFile(path ? path : "", map.SRAM, room, n, "battery save");
    if (read == BatteryRead::Read) {
        // The clock file is read only once a battery save has been read.
        if (HasClock())
            CrvReadClockFile();
        return true;
    }
    // Only a missing file falls back on the shared Satellaview save.
    if (read == BatteryRead::Failed || !CrvIsBSCartridge())
        return false;
    std::string bsx = CrvMakePath(CrvResolveDirectory(DirSRAM), "BS-X", ".srm");
    read = ReadBatteryFile(bsx, map.SRAM, room, n, "battery save");
    if (read == BatteryRead::Read) {
        CrvPostMessage(MsgTypeInfo, 1, "The SRAM file wasn't found: BS-X.srm was read instead.");
        if (HasClock())
            CrvReadClockFile();
        return true;
    }
    // A failed read of BS-X.srm was already reported by ReadKeptFile, so only the missing case
    // posts here.
    if (read == BatteryRead::Missing)
        CrvPostMessage(MsgTypeInfo, 1, "The SRAM file wasn't found, BS-X.srm wasn't found either.");
    return false;
}

// Uses the same SuperFX and SA-1 exclusions as CrvSaveSRAMFile, so those cartridge types report no
// battery RAM.
bool CrvHasBatteryRAM(const MemoryMap &map)
{
    if (CoreSettings.SuperFX && map.CartridgeType < 0x15)
        return false;
    if (CoreSettings.SA1 && map.CartridgeType == 0x34)
        return false;
    return HasSubCartBattery(map) || BatteryFileSize(map) != 0;
}

bool CrvSaveSRAMFile(MemoryMap &map, const char *path)
{
    // While withheld nothing is written and false is returned.
    if (batterySavesWithheld)
        return false;
    // Cartridges whose RAM has no battery.
    if (CoreSettings.SuperFX && map.CartridgeType < 0x15)
        return true;
    if (CoreSettings.SA1 && map.CartridgeType == 0x34)
        return true;

    bool ok = true;
    // The sub-cartridge file is written first; a failure makes the result false but the main save
    // is still written.
    if (HasSubCartBattery(map)) {
        uint32_t bytes = CrvSRAMBytesFor(static_cast<uint32_t>(map.MultiCart.SRAMSizeCodeB), kSubCartRoom);
        if (!WriteBatteryFile(CrvCompanionPath(SubCartBatteryPath(map)), map.MultiCart.SRAMB, bytes,
                              "sub-cartridge battery save"))
            ok = false;
    }

    uint32_t n = BatteryFileSize(map);
    // With no main save size or no path the result is false, even after the sub-cartridge file was
    // written.
    if (n == 0 || !path || !*path)
        return false;
    if (!WriteBatteryFile(CrvCompanionPath(path), map.SRAM, n, "battery save"))
        return false;
    // The clock file is written only after the battery save succeeded; its failure also makes the
    // result false.
    if (HasClock() && !CrvWriteClockFile())
        ok = false;
    return ok;
}

bool CrvReadClockFile()
{
    uint8_t data[sizeof RTCClockData];
    int64_t got;
    // A missing or unreadable clock file leaves RTCClockData untouched and returns false.
    if (ReadKeptFile(CrvCompanionPath(ClockFilePath()), data, sizeof data, "clock data file", got) != BatteryRead::Read)
        return false;
    // A short clock file still counts as read, but the clock state is zeroed rather than partly
    // loaded.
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
    return WriteBatteryFile(CrvCompanionPath(ClockFilePath()), RTCClockData, sizeof RTCClockData, "clock data file");
}

bool CrvSaveMemoryPack(MemoryMap &map, const char *path)
{
    const MultiCartInfo &mc = map.MultiCart;
    // Only a Satellaview cartridge or multicart kind 3 with a second image has a memory pack to
    // save.
    if (!CoreSettings.BS && !(mc.Kind == 3 && mc.SizeB != 0))
        return false;
    // The offset check keeps all kMemoryPackSize bytes inside the image buffer.
    if (!path || !*path || mc.OffsetB > kMaxImageSize - kMemoryPackSize)
        return false;
    return WriteBatteryFile(path, map.ROM + mc.OffsetB, kMemoryPackSize, "memory pack");
}
