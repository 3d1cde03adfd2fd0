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
    netplayCancelConnect();
    EmuThread::Hold hold = holdThread();
    return core->netplayConnect(host, port);
}

bool EmuApplication::netplayBeginConnect(const std::string &host, int port)
{
    netplayCancelConnect();
    EmuThread::Hold hold = holdThread();
    core->netplayDisconnect();
    if (!core->beginConnect(host, port))
        return false;
    auto wait = std::chrono::milliseconds(20) * core->netplayConnectChecks;
    connectAttempt.emplace(ConnectAttempt{std::move(hold), host, port, std::chrono::steady_clock::now() + wait});
    return true;
}

EmuCore::ConnectState EmuApplication::netplayPollConnect()
{
    if (!connectAttempt)
        return EmuCore::ConnectState::Failed;
    EmuCore::ConnectState state = core->connectState();
    if (state == EmuCore::ConnectState::Pending && std::chrono::steady_clock::now() >= connectAttempt->deadline) {
        // Abandoned first: a handshake cut short would word its own error.
        core->abandonConnect();
        core->setConnectTimedOut();
        state = EmuCore::ConnectState::Failed;
    }
    if (state == EmuCore::ConnectState::Pending)
        return state;
    if (state == EmuCore::ConnectState::Connected) {
        core->completeConnect();
        core->showMessage("Connected to " + connectAttempt->host + ":" + std::to_string(connectAttempt->port));
    }
    connectAttempt.reset();
    return state;
}

void EmuApplication::netplayCancelConnect()
{
    if (!connectAttempt)
        return;
    core->abandonConnect();
    connectAttempt.reset();
}

bool EmuApplication::netplayStartServer(int port)
{
    netplayCancelConnect();
    EmuThread::Hold hold = holdThread();
    return core->netplayStartServer(port);
}

void EmuApplication::netplayDisconnect()
{
    netplayCancelConnect();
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
