// The netplay client: the handshake, the receiving thread that fills the
// joypad ring and releases one heartbeat per JOYPAD, and the per-frame
// exchange on the emulation thread that takes them.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "bridge/core_settings.h"
#include "input/input_commands.h"
#include "memory/byte_order.h"
#include "memory/cart.h"
#include "memory/memmap.h"
#include "memory/multicart.h"
#include "netplay/netplay_internal.h"
#include "netplay/netplay.h"
#include "system/cartridge.h"
#include "system/system.h"

NetplayClientState NetplayClient;

namespace {

// The probe fields are written by both threads.
std::mutex probeLock;

// The path given to the last ROM image a server sent: while it is the
// loaded game's, the game is the server's, not one of the player's files.
std::string serverImagePath;

void Fail(NetplayClientState &c, const char *error)
{
    CrvNetplaySetErrorMessage(error);
    CrvNetplayClientDrop(c);
}

bool SendOrFail(NetplayClientState &c, std::vector<uint8_t> message, const char *error)
{
    if (CrvNetplaySendMessage(c.connection, message, c.peerStallMs))
        return true;
    Fail(c, error);
    return false;
}

bool SendShort(NetplayClientState &c, uint8_t opcode)
{
    return SendOrFail(c, CrvNetplayShortMessage(kNetplayClientMagic, opcode), "Sending 'READY' message failed.");
}

bool SendPause(NetplayClientState &c, bool paused)
{
    uint8_t opcode = ClientPause | (paused ? kNetplayClientPausedBit : 0);
    return SendOrFail(c, CrvNetplayShortMessage(kNetplayClientMagic, opcode), "Sending 'PAUSE' message failed.");
}

bool Receive(NetplayClientState &c, void *data, size_t size)
{
    return CrvNetReceiveAll(c.connection.fd.load(), data, size, c.peerStallMs);
}

// A large payload, with room made as its bytes arrive: a length claimed by
// a peer that then sends nothing costs no more than a chunk.
bool ReceiveGrowing(NetplayClientState &c, std::vector<uint8_t> &data, size_t size)
{
    constexpr size_t kChunk = 1 << 20;
    data.clear();
    while (data.size() < size) {
        size_t at = data.size();
        data.resize(at + std::min(kChunk, size - at));
        if (!Receive(c, data.data() + at, data.size() - at))
            return false;
    }
    return true;
}

// Takes one heartbeat, waiting in 1 ms steps with local input polled.
bool WaitPolling(NetplayClientState &c, int ms)
{
    for (int i = 0; i < ms; i++) {
        if (c.heartbeats.acquire(1))
            return true;
        CrvNetplayPollInput();
    }
    return c.heartbeats.acquire(0);
}

// Waits for the emulation thread to leave the entry at `w`, the one a full
// ring would write next: overwriting it would run a frame on another
// frame's joypads. False when the session ended or no frame was taken for
// ringFullWaitMs (the emulation has stopped).
bool WaitForRingRoom(NetplayClientState &c, int w)
{
    uint64_t since = CrvNetplayNow();
    while (w == c.ringRead.load(std::memory_order_acquire)) {
        if (!c.connected || CrvNetplayDeadlinePassed(since, c.ringFullWaitMs, CrvNetplayNow()))
            return false;
        CrvNetSleepMs(1);
    }
    return true;
}

// Runs f where the core runs, between frames, and waits for it: the
// machine is the emulation thread's, not this receiving thread's.
template <typename F>
void OnCoreThread(F &&f)
{
    CrvNetplayRunOnCoreThread([](void *data) { (*static_cast<std::remove_reference_t<F> *>(data))(); }, &f);
}

void StepRead(NetplayClientState &c)
{
    std::lock_guard<std::mutex> guard(c.ringResetLock);
    int read = c.ringRead.load(std::memory_order_relaxed);
    int next = (read + 1) % kNetplayRingSize;
    // Acquire: an entry published is whole before it is looked at.
    if (next == c.ringWrite.load(std::memory_order_acquire))
        return;
    // Release: the entry left behind is read for the last time; the
    // receiving thread may fill it from here.
    c.ringRead.store(next, std::memory_order_release);
    if (c.ringFrames[next] != c.frameCounter)
        CrvNetplaySetWarningMessage("This Corvid session may be out of sync with the server.");
}

bool ReceiveROMImage(NetplayClientState &c, uint32_t payload)
{
    uint8_t info[5];
    if (payload < sizeof info || !Receive(c, info, sizeof info)) {
        Fail(c, "Error while receiving ROM information.");
        return false;
    }
    uint32_t size = CrvLoadBE32(info + 1);
    // Nothing a cartridge could be made of: the game being played stays.
    if (size < kNetplayROMImageMinSize) {
        Fail(c, "The ROM image from the server is smaller than any cartridge.");
        return false;
    }
    uint64_t rest = static_cast<uint64_t>(payload) - 5;
    size_t room = Memory.ROMBuffer.size() - static_cast<size_t>(Memory.ROM - Memory.ROMBuffer.data());
    if (size >= kNetplayROMImageMaxSize || size >= rest || size > room || rest - size > kNetplayROMFileNameMax + 1) {
        Fail(c, "Size error in ROM image data received from server.");
        return false;
    }
    // Received whole before anything of the running cartridge changes.
    std::vector<uint8_t> image;
    if (!ReceiveGrowing(c, image, size)) {
        Fail(c, "Error while receiving ROM image from server.");
        return false;
    }
    std::vector<uint8_t> nameField(static_cast<size_t>(rest - size));
    std::string name, safe;
    if (!Receive(c, nameField.data(), nameField.size()) ||
        !CrvNetplayNameField(nameField.data(), nameField.size(), name) || !CrvNetplaySafeFileName(name, safe)) {
        Fail(c, "Error while receiving ROM filename from server.");
        return false;
    }
    OnCoreThread([&] {
        Memory.IsHighROM = info[0] ? 1 : 0;
        Memory.IsLowROM = info[0] ? 0 : 1;
        Memory.CopierHeaderCount = 0;
        Memory.ImageSize = size;
        std::memset(Memory.ROM, 0, kNetplayROMImageMaxSize);
        std::memcpy(Memory.ROM, image.data(), size);
        // Only a base name: the server must not choose where our files go.
        // The running game is the server's from here: its files are not
        // written.
        serverImagePath = safe;
        Memory.ROMPath = safe;
        CrvWithholdBatterySaves();
        CrvSetUpLoadedROM(Memory);
        CrvHardReset();
        CoreSettings.NoGameRunning = 0;
    });
    if (CrvNetplayHooks.imageLoaded)
        CrvNetplayHooks.imageLoaded();
    CrvNetplayClientResetRing(c);
    return true;
}

bool ReceiveSRAM(NetplayClientState &c, uint32_t payload)
{
    if (payload > kNetplaySRAMMaxSize || payload > Memory.SRAMBufferSize) {
        Fail(c, "Length error in S-RAM data received from server.");
        return false;
    }
    std::vector<uint8_t> data(payload);
    if (payload && !Receive(c, data.data(), payload)) {
        Fail(c, "Error while receiving S-RAM data from server.");
        return false;
    }
    if (payload)
        OnCoreThread([&] {
            std::memcpy(Memory.SRAM, data.data(), payload);
            // The server's battery RAM must not land in the player's own
            // save file.
            CrvWithholdBatterySaves();
        });
    return true;
}

// False only when the connection failed; a state that does not load is
// reported and the session goes on.
bool ReceiveFreeze(NetplayClientState &c, uint32_t payload)
{
    uint8_t frame[4];
    if (payload < 4 || payload > kNetplayFreezeMaxPayload || !Receive(c, frame, 4)) {
        Fail(c, "Error while receiving freeze file information from server.");
        return false;
    }
    c.frameCounter = CrvLoadBE32(frame);
    std::vector<uint8_t> data;
    if (!ReceiveGrowing(c, data, payload - 4)) {
        Fail(c, "Error while receiving freeze file from server.");
        return false;
    }
    bool loaded = false;
    OnCoreThread([&] {
        loaded = CrvNetplayLoadFreezeData(data.data(), data.size());
        if (loaded)
            CrvWithholdBatterySaves();  // the snapshot brought the server's battery RAM
    });
    if (!loaded)
        CrvNetplaySetErrorMessage("Unable to load freeze file just received.");
    return true;
}

bool ReceiveROMName(NetplayClientState &c, uint32_t payload)
{
    std::vector<uint8_t> field;
    std::string name;
    if (payload > 0 && payload <= kNetplayROMNameMaxPayload)
        field.resize(payload);
    if (field.empty() || !Receive(c, field.data(), payload) || !CrvNetplayNameField(field.data(), payload, name)) {
        Fail(c, "Error while receiving ROM name.");
        return false;
    }
    if (!CrvNetplayLoadROM(name.c_str())) {
        Fail(c, "Disconnected from NetPlay server because you are playing a different game!");
        return false;
    }
    return SendShort(c, ClientROMLoadDone);
}

// The payload length of a message that carries one; false (and the
// connection ends) for a length word shorter than the header.
bool LengthOf(NetplayClientState &c, const NetplayMessageHeader &header, uint32_t &payload)
{
    if (CrvNetplayServerPayloadLength(header, payload))
        return true;
    Fail(c, "Malformed message length from server.");
    return false;
}

bool Handshake(NetplayClientState &c)
{
    NetSocketStage stage;
    int error;
    int fd = CrvNetConnect(c.host.c_str(), c.port, &stage, &error, &c.cancelConnect);
    if (fd < 0) {
        if (error == ECANCELED) {
            // Abandoned by the caller, who has moved on: nothing to report.
        } else if (stage == NetStageLookup)
            CrvNetplaySetErrorMessage(
                "Unable to look up server's IP address from hostname.\n\nUnknown hostname or may be "
                "your nameserver isn't set\nup correctly?");
        else if (stage == NetStageCreate)
            CrvNetplaySetErrorMessage("Creating network socket failed.");
        else if (error == ECONNREFUSED)
            CrvNetplaySetErrorMessage(
                "Connection to remote server socket refused:\n\nIs there actually a Corvid NetPlay "
                "server running\non the remote machine on this port?");
        else
            CrvNetplaySetErrorFormatted("Connection to server failed with error number %d", error);
        CrvNetplayClientDrop(c);
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(c.connection.sendLock);
        c.connection.fd = fd;
    }
    // Abandoned just as the connection was made.
    if (c.cancelConnect) {
        CrvNetplayClientDrop(c);
        return false;
    }
    c.connected = true;
    if (!SendOrFail(c, CrvNetplayHello(CoreSettings.FrameTime, c.romName.c_str()), "Sending 'HELLO' message failed."))
        return false;

    const char *badReply = "Error in 'HELLO' reply packet received from server.";
    uint8_t bytes[kNetplayHeaderSize];
    errno = 0;
    if (!Receive(c, bytes, sizeof bytes)) {
        if (errno == ETIMEDOUT) {
            CrvNetplaySetErrorFormatted(
                "The server did not answer within %d s.\n\nCheck that the address and port "
                "are those of a Corvid netplay server, and that it is running.",
                (c.peerStallMs + 999) / 1000);
            CrvNetplayClientDrop(c);
        } else {
            Fail(c, badReply);
        }
        return false;
    }
    NetplayMessageHeader header = CrvNetplayParseHeader(bytes);
    if (header.magic != kNetplayServerMagic || header.sequence != 0 ||
        CrvNetplayServerOpcode(header.opcodeByte) != ServerWelcome || header.word < kNetplayWelcomeMinLength ||
        header.word > kNetplayWelcomeMaxLength) {
        Fail(c, badReply);
        return false;
    }
    std::vector<uint8_t> payload(header.word - kNetplayHeaderSize);
    if (!Receive(c, payload.data(), payload.size())) {
        Fail(c, badReply);
        return false;
    }
    if (payload[0] != kNetplayProtocolVersion) {
        Fail(c, "The Corvid NetPlay server implements a different\nversion of the protocol. Disconnecting.");
        return false;
    }
    std::string name;
    if (!CrvNetplayNameField(&payload[6], payload.size() - 6, name)) {
        Fail(c, badReply);
        return false;
    }
    c.frameCounter = CrvLoadBE32(&payload[2]);
    bool romFollows = header.opcodeByte & kNetplayWelcomeROMFollows;
    if (!romFollows && name != c.romName && !CrvNetplayLoadROM(name.c_str())) {
        CrvNetplayClientDrop(c);
        return false;
    }
    c.player = payload[1];
    c.stalled = true;
    // The emulation thread exchanges joypads once this is set: the ring is
    // ready before.
    CrvNetplayClientResetRing(c);
    CrvStoreFlag(CoreSettings.NetPlay, 1);
    c.connection.receiveSequence = 1;
    return SendShort(c, romFollows ? ClientROMImageWanted : ClientReady);
}

void ClientThread(NetplayClientState *c)
{
    c->pauseRequested = false;
    Handshake(*c);
    // An abandoned attempt leaves the pause to whoever abandoned it.
    if (CrvNetplayHooks.clearPauseReason && !c->cancelConnect)
        CrvNetplayHooks.clearPauseReason(1);
    while (c->connected) {
        if (!CrvNetplayClientReceiveUntilJoypad(*c)) {
            CrvNetplayClientDrop(*c);
            break;
        }
        CrvNetplayClientHeartbeat(*c);
    }
    std::lock_guard<std::mutex> guard(c->connection.sendLock);
    CrvNetClose(c->connection.fd.exchange(-1));
    c->threadDone = true;
}

}  // namespace

