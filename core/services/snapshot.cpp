// Writing and reading whole snapshots: the fixed block order, the chip
// blocks registered by their owners, and a reader that reads and checks
// every block before the machine is reset and overwritten.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "apu/apu.h"
#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "chips/sdd1.h"
#include "cpu/cpu_io.h"
#include "cpu/cpu_state.h"
#include "cpu/cpu_status.h"
#include "cpu/dma.h"
#include "cpu/timing.h"
#include "input/controls.h"
#include "memory/bus.h"
#include "memory/memmap.h"
#include "memory/stream.h"
#include "overlay/osd.h"
#include "ppu/colour_tables.h"
#include "ppu/graphics_state.h"
#include "ppu/ppu.h"
#include "services/movie_and_oops.h"
#include "services/movie_hooks.h"
#include "services/snapshot.h"
#include "services/snapshot_internal.h"
#include "system/system.h"

namespace {

// The magic line is these 8 characters, a colon, a four-digit version and a newline: 8 + 1 + 4 + 1
// = 14 bytes, which is kMagicLineSize.
constexpr char kMagic[] = "#!crvsnp";
constexpr size_t kMagicLineSize = 14;
// The name block is read into this many bytes, and the last byte is forced to zero afterwards.
constexpr uint32_t kNameBlockBuffer = 260;
constexpr uint32_t kVideoRAMSize = sizeof Memory.VideoRAM;
constexpr uint32_t kWorkRAMSize = sizeof Memory.WorkRAM;
// Flags bits that stay as they were across a load.
constexpr uint32_t kFlagsKeptOnLoad = 0x207;
// There is one slot per tag, at the same index as the tag in kChipStateBlockOrder, so the write
// order and the read order agree.
constexpr int kChipSlots = static_cast<int>(std::size(kChipStateBlockOrder));

// `registered` marks a filled slot; unregistering resets the whole slot to this empty state.
struct ChipSlot {
    CrvChipStateBlock block;
    bool registered;
};
ChipSlot chipSlots[kChipSlots];

// Compares string contents, not pointers; a null or unknown tag gives -1.
int ChipSlotOf(const char *tag)
{
    for (int i = 0; tag && i < kChipSlots; i++)
        if (std::strcmp(kChipStateBlockOrder[i], tag) == 0)
            return i;
    return -1;
}

// A chip takes part in a snapshot only when its slot is filled and its own present() check says
// the cartridge has it.
bool ChipPresent(const ChipSlot &slot) { return slot.registered && slot.block.present(); }

using Buffer = std::unique_ptr<uint8_t[]>;

// Why the last load was refused, for the message the player sees.
std::string refusal;

// Each refusal overwrites the last, so the most specific reason, set last, is the one reported.
void Refuse(const std::string &why) { refusal = why; }

std::string Quoted(const std::string &text) { return "\"" + text + "\""; }

// The name block holds the game's title; states written before it did say
// "Removed", and a game without a title writes none: neither identifies a game.
constexpr char kNoIdentity[] = "Removed";

// The loaded game's title is compared with the snapshot's name block and written into new ones.
std::string GameIdentity() { return Memory.Title; }

// The blocks of one snapshot, read but not applied.
struct ReadBlocks {
    // This is the version from the magic line; every block's expected size and layout depend on
    // it.
    int version = 0;
    Buffer cpu, registers, ppu, dma, vram, ram, sram, fil, snd, ctl, tim, sho, mid;
    uint32_t sramSize = 0, ctlSize = 0, midSize = 0;
    Buffer chips[kChipSlots];
    uint32_t chipSizes[kChipSlots] = {};
};

// The buffer passes into `out` whatever the result, so a failed read leaves nothing to free by
// hand. Returns 1, 0 or -1 as CrvReadStateBlockAlloc does.
int Take(Stream &stream, const char *tag, Buffer &out, uint32_t expected)
{
    uint8_t *data = nullptr;
    int r = CrvReadStateBlockAlloc(stream, tag, &data, expected);
    out.reset(data);
    return r;
}

// The expected size comes from the table's fields that exist in the file's version.
int TakeFields(Stream &stream, const char *tag, Buffer &out, const StateFieldTable &table, int version)
{
    return Take(stream, tag, out, CrvStateFieldsSize(table.fields, table.count, version));
}

// A block the load cannot do without. Data that end where it should begin
// are a cut file (-1), not a snapshot of another set-up (0).
int Require(Stream &stream, const char *tag, Buffer &out, uint32_t expected)
{
    // When the tag does not match (0), the bytes left decide the meaning. Fewer than 11, the
    // length of a block header "TAG:NNNNNN:", means no block can follow, so the file is cut short.
    // Example: at = 5000 and size = 5004 leave 4 bytes, which gives -1. The total < at test keeps
    // the subtraction from wrapping.
    size_t at = stream.position();
    int r = Take(stream, tag, out, expected);
    size_t total = r == 0 ? stream.size() : 0;
    if (r == 0 && (total < at || total - at < 11)) {
        Refuse("the data end before block " + Quoted(tag));
        return -1;
    }
    if (r == 0)
        Refuse("block " + Quoted(tag) + " is missing");
    else if (r < 0)
        Refuse("block " + Quoted(tag) + " is damaged or cut short");
    return r;
}

int RequireFields(Stream &stream, const char *tag, Buffer &out, const StateFieldTable &table, int version)
{
    return Require(stream, tag, out, CrvStateFieldsSize(table.fields, table.count, version));
}

void WriteFields(Stream &stream, const char *tag, const void *record, const StateFieldTable &table)
{
    CrvWriteStateBlock(stream, tag, record, table.fields, table.count);
}

// Returns the position after the consumed data; callers here ignore it, since each block is
// unpacked from its own buffer.
const uint8_t *Unpack(void *record, const StateFieldTable &table, const Buffer &data, int version)
{
    return CrvUnpackStateFields(record, table.fields, table.count, data.get(), version);
}

// Reads the digits after "#!crvsnp:" (index 9) up to the end of the line or the first non-digit.
// "#!crvsnp:0012\n" gives 12; no digits give 0.
int ParseVersion(const uint8_t *line)
{
    int v = 0;
    for (size_t i = 9; i < kMagicLineSize && line[i] >= '0' && line[i] <= '9'; i++)
        v = v * 10 + (line[i] - '0');
    return v;
}

// Steps 1-7 of a load: every block into memory, nothing applied.
int ReadAllBlocks(Stream &stream, ReadBlocks &b)
{
    uint8_t line[kMagicLineSize];
    if (stream.read(line, kMagicLineSize) != kMagicLineSize || std::memcmp(line, kMagic, 8) != 0) {
        Refuse("it does not begin with " + Quoted(kMagic));
        return -1;
    }
    // A newer version is refused before any block is read, since its layout cannot be known.
    int v = b.version = ParseVersion(line);
    if (v > kSnapshotVersion) {
        Refuse("version " + std::to_string(v) + " is newer than this program's " + std::to_string(kSnapshotVersion));
        return -2;
    }
    uint8_t name[kNameBlockBuffer];
    if (CrvReadRawStateBlock(stream, "NAM", name, sizeof name) != 1) {
        Refuse("block \"NAM\" is damaged or missing");
        return -1;
    }
    // Guarantees a terminated string even when the block filled the whole buffer.
    name[sizeof name - 1] = 0;
    std::string identity(reinterpret_cast<const char *>(name));
    // An empty title or the "Removed" marker matches any game.
    if (!identity.empty() && identity != kNoIdentity && identity != GameIdentity()) {
        Refuse(Quoted(identity) + ", not of the loaded " + Quoted(GameIdentity()));
        return kSnapshotOfAnotherGame;
    }

    // The SRAM block must match the current cartridge's SRAM buffer size exactly.
    b.sramSize = static_cast<uint32_t>(Memory.SRAMBufferSize);
    int r;
    // The core blocks must appear in exactly this order. The chain stops at the first result other
    // than 1 and returns it: 0 for a missing block, -1 for a damaged or cut one. The CTL size is
    // stored in b.ctlSize as it is computed, for the later check and load.
    if ((r = RequireFields(stream, "CPU", b.cpu, CPUStateTable, v)) != 1 ||
        (r = RequireFields(stream, "REG", b.registers, RegistersStateTable, v)) != 1 ||
        (r = RequireFields(stream, "PPU", b.ppu, PPUStateTable, v)) != 1 ||
        (r = RequireFields(stream, "DMA", b.dma, DMAStateTable, v)) != 1 ||
        (r = Require(stream, "VRA", b.vram, kVideoRAMSize)) != 1 ||
        (r = Require(stream, "RAM", b.ram, kWorkRAMSize)) != 1 ||
        (r = Require(stream, "SRA", b.sram, b.sramSize)) != 1 ||
        (r = Require(stream, "FIL", b.fil, kRegisterFileSize)) != 1 ||
        (r = Require(stream, "SND", b.snd, kAPUStateSize)) != 1 ||
        (r = Require(stream, "CTL", b.ctl, b.ctlSize = static_cast<uint32_t>(CrvControlsBlockSize(v)))) != 1 ||
        (r = RequireFields(stream, "TIM", b.tim, TimingStateTable, v)) != 1)
        return r;

    // Chip blocks follow in kChipStateBlockOrder. Skipping an absent chip's block keeps the stream
    // aligned for the next tag.
    for (int i = 0; i < kChipSlots; i++) {
        const char *tag = kChipStateBlockOrder[i];
        if (!ChipPresent(chipSlots[i])) {
            // A chip this cartridge lacks: its block, if any, is passed over.
            CrvSkipStateBlock(stream, tag);
            continue;
        }
        // The chip's size function gives the layout of the snapshot's version, not the current
        // one.
        b.chipSizes[i] = chipSlots[i].block.size(v);
        if ((r = Require(stream, tag, b.chips[i], b.chipSizes[i])) != 1) {
            // Replaces Require's generic "missing" reason with one that names the likely cause.
            if (r == 0)
                Refuse("block " + Quoted(tag) + " is missing: the snapshot was taken without this game's chip");
            return r;
        }
    }

    // The thumbnail is never required; a damaged one is passed by.
    if (TakeFields(stream, "SHO", b.sho, ThumbnailStateTable, v) != 1)
        b.sho.reset();

    // Whether a movie is running decides if movie data are required and whether bad data refuse
    // the load.
    bool movie = CrvMovieIsActive();
    if (CrvReadMovieSizeBlock(stream, &b.midSize, v) == 1) {
        size_t here = stream.position(), total = stream.size();
        // The length is the file's word: never allocate beyond what it holds.
        if (b.midSize > 0 && total > here && b.midSize <= total - here)
            r = Take(stream, "MID", b.mid, b.midSize);
        else
            r = -1;
        // Without an active movie, bad movie data are only discarded. During a movie they refuse
        // the load with -5.
        if (r != 1) {
            b.mid.reset();
            if (movie) {
                Refuse("its movie data are damaged");
                return -5;
            }
        } else if (movie && (r = CrvMovieCheckSnapshotData(b.mid.get(), b.midSize)) != 1) {
            Refuse("its movie data do not fit the movie that plays");
            return r;
        }
    } else if (movie) {
        Refuse("it was not taken during a movie");
        return -5;
    }
    return 1;
}

// What old versions lack, derived as the current engine keeps it.
void ConvertOldCPUState(CPUState &cpu, uint8_t irqActive)
{
    // Old versions kept these in Flags: bit 7 becomes NMIPending, bit 11 becomes IRQLine.
    cpu.NMIPending = (cpu.Flags >> 7) & 1;
    cpu.IRQLine = (cpu.Flags >> 11) & 1;
    cpu.IRQTransition = 0;
    cpu.IRQLastState = 0;
    // Any bit of irqActive other than bit 1 counts as an external IRQ.
    cpu.IRQExternal = (irqActive & ~0x02) ? 1 : 0;
    // Renumbers old events 1 to 12; for example, 3 becomes 2 and 12 becomes 1. Event 0 and values
    // above 12 stay as they are.
    static constexpr uint8_t kEventMap[13] = {0, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 1};
    if (cpu.WhichEvent >= 1 && cpu.WhichEvent <= 12)
        cpu.WhichEvent = kEventMap[cpu.WhichEvent];
}

// Every restored value the machine will use as a pointer, index, count or
// shift, checked on copies before anything is applied.
bool CheckBlocks(const ReadBlocks &b, const char **reason)
{
    int v = b.version;
    // The copies start from the live state, so fields the file lacks keep plausible values; the
    // live machine is untouched.
    CPUState cpu = CPU;
    CPURegisters registers = Registers;
    PPUState ppu = PPU;
    TimingState timing = Timings;
    DMAChannel channels[8];
    std::memcpy(channels, DMA, sizeof channels);
    // The scratch record is cleared, so fields removed from the format come only from this file.
    std::memset(SnapshotScratch, 0, sizeof SnapshotScratch);
    Unpack(&cpu, CPUStateTable, b.cpu, v);
    Unpack(&registers, RegistersStateTable, b.registers, v);
    Unpack(&ppu, PPUStateTable, b.ppu, v);
    Unpack(channels, DMAStateTable, b.dma, v);
    Unpack(&timing, TimingStateTable, b.tim, v);
    // Runs the same conversion as ApplyBlocks, so the checks see the values that will be applied.
    if (v <= 6)
        ConvertOldCPUState(cpu, SnapshotScratch[kScratchIRQActive]);

    *reason = nullptr;
    if (!CrvCheckSchedulerState(cpu, timing, reason) || !CrvCheckDMAState(channels, reason))
        return false;
    if (!CrvCheckPPUState(ppu)) {
        *reason = "the picture unit state is out of range";
        return false;
    }
    // The older sound layout's times count from the catch-up point that the
    // reset before applying leaves: cycle 0, no remainder.
    uint32_t elapsed = CrvSMPClocksSince(cpu.Cycles, 0, 0);
    if (!CrvCheckAPUSnapshotBlock(b.snd.get(), kAPUStateSize, v, elapsed, reason))
        return false;

    if (!CrvCheckControlsBlock(b.ctl.get(), b.ctlSize, v)) {
        *reason = "the controller ports' state";
        return false;
    }
    // Only chips whose block was read have a buffer; absent chips were skipped and are not
    // checked.
    for (int i = 0; i < kChipSlots; i++)
        if (b.chips[i] && !chipSlots[i].block.check(b.chips[i].get(), b.chipSizes[i], v, reason))
            return false;
    return true;
}

void ApplyBlocks(const ReadBlocks &b)
{
    int v = b.version;
    // Flags are saved before the hard reset, which would otherwise lose the bits that must survive
    // the load.
    uint32_t keptFlags = CPU.Flags;
    // The reset comes first, so anything the snapshot does not carry starts from reset values
    // rather than the old game state.
    CrvHardReset();

    std::memset(SnapshotScratch, 0, sizeof SnapshotScratch);
    Unpack(&CPU, CPUStateTable, b.cpu, v);
    Unpack(&Registers, RegistersStateTable, b.registers, v);
    Unpack(&PPU, PPUStateTable, b.ppu, v);
    DMAChannel channels[8];
    std::memcpy(channels, DMA, sizeof channels);
    Unpack(channels, DMAStateTable, b.dma, v);

    // Each buffer was allocated by Require with exactly the size copied here, so these copies
    // cannot overrun.
    std::memcpy(Memory.VideoRAM, b.vram.get(), kVideoRAMSize);
    std::memcpy(Memory.WorkRAM, b.ram.get(), kWorkRAMSize);
    std::memcpy(Memory.SRAM, b.sram.get(), b.sramSize);
    std::memcpy(Memory.RegisterFile, b.fil.get(), kRegisterFileSize);
    // The S-DD1's bank registers live in the register area: map them again
    // before anything fetches from $C0-$FF.
    if (CoreSettings.SDD1)
        CrvRestoreSDD1AfterLoad();

    CrvLoadAPUSnapshotBlock(b.snd.get(), kAPUStateSize, v);

    Unpack(&Timings, TimingStateTable, b.tim, v);

    // Runs after Timings and the scratch record are filled, since the conversion reads the scratch
    // IRQ byte.
    if (v <= 6) {
        std::printf("Converting old snapshot version %d to %d\n...", v, kSnapshotVersion);
        ConvertOldCPUState(CPU, SnapshotScratch[kScratchIRQActive]);
    }
    // The kept bits are ORed in: a kept bit that was set stays set, and one that was clear takes
    // the file's value.
    CPU.Flags |= keptFlags & kFlagsKeptOnLoad;

    // The CPU's derived state.
    ICPU.ShiftedPB = static_cast<uint32_t>(Registers.PC.s.PB) << 16;
    ICPU.ShiftedDB = static_cast<uint32_t>(Registers.DB) << 16;
    CrvSetProgramFetchBase(Registers.PC.PBPC);
    CrvUnpackStatus();
    // Only versions up to 10 need the IRQ position recomputed.
    if (v <= 10)
        CrvUpdateIRQPosition(false);
    CrvSelectOpcodeTables();

    // The unpacked channels are installed only now, with the in-progress DMA and HDMA flags
    // cleared, so the load starts outside any transfer.
    std::memcpy(DMA, channels, sizeof channels);
    CrvClearHDMASourcePointers();
    CPU.InDMA = CPU.InHDMA = CPU.InDMAorHDMA = CPU.InWRAMDMAorHDMA = CPU.HDMARanInDMA = 0;
    CPU.ActiveChannel = -1;

    CrvRebuildColourTables();
    CrvBuildDirectColourMaps();
    CrvInvalidateRenderCaches();
    IPPU.DrawThisFrame = 1;
    GFX.InterlaceCountdown = 0;
    CrvRecomputeScreenGeometry();
    // Clears kThumbnailMaxHeight rows of RowPitch bytes, so no frame from before the load remains
    // visible.
    std::memset(GFX.Screen, 0, static_cast<size_t>(GFX.RowPitch) * kThumbnailMaxHeight);
    CrvForgetStampedFrame();

    CrvLoadControlsBlock(b.ctl.get(), b.ctlSize, v);
    for (int i = 0; i < kChipSlots; i++)
        if (b.chips[i])
            chipSlots[i].block.load(b.chips[i].get(), b.chipSizes[i], v);
    // Movie data are applied only while a movie is running; otherwise they are ignored.
    if (b.mid && CrvMovieIsActive())
        CrvMovieLoadSnapshotData(b.mid.get(), b.midSize);
    if (b.sho) {
        std::unique_ptr<StateScreenshot> shot(new StateScreenshot());
        Unpack(shot.get(), ThumbnailStateTable, b.sho, v);
        CrvDrawThumbnail(*shot);
    }
}

}  // namespace

