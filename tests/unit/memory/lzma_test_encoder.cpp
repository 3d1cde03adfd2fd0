/*
 * Produces LZMA streams for the decoder tests from two operations only: literals and repeats of
 * the previous byte. LzmaTestEncoder keeps the adaptive probabilities, the state and the bytes
 * produced so far, and passes each decision bit to LzmaRangeEncoder, which builds the coded bytes.
 * finish() must come after the last operation, because it adds the five-byte header in front of
 * the flushed range coder output.
 */
#include "lzma_test_encoder.h"

#include <algorithm>

namespace corvid::test {

void LzmaRangeEncoder::encodeBit(uint16_t &prob, uint32_t bit)
{
    // prob is an 11-bit estimate that the bit is 0. A 0 keeps the lower part of the range, a 1 the
    // upper part. Each update moves prob one 32nd of the way toward the bit's side.
    uint32_t bound = (range_ >> 11) * prob;
    if (bit == 0) {
        range_ = bound;
        prob = uint16_t(prob + ((2048 - prob) >> 5));
    } else {
        low_ += bound;
        range_ -= bound;
        prob = uint16_t(prob - (prob >> 5));
    }
    // Keeps range at 2^24 or above so that bound keeps enough precision; each shift moves one byte
    // of low out.
    while (range_ < (1u << 24)) {
        range_ <<= 8;
        shiftLow();
    }
}

// Emits the top byte of low, holding back 0xFF bytes until a carry is known.
void LzmaRangeEncoder::shiftLow()
{
    // A byte can be written only when a later carry can no longer change it. A carry in bit 32
    // adds 1 to the held byte and turns each held 0xFF into 0x00. Starting with cache_ 0 and
    // cacheSize_ 1 makes the first output byte 0.
    if (uint32_t(low_) < 0xFF000000u || (low_ >> 32) != 0) {
        uint8_t carry = uint8_t(low_ >> 32);
        uint8_t pending = cache_;
        do {
            out_.push_back(uint8_t(pending + carry));
            pending = 0xFF;
        } while (--cacheSize_ != 0);
        cache_ = uint8_t(low_ >> 24);
    }
    cacheSize_++;
    low_ = (low_ & 0x00FFFFFF) << 8;
}

std::vector<uint8_t> LzmaRangeEncoder::finish()
{
    // Five shifts push out the held byte and all four bytes of low.
    for (int i = 0; i < 5; i++)
        shiftLow();
    return out_;
}

LzmaTestEncoder::LzmaTestEncoder(int lc, int lp, int pb, uint32_t dictionary)
    : lc_(lc), lp_(lp), pb_(pb), dictionary_(dictionary), literalProbs_(size_t(0x300) << (lc + lp), 1024)
{
    std::fill_n(&isMatch_[0][0], 12 * 16, 1024);
    std::fill_n(isRep_, 12, 1024);
    std::fill_n(isRepG0_, 12, 1024);
    std::fill_n(&isRep0Long_[0][0], 12 * 16, 1024);
}

void LzmaTestEncoder::literal(uint8_t byte)
{
    uint32_t pos = uint32_t(history_.size());
    coder_.encodeBit(isMatch_[state_][pos & ((1u << pb_) - 1)], 0);
    uint32_t prev = history_.empty() ? 0 : history_.back();
    // With lc 3 and lp 0, a previous byte 0x61 gives context 0x61 >> 5 = 3, which selects the
    // probs starting at entry 0x900.
    uint32_t context = ((pos & ((1u << lp_) - 1)) << lc_) + (prev >> (8 - lc_));
    uint16_t *probs = &literalProbs_[0x300 * context];
    uint32_t symbol = 1;
    // States 7 and above follow a repeat. Then the byte one back, the only distance this encoder
    // uses, guides the bits until the first bit that differs.
    bool matched = state_ >= 7;
    uint32_t match_byte = matched ? history_.back() : 0;
    for (int i = 7; i >= 0; i--) {
        uint32_t bit = (byte >> i) & 1;
        if (matched) {
            uint32_t match_bit = (match_byte >> i) & 1;
            coder_.encodeBit(probs[0x100 + (match_bit << 8) + symbol], bit);
            matched = match_bit == bit;
        } else {
            coder_.encodeBit(probs[symbol], bit);
        }
        symbol = (symbol << 1) | bit;
    }
    history_.push_back(byte);
    // Moves the state to the next one for a literal: states below 4 go to 0, 4 to 9 go down by 3,
    // and 10 and 11 go down by 6.
    state_ = state_ < 4 ? 0 : state_ < 10 ? state_ - 3 : state_ - 6;
}

void LzmaTestEncoder::shortRep()
{
    uint32_t pos_state = uint32_t(history_.size()) & ((1u << pb_) - 1);
    coder_.encodeBit(isMatch_[state_][pos_state], 1);
    coder_.encodeBit(isRep_[state_], 1);
    coder_.encodeBit(isRepG0_[state_], 0);
    coder_.encodeBit(isRep0Long_[state_][pos_state], 0);
    history_.push_back(history_.empty() ? 0 : history_.back());
    // Moves to the state for a short repeat after a literal (9) or after another match or repeat
    // (11).
    state_ = state_ < 7 ? 9 : 11;
}

std::vector<uint8_t> LzmaTestEncoder::finish()
{
    // Example: lc 3, lp 0, pb 2 gives (2*5+0)*9+3 = 93 = 0x5D, and lc 8, lp 4, pb 4 gives 224.
    std::vector<uint8_t> stream = {uint8_t((pb_ * 5 + lp_) * 9 + lc_), uint8_t(dictionary_ >> 24),
                                   uint8_t(dictionary_ >> 16), uint8_t(dictionary_ >> 8), uint8_t(dictionary_)};
    std::vector<uint8_t> coded = coder_.finish();
    stream.insert(stream.end(), coded.begin(), coded.end());
    return stream;
}

std::vector<uint8_t> EncodeLzmaLiterals(const std::vector<uint8_t> &data, int lc, int lp, int pb, uint32_t dictionary)
{
    LzmaTestEncoder encoder(lc, lp, pb, dictionary);
    for (size_t i = 0; i < data.size(); i++) {
        if (i > 0 && data[i] == data[i - 1])
            encoder.shortRep();
        else
            encoder.literal(data[i]);
    }
    return encoder.finish();
}

std::vector<uint8_t> Reframe(std::vector<uint8_t> stream, uint8_t props, uint32_t dictionary)
{
    // Expects a stream with at least the five header bytes, because it overwrites them in place.
    stream[0] = props;
    stream[1] = uint8_t(dictionary >> 24);
    stream[2] = uint8_t(dictionary >> 16);
    stream[3] = uint8_t(dictionary >> 8);
    stream[4] = uint8_t(dictionary);
    return stream;
}

}  // namespace corvid::test
