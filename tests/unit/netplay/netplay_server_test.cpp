// The netplay server on 127.0.0.1 with scripted clients (and the process's
// own client): slots, the per-frame broadcast, holding it, joining with a
// synchronisation, and malformed client messages.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bridge/core_settings.h"
#include "harness.h"
#include "memory/byte_order.h"
#include "memory/memmap.h"
#include "netplay/netplay_internal.h"
#include "netplay_peer.h"

using namespace netplay_test;

namespace {

uint32_t BigEndian32(const uint8_t *p) { return CrvLoadBE32(p); }
uint32_t BigEndian32(const Bytes &b) { return CrvLoadBE32(b.data()); }

class NetplayServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CrvNetplayClearMessages();
        CoreSettings.FrameTime = 2000;
        CoreSettings.Paused = 0;
        CoreSettings.ForcedPause = 0;
        CoreSettings.NoGameRunning = 0;
        InstallAheadClock();
        NetplayServer.peerStallMs = 100;
        // Passed only when a test moves the clock on.
        NetplayServer.messageDeadlineMs = 10000;
        NetplayServer.greetingDeadlineMs = 20000;
        NetplayServer.localStallPollMs = 1;
        NetplayClient.drainQuietMs = 10;
        NetplayClient.peerStallMs = 500;
        CrvNetplayServerSetOptions(false, true);
        ASSERT_TRUE(CrvNetplayStartServer(0, "127.0.0.1"));
        port = ServerPort();
    }
    void TearDown() override
    {
        CrvNetplayDisconnect();
        CrvNetplayStopServer();
        CoreSettings.NetPlay = 0;
    }

    // Connects and greets; the WELCOME goes to `welcome`.
    Peer greet(const std::string &rom = "GAME")
    {
        Peer p;
        EXPECT_TRUE(p.connect(port));
        EXPECT_TRUE(p.send(CrvNetplayHello(16639, rom.c_str())));
        EXPECT_TRUE(p.readMessage(welcome, true));
        return p;
    }

    // Greets and sends READY; returns once the server has the player in the game.
    Peer join(const std::string &rom = "GAME")
    {
        Peer p = greet(rom);
        EXPECT_TRUE(p.send(CrvNetplayShortMessage(kNetplayClientMagic, ClientReady)));
        int slot = welcome.payload.size() > 1 ? welcome.payload[1] - 1 : 0;
        EXPECT_TRUE(WaitUntil([&] { return NetplayServer.clients[slot].inGame.load(); }));
        return p;
    }

    bool countReaches(int n)
    {
        return WaitUntil([&] { return NetplayServer.clientCount == n; });
    }

    // No JOYPAD is broadcast for a while.
    bool broadcastsStay()
    {
        uint32_t before = NetplayServer.broadcasts;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return NetplayServer.broadcasts == before;
    }

    int port = 0;
    corvid::test::Host host;
    Message welcome;
};

TEST_F(NetplayServerTest, WelcomesAClientAndSendsOneJoypadPerFrame)
{
    Peer p = join();
    EXPECT_EQ(welcome.header.magic, kNetplayServerMagic);
    EXPECT_EQ(welcome.header.sequence, 0);
    EXPECT_EQ(welcome.payload[0], kNetplayProtocolVersion);
    EXPECT_EQ(welcome.payload[1], 1) << "slot 0 is player 1";
    Message m;
    ASSERT_TRUE(p.readMessage(m, true));
    EXPECT_EQ(m.size(), 11u) << "one client, one joypad";
    EXPECT_EQ(m.header.opcodeByte, ServerJoypad);
    uint32_t frame = m.header.word;
    EXPECT_GE(frame, 1u);
    EXPECT_EQ(m.payload, Bytes(4, 0)) << "nothing sent yet";

    ASSERT_TRUE(p.send(CrvNetplayClientJoypad(0x80001234)));
    ASSERT_TRUE(WaitUntil([&] { return p.readMessage(m, true) && m.payload == Bytes{0x80, 0, 0x12, 0x34}; }));
    EXPECT_GT(m.header.word, frame);
    EXPECT_EQ(m.header.sequence, static_cast<uint8_t>(m.header.word)) << "WELCOME was 0, then one per frame";
}

