// What the emulator commands showed on screen and asked of the sound and
// netplay hooks, recorded by link-time wraps.
#pragma once
#include <string>
#include <vector>

namespace corvid::test {
extern std::vector<std::string> shownTexts;
extern std::vector<int> toggledChannels;
extern int swapBroadcasts;
}  // namespace corvid::test
