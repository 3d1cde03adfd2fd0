// The netplay operations of the menu and the netplay dialog. Starting,
// joining and leaving run under a hold on the emulation thread, as they
// reset the machine; the rest only read or set single values shared with
// the netplay threads.
#include "bridge/core_settings.h"
#include "emu_application.h"
#include "emu_core.h"
#include "host/netplay.h"

bool EmuApplication::netplayConnect(const std::string &host, int port)
{
    EmuThread::Hold hold = holdThread();
    return core->netplayConnect(host, port);
}

bool EmuApplication::netplayStartServer(int port)
{
    EmuThread::Hold hold = holdThread();
    return core->netplayStartServer(port);
}

void EmuApplication::netplayDisconnect()
{
    EmuThread::Hold hold = holdThread();
    core->netplayDisconnect();
}

std::string EmuApplication::netplayErrorText() const { return core->netplayErrorText(); }

bool EmuApplication::isNetplayActive() const { return CoreSettings.NetPlay && CrvNetplayClientConnected(); }

bool EmuApplication::isNetplayServer() const { return CoreSettings.NetPlayServer; }

// Both queue functions check again for a server with a second client.
void EmuApplication::netplayResyncClients()
{
    if (CoreSettings.NetPlay && CoreSettings.NetPlayServer)
        CrvNetplayServerQueueSendFreeze();
}

void EmuApplication::netplaySendRomToClients()
{
    if (CoreSettings.NetPlay && CoreSettings.NetPlayServer)
        CrvNetplayServerQueueSync();
}

void EmuApplication::setNetplaySendRomOnConnect(bool enabled) { CrvNetplayServerSetSendROM(enabled); }

void EmuApplication::setNetplaySyncUsingReset(bool enabled) { CrvNetplayServerSetSyncUsingReset(enabled); }

void EmuApplication::setNetplayMaxFramesBehind(int frames) { CrvNetplaySetMaxFrameLoss(frames); }
