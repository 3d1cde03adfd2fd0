// The netplay server: a thread that accepts up to eight clients, sends all
// players' joypads to every client once per frame time, and brings joining
// clients to its game state (ROM image, save RAM and reset, or save state)
// through a small ring of tasks.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <system_error>

#include "bridge/core_settings.h"
#include "memory/cart.h"
#include "memory/cart_filenames.h"
#include "memory/memmap.h"
#include "netplay/netplay_internal.h"
#include "netplay/netplay_server.h"

// Runs the netplay server on one thread. Each pass waits on the listening socket and every open
// client socket until the next frame tick, then broadcasts one JOYPAD message holding the latest
// joypad of every in-game slot. Client bytes pile up in each slot's inbox until a message is
// whole. Messages move a slot from open to welcomed (HELLO answered with WELCOME) to inGame (READY
// or a finished ROM load). A game change queues sync tasks in a locked ring, which the thread runs
// after each socket pass. A hold flag, recomputed whenever readiness or pause changes, stops the
// broadcast until every in-game client is ready and unpaused.
NetplayServerState NetplayServer;

namespace {

// Short alias for the single server record; every function below reads and writes through it.
NetplayServerState &S = NetplayServer;

uint64_t Now() { return CrvNetplayNow(); }

// A few messages a read, so one busy client cannot keep the others waiting.
constexpr int kMessagesPerRead = 16;
// Picked by how much of the message had arrived: under 7 bytes the header was incomplete; past
// that only a HELLO has a payload, so its content was cut short.
const char *const kHeaderFailed = "SERVER: Failed to get message header from client.\n";
const char *const kHelloFailed = "SERVER: Failed to get HELLO message content from client.";

const char *HostName(const NetplayClientSlot &slot)
{
    return slot.hostName.empty() ? "Unknown" : slot.hostName.c_str();
}

// False stops the broadcast and ends WaitForLocalStall at once, since a stopped game will not run
// the local client out of frames.
bool GameIsRunning()
{
    return !CrvLoadFlag(CoreSettings.Paused) && !CoreSettings.NoGameRunning && !CrvLoadFlag(CoreSettings.ForcedPause);
}

// The message is taken by value because sending stamps a sequence byte into it; a failed send
// closes the slot with a notice.
bool SendTo(int slot, std::vector<uint8_t> message)
{
    if (CrvNetplaySendMessage(S.clients[slot].connection, message, S.peerStallMs))
        return true;
    CrvNetplayServerDisconnectClient(slot, true);
    return false;
}

// Unsigned, so a negative slot converted by a caller becomes huge and fails: -1 is 2^64 - 1.
bool ValidSlot(uint64_t slot) { return slot < kNetplayServerSlots; }

// Players are those who have greeted: a connection that has not is nobody
// and must cost the players nothing.
int GreetedCount(int except = -1)
{
    // `except` leaves one slot out: HandleHello passes the greeting slot to learn whether someone
    // else already plays.
    int n = 0;
    for (int i = 0; i < kNetplayServerSlots; i++)
        if (i != except && S.clients[i].open && S.clients[i].welcomed)
            n++;
    return n;
}

// Clearing ready on an in-game slot makes UpdateHold set the hold, which stops the broadcast until
// that client sends READY for the new state.
void ClearReady(int first, int last)
{
    for (int i = first; i <= last; i++)
        S.clients[i].ready = false;
    CrvNetplayServerUpdateHold();
}

// Lets the server's own player run out of frames before its state is taken.
void WaitForLocalStall()
{
    // With the broadcast held, the local client uses up its queued frames and stalls. Polls every
    // localStallPollMs (40 ms) until that happens, the client leaves, the game stops or the server
    // quits.
    NetplayClientState *local = S.localClient;
    while (local && local->connected && !local->stalled && GameIsRunning() && !S.quit)
        CrvNetSleepMs(S.localStallPollMs);
}

void SendROMImage(int slot)
{
    std::string name = CrvGetBaseName(Memory.ROMPath);
    // An image of 0xC00000 bytes or more goes out as its first 0xBFFFFF bytes.
    uint32_t size = std::min<uint32_t>(Memory.ImageSize, kNetplayROMImageMaxSize - 1);
    SendTo(slot, CrvNetplayROMImage(Memory.IsHighROM != 0, Memory.ROM, size, name.c_str()));
}

void SendSRAM(int slot)
{
    // HiROM caps save RAM at 0x40000 and others at 0x70000. The smaller of that cap and the buffer
    // size goes to CrvSRAMBytesFor with the size code.
    uint32_t limit = Memory.IsHighROM ? 0x40000 : kNetplaySRAMMaxSize;
    uint32_t size = CrvSRAMBytesFor(Memory.SRAMSizeCode, std::min<uint64_t>(limit, Memory.SRAMBufferSize));
    // The game writes its battery RAM as it runs: the copy is taken where
    // it runs, between frames.
    struct Copy {
        const uint8_t *from;
        uint32_t size;
        std::vector<uint8_t> message;
    } copy{Memory.SRAM, size, {}};
    // The lambda captures nothing, so it converts to the plain function pointer the hook takes;
    // inputs and result travel through `copy`.
    CrvNetplayRunOnCoreThread(
        [](void *data) {
            auto *c = static_cast<Copy *>(data);
            c->message = CrvNetplaySRAM(c->from, c->size);
        },
        &copy);
    SendTo(slot, std::move(copy.message));
}

// A save state to one slot, or to every joined slot 1-7 with -1.
void FreezeAndSend(int target)
{
    // The wait comes before the state is taken, so the local player has run every frame the
    // broadcast sent.
    WaitForLocalStall();
    // The machine is the emulation thread's: its state is taken there,
    // between frames, never while a frame runs.
    struct Freeze {
        std::vector<uint8_t> data;
        bool made = false;
    } freeze;
    CrvNetplayRunOnCoreThread(
        [](void *data) {
            auto *f = static_cast<Freeze *>(data);
            f->made = CrvNetplayMakeFreezeData(f->data);
        },
        &freeze);
    std::vector<uint8_t> &data = freeze.data;
    if (!freeze.made) {
        CrvNetplaySetWarningMessage("SERVER: Could not make a save state to send.");
        return;
    }
    // -1 covers slots 1 to 7 and leaves slot 0 out; any other target covers only itself.
    int first = target < 0 ? 1 : target;
    int last = target < 0 ? kNetplayServerSlots - 1 : target;
    for (int i = first; i <= last; i++) {
        if (!S.clients[i].inGame)
            continue;
        // Ready is cleared and the hold set before the send, so the broadcast is already stopped
        // when the client receives the state.
        S.clients[i].ready = false;
        CrvNetplayServerUpdateHold();
        SendTo(i, CrvNetplayFreezeFile(S.frameNumber, data.data(), data.size()));
    }
}

void QueueJoiningTasks(int slot)
{
    // The reset path sends this slot the save RAM, then resets every in-game slot, 0 included. The
    // other path sends a save state to this slot alone.
    if (S.syncUsingReset) {
        CrvNetplayServerQueueTask(TaskSRAMSlot, static_cast<uint64_t>(slot));
        CrvNetplayServerQueueTask(TaskResetAll, 0);
    } else {
        CrvNetplayServerQueueTask(TaskFreezeSlot, static_cast<uint64_t>(slot));
    }
}

void RunTask(const NetplayServerTask &task)
{
    switch (task.kind) {
    case TaskSyncAll:
        // Resends the ROM image to slots 1-7. Tasks queued here run in the same
        // CrvNetplayServerRunTasks call, which loops until the ring is empty.
        ClearReady(1, kNetplayServerSlots - 1);
        WaitForLocalStall();
        for (int i = 1; i < kNetplayServerSlots; i++)
            if (S.clients[i].inGame)
                SendROMImage(i);
        if (S.syncUsingReset) {
            CrvNetplayServerQueueTask(TaskSRAMAll, 0);
            CrvNetplayServerQueueTask(TaskResetAll, 0);
        } else {
            FreezeAndSend(-1);
        }
        break;
    case TaskFreezeAll:
        ClearReady(1, kNetplayServerSlots - 1);
        FreezeAndSend(-1);
        break;
    case TaskFreezeSlot:
        // An out-of-range argument drops the task without touching any slot.
        if (!ValidSlot(task.argument))
            break;
        ClearReady(static_cast<int>(task.argument), static_cast<int>(task.argument));
        FreezeAndSend(static_cast<int>(task.argument));
        break;
    case TaskResetAll:
        // Ready is cleared from slot 0 on, so every in-game slot, the first included, must answer
        // READY after its RESET.
        ClearReady(0, kNetplayServerSlots - 1);
        WaitForLocalStall();
        for (int i = 0; i < kNetplayServerSlots; i++)
            if (S.clients[i].inGame)
                SendTo(i, CrvNetplayReset(S.frameNumber));
        break;
    case TaskSRAMAll:
        ClearReady(1, kNetplayServerSlots - 1);
        WaitForLocalStall();
        for (int i = 1; i < kNetplayServerSlots; i++)
            if (S.clients[i].inGame)
                SendSRAM(i);
        break;
    case TaskSRAMSlot:
        if (!ValidSlot(task.argument))
            break;
        ClearReady(static_cast<int>(task.argument), static_cast<int>(task.argument));
        WaitForLocalStall();
        // The slot may have left since the task was queued, so the save RAM goes out only while it
        // is still in the game.
        if (S.clients[task.argument].inGame)
            SendSRAM(static_cast<int>(task.argument));
        break;
    default: break;
    }
}

void AcceptClient()
{
    char peer[64];
    int fd = CrvNetAccept(S.listenFd, peer, sizeof peer);
    // -2 means setting options on the accepted socket failed; any negative result leaves nothing
    // to adopt.
    if (fd == -2)
        CrvNetplaySetErrorMessage("Setting socket options failed.");
    if (fd < 0)
        return;
    // Adoption fails only when all eight slots hold greeted clients; the new socket is then
    // closed.
    if (CrvNetplayServerAdopt(fd, peer) < 0) {
        CrvNetplaySetErrorMessage("SERVER: Maximum number of NetPlay Clients have already connected.");
        CrvNetClose(fd);
    }
}

// The open slot in [first, last) whose connection has waited longest
// without a greeting; -1 when there is none.
int OldestUngreeted(int first, int last)
{
    int oldest = -1;
    for (int i = first; i < last; i++) {
        const NetplayClientSlot &c = S.clients[i];
        // Strict comparison keeps the lower index on a tie in openedAt.
        if (c.open && !c.welcomed && (oldest < 0 || c.openedAt < S.clients[oldest].openedAt))
            oldest = i;
    }
    return oldest;
}

// A slot as a fresh connection finds it: not greeted, not in the game.
void ClearSlotState(NetplayClientSlot &c)
{
    // Leaves open, the socket, openedAt and hostName alone; callers set those themselves.
    c.inGame = false;
    c.paused = false;
    c.ready = false;
    c.welcomed = false;
    c.romName.clear();
    c.inbox.clear();
}

// Moves a connection that has not joined the game into a free slot.
void MoveConnection(int from, int to)
{
    NetplayClientSlot &a = S.clients[from];
    NetplayClientSlot &b = S.clients[to];
    {
        // scoped_lock takes both send locks without a fixed order. The descriptor and both
        // sequence counters move together, so the stream's numbering carries on in the new slot.
        std::scoped_lock guard(a.connection.sendLock, b.connection.sendLock);
        b.connection.fd = a.connection.fd.exchange(-1);
        b.connection.sendSequence = a.connection.sendSequence;
        b.connection.receiveSequence = a.connection.receiveSequence;
    }
    ClearSlotState(b);
    b.openedAt = a.openedAt;
    {
        std::lock_guard<std::mutex> guard(S.nameLock);
        b.hostName = a.hostName;
        a.hostName.clear();
    }
    // The moved connection's last joypad follows it, and the old slot broadcasts 0.
    S.joypads[to] = S.joypads[from].load();
    S.joypads[from] = 0;
    ClearSlotState(a);
    // open is cleared directly instead of through CrvNetplayServerDisconnectClient, so clientCount
    // stays put: one connection moved, none left.
    a.open = false;
    b.open = true;
}

void HandleHello(int slot, const uint8_t *payload, size_t size)
{
    std::string name;
    // The first 4 payload bytes are the frame time, unused here. AcceptHeader enforced a word of
    // at least 12, so the payload holds 5 or more bytes and the name field at least 1.
    if (!CrvNetplayNameField(payload + 4, size - 4, name)) {
        CrvNetplaySetWarningMessage("SERVER: Client HELLO message length error.");
        CrvNetplayServerDisconnectClient(slot, true);
        return;
    }
    // Two bits carry the joypad count: no more than four players. A player
    // takes the place of a connection that has not greeted.
    if (slot >= kNetplayMaxPlayers) {
        // Only slots 0-3 can hold a player, so one of them must hold a connection that never
        // greeted.
        int idle = OldestUngreeted(0, kNetplayMaxPlayers);
        if (idle < 0) {
            CrvNetplaySetWarningFormatted("SERVER: Player %d refused: a game holds at most %d players.", slot + 1,
                                          kNetplayMaxPlayers);
            CrvNetplayServerDisconnectClient(slot, false);
            return;
        }
        // The idle slot has not greeted, so its disconnection stays silent despite `true`.
        // MoveConnection then places this connection there.
        CrvNetplayServerDisconnectClient(idle, true);
        MoveConnection(slot, idle);
        slot = idle;
    }
    NetplayClientSlot &c = S.clients[slot];
    if (GreetedCount(slot) == 0)
        std::snprintf(S.sessionROMName, sizeof S.sessionROMName, "%s", name.c_str());
    c.romName = name;
    {
        std::lock_guard<std::mutex> guard(c.connection.sendLock);
        // Reset under the send lock so the WELCOME goes out with sequence 0.
        c.connection.sendSequence = 0;
    }
    c.welcomed = true;
    // Told before the WELCOME goes: the player may act on it at once.
    std::string host;
    {
        std::lock_guard<std::mutex> guard(S.nameLock);
        host = HostName(c);
    }
    CrvNetplaySetWarningFormatted("SERVER: Player %d on %s has connected.", slot + 1, host.c_str());
    // A ROM follows only when the option is on and another player had already greeted.
    bool romFollows = S.sendROMOnConnect && GreetedCount(slot) >= 1;
    std::vector<uint8_t> welcome =
        CrvNetplayWelcome(romFollows, static_cast<uint8_t>(slot + 1), S.frameNumber, S.sessionROMName);
    if (!CrvNetplaySendMessage(c.connection, welcome, S.peerStallMs)) {
        CrvNetplaySetWarningMessage("SERVER: Failed to send welcome message to client.");
        CrvNetplayServerDisconnectClient(slot, true);
    }
}

// The slot has joined the game and waits for the server's state.
void Join(int slot, bool ready)
{
    NetplayClientSlot &c = S.clients[slot];
    c.inGame = true;
    c.ready = ready;
    c.paused = false;
    CrvNetplayServerUpdateHold();
}

void ServerThread()
{
    bool first = true;
    uint64_t tick = 0;
    std::vector<pollfd> fds;
    std::vector<int> slots;
    while (!S.quit) {
        CrvNetSleepMs(0);
        // The first pass skips the broadcast, and so does any pass while the game is stopped or
        // held.
        if (!first && GameIsRunning() && !S.hold)
            CrvNetplayServerSendJoypads();
        first = false;
        // A tick of 0 marks the first pass: the schedule starts at the current time.
        if (tick == 0)
            tick = Now();
        // A late pass still looks at the sockets once, so a server that
        // cannot keep up goes on hearing its clients.
        bool looked = false;
        for (uint64_t now = Now(); (now < tick || !looked) && !S.quit; now = Now()) {
            looked = true;
            uint64_t remaining = now < tick ? tick - now : 0;
            // Under 2001 µs to go, polls without waiting. Otherwise waits up to 200 ms, waking 1
            // ms early: 16,639 µs left gives 15,639, and 500,000 gives 199,000.
            uint64_t wait = remaining < 2001 ? 0 : std::min<uint64_t>(remaining, 200000) - 1000;
            // Rebuilt every pass because slots open and close; `slots` maps each poll entry back
            // to its slot, with -1 for the listener.
            fds.assign(1, {S.listenFd, POLLIN, 0});
            slots.assign(1, -1);
            for (int i = 0; i < kNetplayServerSlots; i++) {
                if (S.clients[i].open) {
                    fds.push_back({S.clients[i].connection.fd.load(), POLLIN, 0});
                    slots.push_back(i);
                }
            }
            timespec timeout = {static_cast<time_t>(wait / 1000000), static_cast<long>(wait % 1000000) * 1000};
            int ready = ppoll(fds.data(), fds.size(), &timeout, nullptr);
            // Deadlines are checked after every poll, including one that timed out.
            CrvNetplayServerCheckDeadlines(Now());
            if (ready <= 0)
                continue;
            if (fds[0].revents)
                AcceptClient();
            for (size_t k = 1; k < fds.size(); k++)
                if (fds[k].revents && S.clients[slots[k]].open)
                    CrvNetplayServerReadClient(slots[k]);
        }
        tick = CrvNetplayNextTick(tick, Now(), CoreSettings.FrameTime);
        // Tasks run here, between socket passes, on the thread that reads the slots.
        CrvNetplayServerRunTasks();
    }
}

}  // namespace

