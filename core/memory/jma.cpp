/*
 * Reads JMA archives and extracts one member into a caller's buffer. The header is the signature,
 * a version byte and a big-endian chunk size; the member table sits at the end of the file, its
 * length in the last four bytes, and is either plain or LZMA-compressed. Members are stored one
 * after another in one decoded stream, in table order, so a member's offset is the sum of the
 * sizes before it. That stream is either a single LZMA stream (chunk size 0) or a chain of chunks,
 * each with its length, the compressed bytes and a CRC-32. Errors are thrown, and
 * CrvLoadROMFromJMA turns each into a result of 0.
 */
#include "memory/jma.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <sstream>

#include "memory/byte_order.h"
#include "memory/crc32.h"
#include "memory/lzma_decoder.h"
#include "memory/memmap.h"

namespace {

constexpr char kSignature[5] = {'J', 'M', 'A', 0, 'N'};
// Compressed data starts right after the 5-byte signature and the 5-byte version and chunk-size
// block.
constexpr uint32_t kDataStart = 10;

// Keeps one slice [skip, skip + take) of a decoded stream and drops the
// rest, so a member can be cut out without a buffer for everything before
// it.
class MemberSliceOut final : public LzmaSink {
public:
    MemberSliceOut(uint8_t *dest, uint64_t skip, uint64_t take) : dest_(dest), skip_(skip), take_(take) {}
    bool overflowed() const override { return false; }
    uint32_t bytesWritten() const override { return uint32_t(total_); }
    int32_t writeBytes(const void *bytes, uint32_t count, uint32_t *taken) override
    {
        // For example, with skip 100, take 50, 80 bytes seen so far and 40 arriving, bytes 20 to
        // 39 of this call go to dest_[0..20).
        uint64_t from = std::max(total_, skip_);
        uint64_t to = std::min(total_ + count, skip_ + take_);
        if (from < to)
            std::memcpy(dest_ + (from - skip_), static_cast<const uint8_t *>(bytes) + (from - total_), to - from);
        // Every byte is accepted even when none is kept, so the decoder never stops early on this
        // sink.
        total_ += count;
        *taken = count;
        return 0;
    }

private:
    uint8_t *dest_;
    uint64_t skip_;
    uint64_t take_;
    uint64_t total_ = 0;
};

}  // namespace

JMAArchive::JMAArchive(const std::string &path)
{
    stream.open(path, std::ios::in | std::ios::binary);
    if (!stream.is_open())
        throw JmaNotOpen;
    char signature[5];
    if (!stream.read(signature, 5) || std::memcmp(signature, kSignature, 5) != 0)
        throw JmaBadArchive;
    uint8_t head[5];
    if (!stream.read(reinterpret_cast<char *>(head), 5))
        throw JmaBadArchive;
    // Only versions 0 and 1 are accepted.
    if (head[0] >= 2)
        throw JmaBadVersion;
    chunkSize = CrvLoadBE32(head + 1);
    readMemberTable();
}

JMAArchive::~JMAArchive() = default;

uint32_t JMAArchive::readU32()
{
    uint8_t bytes[4];
    if (!stream.read(reinterpret_cast<char *>(bytes), 4))
        throw JmaBadArchive;
    return CrvLoadBE32(bytes);
}

uint64_t JMAArchive::totalSize() const
{
    uint64_t total = 0;
    for (const JMAMemberEntry &entry : members)
        total += entry.size;
    return total;
}

