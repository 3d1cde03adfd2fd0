/*
 * Scales RGB565 frames by 2, 3 or 4 with the HQ rules. A lazily built table packs the Y, U and V
 * of every 16-bit code, and yuvDiffer turns the eight neighbours of each source pixel into an
 * 8-bit pattern. At compile time the rule strings of hq_rule_tables.h are parsed and mapped
 * through views onto every output pixel of a block, then stored per scale and pattern. Each
 * pattern gets its own instantiated block writer. scaleFrame slides a clamped 3 x 3 window along
 * every row and calls the writer that the pattern picks.
 */
#include "hq_scalers.h"

#include <array>
#include <cstring>
#include <mutex>
#include <string_view>
#include <utility>

#include "hq_rule_tables.h"

namespace {

// ---------------------------------------------------------------------------
// Colour comparison

uint32_t hqYuvTable[65536];
// Guards the single fill of hqYuvTable; std::call_once makes concurrent first callers wait for one
// build.
std::once_flag hqYuvTableBuilt;

void buildYuvTable()
{
    for (int c = 0; c < 65536; c++) {
        // Each 5- or 6-bit channel is widened to 8 bits by repeating its top bits, so 31 becomes
        // 255 and 0 stays 0.
        const int r = ((c >> 8) & 0xF8) | (c >> 13);
        const int g6 = (c >> 5) & 0x3F;
        const int g = (g6 << 2) | (g6 >> 4);
        const int b = ((c & 0x1F) << 3) | ((c & 0x1F) >> 2);
        // The factors are the single-precision neighbours of 127/384 and
        // 15/14; the exact fractions put 1,753 codes on other values.
        const double y = (r + g + b) * 0.3307291567325592;
        // Every component fits a byte: Y reaches about 253 for white, U lies about 68..205 and V
        // about 80..239. Any grey has U 137 and V 160, so white packs as (253, 137, 160).
        const double u = ((b - r) * 0.25 + 128) * 1.0714285373687744;
        const double v = ((2 * g - r - b) * 0.125 + 128) * 1.25;
        hqYuvTable[c] = (static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(u) << 8) | static_cast<uint32_t>(v);
    }
}

// Returns the table, building it on the first call from any thread; readers go through here so
// they never see the unfilled array.
const uint32_t *yuvTable()
{
    std::call_once(hqYuvTableBuilt, buildYuvTable);
    return hqYuvTable;
}

// Branch-free: on a busy picture the outcome is unpredictable. (x + t) taken
// unsigned exceeds 2t exactly when |x| > t.
inline bool yuvDiffer(uint32_t a, uint32_t b)
{
    // The thresholds are |dY| > 48, |dU| > 7 and |dV| > 6, and bitwise | keeps all three tests
    // unconditional. For example, dy = -49 wraps to 4294967295 > 96 and counts as a difference,
    // while dy = 48 gives 96 and does not.
    const int dy = static_cast<int>(a >> 16) - static_cast<int>(b >> 16);
    const int du = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
    const int dv = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
    return (static_cast<unsigned>(dy + 48) > 96u) | (static_cast<unsigned>(du + 7) > 14u) |
           (static_cast<unsigned>(dv + 6) > 12u);
}

// Equal codes have equal entries, so they never differ.
inline bool coloursDiffer(uint16_t a, uint16_t b, const uint32_t *yuv) { return yuvDiffer(yuv[a], yuv[b]); }

// ---------------------------------------------------------------------------
// Rules, resolved at compile time from the tables in hq_rule_tables.h.
// Window positions are 1..9 in reading order; 5 is the source pixel.

struct Blend {
    // count 1 copies pixel[0]. Otherwise there are count weights whose sum is 1 << shift, so the
    // division is a shift. Unused pixel slots stay 0.
    int count = 0;
    int weight[3] = {};
    int pixel[3] = {};
    int shift = 0;
};

// One output pixel's rule: when the colours at window positions testA and testB differ, differ is
// used, otherwise same.
struct Rule {
    int testA = 0;  // 0: no secondary test, `same` always applies
    int testB = 0;
    Blend differ{};
    Blend same{};
};

// An unreadable table entry stops the build: this is only ever evaluated at
// compile time, where the throw makes the expression non-constant.
constexpr void require(bool ok)
{
    if (!ok)
        throw "malformed HQ rule table entry";
}

constexpr void skipSpaces(std::string_view s, size_t &i)
{
    while (i < s.size() && s[i] == ' ')
        i++;
}

constexpr int parseNumber(std::string_view s, size_t &i)
{
    require(i < s.size() && s[i] >= '0' && s[i] <= '9');
    int value = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        value = value * 10 + (s[i++] - '0');
    return value;
}

constexpr int parsePixel(std::string_view s, size_t &i)
{
    skipSpaces(s, i);
    require(i < s.size() && s[i] == 'w');
    i++;
    const int pixel = parseNumber(s, i);
    require(pixel >= 1 && pixel <= 9);
    return pixel;
}

constexpr Blend parseBlend(std::string_view s)
{
    Blend blend;
    size_t i = 0;
    skipSpaces(s, i);
    require(i < s.size());
    // A lone pixel name is a copy: weight 1, count 1, shift 0.
    if (s[i] == 'w') {
        blend.count = 1;
        blend.weight[0] = 1;
        blend.pixel[0] = parsePixel(s, i);
    } else {
        int sum = 0;
        for (;;) {
            require(blend.count < 3);
            blend.weight[blend.count] = parseNumber(s, i);
            sum += blend.weight[blend.count++];
            if (i < s.size() && s[i] == ':') {
                i++;
                continue;
            }
            break;
        }
        skipSpaces(s, i);
        require(i < s.size() && s[i] == '(');
        i++;
        for (int n = 0; n < blend.count; n++) {
            if (n > 0) {
                skipSpaces(s, i);
                require(i < s.size() && s[i] == ',');
                i++;
            }
            blend.pixel[n] = parsePixel(s, i);
        }
        skipSpaces(s, i);
        require(i < s.size() && s[i] == ')');
        i++;
        // shift grows to the smallest power of two not below the sum, and the check rejects sums
        // that are not powers of two. For example, 2:7:7 gives 16 and shift 4, while 3:2 would
        // stop the build; count > 1 rejects a single weighted pixel.
        while ((1 << blend.shift) < sum)
            blend.shift++;
        require((1 << blend.shift) == sum && blend.count > 1);
    }
    skipSpaces(s, i);
    // Trailing text makes the entry malformed, so a typo cannot be silently ignored.
    require(i == s.size());
    return blend;
}

constexpr Rule parseRule(std::string_view test, std::string_view text)
{
    Rule rule;
    const size_t slash = text.find('/');
    // Without '/', both branches hold the same blend and testA stays 0, so applyRule skips the
    // comparison.
    if (slash == std::string_view::npos) {
        rule.same = parseBlend(text);
        rule.differ = rule.same;
        return rule;
    }
    size_t i = 0;
    // A rule with '/' needs a two-pixel test; an empty test string fails here and stops the build.
    rule.testA = parsePixel(test, i);
    skipSpaces(test, i);
    require(i < test.size() && test[i] == ',');
    i++;
    rule.testB = parsePixel(test, i);
    rule.differ = parseBlend(text.substr(0, slash));
    rule.same = parseBlend(text.substr(slash + 1));
    return rule;
}

// A view names, for each window position a rule refers to, the real window
// position it reads.
using View = std::array<int, 10>;
// viewSame keeps a rule as written; the others mirror it left-right, top-bottom or both, transpose
// it, or turn it a quarter turn. Entry 0 maps to 0, so unused pixel slots and an absent test stay
// unused.
constexpr View viewSame{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
constexpr View viewLeftRight{0, 3, 2, 1, 6, 5, 4, 9, 8, 7};
constexpr View viewTopBottom{0, 7, 8, 9, 4, 5, 6, 1, 2, 3};
constexpr View viewBoth{0, 9, 8, 7, 6, 5, 4, 3, 2, 1};
constexpr View viewTransposed{0, 1, 4, 7, 2, 5, 8, 3, 6, 9};
constexpr View viewTurned{0, 3, 6, 9, 2, 5, 8, 1, 4, 7};

// Pattern bit of each window position (w5 has none).
constexpr int patternBit[10] = {-1, 0, 1, 2, 3, -1, 4, 5, 6, 7};

constexpr int bitOf(int pattern, int position) { return (pattern >> patternBit[position]) & 1; }

constexpr int viewPattern(int pattern, const View &view)
{
    // Rebuilds the pattern as the rule sees it: bit k of the result is the real bit of view[k].
    // Under viewLeftRight, a pattern with only w3 set (4) becomes 1 (w1 set), so the top-right
    // pixel can use the top-left rules.
    int mapped = 0;
    for (int k = 1; k <= 9; k++)
        if (k != 5 && bitOf(pattern, view[k]))
            mapped |= 1 << patternBit[k];
    return mapped;
}

constexpr Rule viewRule(Rule rule, const View &view)
{
    // Renames every position through the view; zero entries stay zero because view[0] is 0.
    rule.testA = view[rule.testA];
    rule.testB = view[rule.testB];
    for (int n = 0; n < 3; n++) {
        rule.differ.pixel[n] = view[rule.differ.pixel[n]];
        rule.same.pixel[n] = view[rule.same.pixel[n]];
    }
    return rule;
}

constexpr const hq::CornerClassRules &cornerRules(int pattern)
{
    // Row and column bits follow cornerClassGrid's layout; pattern 0 gives row 0, column 0 and
    // class 'A'.
    const int row = (bitOf(pattern, 3) << 4) | (bitOf(pattern, 6) << 3) | (bitOf(pattern, 7) << 2) |
                    (bitOf(pattern, 8) << 1) | bitOf(pattern, 9);
    const int column = (bitOf(pattern, 1) << 2) | (bitOf(pattern, 2) << 1) | bitOf(pattern, 4);
    const char name = hq::cornerClassGrid[row][column];
    for (const hq::CornerClassRules &rules : hq::cornerClassRules)
        if (rules.name == name)
            return rules;
    // Reached only when the grid names a letter with no rules entry, which stops compile-time
    // evaluation.
    require(false);
    return hq::cornerClassRules[0];
}

constexpr const hq::EdgeRule &edgeRule(int pattern)
{
    char name = 'P';
    // A w2 that matches w5 always takes rule P; the grid decides only when w2 differs.
    if (bitOf(pattern, 2)) {
        const int row = (bitOf(pattern, 1) << 4) | (bitOf(pattern, 3) << 3) | (bitOf(pattern, 7) << 2) |
                        (bitOf(pattern, 8) << 1) | bitOf(pattern, 9);
        const int column = (bitOf(pattern, 4) << 1) | bitOf(pattern, 6);
        name = hq::edgeGrid[row][column];
    }
    for (const hq::EdgeRule &rule : hq::edgeRules)
        if (rule.name == name)
            return rule;
    require(false);
    return hq::edgeRules[0];
}

enum class Slot { hq2x, hq3xCorner, hq3xEdge, hq3xCentre, hq4x00, hq4x01, hq4x10, hq4x11 };

struct Placement {
    Slot slot;
    View view;
};

// Which rule, seen through which view, serves output pixel (row, column) of
// a block.
constexpr Placement placement(int scale, int row, int column)
{
    constexpr View quadrantViews[2][2] = {{viewSame, viewLeftRight}, {viewTopBottom, viewBoth}};
    if (scale == 2)
        return {Slot::hq2x, quadrantViews[row][column]};
    if (scale == 3) {
        // HQ3x corners have row and column both in {0, 2}, and row / 2, column / 2 pick the
        // quadrant view.
        if (row != 1 && column != 1)
            return {Slot::hq3xCorner, quadrantViews[row / 2][column / 2]};
        if (row == 1 && column == 1)
            return {Slot::hq3xCentre, viewSame};
        if (row == 0)
            return {Slot::hq3xEdge, viewSame};
        if (row == 2)
            return {Slot::hq3xEdge, viewTopBottom};
        // The left and right middle pixels reuse the top-edge rule through views that map w2 onto
        // w4 and w6 respectively.
        return {Slot::hq3xEdge, column == 0 ? viewTransposed : viewTurned};
    }
    // HQ4x folds each pixel into the top-left quadrant. For example, (3, 2) is bottom and right,
    // becomes local (0, 1), and uses hq4x01 through viewBoth.
    const int bottom = row >= 2, right = column >= 2;
    const int localRow = bottom ? 3 - row : row, localColumn = right ? 3 - column : column;
    constexpr Slot slots[2][2] = {{Slot::hq4x00, Slot::hq4x01}, {Slot::hq4x10, Slot::hq4x11}};
    return {slots[localRow][localColumn], quadrantViews[bottom][right]};
}

constexpr Rule resolveRule(int scale, int row, int column, int pattern)
{
    const Placement place = placement(scale, row, column);
    const int seen = viewPattern(pattern, place.view);
    // The HQ3x centre copies w5 whatever the pattern.
    if (place.slot == Slot::hq3xCentre)
        return parseRule("", "w5");
    if (place.slot == Slot::hq3xEdge) {
        const hq::EdgeRule &edge = edgeRule(seen);
        return viewRule(parseRule(edge.test, edge.rule), place.view);
    }
    const hq::CornerClassRules &rules = cornerRules(seen);
    // The *W7 field is taken when w3, as seen through the view, matches w5 and the class supplies
    // one; otherwise the main field applies.
    const bool w7Variant = !bitOf(seen, 3);
    const char *text = nullptr;
    switch (place.slot) {
    case Slot::hq2x: text = rules.hq2x; break;
    case Slot::hq3xCorner: text = rules.hq3x; break;
    case Slot::hq4x00: text = rules.hq4x00; break;
    case Slot::hq4x01: text = w7Variant && rules.hq4x01W7 ? rules.hq4x01W7 : rules.hq4x01; break;
    case Slot::hq4x10: text = w7Variant && rules.hq4x10W7 ? rules.hq4x10W7 : rules.hq4x10; break;
    default: text = rules.hq4x11; break;
    }
    return viewRule(parseRule(rules.test, text), place.view);
}

template <int Scale>
constexpr std::array<Rule, 256 * Scale * Scale> buildRules()
{
    // A rule's index is pattern * Scale * Scale + row * Scale + column, the order writeBlock reads
    // them in. That gives 1,024, 2,304 and 4,096 rules for scales 2, 3 and 4.
    std::array<Rule, 256 * Scale * Scale> rules{};
    for (int pattern = 0; pattern < 256; pattern++)
        for (int i = 0; i < Scale * Scale; i++)
            rules[pattern * Scale * Scale + i] = resolveRule(Scale, i / Scale, i % Scale, pattern);
    return rules;
}

// Evaluated once per scale at compile time, so a require failure anywhere in the tables breaks the
// build rather than a run.
template <int Scale>
inline constexpr std::array<Rule, 256 * Scale * Scale> blockRules = buildRules<Scale>();

// ---------------------------------------------------------------------------
// Block writers: one per scale and pattern, every rule inlined.

// Red and blue are summed together in one word, green on its own; each
// channel is truncated by the shift and the masks.
template <Blend B>
inline uint16_t mix(const uint16_t *w)
{
    if constexpr (B.count == 1) {
        return w[B.pixel[0]];
    } else {
        // Weights sum to at most 16, so red stays within 32 bits and blue's sum stays below red's
        // field. After the shift, red's fractional bits fall into the green gap and are masked
        // off. For example, 3:1 of 0xF800 and 0 gives 0x2E800 >> 2 = 0xBA00, masked to 0xB800: red
        // 23, which is 93 / 4 truncated.
        uint32_t rb = B.weight[0] * (w[B.pixel[0]] & 0xF81Fu) + B.weight[1] * (w[B.pixel[1]] & 0xF81Fu);
        uint32_t g = B.weight[0] * (w[B.pixel[0]] & 0x07E0u) + B.weight[1] * (w[B.pixel[1]] & 0x07E0u);
        if constexpr (B.count == 3) {
            rb += B.weight[2] * (w[B.pixel[2]] & 0xF81Fu);
            g += B.weight[2] * (w[B.pixel[2]] & 0x07E0u);
        }
        return static_cast<uint16_t>(((rb >> B.shift) & 0xF81Fu) | ((g >> B.shift) & 0x07E0u));
    }
}

template <Rule R>
inline uint16_t applyRule(const uint16_t *w, const uint32_t *yuv)
{
    // Rules without a test compile to one blend; the others compare the test pair through the
    // Y/U/V table at run time.
    if constexpr (R.testA == 0)
        return mix<R.same>(w);
    else
        return coloursDiffer(w[R.testA], w[R.testB], yuv) ? mix<R.differ>(w) : mix<R.same>(w);
}

using BlockWriter = void (*)(const uint16_t *w, const uint32_t *yuv, uint16_t *out, int outPitch);

template <int Scale, int Pattern>
void writeBlock(const uint16_t *w, const uint32_t *yuv, uint16_t *out, int outPitch)
{
    [&]<int... I>(std::integer_sequence<int, I...>)
    {
        ((out[(I / Scale) * outPitch + I % Scale] = applyRule<blockRules<Scale>[Pattern * Scale * Scale + I]>(w, yuv)),
         ...);
    }
    (std::make_integer_sequence<int, Scale * Scale>{});
}

template <int Scale>
constexpr std::array<BlockWriter, 256> makeWriters()
{
    // Instantiates 256 writers per scale, indexed by pattern.
    return []<int... P>(std::integer_sequence<int, P...>)
    {
        return std::array<BlockWriter, 256>{&writeBlock<Scale, P>...};
    }
    (std::make_integer_sequence<int, 256>{});
}

template <int Scale>
void fillBlock(uint16_t *out, int outPitch, uint16_t colour)
{
    if constexpr (Scale == 4) {
        // Replicates the colour into four 16-bit lanes so each HQ4x row is one 8-byte copy; memcpy
        // needs no alignment of out.
        const uint64_t four = colour * 0x0001000100010001ull;
        for (int r = 0; r < 4; r++)
            std::memcpy(out + r * outPitch, &four, 8);
    } else {
        for (int r = 0; r < Scale; r++)
            for (int c = 0; c < Scale; c++)
                out[r * outPitch + c] = colour;
    }
}

template <int Scale>
void scaleFrame(const uint16_t *src, int srcPitch, uint16_t *dst, int dstPitch, int width, int height)
{
    static constexpr std::array<BlockWriter, 256> writers = makeWriters<Scale>();
    const uint32_t *yuv = yuvTable();
    if (width < 1 || height < 1)
        return;
    // Pitches are in bytes, and outPitch counts uint16_t pixels; each source row owns Scale output
    // rows.
    const int outPitch = dstPitch / 2;
    auto sourceRow = [&](int y) {
        return reinterpret_cast<const uint16_t *>(reinterpret_cast<const char *>(src) +
                                                  static_cast<long>(y) * srcPitch);
    };
    for (int y = 0; y < height; y++) {
        // The top and bottom rows reuse themselves as their missing neighbours, so the edges
        // clamp.
        const uint16_t *up = sourceRow(y > 0 ? y - 1 : y);
        const uint16_t *row = sourceRow(y);
        const uint16_t *down = sourceRow(y < height - 1 ? y + 1 : y);
        uint16_t *out =
            reinterpret_cast<uint16_t *>(reinterpret_cast<char *>(dst) + static_cast<long>(y) * Scale * dstPitch);
        // The window and its Y/U/V slide along the row; [0] is unused so
        // that [k] is window pixel k.
        uint16_t w[10] = {0, up[0], up[0], 0, row[0], row[0], 0, down[0], down[0], 0};
        // As for w, the left column starts as a copy of pixel 0, which clamps the left border.
        uint32_t c[10] = {0, yuv[up[0]], yuv[up[0]], 0, yuv[row[0]], yuv[row[0]], 0, yuv[down[0]], yuv[down[0]], 0};
        for (int x = 0; x < width; x++) {
            // The last column reads itself as its right neighbour.
            const int right = x < width - 1 ? x + 1 : x;
            w[3] = up[right];
            w[6] = row[right];
            w[9] = down[right];
            c[3] = yuv[w[3]];
            c[6] = yuv[w[6]];
            c[9] = yuv[w[9]];
            const uint16_t centre = w[5];
            uint16_t *block = out + static_cast<long>(x) * Scale;
            // When all eight neighbours hold exactly the centre's code, every blend of equal codes
            // returns that code, so filling the block gives the same result.
            const unsigned others = (w[1] ^ centre) | (w[2] ^ centre) | (w[3] ^ centre) | (w[4] ^ centre) |
                                    (w[6] ^ centre) | (w[7] ^ centre) | (w[8] ^ centre) | (w[9] ^ centre);
            if (others == 0) {
                fillBlock<Scale>(block, outPitch, centre);
            } else {
                const uint32_t m = c[5];
                // Bit order matches patternBit, from w1 at bit 0 to w9 at bit 7; << binds tighter
                // than |.
                const int pattern = yuvDiffer(m, c[1]) | yuvDiffer(m, c[2]) << 1 | yuvDiffer(m, c[3]) << 2 |
                                    yuvDiffer(m, c[4]) << 3 | yuvDiffer(m, c[6]) << 4 | yuvDiffer(m, c[7]) << 5 |
                                    yuvDiffer(m, c[8]) << 6 | yuvDiffer(m, c[9]) << 7;
                writers[pattern](w, yuv, block, outPitch);
            }
            // Shifts the window left one column, keeping the cached Y/U/V of the two columns
            // already read.
            w[1] = w[2], w[2] = w[3], c[1] = c[2], c[2] = c[3];
            w[4] = w[5], w[5] = w[6], c[4] = c[5], c[5] = c[6];
            w[7] = w[8], w[8] = w[9], c[7] = c[8], c[8] = c[9];
        }
    }
}

}  // namespace

void filterHQ2x(const uint16_t *src, int srcPitch, uint16_t *dst, int dstPitch, int width, int height)
{
    scaleFrame<2>(src, srcPitch, dst, dstPitch, width, height);
}

void filterHQ3x(const uint16_t *src, int srcPitch, uint16_t *dst, int dstPitch, int width, int height)
{
    scaleFrame<3>(src, srcPitch, dst, dstPitch, width, height);
}

void filterHQ4x(const uint16_t *src, int srcPitch, uint16_t *dst, int dstPitch, int width, int height)
{
    scaleFrame<4>(src, srcPitch, dst, dstPitch, width, height);
}

// These test entry points use the same lazily built table as the scalers.
uint32_t hqYuv(uint16_t code) { return yuvTable()[code]; }

bool hqColoursDiffer(uint16_t a, uint16_t b) { return coloursDiffer(a, b, yuvTable()); }

// Only the low 8 bits of pattern are used.
char hqCornerClass(int pattern) { return cornerRules(pattern & 0xFF).name; }
