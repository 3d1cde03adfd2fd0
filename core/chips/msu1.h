// The MSU-1 record, saved as the "MSU" block, and the track opening the
// ports and the snapshot restore share.
#pragma once
#include <cstdint>

enum MSU1StatusBits : uint8_t {
    MSU1StatusDataBusy = 0x80,
    MSU1StatusAudioBusy = 0x40,
    MSU1StatusRepeat = 0x20,
    MSU1StatusPlaying = 0x10,
    MSU1StatusAudioError = 0x08,
};

struct MSU1StateRecord {
    uint8_t MSU1_STATUS;
    uint32_t MSU1_DATA_SEEK;
    uint32_t MSU1_DATA_POS;
    uint16_t MSU1_TRACK_SEEK;
    uint16_t MSU1_CURRENT_TRACK;
    uint32_t MSU1_RESUME_TRACK;
    uint8_t MSU1_VOLUME;
    uint8_t MSU1_CONTROL;
    uint32_t MSU1_AUDIO_POS;
    uint32_t MSU1_RESUME_POS;
};
extern MSU1StateRecord MSU1State;

// Opens track MSU1_CURRENT_TRACK and checks its magic; false leaves the
// audio error bit set.
bool CrvOpenMSU1AudioTrack();
// Reopens the files after the record came from a snapshot.
void CrvRestoreMSU1AfterLoad();
