// Small writers for test fixtures: IPS, BPS and UPS patches, plain and gzip
// files and ZIP archives; and a reader for whole files.
#pragma once
#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace corvid::test {

using Bytes = std::vector<uint8_t>;

// Takes the left operand by value and appends the right one to that copy, so both inputs stay
// unchanged; the tests use it to put a copier header or NSRT block in front of an image.
inline Bytes operator+(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Copies each character as one byte, with no terminator; "PATCH" gives five bytes.
inline Bytes BytesOf(const std::string &text) { return Bytes(text.begin(), text.end()); }

// zlib's CRC-32 seeded with 0 over the whole buffer; it is used for both the footer CRCs and the
// tests' expected checksums.
inline uint32_t Crc32Of(const Bytes &data) { return static_cast<uint32_t>(crc32(0, data.data(), data.size())); }

// Opens in binary mode, creating or truncating the file; write failures are not reported.
inline void WriteFile(const std::filesystem::path &path, const Bytes &data)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
}

// The whole file; empty when it does not open.
inline Bytes ReadFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes one gzip stream; the size goes through an unsigned cast, which is ample for the fixture
// sizes here.
inline void WriteGzipFile(const std::filesystem::path &path, const Bytes &data)
{
    gzFile file = gzopen(path.c_str(), "wb");
    gzwrite(file, data.data(), static_cast<unsigned>(data.size()));
    gzclose(file);
}

// Members in the given order, deflated.
inline void WriteZipFile(const std::filesystem::path &path, const std::vector<std::pair<std::string, Bytes>> &members)
{
    // APPEND_STATUS_CREATE starts a new archive, so writing to a path again leaves only the new
    // members; one test depends on this.
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    for (const auto &[name, data] : members) {
        // Zeroed info means no date and no file attributes for the member.
        zip_fileinfo info = {};
        zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION);
        zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
}

// ---- IPS ----

