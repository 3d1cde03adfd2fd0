// The BS-X base unit's memory side: recognising the BIOS and memory packs at
// set-up, the BIOS file, the MMC registers at $01-$0E:5000, the map they
// build, the flash commands, the reset and the "BSX" block.
#include "chips/bsx.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "chips/chip_hooks.h"
#include "cpu/cpu_state.h"
#include "memory/bus.h"
#include "memory/cart.h"
#include "memory/cart_filenames.h"
#include "memory/memmap.h"
#include "memory/raw_files.h"
#include "services/snapshot.h"

// The one record shared by this memory side and the receiver in bsx_receiver.cpp; the reset, the
// MMC writes, the flash commands and snapshot loads all change it.
BSXState BSX;

namespace {

// The size of a memory pack: one 1 MiB pack is kept within the cartridge by CurrentFlash, and the
// whole pack is erased by the 0xA7, 0xD0 command.
constexpr uint32_t kFlashSize = 0x100000;
// A loaded image counts as the BIOS itself only at exactly this size; ReadBIOS reads at most this
// many bytes.
constexpr uint32_t kBIOSSize = 0x100000;
constexpr char kBIOSTitle[] = "Satellaview BS-X     ";  // 21 bytes at $7FC0
// Passed as the message code of every missing-BIOS warning.
constexpr int32_t kMissingDataMessage = 40;

// The identification bytes at flash $FF00-$FF12 (even offsets only).
constexpr uint8_t kFlashInfo[19] = {0x4D, 0x00, 0x50, 0x00, 0x00, 0x00, 0x1A};

// The flash pack: behind the sub-cartridge when a pair is loaded. Read and
// program accesses look it up; command writes and the map use the pointer
// the last of those left.
uint8_t *BSXFlashBase;
// The flash the map was last built on; null until then.
uint8_t *BSXFetchBase;

// Finds the pack: the second cartridge's offset if a full 1 MiB still fits below kMaxCartridgeSize
// from there, otherwise the start of ROM. For example, offset 0 gives Memory.ROM itself.
uint8_t *CurrentFlash()
{
    uint32_t offset = Memory.MultiCart.OffsetB;
    return Memory.ROM + (offset <= kMaxCartridgeSize - kFlashSize ? offset : 0);
}

// Uses the applied register 2 (prevMMC), so a staged write to it changes nothing until the map is
// rebuilt.
bool HighLayout() { return BSX.prevMMC[2] != 0; }

// High layout uses the low 20 bits. Low layout joins the 32 KiB upper or lower halves of the banks
// and drops address bit 15: $01:8123 gives 0x8123 and $00:8123 gives 0x0123, and the layout wraps
// every 0x20 banks.
uint32_t FlashOffset(uint32_t a) { return HighLayout() ? (a & 0xFFFFF) : ((a & 0x7FFF) | ((a >> 1) & 0xF8000)); }

uint32_t BankOf(uint32_t a) { return (a >> 16) & 0xFF; }

// The MMC window is $5000-$5FFF in banks $01-$0E only, so register bank 0 can never be written
// from here.
bool IsMMCRegister(uint32_t a)
{
    uint32_t bank = BankOf(a);
    return (a & 0xF000) == 0x5000 && bank >= 1 && bank <= 14;
}

// Needs at least 0x7FD5 readable bytes in image.
bool HasBIOSTitle(const uint8_t *image) { return std::memcmp(image + 0x7FC0, kBIOSTitle, 21) == 0; }

// The header of a memory pack at h (the byte shown at $FFC0 / $7FC0).
bool IsPackHeader(const uint8_t *h)
{
    // Rejects the header unless byte 0x1A is 0x33 or 0xFF.
    if (h[0x1A] != 0x33 && h[0x1A] != 0xFF)
        return false;
    // Byte 0x15 must be zero, or have bit 7 set with bits 0 and 1 clear.
    if (h[0x15] != 0 && (h[0x15] & 0x83) != 0x80)
        return false;
    if ((h[0x18] & 0xEE) != 0x20)
        return false;
    // Bytes 0x16 and 0x17 pass when both are 0xFF. Otherwise they must not both be zero, and 0x16
    // must have a clear low nibble and be below 0xD0. For example 0x10/0x00 passes, and 0xFF/0x00
    // fails.
    uint8_t b = h[0x16], c = h[0x17];
    if (b == 0xFF)
        return c == 0xFF;
    return !(b == 0 && c == 0) && (b & 0x0F) == 0 && b < 0xD0;
}

// "BS-X.bin", else "BS-X.bios", from the BIOS folder. Without a BIOS the
// buffer is cleared; the memory pack then has nothing to start from, which
// the player is told.
void ReadBIOS()
{
    uint8_t *bios = Memory.BIOSImage;
    std::string path = CrvFirmwarePath("BS-X", ".bin");
    CrvFileError error;
    int64_t got = CrvReadRawFile(path, bios, kBIOSSize, error);
    if (got < 0) {
        CrvFileError second;
        std::string other = CrvFirmwarePath("BS-X", ".bios");
        got = CrvReadRawFile(other, bios, kBIOSSize, second);
        // Keeps the ".bios" path and error when that read worked or ".bin" was simply missing, so
        // an unreadable ".bin" is still the one reported.
        if (got >= 0 || error.problem == CrvFileProblem::Missing) {
            path = other;
            error = second;
        }
    }
    // Accepted if a full 1 MiB was read or the title is in the buffer.
    if (got == kBIOSSize || HasBIOSTitle(bios))
        return;
    BSX.bootup = 0;
    std::memset(bios, 0, kBIOSSize);
    // The warning chosen tells a wrong file, a missing file and an unreadable file apart.
    if (got >= 0)
        CrvPostFormattedMessage(MsgTypeWarning, kMissingDataMessage,
                                "%s is not a BS-X BIOS: the memory pack cannot start without one.", path.c_str());
    else if (error.problem == CrvFileProblem::Missing)
        CrvPostFormattedMessage(MsgTypeWarning, kMissingDataMessage,
                                "No BS-X BIOS (BS-X.bin or BS-X.bios) in %s: the memory pack cannot start without it.",
                                CrvResolveDirectory(DirBIOS).c_str());
    else
        CrvPostFormattedMessage(MsgTypeWarning, kMissingDataMessage,
                                "Cannot read the BS-X BIOS %s: %s. The memory pack cannot start without it.",
                                path.c_str(), error.reason.c_str());
}

// Maps banks bank_lo..bank_hi at addr_lo..addr_hi onto host memory: the
// block holding address A reaches base + offset(bank, A & 0xFFFF).
template <typename Offset>
void MapBlocks(uint32_t bank_lo, uint32_t bank_hi, uint32_t addr_lo, uint32_t addr_hi, uint8_t *base, uint8_t rom,
               Offset offset)
{
    // The low nibble of the block index is the 4 KiB block within the bank, so first is that
    // block's start address; the offset is taken there.
    CrvForEachBlock(bank_lo, bank_hi, addr_lo, addr_hi, [&](uint32_t bank, uint32_t index) {
        uint32_t first = (index & 0xF) << 12;
        Memory.ReadBlockMap[index] = CrvHostEntry(base + offset(bank, first), first);
        Memory.BlockHoldsROM[index] = rom;
    });
}

void MapFlash()
{
    const uint32_t ranges[4][4] = {
        {0x00, 0x3F, 0x8000, 0xFFFF},
        {0x80, 0xBF, 0x8000, 0xFFFF},
        {0x40, 0x7F, 0x0000, 0xFFFF},
        {0xC0, 0xFF, 0x0000, 0xFFFF},
    };
    for (const auto &r : ranges) {
        // With register 12 set, every flash range goes to the BlkBSX handler instead of host
        // memory.
        if (BSX.prevMMC[12]) {
            CrvMapRange(Memory, r[0], r[1], r[2], r[3], BlkBSX, 0);
            continue;
        }
        // Blocks are flagged as ROM only while no program command is pending at map time.
        uint8_t rom = BSX.write_enable ? 0 : 1;
        MapBlocks(r[0], r[1], r[2], r[3], BSXFetchBase, rom,
                  [](uint32_t bank, uint32_t addr) { return FlashOffset((bank << 16) | addr); });
    }
}

void MapPSRAMRegion()
{
    // Registers 3 and 4 switch the low and high copies on, and registers 5 and 6 move the PSRAM
    // base.
    const bool c = BSX.prevMMC[5] != 0, d = BSX.prevMMC[6] != 0;
    const bool low_on = BSX.prevMMC[3] != 0, high_on = BSX.prevMMC[4] != 0;
    if (HighLayout()) {
        // In the high layout, base is 0x00-0x30, with copies at +0x40, +0x80 and +0xC0 of 8 banks
        // each.
        uint32_t base = (c ? 0x10 : 0) + (d ? 0x20 : 0);
        if (low_on) {
            CrvMapBSXPSRAM(base);
            CrvMapBSXPSRAM(base + 0x40);
        }
        if (high_on) {
            CrvMapBSXPSRAM(base + 0x80);
            CrvMapBSXPSRAM(base + 0xC0);
        }
        return;
    }
    // In the low layout, base is 0x00-0x60 in steps of 0x20, in 16-bank copies, plus the fixed
    // copies at 0x70 and 0xF0. For example, both bits set maps 0x60-0x6F.
    uint32_t base = (c ? 0x20 : 0) + (d ? 0x40 : 0);
    if (low_on)
        CrvMapBSXPSRAM(base);
    if (high_on)
        CrvMapBSXPSRAM(base + 0x80);
    if (low_on)
        CrvMapBSXPSRAM(0x70);
    if (high_on)
        CrvMapBSXPSRAM(0xF0);
}

// Work RAM, registers and battery RAM; the ROM flags of the low halves stay.
void MapSystemArea()
{
    MemoryMap &map = Memory;
    for (uint32_t bank : {0x00u, 0x80u}) {
        CrvForEachBlock(bank, bank + 0x3F, 0x0000, 0x7FFF, [&](uint32_t, uint32_t index) {
            uint32_t block = index & 0xF;
            // Lower-half blocks 0-1 are work RAM, 2-3 PPU registers, 4-5 CPU registers, and 6-7
            // nothing.
            BlockEntry e = block < 2   ? CrvHostEntry(map.WorkRAM, 0)
                           : block < 4 ? BlockEntry(BlkPPURegisters)
                           : block < 6 ? BlockEntry(BlkCPURegisters)
                                       : BlockEntry(BlkNone);
            map.ReadBlockMap[index] = e;
        });
    }
    CrvMapWorkRAM(map);
    // Banks $10-$17 at $5000-$5FFF each show the next 4 KiB of SRAM, 32 KiB in all.
    for (uint32_t k = 0; k < 8; k++)
        CrvMapRange(map, 0x10 + k, 0x10 + k, 0x5000, 0x5FFF, CrvHostEntry(map.SRAM + k * 0x1000, 0x5000), 0);
}

void MapBIOS()
{
    // Always laid out like a low-ROM image.
    auto offset = [](uint32_t bank, uint32_t addr) { return ((bank & 0x7F) << 15) | (addr & 0x7FFF); };
    // Register 7 maps the BIOS in banks $00-$1F and register 8 maps it in $80-$9F. 32 banks of 32
    // KiB cover the 1 MiB image; for example, $81:8000 gives 0x8000.
    if (BSX.prevMMC[7])
        MapBlocks(0x00, 0x1F, 0x8000, 0xFFFF, Memory.BIOSImage, 1, offset);
    if (BSX.prevMMC[8])
        MapBlocks(0x80, 0x9F, 0x8000, 0xFFFF, Memory.BIOSImage, 1, offset);
}

void WriteMMCRegister(uint32_t bank, uint8_t v)
{
    // Banks 1-13 only stage the value, and mark the map stale when it changes.
    if (bank < 14) {
        if (v != BSX.MMC[bank])
            BSX.dirty = 1;
        BSX.MMC[bank] = v;
        return;
    }
    // A write to bank 14 applies every staged register at once, and only if one changed.
    if (BSX.dirty) {
        CrvMapBSXMemory();
        BSX.dirty = 0;
    }
    BSX.MMC[14] = v;
}

void RunFlashCommand(uint8_t v, uint32_t a)
{
    BSXState &s = BSX;
    // Keeps the command history, newest byte lowest, so two-byte erase sequences can be recognised
    // at 0xD0.
    s.flash_command = (s.flash_command << 8) | v;
    switch (v) {
    case 0x00:
    case 0xFF:
        // 0x00 and 0xFF clear every mode. 0x10 and 0x40 arm a single program write. 0x70 gives one
        // status byte, 0x71 gives status at offsets 2 and 4, and 0x75 shows the chip information.
        s.flash_enable = s.write_enable = s.read_enable = s.status_once = s.status_at_4 = s.status_at_2 = 0;
        break;
    case 0x10:
    case 0x40:
        s.write_enable = 1;
        s.flash_enable = s.read_enable = s.status_at_4 = s.status_at_2 = 0;
        s.status_once = 1;
        break;
    case 0x50: s.flash_enable = s.status_once = s.status_at_4 = s.status_at_2 = 0; break;
    case 0x70:
        s.flash_enable = s.write_enable = s.read_enable = s.status_at_4 = s.status_at_2 = 0;
        s.status_once = 1;
        break;
    case 0x71:
        s.flash_enable = s.write_enable = s.read_enable = s.status_once = 0;
        s.status_at_4 = s.status_at_2 = 1;
        break;
    case 0x75:
        s.status_once = 0;
        s.read_enable = 1;
        break;
    case 0xD0:
        if ((s.flash_command & 0xFFFF) == 0x20D0) {
            // 0x20 then 0xD0 erases one 64 KiB block, using the staged register 2. For example,
            // $05:8000 selects 0x20000 in the low layout and 0x50000 in the high layout.
            uint32_t shift = s.MMC[2] == 0 ? 1 : 0;
            std::memset(BSXFlashBase + ((a >> shift) & 0xF0000), 0xFF, 0x10000);
        } else if ((s.flash_command & 0xFFFF) == 0xA7D0) {
            std::memset(BSXFlashBase, 0xFF, kFlashSize);
        }
        break;
    default: break;
    }
}

}  // namespace