uint64_t CrvNetplayNextTick(uint64_t tick, uint64_t now, uint32_t frameTime)
{
    // Example at frameTime 16,639: tick 1,000,000 and now 1,050,000 give 1,016,639, already due,
    // so the next pass broadcasts at once. At now 1,100,000, past 1,083,195, the tick jumps to
    // now.
    if (now > tick + 5ull * frameTime)
        return now;
    return tick + frameTime;
}

bool CrvNetplayServerQueueTask(int kind, uint64_t argument)
{
    std::lock_guard<std::mutex> guard(S.taskLock);
    int next = (S.taskTail + 1) % kNetplayTaskRingSize;
    // One entry always stays empty to tell a full ring from an empty one, so at most 19 tasks
    // wait.
    if (next == S.taskHead) {
        CrvNetplaySetWarningMessage("SERVER: Too many netplay tasks are waiting; one was dropped.");
        return false;
    }
    S.tasks[S.taskTail] = {kind, argument};
    S.taskTail = next;
    return true;
}

void CrvNetplayServerRunTasks()
{
    for (;;) {
        NetplayServerTask task;
        {
            std::lock_guard<std::mutex> guard(S.taskLock);
            if (S.taskHead == S.taskTail)
                return;
            // The lock is released before RunTask because tasks queue further tasks, and
            // std::mutex cannot be taken twice by one thread.
            task = S.tasks[S.taskHead];
            S.taskHead = (S.taskHead + 1) % kNetplayTaskRingSize;
        }
        RunTask(task);
    }
}

