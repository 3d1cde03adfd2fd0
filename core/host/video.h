// The finished picture as a host shows it: the frame buffer's layout, the
// last frame drawn, the queue of short messages and the image beside them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct InfoMessage {
    std::string Text;
    int32_t FramesLeft;
};

struct OSDImageState {
    std::vector<uint32_t> ImagePixels;
    int32_t ImageWidth = 0;
    int32_t ImageHeight = 0;
    uint32_t ImageGeneration = 0;
};

// Bytes and pixels from one row of the frame buffer to the next.
uint32_t CrvFrameRowPitch();
uint32_t CrvFrameRowPixels();
// The last frame drawn (RGB565, CrvFrameRowPitch() bytes per row); false,
// and nothing set, while none has been drawn.
bool CrvLastFrame(const uint16_t **pixels, int *width, int *height);

void CrvQueueInfoMessage(const char *text, int32_t frames);
// While paused: the frozen frame sent again, with the messages now queued
// stamped into it when the core draws them into the picture.
void CrvRedrawPausedFrame();
// How many queued messages the last frame sent has stamped into it.
size_t CrvStampedMessageCount();
// Once per emulated frame, at frame start.
void CrvAgeInfoMessages();
// Oldest first, at most 4.
const std::deque<InfoMessage> &CrvInfoMessages();
const OSDImageState &CrvOSDImage();
// Empties the message queue and the image.
void CrvClearInfoMessages();
// RGBA bytes in memory order, width x height of them.
void CrvSetOSDImage(const uint32_t *pixels, int32_t width, int32_t height);
void CrvClearOSDImage();
