// Two emulators in lock step: this process serves and plays player 1, a
// forked copy of it joins as player 2 (the core is one per process). Both
// run the joypads test ROM with scripted input of their own
// through the netplay frame road; their frames and work RAM must agree at
// every frame.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "bridge/core_settings.h"
#include "harness.h"
#include "memory/memmap.h"
#include "netplay/netplay_internal.h"
#include "netplay_peer.h"
#include "services/controls.h"

using namespace netplay_test;

namespace {

const uint16_t kPadBits[] = {0x8000, 0x4000, 0x0800, 0x0400, 0x0200, 0x0100, 0x0080, 0x0040, 0x0020, 0x0010, 0};

struct Player {
    corvid::test::Host host;
    uint32_t netplayJoypads[8] = {};
    uint16_t seenPad1 = 0;
    uint16_t seenPad2 = 0;

    bool start()
    {
        NetplayClient.drainQuietMs = 20;
        CrvAssignController(0, CtlJoypad, 0, 255, 255, 255);
        CrvAssignController(1, CtlJoypad, 1, 255, 255, 255);
        if (!host.loadROM(CORVID_TEST_ROM_DIR "/controls_joypads.sfc"))
            return false;
        CoreSettings.FrameTime = 200;
        // What the frontend sets once a game runs; the server sends no
        // frames without it.
        CoreSettings.NoGameRunning = 0;
        return true;
    }

    // One pass of the frame road: wait out a stall, put the frame's joypads
    // in, run it, and exchange this side's joypad for the next one.
    bool frame(uint16_t local, uint64_t &hash)
    {
        bool wasStalled = NetplayClient.stalled;
        if (wasStalled)
            CrvNetplayResumeIfCaughtUp();
        if (wasStalled && !CrvNetplayWaitForHeartbeat(30000))
            return false;
        for (int i = 0; i < 8; i++)
            CrvSetJoypadButtons(i, static_cast<uint16_t>(netplayJoypads[i]));
        if (wasStalled) {
            NetplayClient.frameCounter++;
            CrvNetplayAdvanceFrame();
        }
        host.runFrames(1);
        hash = host.frameHash() ^ corvid::test::Fnv1a64(Memory.WorkRAM, sizeof Memory.WorkRAM);
        seenPad1 |= static_cast<uint16_t>(Memory.WorkRAM[0x300] | Memory.WorkRAM[0x301] << 8);
        seenPad2 |= static_cast<uint16_t>(Memory.WorkRAM[0x302] | Memory.WorkRAM[0x303] << 8);
        return CrvNetplayExchangeJoypads(local, netplayJoypads);
    }
};

std::atomic<int> g_pauses{0};

uint16_t Script(int player, int frame) { return kPadBits[(frame / (player == 1 ? 5 : 3)) % 11]; }

// The joining player, in the forked process: reads the port, plays, writes
// its hashes back. Returns the exit status.
int RunJoiningPlayer(int kFrames, int portPipe, int hashPipe)
{
    int status = 1;
    {
        Player p;
        int port = 0;
        std::vector<uint64_t> hashes(kFrames);
        if (read(portPipe, &port, sizeof port) == sizeof port && p.start() &&
            CrvNetplayConnect("127.0.0.1", port, "JOYPADS") &&
            WaitUntil([] { return CoreSettings.NetPlay != 0; }, 30000)) {
            status = 0;
            for (int k = 0; k < kFrames && status == 0; k++)
                if (!p.frame(Script(2, k), hashes[k]))
                    status = 2;
        }
        CrvNetplayDisconnect();
        if (write(hashPipe, &status, sizeof status) != sizeof status ||
            write(hashPipe, hashes.data(), hashes.size() * 8) != static_cast<ssize_t>(hashes.size() * 8))
            status = 3;
    }
    return status;
}

// Both players' hashes of `kFrames` frames, compared one by one. The waits
// are generous: under the sanitizers on a loaded machine frames are slow.
void PlayInLockstep(int kFrames)
{
    int portPipe[2], hashPipe[2];
    ASSERT_EQ(pipe(portPipe), 0);
    ASSERT_EQ(pipe(hashPipe), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(portPipe[1]);
        close(hashPipe[0]);
        _exit(RunJoiningPlayer(kFrames, portPipe[0], hashPipe[1]));
    }
    close(portPipe[0]);
    close(hashPipe[1]);

    Player p;
    ASSERT_TRUE(p.start());
    g_pauses = 0;
    NetplayClient.pauseDecisionHook = [](NetplayClientState &, bool pause) { g_pauses += pause; };
    CrvNetplayServerSetOptions(false, true);
    ASSERT_TRUE(CrvNetplayStartServer(0, "127.0.0.1"));
    CoreSettings.NetPlayServer = 1;
    ASSERT_TRUE(CrvNetplayConnect("127.0.0.1", ServerPort(), "JOYPADS"));
    ASSERT_TRUE(WaitUntil([] { return CoreSettings.NetPlay != 0; }));
    int port = ServerPort();
    ASSERT_EQ(write(portPipe[1], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    // Player 2 has joined once frames flow again after the reset that
    // brings everyone to the same start: none is sent between its READY
    // and that reset.
    ASSERT_TRUE(WaitUntil([] { return NetplayServer.clients[1].inGame.load(); }, 30000));
    uint32_t before = NetplayServer.broadcasts;
    ASSERT_TRUE(WaitUntil([&] { return NetplayServer.broadcasts > before; }, 30000));

    std::vector<uint64_t> hashes(kFrames);
    bool ran = true;
    for (int k = 0; k < kFrames && ran; k++)
        ran = p.frame(Script(1, k), hashes[k]);
    EXPECT_TRUE(ran);

    int status = -1;
    std::vector<uint64_t> theirs(kFrames);
    Peer pipeReader(hashPipe[0]);
    EXPECT_TRUE(pipeReader.read(&status, sizeof status, 60000) &&
                pipeReader.read(theirs.data(), theirs.size() * 8, 60000));
    CrvNetplayDisconnect();
    CrvNetplayStopServer();
    CoreSettings.NetPlayServer = 0;
    int exitStatus = 0;
    if (!WaitUntil([&] { return waitpid(child, &exitStatus, WNOHANG) == child; }, 30000)) {
        kill(child, SIGKILL);
        waitpid(child, &exitStatus, 0);
    }
    close(portPipe[1]);

    ASSERT_EQ(status, 0) << "the joining player did not run its frames";
    for (int k = 0; k < kFrames; k++)
        ASSERT_EQ(hashes[k], theirs[k]) << "frame " << k;
    // Both players' input crossed the connection.
    EXPECT_NE(p.seenPad1, 0);
    EXPECT_NE(p.seenPad2, 0);
    // The server's pace is far above the emulators': they fell behind and
    // held it, the road this run is for.
    EXPECT_GT(g_pauses.load(), 0);
    NetplayClient.pauseDecisionHook = nullptr;
}

TEST(NetplayLockstep, TwoEmulatorsAgreeFor120Frames) { PlayInLockstep(120); }

// Long enough for each player to fall behind, pause the server and resume
// it many times over.
TEST(NetplayLockstep, TwoEmulatorsAgreeFor600Frames) { PlayInLockstep(600); }

}  // namespace