void CrvNetplayServerUpdateHold()
{
    bool hold = false;
    // Slots not in the game never hold; one in-game slot not ready or paused is enough.
    for (const NetplayClientSlot &c : S.clients)
        if (c.inGame && (!c.ready || c.paused))
            hold = true;
    S.hold = hold;
}

int CrvNetplayServerAdopt(int fd, const char *peer)
{
    int i = 0;
    while (i < kNetplayServerSlots && S.clients[i].open)
        i++;
    // Silent connections must not lock players out.
    if (i == kNetplayServerSlots) {
        i = OldestUngreeted(0, kNetplayServerSlots);
        if (i < 0)
            return -1;
        // With every slot open, the connection that has waited longest without a greeting gives
        // way; its closing is silent because it never greeted.
        CrvNetplayServerDisconnectClient(i, true);
    }
    NetplayClientSlot &c = S.clients[i];
    {
        // The descriptor and both counters are set under the send lock, so a send from another
        // thread sees them together.
        std::lock_guard<std::mutex> guard(c.connection.sendLock);
        c.connection.fd = fd;
        c.connection.sendSequence = 0;
        c.connection.receiveSequence = 0;
    }
    ClearSlotState(c);
    // openedAt drives both the greeting deadline and which silent connection gives way first.
    c.openedAt = Now();
    {
        std::lock_guard<std::mutex> guard(S.nameLock);
        c.hostName = peer ? peer : "";
    }
    c.open = true;
    // Counts open connections, greeted or not; CrvNetplayServerPlayerCount counts only the greeted
    // ones.
    S.clientCount++;
    return i;
}