void CrvInitBSX()
{
    MemoryMap &map = Memory;
    uint8_t *rom = map.ROM;
    // Stays 0 when the image is neither a BIOS nor a pack, which keeps the state block absent.
    CoreSettings.BS = 0;
    // Nothing of the previous cartridge: a pair's pack takes commands before
    // any read has looked it up.
    BSXFetchBase = nullptr;
    BSXFlashBase = CurrentFlash();
    CrvForgetBSXReports();
    CrvRegisterBSXStateBlock();
    // A 1 MiB image with the BIOS title is the base unit alone. The BIOS is copied aside so the
    // reset can clear the ROM as an empty pack.
    if (map.ImageSize == kBIOSSize && HasBIOSTitle(rom)) {
        CoreSettings.BS = 1;
        CoreSettings.BSXBaseUnit = 1;
        map.IsLowROM = 1;
        map.IsHighROM = 0;
        std::memcpy(map.BIOSImage, rom, kBIOSSize);
        BSX.bootup = 1;
    } else {
        CoreSettings.BSXBaseUnit = 0;
        bool low = IsPackHeader(rom + 0x7FC0), high = IsPackHeader(rom + 0xFFC0);
        if (!low && !high)
            return;
        CoreSettings.BS = 1;
        map.IsHighROM = high ? 1 : 0;
        map.IsLowROM = low ? 1 : 0;
        // Shifts header byte 0x10 in ROM right until its low bit is set, unless it is zero. For
        // example, 0x0C becomes 0x03.
        uint8_t &b = rom[(low ? 0x7FC0 : 0xFFC0) + 0x10];
        if (b != 0 && !(b & 1))
            while (!(b & 1))
                b >>= 1;
        BSX.bootup = CoreSettings.BootBSXFirst;
        ReadBIOS();
    }
    // Either case ends with the pack at the start of ROM and no map built yet.
    BSXFetchBase = nullptr;
    BSXFlashBase = rom;
    SRAMFillByte = 0;
}

