// Snapshot framing and the field packer: block headers, reading, skipping
// and the big-endian packing of records by their field tables.
#include <cstdio>
#include <cstring>
#include <memory>

#include "memory/stream.h"
#include "services/snapshot.h"
#include "services/snapshot_internal.h"

// Unpacking writes fields whose removed_in is at or below kSnapshotVersion here instead of into
// the caller's record. Their offsets count from the start of this buffer, so each must stay within
// its 16 bytes.
uint8_t SnapshotScratch[kSnapshotScratchSize];

namespace {

// A header is the three tag bytes, ':', six length characters and ':'. For example, "CPU:000123:"
// announces a 123-byte block.
constexpr uint32_t kHeaderSize = 11;
// Lengths up to this fit in six decimal digits. Longer ones use the form "TAG:--" followed by four
// big-endian bytes and ':'. For example, 1000000 is stored as 00 0F 42 40.
constexpr uint32_t kLongestShortForm = 999999;
// The excess of an over-long block is dropped through a buffer of this size.
constexpr uint32_t kSkipChunk = 4096;

// A field belongs to a version's block when debuted_in <= version < removed_in. An entry marked
// 6..7 therefore appears only in version-6 blocks.
bool FieldExists(const StateFieldDesc &f, int version) { return f.debuted_in <= version && version < f.removed_in; }

// Word kinds take 2 bytes per element and long kinds take 4. Every other kind counts 1, so an
// integer field's size is already its byte count.
uint32_t ElementSize(uint32_t kind)
{
    switch (kind) {
    case FieldWords:
    case FieldWordsAt: return 2;
    case FieldLongs:
    case FieldLongsAt: return 4;
    default: return 1;
    }
}

// Kind 7 counts its size like an integer (the tables give 4).
uint32_t BytesInBlock(const StateFieldDesc &f) { return f.size * ElementSize(f.kind); }

// Writes the low `size` bytes of value, most significant first. For example, 0x1234 with size 2
// becomes 12 34, and any higher bytes are dropped.
void StoreBE(uint8_t *out, uint64_t value, uint32_t size)
{
    for (uint32_t i = 0; i < size; i++)
        out[i] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
}

// Reverses StoreBE: bytes 12 34 give 0x1234. A size of at most 8 keeps every byte in the result.
uint64_t LoadBE(const uint8_t *in, uint32_t size)
{
    uint64_t v = 0;
    for (uint32_t i = 0; i < size; i++)
        v = v << 8 | in[i];
    return v;
}

// Host-order integers of 1, 2, 4 or 8 bytes.
uint64_t LoadHost(const uint8_t *p, uint32_t size)
{
    // Any size other than 1, 2 or 4 reads 8 bytes. memcpy lets the field sit at any alignment.
    switch (size) {
    case 1: return *p;
    case 2: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case 4: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    default: {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    }
    }
}

// Cuts value to `size` bytes in host order. As in LoadHost, any other size writes 8 bytes.
void StoreHost(uint8_t *p, uint64_t value, uint32_t size)
{
    uint8_t b1 = static_cast<uint8_t>(value);
    uint16_t b2 = static_cast<uint16_t>(value);
    uint32_t b4 = static_cast<uint32_t>(value);
    switch (size) {
    case 1: *p = b1; break;
    case 2: std::memcpy(p, &b2, 2); break;
    case 4: std::memcpy(p, &b4, 4); break;
    default: std::memcpy(p, &value, 8); break;
    }
}

// The record holds a pointer at `place`. It is copied out byte by byte, so the place needs no
// pointer alignment.
uint8_t *PointerAt(const uint8_t *place)
{
    uint8_t *p;
    std::memcpy(&p, place, sizeof p);
    return p;
}

// complete is false on a short read. matches implies complete, and length is then at least 1.
struct BlockHeader {
    bool complete = false;  // 11 bytes came
    bool matches = false;   // the tag, ':' and a positive length
    uint32_t length = 0;
};

// The tag and ':' must match first. The length then comes from either the long form or up to six
// leading digits. A zero or negative length leaves matches false, so "CPU:000000:" is refused.
BlockHeader ParseHeader(const uint8_t *h, size_t got, const char *tag)
{
    BlockHeader r;
    r.complete = got == kHeaderSize;
    if (!r.complete || std::memcmp(h, tag, 3) != 0 || h[3] != ':')
        return r;
    int64_t length = 0;
    if (h[4] == '-') {
        // The four bytes are read as signed, so a long-form length with its top bit set turns
        // negative and is refused.
        length = static_cast<int32_t>(LoadBE(h + 6, 4));
    } else {
        int digits = 0;
        for (int i = 4; i < 10 && h[i] >= '0' && h[i] <= '9'; i++, digits++)
            length = length * 10 + (h[i] - '0');
        if (digits == 0)
            length = 0;
    }
    if (length <= 0)
        return r;
    r.matches = true;
    r.length = static_cast<uint32_t>(length);
    return r;
}

// Reads the header at the current position and puts the stream back.
BlockHeader PeekHeader(Stream &stream, const char *tag, size_t *at)
{
    *at = stream.position();
    // The stream goes back to *at whether or not the read filled the header, so a peek never moves
    // the caller's position.
    uint8_t h[kHeaderSize];
    size_t got = stream.read(h, kHeaderSize);
    stream.seek(SEEK_SET, static_cast<int32_t>(*at));
    return ParseHeader(h, got, tag);
}

// The bytes left after `at` (blocks never claim more than that).
size_t BytesAfter(Stream &stream, size_t at)
{
    // Clamped to zero so that a position past the end gives no room instead of wrapping.
    size_t total = stream.size();
    return total > at ? total - at : 0;
}

}  // namespace

