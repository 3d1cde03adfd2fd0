// The core's messages while it is paused: no frame ages them, so they age
// by a steady clock at the game's frame rate.
#include "paused_messages.h"

#include <atomic>
#include <chrono>

#include "bridge/core_settings.h"
#include "host/cartridge.h"
#include "host/video.h"

namespace {
int64_t pausedSinceMs = -1;
int64_t SteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
std::atomic<int64_t (*)()> messageClock{&SteadyMilliseconds};
// The queue held messages at the last ageing: only then does the time
// since count against them.
bool agingMessages = false;
}  // namespace

void ageOnScreenMessages(int64_t nowMs)
{
    if (!CoreSettings.Paused && !CrvLoadFlag(CoreSettings.ForcedPause)) {
        pausedSinceMs = -1;
        return;
    }
    // Nothing is drawn while paused and quiet: a message posted since
    // starts its time now, not when the last one left.
    if (pausedSinceMs < 0 || nowMs < pausedSinceMs || !agingMessages) {
        pausedSinceMs = nowMs;
        agingMessages = !CrvInfoMessages().empty();
        return;
    }
    const int64_t rate = CrvGameFrameRate() > 0 ? CrvGameFrameRate() : 60;
    const int64_t frames = (nowMs - pausedSinceMs) * rate / 1000;
    // Keep the part of a frame not yet counted.
    pausedSinceMs += frames * 1000 / rate;
    for (int64_t i = 0; i < frames && !CrvInfoMessages().empty(); i++)
        CrvAgeInfoMessages();
    agingMessages = !CrvInfoMessages().empty();
}

void ageOnScreenMessagesNow() { ageOnScreenMessages(messageClock.load()()); }

void setOnScreenMessageClock(int64_t (*clock)()) { messageClock = clock ? clock : &SteadyMilliseconds; }
