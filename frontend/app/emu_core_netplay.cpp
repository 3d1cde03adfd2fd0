// The bridge's side of netplay: starting a server, joining one and leaving,
// the joypad words swapped in and out of the core around each netplay
// frame, the main loop's netplay messages, and the hooks the netplay client
// calls while it waits.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "emu_core.h"
#include "host/cartridge.h"
#include "host/input.h"
#include "host/machine.h"
#include "host/netplay.h"

namespace {
constexpr uint8_t kConnectPauseReason = 1;

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string ErrorText()
{
    char text[200];
    CrvNetplayGetErrorMessage(text);
    return text;
}

// The client keeps playing the game it has: the server's name is only a
// name, and a different game shows up as a desynchronised session.
bool OnNetplayLoadROM(const char *) { return true; }

void OnNetplayPollInput() { EmuCore::get()->pollNetplayInput(); }

void OnNetplayImageLoaded()
{
    EmuCore *core = EmuCore::get();
    if (core->netplayImageLoaded)
        core->netplayImageLoaded();
}

void OnClearPauseReason(int reason) { CrvClearPauseReason(static_cast<uint8_t>(reason)); }

void OnRunOnCoreThread(void (*work)(void *data), void *data)
{
    EmuCore *core = EmuCore::get();
    if (core->runOnEmulationThread)
        core->runOnEmulationThread([work, data] { work(data); });
    else
        work(data);
}
}  // namespace

void InstallNetplayHooks()
{
    CrvNetplayHooks.loadROM = &OnNetplayLoadROM;
    CrvNetplayHooks.pollInput = &OnNetplayPollInput;
    CrvNetplayHooks.clearPauseReason = &OnClearPauseReason;
    CrvNetplayHooks.runOnCoreThread = &OnRunOnCoreThread;
    CrvNetplayHooks.imageLoaded = &OnNetplayImageLoaded;
}

std::string EmuCore::netplayErrorText() { return ErrorText(); }

void EmuCore::netplayDisconnect()
{
    bool wasServer = CoreSettings.NetPlayServer;
    bool clientLeft = false;
    if (CrvLoadFlag(CoreSettings.NetPlay) && CrvNetplayClientConnected()) {
        CrvNetplayDisconnect();
        clientLeft = true;
    }
    if (CoreSettings.NetPlayServer) {
        CrvNetplayStopServer();
        CoreSettings.NetPlayServer = 0;
    }
    CrvNetplaySetServerPaused(false);
    lastNetplayMessage.clear();
    std::memset(announcedPlayers, 0, sizeof announcedPlayers);
    if (wasServer)
        showMessage("Netplay server stopped");
    else if (clientLeft)
        showMessage("Disconnected from netplay server");
}

void EmuCore::endNetplay()
{
    // The client's and the server's threads must be gone before the
    // process ends, also a connection attempt that timed out.
    CrvNetplayDisconnect();
    CrvNetplayStopServer();
    CoreSettings.NetPlayServer = 0;
}

bool EmuCore::beginConnect(const std::string &host, int port)
{
    if (!gameActive) {
        CrvNetplaySetErrorMessage("Load a ROM before connecting to a Netplay server.");
        return false;
    }
    if (host.find_first_not_of(" \t") == std::string::npos) {
        CrvNetplaySetErrorMessage("Enter the server's address: its host name or IPv4 address.");
        return false;
    }
    CrvAutoSaveSRAM();
    CrvNetplayClearMessages();
    CrvNetplayClearPauseRequest();
    lastNetplayMessage.clear();

    CrvSetFlagBits(CoreSettings.ForcedPause, kConnectPauseReason);
    connectFlags = CrvGetCPUFlags();
    if (!CrvNetplayConnect(host.c_str(), port, CrvGameTitle())) {
        CrvClearPauseReason(kConnectPauseReason);
        return false;
    }
    return true;
}

EmuCore::ConnectState EmuCore::connectState()
{
    // The client thread sets NetPlay once it has been welcomed, or an error.
    if (CrvLoadFlag(CoreSettings.NetPlay))
        return ConnectState::Connected;
    return ErrorText().empty() ? ConnectState::Pending : ConnectState::Failed;
}

void EmuCore::completeConnect()
{
    CrvHardReset();
    CrvSetCPUFlags(connectFlags);
}

void EmuCore::abandonConnect()
{
    // The client thread leaves the pause to whoever abandoned it.
    CrvNetplayDisconnect();
    CrvClearPauseReason(kConnectPauseReason);
}

void EmuCore::setConnectTimedOut()
{
    CrvNetplaySetErrorMessage(
        "Connection attempt timed out.\n\nCheck that the server address and port are correct, and that the "
        "port is forwarded/open on the host's router and firewall.");
}

bool EmuCore::connectToServer(const std::string &host, int port)
{
    if (!beginConnect(host, port))
        return false;
    for (int i = 0; i < netplayConnectChecks && connectState() == ConnectState::Pending; i++)
        Sleep(20);
    switch (connectState()) {
    case ConnectState::Connected: completeConnect(); return true;
    case ConnectState::Failed: return false;
    case ConnectState::Pending: break;
    }
    // The attempt goes on; the next connect or disconnect ends it.
    setConnectTimedOut();
    return false;
}