void CrvNetplayServerDisconnectClient(int slot, bool notice)
{
    NetplayClientSlot &c = S.clients[slot];
    // The exchange makes a second call return at once, so clientCount falls only once per
    // connection.
    if (!c.open.exchange(false))
        return;
    c.inGame = false;
    // Only a player's leaving is news.
    if (!c.welcomed.exchange(false))
        notice = false;
    {
        std::lock_guard<std::mutex> guard(c.connection.sendLock);
        // Closed under the send lock, so no send is mid-write on it; the -1 left behind makes
        // later sends fail.
        CrvNetClose(c.connection.fd.exchange(-1));
    }
    if (notice) {
        CrvNetplaySetErrorFormatted("Player %d on '%s' has disconnected.", slot + 1, HostName(c));
        CrvNetplaySetWarningFormatted("Player %d on '%s' has disconnected.", slot + 1, HostName(c));
    }
    c.romName.clear();
    c.inbox.clear();
    {
        std::lock_guard<std::mutex> guard(S.nameLock);
        c.hostName.clear();
    }
    // A departed player's last buttons are not broadcast again.
    S.joypads[slot] = 0;
    S.clientCount--;
    CrvNetplayServerUpdateHold();
}

namespace {

// A header as soon as it is in: false when it ended the connection.
bool AcceptHeader(int slot, const NetplayMessageHeader &header)
{
    NetplayClientSlot &c = S.clients[slot];
    // Runs once, on the byte that completes the header and before any payload is read.
    if (header.magic != kNetplayClientMagic) {
        CrvNetplaySetWarningMessage("SERVER: Bad header magic value received from client.\n");
        CrvNetplayServerDisconnectClient(slot, true);
        return false;
    }
    uint8_t expected = c.connection.receiveSequence;
    // A gap only warns; the message is still handled.
    if (!CrvNetplayCheckSequence(c.connection.receiveSequence, header.sequence))
        CrvNetplaySetWarningFormatted("SERVER: Messages lost from '%s', expected %d, got %d\n", HostName(c), expected,
                                      header.sequence);
    if (CrvNetplayClientOpcode(header.opcodeByte) == ClientHello &&
        (header.word < kNetplayHelloMinLength || header.word > kNetplayHelloMaxLength)) {
        CrvNetplaySetWarningMessage("SERVER: Client HELLO message length error.");
        CrvNetplayServerDisconnectClient(slot, true);
        return false;
    }
    return true;
}

void HandleMessage(int slot, const NetplayMessageHeader &header, const uint8_t *payload, size_t size)
{
    NetplayClientSlot &c = S.clients[slot];
    uint8_t opcode = CrvNetplayClientOpcode(header.opcodeByte);
    if (opcode == ClientHello) {
        HandleHello(slot, payload, size);
        return;
    }
    if (opcode == ClientJoypad) {
        // Joypads are stored from any open slot, greeted or not, but only slots 0-3 appear in the
        // broadcast.
        S.joypads[slot] = header.word;
        return;
    }
    // Joining the game needs a completed greeting, which also holds the
    // player count to what a JOYPAD message can carry.
    if (!c.welcomed)
        return;
    switch (opcode) {
    case ClientPause:
        // Bit 0x80 of the opcode byte tells pause from resume.
        c.paused = (header.opcodeByte & kNetplayClientPausedBit) != 0;
        CrvNetplaySetWarningFormatted(c.paused ? "SERVER: Client %d has paused." : "SERVER: Client %d has resumed.",
                                      slot + 1);
        CrvNetplayServerUpdateHold();
        break;
    case ClientReady:
        // A READY from a slot already in the game answers a state it received, so it resumes that
        // slot.
        if (c.inGame) {
            c.paused = false;
            c.ready = true;
            CrvNetplayServerUpdateHold();
        } else {
            Join(slot, true);
            // Two or more greeted players means someone already plays; with ROM sending on, the
            // sync waits for the client's ROM load instead.
            if (GreetedCount() >= 2 && !S.sendROMOnConnect) {
                WaitForLocalStall();
                QueueJoiningTasks(slot);
            }
        }
        break;
    case ClientROMLoadDone:
    case ClientROMImageReceived:
        // Joins not ready, so the hold stays until the queued state has arrived and the client
        // answers READY.
        Join(slot, false);
        WaitForLocalStall();
        QueueJoiningTasks(slot);
        break;
    case ClientROMImageWanted:
        Join(slot, false);
        SendROMImage(slot);
        break;
    default: break;
    }
}

}  // namespace

