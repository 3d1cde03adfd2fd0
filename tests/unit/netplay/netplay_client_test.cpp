// The netplay client against a scripted server on 127.0.0.1: the greeting,
// heartbeats and the joypad ring, pausing when it falls behind, the
// statistics, the synchronisation messages and malformed messages.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sys/ioctl.h>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "cpu/cpu_state.h"
#include "harness.h"
#include "memory/memmap.h"
#include "memory/multicart.h"
#include "netplay/netplay_internal.h"
#include "netplay_peer.h"

using namespace netplay_test;

// What the snapshot loader was handed (observed through the linker).
size_t g_lastStateSize = 0;
// With the linker's symbol wrapping, calls to the mangled CrvReadStateFromBuffer reach the __wrap_
// function, and __real_ names the loader itself.
extern "C" int __real__Z22CrvReadStateFromBufferPKhm(const uint8_t *, size_t);
extern "C" int __wrap__Z22CrvReadStateFromBufferPKhm(const uint8_t *data, size_t size)
{
    // Records the size before forwarding, so a test can see what the loader got even when the
    // loader refuses the data.
    g_lastStateSize = size;
    return __real__Z22CrvReadStateFromBufferPKhm(data, size);
}

namespace {

// A local copy of the ring size, used as the bound for the uint32_t frame loops.
constexpr uint32_t kRingFrames = kNetplayRingSize;

class NetplayClientTest : public ::testing::Test {
protected:
    // Each test starts with no old messages, a fixed frame time, empty hooks and a fresh client
    // with short drain and stall times, so that waits in the tests stay brief.
    void SetUp() override
    {
        CrvNetplayClearMessages();
        CoreSettings.FrameTime = 16639;
        client = std::make_unique<NetplayClientState>();
        client->drainQuietMs = 10;
        client->peerStallMs = 500;
        CrvNetplayHooks = {};
        InstallAheadClock();
    }
    void TearDown() override
    {
        // Ends any session the test left open; NetPlay is cleared as well so that the next test's
        // host does not see a session.
        CrvNetplayClientDisconnect(*client);
        CoreSettings.NetPlay = 0;
    }

    // Connects and reads the HELLO.
    void connect(const char *rom = "GAME")
    {
        // Connecting returns at once and the attempt carries on in the background, so the server
        // side must accept before anything is read.
        ASSERT_TRUE(CrvNetplayClientConnect(*client, "127.0.0.1", listener.port(), rom));
        server = listener.accept();
        ASSERT_TRUE(server.isOpen());
        // The HELLO is kept in `hello` for the tests that check its bytes.
        ASSERT_TRUE(server.readMessage(hello, false));
    }

    // A whole greeting: HELLO, WELCOME for player 2 at `frame`, READY.
    void handshake(uint32_t frame = 0)
    {
        connect();
        // Player 2 at `frame`; the client must answer with READY before its session flag is set.
        ASSERT_TRUE(server.send(CrvNetplayWelcome(false, 2, frame, "GAME")));
        Message ready;
        ASSERT_TRUE(server.readMessage(ready, false));
        ASSERT_EQ(ready.header.opcodeByte, ClientReady);
        // The session flag is set on the client's own thread, so the test waits for it rather than
        // checking it once.
        ASSERT_TRUE(WaitUntil([&] { return CoreSettings.NetPlay != 0; }));
    }

    bool sendJoypad(uint32_t frame, uint32_t pad0 = 0x80000000, uint32_t pad1 = 0x80000000)
    {
        // Both pads default to only bit 31 set, the same form the client's own joypad takes in its
        // outgoing messages.
        const uint32_t pads[2] = {pad0, pad1};
        return server.send(CrvNetplayServerJoypad(1, false, frame, pads));
    }

    // Waits until the receiving thread has counted `n` heartbeats.
    bool heartbeatsReach(int n)
    {
        // The count belongs to the receiving thread, so it is polled until it reaches `n`.
        return WaitUntil([&] { return client->heartbeats.count() >= n; });
    }

    // Every byte the server sent has been taken off the client's socket.
    bool allReceived()
    {
        // FIONREAD gives the bytes waiting in the socket's receive buffer; starting at -1 means a
        // failed ioctl also reads as not yet received.
        int unread = -1;
        return ioctl(client->connection.fd.load(), FIONREAD, &unread) == 0 && unread == 0;
    }

    // Sends one frame more than the ring holds (frames 1 to 120, each
    // frame's number in joypad 0) and waits until the last one is received:
    // the emulation thread is on the entry at the read index, so 119 wait.
    void overfillRing()
    {
        for (uint32_t f = 1; f <= kRingFrames; f++)
            ASSERT_TRUE(sendJoypad(f, 0x80000000u | f));
        // Both conditions are needed: one less heartbeat than frames sent, together with an empty
        // socket, shows that the last frame was read but could not be stored.
        ASSERT_TRUE(
            WaitUntil([&] { return client->heartbeats.count() >= kNetplayRingSize - 1 && allReceived(); }, 5000));
    }