bool EmuCore::netplayConnect(const std::string &host, int port)
{
    netplayDisconnect();
    bool ok = connectToServer(host, port);
    if (ok)
        showMessage("Connected to " + host + ":" + std::to_string(port));
    return ok;
}

std::string EmuCore::netplayImageFolder()
{
    std::error_code ec;
    std::string base = configFolder.empty() ? std::filesystem::current_path(ec).string() : configFolder;
    std::string folder = base + "/netplay";
    if (!std::filesystem::exists(folder, ec))
        std::filesystem::create_directories(folder, ec);
    return folder;
}

bool EmuCore::netplayStartServer(int port, const std::string &address)
{
    netplayDisconnect();
    if (!gameActive) {
        CrvNetplaySetErrorMessage("Load a ROM before starting a Netplay server.");
        return false;
    }
    CrvAutoSaveSRAM();
    CoreSettings.NetPlayServer = 1;
    if (!CrvNetplayStartServer(port, address.c_str())) {
        CoreSettings.NetPlayServer = 0;
        return false;
    }
    Sleep(50);
    // Our own player reaches the server where it listens.
    if (!connectToServer(address.empty() ? "127.0.0.1" : address, port)) {
        CrvNetplayStopServer();
        CoreSettings.NetPlayServer = 0;
        return false;
    }
    // This instance's own connection is no news to its player, neither in
    // our words nor in the server's warning.
    for (int slot = 0; slot < 8; slot++)
        announcedPlayers[slot] = CrvNetplayServerSlotGreeted(slot);
    char warning[200];
    CrvNetplayGetWarningMessage(warning);
    if (std::strstr(warning, "has connected."))
        lastNetplayMessage = warning;
    showMessage("Netplay server started on port " + std::to_string(port));
    return true;
}

void EmuCore::showNetplayMessages()
{
    if (CrvLoadFlag(CoreSettings.NetPlay) || CoreSettings.NetPlayServer) {
        char text[200];
        CrvNetplayGetWarningMessage(text);
        // Pauses and resumes come and go too often to be worth a message.
        if (text[0] && lastNetplayMessage != text && !std::strstr(text, "has paused") &&
            !std::strstr(text, "has resumed")) {
            lastNetplayMessage = text;
            showMessage(lastNetplayMessage);
        }
    }
    if (!CoreSettings.NetPlayServer)
        return;
    for (int slot = 0; slot < 8; slot++) {
        if (!CrvNetplayServerSlotOpen(slot)) {
            announcedPlayers[slot] = false;
            continue;
        }
        // A connection is a player once it has greeted; until then it is
        // nobody, and may close again at no cost to the players.
        if (announcedPlayers[slot] || !CrvNetplayServerSlotGreeted(slot))
            continue;
        char name[64];
        CrvNetplayServerSlotName(slot, name);
        if (!name[0])
            continue;
        showMessage("Player " + std::to_string(slot + 1) + " on " + name + " has connected.");
        announcedPlayers[slot] = true;
        // The newcomer starts from the game as it is now.
        if (CrvNetplayServerPlayerCount() >= 2)
            CrvNetplayServerQueueSendFreeze();
    }
}

bool EmuCore::syncNetplayJoypads()
{
    if (!CrvLoadFlag(CoreSettings.NetPlay))
        return false;
    bool stalled = CrvNetplayClientStalled();
    // A server held by this client's own pause sends nothing until the
    // resume goes out, and no frame runs to send it.
    if (stalled)
        CrvNetplayResumeIfCaughtUp();
    if (stalled && !CrvNetplayWaitForHeartbeat(100)) {
        CrvNetplaySetServerPaused(true);
        return true;
    }
    CrvNetplaySetServerPaused(false);
    for (int i = 0; i < 8; i++) {
        localJoypads[i] = CrvGetJoypadButtons(i);
        CrvSetJoypadButtons(i, static_cast<uint16_t>(netplayJoypads[i]));
    }
    netplayPadsLoaded = true;
    if (stalled) {
        CrvNetplayEndStall();
        CrvNetplayAdvanceFrame();
    }
    return false;
}

void EmuCore::restoreLocalJoypads()
{
    // Whenever the frame ran on the server's words, even when the session
    // ended during it: they must not stay on the local pads.
    if (!netplayPadsLoaded)
        return;
    netplayPadsLoaded = false;
    for (int i = 0; i < 8; i++)
        CrvSetJoypadButtons(i, static_cast<uint16_t>(localJoypads[i]));
}

void EmuCore::pollNetplayInput()
{
    if (!buttonEventsPending || !CrvLoadFlag(CoreSettings.NetPlay))
        return;
    uint16_t netplayValues[8];
    for (int i = 0; i < 8; i++) {
        netplayValues[i] = CrvGetJoypadButtons(i);
        CrvSetJoypadButtons(i, static_cast<uint16_t>(localJoypads[i]));
    }
    uint32_t before = localJoypads[0];
    processButtonEvents();
    for (int i = 0; i < 8; i++) {
        localJoypads[i] = CrvGetJoypadButtons(i);
        CrvSetJoypadButtons(i, netplayValues[i]);
    }
    // Sent now, so the server has it before this frame's wait is over.
    if (localJoypads[0] != before)
        CrvNetplaySendJoypad(localJoypads[0]);
}
