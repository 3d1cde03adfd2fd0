// Finding the internal header of a raw image and putting the image in the
// order the map builders expect: a missed copier header, large-image
// layouts, interleaved dumps and extended images stored in swapped order.
#include <cstring>
#include <memory>
#include <new>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "memory/byte_order.h"
#include "memory/cart.h"
#include "memory/loader_internal.h"
#include "memory/rom_loader.h"

namespace {

// kBlock is the 32 KB unit that CrvDeinterleaveBlocks moves, two to each 64 KB unit. kFourMB is
// both the second header position scored for large images and the split point for the swap. The
// two colours are written to CoreSettings.InfoTextColor: white at the start of each preparation,
// green once any part has been deinterleaved.
constexpr uint32_t kBlock = 0x8000;
constexpr uint32_t kFourMB = 0x400000;
constexpr uint16_t kWhite = 0xFFFF;
constexpr uint16_t kGreen = 0x07E0;

// True only when all `count` bytes lie in 0x20..0x7E, so a count of 0 gives true.
bool AllPrintable(const uint8_t *p, int count)
{
    for (int i = 0; i < count; i++)
        if (p[i] < 0x20 || p[i] > 0x7E)
            return false;
    return true;
}

// The rows both scores share; `h` is the candidate's 0x?F00 position.
int32_t CommonScore(const uint8_t *h)
{
    int32_t score = 0;
    uint16_t complement = CrvLoadLE16(h + 0xDC), checksum = CrvLoadLE16(h + 0xDE);
    // The sum wraps to 16 bits, so 0x1234 + 0xEDCB = 0xFFFF scores 3, while checksum 0 with
    // complement 0xFFFF scores only 2.
    if (static_cast<uint16_t>(complement + checksum) == 0xFFFF)
        score += checksum == 0 ? 2 : 3;
    if (h[0xDA] == 0x33)
        score += 2;
    if ((h[0xD5] & 0x0C) == 0)
        score += 2;
    // A little-endian word, so bytes 00 80 at 0xFC/0xFD give 0x8000, which takes neither penalty
    // below.
    uint16_t reset = CrvLoadLE16(h + 0xFC);
    if (reset < 0x8000)
        score -= 6;
    if (reset > 0xFFB0)
        score -= 2;
    // Each unprintable text field costs one point, so a header with both fields unprintable loses
    // 2.
    if (!AllPrintable(h + 0xB0, 6))
        score -= 1;
    if (!AllPrintable(h + 0xC0, 22))
        score -= 1;
    return score;
}

// Both scores of one candidate offset. On a tie, best() returns lo, which equals hi then.
struct Scores {
    int32_t hi, lo;
    int32_t best() const { return hi > lo ? hi : lo; }
};

Scores ScoreAt(const MemoryMap &map, bool skip, int32_t offset)
{
    return {CrvScoreHiROMHeader(map, skip, offset), CrvScoreLoROMHeader(map, skip, offset)};
}

// A match in CrvPrepareROMImage forces low ROM and cancels any interleave or swap, whatever the
// scores said.
bool IsNeverInterleavedTitle(const uint8_t *rom)
{
    return std::memcmp(rom + 0x7FC0, "YUYU NO QUIZ DE GO!GO!", 22) == 0 ||
           std::memcmp(rom + 0xFFC0, "BATMAN--REVENGE JOKER", 21) == 0;
}

bool KeepsSmallLayout(const uint8_t *rom)
{
    // The key is 0x7FD6 as the high byte and 0x7FD5 as the low byte; e.g. 0x23 at 0x7FD5 with 0x34
    // at 0x7FD6 gives 0x3423. A match keeps LargeLayout at 0 even for an image over 4 MB.
    switch ((rom[0x7FD6] << 8) | rom[0x7FD5]) {
    case 0x1320:
    case 0x1420:
    case 0x1520:
    case 0x1A20:  // Super FX
    case 0x3423:
    case 0x3523:  // SA-1
    case 0x4332:
    case 0x4532:  // S-DD1
        return true;
    default: break;
    }
    uint32_t key = (rom[0xFFD6] << 8) | rom[0xFFD5];
    return key == 0xF53A || key == 0xF93A;  // SPC7110
}

// The SPC7110's data ROM lies from 1 MB on: an image no larger has none.
bool LacksSPC7110DataROM(const MemoryMap &map)
{
    const uint8_t *h = map.ROM + CrvROMHeaderOffset(map);
    uint32_t key = (h[0x26] << 8) | h[0x25];
    return (key == 0xF53A || key == 0xF93A) && map.ImageSize <= 0x100000;
}

}  // namespace

