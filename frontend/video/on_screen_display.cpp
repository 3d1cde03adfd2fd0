/*
 * Draws the on-screen display with Dear ImGui for one frame at a time. createOnScreenDisplay makes
 * the single ImGui context and loads the fonts; each buildOnScreenDisplay starts a new ImGui frame
 * and stacks text boxes into the foreground draw list: clock, frame rate, netplay figures,
 * controller rows, pause or turbo indicator, then the core's messages. Every box goes through
 * drawTextBox, which also records it in boxes and, for a message with an image, records where the
 * image went. The file-scope state persists between builds; boxes and imageDrawn are reset at the
 * start of each build, and the renderer calls ImGui::Render's output afterwards.
 */
#include "on_screen_display.h"

#include <QFile>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "bridge/core_settings.h"
#include "host/cartridge.h"
#include "host/input.h"
#include "host/machine.h"
#include "host/netplay.h"
#include "host/video.h"

namespace {
OnScreenDisplaySettings osd;
// Kept at file scope because ImGui holds a pointer to the glyph ranges rather than copying them,
// so the array must outlive the font atlas build.
ImVector<ImWchar> glyphRanges;
ImTextureID imageHandle = nullptr;
bool imageByImGui = true;
bool imageDrawn = false;
ImVec2 imageMin, imageMax;
std::vector<OnScreenBox> boxes;

struct {
    time_t second = 0;
    uint32_t frames = 0;
    uint32_t rate = 0;
    bool started = false;
} frameRate;

std::atomic<bool> messagesPending{false};

// Fonts the system ships: the first for Latin text and the symbols, the
// rest merged in for Japanese.
const char *const kMainFonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
const char *const kJapaneseFonts[] = {"/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
                                      "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"};

// Returns the first listed path that exists, or nullptr when none does.
const char *FirstExisting(const char *const *paths, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (QFile::exists(paths[i]))
            return paths[i];
    return nullptr;
}

// Builds one glyph range set covering default Latin, Japanese and the arrow and indicator symbols,
// so the main font supplies those symbols too.
void LoadFont()
{
    ImGuiIO &io = ImGui::GetIO();
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(io.Fonts->GetGlyphRangesDefault());
    builder.AddRanges(io.Fonts->GetGlyphRangesJapanese());
    builder.AddText("←↑→↓▶❚");
    glyphRanges.clear();
    builder.BuildRanges(&glyphRanges);

    const float size = static_cast<float>(osd.fontSize);
    const char *main = FirstExisting(kMainFonts, std::size(kMainFonts));
    // With no main font on disk, or a failed load, ImGui's built-in font is used at the configured
    // size, so text still draws.
    if (!main || !io.Fonts->AddFontFromFileTTF(main, size, nullptr, glyphRanges.Data)) {
        ImFontConfig config;
        config.SizePixels = size;
        io.Fonts->AddFontDefault(&config);
    }
    // The Japanese font is merged into the previous font rather than added as a separate one, so a
    // single font covers both scripts; it is skipped when no listed file exists.
    if (const char *japanese = FirstExisting(kJapaneseFonts, std::size(kJapaneseFonts))) {
        ImFontConfig merge;
        merge.MergeMode = true;
        io.Fonts->AddFontFromFileTTF(japanese, size, &merge, io.Fonts->GetGlyphRangesJapanese());
    }
}

ImDrawList *DrawList() { return ImGui::GetForegroundDrawList(); }

ImVec2 Measure(const char *begin, const char *end, float size, float wrap)
{
    // A maximum width near float's largest value leaves wrapping to the wrap argument alone; wrap
    // 0 means no wrapping.
    return ImGui::GetFont()->CalcTextSizeA(size, 3.4e38f, wrap, begin, end);
}

// Draws one row per joypad or mouse port, stacked up from the bottom and centred horizontally; r
// counts the rows still to draw, so with two rows port 1's row sits at H - 2(h + p) and port 2's
// at H - (h + p).
void DrawControllerRows(int W, int H)
{
    const int s = osd.spacing;
    const int p = s / 2;
    const float f = static_cast<float>(osd.fontSize);
    // Each of the 12 button labels gets one cell as wide as the arrow plus a space, so the row
    // width is the label plus 12 cells.
    const int c = static_cast<int>(Measure("→ ", nullptr, f, 0).x);
    int32_t types[2];
    uint8_t ids[2][4];
    int n = 0;
    for (int port = 0; port < 2; port++) {
        CrvQueryController(port, types[port], ids[port][0], ids[port][1], ids[port][2], ids[port][3]);
        // Only joypads and mice count towards the rows; with none, nothing is drawn.
        n += types[port] == CtlJoypad || types[port] == CtlMouse;
    }
    if (n == 0)
        return;
    static const char *const names[12] = {"↑", "↓", "←", "→", "A", "B", "Y", "X", "L", "R", "St", "Sel"};
    // bits[i] is the joypad mask tested for names[i]; a pressed button is drawn in the text
    // colour, a released one in the dim colour.
    static const uint16_t bits[12] = {0x0800, 0x0400, 0x0200, 0x0100, 0x0080, 0x8000,
                                      0x4000, 0x0040, 0x0020, 0x0010, 0x1000, 0x2000};
    int r = n;
    for (int port = 0; port < 2; port++) {
        char text[64];
        if (types[port] == CtlJoypad) {
            std::snprintf(text, sizeof text, "#%d ", port + 1);
            ImVec2 label = Measure(text, nullptr, f, 0);
            const int w = static_cast<int>(label.x + 2 * p + 12 * c), h = static_cast<int>(label.y + 2 * p);
            const float left = static_cast<int>((W - w) / 2), top = static_cast<int>(H - (h + p) * r);
            DrawList()->AddRectFilled(ImVec2(left, top), ImVec2(left + w, top + h), osd.background, p / 2.0f);
            DrawList()->AddText(nullptr, f, ImVec2(left + p, top + p), osd.text, text);
            const uint16_t buttons = CrvGetJoypadButtons(ids[port][0]);
            float x = static_cast<int>(left + p + label.x);
            for (int i = 0; i < 12; i++, x += c)
                DrawList()->AddText(nullptr, f, ImVec2(x, top + p), (buttons & bits[i]) ? osd.text : osd.dim, names[i]);
            boxes.push_back({text, ImVec2(left, top), ImVec2(left + w, top + h)});
            r--;
        } else if (types[port] == CtlMouse) {
            CrvMouseSample mouse{};
            // A mouse whose state cannot be read gets no row and does not decrement r.
            if (!CrvGetMouseState(port, mouse))
                continue;
            // Shows the port, the controller id plus one, the position zero-padded to three
            // digits, and L or R while bit 0x40 or 0x80 of Status is set.
            std::snprintf(text, sizeof text, "#%d %d: (%03d,%03d) %c%c", port + 1, ids[port][0] + 1, mouse.PosX,
                          mouse.PosY, (mouse.Status & 0x40) ? 'L' : ' ', (mouse.Status & 0x80) ? 'R' : ' ');
            ImVec2 size = Measure(text, nullptr, f, 0);
            const int w = static_cast<int>(size.x + 2 * p), h = static_cast<int>(size.y + 2 * p);
            const float left = static_cast<int>((W - w) / 2), top = static_cast<int>(H - (h + p) * r);
            DrawList()->AddRectFilled(ImVec2(left, top), ImVec2(left + w, top + h), osd.background, p / 2.0f);
            DrawList()->AddText(nullptr, f, ImVec2(left + p, top + p), osd.text, text);
            boxes.push_back({text, ImVec2(left, top), ImVec2(left + w, top + h)});
            r--;
        }
    }
}
}  // namespace

