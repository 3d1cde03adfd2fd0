/*
 * Guesses which of two header layouts a cartridge image uses by scoring each with weighted checks
 * on its header bytes, then reads title, region, game code and licensee from the higher-scoring
 * one. ImageView hides an optional 512-byte copier header and returns zero for any out-of-range
 * read, so the scorers and the field reader can probe offsets freely. ReadGameHeaderFields detects
 * the copier header, runs both scorers on the same buffer, reads the fields and computes the
 * CRC-32 last.
 */
#include "game_header.h"

#include <zlib.h>

#include "host/cartridge.h"

namespace {
constexpr uint32_t kHighBase = 0xFFC0;
constexpr uint32_t kLowBase = 0x7FC0;

// The image after the copier header, read with bounds checks.
struct ImageView {
    const uint8_t *data;
    size_t size;  // whole buffer, header included
    size_t skip;

    // Offsets count from the image start, with skip added first; any offset below zero, or at or
    // past the buffer end, reads as 0 through byte(), so a probe never reads outside the buffer.
    bool holds(int64_t x) const { return x >= 0 && skip + size_t(x) < size; }
    uint8_t byte(int64_t x) const { return holds(x) ? data[skip + x] : 0; }
    unsigned word(int64_t x) const { return byte(x) | byte(x + 1) << 8; }
    size_t imageSize() const { return size - skip; }
    bool printable(int64_t from, int count) const
    {
        for (int i = 0; i < count; i++) {
            uint8_t b = byte(from + i);
            if (b < 0x20 || b > 0x7E)
                return false;
        }
        return true;
    }
};

// The terms both layouts share.
int CommonTerms(const ImageView &v, uint32_t base)
{
    int score = 0;
    uint8_t map = v.byte(base + 0x15);
    unsigned checksum = v.word(base + 0x1E), complement = v.word(base + 0x1C);
    // The checksum and its complement must sum to 0xFFFF; a zero checksum with a 0xFFFF complement
    // passes but earns one point less.
    if (checksum + complement == 0xFFFF)
        score += checksum == 0 ? 2 : 3;
    if (v.byte(base + 0x1A) == 0x33)
        score += 2;
    if ((map & 0x0C) == 0)
        score += 2;
    unsigned reset = v.word(base + 0x3C);
    if (reset < 0x8000)
        score -= 6;
    if (reset >= 0xFFB1)
        score -= 2;
    if (!v.printable(base - 0x10, 6))
        score -= 1;
    if (!v.printable(base, 22))
        score -= 1;
    return score;
}

// For bytes other than 0x33, each hex digit becomes a base-36 digit, so 0x12 gives 36*1+2 = 38.
// For 0x33, the two characters at base-0x10 are read as case-insensitive base-36 digits, so "A1"
// gives 361, and the result is -1 if either is neither a digit nor a letter.
int LicenseeCode(const ImageView &v, uint32_t base)
{
    uint8_t licensee = v.byte(base + 0x1A);
    if (licensee != 0x33)
        return 36 * (licensee / 16) + licensee % 16;
    auto value = [](uint8_t c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'z')
            c -= 'a' - 'A';
        if (c >= 'A' && c <= 'Z')
            return c - 'A' + 10;
        return -1;
    };
    int first = value(v.byte(base - 0x10)), second = value(v.byte(base - 0x0F));
    if (first < 0 || second < 0)
        return -1;
    return 36 * first + second;
}
}  // namespace

int ScoreHighROMLayout(const uint8_t *data, size_t size, size_t skip)
{
    ImageView v{data, size, skip};
    // The header words up to base+0x3C lie in the first 0x10000 bytes, so a smaller image scores
    // -1000 and loses to any layout it fits.
    if (v.imageSize() < 0x10000)
        return -1000;
    int score = CommonTerms(v, kHighBase);
    uint8_t map = v.byte(kHighBase + 0x15), romSize = v.byte(kHighBase + 0x17);
    if (map & 1)
        score += 2;
    if (map == 0x23)
        score -= 2;
    if (v.byte(kHighBase + 0x14) == 0x20)
        score += 2;
    // These size terms test size, the whole buffer, not the image after the skip.
    if (size > 0x400000 && romSize == 0x0D)
        score += 3;
    if (size > 0x300000)
        score += 4;
    if (romSize >= 0x0D)
        score -= 1;
    return score;
}

int ScoreLowROMLayout(const uint8_t *data, size_t size, size_t skip)
{
    ImageView v{data, size, skip};
    if (v.imageSize() < 0x8000)
        return -1000;
    int score = CommonTerms(v, kLowBase);
    uint8_t map = v.byte(kLowBase + 0x15), romSize = v.byte(kLowBase + 0x17);
    if (!(map & 1))
        score += 3;
    if (map == 0x23)
        score += 2;
    if (size <= 0x1000000)
        score += 2;
    if (romSize >= 0x0D && romSize <= 0x25)
        score -= 1;
    return score;
}

QString RegionName(int regionByte)
{
    static const char *const kNames[] = {"NTSC-J",         "NTSC-U",         "PAL",         "NTSC-J (Sweden)",
                                         "NTSC-J (China)", "NTSC-U (Korea)", "PAL (Korea)", "PAL (China)"};
    // Bytes 0 to 7 index the table; anything else gives "Unknown".
    if (regionByte < 0 || regionByte >= 8)
        return QStringLiteral("Unknown");
    return QString::fromLatin1(kNames[regionByte]);
}

GameHeaderFields ReadGameHeaderFields(const uint8_t *data, size_t size)
{
    GameHeaderFields f;
    // A size 512 past a multiple of 8192, such as 0x80200, is taken to mean a 512-byte copier
    // header.
    size_t skip = size % 8192 == 512 ? 512 : 0;
    ImageView v{data, size, skip};
    // A tie goes to the low layout.
    f.base = ScoreHighROMLayout(data, size, skip) > ScoreLowROMLayout(data, size, skip) ? kHighBase : kLowBase;
    const int64_t b = f.base;

    // Each field is read only when its last byte lies inside the image; otherwise it stays empty.
    if (v.holds(b + 0x14)) {
        QByteArray title(21, ' ');
        for (int i = 0; i < 21; i++) {
            uint8_t c = v.byte(b + i);
            title[i] = c >= 0x20 && c <= 0x7E ? char(c) : ' ';
        }
        f.title = QString::fromLatin1(title).trimmed();
    }
    if (v.holds(b + 0x19))
        f.region = RegionName(v.byte(b + 0x19));
    if (v.holds(b - 0x0E) && v.holds(b - 0x0B)) {
        // A blank extended header is zero-filled: the code ends at a zero.
        QByteArray code;
        for (int i = 0; i < 4 && (v.byte(b - 0x0E + i) & 0x7F) != 0; i++)
            code += char(v.byte(b - 0x0E + i) & 0x7F);
        QString serial = QString::fromLatin1(code).trimmed();
        if (!serial.isEmpty())
            f.serial = serial.toUpper();
    }
    if (v.holds(b + 0x1A))
        f.company = QString::fromLatin1(CrvGetLicenseeName(uint32_t(LicenseeCode(v, f.base))));
    // Covers the whole buffer, copier header included.
    f.crc32 = crc32_z(0, data, size);
    return f;
}