int CrvReadMovieSizeBlock(Stream &stream, uint32_t *size, int version)
{
    Buffer data;
    int r = TakeFields(stream, "MOV", data, MovieSizeStateTable, version);
    // The record is zeroed first, so *size is 0 whenever the block is absent or damaged.
    MovieSizeRecord record{};
    if (r == 1)
        Unpack(&record, MovieSizeStateTable, data, version);
    *size = record.MovieInputDataSize;
    return r;
}

bool CrvRegisterChipStateBlock(const CrvChipStateBlock &block)
{
    int slot = ChipSlotOf(block.tag);
    // All five functions are required; a partial entry is refused and leaves the slot unchanged.
    if (slot < 0 || !block.present || !block.size || !block.save || !block.check || !block.load)
        return false;
    chipSlots[slot].block = block;
    // Stores the order list's own string, so the caller's tag need not outlive the call.
    chipSlots[slot].block.tag = kChipStateBlockOrder[slot];
    chipSlots[slot].registered = true;
    return true;
}

void CrvUnregisterChipStateBlock(const char *tag)
{
    // An unknown tag is ignored; a known one returns its slot to the empty state.
    int slot = ChipSlotOf(tag);
    if (slot >= 0)
        chipSlots[slot] = {};
}

void CrvWriteState(Stream &stream)
{
    char line[32];
    // "#!crvsnp:0012\n" is exactly 14 characters; only those are written, not the terminating
    // zero.
    std::snprintf(line, sizeof line, "%s:%04d\n", kMagic, kSnapshotVersion);
    stream.write(line, kMagicLineSize);
    // The game's title, and its zero byte; older readers pass over the text.
    std::string identity = GameIdentity();
    if (identity.empty())
        identity = kNoIdentity;
    char name[64];
    // The header gives the title's length plus its zero byte. For example, "ABC" gives
    // "NAM:000004:ABC" followed by a zero: 15 bytes written.
    int length = std::snprintf(name, sizeof name, "NAM:%06zu:%s", identity.size() + 1, identity.c_str());
    stream.write(name, static_cast<size_t>(length) + 1);

    WriteFields(stream, "CPU", &CPU, CPUStateTable);
    WriteFields(stream, "REG", &Registers, RegistersStateTable);
    WriteFields(stream, "PPU", &PPU, PPUStateTable);
    DMAChannel channels[8];
    std::memcpy(channels, DMA, sizeof channels);
    WriteFields(stream, "DMA", channels, DMAStateTable);
    CrvWriteStateBlockData(stream, "VRA", Memory.VideoRAM, kVideoRAMSize);
    CrvWriteStateBlockData(stream, "RAM", Memory.WorkRAM, kWorkRAMSize);
    CrvWriteStateBlockData(stream, "SRA", Memory.SRAM, static_cast<uint32_t>(Memory.SRAMBufferSize));
    CrvWriteStateBlockData(stream, "FIL", Memory.RegisterFile, kRegisterFileSize);
    {
        Buffer sound(new uint8_t[kAPUStateSize]());
        CrvSaveAPUState(sound.get());
        CrvWriteStateBlockData(stream, "SND", sound.get(), kAPUStateSize);
    }
    // The buffer is zeroed, and only the first CrvControlsBlockSize bytes go into the block.
    uint8_t controls[128] = {};
    CrvSaveControlsBlock(controls, sizeof controls);
    CrvWriteStateBlockData(stream, "CTL", controls, static_cast<uint32_t>(CrvControlsBlockSize(kSnapshotVersion)));
    // Refreshes InterlaceField from bit 7 of register-file byte 0x213F just before TIM is written.
    Timings.InterlaceField = (Memory.RegisterFile[0x213F] >> 7) & 1;
    WriteFields(stream, "TIM", &Timings, TimingStateTable);

    // Walks the slots in kChipStateBlockOrder, the order the reader requires.
    for (const ChipSlot &slot : chipSlots) {
        if (!ChipPresent(slot))
            continue;
        uint32_t size = slot.block.size(kSnapshotVersion);
        // Allocates at least 1 byte, so a zero-sized block still has a buffer to fill.
        Buffer data(new uint8_t[size ? size : 1]());
        slot.block.save(data.get());
        CrvWriteStateBlockData(stream, slot.block.tag, data.get(), size);
    }

    if (CoreSettings.StateThumbnail) {
        std::unique_ptr<StateScreenshot> shot(new StateScreenshot());
        CrvBuildThumbnail(*shot);
        WriteFields(stream, "SHO", shot.get(), ThumbnailStateTable);
    }
    // MOV with the length, then MID with the data, written only during a movie; the reader
    // requires them then.
    if (CrvMovieIsActive()) {
        MovieSizeRecord record{CrvMovieSnapshotDataSize()};
        WriteFields(stream, "MOV", &record, MovieSizeStateTable);
        Buffer data(new uint8_t[record.MovieInputDataSize ? record.MovieInputDataSize : 1]());
        CrvMovieWriteSnapshotData(data.get());
        CrvWriteStateBlockData(stream, "MID", data.get(), record.MovieInputDataSize);
    }
}

