// DSP-4: the coprocessor of a racing game. It projects the track and the
// terrain beside it into raster segments line by line, projects sprites and
// builds their object-table bits. Long commands are conversations: after
// each chunk of parameters the chip answers and names how many bytes it
// wants next and which continuation (Logic) takes them.
#include <algorithm>
#include <iterator>

#include "chips/chip_hooks.h"
#include "chips/dsp.h"

// Emulates a coprocessor that is driven through byte reads and writes. CrvWriteDSP4 builds a
// 16-bit command from two bytes, low byte first, looks it up in kCommands, and gathers its first
// chunk of parameter bytes into D.parameters. When the chunk is full it runs the handler, which
// branches on D.Logic. A handler reads its chunk with W/L, appends results with
// Start/Put16/Finish, and either stops, which ends the command, or calls Ask to name the next
// chunk's size and state. CrvReadDSP4 hands out the result bytes. All state lives in DSP4 and
// persists between chunks and commands; for example, the row and attribute counters reset by
// 0x0003, 0x000E and 0x0005 are consumed by the sprite commands.
DSP4State DSP4;

namespace {

DSP4State &D = DSP4;

// Keeps the low 16 bits as a signed value, so sums wrap the way 16-bit registers do.
int16_t S16(int64_t v) { return static_cast<int16_t>(v); }
int32_t S32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
// Q15 product: Mul15(16384, 200) = 3276800 >> 15 = 100.
int16_t Mul15(int32_t a, int32_t b) { return S16((int64_t(a) * b) >> 15); }
int16_t Hi(int32_t v) { return S16(v >> 16); }
// Multiplies instead of shifting so negative values move into the high word without a signed left
// shift.
int32_t Shl16(int32_t v) { return S32(int64_t(v) * 65536); }

// Q15 reciprocals 32768/n for n from 2 to 63; entry 0 stays zero, and entry 1 holds 32768 wrapped
// to int16.
struct Reciprocals {
    int16_t v[64] = {};
    constexpr Reciprocals()
    {
        v[1] = -32768;
        for (int n = 2; n < 64; n++)
            v[n] = static_cast<int16_t>(32768 / n);
    }
};
constexpr Reciprocals kReciprocal;

// Counts outside 0..63 are clamped, so any count of 63 or more uses 32768/63 = 520; R(4) = 8192.
int32_t R(int32_t n) { return kReciprocal.v[std::clamp(n, 0, 63)]; }

// Little-endian signed word at a byte offset of the current chunk; each chunk starts at offset 0
// because in_index is reset.
int16_t W(uint32_t at) { return S16(D.parameters[at] | (D.parameters[at + 1] << 8)); }
// Two words, low word first, joined into a 32-bit value.
int32_t L(uint32_t at) { return S32(uint32_t(uint16_t(W(at))) | (uint32_t(uint16_t(W(at + 2))) << 16)); }

// Results are appended from a start position; bytes past the buffer are
// dropped, so a long run of segments stops at its end.
uint32_t outPos;
void Start(uint32_t at) { outPos = at; }
void PutByte(int32_t b)
{
    if (outPos < kDSPBufferSize)
        D.output[outPos++] = static_cast<uint8_t>(b);
}
void Put16(int32_t v)
{
    PutByte(v);
    PutByte(v >> 8);
}
// Every handler calls Start(0), so the end position equals the number of result bytes.
void Finish() { D.out_count = outPos; }

// The command goes on with `bytes` more parameter bytes in state `logic`.
void Ask(uint32_t bytes, uint8_t logic)
{
    // With this cleared, the next writes are stored as parameters instead of being taken as a new
    // command word.
    D.waiting4command = 0;
    D.in_count = bytes;
    D.in_index = 0;
    D.Logic = logic;
}

// A word of 0x8000 ends a conversation: the handler returns without Ask, so waiting4command stays
// set.
bool IsEnd(int16_t word) { return static_cast<uint16_t>(word) == 0x8000; }

// ---- track projection (0x0001, 0x0007, 0x000D, 0x000F, 0x0010) ----

void StartView(bool clear_turnoff)
{
    // Seeds the previous point (the *1 fields) from the world position, so the first Triples
    // interpolates from there.
    D.view_x1 = Hi(S32(int64_t(D.world_x) + D.world_xenv));
    D.view_y1 = Hi(D.world_y);
    D.view_xofs1 = Hi(D.world_x);
    D.view_yofs1 = D.world_yofs;
    // 0x000D passes false, so its turn-off term keeps the value left by an earlier command.
    if (clear_turnoff)
        D.view_turnoff_x = 0;
    D.view_turnoff_dx = 0;
}

// The fields shared by the long track layouts, `base` bytes in.
void LoadTrackHead(uint32_t base)
{
    // Byte layout shared by 0x0001, 0x000F (at base 2), 0x0007, 0x0010 and 0x000D; the raster line
    // starts at the bottom line.
    D.world_y = L(base + 0);
    D.poly_bottom[0][0] = D.poly_raster[0][0] = W(base + 4);
    D.poly_top[0][0] = W(base + 6);
    D.poly_cx[1][0] = W(base + 8);
    D.viewport_bottom = W(base + 10);
    D.world_x = L(base + 12);
    D.poly_cx[0][0] = W(base + 16);
    D.poly_ptr[0][0] = W(base + 18);
    D.world_yofs = W(base + 20);
}

void LoadTrack(uint32_t base)
{
    LoadTrackHead(base);
    D.world_dy = L(base + 22);
    D.world_dx = L(base + 26);
    D.distance = W(base + 30);
    // The x envelope is added to world_x by StartView, TrackPoint and AdvanceView until Envelope
    // zeroes it.
    D.world_xenv = L(base + 34);
    D.world_ddy = W(base + 38);
    D.world_ddx = W(base + 40);
    D.view_yofsenv = W(base + 42);
}

// Segment count S of the current step; S rows of the road are new.
int16_t CountSegments(bool from_view)
{
    // poly_raster holds the highest line reached so far; a point that does not rise above it
    // yields no rows. Example: view_y1=100, raster 100, view_y2=90, top 95 gives S=10, then the
    // raster becomes 90, then S is clipped to 100-95=5.
    int16_t s = S16(from_view ? D.view_y1 - D.view_y2 : D.poly_raster[0][0] - D.view_y2);
    if (D.view_y2 < D.poly_raster[0][0])
        D.poly_raster[0][0] = D.view_y2;
    else
        s = 0;
    if (D.view_y2 < D.poly_top[0][0])
        s = D.view_y1 < D.poly_top[0][0] ? 0 : S16(D.view_y1 - D.poly_top[0][0]);
    D.segments = s;
    return s;
}

// The projected point of the world position: 10 result bytes.
void TrackPoint(bool turnoff_term, bool from_view)
{
    int16_t hx = Hi(S32(int64_t(D.world_x) + D.world_xenv));
    int32_t turn = turnoff_term ? Mul15(D.distance, D.view_turnoff_x) : 0;
    // Perspective: the high word of the world x is scaled by the Q15 distance, plus the
    // distance-scaled turn-off offset.
    D.view_x2 = S16(Mul15(hx, D.distance) + turn);
    D.view_y2 = Mul15(D.distance, Hi(D.world_y));
    D.view_xofs2 = D.view_x2;
    // Vertical offset of this point, measured from the bottom line.
    D.view_yofs2 = S16(D.poly_bottom[0][0] + Mul15(D.distance, D.world_yofs) - D.view_y2);
    Start(0);
    Put16(hx);
    Put16(D.view_x2);
    Put16(Hi(D.world_y));
    Put16(D.view_y2);
    // CountSegments must come after view_y2 is set, because it compares the new line with the
    // raster and the top.
    Put16(CountSegments(from_view));
}

// The S segment triples between the previous and the current point.
void Triples()
{
    // Triples reads the segment count that CountSegments stored.
    const int32_t s = D.segments;
    if (s <= 0)
        return;
    int32_t r = R(s);
    // diff*R(s)*2 is diff/s in 16.16 fixed point: a difference of 10 over 4 rows gives 10*8192*2 =
    // 163840, which is 2.5 per row.
    int32_t dy = S32(int64_t(D.view_yofs2 - D.view_yofs1) * r * 2);
    int32_t dx = S32(int64_t(D.view_x2 - D.view_xofs1) * r * 2);
    // OR-ing in 0x8000 adds one half, so Hi rounds to the nearest row value instead of truncating.
    int32_t y = Shl16(S16(D.view_yofs1 + D.poly_cx[1][0] + D.view_yofsenv - D.world_yofs - D.viewport_bottom)) | 0x8000;
    int32_t x = Shl16(S16(D.view_xofs1 + D.poly_cx[0][0])) | 0x8000;
    for (int32_t i = 0; i < s; i++) {
        // Each triple is the row pointer, y and x; the pointer drops by 4 per row.
        Put16(D.poly_ptr[0][0]);
        Put16(Hi(y));
        Put16(Hi(x));
        D.poly_ptr[0][0] = S16(D.poly_ptr[0][0] - 4);
        y = S32(int64_t(y) + dy);
        x = S32(int64_t(x) + dx);
    }
}

void AdvanceView(bool move_world)
{
    // The current point becomes the previous one for the next step's interpolation.
    D.view_x1 = D.view_x2;
    D.view_y1 = D.view_y2;
    D.view_xofs1 = D.view_xofs2;
    D.view_yofs1 = D.view_yofs2;
    if (!move_world)
        return;
    int32_t x = S32(int64_t(D.world_x) + D.world_xenv);
    // Accelerations are stored as words and scaled by 256 before they are added to the 32-bit
    // velocities.
    D.world_dx = S32(int64_t(D.world_dx) + D.world_ddx * 256);
    D.world_dy = S32(int64_t(D.world_dy) + D.world_ddy * 256);
    // world_x is rebuilt from x, which already includes the envelope, so the envelope is folded in
    // permanently.
    D.world_x = S32(int64_t(x) + D.world_dx);
    D.world_y = S32(int64_t(D.world_y) + D.world_dy);
    D.view_turnoff_x = S16(D.view_turnoff_x + D.view_turnoff_dx);
}

// A whole projection step of 0x0001 and 0x000D, then the distance word.
void ProjectTrack(bool from_view)
{
    TrackPoint(true, from_view);
    Triples();
    Finish();
    AdvanceView(true);
    // The next chunk is the 2-byte distance word handled in state 1.
    Ask(2, 1);
}

void TurnOff()
{
    // The 0x8001 chunk: a new distance, a turn-off x and its per-step change.
    D.distance = W(0);
    D.view_turnoff_x = W(2);
    D.view_turnoff_dx = W(4);
    // Shifts the previous point sideways, so the next triples start from the turned-off position.
    int16_t shift = Mul15(D.distance, D.view_turnoff_x);
    D.view_x1 = S16(D.view_x1 + shift);
    D.view_xofs1 = S16(D.view_xofs1 + shift);
    D.view_turnoff_x = S16(D.view_turnoff_x + D.view_turnoff_dx);
}

void Envelope()
{
    D.world_ddy = W(0);
    D.world_ddx = W(2);
    D.view_yofsenv = W(4);
    // Stops the initial x envelope from being added again on later steps.
    D.world_xenv = 0;
}

void Op0001()
{
    switch (D.Logic) {
    case 0:
        LoadTrack(0);
        StartView(true);
        ProjectTrack(false);
        break;
    case 1:
        D.distance = W(0);
        if (IsEnd(D.distance))
            break;
        // 0x8001 selects the 6-byte turn-off chunk; any other non-end distance is kept and a
        // 6-byte envelope chunk follows in state 3.
        Ask(6, static_cast<uint16_t>(D.distance) == 0x8001 ? 2 : 3);
        break;
    case 2:
        TurnOff();
        Ask(2, 1);
        break;
    case 3:
        Envelope();
        ProjectTrack(false);
        break;
    default: break;
    }
}

void Op000D()
{
    switch (D.Logic) {
    case 0:
        LoadTrackHead(0);
        D.world_dy = L(22);
        D.world_dx = L(26);
        D.distance = W(30);
        // Unlike LoadTrack, this layout carries the x envelope as a word, moved up by 8 bits, and
        // has no turn-off case.
        D.world_xenv = W(34) * 256;
        D.world_ddy = W(36);
        D.world_ddx = W(38);
        D.view_yofsenv = W(40);
        StartView(false);
        ProjectTrack(true);
        break;
    case 1:
        D.distance = W(0);
        if (!IsEnd(D.distance))
            Ask(6, 2);
        break;
    case 2:
        Envelope();
        ProjectTrack(true);
        break;
    default: break;
    }
}

// The four colour words of 0x000F and 0x0010 (state 1), then the triples.
uint16_t ColourWord(int16_t c, uint16_t d)
{
    // Scales each 5-bit channel of the 15-bit colour d by the Q15 factor c and repacks them.
    // Example: c=16384 and d=0x7FFF give 15 in each channel, so the result is 0x3DEF.
    auto product = [&](uint32_t channel) { return static_cast<uint32_t>(int32_t(c) * int32_t(channel)); };
    uint32_t r = (product(d & 0x1F) >> 15) & 0x1F;
    // Shifting by 10 instead of 15 and masking 0x3E0 leaves the scaled channel already in bits 5
    // to 9.
    uint32_t g = (product((d >> 5) & 0x1F) >> 10) & 0x3E0;
    uint32_t b = (product((d >> 10) & 0x1F) >> 5) & 0x7C00;
    return static_cast<uint16_t>(r | g | b);
}

void ColourState(bool move_world)
{
    Start(0);
    Put16(ColourWord(W(0), static_cast<uint16_t>(W(2))));
    // lcv counts the colour chunks; AfterColouredPoint resets it to zero.
    D.lcv = S16(D.lcv + 1);
    if (D.lcv < 4) {
        Finish();
        Ask(4, 1);
        return;
    }
    // After the fourth colour word, the triples are appended to the same result block.
    Triples();
    Finish();
    AdvanceView(move_world);
    Ask(2, 2);
}

// After the point's results: the colour words first when there are segments.
void AfterColouredPoint(bool move_world)
{
    Finish();
    // With segments, four 4-byte colour chunks come before the triples; without them, the view
    // advances at once.
    if (D.segments != 0) {
        D.lcv = 0;
        Ask(4, 1);
        return;
    }
    AdvanceView(move_world);
    Ask(2, 2);
}

void Op000F()
{
    switch (D.Logic) {
    case 0:
        LoadTrack(2);
        StartView(true);
        // No turn-off term here; a 0x8001 chunk still shifts the previous point through TurnOff.
        TrackPoint(false, false);
        AfterColouredPoint(true);
        break;
    case 1: ColourState(true); break;
    case 2:
        D.distance = W(0);
        if (IsEnd(D.distance))
            break;
        // The states sit one above those of 0x0001, because state 1 handles colours.
        Ask(6, static_cast<uint16_t>(D.distance) == 0x8001 ? 3 : 4);
        break;
    case 3:
        TurnOff();
        Ask(2, 2);
        break;
    case 4:
        Envelope();
        TrackPoint(false, false);
        AfterColouredPoint(true);
        break;
    default: break;
    }
}

void LoadShortTrack(uint32_t base)
{
    LoadTrackHead(base);
    D.distance = W(base + 22);
    D.view_y2 = W(base + 24);
    // The short forms take the target point directly, with per-step deltas scaled by the distance.
    D.view_dy = Mul15(D.distance, W(base + 26));
    D.view_x2 = W(base + 28);
    D.view_dx = Mul15(D.distance, W(base + 30));
    D.view_yofsenv = W(base + 32);
    D.view_x1 = D.view_xofs1 = Hi(D.world_x);
    D.view_y1 = Hi(D.world_y);
    D.view_yofs1 = D.world_yofs;
}

void ShortTrackWords(bool take_yofsenv)
{
    D.view_y2 = W(0);
    D.view_dy = Mul15(D.distance, W(2));
    D.view_x2 = W(4);
    D.view_dx = Mul15(D.distance, W(6));
    if (take_yofsenv)
        D.view_yofsenv = W(8);
}

// The short forms' point: 6 result bytes; the world does not move.
void ShortPoint()
{
    // The deltas are added before output, so even the first point is moved by one delta.
    D.view_x2 = S16(D.view_x2 + D.view_dx);
    D.view_y2 = S16(D.view_y2 + D.view_dy);
    D.view_xofs2 = D.view_x2;
    D.view_yofs2 = S16(D.poly_bottom[0][0] + Mul15(D.distance, D.world_yofs) - D.view_y2);
    Start(0);
    Put16(D.view_x2);
    Put16(D.view_y2);
    Put16(CountSegments(true));
}

void ShortStep()
{
    ShortPoint();
    Triples();
    Finish();
    AdvanceView(false);
    Ask(2, 1);
}

void Op0007()
{
    switch (D.Logic) {
    case 0:
        LoadShortTrack(0);
        ShortStep();
        break;
    case 1:
        D.distance = W(0);
        // Each non-end distance is followed by 10 bytes: y, dy, x, dx and the y envelope.
        if (!IsEnd(D.distance))
            Ask(10, 2);
        break;
    case 2:
        ShortTrackWords(true);
        ShortStep();
        break;
    default: break;
    }
}

void Op0010()
{
    switch (D.Logic) {
    case 0:
        LoadShortTrack(2);
        ShortPoint();
        AfterColouredPoint(false);
        break;
    case 1: ColourState(false); break;
    case 2:
        D.distance = W(0);
        if (!IsEnd(D.distance))
            Ask(10, 3);
        break;
    case 3:
        // Reads the same 10 bytes but leaves view_yofsenv unchanged.
        ShortTrackWords(false);
        ShortPoint();
        AfterColouredPoint(false);
        break;
    default: break;
    }
}

// ---- terrain polygons (0x0008) ----

int16_t Clamp16(int32_t v, int16_t lo, int16_t hi) { return S16(std::min<int32_t>(std::max<int32_t>(lo, v), hi)); }

void PolygonEdges(int p, int32_t n, int32_t left, int32_t right, int32_t dleft, int32_t dright)
{
    for (int32_t i = 0; i < n; i++) {
        Put16(D.poly_ptr[p][0]);
        // Each row gives the pointer word, then the left and right edges as single bytes clamped
        // to that side's clip range.
        PutByte(Clamp16(Hi(left), D.poly_clipLf[p][0], D.poly_clipRt[p][0]));
        PutByte(Clamp16(Hi(right), D.poly_clipLf[p][1], D.poly_clipRt[p][1]));
        D.poly_ptr[p][0] = S16(D.poly_ptr[p][0] - 4);
        // Both pointers step by 4, though only the first one is written.
        D.poly_ptr[p][1] = S16(D.poly_ptr[p][1] - 4);
        left = S32(int64_t(left) + dleft);
        right = S32(int64_t(right) + dright);
    }
}

// Rows of a polygon between its last raster line and line `line`.
int32_t NewRows(int p, int16_t line)
{
    // The raster moves up only when the new line is above it, so a line at or below it gives zero
    // rows.
    int32_t n = D.poly_raster[p][0] - line;
    if (n <= 0)
        return 0;
    D.poly_raster[p][0] = D.poly_raster[p][1] = line;
    return n;
}

void TerrainStep()
{
    // Layout of the 16-byte chunk, in words: c0, line of polygon 0, e, line of polygon 1, then the
    // slopes g and h for polygon 0 and l and m for polygon 1.
    const int16_t c0 = W(0), d = W(2), e = W(4), f = W(6), g = W(8), h = W(10), l = W(12), m = W(14);
    const int32_t dist = D.distance;
    Start(0);

    int32_t n = NewRows(0, d);
    if (d < D.poly_top[0][0])
        n = 0;
    Put16(n);
    int16_t c = c0;
    if (n > 0) {
        // When either slope equals one of these two values, polygon 0 takes polygon 1's plane and
        // start, and e replaces c0.
        bool flag = g == -0x3FFF || h == 0x3FFF;
        int16_t t = flag ? D.poly_plane[1] : D.poly_plane[0];
        int16_t v = flag ? D.poly_start[1] : D.poly_start[0];
        if (flag)
            c = e;
        // w is 1/n in 16.16 fixed point, the same as in Triples.
        int32_t w = R(n) * 2;
        int16_t a = Mul15(g, t);
        int16_t b = S16(((g * dist) >> 15) + v - (c + a));
        int32_t cv = S32(int64_t(S16(v + ((h * dist) >> 15) - (Mul15(h, t) + c))) * w);
        int32_t bw = S32(int64_t(b) * w);
        // R(1) is wrapped negative, so w is -65536; negating restores a step of +diff, and the
        // single row then sits a full difference away from the base.
        if (n == 1) {
            cv = S32(-int64_t(cv));
            bw = S32(-int64_t(bw));
        }
        // Edges start one step past their bases, so the first row written is already stepped.
        int32_t right = S32(int64_t(Shl16(S16(D.poly_cx[0][1] + Mul15(h, t) - v))) + cv);
        int32_t left = S32(int64_t(Shl16(S16(a + D.poly_cx[0][0] - v))) + bw);
        // The plane records this step's distance for the next chunk.
        D.poly_plane[0] = D.distance;
        PolygonEdges(0, n, left, right, bw, cv);
    }
    // The start stays c0, or e when the flag chose polygon 1's values.
    D.poly_start[0] = c;

    n = NewRows(1, f);
    if (f < D.poly_top[1][0])
        n = 0;
    Put16(n);
    if (n > 0) {
        int16_t t = D.poly_plane[1], v = D.poly_start[1];
        int32_t r2 = R(n) * 2;
        int32_t cl = S32(int64_t(S16(((l * dist) >> 15) + v - (e + Mul15(l, t)))) * r2);
        int32_t cm = S32(int64_t(S16(v + ((m * dist) >> 15) - (e + Mul15(m, t)))) * r2);
        if (n == 1) {
            cl = S32(-int64_t(cl));
            cm = S32(-int64_t(cm));
        }
        D.poly_plane[1] = D.distance;
        int32_t left = S32(int64_t(Shl16(S16(Mul15(l, t) + D.poly_cx[1][0] - v))) + cl);
        int32_t right = S32(int64_t(Shl16(S16(D.poly_cx[1][1] + Mul15(m, t) - v))) + cm);
        PolygonEdges(1, n, left, right, cl, cm);
    }
    D.poly_start[1] = e;
    Finish();
    Ask(2, 1);
}

void Op0008()
{
    switch (D.Logic) {
    case 0: {
        for (int p = 0; p < 2; p++)
            for (int k = 0; k < 2; k++) {
                // at = 4p+2k reads the four words of each group in the order [0][0], [0][1],
                // [1][0], [1][1].
                uint32_t at = 4 * p + 2 * k;
                D.poly_clipRt[p][k] = W(0 + at);
                D.poly_clipLf[p][k] = W(8 + at);
                D.poly_cx[p][k] = W(32 + at);
                D.poly_ptr[p][k] = W(40 + at);
                D.poly_bottom[p][k] = W(48 + at);
                D.poly_top[p][k] = W(56 + at);
            }
        D.distance = W(72);
        D.poly_plane[0] = D.poly_plane[1] = D.distance;
        D.poly_start[0] = W(74);
        D.poly_raster[0][0] = D.poly_raster[0][1] = W(76);
        D.poly_start[1] = W(78);
        D.poly_raster[1][0] = D.poly_raster[1][1] = W(80);
        // Two width words give the first left and right edges, each clamped like the later rows.
        int16_t w1 = W(82), w2 = W(84);
        Start(0);
        PutByte(Clamp16(D.poly_cx[0][0] - D.poly_start[0] + w1, D.poly_clipLf[0][0], D.poly_clipRt[0][0]));
        PutByte(Clamp16(D.poly_cx[0][1] - D.poly_start[0] + w2, D.poly_clipLf[0][1], D.poly_clipRt[0][1]));
        Finish();
        Ask(2, 1);
        break;
    }
    case 1:
        D.distance = W(0);
        if (IsEnd(D.distance)) {
            Start(0);
            // The end of the terrain answers with a single zero row count.
            Put16(0);
            Finish();
            break;
        }
        Ask(16, 2);
        break;
    case 2: TerrainStep(); break;
    default: break;
    }
}

// ---- sprites (0x0009, 0x000B) ----

// One object-table entry; `may_draw` is shared by the entries of one step.
void ObjectEntry(int16_t x, int16_t y, uint16_t attr, bool large, bool &may_draw, bool end_marker)
{
    // Bands are taken modulo the 32 counters: y can be negative or far below the screen.
    const int band = (y >> 3) & 31, next_band = ((y >> 3) + 1) & 31;
    // y is used in 9 bits here: a non-negative y with those bits above 234 is refused.
    if (y >= 0 && (y & 0x1FF) > 234)
        may_draw = false;
    // A large sprite takes two counts in its band and in the next, so it needs room below the
    // limit in both.
    if (large && (D.OAM_Row[band] >= D.OAM_RowMax - 1 || D.OAM_Row[next_band] >= D.OAM_RowMax - 1))
        may_draw = false;
    if (!large && D.OAM_Row[band] >= D.OAM_RowMax)
        may_draw = false;
    // The 128-entry limit matches the 16 attribute words of 8 sprites each that the bounds below
    // allow.
    if (D.sprite_count >= 128)
        may_draw = false;
    // Once refused, may_draw stays false for the rest of the step; only the end-marker form writes
    // a zero word in its place.
    if (!may_draw) {
        if (end_marker)
            Put16(0);
        return;
    }
    if (large) {
        D.OAM_Row[band] = S16(D.OAM_Row[band] + 2);
        D.OAM_Row[next_band] = S16(D.OAM_Row[next_band] + 2);
    } else {
        D.OAM_Row[band] = S16(D.OAM_Row[band] + 1);
    }
    // Entry: two fixed bytes, the low byte of x and of y, then the attribute word.
    PutByte(0x01);
    PutByte(0x00);
    PutByte(x);
    PutByte(y);
    Put16(attr);
    D.sprite_count = S16(D.sprite_count + 1);
    if (D.OAM_index >= 0 && D.OAM_index < 16 && D.OAM_bits >= 0 && D.OAM_bits < 16) {
        // Two bits per sprite: bit 0 is set when x as unsigned is at least 256, so negative x
        // counts too; bit 1 marks large. The fifth sprite of a word uses bits 8 and 9.
        uint16_t bits = static_cast<uint16_t>((static_cast<uint16_t>(x) >= 256 ? 1 : 0) | (large ? 2 : 0));
        D.OAM_attr[D.OAM_index] |= static_cast<uint16_t>(bits << D.OAM_bits);
    }
    D.OAM_bits = S16(D.OAM_bits + 2);
    if (D.OAM_bits >= 16) {
        D.OAM_bits = 0;
        D.OAM_index = S16(D.OAM_index + 1);
    }
}

bool DrawsSprite(uint16_t word)
{
    uint16_t hi = word >> 8;
    // The mask ignores bit 13, so 0x6000 and 0xE000 also match.
    uint16_t masked = word & 0xDF00;
    return hi == 0x20 || hi == 0x2E || hi == 0xA0 || masked == 0x4000 || masked == 0xC000;
}

void SpriteStep()
{
    // The sprite base plus the offsets from the chunk: y first, then x.
    int16_t x = S16(D.sprite_x + W(2)), y = S16(D.sprite_y + W(0));
    // The margin lets a sprite 8 or 16 pixels wide still be placed partly past the left or top
    // edge.
    const int32_t m = D.sprite_size ? 15 : 7;
    const bool large = D.sprite_size != 0;
    bool x_in = x >= D.viewport_left - m && x <= D.viewport_right;
    bool may_draw = true;
    Start(0);
    // When the sprite reaches the clip line, an entry with a fixed attribute is placed on that
    // line.
    if (y >= D.sprite_clipy - m && D.sprite_clipy >= y && x_in && D.sprite_clipy >= D.viewport_top - m &&
        D.viewport_bottom >= D.sprite_clipy)
        ObjectEntry(x, D.sprite_clipy, 0x00EE, large, may_draw, false);
    // The sprite itself is placed only at or above the clip line; its attribute adds the word read
    // in state 5.
    if (x_in && y >= D.viewport_top - m && y <= D.viewport_bottom && y <= D.sprite_clipy)
        ObjectEntry(x, y, static_cast<uint16_t>(D.sprite_attr + D.raster), large, may_draw, false);
    // A zero word closes the entries of each step.
    Put16(0);
    Finish();
    Ask(2, 5);
}

void Op0009()
{
    switch (D.Logic) {
    case 0:
        D.viewport_cx = W(0);
        D.viewport_cy = W(2);
        D.viewport_left = W(6);
        D.viewport_right = W(8);
        D.viewport_top = W(10);
        D.viewport_bottom = W(12);
        // The bottom of the view relative to its centre; sprite y values are shifted by
        // viewport_bottom minus this value.
        D.poly_bottom[0][0] = S16(D.viewport_bottom - D.viewport_cy);
        // The raster starts below any line, so the first raster word sets the clip line.
        D.poly_raster[0][0] = 256;
        Ask(4, 1);
        break;
    case 1: {
        D.raster = W(0);
        // The clip line only moves up, following the smallest raster seen.
        if (D.raster < D.poly_raster[0][0]) {
            D.sprite_clipy = S16(D.raster + D.viewport_bottom - D.poly_bottom[0][0]);
            D.poly_raster[0][0] = D.raster;
        }
        D.distance = W(2);
        uint16_t dist = static_cast<uint16_t>(D.distance);
        // 0 skips to the next raster and distance pair; 0x8000 ends the command; 0x9000 and the
        // other values choose the two position layouts.
        if (dist == 0)
            Ask(4, 1);
        else if (dist == 0x9000)
            Ask(14, 2);
        else if (dist != 0x8000)
            Ask(10, 4);
        break;
    }
    case 2: {
        uint32_t a = static_cast<uint16_t>(W(0));
        int32_t b = W(2), c = W(4), d = W(6), e = W(8), f = W(10), g = W(12);
        D.distance = S16(f);
        // e at fraction a/65536 of the way toward d is subtracted from g, giving the offset ep.
        int16_t ep = S16(g - e - (static_cast<uint32_t>((d - e) * int64_t(a)) >> 16));
        D.sprite_x = S16(Mul15(f, ep) + D.viewport_cx);
        // The same fraction of the distance from b to c, taken away from c, sets the height that
        // is scaled by f.
        int32_t along = S32((c - b) * int64_t(a)) / 65536;
        D.sprite_y = S16(((int64_t(f) * (c - along)) >> 15) + D.viewport_bottom - D.poly_bottom[0][0]);
        Start(0);
        Put16(ep);
        Finish();
        Ask(4, 3);
        break;
    }
    case 3:
        D.sprite_y = S16(D.sprite_y + W(0));
        D.sprite_size = 1;
        D.sprite_attr = W(2);
        Ask(2, 5);
        break;
    case 4:
        D.poly_cx[0][0] = W(0);
        D.poly_raster[0][1] = W(2);
        // Stores bottom minus raster as segments; later sprite steps do not read it.
        D.segments = S16(D.poly_bottom[0][0] - D.raster);
        D.sprite_x = S16(D.viewport_cx + Mul15(W(4), D.distance) - W(0));
        D.sprite_y = S16(D.raster + Mul15(W(6), D.distance) + D.viewport_bottom - D.poly_bottom[0][0]);
        D.sprite_size = 1;
        D.sprite_attr = W(8);
        Ask(2, 5);
        break;
    case 5: {
        D.raster = W(0);
        uint16_t word = static_cast<uint16_t>(D.raster);
        if (word == 0x8000)
            break;
        // A zero word ends a group: after a large sprite it switches to small and reads one more
        // word; after a small one it returns to state 1.
        if (word == 0 && D.sprite_size == 0) {
            Ask(4, 1);
        } else if (word == 0) {
            D.sprite_size = 0;
            Ask(2, 5);
        } else {
            // Words that do not draw still take 4 bytes, which state 1 reads as a new raster and
            // distance.
            Ask(4, DrawsSprite(word) ? 6 : 1);
        }
        break;
    }
    case 6: SpriteStep(); break;
    default: break;
    }
}

// ---- one-chunk commands ----

void Op0000()
{
    uint32_t p = static_cast<uint32_t>(int32_t(W(0)) * W(2));
    // Copies bit 30 into bit 31: -32768 * -32768 = 0x40000000 becomes 0xC0000000.
    p = (p & 0x7FFFFFFF) | ((p & 0x40000000) << 1);
    Start(0);
    Put16(static_cast<int32_t>(p & 0xFFFF));
    Put16(static_cast<int32_t>(p >> 16));
    Finish();
}

void Op000A()
{
    static const int16_t kNibble[16] = {0,    48,   96,   144,  192,  240,  288, 336,
                                        -384, -336, -288, -240, -192, -144, -96, -48};
    // Each nibble of the second word picks a table value; the output order is nibbles 2, 3, 0, 1.
    uint16_t c = static_cast<uint16_t>(W(2));
    Start(0);
    Put16(kNibble[(c >> 8) & 0xF]);
    Put16(kNibble[c >> 12]);
    Put16(kNibble[c & 0xF]);
    Put16(kNibble[(c >> 4) & 0xF]);
    Finish();
}

void Op000B()
{
    bool may_draw = true;
    Start(0);
    // A single small entry; with end_marker set, a refused entry still yields a zero word.
    ObjectEntry(W(0), W(2), static_cast<uint16_t>(W(4)), false, may_draw, true);
    Finish();
}

void Op0011()
{
    uint32_t result = 0;
    for (int k = 0; k < 4; k++) {
        uint32_t p = static_cast<uint32_t>(int32_t(W(2 * k)) * 341);
        // Bits 14 to 17 of each product form nibble k: a word of 100 gives 34100 >> 14 = 2.
        result |= ((p >> 14) & 0xF) << (4 * k);
    }
    Start(0);
    Put16(static_cast<int32_t>(result));
    Finish();
}

void Op0003()
{
    D.OAM_RowMax = 33;
    // These two commands reset the per-band counters and differ only in the limit per band.
    std::fill(std::begin(D.OAM_Row), std::end(D.OAM_Row), 0);
}

void Op000E()
{
    D.OAM_RowMax = 16;
    std::fill(std::begin(D.OAM_Row), std::end(D.OAM_Row), 0);
}

void Op0005()
{
    D.sprite_count = 0;
    std::fill(std::begin(D.OAM_attr), std::end(D.OAM_attr), 0);
    // The next entry's bits go to the lowest two bits of the first word.
    D.OAM_index = D.OAM_bits = 0;
}

void Op0006()
{
    Start(0);
    // Hands out every attribute word, low byte first.
    for (uint16_t w : D.OAM_attr)
        Put16(w);
    Finish();
}

struct Command {
    uint16_t id;
    // Zero means the command runs as soon as its second byte arrives.
    uint8_t bytes;  // of the first chunk
    void (*run)();
};

const Command kCommands[] = {
    {0x0000, 4, Op0000},  {0x0001, 44, Op0001}, {0x0003, 0, Op0003},  {0x0005, 0, Op0005},  {0x0006, 0, Op0006},
    {0x0007, 34, Op0007}, {0x0008, 90, Op0008}, {0x0009, 14, Op0009}, {0x000A, 6, Op000A},  {0x000B, 6, Op000B},
    {0x000D, 42, Op000D}, {0x000E, 0, Op000E},  {0x000F, 46, Op000F}, {0x0010, 36, Op0010}, {0x0011, 8, Op0011},
};

// Linear search; an unknown id gives nullptr.
const Command *Find(uint16_t id)
{
    for (const Command &c : kCommands)
        if (c.id == id)
            return &c;
    return nullptr;
}

}  // namespace