void CrvNetplayServerReadClient(int slot)
{
    NetplayClientSlot &c = S.clients[slot];
    // Partial reads do not count toward the limit, only whole messages handled.
    for (int handled = 0; handled < kMessagesPerRead && c.open;) {
        size_t have = c.inbox.size();
        NetplayMessageHeader header = {};
        uint32_t payload = 0;
        if (have >= kNetplayHeaderSize) {
            header = CrvNetplayParseHeader(c.inbox.data());
            CrvNetplayClientPayloadLength(header, payload);
        }
        // Example: an empty inbox asks for 7 bytes; a HELLO header with word 20 then asks for 13
        // more.
        size_t whole = kNetplayHeaderSize + payload;
        if (have < whole) {
            // Only what this message still needs: the next one's bytes wait
            // in the socket.
            uint8_t chunk[4096];
            long got = CrvNetReceiveSome(c.connection.fd.load(), chunk, std::min(sizeof chunk, whole - have));
            // A result of 0 leaves the slot as it is until the next poll.
            if (got == 0)
                return;
            if (got < 0) {
                // A connection that closes before it says anything is nobody.
                if (have > 0 || c.welcomed)
                    CrvNetplaySetWarningMessage(have < kNetplayHeaderSize ? kHeaderFailed : kHelloFailed);
                CrvNetplayServerDisconnectClient(slot, true);
                return;
            }
            // Stamped on a message's first byte; the message deadline runs from here.
            if (have == 0)
                c.messageStart = Now();
            c.inbox.insert(c.inbox.end(), chunk, chunk + got);
            // The header is checked exactly once, when the read that completes it arrives.
            if (have < kNetplayHeaderSize && c.inbox.size() == kNetplayHeaderSize &&
                !AcceptHeader(slot, CrvNetplayParseHeader(c.inbox.data())))
                return;
            continue;
        }
        std::vector<uint8_t> message;
        // The swap empties the inbox for the next message, and the bytes stay valid even if
        // handling clears or closes the slot.
        message.swap(c.inbox);
        HandleMessage(slot, header, message.data() + kNetplayHeaderSize, payload);
        handled++;
    }
}

