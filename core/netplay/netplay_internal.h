// The records behind netplay's server and client, shared by their sources
// and by the tests.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "netplay/netplay.h"
#include "netplay/netplay_message.h"
#include "netplay/netplay_socket.h"

constexpr int kNetplayRingSize = 120;

// The clock netplay's pace, deadlines and figures read: microseconds of the
// monotonic clock. Tests move it on instead of waiting for time to pass.
struct CrvNetplayClockTable {
    uint64_t (*now)();
};
extern CrvNetplayClockTable CrvNetplayClock;
uint64_t CrvNetplayMonotonicMicroseconds();
uint64_t CrvNetplayNow();
// Whether `ms` milliseconds have passed from `since` to `now`.
bool CrvNetplayDeadlinePassed(uint64_t since, int ms, uint64_t now);
constexpr int kNetplayServerSlots = 8;
constexpr int kNetplayTaskRingSize = 20;

// One TCP connection's socket and sequence numbers. Sends come from more
// than one thread, so each takes the send lock for the sequence number and
// the write together.
struct NetplayConnection {
    std::mutex sendLock;
    std::atomic<int> fd{-1};
    uint8_t sendSequence = 0;
    uint8_t receiveSequence = 0;
};

// Fills in the next sequence number and sends the message whole.
bool CrvNetplaySendMessage(NetplayConnection &connection, std::vector<uint8_t> &message, int stallMs);

struct NetplayClientState {
    NetplayConnection connection;
    std::atomic<bool> connected{false};
    uint8_t player = 0;
    std::atomic<bool> serverPaused{false};
    std::atomic<bool> stalled{false};
    // Set while this client has asked the server to pause. Each decision
    // to pause or resume is made and sent under pauseLock, from either
    // thread, so the server hears them in the order they were made.
    std::atomic<bool> pauseRequested{false};
    std::mutex pauseLock;
    std::string host;
    std::string romName;
    int port = 0;

    // The joypad ring. The receiving thread fills the entry at ringWrite and
    // publishes it by moving ringWrite on (release); the emulation thread
    // copies the entry at ringRead and hands it back by moving ringRead on
    // (release). The entry at ringRead is never written, so a full ring
    // holds kNetplayRingSize - 1 entries not yet taken.
    std::atomic<int> ringWrite{0};
    std::atomic<int> ringRead{kNetplayRingSize - 1};
    uint32_t ring[kNetplayRingSize][kNetplayJoypads] = {};
    uint32_t ringFrames[kNetplayRingSize] = {};
    // A reset rewrites both indices and every entry while the emulation
    // thread may be copying or stepping: those three are done under it.
    std::mutex ringResetLock;
    // Counted by the emulation thread, set by the receiving one.
    std::atomic<uint32_t> frameCounter{0};
    int maxBacklog = 15;

    std::atomic<uint32_t> roundTrip{0};
    std::atomic<int32_t> heartbeatInterval{0};
    std::atomic<int32_t> heartbeatJitter{0};
    std::atomic<uint32_t> largestBacklog{0};
    uint32_t lastHeartbeatTime = 0;
    bool heardHeartbeat = false;
    uint32_t lastJoypadSent = 0;
    uint32_t probeValue = 0;
    uint32_t probeTime = 0;
    bool probeActive = false;
    int lastJoypadCount = 0;

    NetSemaphore heartbeats{kNetplayRingSize};
    std::thread thread;
    std::atomic<bool> threadDone{true};
    // Set to abandon a connection attempt still under way.
    std::atomic<bool> cancelConnect{false};

    // Waits, in milliseconds (tests shorten them).
    int stallWaitMs = 100;      // no heartbeat waiting
    int catchUpWaitMs = 200;    // heartbeats waiting
    int drainQuietMs = 200;     // drain ends after this long without one
    int peerStallMs = 10000;    // a message stuck half-way for this long fails
    int ringFullWaitMs = 1000;  // a full ring waits this long for a frame to be taken

    // Tests only: runs between a pause or resume decision and its send.
    void (*pauseDecisionHook)(NetplayClientState &c, bool pause) = nullptr;
};

extern NetplayClientState NetplayClient;

