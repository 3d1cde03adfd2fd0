/*
 * Decodes raw LZMA streams that carry no length into exactly as many bytes as the caller asks for.
 * setProperties reads the properties byte and dictionary size and sizes the literal table; decode
 * must follow it, because it sizes a fresh LzmaWindow from dictionarySize_ and resets that table
 * before priming the range decoder and calling run. Input is pulled through an LzmaSource into a
 * staging block refilled on demand, and output collects in the window and goes to an LzmaSink each
 * time the window fills and once at the end. CrvDecodeLzmaStream ties these together and succeeds
 * only if the sink took every byte.
 */
#include "memory/lzma_decoder.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "memory/byte_order.h"
#include "memory/lzma_decoder_internal.h"

namespace {

// Probabilities are 11-bit, so kProbHalf (1024) means even odds; each decoded bit moves its
// probability by 1/32 of the gap to the edge, and the range is topped up with one byte whenever it
// drops below 2^24.
constexpr uint32_t kProbBits = 11;
constexpr uint16_t kProbHalf = 1 << (kProbBits - 1);
constexpr uint32_t kMoveBits = 5;
constexpr uint32_t kTopValue = 1u << 24;
constexpr uint32_t kLiteralStates = 7;  // states below this decode plain literals

// Both overloads set every entry to even odds; the 2-D one fills the contiguous storage as one run
// of N*M entries.
template <size_t N>
void FillProbs(uint16_t (&probs)[N])
{
    std::fill_n(probs, N, kProbHalf);
}

template <size_t N, size_t M>
void FillProbs(uint16_t (&probs)[N][M])
{
    std::fill_n(&probs[0][0], N * M, kProbHalf);
}

}  // namespace

// At the end this delivers 0 bytes and still returns 0, which refill takes as the end of input.
int32_t LzmaArraySource::readBytes(void *buffer, uint32_t count, uint32_t *delivered)
{
    uint32_t n = std::min(count, left_);
    if (n)
        std::memcpy(buffer, data_, n);
    data_ += n;
    left_ -= n;
    *delivered = n;
    return 0;
}

// Status is always 0; a short read or end of file shows only as a smaller count from gcount.
int32_t LzmaIstreamSource::readBytes(void *buffer, uint32_t count, uint32_t *delivered)
{
    stream_.read(static_cast<char *>(buffer), count);
    *delivered = static_cast<uint32_t>(stream_.gcount());
    return 0;
}

// Bytes beyond room_ are dropped and overflow_ is set; total_ counts only the kept bytes, and the
// short *taken makes LzmaWindow::flush fail with kLzmaWriteError.
int32_t LzmaArraySink::writeBytes(const void *bytes, uint32_t count, uint32_t *taken)
{
    uint32_t n = count;
    if (n > room_) {
        n = room_;
        overflow_ = true;
    }
    if (n)
        std::memcpy(data_, bytes, n);
    data_ += n;
    room_ -= n;
    total_ += n;
    *taken = n;
    return 0;
}

int32_t LzmaOstreamSink::writeBytes(const void *bytes, uint32_t count, uint32_t *taken)
{
    stream_.write(static_cast<const char *>(bytes), count);
    // A stream that refused the bytes took none of them.
    *taken = stream_ ? count : 0;
    total_ += *taken;
    return 0;
}

LzmaWindow::LzmaWindow(uint32_t dictionarySize, uint32_t outputSize, LzmaSink &out) : stream(out)
{
    // At least one byte of history: the literal coder reads the previous byte.
    historySize = std::min(std::max(dictionarySize, 1u), outputSize);
    // Example: 64 KiB dictionary, 1 MiB output gives historySize 65536, reserveSize 0x200000 and
    // limit min(0x210000, 0x100000) = 0x100000, so the window never slides. The keepAfter bytes
    // past the limit take a match that starts just below it.
    reserveSize = std::max(historySize, kLzmaMinReserve);
    limit = std::min(historySize + reserveSize, outputSize);
    buffer.reset(new uint8_t[static_cast<size_t>(limit) + keepAfter]);
}

// A sink that takes fewer bytes than offered fails the decode, so flushedPosition never moves past
// bytes the sink did not accept.
int32_t LzmaWindow::flush()
{
    uint32_t count = position - flushedPosition;
    if (count == 0)
        return 0;
    uint32_t taken = 0;
    int32_t status = stream.writeBytes(buffer.get() + flushedPosition, count, &taken);
    if (status != 0)
        return status;
    if (taken != count)
        return kLzmaWriteError;
    flushedPosition = position;
    return 0;
}