void CrvNetplayServerCheckDeadlines(uint64_t now)
{
    for (int i = 0; i < kNetplayServerSlots; i++) {
        NetplayClientSlot &c = S.clients[i];
        if (!c.open)
            continue;
        // A message still incomplete 2,000 ms after its first byte ends the connection. Otherwise
        // an ungreeted connection gets 5,000 ms from being taken.
        if (!c.inbox.empty() && CrvNetplayDeadlinePassed(c.messageStart, S.messageDeadlineMs, now)) {
            CrvNetplaySetWarningMessage(c.inbox.size() < kNetplayHeaderSize ? kHeaderFailed : kHelloFailed);
            CrvNetplayServerDisconnectClient(i, true);
        } else if (!c.welcomed && CrvNetplayDeadlinePassed(c.openedAt, S.greetingDeadlineMs, now)) {
            CrvNetplayServerDisconnectClient(i, true);
        }
    }
}

void CrvNetplayServerSendJoypads()
{
    int highest = -1;
    for (int i = 0; i < kNetplayServerSlots; i++)
        if (S.clients[i].inGame)
            highest = i;
    if (highest < 0)
        return;
    // Capped at slot 3 because the opcode byte counts four joypads at most.
    highest = std::min(highest, kNetplayMaxPlayers - 1);
    uint32_t joypads[kNetplayServerSlots];
    for (int i = 0; i < kNetplayServerSlots; i++)
        joypads[i] = S.joypads[i];
    // The frame number rises only when a broadcast goes out.
    uint32_t frame = ++S.frameNumber;
    std::vector<uint8_t> message = CrvNetplayServerJoypad(highest, S.hold, frame, joypads);
    for (int i = 0; i < kNetplayServerSlots; i++)
        if (S.clients[i].inGame)
            SendTo(i, message);
    S.broadcasts++;
}

