// The host's reach into the process's own netplay client and the server's
// options.
#include "host/netplay.h"

#include "netplay/netplay_internal.h"

bool CrvNetplayClientStalled() { return NetplayClient.stalled; }

void CrvNetplayEndStall()
{
    NetplayClient.stalled = false;
    NetplayClient.frameCounter++;
}

void CrvNetplaySetServerPaused(bool paused) { NetplayClient.serverPaused = paused; }

void CrvNetplayClearPauseRequest() { NetplayClient.pauseRequested = false; }

void CrvNetplayServerSetSendROM(bool sendROMOnConnect) { NetplayServer.sendROMOnConnect = sendROMOnConnect; }

void CrvNetplayServerSetSyncUsingReset(bool syncUsingReset) { NetplayServer.syncUsingReset = syncUsingReset; }
