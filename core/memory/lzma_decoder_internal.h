// The LZMA decoder's own types: the output window and the decoder object.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "memory/lzma_decoder.h"

// Largest dictionary a stream may declare (256 MiB).
constexpr uint32_t kLzmaMaxDictionary = 1u << 28;
// Longest match: a window keeps this much room past its limit.
constexpr uint32_t kLzmaMaxMatch = 273;
// Least staging room between two hand-overs to the output adapter.
constexpr uint32_t kLzmaMinReserve = 0x200000;
constexpr uint32_t kLzmaInputBlock = 0x100000;

// Error codes raised inside the decoder.
constexpr int32_t kLzmaDataError = -5;
constexpr int32_t kLzmaWriteError = -3;

// First distance of each 6-bit distance slot below 56; slots 56 and up would
// reach past the largest dictionary.
constexpr std::array<uint32_t, 56> LzmaDistanceStart = [] {
    std::array<uint32_t, 56> start{};
    uint32_t next = 0;
    for (uint32_t slot = 0; slot < 56; slot++) {
        start[slot] = next;
        uint32_t direct_bits = slot < 4 ? 0 : slot / 2 - 1;
        next += 1u << direct_bits;
    }
    return start;
}();

// The decoder's output window: the last `historySize` bytes for matches to
// copy from, then staging room; when `position` reaches `limit` the staged
// bytes go to the output adapter and the history slides to the front.
//
// The window is sized from the output too: a small output never needs a
// dictionary-sized buffer, so a 256 MiB dictionary costs no more than the
// output it produces.
class LzmaWindow {
public:
    LzmaWindow(uint32_t dictionarySize, uint32_t outputSize, LzmaSink &stream);
    LzmaWindow(const LzmaWindow &) = delete;
    LzmaWindow &operator=(const LzmaWindow &) = delete;

    // Hands the staged bytes over and moves the history to the front.
    int32_t slideWindow();
    // Hands the staged bytes over.
    int32_t flush();

    std::unique_ptr<uint8_t[]> buffer;
    uint32_t position = 0;
    uint32_t limit = 0;
    uint32_t historySize = 0;
    uint32_t keepAfter = kLzmaMaxMatch;
    uint32_t reserveSize = 0;
    uint32_t flushedPosition = 0;
    LzmaSink &stream;
};

class LzmaDecoder {
public:
    // Reads the 5-byte header: 0, or an error when it is short or its values
    // are out of range.
    int32_t setProperties(LzmaSource &in);
    // Decodes exactly `outputSize` bytes: 0 or an error code.
    int32_t decode(LzmaSource &in, LzmaSink &out, uint32_t outputSize);

private:
    struct LengthModel {
        uint16_t choice;
        uint16_t choice2;
        uint16_t low[16][8];
        uint16_t mid[16][8];
        uint16_t high[256];
    };

    void resetModels();
    uint8_t nextByte();
    void refill();
    uint32_t decodeBit(uint16_t &prob);
    uint32_t decodeTree(uint16_t *probs, int bits);
    uint32_t decodeReverseTree(uint16_t *probs, int bits);
    uint32_t decodeDirect(int bits);
    uint32_t decodeLength(LengthModel &model, uint32_t pos_state);
    int32_t run(uint32_t outputSize);

    uint32_t literalContextBits_ = 0;
    uint32_t literalPosBits_ = 0;
    uint32_t posBits_ = 0;
    uint32_t dictionarySize_ = 0;

    uint16_t isMatch_[12][16];
    uint16_t isRep_[12];
    uint16_t isRepG0_[12];
    uint16_t isRepG1_[12];
    uint16_t isRepG2_[12];
    uint16_t isRep0Long_[12][16];
    uint16_t slotProbs_[4][64];
    uint16_t distanceProbs_[10][32];
    uint16_t alignProbs_[16];
    LengthModel matchLength_;
    LengthModel repLength_;
    std::vector<uint16_t> literalProbs_;

    // Range decoder and its input staging.
    uint32_t range_ = 0;
    uint32_t code_ = 0;
    LzmaSource *input_ = nullptr;
    std::unique_ptr<uint8_t[]> staging_;
    const uint8_t *cursor_ = nullptr;
    const uint8_t *stagingEnd_ = nullptr;
    bool inputEnded_ = false;

    std::unique_ptr<LzmaWindow> window_;
};