// Sums the bytes of the fields that exist in `version`. The same table therefore sizes both
// current blocks and those of older files.
uint32_t CrvStateFieldsSize(const StateFieldDesc *fields, int count, int version)
{
    uint32_t total = 0;
    for (int i = 0; i < count; i++)
        if (FieldExists(fields[i], version))
            total += BytesInBlock(fields[i]);
    return total;
}

// Packs only the fields of kSnapshotVersion. `out` must hold CrvStateFieldsSize(fields, count,
// kSnapshotVersion) bytes.
void CrvPackStateFields(const char *tag, const void *record, const StateFieldDesc *fields, int count, uint8_t *out)
{
    const uint8_t *base = static_cast<const uint8_t *>(record);
    for (int i = 0; i < count; i++) {
        const StateFieldDesc &f = fields[i];
        // Such an entry is also left out of CrvStateFieldsSize, so skipping it without advancing
        // `out` keeps the sizes equal.
        if (f.debuted_in > kSnapshotVersion) {
            std::fprintf(stderr, "%s[%p]: field has bad debuted_in value %d, > %d.", tag,
                         static_cast<const void *>(fields), f.debuted_in, kSnapshotVersion);
            continue;
        }
        if (!FieldExists(f, kSnapshotVersion))
            continue;
        const uint8_t *place = base + f.offset;
        uint32_t element = ElementSize(f.kind);
        switch (f.kind) {
        case FieldInteger: StoreBE(out, LoadHost(place, f.size), f.size); break;
        // Stores the pointer's distance from the pointer at base_offset, cut to 32 bits, so no
        // absolute address enters the block. For example, base + 0x40 gives 0x00000040.
        case FieldRelativePointer: {
            uintptr_t p = reinterpret_cast<uintptr_t>(PointerAt(place));
            uintptr_t b = reinterpret_cast<uintptr_t>(PointerAt(base + f.base_offset));
            StoreBE(out, static_cast<uint32_t>(p) - static_cast<uint32_t>(b), f.size);
            break;
        }
        default: {
            // Kinds at or after FieldBytesAt hold a pointer in the record, and the data is copied
            // from where it points.
            const uint8_t *from = f.kind >= FieldBytesAt ? PointerAt(place) : place;
            if (element == 1)
                std::memcpy(out, from, f.size);
            else
                for (uint32_t k = 0; k < f.size; k++)
                    StoreBE(out + k * element, LoadHost(from + k * element, element), element);
            break;
        }
        }
        // Advances by the same byte count CrvStateFieldsSize gives, so the packed bytes end
        // exactly at the block's length.
        out += BytesInBlock(f);
    }
}

// Walks the block as the writer of `version` laid it out and returns the position after the last
// field it consumed. Fields absent in that version leave the record untouched.
const uint8_t *CrvUnpackStateFields(void *record, const StateFieldDesc *fields, int count, const uint8_t *data,
                                    int version)
{
    for (int i = 0; i < count; i++) {
        const StateFieldDesc &f = fields[i];
        if (!FieldExists(f, version))
            continue;
        uint32_t bytes = BytesInBlock(f);
        // Negative offsets mark bytes that no record keeps; they are stepped over.
        if (f.offset < 0) {
            data += bytes;
            continue;
        }
        // For example, when kSnapshotVersion is 7 or more, a version-6 file's CPU_IRQActive (6..7)
        // lands at scratch offset 0.
        uint8_t *base = f.removed_in <= kSnapshotVersion ? SnapshotScratch : static_cast<uint8_t *>(record);
        uint8_t *place = base + f.offset;
        uint32_t element = ElementSize(f.kind);
        switch (f.kind) {
        case FieldInteger: StoreHost(place, LoadBE(data, f.size), f.size); break;
        case FieldRelativePointer: {
            // The stored difference is sign-extended and added to the pointer already at
            // base_offset, so that base pointer must be valid before this field is read.
            int32_t difference = static_cast<int32_t>(LoadBE(data, f.size));
            uint8_t *p = PointerAt(base + f.base_offset) + difference;
            std::memcpy(place, &p, sizeof p);
            break;
        }
        default: {
            uint8_t *to = f.kind >= FieldBytesAt ? PointerAt(place) : place;
            if (element == 1)
                std::memcpy(to, data, f.size);
            else
                for (uint32_t k = 0; k < f.size; k++)
                    StoreHost(to + k * element, LoadBE(data + k * element, element), element);
            break;
        }
        }
        data += bytes;
    }
    return data;
}

