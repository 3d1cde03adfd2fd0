// Loading a base cartridge (slot A) with a sub-cartridge (slot B), and the
// recognition of the pair: Sufami Turbo with its BIOS, or a Satellaview-ready
// cartridge with a memory pack.
#include "memory/multicart.h"

#include <cstring>
#include <string>
#include <vector>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "memory/cart.h"
#include "memory/cart_filenames.h"
#include "memory/loader_internal.h"
#include "memory/patch.h"
#include "memory/raw_files.h"
#include "memory/rom_loader.h"

namespace {

// Slot B sits at 4 MB in the buffer, so slot A must stay within 4 MB; for a Sufami Turbo pair,
// slot A moves to 256 KB, behind the 256 KB BIOS.
constexpr uint32_t kSlotBOffset = 0x400000;
constexpr uint32_t kBIOSOffset = 0x40000;
constexpr uint32_t kBIOSSize = 0x40000;
constexpr size_t kMaxPathLength = sizeof(MultiCartInfo::PathA) - 1;

bool IsSufamiGame(const uint8_t *data, int32_t size)
{
    // The image is 512 KB to 1 MB and has the shared header at 0, but lacks the second string at
    // 16 that ReadSufamiBIOS requires of the BIOS.
    return size >= 0x80000 && size <= 0x100000 && std::memcmp(data, "BANDAI SFC-ADX", 14) == 0 &&
           std::memcmp(data + 16, "SFC-ADX BACKUP", 14) != 0;
}

bool IsSatellaviewReady(const uint8_t *data, uint32_t header)
{
    // Tests three header bytes at 0x7FB0 for low ROM or at 0xFFB0 for high ROM.
    return data[header + 0x02] == 'Z' && data[header + 0x05] != ' ' && data[header + 0x2A] == 0x33;
}

// Reads "STBIOS.bin" to the start of the buffer; false when it is missing
// or is not the Sufami Turbo BIOS.
bool ReadSufamiBIOS(MemoryMap &map)
{
    std::string path = CrvFirmwarePath("STBIOS", ".bin");
    // One byte more than the BIOS, so a longer file reads more than kBIOSSize and fails the size
    // test.
    std::vector<uint8_t> bios(kBIOSSize + 1);
    CrvFileError error;
    int64_t got = CrvReadRawFile(path, bios.data(), bios.size(), error);
    if (got < 0) {
        CrvPostFormattedMessage(MsgTypeError, 1, "Cannot open the Sufami Turbo BIOS %s: %s.", path.c_str(),
                                error.reason.c_str());
        return false;
    }
    if (got != kBIOSSize || std::memcmp(bios.data(), "BANDAI SFC-ADX", 14) != 0 ||
        std::memcmp(bios.data() + 16, "SFC-ADX BACKUP", 14) != 0) {
        CrvPostMessage(MsgTypeError, 1, "STBIOS.bin is not a Sufami Turbo BIOS.");
        return false;
    }
    // Goes to buffer offset 0; CrvArrangeMultiCart has already moved slot A to 256 KB.
    std::memcpy(map.ROM, bios.data(), kBIOSSize);
    map.ROMPath = path;
    return true;
}

// Reads one slot's file into the buffer start and patches it; its size, or
// 0 when nothing was read.
uint32_t ReadSlot(MemoryMap &map, const char *path, char *stored_path)
{
    int32_t size = CrvReadROMFile(map, map.ROM, path, kMaxCartridgeSize);
    if (size <= 0)
        return 0;
    // CrvReadMultiCartFiles checks the path length against the 260-character limit before either
    // slot is read.
    std::strcpy(stored_path, path);
    uint32_t patched = static_cast<uint32_t>(size);
    // A copier header makes patches count from byte 512; patching may change the size.
    CrvApplyAutoPatches(path, map.CopierHeaderCount != 0, patched);
    return patched;
}

}  // namespace

bool CrvMultiCartPathsFit(const char *pathA, const char *pathB)
{
    // The pair's paths name the sub-cartridge's battery file: never cut them.
    if ((pathA && std::strlen(pathA) > kMaxPathLength) || (pathB && std::strlen(pathB) > kMaxPathLength)) {
        CrvPostMessage(MsgTypeError, 1, "The cartridge file path is too long.");
        return false;
    }
    return true;
}

bool CrvReadMultiCartFiles(MemoryMap &map, const char *pathA, const char *pathB)
{
    const char *a = pathA ? pathA : "";
    const char *b = pathB ? pathB : "";
    if (!CrvMultiCartPathsFit(a, b))
        return false;
    // Every failure below restores the running cartridge from this backup.
    CrvLoaderBackup backup(map);
    std::memset(map.ROM, 0, kMaxCartridgeSize);
    map.MultiCart = {};
    CoreSettings.InfoTextColor = 0xFFFF;
    CoreSettings.Patched = 0;
    MultiCartInfo &mc = map.MultiCart;

    // Slot B is read first and kept aside while slot A is read.
    std::vector<uint8_t> slot_b;
    if (*b) {
        uint32_t size = ReadSlot(map, b, mc.PathB);
        // Slot B must end within kMaxImageSize when it starts at 4 MB.
        if (size > kMaxImageSize - kSlotBOffset) {
            CrvPostMessage(MsgTypeError, 1, "The slot B file is too large.");
            backup.restore();
            return false;
        }
        // A failed read leaves SizeB at 0, and the pair is set up as if slot B were empty.
        if (size) {
            mc.SizeB = static_cast<int32_t>(size);
            mc.OffsetB = kSlotBOffset;
            slot_b.assign(map.ROM, map.ROM + size);
            // Both slots read to the buffer start, so B is copied aside and the buffer cleared
            // before A is read.
            std::memset(map.ROM, 0, kMaxCartridgeSize);
        }
    }
    if (*a)
        mc.SizeA = static_cast<int32_t>(ReadSlot(map, a, mc.PathA));
    if (mc.SizeB) {
        // A larger slot A would run into slot B at 4 MB.
        if (static_cast<uint32_t>(mc.SizeA) > kSlotBOffset) {
            CrvPostMessage(MsgTypeError, 1, "The slot A file is too large to pair with slot B.");
            backup.restore();
            return false;
        }
        std::memcpy(map.ROM + kSlotBOffset, slot_b.data(), slot_b.size());
    }

    if (!CrvArrangeMultiCart(map)) {
        backup.restore();
        return false;
    }
    return true;
}

