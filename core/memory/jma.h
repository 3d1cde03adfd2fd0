// JMA archives: member files whose data, concatenated in table order, are
// LZMA-compressed as one solid stream or in CRC-checked chunks, with the
// member table at the end of the file. Every error is thrown as a
// JMAError value.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

enum JMAError {
    JmaNotOpen = 2,
    JmaBadArchive = 3,
    JmaBadVersion = 4,
    JmaDecodeFailed = 6,
    JmaMemberMissing = 7,
    // The caller's buffer is smaller than what it was asked to hold.
    JmaBufferTooSmall = 8,
};

// Declared sizes are capped: archives beyond these are refused as bad.
constexpr uint32_t kMaxTableSize = 0x400000;   // decoded member table
constexpr uint64_t kMaxDataSize = 0x10000000;  // sum of all member sizes

struct JMAFileInfo {
    std::string name;
    std::string comment;
    size_t size;
    uint32_t crc32;
    std::time_t datetime;  // the DOS date and time taken as local time
};

struct JMAMemberEntry {
    std::string name;
    std::string comment;
    size_t size;
    uint32_t crc32;
    uint16_t date;
    uint16_t time;
    // Where the member lies in the buffer decompressAll last filled.
    uint8_t *data;
};

class JMAArchive {
public:
    // Opens and checks the archive and reads its member table.
    explicit JMAArchive(const std::string &path);
    ~JMAArchive();
    JMAArchive(const JMAArchive &) = delete;
    JMAArchive &operator=(const JMAArchive &) = delete;

    std::vector<JMAFileInfo> listMembers() const;

    // Writes the member's bytes (first member of exactly that name) to
    // `buffer`, which holds `capacity` bytes.
    void extractMember(const std::string &name, uint8_t *buffer, size_t capacity);

    // Decompresses all members into `buffer` (`capacity` bytes; it must hold
    // the sum of the member sizes) and returns where each member starts.
    std::vector<uint8_t *> decompressAll(uint8_t *buffer, size_t capacity);

    // Positions the file at the start of chunk number `index`.
    void seekToChunk(size_t index);

private:
    void readMemberTable();
    uint32_t readU32();
    uint32_t readChunk();
    uint64_t totalSize() const;

    std::ifstream stream;
    uint64_t fileSize = 0;
    std::vector<JMAMemberEntry> members;
    uint32_t chunkSize = 0;
    uint8_t *outputBuffer = nullptr;
    std::vector<uint8_t> chunkBuffer;
};

// Loads the largest member of at most kMaxImageSize bytes (the first of
// equal sizes) into romBuffer; returns its size, or 0 when the archive is
// bad or holds no such member.
uint32_t CrvLoadROMFromJMA(const char *path, uint8_t *romBuffer);
