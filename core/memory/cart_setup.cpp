// Cartridge set-up: header, chip choice, memory map, checksums, video
// standard, line timing and the title-matched game fixes.

#include <cctype>
#include <cstring>
#include <string>

#include "apu/apu.h"
#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "chips/chip_hooks.h"
#include "chips/dsp.h"
#include "chips/spc7110.h"
#include "chips/srtc.h"
#include "chips/superfx.h"
#include "cpu/dma.h"
#include "cpu/timing.h"
#include "input/controls.h"
#include "memory/byte_order.h"
#include "memory/cart.h"
#include "memory/crc32.h"
#include "memory/map_builders.h"
#include "memory/sha256.h"
#include "ppu/ppu_state.h"
#include "sa1/sa1.h"
#include "services/movie_and_oops.h"

uint8_t SRAMFillByte;
uint8_t HDMAOAMResetFix;

namespace {

bool StartsWith(const char *s, const char *prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

int Base36Digit(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    return std::toupper(c) - 'A' + 10;
}

void ChooseDSP(MemoryMap &map, const uint8_t *header)
{
    uint8_t type = map.CartridgeType;
    uint8_t mapbyte = map.MapByte;
    if (type != 3 && type != 5) {
        DSPReadHandler = nullptr;
        DSPWriteHandler = nullptr;
        return;
    }
    CrvRegisterDSPStateBlocks();
    if (type == 5 && mapbyte == 0x20) {
        CoreSettings.DSP = 2;
        DSPReadHandler = CrvReadDSP2;
        DSPWriteHandler = CrvWriteDSP2;
        DSPMapInfo = {3, 0x10000};
    } else if (type == 5 && mapbyte == 0x30 && header[0x2A] == 0xB2) {
        CoreSettings.DSP = 3;
        DSPReadHandler = CrvReadDSP3;
        DSPWriteHandler = CrvWriteDSP3;
        DSPMapInfo = {4, 0xC000};
    } else if (type == 3 && mapbyte == 0x30) {
        CoreSettings.DSP = 4;
        DSPReadHandler = CrvReadDSP4;
        DSPWriteHandler = CrvWriteDSP4;
        DSPMapInfo = {5, 0xC000};
    } else {
        CoreSettings.DSP = 1;
        DSPReadHandler = CrvReadDSP1;
        DSPWriteHandler = CrvWriteDSP1;
        if (map.IsHighROM)
            DSPMapInfo = {2, 0x7000};
        else if (map.ImageSize > 0x100000)
            DSPMapInfo = {1, 0x4000};
        else
            DSPMapInfo = {0, 0xC000};
    }
}

void DetectChip(MemoryMap &map)
{
    const uint8_t *rom = map.ROM;
    switch ((map.CartridgeType << 8) | map.MapByte) {
    case 0x1320:
    case 0x1330:
    case 0x1420:
    case 0x1430:
    case 0x1520:
    case 0x1530:
    case 0x1A20:
    case 0x1A30:
        CoreSettings.SuperFX = 1;
        CrvInitSuperFX();
        CrvRegisterSuperFXStateBlock();
        map.SRAMSizeCode = rom[0x7FDA] == 0x33 ? rom[0x7FBD] : 5;
        break;
    case 0x2530:
        CoreSettings.OBC1 = 1;
        CrvRegisterOBC1StateBlocks();
        break;
    case 0x3423:
    case 0x3523:
        CoreSettings.SA1 = 1;
        CrvRegisterSA1StateBlocks();
        break;
    case 0x4332:
    case 0x4532: CoreSettings.SDD1 = 1; break;
    case 0x5535:
        CoreSettings.SRTC = 1;
        CrvInitSRTC();
        CrvRegisterSRTCStateBlocks();
        break;
    case 0xF320:
        CoreSettings.C4 = 1;
        CrvRegisterC4StateBlock();
        break;
    case 0xF530:
        CoreSettings.Seta = 3;
        SetaReadHandler = nullptr;
        SetaWriteHandler = nullptr;
        map.SRAMSizeCode = 2;
        SRAMFillByte = 0;
        break;
    case 0xF630:
        if (rom[0x7FD7] == 9) {
            CoreSettings.Seta = 2;
            SetaReadHandler = CrvReadST011;
            SetaWriteHandler = CrvWriteST011;
        } else {
            CoreSettings.Seta = 1;
            SetaReadHandler = CrvReadST010;
            SetaWriteHandler = CrvWriteST010;
            CrvRegisterSetaStateBlock();
        }
        map.SRAMSizeCode = 2;
        SRAMFillByte = 0;
        break;
    case 0xF93A: CoreSettings.SPC7110RTC = 1; [[fallthrough]];
    case 0xF53A:
        CoreSettings.SPC7110 = 1;
        CrvInitSPC7110();
        CrvRegisterSPC7110StateBlocks();
        break;
    default: break;
    }
}

void BuildMemoryMap(MemoryMap &map)
{
    const char *title = map.Title;  // the 22 bytes as copied, not yet trimmed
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
    bool split_24mbit = StartsWith(title, "SOUND NOVEL-TCOOL") || StartsWith(title, "DERBY STALLION 96");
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
    } else if (StartsWith(title, "WANDERERS FROM YS")) {
        Map_NoMAD1LoROMMap(map);
    } else if (map.MultiCart.Kind == 3) {
        Map_BSCartLoROMMap(map, split_24mbit);
    } else if (split_24mbit) {
        Map_ROM24MBSLoROMMap(map);
    } else if (StartsWith(title, "THOROUGHBRED BREEDER3") || StartsWith(title, "RPG-TCOOL 2")) {
        Map_SRAM512KLoROMMap(map);
    } else if (StartsWith(title, "ADD-ON BASE CASSETE")) {
        if (map.MultiCart.Kind == 4) {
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
    uint32_t stated = 0x20000u << ((map.ROMSizeCode - 7) & 31);
    if (!CrvChecksumIsGood(map) || map.ImageSize > stated)
        CoreSettings.InfoTextColor = 0xFFE0;
    if (CoreSettings.AppliedPatchKind != 0)
        CoreSettings.InfoTextColor = 0xD6BF;
    if (map.MultiCart.Kind == 4)
        CoreSettings.InfoTextColor = 0x043F;
}

void ResetLineTiming()
{
    Timings.H_Max_Master = Timings.H_Max = 1364;
    Timings.V_Max_Master = Timings.V_Max = CoreSettings.PAL ? 312 : 262;
    Timings.HBlankStart = 1096;
    Timings.HBlankEnd = 4;
    Timings.HDMAInit = 20;
    Timings.HDMAStart = 1106;
    Timings.RenderPos = 512;
    Timings.DMACPUSync = 18;
    Timings.NMIDMADelay = 24;
    Timings.IRQTriggerCycles = 14;
    Timings.APUSpeedup = 0;
    CrvSetAPUSpeedup(0);
    IPPU.TotalFrames = 0;
}

void SanitiseGameCode(MemoryMap &map)
{
    map.GameCode[4] = 0;
    for (char *c = map.GameCode; *c; c++) {
        if (static_cast<uint8_t>(*c) < 0x20 || static_cast<uint8_t>(*c) > 0x7E)
            *c = '_';
    }
}

// The one-shot overrides hold for one load only.
void ClearLoadOverrides()
{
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

}  // namespace

// Battery RAM larger than the buffer behind it would let the bus address
// past that buffer: the size, and so the mask, never exceeds the buffer.
uint32_t CrvSRAMBytesFor(uint32_t code, uint64_t capacity)
{
    if (code == 0)
        return 0;
    uint64_t size = code >= 40 ? capacity : (uint64_t(1024) << code);
    return static_cast<uint32_t>(size < capacity ? size : capacity);
}

uint32_t CrvSRAMMaskFor(uint8_t code, uint64_t buffer_size)
{
    return code == 0 ? 0 : CrvSRAMBytesFor(code, buffer_size) - 1;
}

uint32_t CrvROMHeaderOffset(const MemoryMap &map)
{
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
    return map.HeaderChecksum + map.HeaderComplement == 0xFFFF &&
           static_cast<uint32_t>(map.HeaderChecksum) == map.ComputedChecksum;
}

bool CrvGameCodeStartsWith(const MemoryMap &map, const char *text) { return StartsWith(map.GameCode, text); }

void CrvParseROMHeader(MemoryMap &map, const uint8_t *h)
{
    std::strncpy(map.Title, reinterpret_cast<const char *>(h + 0x10), 22);
    map.Title[22] = 0;

    if (CrvIsBSCartridge()) {
        // A BS title has 16 characters.
        for (int i = 16; i < 22; i++)
            map.Title[i] = ' ';
        uint8_t e = h[0x29];
        bool consistent = (e & 0x20) ? map.ImageSize < 0x100000 : map.ImageSize == 0x100000;
        if (!consistent)
            CrvLog("BS: Size mismatch");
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
    if (licensee == 0x33) {
        if (std::isalnum(h[0]) && std::isalnum(h[1]))
            map.LicenseeCode = Base36Digit(h[0]) * 36 + Base36Digit(h[1]);
    } else {
        map.LicenseeCode = (licensee >> 4) * 36 + (licensee & 0x0F);
    }
}

uint32_t CrvSumMirrored(const uint8_t *data, uint32_t &length, uint32_t top_bit)
{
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
        uint32_t header = map.IsHighROM ? 0xFFB0 : 0x7FB0;
        for (uint32_t i = 0; i < 48; i++)
            sum -= rom[header + i];
    } else if (CoreSettings.SPC7110) {
        sum = plain_sum();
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

void CrvApplyGameFixes(MemoryMap &map)
{
    CoreSettings.BlockInvalidVRAMAccess = CoreSettings.BlockInvalidVRAMAccessDefault;

    const std::string title = map.Title;
    if (title == "CIRCUIT USA")
        Timings.APUSpeedup = 3;
    CrvSetAPUSpeedup(Timings.APUSpeedup);

    if (title == "BATTLE GRANDPRIX" || title == "KORYU NO MIMI ENG") {
        Timings.DMACPUSync = 20;
        CrvLog("DMA sync: %d", 20);
    }

    if (title == "HITOMI3") {
        map.SRAMSizeCode = 1;
        map.SRAMMask = 0x7FF;
    }

    if (title == "SUPER DRIFT OUT" || title == "SATAN IS OUR FATHER!" || title == "S.F.S.95 della SerieA" ||
        CrvGameCodeStartsWith(map, "AACJ") || title == "goemon 4")
        SRAMFillByte = 0;

    static const char kSFXKatakanaTitle[] = "SFX \xC5\xB2\xC4\xB6\xDE\xDD\xC0\xDE\xD1\xD3\xC9\xB6\xDE\xC0\xD8 1";
    if (title == kSFXKatakanaTitle)
        SRAMFillByte = 0x6B;

    if (StartsWith(map.Title, "UNIRACERS")) {
        HDMAOAMResetFix = 1;
        CrvLog("Applied Uniracers hack.");
    }

    static const struct {
        const char *title;
        int32_t render_pos;
    } kRenderPositions[] = {
        {"Sugoro Quest++", 128},
        {"FIREPOWER 2000", 32},
        {"SUPER SWIV", 32},
        {"DERBY STALLION 98", 128},
        {"AIR STRIKE PATROL", 128},
        {"DESERT FIGHTER", 128},
        {"FULL THROTTLE RACING", 128},
        {"NHL '94", 32},
        {"NHL PROHOCKEY'94", 32},
    };
    for (const auto &fix : kRenderPositions) {
        if (title == fix.title) {
            Timings.RenderPos = fix.render_pos;
            return;
        }
    }
    if (title == "ADVENTURES OF FRANKEN" && CoreSettings.PAL)
        Timings.RenderPos = 32;
}

void CrvSetUpLoadedROM(MemoryMap &map)
{
    // A netplay peer may claim more than the image space holds.
    if (map.ImageSize > kMaxCartridgeSize)
        map.ImageSize = kMaxCartridgeSize;

    CoreSettings.MSU1 = 0;
    CoreSettings.SuperFX = 0;
    CoreSettings.DSP = 0;
    CoreSettings.SA1 = 0;
    CoreSettings.C4 = 0;
    CoreSettings.SDD1 = 0;
    CoreSettings.SPC7110 = 0;
    CoreSettings.SPC7110RTC = 0;
    CoreSettings.OBC1 = 0;
    CoreSettings.Seta = 0;
    CoreSettings.SRTC = 0;
    CoreSettings.BS = 0;
    SuperFXConfig.ROMBanks = map.ImageSize >> 15;
    map.LicenseeCode = -1;
    map.GameCode[0] = 0;

    const uint8_t *header = map.ROM + CrvROMHeaderOffset(map);
    CrvInitBSX();
    CrvParseROMHeader(map, header);

    ChooseDSP(map, header);
    DetectChip(map);
    CoreSettings.MSU1 = CrvDetectMSU1Files() ? 1 : 0;
    CrvRegisterMSU1StateBlock();

    CrvClearBlockMaps(map);
    CrvClearHDMASourcePointers();  // they may point into the old cartridge's memory
    map.ComputedChecksum = 0;
    if (!CoreSettings.BS)
        BuildMemoryMap(map);

    CrvComputeROMChecksum(map);
    ComputeDigests(map);

    bool pal;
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
    map.SRAMMask = CrvSRAMMaskFor(map.SRAMSizeCode, map.SRAMBufferSize);
    SetInfoTextColor(map);
    ResetLineTiming();
    if (!CoreSettings.SkipGameFixes)
        CrvApplyGameFixes(map);
    SanitiseGameCode(map);

    CrvPostMessage(MsgTypeInfo, 1, CrvGetROMInfoText().c_str());

    CoreSettings.ScreenshotRequested = 0;
    CoreSettings.SkipInterleaveCheck = 0;
    ClearLoadOverrides();
    CrvMovieClose(true);
    CrvCheckControllerConflicts();
}
