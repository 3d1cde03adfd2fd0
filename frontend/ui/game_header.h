// Reads the internal header fields of a cartridge image for the game list,
// without setting anything up: title, region, game code, licensee and the
// CRC-32 of the bytes given.
#pragma once
#include <QString>
#include <cstddef>
#include <cstdint>

struct GameHeaderFields {
    QString title;
    QString region;
    QString serial;
    QString company;
    uint32_t crc32 = 0;
    uint32_t base = 0;  // 0x7FC0 or 0xFFC0
};

// Scores of the two layouts; the image starts `skip` bytes into `data`.
int ScoreHighROMLayout(const uint8_t *data, size_t size, size_t skip);
int ScoreLowROMLayout(const uint8_t *data, size_t size, size_t skip);

// `data` as a whole file or ZIP image, copier header included.
GameHeaderFields ReadGameHeaderFields(const uint8_t *data, size_t size);

QString RegionName(int regionByte);