bool CrvArrangeMultiCart(MemoryMap &map)
{
    MultiCartInfo &mc = map.MultiCart;
    uint8_t *rom = map.ROM;
    map.ImageSize = 0;
    map.LargeLayout = 0;

    // Kinds: 4 is Sufami Turbo, 3 is Satellaview-ready, 5 is the same with one of the two game
    // codes matched below, and 0 is no pair.
    int32_t kind = 0;
    if (mc.SizeA) {
        const uint8_t *a = rom + mc.OffsetA;
        if (IsSufamiGame(a, mc.SizeA)) {
            kind = 4;
        } else {
            bool low = IsSatellaviewReady(a, 0x7FB0);
            bool high = !low && IsSatellaviewReady(a, 0xFFB0);
            if (low || high) {
                map.IsLowROM = low;
                map.IsHighROM = high;
                bool sa1_pack = std::memcmp(a + 0x7FB2, "ZBPJ", 4) == 0 || std::memcmp(a + 0x7FB2, "ZX3J", 4) == 0;
                kind = sa1_pack ? 5 : 3;
            }
        }
    } else if (mc.SizeB == 0 || IsSufamiGame(rom + mc.OffsetB, mc.SizeB)) {
        // Without slot A, a Sufami game or nothing in slot B gives the BIOS alone or with that
        // game.
        kind = 4;
    }

    // Runs only while slot A still sits at 0, so a second call does not move it again. A 512 KB
    // slot A moves from 0-0x7FFFF to 0x40000-0xBFFFF; the ranges overlap, hence memmove. Without
    // slot A, the bytes below OffsetB are cleared, which is none when OffsetB is 0.
    if (kind == 4 && mc.OffsetA == 0) {
        mc.OffsetA = kBIOSOffset;
        if (mc.SizeA)
            std::memmove(rom + kBIOSOffset, rom, static_cast<size_t>(mc.SizeA));
        else
            std::memset(rom, 0, mc.OffsetB);
        if (!ReadSufamiBIOS(map))
            return false;
    }

    switch (kind) {
    case 3:
    case 5: {
        mc.SRAMA = map.SRAM;
        mc.SRAMB = nullptr;
        // The SRAM size code byte from slot A's low or high header.
        mc.SRAMSizeCodeA = rom[mc.OffsetA + (map.IsLowROM ? 0x7FD8 : 0xFFD8)];
        mc.SRAMMaskA = CrvSRAMMaskFor(static_cast<uint8_t>(mc.SRAMSizeCodeA), map.SRAMBufferSize);
        mc.SRAMSizeCodeB = 0;
        mc.SRAMMaskB = 0;
        map.ImageSize = static_cast<uint32_t>(mc.SizeA);
        // Without a pack file the cartridge gets an erased one.
        if (mc.SizeB == 0 && static_cast<uint32_t>(mc.SizeA) <= 0xB00000 - mc.OffsetA) {
            mc.OffsetB = mc.OffsetA + static_cast<uint32_t>(mc.SizeA);
            mc.SizeB = kMemoryPackSize;
            std::memset(rom + mc.OffsetB, 0xFF, kMemoryPackSize);
        }
        break;
    }
    case 4:
        mc.SRAMA = map.SRAM;
        // Sub-cartridge RAM starts 64 KB into SRAM; each Sufami game present gets 16 KB (mask
        // 0x3FFF).
        mc.SRAMB = map.SRAM + 0x10000;
        if (mc.SizeA) {
            mc.SRAMSizeCodeA = 4;
            mc.SRAMMaskA = 0x3FFF;
        }
        if (mc.SizeB) {
            if (IsSufamiGame(rom + mc.OffsetB, mc.SizeB)) {
                mc.SRAMSizeCodeB = 4;
                mc.SRAMMaskB = 0x3FFF;
            } else {
                // A slot B that is not a Sufami game is dropped from the pair.
                mc.SizeB = 0;
            }
        }
        map.IsLowROM = 1;
        map.IsHighROM = 0;
        // The BIOS size; Map_SufamiTurboLoROMMap maps the slots from their own sizes.
        map.ImageSize = kBIOSSize;
        break;
    default:
        mc = {};
        CrvPostMessage(MsgTypeError, 1,
                       "These cartridges do not make a pair: neither a Sufami Turbo nor a Satellaview cartridge.");
        return false;
    }
    mc.Kind = kind;

    // Replaces the BIOS path that ReadSufamiBIOS stored whenever a slot is present.
    if (mc.SizeA)
        map.ROMPath = mc.PathA;
    else if (mc.SizeB)
        map.ROMPath = mc.PathB;
    return true;
}
