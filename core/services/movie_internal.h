// Shared between the movie engine's files: the sample space, the file on
// disk, the controller set-up a movie brings and the snapshot's movie data.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "services/movie.h"

// A sample's little-endian fields; the readers move the cursor past them.
inline void CrvPutLE16(std::vector<uint8_t> &out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

inline uint16_t CrvTakeLE16(const uint8_t *&p)
{
    uint16_t v = static_cast<uint16_t>(p[0] | (p[1] << 8));
    p += 2;
    return v;
}

inline uint8_t CrvTakeByte(const uint8_t *&p) { return *p++; }

// Room for `bytes` bytes of samples; false (buffer untouched) when memory
// runs out.
bool CrvMovieReserveSamples(uint64_t bytes);
// Bytes of sample 0 and the samples after it.
uint64_t CrvMovieLoggedBytes();

// The file on disk (movie_file.cpp).
// Opens for update, else read-only; null when neither works or the path
// is not a regular file (never blocks on a FIFO).
FILE *CrvOpenMovieFile(const std::string &path, bool &read_only);
void CrvMovieCloseFile();
// Opens the movie's file again for appending at `position`.
bool CrvMovieReopen(uint64_t position);
// Appends the sample just recorded; after a failed write nothing more goes
// to the file, which still holds the recording whole up to that point.
bool CrvMovieAppendSample(const uint8_t *sample);
// One gzip stream of `data`.
bool CrvMovieCompress(const uint8_t *data, size_t size, std::vector<uint8_t> &out);
// The whole file: header, what lies before the samples, then the first
// `samples` + 1 samples, declared as `frames` frames.
bool CrvMovieReplaceFile(const std::string &path, uint32_t frames, uint32_t samples, std::string *why);
// Writes the file through `samples` and goes on recording after them.
bool CrvMovieFlushThrough(uint32_t frames, uint32_t samples);

// What a movie file holds, read and checked whole before anything changes.
struct LoadedMovie {
    MovieFileHeader header;
    std::vector<uint8_t> preamble;
    std::vector<uint8_t> start;  // the start point, decompressed
    std::vector<uint8_t> samples;
    uint32_t bytes_per_sample;
    uint32_t counted_frames;  // as the header says; more than it holds when cut short
};
// 1, or the negative code of CrvParseMovieHeader (-1 also for a damaged file).
int CrvReadMovie(FILE *file, LoadedMovie &movie);

// The controllers a movie brings (movie_controllers.cpp).
bool CrvMovieHasPointerPort();
void CrvMovieQueryPorts(uint8_t types[2], uint8_t ids[2][4]);
// The player's set-up, kept while a movie runs and put back after it.
void CrvMovieSaveControllers();
void CrvMovieRestoreControllers();
// The movie's own set-up: each device switch on exactly when a port holds it.
void CrvMovieApplyControllers(const MovieFileHeader &header);
// A pointer device's part of a sample: written from, and read into, `port`.
void CrvMoviePutPointerSample(std::vector<uint8_t> &out, int port, uint8_t type);
void CrvMovieTakePointerSample(const uint8_t *&p, int port, uint8_t type, bool frame_end);
