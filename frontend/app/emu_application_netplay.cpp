// The netplay operations of the menu and the netplay dialog. Starting,
// joining and leaving run under a hold on the emulation thread, as they
// reset the machine; the rest only read or set single values shared with
// the netplay threads.
#include <QTimer>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "emu_application.h"
#include "emu_core.h"
#include "host/netplay.h"

namespace {
// How often a running session is looked at: the end of one is told within it.
constexpr int kNetplayWatchMs = 200;
}  // namespace

bool EmuApplication::netplayConnect(const std::string &host, int port)
{
    // A pending asynchronous attempt and any watched session end first; the session is recorded
    // only if the blocking connect succeeds.
    netplayCancelConnect();
    endNetplaySession();
    EmuThread::Hold hold = holdThread();
    bool ok = core->netplayConnect(host, port);
    if (ok)
        beginNetplaySession(false, host, port);
    return ok;
}

bool EmuApplication::netplayBeginConnect(const std::string &host, int port)
{
    netplayCancelConnect();
    endNetplaySession();
    EmuThread::Hold hold = holdThread();
    core->netplayDisconnect();
    if (!core->beginConnect(host, port))
        return false;
    // The deadline is 20 ms times the core's connect-check count: 50 checks allow one second.
    auto wait = std::chrono::milliseconds(20) * core->netplayConnectChecks;
    // The hold moves into connectAttempt, so the emulation thread stays held until the attempt is
    // reset, whether it completes, fails, times out or is cancelled.
    connectAttempt.emplace(ConnectAttempt{std::move(hold), host, port, std::chrono::steady_clock::now() + wait});
    return true;
}

EmuCore::ConnectState EmuApplication::netplayPollConnect()
{
    // With no attempt open there is nothing to wait for, so it reports Failed rather than Pending.
    if (!connectAttempt)
        return EmuCore::ConnectState::Failed;
    EmuCore::ConnectState state = core->connectState();
    if (state == EmuCore::ConnectState::Pending && std::chrono::steady_clock::now() >= connectAttempt->deadline) {
        // Abandoned first: a handshake cut short would word its own error.
        core->abandonConnect();
        core->setConnectTimedOut();
        state = EmuCore::ConnectState::Failed;
    }
    // Still pending within the deadline: the attempt and its hold stay for the next poll.
    if (state == EmuCore::ConnectState::Pending)
        return state;
    if (state == EmuCore::ConnectState::Connected) {
        core->completeConnect();
        core->showMessage("Connected to " + connectAttempt->host + ":" + std::to_string(connectAttempt->port));
        beginNetplaySession(false, connectAttempt->host, connectAttempt->port);
    }
    // Any finished outcome drops the attempt here, which releases the hold it carried.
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

bool EmuApplication::netplayStartServer(int port, const std::string &address)
{
    netplayCancelConnect();
    // Unlike a client, a server's address may be empty; the status text then reads as all
    // addresses.
    endNetplaySession();
    EmuThread::Hold hold = holdThread();
    bool ok = core->netplayStartServer(port, address);
    if (ok)
        beginNetplaySession(true, address, port);
    return ok;
}

void EmuApplication::netplayDisconnect()
{
    netplayCancelConnect();
    endNetplaySession();
    EmuThread::Hold hold = holdThread();
    core->netplayDisconnect();
}

void EmuApplication::beginNetplaySession(bool server, const std::string &address, int port)
{
    netplaySession = NetplaySession{server, address, port};
    // The timer is made once and reused; start restarts it for each new session.
    if (!netplayWatchTimer) {
        netplayWatchTimer = std::make_unique<QTimer>();
        netplayWatchTimer->setInterval(kNetplayWatchMs);
        connect(netplayWatchTimer.get(), &QTimer::timeout, this, &EmuApplication::watchNetplay);
    }
    netplayWatchTimer->start();
    // Called at once, so the status shows now rather than one interval later.
    watchNetplay();
}

void EmuApplication::endNetplaySession()
{
    // The session is cleared before watchNetplay runs, so it only publishes the empty status and
    // never reports a lost connection for this deliberate end.
    netplaySession.reset();
    if (netplayWatchTimer)
        netplayWatchTimer->stop();
    watchNetplay();
}

void EmuApplication::watchNetplay()
{
    // A recorded session that is no longer active has ended from the other side or the network.
    if (netplaySession && !isNetplayActive()) {
        // Our client's own words say why; a server's instance reads its
        // players' comings and goings there as well.
        std::string why = netplaySession->server ? std::string() : core->netplayErrorText();
        if (why.empty())
            why = "The connection to the netplay server was lost.";
        {
            EmuThread::Hold hold = holdThread();
            core->netplayDisconnect();
        }
        netplaySession.reset();
        // The timer exists here, since netplaySession is only set by beginNetplaySession, which
        // makes it.
        netplayWatchTimer->stop();
        std::string text = "The netplay session has ended: this game now runs on its own.\n\n" + why;
        CrvPostMessage(MsgTypeError, 0, text.c_str());
    }
    QString status = netplayStatusText();
    // The signal goes out only when the text changes, not on every 200 ms tick.
    if (status != shownNetplayStatus) {
        shownNetplayStatus = status;
        emit netplayStatusChanged(status);
    }
}

QString EmuApplication::netplayStatusText() const
{
    if (!netplaySession)
        return {};
    const NetplaySession &s = *netplaySession;
    if (!s.server)
        return tr("Netplay: connected to %1:%2").arg(QString::fromStdString(s.address)).arg(s.port);
    QString where = s.address.empty() ? tr("all addresses, port %1").arg(s.port)
                                      : QString("%1:%2").arg(QString::fromStdString(s.address)).arg(s.port);
    int players = CrvNetplayServerPlayerCount();
    // The number of players is read on each call, so each tick of a server session can change the
    // text.
    QString count = players == 1 ? tr("1 player") : tr("%1 players").arg(players);
    return tr("Netplay server listening on %1 (%2)").arg(where, count);
}

std::string EmuApplication::netplayErrorText() const { return core->netplayErrorText(); }

bool EmuApplication::isNetplayActive() const
{
    // Both the netplay flag and a connected client are needed; either alone counts as inactive.
    return CrvLoadFlag(CoreSettings.NetPlay) && CrvNetplayClientConnected();
}

bool EmuApplication::isNetplayServer() const { return CoreSettings.NetPlayServer; }

// Both queue functions check again for a server with a second client.
void EmuApplication::netplayResyncClients()
{
    if (CrvLoadFlag(CoreSettings.NetPlay) && CoreSettings.NetPlayServer)
        CrvNetplayServerQueueSendFreeze();
}

void EmuApplication::netplaySendRomToClients()
{
    if (CrvLoadFlag(CoreSettings.NetPlay) && CoreSettings.NetPlayServer)
        CrvNetplayServerQueueSync();
}

void EmuApplication::setNetplaySendRomOnConnect(bool enabled) { CrvNetplayServerSetSendROM(enabled); }

void EmuApplication::setNetplaySyncUsingReset(bool enabled) { CrvNetplayServerSetSyncUsingReset(enabled); }

void EmuApplication::setNetplayMaxFramesBehind(int frames) { CrvNetplaySetMaxFrameLoss(frames); }
