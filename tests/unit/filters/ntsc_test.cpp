// NTSC filter: the kernel table's invariants in all four modes, flat colours
// through the blits, the blits' sliding chunk loop against the plain sum of
// every input pixel's contributions, line phases, line lengths and scanlines.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "filter_state.h"
#include "ntsc.h"

namespace {

constexpr uint32_t sentinelWord = 0xDEADBEEF;
constexpr uint16_t sentinelPixel = 0xBEEF;
constexpr int outWidth = 602;

struct Mode {
    const char *name;
    const NTSCSetup *preset;
    int blendPhases;
};
const Mode modes[] = {
    {"composite", &ntscCompositePreset, 1},
    {"RF", &ntscCompositePreset, 0},
    {"S-Video", &ntscSVideoPreset, 1},
    {"RGB", &ntscRgbPreset, 1},
};

using Table = std::vector<uint32_t>;

Table buildTable(NTSCSetup setup)
{
    Table table(ntscTableBytes / 4, sentinelWord);
    buildNtscTable(table.data(), &setup);
    return table;
}

NTSCSetup modeSetup(const Mode &mode)
{
    NTSCSetup setup = *mode.preset;
    setup.blendPhases = mode.blendPhases;
    return setup;
}

class NtscTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        tables = new std::vector<Table>;
        for (const Mode &mode : modes)
            tables->push_back(buildTable(modeSetup(mode)));
    }
    static void TearDownTestSuite()
    {
        delete tables;
        tables = nullptr;
    }
    static const Table &table(int mode) { return (*tables)[mode]; }
    static std::vector<Table> *tables;
};
std::vector<Table> *NtscTest::tables = nullptr;

using Blit = void (*)(const uint32_t *, const uint16_t *, int, int, int, int, uint16_t *, int);

// Blits `lines` (each `width` pixels, stored 3 pixels apart from the next
// line's start so the pitch matters) into a sentinel-filled output with two
// spare pixels per row and one spare row.
struct BlitResult {
    int pitch = outWidth + 2;
    int rows = 0;
    std::vector<uint16_t> pixels;
    uint16_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * pitch + x]; }
};

BlitResult blit(Blit fn, const Table &table, const std::vector<std::vector<uint16_t>> &lines, int width, int phase,
                int outLinesPerLine)
{
    const int stride = width + 3;
    std::vector<uint16_t> src(static_cast<size_t>(stride) * std::max<size_t>(lines.size(), 1), 0);
    for (size_t r = 0; r < lines.size(); r++)
        std::copy(lines[r].begin(), lines[r].end(), src.begin() + static_cast<long>(r * stride));
    BlitResult out;
    out.rows = static_cast<int>(lines.size()) * outLinesPerLine + 1;
    out.pixels.assign(static_cast<size_t>(out.pitch) * out.rows, sentinelPixel);
    fn(table.data(), src.data(), stride, phase, width, static_cast<int>(lines.size()), out.pixels.data(),
       out.pitch * 2);
    return out;
}

// --- The table

TEST_F(NtscTest, EverySixWordGroupOfAnEntrySumsToOneTarget)
{
    for (int m = 0; m < 4; m++) {
        const Table &t = table(m);
        for (int e = 0; e < ntscTableEntries; e++) {
            const uint32_t *w = t.data() + ntscEntryWords * e;
            ASSERT_EQ(w[126], sentinelWord) << modes[m].name << " entry " << e;
            ASSERT_EQ(w[127], sentinelWord) << modes[m].name << " entry " << e;
            uint32_t target = 0;
            for (int phase = 0; phase < 3; phase++) {
                const uint32_t *pw = w + 42 * phase;
                for (int i = 0; i < 7; i++) {
                    const uint32_t sum =
                        pw[i] + pw[i + 7] + pw[i + 19] + pw[i + 31] + pw[(i + 12) % 14 + 14] + pw[(i + 10) % 14 + 28];
                    if (phase == 0 && i == 0)
                        target = sum;
                    ASSERT_EQ(sum, target) << modes[m].name << " entry " << e << " phase " << phase << " group " << i;
                }
            }
            if (e == 0) {
                EXPECT_EQ(target, 0x20080200u) << modes[m].name << ": black";
            }
        }
    }
}

TEST_F(NtscTest, NullSetupIsTheCompositePreset)
{
    Table t(ntscTableBytes / 4, sentinelWord);
    buildNtscTable(t.data(), nullptr);
    EXPECT_TRUE(t == table(0));
}

TEST_F(NtscTest, PhaseBlendingFollowsTheFlagOrTheAbsenceOfCrossTalk)
{
    // Composite and RF differ only in blending.
    EXPECT_FALSE(table(0) == table(1));
    // With no cross-talk at all the phases are blended even when not asked.
    NTSCSetup svideo = ntscSVideoPreset;
    svideo.blendPhases = 0;
    EXPECT_TRUE(buildTable(svideo) == table(2));
}

// --- Blits

std::vector<uint16_t> flatLine(int width, uint16_t colour) { return std::vector<uint16_t>(width, colour); }

