// The movie's file on disk: opened without blocking, appended a sample at a
// time, and replaced whole when it is flushed; what is read is checked whole
// before anything changes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "bridge/hooks.h"
#include "memory/cart_filenames.h"
#include "memory/raw_files.h"
#include "services/movie_internal.h"

namespace {

// Far beyond any start the engine writes (a snapshot or the battery RAM);
// a larger one is a damaged or hostile file.
constexpr size_t kLargestStartPoint = 64u << 20;

bool WriteToFile(const uint8_t *data, size_t size)
{
    return Movie.file && size > 0 && std::fwrite(data, 1, size, Movie.file) == size;
}

// The content of the one gzip stream at the front of `data`; false when it
// is damaged, cut short or larger than any start point.
bool Decompress(const uint8_t *data, size_t size, std::vector<uint8_t> &out)
{
    z_stream z = {};
    if (inflateInit2(&z, 15 + 16) != Z_OK)
        return false;
    z.next_in = const_cast<uint8_t *>(data);
    z.avail_in = static_cast<uInt>(size);
    out.clear();
    uint8_t chunk[65536];
    int r;
    do {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        r = inflate(&z, Z_NO_FLUSH);
        if (r != Z_OK && r != Z_STREAM_END)
            break;
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
        if (out.size() > kLargestStartPoint) {
            r = Z_DATA_ERROR;
            break;
        }
    } while (r != Z_STREAM_END);
    inflateEnd(&z);
    return r == Z_STREAM_END;
}

// The whole file could not be written: the file on disk keeps the samples
// appended to it, and its header now counts them (64 bytes written in
// place, which needs no room the file does not already have).
void KeepWhatIsOnDisk(const std::string &why)
{
    MovieFileHeader h = Movie.header;
    h.frame_count = Movie.disk_frames;
    h.sample_count = Movie.disk_samples;
    uint8_t header[kMovieHeaderSize];
    CrvPackMovieHeader(h, header);
    int fd = open(Movie.file_name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    bool kept =
        fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_size >= static_cast<off_t>(Movie.header.input_offset +
                                         (static_cast<uint64_t>(h.sample_count) + 1) * Movie.bytes_per_sample) &&
        pwrite(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header) && fsync(fd) == 0;
    if (fd >= 0)
        close(fd);
    std::string base = CrvGetBaseName(Movie.file_name);
    if (kept)
        CrvPostFormattedMessage(MsgTypeError, kMovieMessage,
                                "The movie %s could not be written whole (%s): the file keeps its first %u frames",
                                base.c_str(), why.c_str(), h.frame_count);
    else
        CrvPostFormattedMessage(MsgTypeError, kMovieMessage, "The movie %s could not be written (%s)", base.c_str(),
                                why.c_str());
}

bool ReadExactly(FILE *file, void *data, size_t size) { return size == 0 || std::fread(data, 1, size, file) == size; }

}  // namespace

FILE *CrvOpenMovieFile(const std::string &path, bool &read_only)
{
    read_only = false;
    int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        read_only = true;
        fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE *file = fdopen(fd, read_only ? "rb" : "r+b");
    if (!file)
        close(fd);
    return file;
}

void CrvMovieCloseFile()
{
    if (Movie.file)
        std::fclose(Movie.file);
    Movie.file = nullptr;
}

bool CrvMovieReopen(uint64_t position)
{
    CrvMovieCloseFile();
    bool read_only;
    Movie.file = CrvOpenMovieFile(Movie.file_name, read_only);
    if (Movie.file && (read_only || std::fseek(Movie.file, static_cast<long>(position), SEEK_SET) != 0))
        CrvMovieCloseFile();
    // Each sample reaches the file at once, so a failed write is known to
    // the sample.
    if (Movie.file)
        std::setvbuf(Movie.file, nullptr, _IONBF, 0);
    return Movie.file != nullptr;
}

bool CrvMovieAppendSample(const uint8_t *sample)
{
    if (Movie.disk_stalled)
        return true;
    errno = 0;
    if (WriteToFile(sample, Movie.bytes_per_sample)) {
        Movie.disk_frames = Movie.current_frame;
        Movie.disk_samples = Movie.current_sample;
        return true;
    }
    Movie.disk_stalled = true;
    CrvPostFormattedMessage(
        MsgTypeWarning, kMovieMessage,
        "The movie %s cannot be written (%s): the input is kept and written when the recording stops",
        CrvGetBaseName(Movie.file_name).c_str(), CrvDescribeFileErrno(errno ? errno : EIO).c_str());
    return false;
}

bool CrvMovieCompress(const uint8_t *data, size_t size, std::vector<uint8_t> &out)
{
    z_stream z = {};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    out.resize(deflateBound(&z, size) + 32);
    z.next_in = const_cast<uint8_t *>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int r = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return r == Z_STREAM_END;
}

bool CrvMovieReplaceFile(const std::string &path, uint32_t frames, uint32_t samples, std::string *why)
{
    MovieFileHeader h = Movie.header;
    h.frame_count = frames;
    h.sample_count = samples;
    uint8_t header[kMovieHeaderSize];
    CrvPackMovieHeader(h, header);
    std::vector<uint8_t> bytes(header, header + kMovieHeaderSize);
    bytes.insert(bytes.end(), Movie.preamble.begin(), Movie.preamble.end());
    size_t length = (static_cast<size_t>(samples) + 1) * Movie.bytes_per_sample;
    if (length > Movie.input_buffer.size())
        return false;
    bytes.insert(bytes.end(), Movie.input_buffer.begin(), Movie.input_buffer.begin() + length);
    return CrvReplaceRawFile(path, bytes.data(), bytes.size(), why);
}

bool CrvMovieFlushThrough(uint32_t frames, uint32_t samples)
{
    if (Movie.state == kMovieInactive || Movie.file_name.empty())
        return false;
    CrvMovieCloseFile();
    std::string why;
    bool ok = CrvMovieReplaceFile(Movie.file_name, frames, samples, &why);
    if (ok) {
        Movie.disk_frames = frames;
        Movie.disk_samples = samples;
        Movie.disk_stalled = false;
    } else {
        std::printf("Movie flush failed.\n");
        KeepWhatIsOnDisk(why.empty() ? "cannot write it" : why);
        // Samples appended now would follow samples of another take.
        Movie.disk_stalled = true;
    }
    CrvMovieReopen(Movie.header.input_offset + (static_cast<uint64_t>(samples) + 1) * Movie.bytes_per_sample);
    return ok;
}

int CrvReadMovie(FILE *file, LoadedMovie &m)
{
    struct stat st;
    if (fstat(fileno(file), &st) != 0)
        return -1;
    uint64_t length = static_cast<uint64_t>(st.st_size);
    uint8_t header[kMovieHeaderSize];
    size_t got = std::fread(header, 1, sizeof header, file);
    int r = CrvParseMovieHeader(header, got, m.header);
    if (r != 1)
        return r;
    const MovieFileHeader &h = m.header;
    m.bytes_per_sample = CrvMovieSampleSize(h.controller_mask, h.port_type);
    // Every offset must lie in the file and in order.
    if (m.bytes_per_sample == 0 || h.state_offset < kMovieHeaderSize + kMovieROMInfoSize ||
        h.input_offset < h.state_offset || h.input_offset > length)
        return -1;
    uint64_t wanted = (static_cast<uint64_t>(h.sample_count) + 1) * m.bytes_per_sample;
    if (wanted > UINT32_MAX)
        return -1;
    // A recording cut short (by a crash or a full disk) holds fewer samples
    // than its header counts: it plays what is there. Without even sample 0
    // there is nothing to play.
    uint64_t present = (length - h.input_offset) / m.bytes_per_sample * m.bytes_per_sample;
    if (present == 0)
        return -1;
    m.counted_frames = h.frame_count;
    if (present < wanted) {
        wanted = present;
        m.header.sample_count = static_cast<uint32_t>(present / m.bytes_per_sample - 1);
        m.header.frame_count = std::min(m.header.frame_count, m.header.sample_count);
    }
    try {
        m.preamble.resize(h.input_offset - kMovieHeaderSize);
        m.samples.resize(static_cast<size_t>(wanted));
    } catch (const std::bad_alloc &) {
        return -1;
    }
    if (!ReadExactly(file, m.preamble.data(), m.preamble.size()) ||
        !ReadExactly(file, m.samples.data(), m.samples.size()))
        return -1;
    size_t start = h.state_offset - kMovieHeaderSize;
    if (!Decompress(m.preamble.data() + start, m.preamble.size() - start, m.start))
        return -1;
    if ((h.options & kMovieStartsFromReset) && m.start.size() < kMovieBatteryRAMSize)
        return -1;
    return 1;
}
