// The netplay client's figures that the on-screen display shows.
#pragma once
#include <cstdint>

struct NetplayOSDStatistics {
    uint32_t RoundTrip;          // ms, changed joypad sent until it came back
    uint32_t HeartbeatInterval;  // us, smoothed
    uint32_t HeartbeatJitter;    // us, smoothed
    uint32_t LargestBacklog;     // frames
    uint32_t RingWriteIndex;
    uint32_t RingReadIndex;
};

NetplayOSDStatistics CrvGetNetplayOSDStatistics();