    // Waits for the thread to finish as well, not only for the connected flag to drop, so that the
    // next connect does not race a thread still running.
    bool disconnected()
    {
        return WaitUntil([&] { return !client->connected && client->threadDone; });
    }

    corvid::test::Host host;
    Listener listener;
    std::unique_ptr<NetplayClientState> client;
    Peer server;
    Message hello;
};

TEST_F(NetplayClientTest, GreetsTheServerAndTakesItsPlayerNumberAndFrame)
{
    handshake(1234);
    EXPECT_EQ(hello.header.magic, kNetplayClientMagic);
    EXPECT_EQ(hello.header.sequence, 0);
    // The word is the whole message length: a 7-byte header plus the 9 payload bytes below gives
    // 16.
    EXPECT_EQ(hello.header.word, 12u + 4u);
    Bytes payload = {0x00, 0x00, 0x40, 0xFF, 'G', 'A', 'M', 'E', 0};
    EXPECT_EQ(hello.payload, payload);
    EXPECT_TRUE(client->connected);
    EXPECT_EQ(client->player, 2);
    EXPECT_EQ(client->frameCounter, 1234u);
    // Right after the greeting the ring is empty, with the read index one step behind the write
    // index (last slot against 0), so the client is stalled.
    EXPECT_TRUE(client->stalled);
    EXPECT_EQ(client->ringRead, kNetplayRingSize - 1);
    EXPECT_EQ(client->ringWrite, 0);
}

TEST_F(NetplayClientTest, BadWelcomesEndTheConnection)
{
    const char *badReply = "Error in 'HELLO' reply packet received from server.";
    Bytes version9 = CrvNetplayWelcome(false, 1, 0, "GAME");
    version9[7] = 9;
    // Only 13 bytes, fewer than a welcome needs.
    Bytes tooShort = {0x53, 0, 0x00, 0, 0, 0, 13, 10, 1, 0, 0, 0, 0};
    Bytes wrongMagic = CrvNetplayWelcome(false, 1, 0, "GAME");
    wrongMagic[0] = 0x43;
    Bytes wrongOpcode = CrvNetplayReset(0);
    Bytes unterminated = CrvNetplayWelcome(false, 1, 0, "GAME");
    unterminated.back() = 'X';
    // The length word claims more than 256 bytes.
    Bytes tooLong = {0x53, 0, 0x00, 0, 0, 0x01, 0x01};  // 257 bytes claimed
    const struct {
        const char *name;
        Bytes message;
        int sequence;
        const char *error;
    } cases[] = {
        {"version 9", version9, 0,
         "The Corvid NetPlay server implements a different\nversion of the protocol. Disconnecting."},
        {"shorter than a welcome", tooShort, 0, badReply},
        {"client magic", wrongMagic, 0, badReply},
        {"sequence 1", CrvNetplayWelcome(false, 1, 0, "GAME"), 1, badReply},
        {"not a welcome", wrongOpcode, 0, badReply},
        {"name without its 0", unterminated, 0, badReply},
        {"longer than 256", tooLong, 0, badReply},
    };
    // Each case uses a new connection, and messages are cleared so that ErrorText shows only this
    // case's error.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CrvNetplayClearMessages();
        connect();
        // The second argument is the sequence number the message is sent with; only the "sequence
        // 1" case uses anything but 0.
        ASSERT_TRUE(server.send(c.message, c.sequence));
        EXPECT_TRUE(disconnected());
        EXPECT_EQ(ErrorText(), c.error);
        EXPECT_EQ(CoreSettings.NetPlay, 0);
        // The client must close its end of the socket, not just mark itself disconnected.
        EXPECT_TRUE(server.closedByPeer());
        // Resets the client before the next case connects.
        CrvNetplayClientDisconnect(*client);
    }
}

TEST_F(NetplayClientTest, ARefusedConnectionSaysSo)
{
    int port;
    {
        // Takes a port from a listener that is then destroyed, so the connection attempt is
        // expected to be refused.
        Listener gone;
        port = gone.port();
    }
    // Connect still succeeds; the refusal arrives later as an error on the client's thread.
    ASSERT_TRUE(CrvNetplayClientConnect(*client, "127.0.0.1", port, "GAME"));
    EXPECT_TRUE(disconnected());
    EXPECT_EQ(ErrorText(),
              "Connection to remote server socket refused:\n\nIs there actually a Corvid NetPlay server "
              "running\non the remote machine on this port?");
}