void CrvResetBSX()
{
    // The base unit's ROM, whose BIOS copy is already in BIOSImage, becomes an erased-to-zero
    // pack.
    if (CoreSettings.BSXBaseUnit)
        std::memset(Memory.ROM, 0, kFlashSize);  // the empty memory pack
    BSXState &s = BSX;
    s.dirty = s.dirty2 = s.flash_enable = s.write_enable = s.read_enable = 0;
    s.flash_command = s.old_write = s.new_write = 0;
    s.out_index = 0;
    std::memset(s.output, 0, sizeof s.output);
    std::memset(s.PPU, 0, sizeof s.PPU);
    std::memset(s.MMC, 0, sizeof s.MMC);
    std::memset(s.prevMMC, 0, sizeof s.prevMMC);
    // The registers are preset to 0x80 and the applied copy is cleared, so the first map takes the
    // high layout from register 2.
    for (int r : {2, 3, 5, 6, 7, 8, 9, 11, 14})
        s.MMC[r] = 0x80;
    s.PPU[0x16] = 0x10;
    s.PPU[0x17] = 0x80;
    CrvResetBSXReceiver();
    // The map is built only for BS-X cartridges; CrvInitBSX leaves BS at 0 otherwise.
    if (CoreSettings.BS)
        CrvMapBSXMemory();
}