void CrvNetplayClientResetRing(NetplayClientState &c)
{
    std::lock_guard<std::mutex> guard(c.ringResetLock);
    c.ringWrite = 0;
    c.ringRead = kNetplayRingSize - 1;
    std::memset(c.ring, 0, sizeof c.ring);
    std::memset(c.ringFrames, 0, sizeof c.ringFrames);
}

void CrvNetplayClientSetMaxBacklog(NetplayClientState &c, int frames)
{
    // Read by the receiving thread's pause decisions, under the same lock.
    std::lock_guard<std::mutex> guard(c.pauseLock);
    // Below 2 a pause could never be resumed.
    c.maxBacklog = std::max(frames, 2);
}

void CrvNetplayClientDrop(NetplayClientState &c)
{
    {
        std::lock_guard<std::mutex> guard(c.connection.sendLock);
        CrvNetShutdown(c.connection.fd.load());
    }
    c.connected = false;
    CrvStoreFlag(CoreSettings.NetPlay, 0);
}

bool CrvNetplayClientConnect(NetplayClientState &c, const char *host, int port, const char *romName)
{
    if (!CrvNetplayStartSockets())
        return false;
    CrvNetplayClientDisconnect(c);
    c.connection.sendSequence = 0;
    c.connection.receiveSequence = 0;
    c.player = 0;
    c.serverPaused = false;
    c.stalled = false;
    c.roundTrip = 0;
    c.heartbeatInterval = 0;
    c.heartbeatJitter = 0;
    c.largestBacklog = 0;
    c.lastHeartbeatTime = 0;
    c.heardHeartbeat = false;
    c.lastJoypadSent = 0;
    c.probeActive = false;
    c.heartbeats.reset();
    c.host = host ? host : "";
    c.romName = romName ? romName : "";
    c.port = port;
    c.threadDone = false;
    c.cancelConnect = false;
    c.thread = std::thread(ClientThread, &c);
    return true;
}