// Inside a line of one colour every mode and phase gives the colour's flat
// value; colours that differ only in the dropped low bits share it.
TEST_F(NtscTest, FlatColoursInsideALine)
{
    struct Case {
        uint16_t colour, flat;
    };
    const Case cases[] = {{0xFFFF, 0xF7FE}, {0xF7DE, 0xF7FE}, {0x8410, 0x7BCF}, {0xF800, 0xF000},
                          {0x07E0, 0x07E0}, {0x001F, 0x001E}, {0x0000, 0x0000}};
    for (int m = 0; m < 4; m++) {
        for (const Case &cs : cases) {
            for (int phase = 0; phase < 3; phase++) {
                const BlitResult low = blit(ntscBlitLowRes, table(m), {flatLine(256, cs.colour)}, 256, phase, 1);
                const BlitResult high = blit(ntscBlitHighRes, table(m), {flatLine(512, cs.colour)}, 512, phase, 1);
                for (int x = 16; x < outWidth - 16; x++) {
                    ASSERT_EQ(low.at(x, 0), cs.flat) << modes[m].name << " " << std::hex << cs.colour << " x " << x;
                    ASSERT_EQ(high.at(x, 0), cs.flat) << modes[m].name << " " << std::hex << cs.colour << " x " << x;
                }
            }
        }
    }
}

TEST_F(NtscTest, AlternatingHighResolutionLineAveragesItsStreams)
{
    std::vector<uint16_t> line(512);
    for (int i = 0; i < 512; i++)
        line[i] = i % 2 ? 0xFFFF : 0x0000;
    for (int m = 0; m < 4; m++) {
        const BlitResult out = blit(ntscBlitHighRes, table(m), {line}, 512, 0, 1);
        for (int x = 16; x < outWidth - 16; x++)
            ASSERT_EQ(out.at(x, 0), 0x7C0F) << modes[m].name << " x " << x;
    }
}

// Every output pixel, from the rule that input pixel j adds word 14s + k of
// its entry to output pixel P + k, with pixels beyond the line black. The
// blits compute the same sums in a sliding window.
uint16_t convertSum(uint32_t o, int shift)
{
    const uint32_t sub = (o >> (9 - shift)) & 0x300C03u;
    uint32_t c = 0x20280A02u - sub;
    o |= c;
    c -= sub;
    o &= c;
    return ((o >> (13 - shift)) & 0xF800) | ((o >> (8 - shift)) & 0x7E0) | ((o >> (4 - shift)) & 0x1F);
}

std::vector<uint16_t> referenceLine(const Table &t, const std::vector<uint16_t> &line, int phase, bool highRes)
{
    const int width = static_cast<int>(line.size());
    const int chunks = highRes ? (width >= 8 ? (width - 2) / 6 : 0) : (width >= 4 ? (width - 1) / 3 : 0);
    const int length = 7 * (chunks + 1);
    const int lastPixel = highRes ? 6 * chunks + 1 : 3 * chunks;
    std::vector<uint32_t> sums(length, 0);
    std::vector<int> terms(length, 0);
    const int streams = highRes ? 2 : 1;
    for (int stream = 0; stream < streams; stream++) {
        for (int m = -6; m <= lastPixel + 6; m++) {
            const int j = highRes ? 2 * m + stream : m;  // the input pixel
            const int s = ((m + 2) % 3 + 3) % 3;
            const int start = 7 * ((m + 2 + 30) / 3 - 10) - 7 + 2 * s + stream;  // floor division
            const int entry = (j >= 0 && j <= lastPixel) ? ntscEntryOf(line[j]) : 0;
            for (int k = 0; k < 14; k++) {
                const int x = start + k;
                if (x < 0 || x >= length)
                    continue;
                sums[x] += t[ntscEntryWords * entry + 42 * phase + 14 * s + k];
                terms[x]++;
            }
        }
    }
    std::vector<uint16_t> out(length);
    for (int x = 0; x < length; x++) {
        EXPECT_EQ(terms[x], 6 * streams) << "reference at " << x;
        out[x] = convertSum(sums[x], highRes ? 0 : 1);
    }
    return out;
}

std::vector<uint16_t> randomLine(int width, std::mt19937 &rng)
{
    std::vector<uint16_t> line(width);
    for (uint16_t &px : line)
        px = static_cast<uint16_t>(rng());
    return line;
}

TEST_F(NtscTest, BlitsMatchThePerPixelContributions)
{
    std::mt19937 rng(55);
    struct Case {
        Blit fn;
        bool highRes;
        int width;
    };
    const Case cases[] = {{ntscBlitLowRes, false, 256},
                          {ntscBlitLowRes, false, 11},
                          {ntscBlitHighRes, true, 512},
                          {ntscBlitHighRes, true, 21}};
    for (const Case &cs : cases) {
        for (int m : {1, 2}) {
            for (int phase = 0; phase < 3; phase++) {
                const std::vector<uint16_t> line = randomLine(cs.width, rng);
                const std::vector<uint16_t> expected = referenceLine(table(m), line, phase, cs.highRes);
                const BlitResult out = blit(cs.fn, table(m), {line}, cs.width, phase, 1);
                for (size_t x = 0; x < expected.size(); x++)
                    ASSERT_EQ(out.at(static_cast<int>(x), 0), expected[x])
                        << "width " << cs.width << " phase " << phase << " x " << x;
                for (int x = static_cast<int>(expected.size()); x < out.pitch; x++)
                    ASSERT_EQ(out.at(x, 0), sentinelPixel) << "width " << cs.width << " wrote past its line at " << x;
            }
        }
    }
}

