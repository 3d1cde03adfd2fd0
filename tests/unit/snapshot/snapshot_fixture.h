// A running test ROM, snapshots of it as byte vectors, and the blocks of a
// snapshot as a list.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "memory/stream.h"
#include "services/snapshot.h"
#include "services/snapshot_files.h"

namespace snapshot_test {

inline std::vector<uint8_t> TakeSnapshot()
{
    // The buffer is sized by the core's own measure, so TakeSnapshot always holds the whole state;
    // the write's return value is not checked.
    std::vector<uint8_t> data(CrvMeasureStateSize());
    CrvWriteStateToBuffer(data.data(), data.size());
    return data;
}

// The reader's return code is passed on as it is; the tests treat 1 as a successful load.
inline int LoadSnapshot(const std::vector<uint8_t> &data) { return CrvReadStateFromBuffer(data.data(), data.size()); }

struct Block {
    std::string tag;
    // Headers are 11 bytes: a 3-byte tag, ':', then either six decimal digits and ':' or "--",
    // four big-endian length bytes and ':'.
    size_t header;  // offset of the 11-byte header
    uint32_t length;
};

// The blocks after the magic line, in order (stops at anything unframed).
inline std::vector<Block> ListBlocks(const std::vector<uint8_t> &s)
{
    std::vector<Block> blocks;
    // Parsing starts at byte 14, just past the 14-byte magic line, and ends once fewer than 11
    // bytes remain for a header.
    for (size_t at = 14; at + 11 <= s.size();) {
        Block b{std::string(reinterpret_cast<const char *>(&s[at]), 3), at, 0};
        // Example: a length of 1000000 in the long form is stored as 00 0F 42 40 in bytes 6 to 9.
        if (s[at + 4] == '-')
            b.length = uint32_t(s[at + 6]) << 24 | uint32_t(s[at + 7]) << 16 | uint32_t(s[at + 8]) << 8 | s[at + 9];
        else
            b.length = static_cast<uint32_t>(std::stoul(std::string(reinterpret_cast<const char *>(&s[at + 4]), 6)));
        blocks.push_back(b);
        // The next header follows this block's data; a length past the end stops the loop through
        // the size check.
        at += 11 + b.length;
    }
    return blocks;
}

inline const Block *FindBlock(const std::vector<Block> &blocks, const std::string &tag)
{
    // The returned pointer points into the given vector, so it is valid only while that vector
    // lives.
    for (const Block &b : blocks)
        if (b.tag == tag)
            return &b;
    return nullptr;
}

// Data of one block (a copy).
inline std::vector<uint8_t> BlockData(const std::vector<uint8_t> &s, const std::string &tag)
{
    const std::vector<Block> blocks = ListBlocks(s);
    const Block *b = FindBlock(blocks, tag);
    if (!b)
        return {};
    // Only the data is copied, the 11-byte header left out; an absent tag gives an empty vector.
    return std::vector<uint8_t>(s.begin() + b->header + 11, s.begin() + b->header + 11 + b->length);
}

// The snapshot with one block's data replaced (the header rewritten).
inline std::vector<uint8_t> ReplaceBlock(const std::vector<uint8_t> &s, const std::string &tag,
                                         const std::vector<uint8_t> &data)
{
    const std::vector<Block> blocks = ListBlocks(s);
    const Block *b = FindBlock(blocks, tag);
    if (!b)
        return s;
    std::vector<uint8_t> out(s.begin(), s.begin() + b->header);
    char header[16];
    // Always the short form: for tag "NAM" and 12 bytes this gives "NAM:000012:", whose first 11
    // characters are inserted without the terminating zero.
    std::snprintf(header, sizeof header, "%s:%06zu:", tag.c_str(), data.size());
    out.insert(out.end(), header, header + 11);
    out.insert(out.end(), data.begin(), data.end());
    out.insert(out.end(), s.begin() + b->header + 11 + b->length, s.end());
    return out;
}

inline std::vector<uint8_t> RemoveBlock(const std::vector<uint8_t> &s, const std::string &tag)
{
    const std::vector<Block> blocks = ListBlocks(s);
    const Block *b = FindBlock(blocks, tag);
    if (!b)
        return s;
    // Everything before the header and after the block's data is joined, dropping header and data;
    // an absent tag returns the input unchanged.
    std::vector<uint8_t> out(s.begin(), s.begin() + b->header);
    out.insert(out.end(), s.begin() + b->header + 11 + b->length, s.end());
    return out;
}

class RunningROM : public ::testing::Test {
protected:
    corvid::test::Host host;
    void SetUp() override
    {
        ASSERT_TRUE(host.loadROM(std::string(CORVID_TEST_ROM_DIR) + "/demo.sfc"));
        // The ROM runs 90 frames first, so snapshots are taken from a running machine rather than
        // one just powered on.
        host.runFrames(90);
    }
};

}  // namespace snapshot_test
