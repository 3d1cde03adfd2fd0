/*
 * Records an uncompressed AVI of 24-bit frames, box-filtered from RGB565 pixels, and 16-bit PCM
 * audio. start opens the path with ".part" added. The first addFrame writes the fixed 326-byte
 * header, whose sizes and lengths stay zero until stop patches them. Each chunk is appended and
 * its index entry kept in memory. stop writes the idx1 index, patches the header and renames the
 * file. Audio before the first frame is dropped. Any write failure discards the part file and
 * keeps the first reason for takeStopReason.
 */
#include "avi_writer.h"

#include <cerrno>
#include <cmath>
#include <cstring>

namespace {
// Positions of the header fields that are only known at the end.
constexpr int64_t kRiffSizePos = 4;
// These offsets follow from the header sizes: the header list is 12 + 8 + 294 bytes and ends at
// 314. The movi list's size sits at 318, its code at 322, and chunks start at 326.
constexpr int64_t kMaxBytesPos = 36;
constexpr int64_t kTotalFramesPos = 48;
constexpr int64_t kVideoLengthPos = 140;
constexpr int64_t kAudioLengthPos = 264;
constexpr int64_t kMoviSizePos = 318;
constexpr int64_t kMoviStart = 326;

// Little-endian fields into a byte buffer.
struct Bytes {
    std::vector<uint8_t> data;
    void code(const char *c) { data.insert(data.end(), c, c + 4); }
    void u32(uint32_t v)
    {
        for (int i = 0; i < 4; i++)
            data.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void u16(uint16_t v)
    {
        data.push_back(static_cast<uint8_t>(v));
        data.push_back(static_cast<uint8_t>(v >> 8));
    }
    void zeros(int n) { data.insert(data.end(), static_cast<size_t>(n), 0); }
};

// Copies the top bits into the low ones so the full range reaches 0–255: Expand5(31) is 255 and
// Expand5(16) is 132.
uint8_t Expand5(unsigned c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); }
uint8_t Expand6(unsigned c) { return static_cast<uint8_t>((c << 2) | (c >> 4)); }
}  // namespace

AVIWriter::~AVIWriter() { stop(); }

bool AVIWriter::start(const std::string &path, int rate, int channelCount, bool highRes)
{
    // Finishes any earlier recording first. If the open fails, file stays null and later frames
    // and audio are ignored.
    stop();
    stopReason.clear();
    finalPath = path;
    partPath = path + ".part";
    file = std::fopen(partPath.c_str(), "wb");
    if (!file)
        return false;
    sampleRate = rate;
    // Any count other than 1 is recorded as stereo; blockAlign is the bytes per audio frame.
    channels = channelCount == 1 ? 1 : 2;
    blockAlign = channels * 2;
    highResolution = highRes;
    headerWritten = false;
    writeFailed = false;
    position = 0;
    frameCount = 0;
    sampleCount = 0;
    index.clear();
    return true;
}

std::string AVIWriter::takeStopReason()
{
    std::string reason;
    // Swapping empties the stored reason, so each reason is reported once.
    reason.swap(stopReason);
    return reason;
}

bool AVIWriter::writeBytes(const void *data, size_t size)
{
    if (writeFailed)
        return false;
    if (size && std::fwrite(data, 1, size, file) != size) {
        fail("Could not write the AVI file " + finalPath + ": " + std::strerror(errno));
        return false;
    }
    // position mirrors the file offset without asking the file, and patch seeks back to it.
    position += static_cast<int64_t>(size);
    return true;
}

