// JMA archives: member files whose data, concatenated in table order, are
// LZMA-compressed as one solid stream or in CRC-checked chunks, with the
// member table at the end of the file. Every error is thrown as a
// JMA::jma_errors value.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace JMA {

enum jma_errors {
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

struct jma_file_info {
    std::string name;
    std::string comment;
    size_t size;
    uint32_t crc32;
    std::time_t datetime;  // the DOS date and time taken as local time
};

struct jma_member_entry {
    std::string name;
    std::string comment;
    size_t size;
    uint32_t crc32;
    uint16_t date;
    uint16_t time;
    // Where the member lies in the buffer decompress_all last filled.
    uint8_t *data;
};

class jma_archive {
public:
    // Opens and checks the archive and reads its member table.
    explicit jma_archive(const std::string &path);
    ~jma_archive();
    jma_archive(const jma_archive &) = delete;
    jma_archive &operator=(const jma_archive &) = delete;

    std::vector<jma_file_info> list_members() const;

    // Writes the member's bytes (first member of exactly that name) to
    // `buffer`, which holds `capacity` bytes.
    void extract_member(const std::string &name, uint8_t *buffer, size_t capacity);

    // Decompresses all members into `buffer` (`capacity` bytes; it must hold
    // the sum of the member sizes) and returns where each member starts.
    std::vector<uint8_t *> decompress_all(uint8_t *buffer, size_t capacity);

    // Positions the file at the start of chunk number `index`.
    void seek_to_chunk(size_t index);

private:
    void read_member_table();
    uint32_t read_u32();
    uint32_t read_chunk();
    uint64_t total_size() const;

    std::ifstream stream;
    uint64_t file_size = 0;
    std::vector<jma_member_entry> members;
    uint32_t chunk_size = 0;
    uint8_t *output_buffer = nullptr;
    std::vector<uint8_t> chunk_buffer;
};

}  // namespace JMA

// Loads the largest member of at most kMaxImageSize bytes (the first of
// equal sizes) into romBuffer; returns its size, or 0 when the archive is
// bad or holds no such member.
uint32_t CrvLoadROMFromJMA(const char *path, uint8_t *romBuffer);