TEST_F(NetplayClientTest, AnAttemptStillUnderWayCanBeAbandoned)
{
    // A listener whose queue is full ignores further calls: the attempt
    // would wait for minutes.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the system pick a free port, which getsockname then reads back.
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    // A backlog of 0 together with the one connection below fills the queue, so the client's
    // attempt hangs rather than failing.
    ASSERT_EQ(listen(fd, 0), 0);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    int port = ntohs(addr.sin_port);
    Peer first;
    ASSERT_TRUE(first.connect(port));

    // Static because the hook is a lambda without captures, which can reach statics but not
    // locals.
    static int pauseCleared = 0;
    pauseCleared = 0;
    CrvNetplayHooks.clearPauseReason = [](int) { pauseCleared++; };
    ASSERT_TRUE(CrvNetplayClientConnect(*client, "127.0.0.1", port, "GAME"));
    // Gives the attempt time to be under way before it is abandoned.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_FALSE(client->threadDone) << "the attempt should still be under way";
    auto start = std::chrono::steady_clock::now();
    CrvNetplayClientDisconnect(*client);
    // Disconnect must cut the hanging attempt short instead of waiting for it to time out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_TRUE(client->threadDone);
    // Whoever abandoned it has moved on: no error, no pause touched.
    EXPECT_EQ(ErrorText(), "");
    EXPECT_EQ(pauseCleared, 0);
    ::close(fd);
}

TEST_F(NetplayClientTest, ADifferentGameIsOfferedToTheHost)
{
    static std::string offered;
    offered.clear();
    CrvNetplayHooks.loadROM = [](const char *name) {
        offered = name;
        // Returning false refuses the offered game, which ends the connection.
        return false;
    };
    connect("MINE");
    ASSERT_TRUE(server.send(CrvNetplayWelcome(false, 1, 0, "THEIRS")));
    EXPECT_TRUE(disconnected());
    EXPECT_EQ(offered, "THEIRS");
}

TEST_F(NetplayClientTest, SilenceStallsTheFrameWithoutMovingTheRing)
{
    handshake();
    uint32_t pads[8];
    // With the ring empty the exchange still returns true and sends our joypad, but it stalls: the
    // read index and the frame counter stay where they were.
    EXPECT_TRUE(CrvNetplayClientExchange(*client, 0x0080, pads));
    EXPECT_TRUE(client->stalled);
    EXPECT_EQ(client->ringRead, kNetplayRingSize - 1);
    EXPECT_EQ(client->frameCounter, 0u);

    // The exchange sent our joypad with bit 31 set.
    Message m;
    // Skips any other message until the joypad arrives.
    ASSERT_TRUE(server.readUntil(m, false, ClientJoypad));
    EXPECT_EQ(m.header.word, 0x80000080u);

    // One heartbeat: the next exchange runs the frame.
    ASSERT_TRUE(sendJoypad(1, 0x80000080, 0x80001000));
    ASSERT_TRUE(heartbeatsReach(1));
    EXPECT_TRUE(CrvNetplayClientExchange(*client, 0x0080, pads));
    EXPECT_FALSE(client->stalled);
    // The read index wraps from the last slot to 0 when the frame runs.
    EXPECT_EQ(client->ringRead, 0);
    EXPECT_EQ(client->frameCounter, 1u);
    // The frame's joypads come from the entry read before the step.
    EXPECT_EQ(pads[0], 0u);
    EXPECT_EQ(client->ring[0][0], 0x80000080u);
    EXPECT_EQ(client->ring[0][1], 0x80001000u);
    EXPECT_EQ(client->ring[0][2], 0u);
}

TEST_F(NetplayClientTest, PausesAtAFullBacklogAndResumesAtHalf)
{
    handshake();
    // Fifteen frames waiting stay under the limit; the sixteenth causes a pause request, marked by
    // the paused bit in the opcode byte.
    for (uint32_t f = 1; f <= 15; f++)
        ASSERT_TRUE(sendJoypad(f));
    ASSERT_TRUE(heartbeatsReach(15));
    Message m;
    EXPECT_FALSE(server.readMessage(m, false, 50)) << "no pause while 15 wait";
    ASSERT_TRUE(sendJoypad(16));
    ASSERT_TRUE(server.readMessage(m, false));
    EXPECT_EQ(m.header.opcodeByte, ClientPause | kNetplayClientPausedBit);
    EXPECT_TRUE(client->pauseRequested);

    // Exchanges take heartbeats; the one that sees 7 waiting resumes.
    uint32_t pads[8];
    int joypads = 0;
    // Exchange k sees 16 - (k - 1) frames waiting, so the tenth sees 7 and resumes, after sending
    // its own joypad, which is why exactly 10 joypads come before the resume.
    for (int k = 0; k < 10; k++)
        ASSERT_TRUE(CrvNetplayClientExchange(*client, 0, pads));
    for (;;) {
        ASSERT_TRUE(server.readMessage(m, false));
        if (CrvNetplayClientOpcode(m.header.opcodeByte) == ClientJoypad) {
            joypads++;
            continue;
        }
        EXPECT_EQ(m.header.opcodeByte, ClientPause);
        break;
    }
    EXPECT_EQ(joypads, 10);
    EXPECT_FALSE(client->pauseRequested);
}