void JMAArchive::readMemberTable()
{
    stream.seekg(0, std::ios::end);
    std::streamoff end = stream.tellg();
    // The header and the table length at least.
    if (end < std::streamoff(kDataStart + 4))
        throw JmaBadArchive;
    fileSize = uint64_t(end);
    stream.seekg(end - 4);
    uint32_t table_length = readU32();
    // The table must fit between the header and its own length field.
    if (table_length >= fileSize - kDataStart)
        throw JmaBadArchive;
    if (table_length == 0)
        return;

    stream.seekg(std::streamoff(fileSize - 4 - table_length));
    std::vector<uint8_t> records;
    // A first byte of 0 marks a compressed table; plain tables are read as they stand.
    if (stream.peek() != 0) {
        records.resize(table_length);
        if (!stream.read(reinterpret_cast<char *>(records.data()), table_length))
            throw JmaBadArchive;
    } else {
        // Compressed: the 0 byte, the decoded length, then the stream.
        if (table_length < 5)
            throw JmaBadArchive;
        // The 0 marker byte is consumed here; readU32 then reads the decoded length, and the
        // compressed stream is whatever remains of table_length after these 5 bytes.
        stream.get();
        uint32_t decoded_length = readU32();
        if (decoded_length > kMaxTableSize)
            throw JmaBadArchive;
        std::ostringstream decoded;
        LzmaIstreamSource in(stream);
        LzmaOstreamSink out(decoded);
        if (!CrvDecodeLzmaStream(in, table_length - 5, out, decoded_length))
            throw JmaDecodeFailed;
        std::string text = decoded.str();
        records.assign(text.begin(), text.end());
    }

    size_t pos = 0;
    auto read_string = [&] {
        size_t start = pos;
        while (pos < records.size() && records[pos] != 0)
            pos++;
        std::string text(records.begin() + start, records.begin() + pos);
        if (pos < records.size())
            pos++;
        return text;
    };
    uint64_t total = 0;
    // The smallest record is 15 bytes: a one-character name, two NULs and 12 bytes of fields. A
    // shorter tail is ignored.
    while (records.size() - pos > 14) {
        JMAMemberEntry entry{};
        entry.name = read_string();
        if (entry.name.empty())
            throw JmaBadArchive;
        entry.comment = read_string();
        // A record that runs past the table's end is not a record.
        if (records.size() - pos < 12)
            throw JmaBadArchive;
        const uint8_t *fields = records.data() + pos;
        entry.size = CrvLoadBE32(fields);
        entry.crc32 = CrvLoadBE32(fields + 4);
        entry.date = CrvLoadBE16(fields + 8);
        entry.time = CrvLoadBE16(fields + 10);
        entry.data = nullptr;
        pos += 12;
        total += entry.size;
        if (total > kMaxDataSize)
            throw JmaBadArchive;
        members.push_back(std::move(entry));
    }
}

std::vector<JMAFileInfo> JMAArchive::listMembers() const
{
    std::vector<JMAFileInfo> list;
    list.reserve(members.size());
    for (const JMAMemberEntry &entry : members) {
        std::tm when{};
        // Date and time are in MS-DOS packing: the year counts from 1980 and seconds are stored in
        // 2-second units; mktime reads them as local time.
        when.tm_mday = entry.date & 0x1F;
        when.tm_mon = ((entry.date >> 5) & 0x0F) - 1;
        when.tm_year = (entry.date >> 9) + 80;
        when.tm_sec = (entry.time & 0x1F) * 2;
        when.tm_min = (entry.time >> 5) & 0x3F;
        when.tm_hour = entry.time >> 11;
        when.tm_isdst = -1;
        list.push_back({entry.name, entry.comment, entry.size, entry.crc32, std::mktime(&when)});
    }
    return list;
}

void JMAArchive::seekToChunk(size_t index)
{
    if (!stream.is_open())
        throw JmaNotOpen;
    stream.clear();
    stream.seekg(kDataStart);
    for (size_t i = 0; i < index; i++) {
        uint64_t length = readU32();
        // Each chunk takes 4 bytes of length, its data and a 4-byte CRC-32, so this jumps to the
        // next chunk's length field.
        uint64_t next = uint64_t(stream.tellg()) + length + 4;
        if (next > fileSize)
            throw JmaBadArchive;
        stream.seekg(std::streamoff(next));
    }
}

// Reads the next chunk's compressed bytes into chunkBuffer and checks its
// CRC-32; returns its length.
uint32_t JMAArchive::readChunk()
{
    uint32_t length = readU32();
    uint64_t here = uint64_t(stream.tellg());
    // The chunk's data and its trailing CRC must lie inside the file.
    if (uint64_t(length) + 4 > fileSize - here)
        throw JmaBadArchive;
    chunkBuffer.resize(length);
    if (!stream.read(reinterpret_cast<char *>(chunkBuffer.data()), length))
        throw JmaBadArchive;
    uint32_t stored = readU32();
    if (computeCrc32(chunkBuffer.data(), length, 0xFFFFFFFF) != stored)
        throw JmaBadArchive;
    return length;
}

