// Stand-in for the netplay client and server.
#include "netplay/netplay_server.h"
#include "netplay/netplay_stats.h"

NetplayOSDStatistics CrvGetNetplayOSDStatistics() { return {}; }
void CrvNetplayBroadcastSwapJoypads() {}