void CrvMapBSXMemory()
{
    if (!BSXFlashBase)
        BSXFlashBase = CurrentFlash();
    // Applying the registers copies them, so HighLayout and the map builders see the new values.
    std::memcpy(BSX.prevMMC, BSX.MMC, sizeof BSX.MMC);
    BSXFetchBase = BSXFlashBase;
    // The order matters, because each step overwrites blocks of the last. The PSRAM, system area
    // and BIOS sit over the flash, and the MMC window goes last so register accesses always reach
    // CrvReadBSXMemory and CrvWriteBSXMemory.
    MapFlash();
    MapPSRAMRegion();
    MapSystemArea();
    MapBIOS();
    CrvMapRange(Memory, 0x01, 0x0E, 0x5000, 0x5FFF, BlkBSX, 0);
    BSX.dirty = BSX.dirty2 = 0;
    CrvProtectROMFromWrites(Memory);
}

void CrvMapBSXPSRAM(uint32_t first)
{
    uint8_t *psram = Memory.BSXPSRAM;
    if (HighLayout()) {
        uint32_t lo = (first & 0x40) ? 0x0000 : 0x8000;
        MapBlocks(first, first + 7, lo, 0xFFFF, psram, 0,
                  [first](uint32_t bank, uint32_t addr) { return ((bank - first) << 16) | addr; });
    } else {
        uint32_t lo = (first & 0x40) ? 0x0000 : 0x8000;
        MapBlocks(first, first + 15, lo, 0xFFFF, psram, 0,
                  [first](uint32_t bank, uint32_t addr) { return ((bank - first) << 15) | (addr & 0x7FFF); });
    }
}

