// Stand-in for the netplay client.
#include "netplay/netplay_stats.h"

NetplayOSDStatistics CrvGetNetplayOSDStatistics() { return {}; }