bool CrvNetplayStartServer(int port, const char *bindAddress)
{
    // Stopping first joins any earlier thread and closes its sockets before the record is reset.
    CrvNetplayStopServer();
    S.quit = false;
    if (!CrvNetplayStartSockets())
        return false;
    // Written directly: the stop above already closed every slot.
    for (int i = 0; i < kNetplayServerSlots; i++) {
        S.clients[i].open = false;
        S.clients[i].inGame = false;
        S.clients[i].welcomed = false;
        S.joypads[i] = 0;
    }
    S.frameNumber = 0;
    S.clientCount = 0;
    S.hold = false;
    S.broadcasts = 0;
    S.sessionROMName[0] = 0;
    {
        std::lock_guard<std::mutex> guard(S.taskLock);
        S.taskHead = S.taskTail = 0;
    }
    NetSocketStage stage;
    S.listenFd = CrvNetListen(bindAddress, port, kNetplayServerSlots, &stage);
    if (S.listenFd < 0) {
        if (stage == NetStageCreate)
            CrvNetplaySetErrorMessage("NetPlay Server: Can't create listening socket.");
        else if (stage == NetStageListen)
            CrvNetplaySetErrorMessage("NetPlay Server: Can't get new socket to listen.");
        else if (bindAddress && *bindAddress && (stage == NetStageLookup || errno == EADDRNOTAVAIL))
            CrvNetplaySetErrorFormatted(
                "NetPlay Server: %s is not an address of this machine.\nChoose another "
                "address to listen on.",
                bindAddress);
        else
            CrvNetplaySetErrorMessage("NetPlay Server: Can't bind socket to port number.\nPort already in use?");
        return false;
    }
    try {
        // Thread creation can throw std::system_error; the listening socket is then closed and
        // start fails.
        S.thread = std::thread(ServerThread);
    } catch (const std::system_error &) {
        CrvNetClose(S.listenFd);
        S.listenFd = -1;
        return false;
    }
    S.running = true;
    return true;
}

