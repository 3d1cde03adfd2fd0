// A small LZMA encoder for tests: literals and short repeats only, with any
// lc/lp/pb, so streams can be made for properties liblzma refuses and
// archives can be built in the test itself.
#pragma once
#include <cstdint>
#include <vector>

namespace corvid::test {

class LzmaRangeEncoder {
public:
    void encodeBit(uint16_t &prob, uint32_t bit);
    // Flushes the coder and returns the coded bytes.
    std::vector<uint8_t> finish();

private:
    void shiftLow();

    uint64_t low_ = 0;
    uint32_t range_ = 0xFFFFFFFF;
    uint8_t cache_ = 0;
    uint64_t cacheSize_ = 1;
    std::vector<uint8_t> out_;
};

class LzmaTestEncoder {
public:
    LzmaTestEncoder(int lc, int lp, int pb, uint32_t dictionary);
    void literal(uint8_t byte);
    // Repeats the byte one back (rep0 stays at distance 1). At the very start
    // this makes a stream that reaches before its first byte.
    void shortRep();
    // The framed stream: properties byte, big-endian dictionary, data.
    std::vector<uint8_t> finish();

private:
    int lc_, lp_, pb_;
    uint32_t dictionary_;
    uint32_t state_ = 0;
    std::vector<uint8_t> history_;
    uint16_t isMatch_[12][16];
    uint16_t isRep_[12];
    uint16_t isRepG0_[12];
    uint16_t isRep0Long_[12][16];
    std::vector<uint16_t> literalProbs_;
    LzmaRangeEncoder coder_;
};

// Encodes `data` as literals, with a short repeat wherever a byte equals the
// one before it.
std::vector<uint8_t> EncodeLzmaLiterals(const std::vector<uint8_t> &data, int lc = 3, int lp = 0, int pb = 2,
                                        uint32_t dictionary = 0x10000);

// A framed stream's header rewritten with other properties.
std::vector<uint8_t> Reframe(std::vector<uint8_t> stream, uint8_t props, uint32_t dictionary);

}  // namespace corvid::test
