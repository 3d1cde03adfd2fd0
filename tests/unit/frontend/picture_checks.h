// What the drawing tests share: a known frame as the core hands it out and
// the comparison of a grabbed picture with the one expected.
#pragma once
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <QtTest>
#include <map>
#include <memory>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "emu_application.h"
#include "ui/emu_main_window.h"
#include "video/emu_canvas.h"

inline uint16_t RGB565(int r, int g, int b)
{
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// A 256 x 224 frame in rows 512 pixels apart, as the core's are: eight
// colour bars over the top half, a 16-pixel checkerboard below.
inline constexpr int kFrameWidth = 256, kFrameHeight = 224, kFramePitch = 1024;
inline std::vector<uint16_t> TestFrame()
{
    static const int bars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                   {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {40, 40, 40}};
    std::vector<uint16_t> frame(kFramePitch / 2 * kFrameHeight, RGB565(255, 0, 0));
    for (int y = 0; y < kFrameHeight; y++)
        for (int x = 0; x < kFrameWidth; x++) {
            uint16_t &p = frame[y * (kFramePitch / 2) + x];
            if (y < kFrameHeight / 2) {
                const int *c = bars[x / 32];
                p = RGB565(c[0], c[1], c[2]);
            } else {
                p = ((x / 16 + y / 16) & 1) ? RGB565(0, 0, 0) : RGB565(255, 128, 0);
            }
        }
    return frame;
}

inline int Distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The frame as the canvases should show it, before scaling.
inline QImage FrameImage(const std::vector<uint16_t> &frame)
{
    return QImage(reinterpret_cast<const uchar *>(frame.data()), kFrameWidth, kFrameHeight, kFramePitch,
                  QImage::Format_RGB16)
        .convertToFormat(QImage::Format_RGB32);
}

// Starts the emulation thread and shows the main window with the canvas of
// the configured driver at 640 x 480 (the menu and status bars around it);
// null when the window or the canvas never showed at that size.
inline EmuMainWindow *ShowMainWindow(EmuApplication &app)
{
    app.startThread();
    auto *window = new EmuMainWindow(&app);
    {
        // A game may still run from before, and its frames ask for the window.
        EmuThread::Hold hold = app.holdThread();
        app.window.reset(window);
    }
    window->resize(640, 480);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return nullptr;
    window->createCanvas();
    if (!QTest::qWaitFor([&] { return window->canvas->height() > 100; }))
        return nullptr;
    window->resize(QSize(640, 480) + window->size() - window->canvas->size());
    if (!QTest::qWaitFor([&] { return window->canvas->size() == QSize(640, 480); }))
        return nullptr;
    return window;
}

// What the screen shows of the canvas.
inline QImage GrabCanvas(QWidget *window, QWidget *canvas)
{
    const QPoint origin = canvas->mapTo(window, QPoint(0, 0));
    return window->screen()
        ->grabWindow(window->winId(), origin.x(), origin.y(), canvas->width(), canvas->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Share of pixels that differ by more than `tolerance` in some channel.
inline double Mismatch(const QImage &a, const QImage &b, int tolerance)
{
    if (a.size() != b.size())
        return 1.0;
    long bad = 0;
    for (int y = 0; y < a.height(); y++)
        for (int x = 0; x < a.width(); x++)
            bad += Distance(a.pixel(x, y), b.pixel(x, y)) > tolerance;
    return double(bad) / (a.width() * a.height());
}

// The most frequent colour and how many distinct colours there are.
inline std::pair<QRgb, int> Colours(const QImage &image)
{
    std::map<QRgb, int> count;
    for (int y = 0; y < image.height(); y++)
        for (int x = 0; x < image.width(); x++)
            count[image.pixel(x, y) | 0xFF000000]++;
    auto top =
        std::max_element(count.begin(), count.end(), [](const auto &l, const auto &r) { return l.second < r.second; });
    return {top->first, int(count.size())};
}

// A GLSL pass file of the OpenGL shader chain: a vertex stage that hands
// the texture coordinates on as "uv", and the given fragment stage, which
// writes "FragColor".
inline std::string GLSLPassSource(const std::string &fragment, const std::string &first_line = "")
{
    return first_line + R"(#if defined(VERTEX)
in vec4 VertexCoord;
in vec4 TexCoord;
out vec2 uv;
uniform mat4 MVPMatrix;
void main() { gl_Position = MVPMatrix * VertexCoord; uv = TexCoord.xy; }
#elif defined(FRAGMENT)
in vec2 uv;
out vec4 FragColor;
)" + fragment +
           "\n#endif\n";
}

// The start of a slang pass file up to its fragment stage's body: the push
// constant SourceSize, a uniform block with MVP and Strength, and "uv"
// handed on to the fragment stage, which writes "FragColor".
inline constexpr const char *kSlangPassHead = R"(#version 450
layout(push_constant) uniform Push { vec4 SourceSize; } params;
layout(std140, set = 0, binding = 0) uniform UBO { mat4 MVP; float Strength; } global;
#pragma stage vertex
layout(location = 0) in vec4 Position;
layout(location = 1) in vec2 TexCoord;
layout(location = 0) out vec2 uv;
void main() { gl_Position = global.MVP * Position; uv = TexCoord; }
#pragma stage fragment
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 FragColor;
)";