// h points 0xFF00 past the base, so h[0xD5] is the byte at 0xFFD5. Reads reach 0xFFFF past offset
// (+512), which must lie inside map.ROM. The size terms use map.ImageSize as it stands when
// called.
int32_t CrvScoreHiROMHeader(const MemoryMap &map, bool skip_header, int32_t offset)
{
    const uint8_t *h = map.ROM + offset + (skip_header ? 512 : 0) + 0xFF00;
    int32_t score = 0;
    if (map.ImageSize > kFourMB && h[0xD7] == 0x0D)
        score += 3;
    if (h[0xD5] & 1)
        score += 2;
    if (h[0xD5] == 0x23)
        score -= 2;
    if (h[0xD4] == 0x20)
        score += 2;
    score += CommonScore(h);
    if (map.ImageSize > 0x300000)
        score += 4;
    // With ImageSize over 4 MB and h[0xD7] == 0x0D, the +3 above and this -1 net +2.
    if (h[0xD7] >= 0x0D)
        score -= 1;
    return score;
}

int32_t CrvScoreLoROMHeader(const MemoryMap &map, bool skip_header, int32_t offset)
{
    const uint8_t *h = map.ROM + offset + (skip_header ? 512 : 0) + 0x7F00;
    int32_t score = 0;
    if (!(h[0xD5] & 1))
        score += 3;
    if (h[0xD5] == 0x23)
        score += 2;
    score += CommonScore(h);
    if (map.ImageSize <= 0x1000000)
        score += 2;
    // The subtraction wraps in 32 bits before the mask. 0x0D gives 6 (penalty), 0x0C gives 5
    // (none), 0x00 gives 25 (penalty), 0x06 gives 31 (none).
    uint32_t shift = static_cast<uint32_t>(h[0xD7] - 7) & 31;
    if (shift >= 6 && shift <= 30)
        score -= 1;
    return score;
}

// `data` must hold units * 64 KB. If either allocation fails, the image is left unchanged and
// nothing is reported.
void CrvDeinterleaveBlocks(uint8_t *data, uint32_t units)
{
    if (units == 0)
        return;
    std::unique_ptr<uint8_t[]> tmp(new (std::nothrow) uint8_t[kBlock]);
    if (!tmp)
        return;
    // Output block 2k comes from input block n + k, output 2k + 1 from k;
    // each cycle of that permutation is walked once through `tmp`.
    uint32_t blocks = units * 2;
    // Trace for units = 2: source(0)=2, source(1)=0, source(2)=3, source(3)=1. Starting at 0, tmp
    // takes block 0, then out 0←2, 2←3, 3←1 and out 1←tmp, giving input order 2,0,3,1.
    auto source = [units](uint32_t out) { return (out & 1) ? out >> 1 : units + (out >> 1); };
    // The trailing () value-initialises every flag to false. Each block is marked as it is
    // written, so each is written once.
    std::unique_ptr<bool[]> done(new (std::nothrow) bool[blocks]());
    if (!done)
        return;
    for (uint32_t start = 0; start < blocks; start++) {
        if (done[start])
            continue;
        std::memcpy(tmp.get(), data + start * kBlock, kBlock);
        uint32_t out = start;
        for (;;) {
            done[out] = true;
            uint32_t from = source(out);
            if (from == start) {
                std::memcpy(data + out * kBlock, tmp.get(), kBlock);
                break;
            }
            std::memcpy(data + out * kBlock, data + from * kBlock, kBlock);
            out = from;
        }
    }
}