std::vector<uint8_t *> JMAArchive::decompressAll(uint8_t *buffer, size_t capacity)
{
    if (!stream.is_open())
        throw JmaNotOpen;
    const uint64_t total = totalSize();
    if (total > capacity)
        throw JmaBufferTooSmall;
    stream.clear();
    stream.seekg(kDataStart);
    outputBuffer = buffer;

    // With chunk size 0 the data is one compressed length followed by a single LZMA stream decoded
    // straight into the buffer.
    if (chunkSize == 0) {
        uint32_t compressed = readU32();
        LzmaIstreamSource in(stream);
        LzmaArraySink out(buffer, uint32_t(total));
        if (!CrvDecodeLzmaStream(in, compressed, out, uint32_t(total)))
            throw JmaDecodeFailed;
    } else if (total > 0) {
        uint64_t left = total;
        for (;;) {
            uint32_t length = readChunk();
            // Each chunk decodes to chunkSize bytes except the last, which holds the remainder: a
            // total of 0x28000 with chunks of 0x10000 decodes as 0x10000, 0x10000 and 0x8000.
            uint32_t expected = uint32_t(std::min<uint64_t>(left, chunkSize));
            LzmaArraySource in(chunkBuffer.data(), length);
            LzmaArraySink out(buffer + (total - left), expected);
            if (!CrvDecodeLzmaStream(in, length, out, expected))
                throw JmaDecodeFailed;
            if (chunkSize >= left)
                break;
            left -= chunkSize;
        }
        // The compressed bytes are released once every chunk is decoded.
        chunkBuffer = {};
    }

    std::vector<uint8_t *> starts;
    uint64_t offset = 0;
    // Each member's data pointer is set into the caller's buffer, so those pointers are valid only
    // while that buffer lives.
    for (JMAMemberEntry &entry : members) {
        entry.data = buffer + offset;
        starts.push_back(entry.data);
        offset += entry.size;
    }
    return starts;
}

void JMAArchive::extractMember(const std::string &name, uint8_t *buffer, size_t capacity)
{
    if (!stream.is_open())
        throw JmaNotOpen;
    if (members.empty())
        throw JmaMemberMissing;
    uint64_t pos = 0;
    const JMAMemberEntry *found = nullptr;
    for (const JMAMemberEntry &entry : members) {
        if (entry.name == name) {
            found = &entry;
            break;
        }
        pos += entry.size;
    }
    // A member of size 0 is reported as missing, the same as an unknown name.
    if (!found || found->size == 0)
        throw JmaMemberMissing;
    const uint64_t size = found->size;
    if (size > capacity)
        throw JmaBufferTooSmall;

    // A lone member is the whole stream, so it is decoded directly.
    if (members.size() == 1) {
        decompressAll(buffer, capacity);
        return;
    }

    const uint64_t total = totalSize();
    if (chunkSize == 0) {
        // Decode up to the member's end, keeping only its bytes.
        stream.clear();
        stream.seekg(kDataStart);
        uint32_t compressed = readU32();
        LzmaIstreamSource in(stream);
        MemberSliceOut out(buffer, pos, size);
        if (!CrvDecodeLzmaStream(in, compressed, out, uint32_t(pos + size)))
            throw JmaDecodeFailed;
        return;
    }

    // Chunked: start at the chunk holding the member's first byte. Each
    // chunk's compressed bytes get a buffer of their own length, which may
    // exceed the chunk size.
    seekToChunk(size_t(pos / chunkSize));
    // For example, with chunks of 0x10000 and a member at 0x18000 of size 0x10000, decoding starts
    // at chunk 1, skipping 0x8000 and keeping 0x8000, and then takes the first 0x8000 of chunk 2.
    uint64_t chunk_start = pos - pos % chunkSize;
    uint64_t skip = pos % chunkSize;
    uint64_t copied = 0;
    while (copied < size) {
        uint32_t length = readChunk();
        uint32_t expected = uint32_t(std::min<uint64_t>(chunkSize, total - chunk_start));
        uint64_t take = std::min<uint64_t>(size - copied, expected - skip);
        LzmaArraySource in(chunkBuffer.data(), length);
        MemberSliceOut out(buffer + copied, skip, take);
        if (!CrvDecodeLzmaStream(in, length, out, expected))
            throw JmaDecodeFailed;
        copied += take;
        skip = 0;
        chunk_start += chunkSize;
    }
    chunkBuffer = {};
}

uint32_t CrvLoadROMFromJMA(const char *path, uint8_t *romBuffer)
{
    try {
        JMAArchive archive(path);
        std::vector<JMAFileInfo> list = archive.listMembers();
        const JMAFileInfo *chosen = nullptr;
        for (size_t i = 0; i < list.size(); i++) {
            const JMAFileInfo &info = list[i];
            // Only members of 1 to kMaxImageSize bytes are considered, and the largest wins; on
            // equal sizes the earlier member is kept.
            if (info.size == 0 || info.size > kMaxImageSize || (chosen && info.size <= chosen->size))
                continue;
            // Extraction finds the first member of a name: a later one of the
            // same name cannot be reached.
            bool reachable = std::none_of(list.begin(), list.begin() + i,
                                          [&](const JMAFileInfo &earlier) { return earlier.name == info.name; });
            if (reachable)
                chosen = &info;
        }
        if (!chosen)
            return 0;
        // The chosen size is at most kMaxImageSize, so it fits the buffer capacity passed here.
        archive.extractMember(chosen->name, romBuffer, kMaxImageSize);
        return uint32_t(chosen->size);
    } catch (const JMAError &) {
        return 0;
    } catch (const std::exception &) {
        return 0;
    }
}
