// The cartridge as memory sees it: header, memory map, checksums, digests,
// video standard and the information the set-up leaves for the texts.

#include <cctype>
#include <cstring>
#include <string>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "memory/byte_order.h"
#include "memory/cart.h"
#include "memory/crc32.h"
#include "memory/map_builders.h"
#include "memory/sha256.h"

uint8_t SRAMFillByte;
uint8_t HDMAOAMResetFix;

namespace {

// Only digits and letters are passed in, because the caller checks them with isalnum; letters of
// either case give 10 to 35.
int Base36Digit(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    return std::toupper(c) - 'A' + 10;
}

void BuildMemoryMap(MemoryMap &map)
{
    if (map.IsHighROM) {
        if (CoreSettings.SPC7110)
            Map_SPC7110HiROMMap(map);
        else if (map.LargeLayout != 0)
            Map_ExtendedHiROMMap(map);
        else if (map.MultiCart.Kind == 3)
            Map_BSCartHiROMMap(map);
        else
            Map_HiROMMap(map);
        return;
    }
    // This check is made before the chip checks because the BS cartridge builder also takes it.
    bool split_24mbit = CrvTitleStartsWith(map, "SOUND NOVEL-TCOOL") || CrvTitleStartsWith(map, "DERBY STALLION 96");
    // The order of the tests is a priority: chip cartridges are matched first, then the large
    // layout, and after that the checks by title and by multi-cart kind.
    if (CoreSettings.Seta == 1 || CoreSettings.Seta == 2) {
        Map_SetaDSPLoROMMap(map);
    } else if (CoreSettings.SuperFX) {
        Map_SuperFXLoROMMap(map);
    } else if (CoreSettings.SA1) {
        if (map.MultiCart.Kind == 5)
            Map_BSSA1LoROMMap(map);
        else
            Map_SA1LoROMMap(map);
    } else if (CoreSettings.SDD1) {
        Map_SDD1LoROMMap(map);
    } else if (map.LargeLayout != 0) {
        Map_JumboLoROMMap(map);
    } else if (CrvTitleStartsWith(map, "WANDERERS FROM YS")) {
        Map_NoMAD1LoROMMap(map);
    } else if (map.MultiCart.Kind == 3) {
        Map_BSCartLoROMMap(map, split_24mbit);
    } else if (split_24mbit) {
        Map_ROM24MBSLoROMMap(map);
    } else if (CrvTitleStartsWith(map, "THOROUGHBRED BREEDER3") || CrvTitleStartsWith(map, "RPG-TCOOL 2")) {
        Map_SRAM512KLoROMMap(map);
    } else if (CrvTitleStartsWith(map, "ADD-ON BASE CASSETE")) {
        if (map.MultiCart.Kind == 4) {
            // The size code is replaced before the builder runs; CrvFinishCartridgeInfo later
            // turns this code into the mask.
            map.SRAMSizeCode = static_cast<uint8_t>(map.MultiCart.SRAMSizeCodeA);
            Map_SufamiTurboLoROMMap(map);
        } else {
            map.SRAMSizeCode = 5;
            Map_SufamiTurboPseudoLoROMMap(map);
        }
    } else {
        Map_LoROMMap(map);
    }
}

void ComputeDigests(MemoryMap &map)
{
    // A BS cartridge's header bytes change as it is used: hash it as fresh.
    uint8_t *stamp = map.ROM + (map.IsHighROM ? 0xFFD6 : 0x7FD6);
    uint8_t saved[2] = {stamp[0], stamp[1]};
    bool bs = CrvIsBSCartridge();
    // The two bytes are replaced only while the CRC-32 and SHA-256 are computed and are put back
    // afterwards, so the image in memory is left as it was.
    if (bs) {
        stamp[0] = 0x42;
        stamp[1] = 0x00;
    }
    map.ImageCRC32 = computeCrc32(map.ROM, map.ImageSize, 0xFFFFFFFF);
    CrvComputeSha256(map.ROM, map.ImageSize, map.ImageSHA256);
    if (bs) {
        stamp[0] = saved[0];
        stamp[1] = saved[1];
    }
}

void TrimTitle(MemoryMap &map)
{
    char *title = map.Title;
    // The title is cut to 22 characters. When all 22 are used and character 20 is a space,
    // character 21 is also dropped, and after that trailing spaces are removed.
    title[22] = 0;
    size_t n = std::strlen(title);
    if (n == 0)
        return;
    size_t end = (n >= 22 && title[20] == ' ') ? 21 : n;
    while (end > 0 && title[end - 1] == ' ')
        end--;
    title[end] = 0;
}

void SetInfoTextColor(const MemoryMap &map)
{
    // The size the header claims is 128 KB << (code - 7), so code 10 gives 1 MB; an image larger
    // than that is flagged just as a bad checksum is.
    uint32_t stated = 0x20000u << ((map.ROMSizeCode - 7) & 31);
    if (!CrvChecksumIsGood(map) || map.ImageSize > stated)
        CoreSettings.InfoTextColor = 0xFFE0;
    // Later assignments override earlier ones, so the multi-cart colour wins over the patch
    // colour, which wins over the bad-checksum colour; with none of these the colour is left
    // unchanged.
    if (CoreSettings.AppliedPatchKind != 0)
        CoreSettings.InfoTextColor = 0xD6BF;
    if (map.MultiCart.Kind == 4)
        CoreSettings.InfoTextColor = 0x043F;
}

}  // namespace