void CrvNetplayClientDisconnect(NetplayClientState &c)
{
    c.cancelConnect = true;
    CrvNetplayClientDrop(c);
    if (c.thread.joinable()) {
        if (c.thread.get_id() == std::this_thread::get_id())
            return;
        c.thread.join();
    }
    std::lock_guard<std::mutex> guard(c.connection.sendLock);
    CrvNetClose(c.connection.fd.exchange(-1));
}

bool CrvNetplayClientReceiveUntilJoypad(NetplayClientState &c)
{
    for (;;) {
        uint8_t bytes[kNetplayHeaderSize];
        // The next message may be a long while coming (a paused server).
        if (!CrvNetReceiveAll(c.connection.fd.load(), bytes, sizeof bytes, -1))
            return false;
        NetplayMessageHeader header = CrvNetplayParseHeader(bytes);
        if (header.magic != kNetplayServerMagic) {
            Fail(c, "Bad magic value from server while waiting for heart-beat message\n");
            return false;
        }
        uint8_t expected = c.connection.receiveSequence;
        if (!CrvNetplayCheckSequence(c.connection.receiveSequence, header.sequence))
            CrvNetplaySetWarningFormatted("Unexpected message sequence number from server, expected %d, got %d\n",
                                          expected, header.sequence);
        uint32_t payload = 0;
        switch (CrvNetplayServerOpcode(header.opcodeByte)) {
        case ServerJoypad: {
            int count = CrvNetplayJoypadCount(header.opcodeByte);
            uint8_t values[4 * 4];
            if (!Receive(c, values, 4u * static_cast<size_t>(count))) {
                Fail(c, "Error while receiving 'JOYPAD' message.");
                return false;
            }
            c.serverPaused = (header.opcodeByte & kNetplayServerHeldBit) != 0;
            int w = c.ringWrite.load(std::memory_order_relaxed);
            if (!WaitForRingRoom(c, w)) {
                if (!c.connected)
                    return false;
                // The frames not yet taken are kept; this one is lost.
                CrvNetplaySetWarningMessage("NetPlay: Client may be out of sync with server.");
                break;
            }
            c.ringFrames[w] = header.word;
            for (int i = 0; i < count; i++)
                c.ring[w][i] = CrvLoadBE32(values + 4 * i);
            // Release: the entry is whole before the emulation thread can step onto it.
            c.ringWrite.store((w + 1) % kNetplayRingSize, std::memory_order_release);
            c.lastJoypadCount = count;
            CrvNetplayClientUpdateStatistics(c, CrvNetplayMicroseconds());
            return true;
        }
        case ServerReset:
            CrvNetplayClientDrain(c);
            OnCoreThread([] { CrvHardReset(); });
            c.frameCounter = header.word;
            CrvNetplayClientResetRing(c);
            if (!SendShort(c, ClientReady))
                return false;
            break;
        case ServerPause:
            c.serverPaused = (header.opcodeByte & kNetplayServerHeldBit) != 0;
            CrvNetplaySetWarningMessage(c.serverPaused ? "CLIENT: Server has paused." : "CLIENT: Server has resumed.");
            break;
        case ServerROMLoadRequest:
            if (!LengthOf(c, header, payload))
                return false;
            CrvNetplayClientDrain(c);
            if (!ReceiveROMName(c, payload))
                return false;
            break;
        case ServerROMImage:
            if (!LengthOf(c, header, payload))
                return false;
            CrvNetplayClientDrain(c);
            if (!ReceiveROMImage(c, payload) || !SendShort(c, ClientROMImageReceived))
                return false;
            break;
        case ServerFreezeFile:
            if (!LengthOf(c, header, payload))
                return false;
            CrvNetplayClientDrain(c);
            if (!ReceiveFreeze(c, payload))
                return false;
            CrvNetplayClientResetRing(c);
            if (!SendShort(c, ClientReady))
                return false;
            break;
        case ServerSRAM:
            if (!LengthOf(c, header, payload))
                return false;
            CrvNetplayClientDrain(c);
            if (!ReceiveSRAM(c, payload))
                return false;
            break;
        case ServerSwapJoypads: CrvExecuteCommand(CrvParseCommandName("SwapJoypads"), 1, 1); break;
        default: Fail(c, "Unexpected message from server."); return false;
        }
    }
}