// Connections that never greet hold slots: they must not lock out a player
// who does, neither when all eight slots are taken nor when they hold the
// four that can play; and they are closed once their greeting is overdue.
TEST_F(NetplayServerTest, SilentConnectionsDoNotLockAPlayerOut)
{
    for (int silentCount : {8, 4}) {
        SCOPED_TRACE(silentCount);
        std::vector<Peer> silent(static_cast<size_t>(silentCount));
        for (Peer &p : silent) {
            ASSERT_TRUE(p.connect(port));
            ASSERT_TRUE(countReaches(static_cast<int>(&p - silent.data()) + 1));
        }
        Peer player = join();
        EXPECT_EQ(welcome.payload[1], 1) << "the place of the connection silent longest";
        EXPECT_TRUE(silent[0].closedByPeer());
        EXPECT_EQ(NetplayServer.clientCount, silentCount);
        // They are nobody: the lone player is not synchronised for them,
        // and its frames come at once.
        Message m;
        ASSERT_TRUE(player.readMessage(m, true));
        EXPECT_EQ(CrvNetplayServerOpcode(m.header.opcodeByte), ServerJoypad);
        EXPECT_EQ(WarningText(), "SERVER: Player 1 on 127.0.0.1 has connected.") << "strangers come and go unsaid";

        MoveClockOn(NetplayServer.greetingDeadlineMs);
        for (size_t i = 1; i < silent.size(); i++)
            EXPECT_TRUE(silent[i].closedByPeer()) << i;
        EXPECT_TRUE(countReaches(1));
        // The player carries on, and the slots are free for others.
        ASSERT_TRUE(player.readUntil(m, true, ServerJoypad));
        EXPECT_TRUE(NetplayServer.clients[0].inGame);
        for (int i = 1; i < kNetplayServerSlots; i++)
            EXPECT_FALSE(NetplayServer.clients[i].open) << i;
        player.close();
        ASSERT_TRUE(countReaches(0));
    }
}

