// Field tables of the core's saved records. The order of the entries is the
// order of the fields in the blocks; versions say when a field came and went.
#include <array>
#include <cstddef>

#include "cpu/cpu_state.h"
#include "cpu/dma.h"
#include "cpu/timing.h"
#include "ppu/ppu_state.h"
#include "services/snapshot_internal.h"

namespace {

// Takes sizeof through an unevaluated member access, so nested members such as PC.s.PB and array
// elements such as ClipCounts[0] work.
#define MEMBER_SIZE(record, member) static_cast<uint32_t>(sizeof(static_cast<record *>(nullptr)->member))
// An integer field of the record, present from version `from`.
#define INT_FIELD(record, member, from)                                                                     \
    StateFieldDesc                                                                                          \
    {                                                                                                       \
        static_cast<int32_t>(offsetof(record, member)), 0, MEMBER_SIZE(record, member), FieldInteger, from, \
            kFieldPresent, #member                                                                          \
    }
// The whole member, an array for example, is copied as raw bytes with no byte-order change.
#define BYTES_FIELD(record, member, from)                                                                 \
    StateFieldDesc                                                                                        \
    {                                                                                                     \
        static_cast<int32_t>(offsetof(record, member)), 0, MEMBER_SIZE(record, member), FieldBytes, from, \
            kFieldPresent, #member                                                                        \
    }

// Bytes of old files that no record keeps.
constexpr StateFieldDesc Dropped(uint32_t size, uint16_t from, uint16_t until, const char *name)
{
    // Offset -1 makes the unpacker step over these bytes. Since they were removed before the
    // current version, the packer never writes them.
    return {-1, 0, size, FieldInteger, from, until, name};
}

// A version-6 CPU block carries CPU_IRQActive and three dropped 4-byte values, 13 bytes that later
// versions lack. Version 7 adds the five NMI/IRQ fields instead. The CPU_IRQActive offset counts
// from SnapshotScratch, not CPUState.
constexpr StateFieldDesc kCPUFields[] = {
    INT_FIELD(CPUState, Cycles, 6),
    INT_FIELD(CPUState, PrevCycles, 6),
    INT_FIELD(CPUState, V_Counter, 6),
    INT_FIELD(CPUState, Flags, 6),
    {kScratchIRQActive, 0, 1, FieldInteger, 6, 7, "CPU_IRQActive"},
    INT_FIELD(CPUState, IRQPending, 6),
    INT_FIELD(CPUState, MemSpeed, 6),
    INT_FIELD(CPUState, MemSpeedx2, 6),
    INT_FIELD(CPUState, FastROMSpeed, 6),
    INT_FIELD(CPUState, InDMA, 6),
    INT_FIELD(CPUState, InHDMA, 6),
    INT_FIELD(CPUState, InDMAorHDMA, 6),
    INT_FIELD(CPUState, InWRAMDMAorHDMA, 6),
    INT_FIELD(CPUState, HDMARanInDMA, 6),
    INT_FIELD(CPUState, WhichEvent, 6),
    INT_FIELD(CPUState, NextEvent, 6),
    INT_FIELD(CPUState, WaitingForInterrupt, 6),
    Dropped(4, 6, 7, "WaitAddress"),
    Dropped(4, 6, 7, "WaitCounter"),
    Dropped(4, 6, 7, "PBPCAtOpcodeStart"),
    INT_FIELD(CPUState, NMIPending, 7),
    INT_FIELD(CPUState, IRQLine, 7),
    INT_FIELD(CPUState, IRQTransition, 7),
    INT_FIELD(CPUState, IRQLastState, 7),
    INT_FIELD(CPUState, IRQExternal, 7),
};

// The block stores the registers in this table's order (PB, DB, P, A, D, S, X, Y, PC), whatever
// the struct's layout.
constexpr StateFieldDesc kRegistersFields[] = {
    INT_FIELD(CPURegisters, PC.s.PB, 6), INT_FIELD(CPURegisters, DB, 6),  INT_FIELD(CPURegisters, P.W, 6),
    INT_FIELD(CPURegisters, A.W, 6),     INT_FIELD(CPURegisters, D.W, 6), INT_FIELD(CPURegisters, S.W, 6),
    INT_FIELD(CPURegisters, X.W, 6),     INT_FIELD(CPURegisters, Y.W, 6), INT_FIELD(CPURegisters, PC.s.PCw, 6),
};

// Fields from 7 and 11 sit at the end. Loading an older file skips them, so the record keeps
// whatever values they held before.
constexpr StateFieldDesc kTimingFields[] = {
    INT_FIELD(TimingState, H_Max_Master, 6),     INT_FIELD(TimingState, H_Max, 6),
    INT_FIELD(TimingState, V_Max_Master, 6),     INT_FIELD(TimingState, V_Max, 6),
    INT_FIELD(TimingState, HBlankStart, 6),      INT_FIELD(TimingState, HBlankEnd, 6),
    INT_FIELD(TimingState, HDMAInit, 6),         INT_FIELD(TimingState, HDMAStart, 6),
    INT_FIELD(TimingState, NMITriggerPos, 6),    INT_FIELD(TimingState, WRAMRefreshPos, 6),
    INT_FIELD(TimingState, RenderPos, 6),        INT_FIELD(TimingState, InterlaceField, 6),
    INT_FIELD(TimingState, DMACPUSync, 6),       INT_FIELD(TimingState, NMIDMADelay, 6),
    INT_FIELD(TimingState, IRQFlagChanging, 6),  INT_FIELD(TimingState, APUSpeedup, 6),
    INT_FIELD(TimingState, IRQTriggerCycles, 7), INT_FIELD(TimingState, APUAllowTimeOverflow, 7),
    INT_FIELD(TimingState, NextIRQTimer, 11),
};

// The 8 channels packed one after another from an array of DMAChannel.
constexpr StateFieldDesc kChannelFields[] = {
    INT_FIELD(DMAChannel, ReverseTransfer, 6),
    INT_FIELD(DMAChannel, HDMAIndirectAddressing, 6),
    INT_FIELD(DMAChannel, UnusedBit43x0, 6),
    INT_FIELD(DMAChannel, AAddressFixed, 6),
    INT_FIELD(DMAChannel, AAddressDecrement, 6),
    INT_FIELD(DMAChannel, TransferMode, 6),
    INT_FIELD(DMAChannel, BAddress, 6),
    INT_FIELD(DMAChannel, AAddress, 6),
    INT_FIELD(DMAChannel, ABank, 6),
    INT_FIELD(DMAChannel, DMACount_Or_HDMAIndirectAddress, 6),
    INT_FIELD(DMAChannel, IndirectBank, 6),
    INT_FIELD(DMAChannel, Address, 6),
    INT_FIELD(DMAChannel, Repeat, 6),
    INT_FIELD(DMAChannel, LineCount, 6),
    INT_FIELD(DMAChannel, UnknownByte, 6),
    INT_FIELD(DMAChannel, DoTransfer, 6),
};
// Sixteen entries per channel, so kDMAFields has 128.
constexpr int kChannelFieldCount = static_cast<int>(std::size(kChannelFields));

// Built at compile time: channel n's field k is entry n*16+k, with its offset moved by
// n*sizeof(DMAChannel). The block holds channel 0's fields, then channel 1's, and so on.
constexpr auto kDMAFields = [] {
    std::array<StateFieldDesc, 8 * kChannelFieldCount> t{};
    for (int n = 0; n < 8; n++)
        for (int k = 0; k < kChannelFieldCount; k++) {
            StateFieldDesc f = kChannelFields[k];
            f.offset += static_cast<int32_t>(n * sizeof(DMAChannel));
            t[n * kChannelFieldCount + k] = f;
        }
    return t;
}();

// The PPU record's fields, with the arrays of layers, sprites and window
// targets spelt out element by element.
constexpr StateFieldDesc kLayerFields[] = {
    INT_FIELD(BGLayerState, SCBase, 6), INT_FIELD(BGLayerState, HOffset, 6),  INT_FIELD(BGLayerState, VOffset, 6),
    INT_FIELD(BGLayerState, BGSize, 6), INT_FIELD(BGLayerState, NameBase, 6), INT_FIELD(BGLayerState, SCSize, 6),
};
// Offsets count from one SpriteState. kPPUFields shifts them to each of the 128 sprites in
// PPUState::OBJ.
constexpr StateFieldDesc kSpriteFields[] = {
    INT_FIELD(SpriteState, HPos, 6),    INT_FIELD(SpriteState, VPos, 6), INT_FIELD(SpriteState, HFlip, 6),
    INT_FIELD(SpriteState, VFlip, 6),   INT_FIELD(SpriteState, Name, 6), INT_FIELD(SpriteState, Priority, 6),
    INT_FIELD(SpriteState, Palette, 6), INT_FIELD(SpriteState, Size, 6),
};
// The first fields of the "PPU" block, before the four layers.
constexpr StateFieldDesc kPPUHead[] = {
    INT_FIELD(PPUState, VMA.High, 6),
    INT_FIELD(PPUState, VMA.Increment, 6),
    INT_FIELD(PPUState, VMA.Address, 6),
    INT_FIELD(PPUState, VMA.Mask1, 6),
    INT_FIELD(PPUState, VMA.FullGraphicCount, 6),
    INT_FIELD(PPUState, VMA.Shift, 6),
    INT_FIELD(PPUState, WRAM, 6),
};
// CGSavedByte (from 11) lies between CGADD and CGDATA, so version-11 blocks differ from older ones
// in the middle, not only at the end. CGDATA is 256 words, 512 bytes, each word stored big-endian.
constexpr StateFieldDesc kPPUColours[] = {
    INT_FIELD(PPUState, BGMode, 6),
    INT_FIELD(PPUState, BG3Priority, 6),
    INT_FIELD(PPUState, CGFLIP, 6),
    INT_FIELD(PPUState, CGFLIPRead, 6),
    INT_FIELD(PPUState, CGADD, 6),
    INT_FIELD(PPUState, CGSavedByte, 11),
    {static_cast<int32_t>(offsetof(PPUState, CGDATA)), 0, 256, FieldWords, 6, kFieldPresent, "CGDATA"},
};
// OAMData and BGMosaic are copied as raw bytes, and every other entry as an integer of its
// member's size.
constexpr StateFieldDesc kPPUMiddle[] = {
    INT_FIELD(PPUState, OBJThroughMain, 6),
    INT_FIELD(PPUState, OBJThroughSub, 6),
    INT_FIELD(PPUState, OBJAddition, 6),
    INT_FIELD(PPUState, OBJNameBase, 6),
    INT_FIELD(PPUState, OBJNameSelect, 6),
    INT_FIELD(PPUState, OBJSizeSelect, 6),
    INT_FIELD(PPUState, OAMAddr, 6),
    INT_FIELD(PPUState, SavedOAMAddr, 6),
    INT_FIELD(PPUState, OAMPriorityRotation, 6),
    INT_FIELD(PPUState, OAMFlip, 6),
    INT_FIELD(PPUState, OAMReadFlip, 6),
    INT_FIELD(PPUState, OAMTileAddress, 6),
    INT_FIELD(PPUState, OAMWriteRegister, 6),
    BYTES_FIELD(PPUState, OAMData, 6),
    INT_FIELD(PPUState, FirstSprite, 6),
    INT_FIELD(PPUState, LastSprite, 6),
    INT_FIELD(PPUState, HTimerEnabled, 6),
    INT_FIELD(PPUState, VTimerEnabled, 6),
    INT_FIELD(PPUState, HTimerPosition, 6),
    INT_FIELD(PPUState, VTimerPosition, 6),
    INT_FIELD(PPUState, IRQHBeamPos, 6),
    INT_FIELD(PPUState, IRQVBeamPos, 6),
    INT_FIELD(PPUState, HBeamFlip, 6),
    INT_FIELD(PPUState, VBeamFlip, 6),
    INT_FIELD(PPUState, HBeamPosLatched, 6),
    INT_FIELD(PPUState, VBeamPosLatched, 6),
    INT_FIELD(PPUState, GunHLatch, 6),
    INT_FIELD(PPUState, GunVLatch, 6),
    INT_FIELD(PPUState, HVBeamCounterLatched, 6),
    INT_FIELD(PPUState, Mode7HFlip, 6),
    INT_FIELD(PPUState, Mode7VFlip, 6),
    INT_FIELD(PPUState, Mode7Repeat, 6),
    INT_FIELD(PPUState, MatrixA, 6),
    INT_FIELD(PPUState, MatrixB, 6),
    INT_FIELD(PPUState, MatrixC, 6),
    INT_FIELD(PPUState, MatrixD, 6),
    INT_FIELD(PPUState, CentreX, 6),
    INT_FIELD(PPUState, CentreY, 6),
    INT_FIELD(PPUState, M7HOFS, 6),
    INT_FIELD(PPUState, M7VOFS, 6),
    INT_FIELD(PPUState, Mosaic, 6),
    INT_FIELD(PPUState, MosaicStart, 6),
    BYTES_FIELD(PPUState, BGMosaic, 6),
    INT_FIELD(PPUState, Window1Left, 6),
    INT_FIELD(PPUState, Window1Right, 6),
    INT_FIELD(PPUState, Window2Left, 6),
    INT_FIELD(PPUState, Window2Right, 6),
    INT_FIELD(PPUState, RecomputeClipWindows, 6),
};
// One window target j: ClipCounts[j] ... ClipWindow2Inside[j].
constexpr StateFieldDesc kClipFields[] = {
    INT_FIELD(PPUState, ClipCounts[0], 6),        INT_FIELD(PPUState, ClipWindowOverlapLogic[0], 6),
    INT_FIELD(PPUState, ClipWindow1Enable[0], 6), INT_FIELD(PPUState, ClipWindow2Enable[0], 6),
    INT_FIELD(PPUState, ClipWindow1Inside[0], 6), INT_FIELD(PPUState, ClipWindow2Inside[0], 6),
};
// VRAMReadBuffer (from 11) is the final field of the block.
constexpr StateFieldDesc kPPUTail[] = {
    INT_FIELD(PPUState, ForcedBlanking, 6),
    INT_FIELD(PPUState, FixedColourRed, 6),
    INT_FIELD(PPUState, FixedColourGreen, 6),
    INT_FIELD(PPUState, FixedColourBlue, 6),
    INT_FIELD(PPUState, Brightness, 6),
    INT_FIELD(PPUState, ScreenHeight, 6),
    // Stored files spell this entry "Need16x8Mulitply".
    StateFieldDesc{static_cast<int32_t>(offsetof(PPUState, Need16x8Multiply)), 0, 1, FieldInteger, 6, kFieldPresent,
                   "Need16x8Mulitply"},
    INT_FIELD(PPUState, BGnxOFSbyte, 6),
    INT_FIELD(PPUState, M7byte, 6),
    INT_FIELD(PPUState, HDMA, 6),
    INT_FIELD(PPUState, HDMAEnded, 6),
    INT_FIELD(PPUState, OpenBus1, 6),
    INT_FIELD(PPUState, OpenBus2, 6),
    INT_FIELD(PPUState, VRAMReadBuffer, 11),
};

// 7 head + 4*6 layer + 7 colour + 128*8 sprite + 48 middle + 6*6 clip + 14 tail entries.
constexpr int kPPUFieldCount = static_cast<int>(
    std::size(kPPUHead) + 4 * std::size(kLayerFields) + std::size(kPPUColours) + 128 * std::size(kSpriteFields) +
    std::size(kPPUMiddle) + 6 * std::size(kClipFields) + std::size(kPPUTail));
// Adding or removing any entry trips this check until the total is updated.
static_assert(kPPUFieldCount == 1160);

// The assembly order is the block order: head, four layers, colours, 128 sprites, middle, six
// window targets, tail.
constexpr auto kPPUFields = [] {
    std::array<StateFieldDesc, kPPUFieldCount> t{};
    size_t at = 0;
    // Each entry is copied with its offset moved by `shift`, filling t from index 0 up to
    // kPPUFieldCount.
    auto add = [&](const auto &part, int32_t shift) {
        for (StateFieldDesc f : part) {
            f.offset += shift;
            t[at++] = f;
        }
    };
    add(kPPUHead, 0);
    for (int i = 0; i < 4; i++)
        add(kLayerFields, static_cast<int32_t>(offsetof(PPUState, BG) + i * sizeof(BGLayerState)));
    add(kPPUColours, 0);
    for (int k = 0; k < 128; k++)
        add(kSpriteFields, static_cast<int32_t>(offsetof(PPUState, OBJ) + k * sizeof(SpriteState)));
    add(kPPUMiddle, 0);
    // The shift is j bytes, so entry [0] reaches element j only where each Clip array has one-byte
    // elements. Targets are interleaved: all six values of target 0, then those of target 1.
    for (int j = 0; j < 6; j++)
        add(kClipFields, j);
    add(kPPUTail, 0);
    return t;
}();

// Data is always stored at its full kThumbnailDataSize bytes, whatever Width and Height say.
constexpr StateFieldDesc kThumbnailFields[] = {
    INT_FIELD(StateScreenshot, Width, 6),
    INT_FIELD(StateScreenshot, Height, 6),
    INT_FIELD(StateScreenshot, Interlaced, 6),
    BYTES_FIELD(StateScreenshot, Data, 6),
};

constexpr StateFieldDesc kMovieSizeFields[] = {INT_FIELD(MovieSizeRecord, MovieInputDataSize, 6)};

// Pairs the first entry with the entry count, for both plain arrays and std::array.
template <typename T>
constexpr StateFieldTable TableOf(const T &t)
{
    return {std::data(t), static_cast<int>(std::size(t))};
}

}  // namespace

// Each table points into a namespace-scope array above, so the pointers remain valid for the whole
// program.
const StateFieldTable CPUStateTable = TableOf(kCPUFields);
const StateFieldTable RegistersStateTable = TableOf(kRegistersFields);
const StateFieldTable PPUStateTable = TableOf(kPPUFields);
const StateFieldTable DMAStateTable = TableOf(kDMAFields);
const StateFieldTable TimingStateTable = TableOf(kTimingFields);
const StateFieldTable ThumbnailStateTable = TableOf(kThumbnailFields);
const StateFieldTable MovieSizeStateTable = TableOf(kMovieSizeFields);
