// Save states: the snapshot format (a magic line, then tagged blocks), the
// field packer that turns a record into a block through a table of field
// descriptors, and the reader that checks every block before it changes
// anything of the machine.
//
// A cartridge chip adds its own block with CrvRegisterChipStateBlock: fill a
// CrvChipStateBlock with the chip's tag and its functions and register it
// once (at start-up or from the chip's set-up; registering a tag again
// replaces the entry). The engine then writes the block after the core's
// blocks, in the fixed order of kChipStateBlockOrder, while the chip is
// present, and on load requires it while the chip is present. A block of a
// chip that is absent, or whose tag nobody registered, is passed over.
// A chip's check must refuse every restored value it will later use as a
// pointer, index, count or shift; its load runs only after every block of
// the snapshot passed its check, and does the chip's restore-after-load
// work (rebuilding pointers from the registers they derive from).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class Stream;

constexpr int kSnapshotVersion = 12;
constexpr uint16_t kFieldPresent = 9999;

enum StateFieldKind : uint32_t {
    FieldInteger = 0,          // size 1, 2, 4 or 8 bytes
    FieldBytes = 1,            // size bytes
    FieldWords = 2,            // size 16-bit elements
    FieldLongs = 3,            // size 32-bit elements
    FieldBytesAt = 4,          // kinds 4-6: the same, through a pointer
    FieldWordsAt = 5,          //   held in the record at `offset`
    FieldLongsAt = 6,          //
    FieldRelativePointer = 7,  // 4 bytes: the pointer minus the one at base_offset
};

// One field of a record's table. A field exists in snapshot version v when
// debuted_in <= v < removed_in; offset -1 marks bytes that old files hold
// but the record no longer has (they are skipped).
struct StateFieldDesc {
    int32_t offset;
    int32_t base_offset;
    uint32_t size;
    uint32_t kind;
    uint16_t debuted_in;
    uint16_t removed_in;
    const char *name;
};

// Bytes the fields that exist in `version` take in a block.
uint32_t CrvStateFieldsSize(const StateFieldDesc *fields, int count, int version);
// Packs the record's current-version fields, big-endian, into `out`
// (CrvStateFieldsSize(fields, count, kSnapshotVersion) bytes). A field newer
// than the current version is a table error, reported under `tag`.
void CrvPackStateFields(const char *tag, const void *record, const StateFieldDesc *fields, int count, uint8_t *out);
// Unpacks block data of `version` into the record (fields removed before
// the current version go to the engine's scratch record); returns the
// position after the consumed data. A kind-7 field's base pointer must be
// set in the record before the call.
const uint8_t *CrvUnpackStateFields(void *record, const StateFieldDesc *fields, int count, const uint8_t *data,
                                    int version);

// Block framing. A block is "TAG:NNNNNN:" and its data; lengths above
// 999,999 are written "TAG:--" with the length as 4 bytes big-endian, ":".
void CrvWriteStateBlockData(Stream &stream, const char *tag, const uint8_t *data, uint32_t length);
void CrvWriteStateBlock(Stream &stream, const char *tag, const void *record, const StateFieldDesc *fields, int count);
// 1 when the next block carries `tag` and was read into the buffer
// (zero-filled first; a longer block's rest is dropped), -1 otherwise with
// the stream left where it was.
int CrvReadRawStateBlock(Stream &stream, const char *tag, uint8_t *buffer, uint32_t length);
// 1 with *out a new[] buffer of `expected` bytes; 0 when the next block
// carries another tag (nothing consumed); -1 on a damaged block.
int CrvReadStateBlockAlloc(Stream &stream, const char *tag, uint8_t **out, uint32_t expected);
int CrvReadFieldStateBlock(Stream &stream, const char *tag, uint8_t **out, const StateFieldDesc *fields, int count,
                           int version);
// Passes over the next block when it carries `tag`.
void CrvSkipStateBlock(Stream &stream, const char *tag);
// Block "MOV": the length of the movie data ("MID") that follows.
int CrvReadMovieSizeBlock(Stream &stream, uint32_t *size, int version);

// One complete snapshot of the machine; its name block holds the game's
// title.
void CrvWriteState(Stream &stream);
// Result codes: 1 loaded; 0 a required block is missing; -1 not a snapshot,
// a damaged or cut block or a state that fails its checks; -2 a newer
// version; -4, -5, -6 movie mismatches; kSnapshotOfAnotherGame when the
// snapshot names another game than the loaded one (snapshots that name none
// load anywhere). On any result but 1 nothing has changed.
int CrvReadState(Stream &stream);
constexpr int kSnapshotOfAnotherGame = -7;
// What refused the last load that failed, in words ("block \"CPU\" is
// missing"); empty after a load that succeeded.
const std::string &CrvStateRefusalReason();
// No snapshot the engine writes is larger (a bound for reading files):
// every block at its largest with margin, and room for the movie data.
size_t CrvLargestStateSize();
// Movie data (hours of input) that a snapshot may carry beyond the active
// movie's own.
constexpr size_t kLargestMovieDataAllowance = 16u << 20;

// The optional blocks of cartridge chips, in file order.
inline constexpr const char *kChipStateBlockOrder[] = {"SFX", "SA1", "SAR", "DP1", "DP2", "DP4", "CX4", "ST0",
                                                       "OBC", "OBM", "S71", "SRT", "CLK", "BSX", "MSU"};

struct CrvChipStateBlock {
    const char *tag;  // one of kChipStateBlockOrder
    // The loaded cartridge has the chip.
    bool (*present)();
    // Data bytes of the block in a snapshot of `version`.
    uint32_t (*size)(int version);
    // Runs the chip's prepare-before-save step and fills size(kSnapshotVersion) bytes.
    void (*save)(uint8_t *data);
    // Whether the block (of `size` bytes, as the snapshot's version lays it
    // out) can be applied; `reason` names what is wrong. Changes nothing.
    bool (*check)(const uint8_t *data, uint32_t size, int version, const char **reason);
    // Applies a checked block and restores what derives from it.
    void (*load)(const uint8_t *data, uint32_t size, int version);
};

// False for a tag outside kChipStateBlockOrder or an entry without functions.
bool CrvRegisterChipStateBlock(const CrvChipStateBlock &block);
void CrvUnregisterChipStateBlock(const char *tag);