// The receiving thread gets ahead of the emulation thread by the whole
// ring (a server that goes on past our pause): the frame that does not fit
// waits for the emulation thread to take one, and every frame reaches the
// game in order.
TEST_F(NetplayClientTest, AFullRingWaitsForAFrameToBeTaken)
{
    handshake();
    // A wait long enough that the receiving thread keeps holding the frame that does not fit until
    // an exchange frees a slot.
    client->ringFullWaitMs = 60000;
    overfillRing();
    EXPECT_EQ(client->heartbeats.count(), kNetplayRingSize - 1) << "the last frame is not stored yet";
    EXPECT_EQ(client->ringWrite, kNetplayRingSize - 1);

    uint32_t pads[8];
    // The first exchange runs on the entry the emulation thread was already on, which frees a slot
    // for the waiting frame.
    ASSERT_TRUE(CrvNetplayClientExchange(*client, 0, pads));
    EXPECT_EQ(pads[0], 0u) << "the entry the emulation thread was on is the reset's, not overwritten";
    // All frames from 1 up to the ring size arrive in order, including the one that had to wait.
    for (uint32_t f = 1; f <= kRingFrames; f++) {
        ASSERT_TRUE(CrvNetplayClientExchange(*client, 0, pads));
        ASSERT_EQ(pads[0], 0x80000000u | f) << "frame " << f;
    }
    EXPECT_EQ(client->frameCounter, kRingFrames);
    EXPECT_EQ(WarningText(), "") << "each frame run is the frame the server sent";
}

// A full ring that nobody takes from: the new frame is lost with a warning
// after the wait, the frames waiting are kept and the session goes on; a
// session closed during the wait ends at once.
TEST_F(NetplayClientTest, AFullRingNobodyTakesFromKeepsItsFrames)
{
    // Runs once letting the full-ring wait time out and once closing the session during that wait.
    for (bool closeSession : {false, true}) {
        SCOPED_TRACE(closeSession ? "closed while waiting" : "wait runs out");
        CrvNetplayClearMessages();
        handshake();
        client->ringFullWaitMs = 60000;
        overfillRing();
        if (closeSession) {
            auto start = std::chrono::steady_clock::now();
            // Disconnect has to break the receiving thread out of its full-ring wait within a
            // second.
            CrvNetplayClientDisconnect(*client);
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
            EXPECT_TRUE(client->threadDone);
            EXPECT_EQ(ErrorText(), "");
            continue;
        }
        // Moves the test clock past the whole full-ring wait, so the timeout happens without real
        // waiting.
        MoveClockOn(60000);
        ASSERT_TRUE(WaitUntil([] { return WarningText() == "NetPlay: Client may be out of sync with server."; }));
        EXPECT_EQ(client->heartbeats.count(), kNetplayRingSize - 1);
        EXPECT_EQ(client->ringWrite, kNetplayRingSize - 1);
        // Entries 0 onward hold frames 1 onward; the last entry keeps the reset's 0, so the
        // dropped frame overwrote nothing.
        for (int i = 0; i < kNetplayRingSize - 1; i++)
            ASSERT_EQ(client->ring[i][0], 0x80000000u | static_cast<uint32_t>(i + 1)) << "entry " << i;
        EXPECT_EQ(client->ring[kNetplayRingSize - 1][0], 0u);
        // The messages after the lost frame are still read.
        ASSERT_TRUE(server.send(CrvNetplayServerPauseMessage(true)));
        EXPECT_TRUE(WaitUntil([&] { return client->serverPaused.load(); }));
        EXPECT_TRUE(client->connected);
        CrvNetplayClientDisconnect(*client);
    }
}

// Global because the runOnCoreThread hook is a lambda without captures.
std::atomic<int> g_framesRun{0};

// The emulation thread keeps running frames while a reset from the server
// starts the ring afresh: the first frame after it runs on the reset's
// empty entry, the next on the server's first frame, in step.
TEST_F(NetplayClientTest, AResetWhileFramesRunStartsTheRingAfresh)
{
    // The reset's hand-off to the emulation thread comes a few frames late
    // (the frames are counted without ordering anything).
    g_framesRun = 0;
    // Holds the reset's work back until the emulation thread has run three more exchanges, so the
    // reset lands while frames are running.
    CrvNetplayHooks.runOnCoreThread = [](void (*work)(void *), void *data) {
        int seen = g_framesRun.load(std::memory_order_relaxed);
        WaitUntil([seen] { return g_framesRun.load(std::memory_order_relaxed) >= seen + 3; });
        work(data);
    };
    handshake();
    // Short waits keep the emulation loop turning quickly while it is stalled.
    client->stallWaitMs = 1;
    client->catchUpWaitMs = 1;
    for (uint32_t f = 1; f <= 5; f++)
        ASSERT_TRUE(sendJoypad(f, 0x80000010));
    ASSERT_TRUE(heartbeatsReach(5));
    std::atomic<bool> stop{false};
    std::thread emulation([&] {
        uint32_t pads[8];
        while (!stop) {
            CrvNetplayClientExchange(*client, 0, pads);
            g_framesRun.fetch_add(1, std::memory_order_relaxed);
        }
    });
    Message m;
    // The emulation thread is stopped and joined before the assertion, because returning early
    // with a joinable std::thread would call std::terminate.
    bool ready = server.send(CrvNetplayReset(100)) && server.readUntil(m, false, ClientReady);
    stop = true;
    emulation.join();
    ASSERT_TRUE(ready);
    // After the reset the ring is empty again, in the same state as after the greeting.
    EXPECT_EQ(client->ringRead, kNetplayRingSize - 1);
    EXPECT_EQ(client->ringWrite, 0);

    CrvNetplayClearMessages();
    // Frame 101 is the first after the reset at 100.
    ASSERT_TRUE(sendJoypad(101, 0x80000042));
    ASSERT_TRUE(heartbeatsReach(1));
    uint32_t pads[8];
    ASSERT_TRUE(CrvNetplayClientExchange(*client, 0, pads));
    // First the reset's empty entry runs, then frame 101's joypad, with no out-of-sync warning.
    EXPECT_EQ(pads[0], 0u);
    ASSERT_TRUE(CrvNetplayClientExchange(*client, 0, pads));
    EXPECT_EQ(pads[0], 0x80000042u);
    EXPECT_EQ(WarningText(), "");
}