// A peer that sends its greeting a byte at a time is read as it comes,
// while every other player's frames go on.
TEST_F(NetplayServerTest, ATricklingPeerHoldsNobodyUp)
{
    Peer good = join();
    Peer slow;
    ASSERT_TRUE(slow.connect(port));
    ASSERT_TRUE(countReaches(2));
    Bytes hello = CrvNetplayHello(16639, std::string(40, 'T').c_str());
    uint32_t before = NetplayServer.broadcasts;
    for (uint8_t b : hello) {
        ASSERT_TRUE(slow.sendRaw(Bytes{b}));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    uint32_t during = NetplayServer.broadcasts - before;
    // About one a frame time (2 ms); a server that waits for the slow peer
    // sends none until the greeting is whole.
    EXPECT_GE(during, hello.size() / 2);
    Message m;
    ASSERT_TRUE(slow.readMessage(m, true));
    EXPECT_EQ(m.header.opcodeByte, ServerWelcome) << "the pieces make the greeting";
    EXPECT_EQ(m.payload[1], 2);
    EXPECT_TRUE(good.readUntil(m, true, ServerJoypad));
}

// A message must be whole within its deadline, however often bytes of it
// trickle in; overdue, it ends that connection alone.
TEST_F(NetplayServerTest, AMessageNotWholeInTimeEndsOnlyItsConnection)
{
    Peer good = join();
    Peer bad;
    ASSERT_TRUE(bad.connect(port));
    ASSERT_TRUE(countReaches(2));
    // A HELLO that claims 65,536 bytes, of which 16 come.
    Bytes part = {0x43, 0, 0, 0, 1, 0, 0, 0, 0, 0x40, 0xFF, 'A', 'B', 'C', 'D', 'E'};
    ASSERT_TRUE(bad.sendRaw(part));
    uint32_t before = NetplayServer.broadcasts;
    EXPECT_TRUE(WaitUntil([&] { return NetplayServer.broadcasts > before + 5; })) << "frames stopped";
    EXPECT_TRUE(NetplayServer.clients[1].open);

    MoveClockOn(NetplayServer.messageDeadlineMs * 2 / 3);
    ASSERT_TRUE(bad.sendRaw(Bytes{'F'}));
    before = NetplayServer.broadcasts;
    ASSERT_TRUE(WaitUntil([&] { return NetplayServer.broadcasts > before + 5; }));
    EXPECT_TRUE(NetplayServer.clients[1].open);
    // Its last byte came a moment ago, but the message began too long ago.
    MoveClockOn(NetplayServer.messageDeadlineMs * 2 / 3);
    EXPECT_TRUE(bad.closedByPeer());
    ASSERT_TRUE(countReaches(1));
    EXPECT_EQ(WarningText(), "SERVER: Failed to get HELLO message content from client.");
    before = NetplayServer.broadcasts;
    EXPECT_TRUE(WaitUntil([&] { return NetplayServer.broadcasts > before + 2; }));
    Message m;
    EXPECT_TRUE(good.readUntil(m, true, ServerJoypad));
}

TEST_F(NetplayServerTest, AFifthPlayerIsRefused)
{
    Peer players[4];
    for (Peer &p : players)
        p = join();
    Peer fifth;
    ASSERT_TRUE(fifth.connect(port));
    ASSERT_TRUE(fifth.send(CrvNetplayHello(16639, "GAME")));
    EXPECT_TRUE(fifth.closedByPeer());
    EXPECT_TRUE(countReaches(4));
    EXPECT_EQ(WarningText(), "SERVER: Player 5 refused: a game holds at most 4 players.");
}

TEST_F(NetplayServerTest, APausedClientHoldsTheBroadcastForEverybody)
{
    Peer p = join();
    Message m;
    ASSERT_TRUE(p.readUntil(m, true, ServerJoypad));
    ASSERT_TRUE(p.send(CrvNetplayShortMessage(kNetplayClientMagic, ClientPause | kNetplayClientPausedBit)));
    ASSERT_TRUE(WaitUntil([] { return NetplayServer.hold.load(); }));
    EXPECT_EQ(WarningText(), "SERVER: Client 1 has paused.");
    EXPECT_TRUE(broadcastsStay());

    ASSERT_TRUE(p.send(CrvNetplayShortMessage(kNetplayClientMagic, ClientPause)));
    ASSERT_TRUE(WaitUntil([] { return !NetplayServer.hold; }));
    EXPECT_EQ(WarningText(), "SERVER: Client 1 has resumed.");
    uint32_t before = NetplayServer.broadcasts;
    EXPECT_TRUE(WaitUntil([&] { return NetplayServer.broadcasts > before + 2; }));
}

TEST_F(NetplayServerTest, AJoinWithResetSendsSaveRAMThenResetsEveryone)
{
    ASSERT_TRUE(host.loadROM(CORVID_TEST_ROM_DIR "/demo.sfc"));
    // The server machine's own player: slot 0.
    ASSERT_TRUE(CrvNetplayConnect("127.0.0.1", port, "GAME"));
    ASSERT_TRUE(WaitUntil([] { return CoreSettings.NetPlay != 0; }));
    ASSERT_TRUE(WaitUntil([] { return NetplayServer.clients[0].inGame.load(); }));

    Peer p = greet();
    EXPECT_EQ(welcome.payload[1], 2);
    EXPECT_EQ(welcome.header.opcodeByte, ServerWelcome) << "no ROM image without SendROM";
    ASSERT_TRUE(p.send(CrvNetplayShortMessage(kNetplayClientMagic, ClientReady)));
    Message m;
    ASSERT_TRUE(p.readMessage(m, true));
    EXPECT_EQ(m.header.opcodeByte, ServerSRAM);
    EXPECT_EQ(m.size(), 7u) << "the demo cartridge has no save RAM";
    ASSERT_TRUE(p.readMessage(m, true));
    EXPECT_EQ(m.header.opcodeByte, ServerReset);
    EXPECT_EQ(m.header.word, NetplayServer.frameNumber.load());
    // The own client resets too and answers READY; the new one has not.
    ASSERT_TRUE(WaitUntil([] { return NetplayServer.clients[0].ready.load(); }));
    EXPECT_TRUE(NetplayServer.hold);
    EXPECT_TRUE(broadcastsStay());
    EXPECT_FALSE(p.readMessage(m, true, 20));

    ASSERT_TRUE(p.send(CrvNetplayShortMessage(kNetplayClientMagic, ClientReady)));
    ASSERT_TRUE(p.readMessage(m, true));
    EXPECT_EQ(m.header.opcodeByte, ServerJoypad | (1 << 6)) << "two joypads";
    EXPECT_EQ(m.size(), 15u);
    ASSERT_TRUE(WaitUntil([] { return NetplayClient.ringWrite > 0; }));
    EXPECT_EQ(m.header.word, NetplayClient.ringFrames[0]) << "the same frame reaches both";
}

TEST_F(NetplayServerTest, AStalledServerResumesThePaceInsteadOfBursting)
{
    CoreSettings.FrameTime = 16639;
    Peer p = join();
    Message m;
    ASSERT_TRUE(p.readUntil(m, true, ServerJoypad));
    // The server finds its tick a second behind, as after a stall: the
    // frame that was due and the restarted tick's go out, then the pace is
    // a frame time again; without the restart the sixty missed frames
    // would go out at once. A loaded machine may sleep longer than asked:
    // each whole frame time overslept may send one more frame.
    uint32_t before = NetplayServer.broadcasts;
    auto start = std::chrono::steady_clock::now();
    MoveClockOn(1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    uint32_t after = NetplayServer.broadcasts;
    auto slept = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_LE(after - before, 3u + static_cast<uint32_t>(slept.count() / CoreSettings.FrameTime));
    EXPECT_FALSE(NetplayServer.hold);
}

TEST_F(NetplayServerTest, AJoinWithASnapshotSendsTheServersState)
{
    ASSERT_TRUE(host.loadROM(CORVID_TEST_ROM_DIR "/demo.sfc"));
    CoreSettings.NoGameRunning = 0;
    host.runFrames(3);
    CrvNetplayServerSetOptions(false, false);
    ASSERT_TRUE(CrvNetplayConnect("127.0.0.1", port, "GAME"));
    ASSERT_TRUE(WaitUntil([] { return NetplayServer.clients[0].inGame.load(); }));

    Peer p = greet();
    ASSERT_TRUE(p.send(CrvNetplayShortMessage(kNetplayClientMagic, ClientReady)));
    Message m;
    ASSERT_TRUE(p.readMessage(m, true));
    ASSERT_EQ(m.header.opcodeByte, ServerFreezeFile);
    ASSERT_GT(m.payload.size(), 6u);
    EXPECT_EQ(m.header.word, m.size());
    EXPECT_EQ(BigEndian32(m.payload), NetplayServer.frameNumber.load());
    EXPECT_EQ(m.payload[4], 0x1F) << "a snapshot as its file holds it (gzip)";
    EXPECT_TRUE(CrvNetplayLoadFreezeData(m.payload.data() + 4, m.payload.size() - 4));
    EXPECT_TRUE(NetplayServer.hold) << "held until the new player has loaded it";
    EXPECT_TRUE(broadcastsStay());

    ASSERT_TRUE(p.send(CrvNetplayShortMessage(kNetplayClientMagic, ClientReady)));
    ASSERT_TRUE(p.readUntil(m, true, ServerJoypad));
    EXPECT_EQ(m.header.opcodeByte, ServerJoypad | (1 << 6));
}

TEST_F(NetplayServerTest, ARomImageGoesToAClientThatWantsIt)
{
    ASSERT_TRUE(host.loadROM(CORVID_TEST_ROM_DIR "/demo.sfc"));
    CrvNetplayServerSetOptions(true, true);
    Peer first = join();
    Peer p = greet();
    EXPECT_EQ(welcome.header.opcodeByte, ServerWelcome | kNetplayWelcomeROMFollows);
    ASSERT_TRUE(p.send(CrvNetplayShortMessage(kNetplayClientMagic, ClientROMImageWanted)));
    Message m;
    ASSERT_TRUE(p.readUntil(m, true, ServerROMImage));
    ASSERT_EQ(m.payload.size(), 5u + Memory.ImageSize + std::string("demo.sfc").size() + 1);
    EXPECT_EQ(m.payload[0], Memory.IsHighROM);
    EXPECT_EQ(BigEndian32(m.payload.data() + 1), Memory.ImageSize);
    EXPECT_EQ(std::memcmp(m.payload.data() + 5, Memory.ROM, Memory.ImageSize), 0);
    EXPECT_STREQ(reinterpret_cast<const char *>(m.payload.data() + 5 + Memory.ImageSize), "demo.sfc")
        << "the base name only";
}

TEST_F(NetplayServerTest, TheSessionTakesTheFirstROMNameCutTo29)
{
    const std::string name40 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
    Peer first = greet(name40);
    std::string name;
    ASSERT_TRUE(CrvNetplayNameField(&welcome.payload[6], welcome.payload.size() - 6, name));
    EXPECT_EQ(name, name40.substr(0, 29));
    Peer second = greet("OTHER");
    ASSERT_TRUE(CrvNetplayNameField(&welcome.payload[6], welcome.payload.size() - 6, name));
    EXPECT_EQ(name, name40.substr(0, 29));
    EXPECT_EQ(NetplayServer.clients[1].romName, "OTHER");
}

TEST_F(NetplayServerTest, MalformedClientMessagesCloseOnlyThatConnection)
{
    Peer good = join();
    Bytes noTerminator = CrvNetplayHello(16639, "GAME");
    noTerminator.back() = 'X';
    Bytes badMagic = CrvNetplayHello(16639, "GAME");
    badMagic[0] = 0x53;
    Bytes shortHello = {0x43, 0, 0, 0, 0, 0, 11, 0, 0, 0, 0};
    Bytes hugeHello = {0x43, 0, 0, 0, 1, 0, 1};           // 65537 bytes claimed
    Bytes stalledHello = {0x43, 0, 0, 0, 1, 0, 0, 1, 2};  // 65536 claimed, 2 sent
    Bytes stalledHeader = {0x43, 0, 0};
    const struct {
        const char *name;
        Bytes message;
        bool overdue;
        const char *warning;
    } cases[] = {
        // A connection that never greeted is nobody: only what went wrong.
        {"HELLO of 11 bytes", shortHello, false, "SERVER: Client HELLO message length error."},
        {"HELLO of 65537 bytes", hugeHello, false, "SERVER: Client HELLO message length error."},
        {"HELLO without its 0", noTerminator, false, "SERVER: Client HELLO message length error."},
        {"server magic", badMagic, false, "SERVER: Bad header magic value received from client.\n"},
        {"HELLO that stops half-way", stalledHello, true, "SERVER: Failed to get HELLO message content from client."},
        {"header that stops half-way", stalledHeader, true, "SERVER: Failed to get message header from client.\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Peer bad;
        ASSERT_TRUE(bad.connect(port));
        ASSERT_TRUE(countReaches(2));
        ASSERT_TRUE(bad.sendRaw(c.message));
        if (c.overdue) {
            uint32_t before = NetplayServer.broadcasts;
            ASSERT_TRUE(WaitUntil([&] { return NetplayServer.broadcasts > before + 2; }));
            MoveClockOn(NetplayServer.messageDeadlineMs);
        }
        EXPECT_TRUE(bad.closedByPeer());
        ASSERT_TRUE(countReaches(1));
        EXPECT_EQ(WarningText(), c.warning);
        // The player in the game carries on.
        uint32_t before = NetplayServer.broadcasts;
        EXPECT_TRUE(WaitUntil([&] { return NetplayServer.broadcasts > before + 2; }));
        Message m;
        EXPECT_TRUE(good.readUntil(m, true, ServerJoypad));
    }
}

TEST_F(NetplayServerTest, NoOneJoinsWithoutAGreeting)
{
    Peer p;
    ASSERT_TRUE(p.connect(port));
    ASSERT_TRUE(p.send(CrvNetplayShortMessage(kNetplayClientMagic, ClientReady)));
    ASSERT_TRUE(p.send(CrvNetplayShortMessage(kNetplayClientMagic, ClientROMImageWanted)));
    Message m;
    EXPECT_FALSE(p.readMessage(m, true, 50));
    EXPECT_FALSE(NetplayServer.clients[0].inGame);
}

TEST_F(NetplayServerTest, ADrainEndsWhileTheServerGoesOnSending)
{
    ASSERT_TRUE(CrvNetplayConnect("127.0.0.1", port, "GAME"));
    ASSERT_TRUE(WaitUntil([] { return NetplayServer.clients[0].inGame.load(); }));
    // Heartbeats every 2 ms never fall quiet for the 10 ms a drain waits.
    std::atomic<bool> done{false};
    std::thread caller([&] {
        CrvNetplayDrainHeartbeats();
        done = true;
    });
    bool ended = WaitUntil([&] { return done.load(); }, 3000);
    // Ending the broadcast lets a stuck caller go before it is joined.
    CrvNetplayDisconnect();
    caller.join();
    EXPECT_TRUE(ended) << "the drain waited for the broadcast to stop";
}

TEST_F(NetplayServerTest, SwapJoypadsReachesEveryPlayer)
{
    Peer p = join();
    CrvNetplayBroadcastSwapJoypads();
    Message m;
    ASSERT_TRUE(p.readUntil(m, true, ServerSwapJoypads));
    EXPECT_EQ(m.size(), 7u);
    EXPECT_EQ(m.header.word, 7u);
}

// A connection is a player once it has greeted: only then is it announced,
// counted and synchronised for; one that closes before is nobody.
TEST_F(NetplayServerTest, AConnectionIsAPlayerOnlyOnceItGreets)
{
    Peer first = join();
    CrvNetplayClearMessages();
    for (int i = 0; i < 5; i++) {
        Peer stranger;
        ASSERT_TRUE(stranger.connect(port));
        ASSERT_TRUE(countReaches(2));
        EXPECT_FALSE(CrvNetplayServerSlotGreeted(1));
        EXPECT_EQ(CrvNetplayServerPlayerCount(), 1);
        stranger.close();
        ASSERT_TRUE(countReaches(1));
    }
    EXPECT_EQ(WarningText(), "");
    EXPECT_EQ(ErrorText(), "");
    // The player saw frames only: no synchronisation for nobody.
    Message m;
    for (int i = 0; i < 5; i++) {
        ASSERT_TRUE(first.readMessage(m, true));
        EXPECT_EQ(CrvNetplayServerOpcode(m.header.opcodeByte), ServerJoypad);
    }

    Peer second = greet();
    EXPECT_TRUE(CrvNetplayServerSlotGreeted(1));
    EXPECT_EQ(CrvNetplayServerPlayerCount(), 2);
    EXPECT_EQ(WarningText(), "SERVER: Player 2 on 127.0.0.1 has connected.");
    second.close();
    ASSERT_TRUE(countReaches(1));
    EXPECT_EQ(WarningText(), "Player 2 on '127.0.0.1' has disconnected.");
}

TEST_F(NetplayServerTest, ALeavingPlayerIsAnnounced)
{
    Peer p = join();
    p.close();
    ASSERT_TRUE(countReaches(0));
    EXPECT_EQ(ErrorText(), "Player 1 on '127.0.0.1' has disconnected.");
    EXPECT_FALSE(NetplayServer.hold);
}

TEST(NetplayServerTasks, TheRingRefusesATaskWhenFull)
{
    CrvNetplayClearMessages();
    for (int i = 0; i < kNetplayTaskRingSize - 1; i++)
        ASSERT_TRUE(CrvNetplayServerQueueTask(TaskResetAll, 0)) << i;
    EXPECT_FALSE(CrvNetplayServerQueueTask(TaskResetAll, 0));
    EXPECT_EQ(WarningText(), "SERVER: Too many netplay tasks are waiting; one was dropped.");
    std::lock_guard<std::mutex> guard(NetplayServer.taskLock);
    NetplayServer.taskHead = NetplayServer.taskTail = 0;
}

TEST(NetplayServerStart, APortInUseIsReported)
{
    CrvNetplayClearMessages();
    Listener taken;
    EXPECT_FALSE(CrvNetplayStartServer(taken.port(), "127.0.0.1"));
    EXPECT_EQ(ErrorText(), "NetPlay Server: Can't bind socket to port number.\nPort already in use?");
}

}  // namespace