// Exactly 11 header bytes are written, so the tag must be three characters. For example, a tag and
// length 42 give "TAG:000042:".
void CrvWriteStateBlockData(Stream &stream, const char *tag, const uint8_t *data, uint32_t length)
{
    char header[32];
    if (length > kLongestShortForm) {
        std::snprintf(header, sizeof header, "%s:------:", tag);
        StoreBE(reinterpret_cast<uint8_t *>(header) + 6, length, 4);
    } else {
        std::snprintf(header, sizeof header, "%s:%06u:", tag, length);
    }
    stream.write(header, kHeaderSize);
    stream.write(data, length);
}

void CrvWriteStateBlock(Stream &stream, const char *tag, const void *record, const StateFieldDesc *fields, int count)
{
    uint32_t length = CrvStateFieldsSize(fields, count, kSnapshotVersion);
    std::unique_ptr<uint8_t[]> data(new uint8_t[length]);
    CrvPackStateFields(tag, record, fields, count, data.get());
    CrvWriteStateBlockData(stream, tag, data.get(), length);
}

// Returns 1, or -1 with the stream put back where it was. The buffer is zeroed first, so a shorter
// block leaves zeros in the tail. For example, a 10000-byte block read into 4000 bytes discards
// 6000 bytes as 4096 plus 1904.
int CrvReadRawStateBlock(Stream &stream, const char *tag, uint8_t *buffer, uint32_t length)
{
    size_t at = stream.position();
    uint8_t h[kHeaderSize];
    BlockHeader header = ParseHeader(h, stream.read(h, kHeaderSize), tag);
    // A length past the stream's end is refused before anything is read.
    if (!header.matches || header.length > BytesAfter(stream, at + kHeaderSize)) {
        stream.seek(SEEK_SET, static_cast<int32_t>(at));
        return -1;
    }
    std::memset(buffer, 0, length);
    uint32_t wanted = header.length < length ? header.length : length;
    bool ok = stream.read(buffer, wanted) == wanted;
    uint8_t excess[kSkipChunk];
    for (uint32_t left = header.length - wanted; ok && left > 0;) {
        uint32_t n = left < kSkipChunk ? left : kSkipChunk;
        ok = stream.read(excess, n) == n;
        left -= n;
    }
    if (!ok) {
        stream.seek(SEEK_SET, static_cast<int32_t>(at));
        return -1;
    }
    return 1;
}

// Returns 0 when the next block is not `tag`, leaving the stream unmoved, and -1 on a short or
// broken block. It returns 1 with *out a new[] buffer of `expected` bytes that the caller deletes.
// An `expected` of 0 still allocates 1 byte.
int CrvReadStateBlockAlloc(Stream &stream, const char *tag, uint8_t **out, uint32_t expected)
{
    *out = nullptr;
    size_t at;
    if (!PeekHeader(stream, tag, &at).matches)
        return 0;
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[expected ? expected : 1]);
    if (CrvReadRawStateBlock(stream, tag, buffer.get(), expected) != 1)
        return -1;
    *out = buffer.release();
    return 1;
}

// The buffer is sized by the file's version, so an older block fills it exactly.
int CrvReadFieldStateBlock(Stream &stream, const char *tag, uint8_t **out, const StateFieldDesc *fields, int count,
                           int version)
{
    return CrvReadStateBlockAlloc(stream, tag, out, CrvStateFieldsSize(fields, count, version));
}

// A block that does not match or is too long for the stream is left in place, with no error.
void CrvSkipStateBlock(Stream &stream, const char *tag)
{
    size_t at;
    BlockHeader header = PeekHeader(stream, tag, &at);
    if (header.matches && header.length <= BytesAfter(stream, at + kHeaderSize))
        stream.seek(SEEK_SET, static_cast<int32_t>(at + kHeaderSize + header.length));
}
