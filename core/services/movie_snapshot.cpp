// The snapshot's movie data ("MID"): the movie's counters and samples,
// written into a snapshot and checked against the running movie on load.
#include <cstring>

#include "memory/byte_order.h"
#include "services/movie_hooks.h"
#include "services/movie_internal.h"

uint32_t CrvMovieSnapshotDataSize()
{
    return Movie.state != kMovieInactive ? static_cast<uint32_t>(20 + CrvMovieLoggedBytes()) : 0;
}

void CrvMovieWriteSnapshotData(uint8_t *data)
{
    if (Movie.state == kMovieInactive)
        return;
    const uint32_t fields[5] = {Movie.header.movie_id, Movie.current_frame, Movie.header.frame_count,
                                Movie.current_sample, Movie.header.sample_count};
    for (int i = 0; i < 5; i++)
        for (int k = 0; k < 4; k++)
            data[4 * i + k] = static_cast<uint8_t>(fields[i] >> (8 * k));
    std::memcpy(data + 20, Movie.input_buffer.data(), static_cast<size_t>(CrvMovieLoggedBytes()));
}

namespace {

struct SnapshotMovieData {
    uint32_t id, frame, frames, sample, samples;
    const uint8_t *log;
};

SnapshotMovieData ParseSnapshotData(const uint8_t *data)
{
    return {CrvLoadLE32(data),      CrvLoadLE32(data + 4),  CrvLoadLE32(data + 8),
            CrvLoadLE32(data + 12), CrvLoadLE32(data + 16), data + 20};
}

}  // namespace

int CrvMovieCheckSnapshotData(const uint8_t *data, uint32_t size)
{
    if (Movie.state == kMovieInactive)
        return -3;
    if (size < 20)
        return -1;
    SnapshotMovieData d = ParseSnapshotData(data);
    uint64_t bps = Movie.bytes_per_sample;
    // A snapshot of another recording would write foreign input into this one.
    if (d.frame > d.frames || d.sample > d.samples || (static_cast<uint64_t>(d.samples) + 1) * bps > size - 20 ||
        d.id != Movie.header.movie_id)
        return -4;
    if (Movie.read_only) {
        if (d.frame > Movie.header.frame_count || d.sample > Movie.header.sample_count)
            return -6;
        if (std::memcmp(Movie.input_buffer.data(), d.log, static_cast<size_t>((d.sample + 1) * bps)) != 0)
            return -6;
    } else if (!CrvMovieReserveSamples((static_cast<uint64_t>(d.samples) + 1) * bps)) {
        return -1;
    }
    return 1;
}

void CrvMovieLoadSnapshotData(const uint8_t *data, uint32_t size)
{
    if (CrvMovieCheckSnapshotData(data, size) != 1)
        return;
    SnapshotMovieData d = ParseSnapshotData(data);
    Movie.current_frame = d.frame;
    Movie.current_sample = d.sample;
    if (!Movie.read_only) {
        Movie.state = kMovieRecording;
        Movie.header.frame_count = d.frames;
        Movie.header.sample_count = d.samples;
        Movie.header.rerecord_count++;
        CrvMovieQueryPorts(Movie.header.port_type, Movie.header.port_ids);
        std::memcpy(Movie.input_buffer.data(), d.log, static_cast<size_t>(CrvMovieLoggedBytes()));
        // On disk the movie ends at the snapshot until the next flush, so
        // the samples recorded from here on never mix with the old ones;
        // the next recorded sample goes after sample S.
        CrvMovieFlushThrough(d.frame, d.sample);
    }
    Movie.input_cursor = static_cast<size_t>(d.sample) * Movie.bytes_per_sample;
    CrvMovieApplySample(true);
    CrvMovieUpdateFrameText();
}