void CrvNetplayClientHeartbeat(NetplayClientState &c)
{
    if (!c.heartbeats.tryRelease()) {
        CrvNetplaySetWarningMessage("NetPlay: Client may be out of sync with server.");
        return;
    }
    std::lock_guard<std::mutex> guard(c.pauseLock);
    if (c.pauseRequested || c.heartbeats.count() <= c.maxBacklog)
        return;
    c.pauseRequested = true;
    if (c.pauseDecisionHook)
        c.pauseDecisionHook(c, true);
    SendPause(c, true);
}

void CrvNetplayClientResumeIfCaughtUp(NetplayClientState &c)
{
    std::lock_guard<std::mutex> guard(c.pauseLock);
    if (!c.connected || !c.pauseRequested || c.heartbeats.count() > c.maxBacklog / 2)
        return;
    c.pauseRequested = false;
    if (c.pauseDecisionHook)
        c.pauseDecisionHook(c, false);
    SendPause(c, false);
}

void CrvNetplayClientUpdateStatistics(NetplayClientState &c, uint32_t now)
{
    uint32_t d = now - c.lastHeartbeatTime;
    c.lastHeartbeatTime = now;
    if (c.heardHeartbeat && d <= 249999) {
        int32_t delta = static_cast<int32_t>(d);
        int32_t interval = c.heartbeatInterval.load();
        interval = interval == 0 ? delta : interval + (delta - interval) / 16;
        c.heartbeatInterval = interval;
        int32_t jitter = c.heartbeatJitter.load();
        c.heartbeatJitter = jitter + (std::abs(delta - interval) - jitter) / 16;
    }
    c.heardHeartbeat = true;

    int write = c.ringWrite.load();
    uint32_t backlog = static_cast<uint32_t>((write - c.ringRead.load() - 1 + 2 * kNetplayRingSize) % kNetplayRingSize);
    if (backlog > c.largestBacklog)
        c.largestBacklog = backlog;

    std::lock_guard<std::mutex> guard(probeLock);
    if (!c.probeActive)
        return;
    uint32_t elapsed = now - c.probeTime;
    int newest = (write + kNetplayRingSize - 1) % kNetplayRingSize;
    // The server puts our own joypad at index player - 1.
    int index = c.player - 1;
    if (index >= 0 && index < c.lastJoypadCount && c.ring[newest][index] == c.probeValue) {
        uint32_t sample = (elapsed + 500) / 1000;
        uint32_t trip = c.roundTrip.load();
        c.roundTrip = trip == 0 ? sample : (7 * trip + sample + 4) / 8;
        c.probeActive = false;
    } else if (elapsed >= 500001) {
        c.probeActive = false;
    }
}