bool createOnScreenDisplay(const OnScreenDisplaySettings *settings)
{
    // A second call with a context already present keeps the existing settings and fonts and still
    // reports success.
    if (ImGui::GetCurrentContext())
        return true;
    osd = settings ? *settings : OnScreenDisplaySettings();
    // Sizes beyond these make boxes whose sums leave the int range.
    osd.fontSize = std::clamp(osd.fontSize, 8, 256);
    osd.spacing = std::clamp(osd.spacing, 0, 128);
    ImGui::CreateContext();
    ImGuiIO &io = ImGui::GetIO();
    // A null ini file name stops ImGui from saving window layout to disk; NoMouse keeps the
    // overlay from reacting to the pointer.
    io.IniFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NoMouse;
    ImGui::StyleColorsLight();
    LoadFont();
    return true;
}

void destroyOnScreenDisplay()
{
    if (ImGui::GetCurrentContext())
        ImGui::DestroyContext();
    // Cleared so that a later context does not draw a handle that belonged to the destroyed
    // renderer.
    imageHandle = nullptr;
}

bool onScreenDisplayExists() { return ImGui::GetCurrentContext() != nullptr; }

void setOnScreenImage(ImTextureID handle, bool drawnByImGui)
{
    imageHandle = handle;
    imageByImGui = drawnByImGui;
}

bool onScreenImageRect(ImVec2 &min, ImVec2 &max)
{
    min = imageMin;
    max = imageMax;
    return imageDrawn;
}