// Globals so that the captureless pause hook can reach them.
std::atomic<bool> g_pauseDecided{false};
std::atomic<bool> g_caughtUp{false};

// The receiving thread is held up between deciding to pause and sending it
// while the emulation thread catches up far enough to resume: the server
// must hear the two in the order they were decided, or it holds the game
// for good with nobody left to resume it.
TEST_F(NetplayClientTest, APauseHeldUpOnItsWayStillEndsInAResume)
{
    handshake();
    g_pauseDecided = false;
    g_caughtUp = false;
    // The hook runs between deciding and sending; only a pause decision is held, for up to 250 ms
    // or until the emulation thread has caught up.
    client->pauseDecisionHook = [](NetplayClientState &, bool pause) {
        if (!pause)
            return;
        g_pauseDecided = true;
        // A descheduled thread, until the other one has caught up.
        WaitUntil([] { return g_caughtUp.load(); }, 250);
    };
    // Sixteen frames trigger the pause decision, as in the backlog test.
    for (uint32_t f = 1; f <= 16; f++)
        ASSERT_TRUE(sendJoypad(f));
    ASSERT_TRUE(WaitUntil([] { return g_pauseDecided.load(); }));
    uint32_t pads[8];
    // Twelve exchanges while the pause is still held cut the backlog far enough that a resume is
    // decided after the pause.
    for (int k = 0; k < 12; k++)
        ASSERT_TRUE(CrvNetplayClientExchange(*client, 0, pads));
    g_caughtUp = true;

    std::vector<uint8_t> pauses;
    Message m;
    // Collects the first two pause-opcode messages and ignores joypads in between.
    while (pauses.size() < 2 && server.readMessage(m, false))
        if (CrvNetplayClientOpcode(m.header.opcodeByte) == ClientPause)
            pauses.push_back(m.header.opcodeByte);
    ASSERT_EQ(pauses.size(), 2u);
    EXPECT_EQ(pauses[0], ClientPause | kNetplayClientPausedBit);
    EXPECT_EQ(pauses[1], ClientPause) << "the server's last word from this client is a pause";
    EXPECT_FALSE(client->pauseRequested);
}

TEST_F(NetplayClientTest, ABacklogLimitBelowTwoStillResumes)
{
    // What a MaxFrameLoss of letters reads as.
    CrvNetplayClientSetMaxBacklog(*client, 0);
    // A limit of 0 is raised to 2.
    EXPECT_EQ(client->maxBacklog, 2);
    handshake();
    // With the limit at 2, three frames are enough to cause a pause.
    for (uint32_t f = 1; f <= 3; f++)
        ASSERT_TRUE(sendJoypad(f));
    Message m;
    ASSERT_TRUE(server.readUntil(m, false, ClientPause));
    EXPECT_EQ(m.header.opcodeByte, ClientPause | kNetplayClientPausedBit);
    uint32_t pads[8];
    for (int k = 0; k < 3; k++)
        ASSERT_TRUE(CrvNetplayClientExchange(*client, 0, pads));
    ASSERT_TRUE(server.readUntil(m, false, ClientPause));
    EXPECT_EQ(m.header.opcodeByte, ClientPause) << "resumed";
}

TEST_F(NetplayClientTest, AFrameNumberAheadOfTheCounterWarns)
{
    const struct {
        uint32_t welcomeFrame;
        bool warns;
    } cases[] = {{40, false}, {39, true}};
    for (const auto &c : cases) {
        CrvNetplayClearMessages();
        handshake(c.welcomeFrame);
        ASSERT_TRUE(sendJoypad(41));
        ASSERT_TRUE(heartbeatsReach(1));
        uint32_t pads[8];
        ASSERT_TRUE(CrvNetplayClientExchange(*client, 0, pads));
        EXPECT_EQ(client->frameCounter, c.welcomeFrame + 1);
        EXPECT_EQ(WarningText(), c.warns ? "This Corvid session may be out of sync with the server." : "")
            << c.welcomeFrame;
        CrvNetplayClientDisconnect(*client);
    }
}