bool CrvNetplayClientSendJoypad(NetplayClientState &c, uint32_t joypad)
{
    uint32_t word = joypad | 0x80000000u;
    {
        std::lock_guard<std::mutex> guard(probeLock);
        if (word != c.lastJoypadSent) {
            c.lastJoypadSent = word;
            if (!c.probeActive) {
                c.probeActive = true;
                c.probeValue = word;
                c.probeTime = CrvNetplayMicroseconds();
            }
        }
    }
    return SendOrFail(c, CrvNetplayClientJoypad(word), "Error while sending joypad data server.");
}

bool CrvNetplayClientExchange(NetplayClientState &c, uint32_t localJoypad, uint32_t out[8])
{
    if (!c.connected)
        return false;
    if (!CrvNetplayClientSendJoypad(c, localJoypad))
        return false;
    // Acquire: the ring was reset before the flag was set.
    if (CrvLoadFlag(CoreSettings.NetPlay)) {
        std::lock_guard<std::mutex> guard(c.ringResetLock);
        std::memcpy(out, c.ring[c.ringRead.load(std::memory_order_relaxed)], sizeof c.ring[0]);
    } else {
        std::memset(out, 0, sizeof c.ring[0]);
    }
    // Also with nothing waiting: a server held by our own pause sends none.
    CrvNetplayClientResumeIfCaughtUp(c);
    bool got = WaitPolling(c, c.heartbeats.count() == 0 ? c.stallWaitMs : c.catchUpWaitMs);
    c.stalled = !got;
    if (!got)
        return true;
    c.frameCounter++;
    StepRead(c);
    return true;
}

