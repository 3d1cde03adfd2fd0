// The texts shown for the loaded cartridge: the information text posted
// after every load and the short texts of the ROM information dialog.
#include <cstdio>
#include <string>

#include "bridge/core_settings.h"
#include "memory/cart.h"
#include "memory/cart_tables.h"

const char *CrvGetMapTypeName(const MemoryMap &map)
{
    if (!map.IsHighROM)
        return "LoROM";
    return map.LargeLayout != 0 ? "ExHiROM" : "HiROM";
}

const char *CrvGetCartridgeContentsText(const MemoryMap &map)
{
    // The text lives in one static buffer, so each call overwrites what the previous call
    // returned.
    static char text[64];
    if (!CoreSettings.BS && map.CartridgeType == 0) {
        std::snprintf(text, sizeof text, "ROM");
        return text;
    }
    static const char *const kBase[3] = {"ROM", "ROM+RAM", "ROM+RAM+BAT"};
    // Only the low nibble counts, taken modulo 3: 0x02 and 0x35 both give "ROM+RAM+BAT", and 0x03
    // gives "ROM". A BS cartridge's type of 0xE5 gives "ROM+RAM+BAT+BS".
    const char *base = kBase[(map.CartridgeType & 0x0F) % 3];

    char chip[16] = "";
    const char *suffix = "";
    // At most one chip suffix is shown, namely the first flag that is set in this order; the MSU-1
    // part is added after it, whatever chip is shown.
    if (CoreSettings.BS)
        suffix = "+BS";
    else if (CoreSettings.SuperFX)
        suffix = "+Super FX";
    else if (CoreSettings.SDD1)
        suffix = "+S-DD1";
    else if (CoreSettings.OBC1)
        suffix = "+OBC1";
    else if (CoreSettings.SA1)
        suffix = "+SA-1";
    else if (CoreSettings.SPC7110 && CoreSettings.SPC7110RTC)
        suffix = "+SPC7110+RTC";
    else if (CoreSettings.SPC7110)
        suffix = "+SPC7110";
    else if (CoreSettings.SRTC)
        suffix = "+S-RTC";
    else if (CoreSettings.C4)
        suffix = "+C4";
    else if (CoreSettings.Seta == 3)
        suffix = "+ST-018";
    else if (CoreSettings.Seta == 2)
        suffix = "+ST-011";
    else if (CoreSettings.Seta == 1)
        suffix = "+ST-010";
    else if (CoreSettings.DSP) {
        std::snprintf(chip, sizeof chip, "+DSP-%d", CoreSettings.DSP);
        suffix = chip;
    }
    std::snprintf(text, sizeof text, "%s%s%s", base, suffix, CoreSettings.MSU1 ? "+MSU-1" : "");
    return text;
}

const char *CrvGetSRAMSizeText(const MemoryMap &map)
{
    static char text[32];
    // The mask is the size minus one, so (mask * 8 + 8) >> 10 gives the size in Kbit: a mask of
    // 0x1FFF gives 64 Kbit, and a mask of 0 gives 0 Kbit.
    if (map.SRAMSizeCode > 16)
        std::snprintf(text, sizeof text, "Corrupt");
    else
        std::snprintf(text, sizeof text, "%d Kbit", static_cast<int>((map.SRAMMask * 8u + 8u) >> 10));
    return text;
}

const char *CrvGetRegionName(const MemoryMap &map)
{
    return map.RegionCode < kRegionCount ? kRegionNames[map.RegionCode] : "Unknown";
}

const char *CrvGetLicenseeName(uint32_t number)
{
    // Both numbers past the table and table slots without a name read as "Unknown", including the
    // -1 that set-up stores when no licensee was found.
    if (number >= kLicenseeCount || !kLicenseeNames[number])
        return "Unknown";
    return kLicenseeNames[number];
}

const char *CrvGetROMLicenseeName(const MemoryMap &map)
{
    return CrvGetLicenseeName(static_cast<uint32_t>(map.LicenseeCode));
}

std::string CrvGetROMInfoText()
{
    const MemoryMap &map = Memory;
    // These are the version bytes, 0x2B past the header block for each layout.
    uint32_t version_at = 0x7FDB;
    if (map.IsHighROM)
        version_at = map.LargeLayout != 0 ? 0x40FFDB : 0xFFDB;

    char size[32];
    // Size codes 7 to 30 map to 1 << (code - 7) Mbit, so code 10 gives 8 Mbit.
    if (map.MultiCart.Kind == 4)
        std::snprintf(size, sizeof size, "N/A");
    else if (map.ROMSizeCode >= 7 && map.ROMSizeCode <= 30)
        std::snprintf(size, sizeof size, "%d Mbit", 1 << (map.ROMSizeCode - 7));
    else
        std::snprintf(size, sizeof size, "Corrupt");

    const char *verdict = "Invalid Checksum";
    // A matching checksum wins over any patch label, so a patched image whose checksum still
    // agrees shows "Checksum OK".
    if (CrvChecksumIsGood(map))
        verdict = "Checksum OK";
    else if (CoreSettings.AppliedPatchKind == 1)
        verdict = "IPS patched";
    else if (CoreSettings.AppliedPatchKind == 2)
        verdict = "BPS patched";
    else if (CoreSettings.AppliedPatchKind == 3)
        verdict = "UPS patched";

    char version[16];
    // The header byte is shown as the minor number, so a byte of 2 reads as "1.2".
    std::snprintf(version, sizeof version, "1.%d", map.ROM[version_at]);
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08x", map.ImageCRC32);

    std::string text;
    text += "\"";
    // Cartridge bytes reach the screen and the log: control bytes and
    // bytes outside ASCII become '_', as in the game code.
    for (const char *c = map.Title; *c; c++)
        text += static_cast<uint8_t>(*c) < 0x20 || static_cast<uint8_t>(*c) > 0x7E ? '_' : *c;
    text += "\" (";
    text += CoreSettings.PAL ? "PAL" : "NTSC";
    text += ") version ";
    text += version;
    text += "\n";
    text += CrvGetCartridgeContentsText(map);
    text += ": ";
    text += CrvGetMapTypeName(map);
    text += ": ";
    text += size;
    text += ", SRAM: ";
    text += CrvGetSRAMSizeText(map);
    text += "\nID: ";
    text += map.GameCode;
    text += ", CRC32: ";
    text += crc;
    text += ", ";
    text += verdict;
    return text;
}