int32_t LzmaWindow::slideWindow()
{
    int32_t status = flush();
    if (status != 0)
        return status;
    // position >= limit >= reserveSize here; what lies past reserveSize is
    // the history (plus a match's overrun past the limit).
    std::memmove(buffer.get(), buffer.get() + reserveSize, position - reserveSize);
    // Right after flush, flushedPosition equals position, so both drop by reserveSize and the next
    // flush starts at the first new byte.
    position -= reserveSize;
    flushedPosition -= reserveSize;
    return 0;
}

// props packs lc + 9*lp + 45*pb. Example: props 93 gives lc 3, lp (93/9)%5 = 0, pb 93/45 = 2, and
// 0x300 << 3 = 6144 literal probabilities; any value above 224 would make pb exceed 4.
int32_t LzmaDecoder::setProperties(LzmaSource &in)
{
    uint8_t props = 0;
    uint8_t size_bytes[4];
    uint32_t got = 0;
    if (in.readBytes(&props, 1, &got) != 0 || got != 1)
        return kLzmaDataError;
    got = 0;
    if (in.readBytes(size_bytes, 4, &got) != 0 || got != 4)
        return kLzmaDataError;
    uint32_t dictionary = CrvLoadBE32(size_bytes);
    if (dictionary > kLzmaMaxDictionary || props > 224)
        return kLzmaDataError;
    dictionarySize_ = dictionary;
    literalContextBits_ = props % 9;
    literalPosBits_ = (props / 9) % 5;
    posBits_ = props / 45;
    literalProbs_.resize(size_t(0x300) << (literalContextBits_ + literalPosBits_));
    return 0;
}

// Every model returns to even odds on each decode, so one decoder can run several streams;
// literalProbs_ must already be sized.
void LzmaDecoder::resetModels()
{
    FillProbs(isMatch_);
    FillProbs(isRep_);
    FillProbs(isRepG0_);
    FillProbs(isRepG1_);
    FillProbs(isRepG2_);
    FillProbs(isRep0Long_);
    FillProbs(slotProbs_);
    FillProbs(distanceProbs_);
    FillProbs(alignProbs_);
    for (LengthModel *model : {&matchLength_, &repLength_}) {
        model->choice = kProbHalf;
        model->choice2 = kProbHalf;
        FillProbs(model->low);
        FillProbs(model->mid);
        FillProbs(model->high);
    }
    std::fill(literalProbs_.begin(), literalProbs_.end(), kProbHalf);
}

// A failing or empty read ends input for good: from then on every refill hands out a 4096-byte
// block of zeros, so decoding never stalls on short input.
void LzmaDecoder::refill()
{
    uint32_t got = 0;
    if (!inputEnded_ && input_->readBytes(staging_.get(), kLzmaInputBlock, &got) == 0 && got > 0) {
        got = std::min(got, kLzmaInputBlock);
    } else {
        // Past the end every input byte reads as 0.
        inputEnded_ = true;
        got = 4096;
        std::memset(staging_.get(), 0, got);
    }
    cursor_ = staging_.get();
    stagingEnd_ = cursor_ + got;
}

inline uint8_t LzmaDecoder::nextByte()
{
    if (cursor_ == stagingEnd_)
        refill();
    return *cursor_++;
}

// Example: range 0xFFFFFFFF and prob 1024 give bound 0x1FFFFF * 1024 = 0x7FFFFC00; a 0 there
// raises prob to 1024 + (1024 >> 5) = 1056.
inline uint32_t LzmaDecoder::decodeBit(uint16_t &prob)
{
    uint32_t bound = (range_ >> kProbBits) * prob;
    uint32_t bit;
    if (code_ < bound) {
        range_ = bound;
        prob = uint16_t(prob + (((1u << kProbBits) - prob) >> kMoveBits));
        bit = 0;
    } else {
        range_ -= bound;
        code_ -= bound;
        prob = uint16_t(prob - (prob >> kMoveBits));
        bit = 1;
    }
    if (range_ < kTopValue) {
        range_ <<= 8;
        code_ = (code_ << 8) | nextByte();
    }
    return bit;
}

// Bits come MSB first from node 1; the leading 1 is removed at the end. Example, 3 bits 1,0,1: m
// goes 1, 3, 6, 13, giving 13 - 8 = 5.
uint32_t LzmaDecoder::decodeTree(uint16_t *probs, int bits)
{
    uint32_t m = 1;
    for (int i = 0; i < bits; i++)
        m = (m << 1) | decodeBit(probs[m]);
    return m - (1u << bits);
}