bool CrvNetplayClientWaitForHeartbeat(NetplayClientState &c, int milliseconds)
{
    bool got = c.heartbeats.acquire(milliseconds);
    if (got)
        c.stalled = false;
    return got;
}

void CrvNetplayClientAdvance(NetplayClientState &c) { StepRead(c); }

void CrvNetplayClientDrain(NetplayClientState &c)
{
    // More than a full ring is no backlog but a server that goes on
    // sending: the caller must not wait for it to fall quiet.
    for (int taken = 0; taken < kNetplayRingSize && c.heartbeats.acquire(c.drainQuietMs); taken++) {}
    // The synchronisation that follows makes the server forget the pause.
    std::lock_guard<std::mutex> guard(c.pauseLock);
    c.pauseRequested = false;
}

bool CrvNetplayConnect(const char *host, int port, const char *romName)
{
    return CrvNetplayClientConnect(NetplayClient, host, port, romName);
}
void CrvNetplayDisconnect() { CrvNetplayClientDisconnect(NetplayClient); }
bool CrvNetplayClientConnected() { return NetplayClient.connected; }
bool CrvNetplayExchangeJoypads(uint32_t localJoypad, uint32_t out[8])
{
    return CrvNetplayClientExchange(NetplayClient, localJoypad, out);
}
bool CrvNetplaySendJoypad(uint32_t joypad) { return CrvNetplayClientSendJoypad(NetplayClient, joypad); }
bool CrvNetplayWaitForHeartbeat(int milliseconds)
{
    return CrvNetplayClientWaitForHeartbeat(NetplayClient, milliseconds);
}
void CrvNetplayAdvanceFrame() { CrvNetplayClientAdvance(NetplayClient); }
void CrvNetplayDrainHeartbeats() { CrvNetplayClientDrain(NetplayClient); }
void CrvNetplayResumeIfCaughtUp() { CrvNetplayClientResumeIfCaughtUp(NetplayClient); }
void CrvNetplaySetMaxFrameLoss(int frames) { CrvNetplayClientSetMaxBacklog(NetplayClient, frames); }

NetplayOSDStatistics CrvGetNetplayOSDStatistics()
{
    const NetplayClientState &c = NetplayClient;
    return {c.roundTrip.load(),
            static_cast<uint32_t>(c.heartbeatInterval.load()),
            static_cast<uint32_t>(c.heartbeatJitter.load()),
            c.largestBacklog.load(),
            static_cast<uint32_t>(c.ringWrite.load()),
            static_cast<uint32_t>(c.ringRead.load())};
}

bool CrvNetplayClientStalled() { return NetplayClient.stalled; }

void CrvNetplayEndStall()
{
    NetplayClient.stalled = false;
    NetplayClient.frameCounter++;
}

void CrvNetplaySetServerPaused(bool paused) { NetplayClient.serverPaused = paused; }

void CrvNetplayClearPauseRequest() { NetplayClient.pauseRequested = false; }

bool CrvNetplayServerImageLoaded() { return !serverImagePath.empty() && Memory.ROMPath == serverImagePath; }

bool CrvNetplayHoldsGameFiles()
{
    return (CrvLoadFlag(CoreSettings.NetPlay) && !CoreSettings.NetPlayServer) || CrvNetplayServerImageLoaded();
}
