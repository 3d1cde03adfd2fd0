/*
 * Holds what the link-time wrapped emulator commands record: each shown text (a null text kept as
 * empty), each toggled sound channel, and a count of swap broadcasts; tests empty these
 * themselves.
 */
#include "command_doubles.h"

namespace corvid::test {
std::vector<std::string> shownTexts;
std::vector<int> toggledChannels;
int swapBroadcasts = 0;
}  // namespace corvid::test

// tests.cmake wraps these calls of the emulator commands.
extern "C" void __wrap__Z19CrvQueueInfoMessagePKci(const char *text, int32_t)
{
    corvid::test::shownTexts.push_back(text ? text : "");
}
extern "C" void __wrap__Z21CrvToggleSoundChanneli(int channel) { corvid::test::toggledChannels.push_back(channel); }
extern "C" void __wrap__Z30CrvNetplayBroadcastSwapJoypadsv() { corvid::test::swapBroadcasts++; }