TEST_F(NetplayClientTest, SequenceGapsWarnAndTheConnectionGoesOn)
{
    handshake();
    const uint32_t pad = 0x80000000;
    // Sequence 5 where 1 was expected; the second argument sets the joypad message's hold bit.
    ASSERT_TRUE(server.send(CrvNetplayServerJoypad(0, true, 1, &pad), 5));
    ASSERT_TRUE(heartbeatsReach(1));
    EXPECT_EQ(WarningText(), "Unexpected message sequence number from server, expected 1, got 5\n");
    EXPECT_TRUE(client->serverPaused) << "the JOYPAD's hold bit";
    CrvNetplayClearMessages();
    // No warning at 6, so the expected sequence follows the number last received, not the old
    // count.
    ASSERT_TRUE(server.send(CrvNetplayServerPauseMessage(false), 6));
    ASSERT_TRUE(WaitUntil([&] { return !client->serverPaused; }));
    EXPECT_EQ(WarningText(), "CLIENT: Server has resumed.") << "6 follows 5: no gap";
    EXPECT_TRUE(client->connected);
}

TEST(NetplayClientStatistics, SteadyHeartbeatsGiveTheirIntervalAndNoJitter)
{
    auto c = std::make_unique<NetplayClientState>();
    // Starting close to 2^32 makes the timestamps wrap, and unsigned subtraction still gives 16683
    // for each interval.
    uint32_t now = 0xFFFF0000;  // wraps on the way
    for (int i = 0; i < 50; i++, now += 16683)
        CrvNetplayClientUpdateStatistics(*c, now);
    EXPECT_EQ(c->heartbeatInterval, 16683);
    EXPECT_EQ(c->heartbeatJitter, 0);

    // A gap of a quarter second or more is not a rhythm.
    CrvNetplayClientUpdateStatistics(*c, now + 250000);
    EXPECT_EQ(c->heartbeatInterval, 16683);
    // One late beat: the smoothing moves by a sixteenth.
    uint32_t late = now + 250000 + 16683 + 1600;
    CrvNetplayClientUpdateStatistics(*c, late);
    EXPECT_EQ(c->heartbeatInterval, 16683 + 100);
    EXPECT_EQ(c->heartbeatJitter, (1600 - 100) / 16);
}

TEST(NetplayClientStatistics, RoundTripWatchesTheClientsOwnJoypad)
{
    auto c = std::make_unique<NetplayClientState>();
    c->player = 2;
    c->probeActive = true;
    c->probeValue = 0x80000010;
    c->probeTime = 1000;
    // Our joypad sits at index player - 1; the one at index player is another's.
    c->ring[0][2] = 0x80000010;
    c->ringWrite = 1;
    c->lastJoypadCount = 3;
    CrvNetplayClientUpdateStatistics(*c, 1000 + 30000);
    EXPECT_TRUE(c->probeActive);
    c->ring[1][1] = 0x80000010;
    c->ringWrite = 2;
    // Our value at index 1 ends the probe: 40400 time units since probeTime, stored as 40.
    CrvNetplayClientUpdateStatistics(*c, 1000 + 40400);
    EXPECT_FALSE(c->probeActive);
    EXPECT_EQ(c->roundTrip, 40u);
    EXPECT_EQ(c->largestBacklog, 2u);
}

TEST_F(NetplayClientTest, SaveRAMWaitsForTheResetThatFollows)
{
    handshake();
    Bytes sram(2048);
    for (size_t i = 0; i < sram.size(); i++)
        sram[i] = static_cast<uint8_t>(i * 7);
    // The save RAM goes straight into Memory.SRAM, and no answer comes until a reset follows.
    ASSERT_TRUE(server.send(CrvNetplaySRAM(sram.data(), static_cast<uint32_t>(sram.size()))));
    Message m;
    EXPECT_FALSE(server.readMessage(m, false, 50)) << "save RAM alone is not answered";
    EXPECT_EQ(std::memcmp(Memory.SRAM, sram.data(), sram.size()), 0);
    EXPECT_TRUE(CrvBatterySavesWithheld()) << "the server's battery RAM would overwrite the player's save file";

    // The reset is answered with READY and sets the frame counter to 777.
    ASSERT_TRUE(server.send(CrvNetplayReset(777)));
    ASSERT_TRUE(server.readMessage(m, false));
    EXPECT_EQ(m.header.opcodeByte, ClientReady);
    EXPECT_EQ(client->frameCounter, 777u);
}