uint8_t CrvReadBSXMemory(uint32_t a)
{
    // Reads return the staged value, not the applied one.
    if (IsMMCRegister(a))
        return BSX.MMC[BankOf(a)];
    BSXFlashBase = CurrentFlash();
    uint8_t b = BSXFlashBase[FlashOffset(a)];
    uint16_t l = static_cast<uint16_t>(a);
    // Overrides apply in this order: status at 2, status at 4, $5555, then the information bytes.
    if ((l == 0x0002 || l == 0x8002) && BSX.status_at_2)
        b = 0xC0;
    else if ((l == 0x0004 || l == 0x8004) && BSX.status_at_4)
        b = 0x82;
    else if (l == 0x5555 && BSX.flash_enable)
        b = 0x80;
    else if (BSX.read_enable && l >= 0xFF00 && l <= 0xFF12 && !(l & 1))
        b = kFlashInfo[l - 0xFF00];
    // A pending single status beats everything and is spent here, so the next read returns data
    // again.
    if (BSX.status_once == 1) {
        BSX.status_once = 0;
        return 0x80;
    }
    return b;
}

void CrvWriteBSXMemory(uint8_t v, uint32_t a)
{
    if (IsMMCRegister(a)) {
        WriteMMCRegister(BankOf(a), v);
        return;
    }
    // One write programs one byte, then the next needs a new 0x10 or 0x40 command.
    if (BSX.write_enable) {
        BSXFlashBase = CurrentFlash();
        BSXFlashBase[FlashOffset(a)] &= v;  // programming only clears bits
        BSX.write_enable = 0;
        return;
    }
    RunFlashCommand(v, a);
}