void CrvNetplayStopServer()
{
    S.quit = true;
    // Skips the join when called from the server thread itself, which cannot join itself.
    if (S.thread.joinable() && S.thread.get_id() != std::this_thread::get_id())
        S.thread.join();
    CrvNetClose(S.listenFd);
    S.listenFd = -1;
    for (int i = 0; i < kNetplayServerSlots; i++)
        CrvNetplayServerDisconnectClient(i, false);
    S.running = false;
}

bool CrvNetplayServerRunning() { return S.running; }

bool CrvNetplayServerSlotOpen(int slot) { return ValidSlot(static_cast<uint64_t>(slot)) && S.clients[slot].open; }

bool CrvNetplayServerSlotGreeted(int slot) { return CrvNetplayServerSlotOpen(slot) && S.clients[slot].welcomed; }

void CrvNetplayServerSlotName(int slot, char out[64])
{
    out[0] = 0;
    if (!CrvNetplayServerSlotOpen(slot))
        return;
    std::lock_guard<std::mutex> guard(S.nameLock);
    std::snprintf(out, 64, "%s", S.clients[slot].hostName.c_str());
}

int CrvNetplayServerClientCount() { return S.clientCount; }

int CrvNetplayServerPlayerCount() { return GreetedCount(); }

void CrvNetplayServerSetOptions(bool sendROMOnConnect, bool syncUsingReset)
{
    S.sendROMOnConnect = sendROMOnConnect;
    S.syncUsingReset = syncUsingReset;
}

namespace {

void QueueFromCaller(int kind)
{
    // Needs netplay on, this process as server, and at least two greeted players.
    if (!CrvLoadFlag(CoreSettings.NetPlay) || !CoreSettings.NetPlayServer || GreetedCount() < 2)
        return;
    ClearReady(1, kNetplayServerSlots - 1);
    // Only a hold stops the broadcast: with no other player in the game
    // (one that connected but never greeted) the heartbeats keep coming.
    if (S.hold)
        CrvNetplayDrainHeartbeats();
    CrvNetplayServerQueueTask(kind, 0);
}

}  // namespace

void CrvNetplayServerQueueSync() { QueueFromCaller(TaskSyncAll); }
void CrvNetplayServerQueueSendFreeze() { QueueFromCaller(TaskFreezeAll); }

void CrvNetplayBroadcastSwapJoypads()
{
    for (int i = 0; i < kNetplayServerSlots; i++) {
        NetplayClientSlot &c = S.clients[i];
        if (!c.inGame)
            continue;
        // Built per slot because each send stamps that connection's sequence number into it.
        std::vector<uint8_t> message = CrvNetplayShortMessage(kNetplayServerMagic, ServerSwapJoypads);
        // A failed slot is shut down here and closed by the server thread,
        // which owns the slots.
        if (!CrvNetplaySendMessage(c.connection, message, S.peerStallMs)) {
            std::lock_guard<std::mutex> guard(c.connection.sendLock);
            CrvNetShutdown(c.connection.fd.load());
        }
    }
}

void CrvNetplayServerSetSendROM(bool sendROMOnConnect) { NetplayServer.sendROMOnConnect = sendROMOnConnect; }

void CrvNetplayServerSetSyncUsingReset(bool syncUsingReset) { NetplayServer.syncUsingReset = syncUsingReset; }
