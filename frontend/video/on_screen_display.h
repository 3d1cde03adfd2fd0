// The on-screen display of the OpenGL and Vulkan canvases: clock, frame
// rate, netplay figures, pressed buttons, indicators and the core's
// messages, drawn as boxes into Dear ImGui's foreground list. One exists at
// a time; the canvases own the renderer back-ends.
#pragma once
#include <cstdint>
#include <ctime>
#include <imgui.h>
#include <string>
#include <vector>

#include "app/paused_messages.h"

struct OnScreenDisplaySettings {
    int fontSize = 24;
    int spacing = 10;
    ImU32 background = IM_COL32(0, 0, 0, 0x88);
    ImU32 text = IM_COL32(255, 255, 255, 255);
    ImU32 dim = IM_COL32(255, 255, 255, 0x44);
};

bool createOnScreenDisplay(const OnScreenDisplaySettings *settings);
void destroyOnScreenDisplay();
bool onScreenDisplayExists();
// The renderer's handle of the OSD image. A renderer that cannot draw
// ImGui images (Vulkan) draws the image itself at onScreenImageRect.
void setOnScreenImage(ImTextureID handle, bool drawnByImGui = true);
bool buildOnScreenDisplay(int width, int height);
ImVec2 drawTextBox(const char *text, float x, float y, float inset, bool alignRight, bool alignBottom, float wrap,
                   ImTextureID image, float imageSize, bool bigFirst);

// Where the last build put the OSD image; false when it drew none.
bool onScreenImageRect(ImVec2 &min, ImVec2 &max);

// What one build drew, for the canvases' tests.
struct OnScreenBox {
    std::string text;
    ImVec2 min, max;
};
const std::vector<OnScreenBox> &lastOnScreenBoxes();

// Half-width katakana bytes of ROM titles as UTF-8.
std::string convertOSDText(const std::string &text);
// "%u fps\n%02d/%02d" for the wall-clock second now; 0 fps for a second
// in which no frame was emulated (paused).
std::string onScreenFrameRateText(time_t now);
// The last build drew messages, so a paused picture needs redrawing for
// them to leave. Safe to read from any thread.
bool onScreenMessagesPending();