// The client functions on a given record (the Crv* API uses NetplayClient).
bool CrvNetplayClientConnect(NetplayClientState &c, const char *host, int port, const char *romName);
void CrvNetplayClientDisconnect(NetplayClientState &c);
bool CrvNetplayClientExchange(NetplayClientState &c, uint32_t localJoypad, uint32_t out[8]);
bool CrvNetplayClientSendJoypad(NetplayClientState &c, uint32_t joypad);
bool CrvNetplayClientWaitForHeartbeat(NetplayClientState &c, int milliseconds);
void CrvNetplayClientAdvance(NetplayClientState &c);
void CrvNetplayClientDrain(NetplayClientState &c);
// One received message after another until a JOYPAD was stored; false when
// the connection must end.
bool CrvNetplayClientReceiveUntilJoypad(NetplayClientState &c);
// The receiving thread's work for one JOYPAD: the heartbeat and the pause
// request when the backlog is full.
void CrvNetplayClientHeartbeat(NetplayClientState &c);
// Asks the server to resume when this client had asked it to pause and has
// caught up: at most half the maximum backlog waiting, none included.
void CrvNetplayClientResumeIfCaughtUp(NetplayClientState &c);
// The heartbeat and round-trip figures after a JOYPAD stored at `now`.
void CrvNetplayClientUpdateStatistics(NetplayClientState &c, uint32_t now);
void CrvNetplayClientResetRing(NetplayClientState &c);
// The backlog at which the client asks the server to pause (at least 2: the
// resume comes at half of it, with at least one heartbeat waiting).
void CrvNetplayClientSetMaxBacklog(NetplayClientState &c, int frames);
// Ends the connection from inside (the receiving thread or a failed send).
void CrvNetplayClientDrop(NetplayClientState &c);

struct NetplayClientSlot {
    NetplayConnection connection;
    std::atomic<bool> open{false};
    std::atomic<bool> inGame{false};
    std::atomic<bool> paused{false};
    std::atomic<bool> ready{false};
    std::atomic<bool> welcomed{false};  // HELLO answered
    std::string romName;
    std::string hostName;
    // The server thread's: what has come of the message under way, when its
    // first byte came, and when the connection was taken (µs).
    std::vector<uint8_t> inbox;
    uint64_t messageStart = 0;
    uint64_t openedAt = 0;
};

struct NetplayServerTask {
    int kind;
    uint64_t argument;
};

enum NetplayTaskKind : int {
    TaskSyncAll = 0,
    TaskFreezeAll = 1,
    TaskFreezeSlot = 2,
    TaskResetAll = 5,
    TaskSRAMAll = 6,
    TaskSRAMSlot = 7,
};

struct NetplayServerState {
    NetplayClientSlot clients[kNetplayServerSlots];
    std::atomic<int> clientCount{0};
    // Guards the slots' host names, which other threads read.
    std::mutex nameLock;
    std::mutex taskLock;
    NetplayServerTask tasks[kNetplayTaskRingSize] = {};
    int taskHead = 0;
    int taskTail = 0;
    int listenFd = -1;
    std::atomic<uint32_t> frameNumber{0};
    char sessionROMName[30] = {};
    std::atomic<uint32_t> joypads[kNetplayServerSlots] = {};
    std::atomic<bool> hold{false};
    std::atomic<bool> sendROMOnConnect{false};
    std::atomic<bool> syncUsingReset{true};
    std::atomic<bool> quit{false};
    std::atomic<bool> running{false};
    std::thread thread;

    // The process's own client, whose stall the server waits for.
    NetplayClientState *localClient = &NetplayClient;
    int localStallPollMs = 40;
    int peerStallMs = 2000;         // a send a client does not take for this long fails
    int messageDeadlineMs = 2000;   // a client's message not whole within this ends it
    int greetingDeadlineMs = 5000;  // and so does a connection with no HELLO within this
    // Broadcasts sent, for tests that watch the pace.
    std::atomic<uint32_t> broadcasts{0};
};

extern NetplayServerState NetplayServer;

// The tick after `tick` at time `now` (µs): one frame time on, or `now`
// when the server fell more than five frame times behind.
uint64_t CrvNetplayNextTick(uint64_t tick, uint64_t now, uint32_t frameTime);
// Appends a task; false (with a warning) when the ring is full.
bool CrvNetplayServerQueueTask(int kind, uint64_t argument);
// The host's runOnCoreThread, or `work` at once without one.
void CrvNetplayRunOnCoreThread(void (*work)(void *data), void *data);
void CrvNetplayServerUpdateHold();
// Takes in what an open slot has sent, without waiting, and handles each
// message that is whole (the server thread's work).
void CrvNetplayServerReadClient(int slot);
// Ends the connections whose message or greeting is overdue at `now`.
void CrvNetplayServerCheckDeadlines(uint64_t now);
void CrvNetplayServerDisconnectClient(int slot, bool notice);
// Takes a freshly connected socket into the first free slot, or into the
// slot of the connection that has waited longest without a greeting; -1
// when every slot holds a greeted client.
int CrvNetplayServerAdopt(int fd, const char *peer);
void CrvNetplayServerRunTasks();
void CrvNetplayServerSendJoypads();

// A save state as a snapshot file holds it (gzip), and back: the loader
// refuses a bad one and nothing changes.
bool CrvNetplayMakeFreezeData(std::vector<uint8_t> &out);
bool CrvNetplayLoadFreezeData(const uint8_t *data, size_t size);

void CrvNetplaySetErrorFormatted(const char *format, ...) __attribute__((format(printf, 1, 2)));
void CrvNetplaySetWarningFormatted(const char *format, ...) __attribute__((format(printf, 1, 2)));