// Same nodes, but the result gathers bits LSB first: bits 1,1,0 give 3 where decodeTree would give
// 6.
uint32_t LzmaDecoder::decodeReverseTree(uint16_t *probs, int bits)
{
    uint32_t m = 1;
    uint32_t symbol = 0;
    for (int i = 0; i < bits; i++) {
        uint32_t bit = decodeBit(probs[m]);
        m = (m << 1) | bit;
        symbol |= bit << i;
    }
    return symbol;
}

// Fixed even-odds bits with no model update, built MSB first.
uint32_t LzmaDecoder::decodeDirect(int bits)
{
    uint32_t value = 0;
    for (int i = 0; i < bits; i++) {
        range_ >>= 1;
        uint32_t bit = 0;
        if (code_ >= range_) {
            code_ -= range_;
            bit = 1;
        }
        value = (value << 1) | bit;
        if (range_ < kTopValue) {
            range_ <<= 8;
            code_ = (code_ << 8) | nextByte();
        }
    }
    return value;
}

// Match length minus 2 (0 to 271).
uint32_t LzmaDecoder::decodeLength(LengthModel &model, uint32_t pos_state)
{
    // low[pos_state] gives 0-7, mid[pos_state] 8-15, and the shared high tree 16-271.
    if (!decodeBit(model.choice))
        return decodeTree(model.low[pos_state], 3);
    if (!decodeBit(model.choice2))
        return 8 + decodeTree(model.mid[pos_state], 3);
    return 16 + decodeTree(model.high, 8);
}

// state (0-11) and rep0-rep3 (distances minus one) restart at zero on each call. The window slides
// before a symbol once position reaches limit, so one match of at most 273 bytes always fits in
// keepAfter.
int32_t LzmaDecoder::run(uint32_t outputSize)
{
    LzmaWindow &window = *window_;
    const uint32_t pos_mask = (1u << posBits_) - 1;
    const uint32_t literal_pos_mask = (1u << literalPosBits_) - 1;
    uint32_t produced = 0;
    uint32_t state = 0;
    uint32_t rep0 = 0, rep1 = 0, rep2 = 0, rep3 = 0;

    while (produced < outputSize) {
        if (window.position >= window.limit) {
            int32_t status = window.slideWindow();
            if (status != 0)
                return status;
        }
        uint8_t *buf = window.buffer.get();
        const uint32_t pos_state = produced & pos_mask;

        if (!decodeBit(isMatch_[state][pos_state])) {
            // The first byte has no predecessor and uses 0. Example, lc 3, lp 0, previous byte
            // 0x41: context 0x41 >> 5 = 2, probabilities at 0x600.
            uint32_t prev = produced ? buf[window.position - 1] : 0;
            uint32_t context =
                ((produced & literal_pos_mask) << literalContextBits_) + (prev >> (8 - literalContextBits_));
            uint16_t *probs = &literalProbs_[0x300 * context];
            uint32_t symbol = 1;
            if (state >= kLiteralStates) {
                // After a match the byte at rep0 steers the first bits.
                uint32_t match_byte = buf[window.position - rep0 - 1];
                // While decoded bits agree with the match byte, probabilities come from the upper
                // 0x200 entries picked by the match bit; the first disagreement drops to the plain
                // tree below.
                while (symbol < 0x100) {
                    uint32_t match_bit = (match_byte >> 7) & 1;
                    match_byte <<= 1;
                    uint32_t bit = decodeBit(probs[0x100 + (match_bit << 8) + symbol]);
                    symbol = (symbol << 1) | bit;
                    if (bit != match_bit)
                        break;
                }
            }
            while (symbol < 0x100)
                symbol = (symbol << 1) | decodeBit(probs[symbol]);
            buf[window.position++] = uint8_t(symbol);
            produced++;
            // Example: after a match (state 7) a literal gives 4, then 1, then 0.
            state = state < 4 ? 0 : state < 10 ? state - 3 : state - 6;
            continue;
        }

        uint32_t length;
        // A chosen rep1, rep2 or rep3 moves to the front and the ones before it shift down:
        // choosing rep2 gives the order rep2, rep0, rep1, rep3.
        if (decodeBit(isRep_[state])) {
            bool short_rep = false;
            if (!decodeBit(isRepG0_[state])) {
                short_rep = !decodeBit(isRep0Long_[state][pos_state]);
            } else {
                uint32_t distance;
                if (!decodeBit(isRepG1_[state])) {
                    distance = rep1;
                } else {
                    if (!decodeBit(isRepG2_[state])) {
                        distance = rep2;
                    } else {
                        distance = rep3;
                        rep3 = rep2;
                    }
                    rep2 = rep1;
                }
                rep1 = rep0;
                rep0 = distance;
            }
            if (short_rep) {
                length = 1;
                state = state < kLiteralStates ? 9 : 11;
            } else {
                length = decodeLength(repLength_, pos_state) + 2;
                state = state < kLiteralStates ? 8 : 11;
            }
        } else {
            // Reps shift down and rep3 is lost; the length is decoded first because its value,
            // capped at 3, picks the slot tree.
            rep3 = rep2;
            rep2 = rep1;
            rep1 = rep0;
            uint32_t len = decodeLength(matchLength_, pos_state);
            state = state < kLiteralStates ? 7 : 10;
            uint32_t slot = decodeTree(slotProbs_[std::min(len, 3u)], 6);
            // Slots 56 and up (the end marker among them) reach past any
            // dictionary.
            if (slot >= LzmaDistanceStart.size())
                return kLzmaDataError;
            // Slots 0-3 are distances themselves. Example: slot 9 starts at 24 with 3 reverse-tree
            // bits, covering 24-31; slot 14 starts at 128 with 2 direct bits shifted left 4 plus 4
            // aligned bits, covering 128-191.
            rep0 = LzmaDistanceStart[slot];
            if (slot >= 4) {
                int direct_bits = int(slot / 2 - 1);
                if (slot < 14) {
                    rep0 += decodeReverseTree(distanceProbs_[slot - 4], direct_bits);
                } else {
                    rep0 += decodeDirect(direct_bits - 4) << 4;
                    rep0 += decodeReverseTree(alignProbs_, 4);
                }
            }
            length = len + 2;
        }

        // The distance is rep0 + 1: it must stay within what this decode
        // produced and within the dictionary.
        if (rep0 >= produced || rep0 >= dictionarySize_)
            return kLzmaDataError;
        // Clipping the last match to the remaining output is how decoding ends without an end
        // marker.
        length = std::min(length, outputSize - produced);
        uint8_t *dst = buf + window.position;
        const uint8_t *src = dst - rep0 - 1;
        // Bytewise copy is needed because source and destination overlap when the distance is
        // below the length: distance 1, length 5 repeats the previous byte five times.
        for (uint32_t i = 0; i < length; i++)
            dst[i] = src[i];
        window.position += length;
        produced += length;
    }
    return window.flush();
}