uint8_t CrvReadDSP4(uint32_t address)
{
    // Addresses at or above the boundary read back 0x80 and leave the state unchanged.
    if ((address & 0xFFFF) >= static_cast<uint32_t>(DSPMapInfo.Boundary))
        return 0x80;
    D.address = static_cast<uint16_t>(address);
    // With no pending results, reads return 0xFF.
    if (D.out_count == 0) {
        D.byte = 0xFF;
        return 0xFF;
    }
    D.byte = D.output[D.out_index % kDSPBufferSize];
    D.out_index++;
    // Once the last byte is read, out_count is cleared, so further reads give 0xFF.
    if (D.out_index >= D.out_count)
        D.out_count = 0;
    return D.byte;
}

void CrvWriteDSP4(uint8_t byte, uint32_t address)
{
    if ((address & 0xFFFF) >= static_cast<uint32_t>(DSPMapInfo.Boundary))
        return;
    D.byte = byte;
    D.address = static_cast<uint16_t>(address);
    // While results are unread, a write only skips one result byte; its value is not stored.
    if (D.out_index < D.out_count) {
        D.out_index++;
        return;
    }
    if (D.waiting4command) {
        if (!D.half_command) {
            D.command = byte;
            D.half_command = 1;
            return;
        }
        // The second byte is the high byte; both indexes and Logic restart for the new command.
        D.command = static_cast<uint16_t>(D.command | (byte << 8));
        D.in_index = 0;
        D.waiting4command = D.half_command = 0;
        D.out_count = D.out_index = 0;
        D.Logic = 0;
        const Command *c = Find(D.command);
        if (!c) {
            D.waiting4command = 1;
            return;
        }
        D.in_count = c->bytes;
        // waiting4command is set before run, so a command with no parameters ends unless its
        // handler calls Ask.
        if (c->bytes == 0) {
            D.waiting4command = 1;
            c->run();
        }
        return;
    }
    // The index wraps modulo the buffer, so an oversized chunk overwrites its own start.
    D.parameters[D.in_index % kDSPBufferSize] = byte;
    D.in_index++;
    if (D.in_index < D.in_count)
        return;
    // This is set before run; a handler that calls Ask clears it again, and one that returns
    // without Ask ends the command.
    D.waiting4command = 1;
    D.out_index = 0;
    D.in_index = 0;
    D.out_count = 0;  // a chunk without results must not replay old ones
    if (const Command *c = Find(D.command))
        c->run();
}
