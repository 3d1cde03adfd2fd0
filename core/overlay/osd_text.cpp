/*
 * Renders the core's on-screen text into GFX.Screen with the OSDFont bitmap font and composes the
 * end-of-frame overlay: clock, frame rate, netplay figures, controller lines and queued messages.
 * CrvDrawText places text by rows counted up from the frame's bottom, and DrawGlyph writes each
 * glyph. While CrvStampOSD runs, DrawGlyph saves each row it is about to touch into clean_frame.
 * CrvRedrawPausedFrame can then put the clean picture back before stamping the current queue
 * again. The message queue holds at most four entries, which are aged per call and dropped at
 * zero; the OSD image is cleared when the queue empties.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "input/controls.h"
#include "memory/memmap.h"
#include "netplay/netplay.h"
#include "ppu/graphics_state.h"
#include "overlay/osd.h"

namespace {

// Each text row is 10 pixels, one per glyph row in OSDFont.
constexpr int32_t kRowHeight = 10;
// Text never leaves the frame area of the buffer.
constexpr int32_t kMaxTextRows = 478;

// Codes below 32 have no glyph and are skipped; CrvDrawText handles '\n' separately.
bool IsGlyph(uint8_t c) { return c >= 32; }

// Proportional width is 8 minus the left and right trims, e.g. trims 1 and 2 give 5 columns.
int32_t GlyphWidth(uint8_t c, bool monospace)
{
    if (monospace)
        return 7;
    const uint8_t *t = OSDFontTrims[c - 32];
    return 8 - t[0] - t[1];
}

// One more than the number of newlines, so an empty string counts as one line.
int32_t CountLines(const char *text)
{
    int32_t n = 1;
    for (const char *p = text; *p; p++)
        n += *p == '\n';
    return n;
}

// The rows of the frame's picture that text was stamped over, as they were
// before: only those rows are kept, so a frame with text costs a few rows.
struct CleanFrameState {
    // True only inside CrvStampOSD, where DrawGlyph saves rows before writing.
    bool stamping;
    // Set when rows hold a saved picture that can be put back.
    bool stamped;
    size_t messages;
    // Row length when the rows were saved; a restore needs the same length, since pixels is laid
    // out by it.
    size_t row_pixels;
    // Sized kMaxTextRows rows; only rows listed in rows hold valid data.
    std::vector<uint16_t> pixels;
    std::vector<int32_t> rows;
    // Per-row flag: a row is saved once, before the first glyph touches it.
    std::vector<bool> kept;
};
CleanFrameState clean_frame;

// Later calls for the same row return early, so the saved copy never contains text drawn by
// earlier glyphs on that row.
void KeepRow(int32_t y)
{
    if (clean_frame.kept[y])
        return;
    clean_frame.kept[y] = true;
    clean_frame.rows.push_back(y);
    const uint16_t *line = GFX.Screen + y * GFX.RowPixels;
    std::copy(line, line + GFX.RowPixels, clean_frame.pixels.begin() + y * GFX.RowPixels);
}

void DrawGlyph(uint8_t c, int32_t x, int32_t top, bool monospace)
{
    // 2 for a 512-wide frame: each text column then covers two pixels.
    const int32_t scale = IPPU.RenderedWidth / 256;
    const uint16_t colour = CoreSettings.InfoTextColor;
    const char *const *group = OSDFont[(c - 32) / 16];
    // Each group string holds 16 glyphs of 8 characters each, e.g. 'A' (65) is in group 2,
    // starting at cell 8.
    const int32_t cell = (c % 16) * 8;
    const int32_t first = monospace ? 0 : OSDFontTrims[c - 32][0];
    const int32_t width = monospace ? 8 : GlyphWidth(c, false);
    for (int32_t r = 0; r < kRowHeight; r++) {
        int32_t y = top + r;
        // Skipping rows outside 0..477 also keeps KeepRow within the size of kept.
        if (y < 0 || y >= kMaxTextRows)
            continue;
        if (clean_frame.stamping)
            KeepRow(y);
        uint16_t *line = GFX.Screen + y * GFX.RowPixels;
        for (int32_t i = 0; i < width; i++) {
            int32_t col = x + i;
            if (col < 0 || col >= 256)
                continue;
            char g = group[r][cell + first + i];
            uint16_t *p = line + col * scale;
            if (g == '#' || g == '.') {
                uint16_t v = g == '#' ? colour : 0;
                p[0] = v;
                if (scale == 2)
                    p[1] = v;
            } else if (scale == 2) {
                // A transparent cell in double width copies the pair's left pixel onto the right
                // one.
                p[1] = p[0];
            }
        }
    }
}

// Mirrors the conditions under which CrvDrawOSD draws anything, so CrvStampOSD can skip saving
// rows.
bool HasOSDText()
{
    return CoreSettings.DisplayTime || CoreSettings.DisplayFrameRate ||
           (CoreSettings.DisplayNetplayStats && CrvLoadFlag(CoreSettings.NetPlay)) || CoreSettings.DisplayPressedKeys ||
           !GFX.InfoMessageQueue.empty();
}

struct FrameRateState {
    bool set;
    time_t second;
    uint32_t frames;
    uint32_t fps;
};
FrameRateState frame_rate;

void DrawControllerLines()
{
    // Rows count up from the bottom, so the lines stack upwards; monospace text skips
    // CrvDrawText's row adjustments.
    int32_t row = 1;
    char line[80];
    for (int port = 0; port < 2; port++) {
        int32_t type;
        uint8_t ids[4];
        CrvQueryController(port, type, ids[0], ids[1], ids[2], ids[3]);
        switch (type) {
        case CtlJoypad:
        case CtlMultitap:
            // A joypad has one id and a multitap four; an id of 255 marks an empty slot and is
            // skipped.
            for (int k = 0; k < (type == CtlJoypad ? 1 : 4); k++) {
                if (ids[k] == 255)
                    continue;
                CrvFormatJoypadLine(line, port + 1, ids[k] + 1, CrvGetJoypadButtons(ids[k]));
                CrvDrawText(line, row++, 1, false, 1);
            }
            break;
        case CtlMouse: {
            CrvMouseSample m;
            if (!CrvGetMouseState(port, m))
                break;
            std::snprintf(line, sizeof line, "#%d %d: (%03d,%03d) %c%c", port + 1, ids[0] + 1, m.PosX, m.PosY,
                          (m.Status & 0x40) ? 'L' : ' ', (m.Status & 0x80) ? 'R' : ' ');
            CrvDrawText(line, row++, 1, false, 1);
            break;
        }
        case CtlSuperScope: {
            CrvSuperscopeSample s;
            if (!CrvGetSuperscopeState(port, s))
                break;
            std::snprintf(line, sizeof line, "#%d %d: (%03d,%03d) %c%c%c%c", port + 1, ids[0] + 1, s.X, s.Y,
                          (s.Held & 0x80) ? 'F' : ' ', (s.Held & 0x40) ? 'C' : ' ', (s.Held & 0x20) ? 'T' : ' ',
                          (s.Held & 0x10) ? 'P' : ' ');
            CrvDrawText(line, row++, 1, false, 1);
            break;
        }
        case CtlJustifier: {
            CrvJustifierSample j;
            if (!CrvGetJustifierState(port, j))
                break;
            std::snprintf(line, sizeof line, "#%d %d: (%03d,%03d) %c%c%c / (%03d,%03d) %c%c%c", port + 1, ids[0] + 1,
                          j.X[0], j.Y[0], (j.Buttons & 0x80) ? 'T' : ' ', (j.Buttons & 0x20) ? 'S' : ' ',
                          j.Offscreen[0] ? 'O' : ' ', j.X[1], j.Y[1], (j.Buttons & 0x40) ? 'T' : ' ',
                          (j.Buttons & 0x10) ? 'S' : ' ', j.Offscreen[1] ? 'O' : ' ');
            CrvDrawText(line, row++, 1, false, 1);
            break;
        }
        default: break;
        }
    }
}

}  // namespace

// The format writes "#port id:" padded with spaces to 23 characters. For single-digit values,
// columns 6 to 20 then get one character per bit of kBits, taken from kNames in the same order, or
// a space when the button is not held.
void CrvFormatJoypadLine(char line[24], int port, int joypad, uint16_t buttons)
{
    static const uint16_t kBits[15] = {0x0200, 0x0800, 0x0100, 0x0400, 0x0002, 0x0080, 0x8000, 0x4000,
                                       0x0040, 0x0004, 0x0020, 0x0010, 0x0008, 0x1000, 0x2000};
    static const char kNames[15] = {'\xE0', '\xE2', '\xE1', '\xE3', '0', 'A', 'B', 'Y',
                                    'X',    '1',    'L',    'R',    '2', 'S', 's'};
    std::snprintf(line, 24, "#%d %d:%18s", port, joypad, "");
    for (int i = 0; i < 15; i++)
        line[6 + i] = (buttons & kBits[i]) ? kNames[i] : ' ';
}

// The first line's top is the frame height minus 10 per row, where rows is at least the line
// count. For example, height 224, row 1 and one line give 214. Overscan adds 8, and a height that
// is not a multiple of 224 subtracts 8.
void CrvDrawText(const char *text, int32_t row, int32_t x, bool wrap, int32_t monospace)
{
    const int32_t w_frame = IPPU.RenderedWidth;
    const int32_t h_frame = IPPU.RenderedHeight;
    if (!GFX.Screen || w_frame == 0)
        return;
    const uint8_t *s = reinterpret_cast<const uint8_t *>(text);
    if (!monospace) {
        // Without controller lines, proportional text from row 5 up moves down three rows.
        if (row >= 5 && !CoreSettings.DisplayPressedKeys)
            row -= 3;
        if (row < 1)
            row = 1;
        // x past 128 means right-align: for example, glyphs 5 and 5 wide advance 4 + 4, so x = 256
        // - 9 = 247.
        if (x > 128) {
            int32_t sum = 0;
            for (const uint8_t *p = s; *p; p++)
                if (IsGlyph(*p))
                    sum += GlyphWidth(*p, false) - 1;
            x = 256 - (1 + sum);
        }
    }
    int32_t adjust = CoreSettings.ShowOverscan ? 8 : (h_frame % 224 == 0 ? 0 : -8);
    int32_t lines = CountLines(text);
    int32_t rows = row > lines ? row : lines;
    int32_t top = h_frame - kRowHeight * rows + adjust;
    int32_t started = 1;
    const int32_t start_x = x;
    for (const uint8_t *p = s; *p; p++) {
        uint8_t c = *p;
        if (c != '\n' && !IsGlyph(c))
            continue;
        int32_t w = c == '\n' ? 0 : GlyphWidth(c, monospace);
        // A newline or a glyph crossing column 256 starts the next row. Without wrap, or once rows
        // rows have been started, the rest of the text is dropped.
        if (c == '\n' || x + w > 256) {
            if (!wrap || started >= rows)
                return;
            started++;
            top += kRowHeight;
            x = start_x;
            if (c == '\n')
                continue;
        }
        DrawGlyph(c, x, top, monospace);
        // Proportional glyphs advance width - 1, so neighbouring outlines share a column.
        x += monospace ? 6 : w - 1;
    }
}

void CrvDrawOSD(time_t now)
{
    const int32_t w = IPPU.RenderedWidth;
    const int32_t h = IPPU.RenderedHeight;
    char text[64];

    if (CoreSettings.DisplayTime) {
        struct tm local;
        localtime_r(&now, &local);
        std::snprintf(text, sizeof text, "%02u:%02u", static_cast<unsigned>(local.tm_hour),
                      static_cast<unsigned>(local.tm_min));
        CrvDrawText(text, 0, 0, false, 0);
    }

    bool netplay_stats = CoreSettings.DisplayNetplayStats && CrvLoadFlag(CoreSettings.NetPlay);
    // Sampling starts the first time either figure is needed; fps reads 0 until the wall-clock
    // second changes.
    if ((CoreSettings.DisplayFrameRate || netplay_stats) && !frame_rate.set) {
        frame_rate.set = true;
        frame_rate.second = now;
        frame_rate.frames = IPPU.TotalFrames;
        frame_rate.fps = 0;
    }
    if (CoreSettings.DisplayFrameRate) {
        if (now != frame_rate.second) {
            // The rate is frames counted over the elapsed seconds, e.g. 60 frames over 1 second
            // gives 60. When TotalFrames has not grown, the old rate is kept.
            if (IPPU.TotalFrames > frame_rate.frames)
                frame_rate.fps =
                    (IPPU.TotalFrames - frame_rate.frames) / static_cast<uint32_t>(now - frame_rate.second);
            frame_rate.second = now;
            frame_rate.frames = IPPU.TotalFrames;
        }
        std::snprintf(text, sizeof text, "%u fps", frame_rate.fps);
        // Right-aligned, assuming 7 pixels per character.
        CrvDrawText(text, 2, w - 7 * static_cast<int32_t>(std::strlen(text)) - 1, false, 0);
        std::snprintf(text, sizeof text, "%02d/%02d", static_cast<int>(IPPU.DrawnFramesLastSecond),
                      static_cast<int>(Memory.FrameRate));
        CrvDrawText(text, 1, w - 36, false, 0);
    }

    if (netplay_stats) {
        NetplayOSDStatistics n = CrvGetNetplayOSDStatistics();
        // In unsigned arithmetic this is (write - read - 1) mod 120 for indices below 120, e.g.
        // write 5 and read 3 give 1.
        uint32_t waiting = (n.RingWriteIndex + ~n.RingReadIndex + 120) % 120;
        // Heartbeat and jitter show in tenths, e.g. 1234 shows as 1.2.
        std::snprintf(text, 40, "%ums hb%u.%u j%u.%u q%u/%u", n.RoundTrip, n.HeartbeatInterval / 1000,
                      (n.HeartbeatInterval % 1000) / 100, n.HeartbeatJitter / 1000, (n.HeartbeatJitter % 1000) / 100,
                      waiting, n.LargestBacklog);
        CrvDrawText(text, 3, w - 7 * static_cast<int32_t>(std::strlen(text)) - 1, false, 0);
    }

    if (CoreSettings.DisplayPressedKeys)
        DrawControllerLines();

    if (!GFX.InfoMessageQueue.empty()) {
        uint32_t p = CoreSettings.NotificationLocation;
        bool top = p == 2 || p == 3;
        // Locations 1 and 3 pass x = 256, which CrvDrawText right-aligns; 2 and 3 start at the top
        // row (h / 10).
        int32_t x = (p == 1 || p == 3) ? 256 : 1;
        int32_t row = top ? h / 10 : 5;
        // Newest first: each message moves the next one up (bottom) or down (top) by its line
        // count.
        for (auto it = GFX.InfoMessageQueue.rbegin(); it != GFX.InfoMessageQueue.rend(); ++it) {
            CrvDrawText(it->Text.c_str(), row, x, true, 0);
            int32_t n = CountLines(it->Text.c_str());
            row += top ? -n : n;
        }
    }
}

// Called when the buffer holds a fresh picture, so a redraw does not paste rows from an older one.
void CrvForgetStampedFrame() { clean_frame.stamped = false; }

// The queue size when the frame was stamped, or 0 when no stamp is held.
size_t CrvStampedMessageCount() { return clean_frame.stamped ? clean_frame.messages : 0; }

void CrvStampOSD(time_t now)
{
    if (!GFX.Screen || !HasOSDText()) {
        // Without text nothing is saved, so a later redraw must not restore stale rows.
        clean_frame.stamped = false;
        return;
    }
    // Only the flags of rows saved last time are cleared, which avoids rescanning all 478.
    for (int32_t y : clean_frame.rows)
        clean_frame.kept[y] = false;
    clean_frame.rows.clear();
    clean_frame.row_pixels = GFX.RowPixels;
    clean_frame.pixels.resize(static_cast<size_t>(kMaxTextRows) * GFX.RowPixels);
    clean_frame.kept.resize(kMaxTextRows);
    clean_frame.stamping = true;
    CrvDrawOSD(now);
    clean_frame.stamping = false;
    clean_frame.stamped = true;
    clean_frame.messages = GFX.InfoMessageQueue.size();
}

void CrvRedrawPausedFrame()
{
    if (GFX.Screen && CoreSettings.MessagesInImage) {
        // Text stamped at the frame's end is taken away before the queue
        // now is stamped, or old and new text would overlap.
        if (clean_frame.stamped && clean_frame.row_pixels == GFX.RowPixels)
            for (int32_t y : clean_frame.rows) {
                auto from = clean_frame.pixels.begin() + y * GFX.RowPixels;
                std::copy(from, from + GFX.RowPixels, GFX.Screen + y * GFX.RowPixels);
            }
        CrvStampOSD(std::time(nullptr));
    }
    // The host gets the frame whether or not text was restamped.
    CrvFinishFrame(GFX.Screen, IPPU.RenderedWidth, IPPU.RenderedHeight);
}

void CrvQueueInfoMessage(const char *text, int32_t frames)
{
    // 0 means the default length; if that is also 0, the message is dropped.
    if (frames == 0)
        frames = static_cast<int32_t>(CoreSettings.DefaultMessageFrames);
    if (frames == 0)
        return;
    // At most four messages: the oldest are dropped first.
    while (GFX.InfoMessageQueue.size() >= 4)
        GFX.InfoMessageQueue.pop_front();
    GFX.InfoMessageQueue.push_back({text ? text : "", frames});
    // While paused no new frame is drawn, so the message is stamped into the current one at once.
    if (CoreSettings.Paused)
        CrvRedrawPausedFrame();
}

void CrvClearInfoMessages()
{
    GFX.InfoMessageQueue.clear();
    CrvClearOSDImage();
}

void CrvSetOSDImage(const uint32_t *pixels, int32_t width, int32_t height)
{
    OSDImageState &img = GFX.OSDImage;
    // Readers take ImageWidth x ImageHeight pixels: a size without pixels
    // behind it is stored as no image.
    if (width > 0 && height > 0 && pixels) {
        img.ImagePixels.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
    } else {
        img.ImagePixels.clear();
        width = height = 0;
    }
    img.ImageWidth = width;
    img.ImageHeight = height;
    // The generation changes on every set or clear, so a reader can notice a new image even at the
    // same size.
    img.ImageGeneration++;
}

void CrvClearOSDImage()
{
    OSDImageState &img = GFX.OSDImage;
    img.ImagePixels.clear();
    img.ImageWidth = 0;
    img.ImageHeight = 0;
    img.ImageGeneration++;
}

void CrvAgeInfoMessages()
{
    auto &q = GFX.InfoMessageQueue;
    for (auto it = q.begin(); it != q.end();) {
        // Each call takes one frame from every message and removes those that reach 0.
        if (--it->FramesLeft == 0)
            it = q.erase(it);
        else
            ++it;
    }
    if (q.empty())
        CrvClearOSDImage();
}