const std::vector<OnScreenBox> &lastOnScreenBoxes() { return boxes; }

// Maps single bytes to three-byte UTF-8: 0xA1 to 0xBF become EF BD followed by the same byte (0xB1
// gives EF BD B1), bytes from 0xC0 up become EF BE followed by the byte minus 0x40 (0xC0 gives EF
// BE 80); every other byte is copied unchanged.
std::string convertOSDText(const std::string &text)
{
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char b : text) {
        if (b >= 0xA1 && b <= 0xBF) {
            out += '\xEF';
            out += '\xBD';
            out += static_cast<char>(b);
        } else if (b >= 0xC0) {
            out += '\xEF';
            out += '\xBE';
            out += static_cast<char>(b - 0x40);
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

std::string onScreenFrameRateText(time_t now)
{
    // The first call only sets the baseline, so the rate stays 0 until the wall-clock second
    // changes.
    if (!frameRate.started) {
        frameRate.started = true;
        frameRate.second = now;
        frameRate.frames = CrvTotalFrames();
    }
    if (now != frameRate.second) {
        // Frames emulated since the last change divided by the seconds elapsed: 120 frames over 2
        // seconds gives 60; when the frame count has not risen the rate is 0.
        frameRate.rate = CrvTotalFrames() > frameRate.frames
                             ? (CrvTotalFrames() - frameRate.frames) / static_cast<uint32_t>(now - frameRate.second)
                             : 0;
        frameRate.second = now;
        frameRate.frames = CrvTotalFrames();
    }
    char text[64];
    std::snprintf(text, sizeof text, "%u fps\n%02d/%02d", frameRate.rate, static_cast<int>(CrvDrawnFramesLastSecond()),
                  static_cast<int>(CrvGameFrameRate()));
    return text;
}

bool onScreenMessagesPending() { return messagesPending.load(std::memory_order_relaxed); }

// Sizes the text first, then draws the background box, the optional image and the text, records
// the box and returns its width and height. With bigFirst the text up to the first newline is
// drawn 1.2 times larger above the rest. x and y are the box's right or left edge and bottom or
// top edge as the align flags choose; the box origin is truncated to whole pixels.
ImVec2 drawTextBox(const char *text, float x, float y, float pad, bool alignRight, bool alignBottom, float wrap,
                   ImTextureID image, float imageSize, bool bigFirst)
{
    const float f = static_cast<float>(osd.fontSize);
    const float extra = image ? imageSize + pad : 0.0f;
    // The image and its padding take space from the wrap width, so the text wraps inside the
    // remaining width.
    const float textWrap = wrap != 0.0f ? wrap - extra : 0.0f;
    const char *end = text + std::strlen(text);
    const char *split = bigFirst ? std::strchr(text, '\n') : nullptr;
    ImVec2 first(0, 0), rest;
    if (split) {
        first = Measure(text, split, 1.2f * f, textWrap);
        rest = Measure(split + 1, end, f, textWrap);
    } else {
        rest = Measure(text, end, f, textWrap);
    }
    const float contentW = std::max(first.x, rest.x) + extra;
    // The box is at least as tall as the image, which is then centred vertically.
    const float contentH = std::max(imageSize, first.y + rest.y);
    const float bw = contentW + 2 * pad, bh = contentH + 2 * pad;
    const float ox = static_cast<int>(alignRight ? x - bw : x);
    const float oy = static_cast<int>(alignBottom ? y - bh : y);
    DrawList()->AddRectFilled(ImVec2(ox, oy), ImVec2(ox + bw, oy + bh), osd.background, osd.spacing / 2.0f);

    float tx = ox + pad, ty = oy + pad;
    if (image) {
        const float top = oy + (bh - imageSize) / 2;
        // The image sits on the side the box is anchored to; only with left alignment does the
        // text move right past it.
        const float left = alignRight ? ox + bw - pad - imageSize : tx;
        if (!alignRight)
            tx += imageSize + pad;
        imageMin = ImVec2(left, top);
        imageMax = ImVec2(left + imageSize, top + imageSize);
        imageDrawn = true;
        // A renderer that cannot draw ImGui images still gets imageMin and imageMax recorded for
        // drawing the image itself.
        if (imageByImGui)
            DrawList()->AddImage(image, imageMin, imageMax, ImVec2(0, 0), ImVec2(1, 1));
    }
    if (split) {
        DrawList()->AddText(nullptr, 1.2f * f, ImVec2(tx, ty), osd.text, text, split, textWrap);
        ty += first.y;
        DrawList()->AddText(nullptr, f, ImVec2(tx, ty), osd.text, split + 1, end, textWrap);
    } else {
        DrawList()->AddText(nullptr, f, ImVec2(tx, ty), osd.text, text, end, textWrap);
    }
    boxes.push_back({text, ImVec2(ox, oy), ImVec2(ox + bw, oy + bh)});
    return ImVec2(bw, bh);
}

bool buildOnScreenDisplay(int W, int H)
{
    // With no game loaded or no context nothing is built, and the pending flag is cleared so a
    // paused picture is not redrawn for messages.
    if (CrvGamePath().empty() || !ImGui::GetCurrentContext()) {
        messagesPending.store(false, std::memory_order_relaxed);
        return false;
    }
    // Both are reset per build so lastOnScreenBoxes and onScreenImageRect describe only this
    // frame.
    boxes.clear();
    imageDrawn = false;
    const int s = osd.spacing;
    ImGuiIO &io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(W), static_cast<float>(H));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    ImGui::NewFrame();

    if (CoreSettings.DisplayTime) {
        time_t now = time(nullptr);
        struct tm local;
        localtime_r(&now, &local);
        char text[16];
        std::snprintf(text, sizeof text, "%02u:%02u", static_cast<unsigned>(local.tm_hour),
                      static_cast<unsigned>(local.tm_min));
        // The clock is anchored to the bottom-right corner, inset by the spacing.
        drawTextBox(text, W - s, H - s, s, true, true, 0, nullptr, 0, false);
    }

    float y = s;
    if (CoreSettings.DisplayFrameRate) {
        std::string text = onScreenFrameRateText(time(nullptr));
        ImVec2 box = drawTextBox(text.c_str(), W - s, y, s, true, false, 0, nullptr, 0, false);
        // The next top-right box starts below the frame rate box plus one spacing.
        y = static_cast<int>(y + s + box.y);
    }
    if (CoreSettings.DisplayNetplayStats && CrvLoadFlag(CoreSettings.NetPlay)) {
        NetplayOSDStatistics n = CrvGetNetplayOSDStatistics();
        // Entries between the read and write indices of the ring: write 5 and read 3 give (5 + 120
        // - 3 + 119) % 120 = 1.
        const uint32_t waiting = (n.RingWriteIndex + 120 - n.RingReadIndex + 119) % 120;
        char text[256];
        // Interval and jitter are shown in thousands with one decimal: 1250 shows as 1.2.
        std::snprintf(text, sizeof text, "%ums hb%u.%u j%u.%u q%u/%u", n.RoundTrip, n.HeartbeatInterval / 1000,
                      (n.HeartbeatInterval % 1000) / 100, n.HeartbeatJitter / 1000, (n.HeartbeatJitter % 1000) / 100,
                      waiting, n.LargestBacklog);
        drawTextBox(text, W - s, y, s, true, false, 0, nullptr, 0, false);
    }

    if (CoreSettings.DisplayPressedKeys)
        DrawControllerRows(W, H);

    if (CoreSettings.DisplayIndicators) {
        if (CrvLoadFlag(CoreSettings.ForcedPause) || CoreSettings.Paused)
            drawTextBox("❚❚", s, s, s, false, false, 0, nullptr, 0, false);
        else if (CoreSettings.TurboMode)
            drawTextBox("▶▶", s, s, s, false, false, 0, nullptr, 0, false);
    }

    ageOnScreenMessagesNow();
    const auto &queue = CrvInfoMessages();
    messagesPending.store(!queue.empty(), std::memory_order_relaxed);
    if (!queue.empty()) {
        const uint32_t where = CoreSettings.NotificationLocation;
        // Location 0 is bottom-left, 1 bottom-right, 2 top-left and 3 top-right.
        const bool right = where == 1 || where == 3, top = where == 2 || where == 3;
        const float x = right ? W - s : s;
        float my = top ? s : H - s;
        bool newest = true;
        // Messages are walked from the end of the queue, which is treated as newest; only that one
        // may carry the image, and each following box steps away from the corner by its height
        // plus half the spacing.
        for (auto it = queue.rbegin(); it != queue.rend(); ++it) {
            std::string text = convertOSDText(it->Text);
            ImTextureID image = newest && imageHandle && CrvOSDImage().ImageWidth > 0 ? imageHandle : nullptr;
            // Message text wraps at the canvas width minus four spacings, and the image is twice
            // the font size square.
            ImVec2 box = drawTextBox(text.c_str(), x, my, s, right, !top, W - 4 * s, image, 2.0f * osd.fontSize, true);
            const float step = static_cast<int>(box.y + s / 2);
            my += top ? step : -step;
            newest = false;
        }
    }

    ImGui::Render();
    return true;
}