bool AVIWriter::patch(int64_t at, uint32_t value)
{
    Bytes b;
    b.u32(value);
    // Returning to position keeps later writes appending at the end.
    if (fseeko(file, at, SEEK_SET) != 0 || std::fwrite(b.data.data(), 1, 4, file) != 4 ||
        fseeko(file, position, SEEK_SET) != 0) {
        fail("Could not write the AVI file " + finalPath + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

void AVIWriter::fail(const std::string &what)
{
    writeFailed = true;
    if (stopReason.empty())
        stopReason = what;
}

// Leaves writeFailed and stopReason as they are, so the reason still reaches takeStopReason. With
// file null, later frames and audio are ignored.
void AVIWriter::discard()
{
    std::fclose(file);
    file = nullptr;
    std::remove(partPath.c_str());
    headerWritten = false;
    index.clear();
}

void AVIWriter::writeHeader(int w, int h, double frameRate)
{
    width = w;
    height = h;
    // A frame rate of 0 or less falls back to 60 per second. The rate is kept in thousandths
    // against a scale of 1000, so 59.94 fps becomes 59940.
    const uint32_t usPerFrame = frameRate > 0 ? static_cast<uint32_t>(1000000.0 / frameRate) : 16667;
    const uint32_t rate = frameRate > 0 ? static_cast<uint32_t>(frameRate * 1000.0) : 60000;
    // For example, 48000 Hz stereo gives 4 × 48000 = 192000 bytes per second.
    const uint32_t bytesPerSecond = static_cast<uint32_t>(blockAlign * sampleRate);

    Bytes b;
    b.code("RIFF");
    b.u32(0);
    b.code("AVI ");
    b.code("LIST");
    b.u32(294);
    b.code("hdrl");
    b.code("avih");
    b.u32(56);
    b.u32(usPerFrame);
    b.u32(0);      // maximum bytes per second, at the end
    b.u32(0);      // padding granularity
    b.u32(0x110);  // has an index, interleaved
    b.u32(0);      // total frames, at the end
    b.u32(0);      // initial frames
    b.u32(2);      // streams
    b.u32(0);      // suggested buffer size
    b.u32(static_cast<uint32_t>(w));
    b.u32(static_cast<uint32_t>(h));
    b.zeros(16);

    b.code("LIST");
    b.u32(116);
    b.code("strl");
    b.code("strh");
    b.u32(56);
    b.code("vids");
    b.code("DIB ");
    b.u32(0);  // flags
    b.u16(0);  // priority
    b.u16(0);  // language
    b.u32(0);  // initial frames
    b.u32(1000);
    b.u32(rate);
    b.u32(0);  // start
    b.u32(0);  // length, at the end
    b.u32(0);  // suggested buffer size
    b.u32(0);  // quality
    b.u32(0);  // sample size
    b.u16(0);
    b.u16(0);
    b.u16(static_cast<uint16_t>(w));
    b.u16(static_cast<uint16_t>(h));
    b.code("strf");
    b.u32(40);
    b.u32(40);
    b.u32(static_cast<uint32_t>(w));
    b.u32(static_cast<uint32_t>(-h));  // rows top to bottom
    b.u16(1);
    b.u16(24);
    b.u32(0);  // uncompressed
    b.u32(static_cast<uint32_t>(w * h * 3));
    b.zeros(16);

    b.code("LIST");
    b.u32(94);
    b.code("strl");
    b.code("strh");
    b.u32(56);
    b.code("auds");
    b.u32(0);  // handler
    b.u32(0);  // flags
    b.u16(0);
    b.u16(0);
    b.u32(0);  // initial frames
    b.u32(static_cast<uint32_t>(blockAlign));
    b.u32(bytesPerSecond);
    b.u32(0);  // start
    b.u32(0);  // length, at the end
    b.u32(0);
    b.u32(0);
    b.u32(static_cast<uint32_t>(blockAlign));
    b.zeros(8);
    b.code("strf");
    b.u32(18);
    b.u16(1);  // PCM
    b.u16(static_cast<uint16_t>(channels));
    b.u32(static_cast<uint32_t>(sampleRate));
    b.u32(bytesPerSecond);
    b.u16(static_cast<uint16_t>(blockAlign));
    b.u16(16);
    b.u16(0);

    b.code("LIST");
    b.u32(0);  // size of the data list, at the end
    b.code("movi");

    headerWritten = writeBytes(b.data.data(), b.data.size());
}

bool AVIWriter::makeRoom(int64_t payload)
{
    // The chunk header, payload and pad byte, plus the idx1 list grown by this entry, must fit
    // under sizeLimit, so the index still fits when stopping.
    const int64_t chunk = 8 + payload + (payload & 1);
    const int64_t indexAfter = 8 + 16 * static_cast<int64_t>(index.size() + 1);
    if (position + chunk + indexAfter <= sizeLimit)
        return true;
    std::string reason = "AVI recording stopped: " + finalPath + " reached the 2 GB limit of the format.";
    // The recording is finished as it stands. The size reason is set only when stop succeeded;
    // otherwise stop's own reason stays.
    if (stop())
        stopReason = reason;
    return false;
}

void AVIWriter::writeChunk(const char *code, const void *data, uint32_t size)
{
    IndexEntry entry;
    std::memcpy(entry.code, code, 4);
    entry.offset = static_cast<uint32_t>(position - kMoviStart);
    entry.size = size;
    Bytes b;
    b.code(code);
    b.u32(size);
    const uint8_t pad = 0;
    // An index entry is kept only for a chunk written whole. An odd size, such as a 15 × 9 frame
    // of 405 bytes, takes one pad byte.
    if (writeBytes(b.data.data(), 8) && writeBytes(data, size) && (!(size & 1) || writeBytes(&pad, 1)))
        index.push_back(entry);
    if (writeFailed)
        discard();
}

void AVIWriter::addFrame(const uint16_t *pixels, int srcWidth, int srcHeight, int pitch, double frameRate)
{
    if (!file || srcWidth <= 0 || srcHeight <= 0)
        return;
    // Unless high resolution is on, 257 or more columns and 240 or more rows are halved, so 512 ×
    // 448 becomes 256 × 224 from 2 × 2 boxes.
    const int outW = srcWidth >= 257 && !highResolution ? srcWidth / 2 : srcWidth;
    const int outH = srcHeight >= 240 && !highResolution ? srcHeight / 2 : srcHeight;
    if (!headerWritten) {
        writeHeader(outW, outH, frameRate);
        if (!headerWritten) {
            discard();
            return;
        }
    }
    // The header fixes the size, so frames of any other size are skipped.
    if (outW != width || outH != height)
        return;
    const int64_t bytes = static_cast<int64_t>(outW) * outH * 3;
    if (!makeRoom(bytes))
        return;

    frameBuffer.resize(static_cast<size_t>(bytes));
    // Integer steps: a 513-wide source halves to 256 with sx 2, leaving its last column unread.
    const int sx = srcWidth / outW, sy = srcHeight / outH;
    const int boxArea = sx * sy;
    // pitch is in bytes, made even to suit 16-bit pixels.
    const size_t rowBytes = static_cast<size_t>(pitch & ~1);
    const auto *base = reinterpret_cast<const uint8_t *>(pixels);
    uint8_t *out = frameBuffer.data();
    for (int y = 0; y < outH; y++) {
        for (int x = 0; x < outW; x++) {
            unsigned r = 0, g = 0, b = 0;
            for (int dy = 0; dy < sy; dy++) {
                const auto *row =
                    reinterpret_cast<const uint16_t *>(base + (static_cast<size_t>(y) * sy + dy) * rowBytes);
                for (int dx = 0; dx < sx; dx++) {
                    const uint16_t p = row[x * sx + dx];
                    // Red takes the top 5 bits, green the middle 6 and blue the low 5; the sums
                    // over the box are averaged below.
                    r += p >> 11;
                    g += (p >> 5) & 0x3F;
                    b += p & 0x1F;
                }
            }
            *out++ = Expand5(b / boxArea);
            *out++ = Expand6(g / boxArea);
            *out++ = Expand5(r / boxArea);
        }
    }
    writeChunk("00dc", frameBuffer.data(), static_cast<uint32_t>(bytes));
    if (file)
        frameCount++;
}

void AVIWriter::addAudio(const int16_t *values, int count)
{
    if (!file || count <= 0 || !headerWritten)
        return;
    const int64_t bytes = static_cast<int64_t>(count) * 2;
    if (!makeRoom(bytes))
        return;
    // The values are little-endian already on this machine.
    writeChunk("01wb", values, static_cast<uint32_t>(bytes));
    // count is in 16-bit values, so sampleCount is in audio frames: 1600 stereo values are 3200
    // bytes, or 800 frames.
    if (file)
        sampleCount += static_cast<uint32_t>(bytes / blockAlign);
}

bool AVIWriter::stop()
{
    if (!file)
        return true;
    if (!headerWritten) {
        // Nothing was recorded: the file stays empty.
        bool closed = std::fclose(file) == 0;
        file = nullptr;
        if (closed && std::rename(partPath.c_str(), finalPath.c_str()) == 0)
            return true;
        std::remove(partPath.c_str());
        fail("Could not write the AVI file " + finalPath + ": " + std::strerror(errno));
        return false;
    }

    // The movi size counts from its code at 322 to the end of the last chunk.
    bool ok = patch(kMoviSizePos, static_cast<uint32_t>(position - 322));
    Bytes b;
    b.code("idx1");
    // idx1 lists each chunk with a key-frame flag, its offset and its size, 16 bytes apiece.
    b.u32(static_cast<uint32_t>(16 * index.size()));
    for (const IndexEntry &e : index) {
        b.code(e.code);
        b.u32(0x10);  // key frame
        b.u32(e.offset);
        b.u32(e.size);
    }
    ok = ok && writeBytes(b.data.data(), b.data.size());
    // The RIFF size is written after the index, so it covers everything past the first 8 bytes.
    ok = ok && patch(kRiffSizePos, static_cast<uint32_t>(position - 8));
    ok = ok && patch(kTotalFramesPos, frameCount) && patch(kVideoLengthPos, frameCount);
    ok = ok && patch(kAudioLengthPos, sampleCount);
    ok = ok && patch(kMaxBytesPos, static_cast<uint32_t>(width * height * 3 + blockAlign * sampleRate));
    if (ok && std::fflush(file) != 0)
        fail("Could not write the AVI file " + finalPath + ": " + std::strerror(errno));
    ok = ok && !writeFailed;
    // Any failure so far discards the part file rather than leaving a half-patched one.
    if (!ok) {
        discard();
        return false;
    }
    const bool closed = std::fclose(file) == 0;
    file = nullptr;
    headerWritten = false;
    index.clear();
    // The final name is replaced only after a successful close; on failure the part file is
    // removed.
    if (!closed || std::rename(partPath.c_str(), finalPath.c_str()) != 0) {
        fail("Could not write the AVI file " + finalPath + ": " + std::strerror(errno));
        std::remove(partPath.c_str());
        return false;
    }
    return true;
}