// Line r of a frame uses phase burstPhase + r (mod 3), with and without
// scanlines; the scanline variants write 602 zeros below every line and each
// line holds exactly 602 pixels.
TEST_F(NtscTest, FramesAdvanceThePhasePerLine)
{
    std::mt19937 rng(7);
    struct Case {
        Blit plain, scanlines;
        int width;
    };
    const Case cases[] = {{ntscBlitLowRes, ntscBlitLowResScanlines, 256},
                          {ntscBlitHighRes, ntscBlitHighResScanlines, 512}};
    for (const Case &cs : cases) {
        std::vector<std::vector<uint16_t>> lines;
        for (int r = 0; r < 5; r++)
            lines.push_back(randomLine(cs.width, rng));
        for (int burst = 0; burst < 3; burst++) {
            const BlitResult plain = blit(cs.plain, table(1), lines, cs.width, burst, 1);
            const BlitResult withScanlines = blit(cs.scanlines, table(1), lines, cs.width, burst, 2);
            for (int r = 0; r < 5; r++) {
                const BlitResult single = blit(cs.plain, table(1), {lines[r]}, cs.width, (burst + r) % 3, 1);
                for (int x = 0; x < plain.pitch; x++) {
                    ASSERT_EQ(plain.at(x, r), single.at(x, 0)) << "line " << r << " x " << x;
                    ASSERT_EQ(withScanlines.at(x, 2 * r), single.at(x, 0)) << "line " << r << " x " << x;
                    ASSERT_EQ(withScanlines.at(x, 2 * r + 1), x < outWidth ? 0 : sentinelPixel)
                        << "scanline " << r << " x " << x;
                }
            }
            for (int x = 0; x < plain.pitch; x++) {
                ASSERT_EQ(plain.at(x, 5), sentinelPixel);
                ASSERT_EQ(withScanlines.at(x, 10), sentinelPixel);
            }
        }
    }
}

TEST_F(NtscTest, EmptyFrameWritesNothing)
{
    for (Blit fn : {ntscBlitLowRes, ntscBlitLowResScanlines, ntscBlitHighRes, ntscBlitHighResScanlines}) {
        std::vector<uint16_t> out(outWidth * 2, sentinelPixel);
        fn(table(0).data(), nullptr, 256, 0, 256, 0, out.data(), outWidth * 2);
        EXPECT_EQ(out, std::vector<uint16_t>(outWidth * 2, sentinelPixel));
    }
}

// The dispatch's NTSC rows give what the mode's own table and blit give: the
// preset and phase blending of each mode, the blit by width and scanline
// flag, the source pitch in pixels, and one burst phase per frame (0, 1, 2,
// 0 ...) that runs on across mode changes and other filters. The last step
// shows that going from RF to composite rebuilds the table.
TEST_F(NtscTest, DispatchRunsTheModesBlitAtTheFramesPhase)
{
    constexpr int rowPixels = 512, height = 6;
    std::mt19937 rng(18);
    std::vector<uint16_t> frame(rowPixels * height);
    for (uint16_t &px : frame)
        px = static_cast<uint16_t>(rng());
    const struct {
        int index;
        bool scanlines;
        int width;
    } steps[] = {{18, false, 256}, {18, true, 256}, {19, false, 512}, {19, true, 512},  {2, false, 256},
                 {20, false, 256}, {21, true, 512}, {21, false, 256}, {19, false, 256}, {18, false, 256}};
    FilterState state;
    int phase = 0;
    for (const auto &step : steps) {
        const uint16_t *pixels = nullptr;
        int w = 0, h = 0, pitch = 0;
        ASSERT_TRUE(state.apply(step.index, step.scanlines, frame.data(), rowPixels * 2, step.width, height, &pixels,
                                &w, &h, &pitch));
        if (step.index < 18)
            continue;
        SCOPED_TRACE(testing::Message() << "index " << step.index << " width " << step.width << " phase " << phase);
        ASSERT_EQ(w, outWidth);
        ASSERT_EQ(h, step.scanlines ? 2 * height : height);
        ASSERT_EQ(pitch, outWidth * 2);
        const Blit blit = step.width <= 256 ? (step.scanlines ? ntscBlitLowResScanlines : ntscBlitLowRes)
                                            : (step.scanlines ? ntscBlitHighResScanlines : ntscBlitHighRes);
        std::vector<uint16_t> expected(static_cast<size_t>(outWidth) * h);
        blit(table(step.index - 18).data(), frame.data(), rowPixels, phase, step.width, height, expected.data(),
             outWidth * 2);
        EXPECT_EQ(std::vector<uint16_t>(pixels, pixels + expected.size()), expected);
        phase = (phase + 1) % 3;
    }
}

}  // namespace