TEST_F(NetplayClientTest, AFreezeFileIsLoadedFromMemoryAndABadOneRefused)
{
    ASSERT_TRUE(host.loadROM(CORVID_TEST_ROM_DIR "/demo.sfc"));
    // The freeze data is made, then more frames change work RAM, so a match after loading shows
    // that the state was actually restored.
    host.runFrames(5);
    Bytes state;
    ASSERT_TRUE(CrvNetplayMakeFreezeData(state));
    ASSERT_GT(state.size(), 2u);
    EXPECT_EQ(state[0], 0x1F) << "sent as a snapshot file is written: gzip";
    std::vector<uint8_t> ram(Memory.WorkRAM, Memory.WorkRAM + sizeof Memory.WorkRAM);
    host.runFrames(5);
    ASSERT_NE(std::memcmp(ram.data(), Memory.WorkRAM, ram.size()), 0);

    handshake();
    ASSERT_TRUE(server.send(CrvNetplayFreezeFile(55, state.data(), state.size())));
    Message m;
    ASSERT_TRUE(server.readMessage(m, false));
    EXPECT_EQ(m.header.opcodeByte, ClientReady);
    EXPECT_EQ(std::memcmp(ram.data(), Memory.WorkRAM, ram.size()), 0);
    EXPECT_EQ(client->frameCounter, 55u);
    EXPECT_EQ(ErrorText(), "");

    // 1000 bytes in all: 989 bytes of state, which the loader refuses; the
    // session goes on and READY is sent anyway.
    Bytes junk(989, 0x5A);
    Bytes message = CrvNetplayFreezeFile(56, junk.data(), junk.size());
    ASSERT_EQ(message.size(), 1000u);
    // Cleared, so that 989 afterwards can only come from the wrapped loader seeing this message.
    g_lastStateSize = 0;
    ASSERT_TRUE(server.send(message));
    ASSERT_TRUE(server.readMessage(m, false));
    EXPECT_EQ(m.header.opcodeByte, ClientReady);
    EXPECT_EQ(g_lastStateSize, 989u);
    EXPECT_EQ(ErrorText(), "Unable to load freeze file just received.");
    EXPECT_EQ(std::memcmp(ram.data(), Memory.WorkRAM, ram.size()), 0) << "a refused state changes nothing";
    EXPECT_TRUE(client->connected);
}

