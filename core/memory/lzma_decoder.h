// Raw LZMA streams as JMA archives store them: one properties byte, the
// dictionary size as a big-endian uint32, then the range-coded data. The
// stream carries no length and no end marker that we rely on: the caller
// always says how many bytes must come out.
#pragma once
#include <cstdint>
#include <istream>
#include <ostream>

class LzmaSource {
public:
    // Delivers up to `count` bytes; *delivered says how many (0 at the end).
    virtual int32_t readBytes(void *buffer, uint32_t count, uint32_t *delivered) = 0;
    virtual ~LzmaSource() = default;
};

class LzmaSink {
public:
    virtual bool overflowed() const = 0;
    virtual uint32_t bytesWritten() const = 0;
    // Takes up to `count` bytes; *taken says how many.
    virtual int32_t writeBytes(const void *bytes, uint32_t count, uint32_t *taken) = 0;
    virtual ~LzmaSink() = default;
};

class LzmaArraySource final : public LzmaSource {
public:
    LzmaArraySource(const uint8_t *bytes, uint32_t size) : data_(bytes), left_(size) {}
    int32_t readBytes(void *buffer, uint32_t count, uint32_t *delivered) override;

private:
    const uint8_t *data_;
    uint32_t left_;
};

class LzmaIstreamSource final : public LzmaSource {
public:
    explicit LzmaIstreamSource(std::istream &stream) : stream_(stream) {}
    int32_t readBytes(void *buffer, uint32_t count, uint32_t *delivered) override;

private:
    std::istream &stream_;
};

class LzmaArraySink final : public LzmaSink {
public:
    LzmaArraySink(uint8_t *bytes, uint32_t room) : data_(bytes), room_(room) {}
    bool overflowed() const override { return overflow_; }
    uint32_t bytesWritten() const override { return total_; }
    int32_t writeBytes(const void *bytes, uint32_t count, uint32_t *taken) override;

private:
    uint8_t *data_;
    uint32_t room_;
    bool overflow_ = false;
    uint32_t total_ = 0;
};

class LzmaOstreamSink final : public LzmaSink {
public:
    explicit LzmaOstreamSink(std::ostream &stream) : stream_(stream) {}
    bool overflowed() const override { return false; }
    uint32_t bytesWritten() const override { return total_; }
    int32_t writeBytes(const void *bytes, uint32_t count, uint32_t *taken) override;

private:
    std::ostream &stream_;
    uint32_t total_ = 0;
};

// Decodes one framed stream into exactly `outputSize` bytes. True only when
// the header is valid, the data decodes without error and the adapter took
// every byte without overflowing. `inputSize` does not bound reading: input
// is pulled in blocks of up to 1 MiB and may be read past the stream's end.
bool CrvDecodeLzmaStream(LzmaSource &in, uint32_t inputSize, LzmaSink &out, uint32_t outputSize);

// The same from memory to memory; the output size is the capacity.
bool CrvDecodeLzmaBuffer(const uint8_t *in, int inLength, uint8_t *out, int outCapacity);