class IPSWriter {
public:
    // The output starts with the "PATCH" magic. Records are added in call order, and the end
    // methods return copies, so one writer can be finished in several ways.
    IPSWriter() : out_(BytesOf("PATCH")) {}
    IPSWriter &record(uint32_t offset, const Bytes &data)
    {
        // A record is a 3-byte offset, a 2-byte size and then the data. For example, record(0x10,
        // {0x11}) appends 00 00 10 00 01 11. Empty data would write size 0, which is the marker
        // run uses.
        be(offset, 3);
        be(static_cast<uint32_t>(data.size()), 2);
        out_.insert(out_.end(), data.begin(), data.end());
        return *this;
    }
    IPSWriter &run(uint32_t offset, uint32_t length, uint8_t value)
    {
        be(offset, 3);
        // A zero size marks a fill run: a 2-byte count and one fill byte follow it.
        be(0, 2);
        be(length, 2);
        out_.push_back(value);
        return *this;
    }
    Bytes end() const { return withEOF(); }
    // Appends three more big-endian length bytes after the EOF marker.
    Bytes endWithLength(uint32_t length) const
    {
        Bytes b = withEOF();
        for (int i = 2; i >= 0; i--)
            b.push_back(static_cast<uint8_t>(length >> (8 * i)));
        return b;
    }
    // Gives the records with no EOF marker, so a reader runs out of data.
    Bytes unterminated() const { return out_; }

private:
    Bytes withEOF() const
    {
        Bytes b = out_;
        b.insert(b.end(), {'E', 'O', 'F'});
        return b;
    }
    // Writes the low `bytes` bytes of value, most significant first, and drops any higher bits;
    // be(0x012345, 3) gives 01 23 45.
    void be(uint32_t value, int bytes)
    {
        for (int i = bytes - 1; i >= 0; i--)
            out_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    Bytes out_;
};

// ---- BPS and UPS ----

inline void AppendNumber(Bytes &out, uint64_t value)
{
    // Seven bits go in each byte and the last byte has its top bit set. Subtracting 1 after each
    // continuation byte gives every value exactly one encoding. For example, 127 gives FF and 128
    // gives 00 80.
    for (;;) {
        uint8_t x = value & 0x7F;
        value >>= 7;
        if (value == 0) {
            out.push_back(0x80 | x);
            return;
        }
        out.push_back(x);
        value--;
    }
}

inline void AppendLE32(Bytes &out, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Footer: the two CRCs given, then the patch's own CRC.
inline Bytes FinishPatch(Bytes body, uint32_t sourceCrc, uint32_t targetCrc)
{
    // The patch CRC covers the body plus the two CRCs just appended, so these three steps must
    // stay in this order.
    AppendLE32(body, sourceCrc);
    AppendLE32(body, targetCrc);
    AppendLE32(body, Crc32Of(body));
    return body;
}

inline uint64_t SignedOffset(int64_t delta)
{
    // The magnitude is shifted left one place and the low bit carries the sign: 3 becomes 6 and -3
    // becomes 7.
    return delta < 0 ? (static_cast<uint64_t>(-delta) << 1) | 1 : static_cast<uint64_t>(delta) << 1;
}

// Actions written one by one; finish() adds the footer.
class BPSWriter {
public:
    // Header order: "BPS1", source size, target size, metadata length, then the metadata bytes.
    BPSWriter(uint64_t sourceSize, uint64_t targetSize, const std::string &metadata = "")
    {
        out_ = BytesOf("BPS1");
        AppendNumber(out_, sourceSize);
        AppendNumber(out_, targetSize);
        AppendNumber(out_, metadata.size());
        out_.insert(out_.end(), metadata.begin(), metadata.end());
    }
    BPSWriter &sourceRead(uint64_t length) { return action(0, length); }
    BPSWriter &targetRead(const Bytes &data)
    {
        action(1, data.size());
        out_.insert(out_.end(), data.begin(), data.end());
        return *this;
    }
    BPSWriter &sourceCopy(uint64_t length, int64_t delta)
    {
        action(2, length);
        AppendNumber(out_, SignedOffset(delta));
        return *this;
    }
    BPSWriter &targetCopy(uint64_t length, int64_t delta)
    {
        action(3, length);
        AppendNumber(out_, SignedOffset(delta));
        return *this;
    }
    // Appends bytes without any framing, so a test can build malformed actions.
    BPSWriter &raw(const Bytes &bytes)
    {
        out_.insert(out_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // Works on a copy of out_, so finish can be called again with other CRCs.
    Bytes finish(uint32_t sourceCrc, uint32_t targetCrc) const { return FinishPatch(out_, sourceCrc, targetCrc); }

private:
    BPSWriter &action(uint64_t kind, uint64_t length)
    {
        // The action number is (length-1)<<2 | kind. A one-byte targetRead gives 1, encoded as 81;
        // sourceRead(0x20) gives 0x7C, encoded as FC.
        AppendNumber(out_, ((length - 1) << 2) | kind);
        return *this;
    }
    Bytes out_;
};

// XOR records from input to output; bytes beyond an image count as 0.
inline Bytes MakeUPS(const Bytes &input, const Bytes &output)
{
    Bytes out = BytesOf("UPS1");
    AppendNumber(out, input.size());
    AppendNumber(out, output.size());
    size_t size = std::max(input.size(), output.size());
    // The XOR at position i, where a byte beyond the end of either image counts as 0.
    auto diff = [&](size_t i) {
        uint8_t a = i < input.size() ? input[i] : 0;
        uint8_t b = i < output.size() ? output[i] : 0;
        return static_cast<uint8_t>(a ^ b);
    };
    size_t last = 0;
    for (size_t pos = 0; pos < size;) {
        if (diff(pos) == 0) {
            pos++;
            continue;
        }
        // The skip is counted from the byte after the previous record's terminator. If only offset
        // 0x30 differs, this writes 0x30, then the XOR byte and 0, and last becomes 0x32.
        AppendNumber(out, pos - last);
        while (pos < size && diff(pos) != 0)
            out.push_back(diff(pos++));
        // The 0 terminator stands for a position known to be equal, or for the end, so pos steps
        // past it.
        out.push_back(0);
        last = ++pos;
    }
    return FinishPatch(out, Crc32Of(input), Crc32Of(output));
}

}  // namespace corvid::test