void CrvSanitiseGameCode(MemoryMap &map)
{
    map.GameCode[4] = 0;
    for (char *c = map.GameCode; *c; c++) {
        if (static_cast<uint8_t>(*c) < 0x20 || static_cast<uint8_t>(*c) > 0x7E)
            *c = '_';
    }
}

void CrvClearLoadOverrides()
{
    CoreSettings.SkipInterleaveCheck = 0;
    CoreSettings.ForceLoROM = 0;
    CoreSettings.ForceHiROM = 0;
    CoreSettings.ForceHeader = 0;
    CoreSettings.ForceNoHeader = 0;
    CoreSettings.ForceInterleaved = 0;
    CoreSettings.ForceInterleavedAlt = 0;
    CoreSettings.ForceInterleaved3MB = 0;
    CoreSettings.ForceNotInterleaved = 0;
    CoreSettings.ForcePAL = 0;
    CoreSettings.ForceNTSC = 0;
}

// Battery RAM larger than the buffer behind it would let the bus address
// past that buffer: the size, and so the mask, never exceeds the buffer.
uint32_t CrvSRAMBytesFor(uint32_t code, uint64_t capacity)
{
    if (code == 0)
        return 0;
    // Codes from 40 up skip the shift, which keeps it clear of 64 bits. For example, code 3 gives
    // 8192 bytes and a mask of 0x1FFF, and code 8 with a 0x20000 buffer is clamped to 0x20000.
    uint64_t size = code >= 40 ? capacity : (uint64_t(1024) << code);
    return static_cast<uint32_t>(size < capacity ? size : capacity);
}

uint32_t CrvSRAMMaskFor(uint8_t code, uint64_t buffer_size)
{
    return code == 0 ? 0 : CrvSRAMBytesFor(code, buffer_size) - 1;
}

uint32_t CrvROMHeaderOffset(const MemoryMap &map)
{
    // For LoROM this is 0x7FB0 and for HiROM 0xFFB0; layouts 2 and 3 move it up 4 MB, so an
    // ExHiROM header lies at 0x40FFB0.
    uint32_t offset = 0x7FB0;
    if (map.IsHighROM)
        offset += 0x8000;
    // Layout 3 was swapped by preparation, so its header now also lies in
    // the part that starts at 4 MB.
    if (map.LargeLayout == 2 || map.LargeLayout == 3)
        offset += 0x400000;
    return offset;
}

bool CrvChecksumIsGood(const MemoryMap &map)
{
    // Two conditions must both hold: the stored checksum plus its complement must equal 0xFFFF,
    // and the checksum must equal the 16-bit sum computed from the image.
    return map.HeaderChecksum + map.HeaderComplement == 0xFFFF &&
           static_cast<uint32_t>(map.HeaderChecksum) == map.ComputedChecksum;
}

bool CrvGameCodeStartsWith(const MemoryMap &map, const char *text)
{
    return std::strncmp(map.GameCode, text, std::strlen(text)) == 0;
}

// The 22 bytes as copied, before they are trimmed.
bool CrvTitleStartsWith(const MemoryMap &map, const char *text)
{
    return std::strncmp(map.Title, text, std::strlen(text)) == 0;
}

void CrvParseROMHeader(MemoryMap &map, const uint8_t *h)
{
    std::strncpy(map.Title, reinterpret_cast<const char *>(h + 0x10), 22);
    map.Title[22] = 0;

    if (CrvIsBSCartridge()) {
        // A BS title has 16 characters.
        for (int i = 16; i < 22; i++)
            map.Title[i] = ' ';
        uint8_t e = h[0x29];
        // A mismatch between the flag and the image size is only logged; the header is still
        // parsed.
        bool consistent = (e & 0x20) ? map.ImageSize < 0x100000 : map.ImageSize == 0x100000;
        if (!consistent)
            CrvLog("BS: Size mismatch");
        // k is the smallest power of two at least as large as the image, so both 0xC0000 and
        // 0x100000 give k = 20 and size code 10, the same scale as the ordinary header's code.
        int k = 0;
        while (k < 32 && (uint64_t(1) << k) < map.ImageSize)
            k++;
        map.ROMSizeCode = static_cast<uint8_t>(k - 10);
        map.SRAMSizeCode = 5;
        map.MapByte = h[0x28];
        map.CartridgeType = 0xE5;
        map.RegionCode = 0;
    } else {
        map.ROMSizeCode = h[0x27];
        map.SRAMSizeCode = h[0x28];
        map.MapByte = h[0x25];
        map.CartridgeType = h[0x26];
        map.RegionCode = h[0x29];
    }

    map.HeaderChecksum = CrvLoadLE16(h + 0x2E);
    map.HeaderComplement = CrvLoadLE16(h + 0x2C);
    std::memcpy(map.GameCode, h + 0x02, 4);
    map.GameCode[4] = 0;

    uint8_t licensee = h[0x2A];
    // Two alphanumeric bytes are read as base-36 digits, so "AB" gives 10 * 36 + 11 = 371. If
    // either byte is not alphanumeric, the -1 from CrvBeginCartridgeInfo stays in place.
    if (licensee == 0x33) {
        if (std::isalnum(h[0]) && std::isalnum(h[1]))
            map.LicenseeCode = Base36Digit(h[0]) * 36 + Base36Digit(h[1]);
    } else {
        // The byte's two hex digits are read as base-36 digits, so 0x18 gives 1 * 36 + 8 = 44; the
        // most this can give is 555.
        map.LicenseeCode = (licensee >> 4) * 36 + (licensee & 0x0F);
    }
}