TEST_F(NetplayClientTest, ARomImageKeepsOnlyTheBaseOfItsFileName)
{
    std::ifstream file(CORVID_TEST_ROM_DIR "/demo.sfc", std::ios::binary);
    Bytes rom((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(rom.empty());
    handshake();
    ASSERT_TRUE(server.send(
        CrvNetplayROMImage(false, rom.data(), static_cast<uint32_t>(rom.size()), "../../.local/share/evil.sfc")));
    Message m;
    ASSERT_TRUE(server.readMessage(m, false));
    EXPECT_EQ(m.header.opcodeByte, ClientROMImageReceived);
    EXPECT_EQ(Memory.ROMPath, "evil.sfc");
    EXPECT_EQ(Memory.ImageSize, rom.size());
    EXPECT_EQ(std::memcmp(Memory.ROM, rom.data(), rom.size()), 0);
    EXPECT_EQ(CoreSettings.NoGameRunning, 0);
}

// An image too small to be any cartridge is refused before anything of the
// game being played changes.
TEST_F(NetplayClientTest, ARomImageSmallerThanAnyCartridgeIsRefused)
{
    ASSERT_TRUE(host.loadROM(CORVID_TEST_ROM_DIR "/demo.sfc"));
    CoreSettings.NoGameRunning = 0;
    const Bytes before(Memory.ROM, Memory.ROM + Memory.ImageSize);
    const std::string path = Memory.ROMPath;
    const Bytes small(kNetplayROMImageMinSize - 1, 0xEA);
    // Sizes 0 and one less than the minimum are both refused with the same error, leaving ROM,
    // size, path and game flag unchanged.
    for (uint32_t size : {0u, kNetplayROMImageMinSize - 1}) {
        SCOPED_TRACE(size);
        CrvNetplayClearMessages();
        handshake();
        ASSERT_TRUE(server.send(CrvNetplayROMImage(false, small.data(), size, "empty.sfc")));
        EXPECT_TRUE(disconnected());
        EXPECT_EQ(ErrorText(), "The ROM image from the server is smaller than any cartridge.");
        EXPECT_TRUE(server.closedByPeer()) << "the server's slot frees";
        ASSERT_EQ(Memory.ImageSize, before.size());
        EXPECT_EQ(std::memcmp(Memory.ROM, before.data(), before.size()), 0);
        EXPECT_EQ(Memory.ROMPath, path);
        EXPECT_EQ(CoreSettings.NoGameRunning, 0);
        CrvNetplayClientDisconnect(*client);
    }
    // The game goes on.
    int finished = host.framesFinished();
    // Three more frames finish, showing the loaded game keeps running.
    host.runFrames(3);
    EXPECT_EQ(host.framesFinished(), finished + 3);
}

TEST_F(NetplayClientTest, BatteryRAMIsNotAutoSavedDuringASession)
{
    // Static for the captureless hook; the original hooks are restored at the end.
    static int saves;
    saves = 0;
    CrvHostHooks kept = CrvHooks;
    CrvHooks.autoSaveSRAM = [] { saves++; };
    ASSERT_TRUE(host.loadROM(CORVID_TEST_ROM_DIR "/demo.sfc"));
    // A save interval of 1 with dirty save RAM would make a save due within the 150 frames.
    CoreSettings.SRAMSaveInterval = 1;
    // The server's save RAM must not go over the player's own file.
    CoreSettings.NetPlay = 1;
    CPU.SRAMDirty = 1;
    host.runFrames(150);
    EXPECT_EQ(saves, 0);
    CoreSettings.NetPlay = 0;
    host.runFrames(150);
    EXPECT_EQ(saves, 1) << "outside a session the save is due again";
    CrvHooks = kept;
}

// Builds a server message head: magic, a zero byte, the opcode byte and a big-endian word, which
// in these cases is the message length including the 7-byte header, followed by the payload.
Bytes Header(uint8_t opcodeByte, uint32_t word, Bytes payload = {})
{
    Bytes bytes = {kNetplayServerMagic, 0, opcodeByte, 0, 0, 0, 0};
    CrvNetplayStoreBE32(&bytes[3], word);
    for (uint8_t b : payload)
        bytes.push_back(b);
    return bytes;
}

TEST_F(NetplayClientTest, MalformedMessagesCloseTheConnectionWithAReason)
{
    const Bytes rom(kNetplayROMImageMinSize, 0xEA);
    const uint32_t romSize = kNetplayROMImageMinSize;
    Bytes unnamed = CrvNetplayROMImage(false, rom.data(), romSize, "x");
    // Replaces the name's trailing 0, so the name is no longer terminated.
    unnamed.back() = 'y';
    // Kept to check afterwards that none of the refused images replaced the ROM path.
    Bytes romPath = Memory.ROMPath.empty() ? Bytes() : Bytes(Memory.ROMPath.begin(), Memory.ROMPath.end());
    Bytes badMagic = CrvNetplayReset(0);
    badMagic[0] = 0x43;
    const struct {
        const char *name;
        Bytes message;
        const char *error;
    } cases[] = {
        {"client magic", badMagic, "Bad magic value from server while waiting for heart-beat message\n"},
        {"opcode 13", Header(13, 7), "Unexpected message from server."},
        {"welcome again", CrvNetplayWelcome(false, 1, 0, "GAME"), "Unexpected message from server."},
        {"SRAM above 0x70000", Header(ServerSRAM, 7 + 0x70001), "Length error in S-RAM data received from server."},
        {"SRAM length below the header", Header(ServerSRAM, 3), "Malformed message length from server."},
        {"freeze with p < 4", Header(ServerFreezeFile, 10, {0, 0, 1}),
         "Error while receiving freeze file information from server."},
        {"freeze of 4 GB", Header(ServerFreezeFile, 0xFFFFFFFF, {0, 0, 0, 1}),
         "Error while receiving freeze file information from server."},
        {"ROM name without its 0", Header(ServerROMLoadRequest, 10, {'a', 'b', 'c'}),
         "Error while receiving ROM name."},
        {"ROM name of 4 GB", Header(ServerROMLoadRequest, 0xFFFFFFFF), "Error while receiving ROM name."},
        {"ROM image of 12 MB", Header(ServerROMImage, 0xC00010, {0, 0, 0xC0, 0, 0}),
         "Size error in ROM image data received from server."},
        {"ROM image longer than its message", Header(ServerROMImage, 20, {0, 0, 0, 0x80, 0}),
         "Size error in ROM image data received from server."},
        {"ROM image name of 300 bytes", Header(ServerROMImage, 7 + 5 + romSize + 300, {0, 0, 0, 0x80, 0}),
         "Size error in ROM image data received from server."},
        {"ROM image info cut short", Header(ServerROMImage, 10, {0, 0, 0}), "Error while receiving ROM information."},
        {"ROM file name without its 0", unnamed, "Error while receiving ROM filename from server."},
        {"ROM file name '..'", CrvNetplayROMImage(false, rom.data(), romSize, ".."),
         "Error while receiving ROM filename from server."},
        {"joypad cut short", Bytes{0x53, 0, 0x41, 0, 0, 0, 1, 0x80, 0, 0, 0},
         "Error while receiving 'JOYPAD' message."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CrvNetplayClearMessages();
        handshake();
        ASSERT_TRUE(server.send(c.message));
        // A message cut short ends once the server's side is closed.
        server.close();
        EXPECT_TRUE(disconnected());
        EXPECT_EQ(ErrorText(), c.error);
        EXPECT_EQ(CoreSettings.NetPlay, 0);
        CrvNetplayClientDisconnect(*client);
    }
    // Compares against the ROM path as it was before any case ran.
    EXPECT_EQ(Memory.ROMPath, std::string(romPath.begin(), romPath.end())) << "no refused image was taken";
}

}  // namespace
