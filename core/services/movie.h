// Input movies (".qlr"): recording the controllers' input frame by frame
// from a known start and playing it back in place of the player's.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/states.h"

// The first 64 bytes of a movie file, little-endian on disk.
struct MovieFileHeader {
    uint32_t version;
    uint32_t movie_id;  // the time recording started
    uint32_t rerecord_count;
    uint32_t frame_count;
    uint8_t controller_mask;  // bit i: joypad i travels in every sample
    uint8_t options;          // bit 0: starts from power-on with the stored battery RAM
    uint8_t sync_flags;
    uint32_t state_offset;
    uint32_t input_offset;
    uint32_t sample_count;  // samples after sample 0
    uint8_t port_type[2];
    uint8_t port_ids[2][4];
};

constexpr size_t kMovieHeaderSize = 64;
constexpr size_t kMovieROMInfoSize = 30;
constexpr size_t kMovieROMNameSize = 23;
constexpr uint32_t kMovieMaxMetadata = 512;
constexpr uint32_t kMovieBatteryRAMSize = 131072;
constexpr int32_t kMovieMessage = 27;

// 1, -1 (not a movie: short or wrong magic) or -2 (a version other than 4 or 5).
int CrvParseMovieHeader(const uint8_t *bytes, size_t size, MovieFileHeader &header);
void CrvPackMovieHeader(const MovieFileHeader &header, uint8_t out[kMovieHeaderSize]);
// Two bytes per joypad of the mask, then each port's pointer record.
uint32_t CrvMovieSampleSize(uint8_t mask, const uint8_t port_type[2]);
uint32_t CrvMovieExtraSize(uint8_t port_type);

// Values of MovieState::state.
enum : uint32_t { kMovieInactive = 0, kMoviePlaying = 1, kMovieRecording = 2 };

struct MovieState {
    uint32_t state;  // kMovieInactive, kMoviePlaying or kMovieRecording
    FILE *file;
    std::string file_name;
    uint8_t rom_name[kMovieROMNameSize];
    uint32_t rom_crc32;
    MovieFileHeader header;
    uint32_t current_frame;
    uint32_t current_sample;
    uint32_t bytes_per_sample;
    uint8_t read_only;
    std::vector<uint8_t> input_buffer;  // its size is the capacity
    size_t input_cursor;
    // Everything between the header and sample 0, kept so that a flush
    // rewrites the whole file in one piece.
    std::vector<uint8_t> preamble;
    // How far the file on disk holds the recording whole: the frames and
    // samples after sample 0 written since the last flush went through. A
    // write that fails stops the appending (a later one would leave a gap)
    // until a flush writes the file whole again.
    uint32_t disk_frames;
    uint32_t disk_samples;
    bool disk_stalled;
    uint8_t saved_port_type[2];
    uint8_t saved_port_ids[2][4];
    uint8_t saved_masters[4];
};

extern MovieState Movie;

void CrvMovieAdvanceFrame(bool frame_end);
void CrvMovieRecordReset();
bool CrvMovieIsPlaying();
bool CrvMovieIsRecording();
bool CrvMovieIsReadOnly();
uint32_t CrvMovieGetFrame();

// Internal steps, open to the tests.
void CrvMovieSetState(uint32_t state);
bool CrvMovieFlush();
void CrvMovieCaptureSample();
void CrvMovieApplySample(bool frame_end);
void CrvClearDeviceStates();
void CrvMovieUpdateFrameText();
// The clock that names a recording (null: the host's).
void CrvSetMovieClock(uint32_t (*now)());