uint32_t CrvSumMirrored(const uint8_t *data, uint32_t &length, uint32_t top_bit)
{
    // p becomes the highest power of two in length, looked for at top_bit and below it. A length
    // of 0 gives p = 0 and a sum of 0.
    uint32_t p = top_bit;
    while (p != 0 && !(length & p))
        p >>= 1;
    uint32_t sum = 0;
    for (uint32_t i = 0; i < p; i++)
        sum += data[i];
    if (length == p)
        return sum;

    uint32_t rest = length - p;
    uint32_t rest_sum = CrvSumMirrored(data + p, rest, p >> 1);
    // The tail's sum is doubled until the tail fills p. For example, 3 MB sums the first 2 MB plus
    // twice the last 1 MB and reports 4 MB, and 2.5 MB adds the last 0.5 MB four times.
    while (rest != 0 && rest < p) {
        rest <<= 1;
        rest_sum <<= 1;
    }
    length = 2 * p;
    return sum + rest_sum;
}

void CrvComputeROMChecksum(MemoryMap &map)
{
    const uint8_t *rom = map.ROM;
    uint32_t size = map.ImageSize;
    auto plain_sum = [&]() {
        uint32_t sum = 0;
        for (uint32_t i = 0; i < size; i++)
            sum += rom[i];
        return sum;
    };

    uint32_t sum;
    if (CrvIsBSCartridge()) {
        sum = plain_sum();
        // The 48 header bytes at 0x7FB0 or 0xFFB0 are left out of a BS cartridge's sum.
        uint32_t header = map.IsHighROM ? 0xFFB0 : 0x7FB0;
        for (uint32_t i = 0; i < 48; i++)
            sum -= rom[header + i];
    } else if (CoreSettings.SPC7110) {
        sum = plain_sum();
        // A 3 MB SPC7110 image counts twice.
        if (size == 0x300000)
            sum += sum;
    } else if (size % 0x8000 != 0) {
        sum = plain_sum();
    } else {
        uint32_t length = size;
        sum = CrvSumMirrored(rom, length, 0x800000);
    }
    map.ComputedChecksum = sum & 0xFFFF;
}

void CrvBeginCartridgeInfo(MemoryMap &map)
{
    // A netplay peer may claim more than the image space holds.
    if (map.ImageSize > kMaxCartridgeSize)
        map.ImageSize = kMaxCartridgeSize;
    // -1 reads as "Unknown" when names are looked up, because as an unsigned number it is past the
    // licensee table.
    map.LicenseeCode = -1;
    map.GameCode[0] = 0;
}

void CrvMapCartridge(MemoryMap &map)
{
    // The checksum is zeroed before anything else, so a BS cartridge, which skips the map builder,
    // still gets a checksum computed from zero.
    CrvClearBlockMaps(map);
    map.ComputedChecksum = 0;
    if (!CoreSettings.BS)
        BuildMemoryMap(map);
    CrvComputeROMChecksum(map);
    ComputeDigests(map);
}

void CrvFinishCartridgeInfo(MemoryMap &map)
{
    bool pal;
    // Forced NTSC wins over forced PAL. Without either, BS is always NTSC, and region codes 2 to
    // 12 and 18 select PAL.
    if (CoreSettings.ForceNTSC)
        pal = false;
    else if (CoreSettings.ForcePAL)
        pal = true;
    else
        pal = !CoreSettings.BS && ((map.RegionCode >= 2 && map.RegionCode <= 12) || map.RegionCode == 18);
    CoreSettings.PAL = pal ? 1 : 0;
    CoreSettings.FrameTime = pal ? CoreSettings.FrameTimePAL : CoreSettings.FrameTimeNTSC;
    map.FrameRate = pal ? 50 : 60;

    TrimTitle(map);
    // The mask is derived from the final size code, including any code that BuildMemoryMap
    // replaced, and it is clamped to the battery RAM buffer.
    map.SRAMMask = CrvSRAMMaskFor(map.SRAMSizeCode, map.SRAMBufferSize);
    SetInfoTextColor(map);
}