bool CrvPrepareROMImage(MemoryMap &map, int32_t signed_size)
{
    uint8_t *rom = map.ROM;
    // A negative size counts as 0, and anything over kMaxImageSize is clamped.
    uint32_t size = signed_size > 0 ? static_cast<uint32_t>(signed_size) : 0;
    if (size > kMaxImageSize)
        size = kMaxImageSize;
    CoreSettings.InfoTextColor = kWhite;
    // Zeroed before the header-skip scoring, so there the high-ROM size bonuses are off and the
    // low-ROM +2 is on.
    map.ImageSize = 0;
    map.LargeLayout = 0;

    // A copier header that the size rule missed: the header scores better
    // 512 bytes in, and the first 512 bytes are mostly zero.
    if (map.CopierHeaderCount == 0 && size > 512) {
        Scores plain = ScoreAt(map, false, 0), skipped = ScoreAt(map, true, 0);
        int zeros = 0;
        for (int i = 0; i < 512; i++)
            zeros += rom[i] == 0;
        int32_t score = skipped.best();
        // E.g. size 0x100200 has low 16 bits 0x200, so it gains 4.
        if ((size & 0xFFFF) == 0x200)
            score += 4;
        if (zeros < 480)
            score -= 4;
        if (score > plain.best()) {
            // The image moves down and the freed 512 bytes at its end are zeroed.
            // CopierHeaderCount is not changed here.
            std::memmove(rom, rom + 512, size - 512);
            std::memset(rom + size - 512, 0, 512);
            size -= 512;
            CrvPostMessage(MsgTypeInfo, 22, "Try 'force no-header' option if the game doesn't work");
        }
    }

    // Rounded up to 8 KB: 0x100200 becomes 0x102000, while 0x100000 stays as it is.
    map.ImageSize = (size + 0x1FFF) & ~0x1FFFu;
    if (map.ImageSize > kFourMB && !KeepsSmallLayout(rom))
        map.LargeLayout = 1;

    uint32_t header_base = 0;
    Scores scores;
    if (map.LargeLayout) {
        // Now scored with the real ImageSize. A tie picks the header at 4 MB (layout 2).
        Scores low = ScoreAt(map, false, 0), high = ScoreAt(map, false, kFourMB);
        if (high.best() >= low.best()) {
            map.LargeLayout = 2;
            header_base = kFourMB;
            scores = high;
        } else {
            map.LargeLayout = 3;
            scores = low;
        }
    } else {
        // Neither reset vector in $8000-$FFFF: the whole dump is taken as
        // interleaved before it is scored.
        if (!(rom[0x7FFD] & 0x80) && !(rom[0xFFFD] & 0x80) && !CoreSettings.SkipInterleaveCheck) {
            CoreSettings.InfoTextColor = kGreen;
            // size >> 16 floors, so a tail under 64 KB is not moved.
            CrvDeinterleaveBlocks(rom, size >> 16);
        }
        scores = ScoreAt(map, false, 0);
    }

    // Ties go to low ROM.
    bool low = scores.lo >= scores.hi;
    map.IsLowROM = low;
    map.IsHighROM = !low;
    // The map byte is read relative to header_base, so in layout 2 it comes from 4 MB on.
    uint8_t c = rom[header_base + (low ? 0x7FD5 : 0xFFD5)];
    bool interleaved = false, extended = false, swap = false;
    if ((c >> 4) == 2 || (c >> 4) == 3) {
        if (low && (c & 0x0F) == 1)
            interleaved = true;
        // The extended manner addresses a part beyond 4 MB; a smaller image
        // with this map byte is left as it is.
        if (low && (c & 0x0F) == 5 && map.ImageSize > kFourMB)
            interleaved = extended = swap = true;
        if (!low && ((c & 0x0F) == 0 || (c & 0x0F) == 3))
            interleaved = true;
    }

    if (IsNeverInterleavedTitle(rom)) {
        map.IsLowROM = 1;
        map.IsHighROM = 0;
        interleaved = swap = false;
    }

    if (interleaved && !CoreSettings.SkipInterleaveCheck) {
        CrvPostMessage(MsgTypeInfo, 5, "ROM image is in interleaved format - converting...");
        if (extended) {
            // E.g. a 6 MB ImageSize gives 0x200000 >> 16 = 32 units; the 4 MB part is always 64
            // units.
            uint32_t rest_units = (map.ImageSize - kFourMB) >> 16;
            CoreSettings.InfoTextColor = kGreen;
            if (map.LargeLayout == 2) {
                CrvDeinterleaveBlocks(rom, 64);
                CrvDeinterleaveBlocks(rom + kFourMB, rest_units);
            } else {
                CrvDeinterleaveBlocks(rom, rest_units);
                CrvDeinterleaveBlocks(rom + map.ImageSize - kFourMB, 64);
            }
            map.IsHighROM = 1;
            map.IsLowROM = 0;
        } else {
            // The type flags are exchanged before the check, so the re-score below must favour the
            // other type.
            uint8_t was_high = map.IsHighROM;
            map.IsHighROM = map.IsLowROM;
            map.IsLowROM = was_high;
            CoreSettings.InfoTextColor = kGreen;
            CrvDeinterleaveBlocks(rom, map.ImageSize >> 16);
        }
        Scores check = ScoreAt(map, false, 0);
        // The image has already been rearranged when this fails. Returning false with
        // SkipInterleaveCheck set asks the caller to read the file again.
        bool lied = map.IsHighROM ? (check.lo >= check.hi || check.hi < 0) : (check.hi > check.lo || check.lo < 0);
        if (lied) {
            CrvPostMessage(MsgTypeInfo, 4, "ROM lied about its type! Trying again.");
            CoreSettings.SkipInterleaveCheck = 1;
            return false;
        }
    }

    if ((swap || map.LargeLayout == 3) && map.ImageSize > kFourMB) {
        // The last 4 MB go to the front, the smaller first part behind them.
        uint32_t small = map.ImageSize - kFourMB;
        // E.g. a 6 MB image: small = 2 MB goes to tmp, the last 4 MB moves to the front and tmp
        // follows. If allocation fails, the swap is silently skipped.
        std::unique_ptr<uint8_t[]> tmp(new (std::nothrow) uint8_t[small]);
        if (tmp) {
            CrvPostMessage(MsgTypeInfo, 5, "Fixing swapped ExHiROM...");
            std::memcpy(tmp.get(), rom, small);
            std::memmove(rom, rom + small, kFourMB);
            std::memcpy(rom + kFourMB, tmp.get(), small);
        }
    }

    // Checked only after all reordering, so the header is read at its final place.
    if (LacksSPC7110DataROM(map)) {
        CrvPostMessage(MsgTypeError, 1, "This SPC7110 cartridge image is too small: its data ROM starts at 1 MB.");
        return false;
    }
    return true;
}