// Allocation failure or any other exception becomes kLzmaWriteError. The staging block is
// allocated once and reused; the first of the five priming bytes is shifted out of code_ entirely.
int32_t LzmaDecoder::decode(LzmaSource &in, LzmaSink &out, uint32_t outputSize)
{
    try {
        window_ = std::make_unique<LzmaWindow>(dictionarySize_, outputSize, out);
        resetModels();
        input_ = &in;
        if (!staging_)
            staging_.reset(new uint8_t[kLzmaInputBlock]);
        cursor_ = stagingEnd_ = staging_.get();
        inputEnded_ = false;
        range_ = 0xFFFFFFFF;
        code_ = 0;
        for (int i = 0; i < 5; i++)
            code_ = (code_ << 8) | nextByte();
        return run(outputSize);
    } catch (...) {
        return kLzmaWriteError;
    }
}

// inputSize is unused. Success also needs the sink's count to equal outputSize with no overflow.
bool CrvDecodeLzmaStream(LzmaSource &in, uint32_t inputSize, LzmaSink &out, uint32_t outputSize)
{
    (void)inputSize;
    try {
        auto decoder = std::make_unique<LzmaDecoder>();
        if (decoder->setProperties(in) != 0)
            return false;
        if (decoder->decode(in, out, outputSize) != 0)
            return false;
        return out.bytesWritten() == outputSize && !out.overflowed();
    } catch (...) {
        return false;
    }
}

bool CrvDecodeLzmaBuffer(const uint8_t *in, int inLength, uint8_t *out, int outCapacity)
{
    // Negative sizes are refused before the casts to uint32_t.
    if (inLength < 0 || outCapacity < 0)
        return false;
    LzmaArraySource input(in, uint32_t(inLength));
    LzmaArraySink output(out, uint32_t(outCapacity));
    return CrvDecodeLzmaStream(input, uint32_t(inLength), output, uint32_t(outCapacity));
}