// The block's program-fetch base: the flash byte of A at base + (A & 0xFFFF),
// as a read gives it; none in the MMC window or before the first map.
uint8_t *CrvGetBSXFetchBase(uint32_t a)
{
    // No fetch base is given in the MMC window, whose reads must go through the register handler.
    if (!BSXFetchBase || IsMMCRegister(a))
        return nullptr;
    return CrvEntryPointer(CrvHostEntry(BSXFetchBase + FlashOffset(a), a & 0xFFFF));
}

void CrvRestoreBSXAfterLoad()
{
    // Keeps the staged registers and flags, because the rebuild copies MMC into prevMMC and clears
    // both dirty flags.
    uint8_t staged[sizeof BSX.MMC];
    std::memcpy(staged, BSX.MMC, sizeof staged);
    uint8_t dirty = BSX.dirty, dirty2 = BSX.dirty2;
    // Rebuilds from the applied values the snapshot held.
    std::memcpy(BSX.MMC, BSX.prevMMC, sizeof BSX.MMC);
    CrvMapBSXMemory();
    std::memcpy(BSX.MMC, staged, sizeof staged);
    BSX.dirty = dirty;
    BSX.dirty2 = dirty2;
    // The program counter's bank may hold other memory than after the reset.
    CrvSetProgramFetchBase(Registers.PC.PBPC);
}

// Block "BSX": the saved part of the record, big-endian, all from version 6.
namespace {

// Each entry gives the member's offset and size, its kind, version 6 as first version, and its
// name.
#define BSX_FIELD(member, kind)                                                                                 \
    StateFieldDesc                                                                                              \
    {                                                                                                           \
        static_cast<int32_t>(offsetof(BSXState, member)), 0, static_cast<uint32_t>(sizeof BSX.member), kind, 6, \
            kFieldPresent, #member                                                                              \
    }

// The field sizes sum to 147 bytes, matching kBSXBlockSize. status_once, status_at_4 and
// status_at_2 are not listed, so a load keeps their current values.
const StateFieldDesc kBSXFields[] = {
    BSX_FIELD(dirty, FieldInteger),
    BSX_FIELD(dirty2, FieldInteger),
    BSX_FIELD(bootup, FieldInteger),
    BSX_FIELD(flash_enable, FieldInteger),
    BSX_FIELD(write_enable, FieldInteger),
    BSX_FIELD(read_enable, FieldInteger),
    BSX_FIELD(flash_command, FieldInteger),
    BSX_FIELD(old_write, FieldInteger),
    BSX_FIELD(new_write, FieldInteger),
    BSX_FIELD(out_index, FieldInteger),
    BSX_FIELD(output, FieldBytes),
    BSX_FIELD(PPU, FieldBytes),
    BSX_FIELD(MMC, FieldBytes),
    BSX_FIELD(prevMMC, FieldBytes),
    BSX_FIELD(test2192, FieldBytes),
};
#undef BSX_FIELD
constexpr int kBSXFieldCount = static_cast<int>(sizeof kBSXFields / sizeof kBSXFields[0]);

// The block exists only for BS-X cartridges.
bool Present() { return CoreSettings.BS != 0; }
uint32_t Size(int version) { return CrvStateFieldsSize(kBSXFields, kBSXFieldCount, version); }
void Save(uint8_t *data) { CrvPackStateFields("BSX", &BSX, kBSXFields, kBSXFieldCount, data); }

bool Check(const uint8_t *data, uint32_t size, int version, const char **reason)
{
    if (size != Size(version)) {
        *reason = "the BS-X block has the wrong size";
        return false;
    }
    // Decodes into a copy, so a rejected block leaves BSX untouched.
    BSXState loaded = BSX;
    CrvUnpackStateFields(&loaded, kBSXFields, kBSXFieldCount, data, version);
    // It indexes the time packet.
    if (loaded.out_index > kBSXTimePacketLast) {
        *reason = "the BS-X time packet position is out of range";
        return false;
    }
    return true;
}

void Load(const uint8_t *data, uint32_t, int version)
{
    // Unpacks straight into BSX, then rebuilds the map from the loaded registers.
    CrvUnpackStateFields(&BSX, kBSXFields, kBSXFieldCount, data, version);
    CrvRestoreBSXAfterLoad();
}

}  // namespace

// Called by every CrvInitBSX, before the cartridge kind is known; Present decides later.
void CrvRegisterBSXStateBlock() { CrvRegisterChipStateBlock({"BSX", Present, Size, Save, Check, Load}); }