int CrvReadState(Stream &stream)
{
    // Cleared first, so the reason is empty after a successful load.
    refusal.clear();
    ReadBlocks blocks;
    int r = ReadAllBlocks(stream, blocks);
    if (r != 1)
        return r;
    const char *reason = nullptr;
    // Every block is read and checked before ApplyBlocks runs, so a refused load changes nothing.
    if (!CheckBlocks(blocks, &reason)) {
        Refuse(std::string("refused: ") + (reason ? reason : "a restored value is out of range"));
        CrvLog("Snapshot %s\n", refusal.c_str());
        return -1;
    }
    ApplyBlocks(blocks);
    return 1;
}

const std::string &CrvStateRefusalReason() { return refusal; }

size_t CrvLargestStateSize()
{
    // Every block is framed by an 11-byte header, "TAG:NNNNNN:".
    constexpr size_t kHeader = 11;
    size_t total = kMagicLineSize + kHeader + kNameBlockBuffer;
    for (const StateFieldTable *table : {&CPUStateTable, &RegistersStateTable, &PPUStateTable, &DMAStateTable,
                                         &TimingStateTable, &ThumbnailStateTable, &MovieSizeStateTable})
        total += kHeader + CrvStateFieldsSize(table->fields, table->count, kSnapshotVersion);
    for (size_t raw : {size_t{kVideoRAMSize}, size_t{kWorkRAMSize}, static_cast<size_t>(Memory.SRAMBufferSize),
                       size_t{kRegisterFileSize}, kAPUStateSize, CrvControlsBlockSize(kSnapshotVersion)})
        total += kHeader + raw;
    for (const ChipSlot &slot : chipSlots)
        if (slot.registered)
            total += kHeader + slot.block.size(kSnapshotVersion);
    // Older versions lay some blocks out longer; the movie data grow with
    // the movie: room for hours of input, and for twice the active movie's.
    size_t movie = std::max<size_t>(kLargestMovieDataAllowance, 2 * size_t{CrvMovieSnapshotDataSize()});
    // Adds 50% margin for older, longer layouts, plus one header and the movie room. With 10 MiB
    // of active movie data, twice that (20 MiB) exceeds the 16 MiB allowance, so 20 MiB is used.
    return total + total / 2 + kHeader + movie;
}
