// The netplay bridge against the real netplay core on 127.0.0.1: refusals
// without a game, a server with its own player and a scripted second one,
// the joypads of both through the running main loop, local input sent while
// the client waits, joining a scripted server, the connection time-out and
// the messages of leaving.
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <set>
#include <thread>

#include "bridge/core_settings.h"
#include "cpu/cpu_state.h"
#include "emu_application.h"
#include "emu_config.h"
#include "emu_core.h"
#include "memory/byte_order.h"
#include "memory/memmap.h"
#include "netplay/netplay_internal.h"
#include "netplay_peer.h"
#include "ppu/graphics_state.h"
#include "input/controls.h"
#include "test_application.h"

using namespace netplay_test;

namespace {
const std::string kROM = CORVID_TEST_ROM_DIR "/controls_joypads.sfc";
const char kTimeOutText[] =
    "Connection attempt timed out.\n\nCheck that the server address and port are correct, and that the port is "
    "forwarded/open on the host's router and firewall.";

EmuBinding Key(int key) { return EmuBinding::keyboard(key, false, false, false, false); }

// A port nobody listens on, as the system hands one out.
int FreePort()
{
    Listener probe;
    return probe.port();
}

// A server that greets one client, then sends a JOYPAD every 5 ms (player
// 1's word from `pad`) until told to stop.
class ScriptedServer {
public:
    explicit ScriptedServer(const char *romName) : romName(romName)
    {
        thread = std::thread([this] { run(); });
    }
    ~ScriptedServer()
    {
        stop = true;
        thread.join();
    }
    int port() const { return listener.port(); }

    std::atomic<bool> stop = false;
    std::atomic<bool> greeted = false;
    std::atomic<bool> closed = false;
    std::atomic<uint32_t> pad = 0;
    std::atomic<uint32_t> lastClientJoypad = 0;

private:
    void run()
    {
        Peer client = listener.accept(5000);
        Message m;
        if (!client.isOpen() || !client.readMessage(m, false) ||
            !client.send(CrvNetplayWelcome(false, 1, 0, romName)) || !client.readUntil(m, false, ClientReady))
            return;
        greeted = true;
        for (uint32_t frame = 1; !stop; frame++) {
            uint32_t pads[8] = {pad.load()};
            if (!client.send(CrvNetplayServerJoypad(0, false, frame, pads))) {
                closed = true;
                return;
            }
            pollfd p = {client.fd(), POLLIN, 0};
            while (poll(&p, 1, 5) > 0) {
                if (!client.readMessage(m, false, 100)) {
                    closed = true;
                    return;
                }
                if (CrvNetplayClientOpcode(m.header.opcodeByte) == ClientJoypad)
                    lastClientJoypad = m.header.word;
            }
        }
    }

    Listener listener;
    const char *romName;
    std::thread thread;
};
}  // namespace

class NetplayBridgeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(temp.isValid());
        app = MakeTestApplication(temp);
        app->config->portConfiguration = EmuConfig::TwoControllers;
        core = app->core;
        serverPort = FreePort();
        NetplayServer.localStallPollMs = 2;
        app->startThread();
    }
    void cleanupTestCase()
    {
        app->stopThread();
        app.reset();
    }

    // A failed test leaves no pause behind.
    void cleanup()
    {
        while (app->isPaused())
            app->unpause();
    }

    void refusedWithoutAGame()
    {
        QVERIFY(!core->gameActive);
        QVERIFY(!app->netplayConnect("127.0.0.1", serverPort));
        QCOMPARE(app->netplayErrorText(), std::string("Load a ROM before connecting to a Netplay server."));
        QVERIFY(!NetplayClient.thread.joinable());
        QCOMPARE(int(CoreSettings.ForcedPause), 0);

        QVERIFY(!app->netplayStartServer(serverPort));
        QCOMPARE(app->netplayErrorText(), std::string("Load a ROM before starting a Netplay server."));
        QVERIFY(!CrvNetplayServerRunning());
        QVERIFY(!app->isNetplayServer());
        QVERIFY(messages().empty());
    }

    void settingsReachNetplay()
    {
        app->config->netplayMaxFrameLoss = 7;
        app->config->netplaySendROM = true;
        app->config->netplaySyncReset = false;
        app->updateSettings();
        QCOMPARE(NetplayClient.maxBacklog, 7);
        QVERIFY(NetplayServer.sendROMOnConnect);
        QVERIFY(!NetplayServer.syncUsingReset);

        app->setNetplayMaxFramesBehind(15);
        app->setNetplaySendRomOnConnect(false);
        app->setNetplaySyncUsingReset(true);
        QCOMPARE(NetplayClient.maxBacklog, 15);
        QVERIFY(!NetplayServer.sendROMOnConnect);
        QVERIFY(NetplayServer.syncUsingReset);
        app->config->setDefaults(-1);
        app->config->portConfiguration = EmuConfig::TwoControllers;

        // The game the rest of the tests play.
        QVERIFY(app->loadROM(kROM));
        app->startGame();
    }

    void serverStarts()
    {
        QVERIFY2(app->netplayStartServer(serverPort), app->netplayErrorText().c_str());
        QVERIFY(app->isNetplayServer());
        QVERIFY(app->isNetplayActive());
        messages();
        QVERIFY(seen.count("Netplay server started on port " + std::to_string(serverPort)));
        // Frames run in lock step with the server's own player, who is never
        // announced as a newcomer.
        uint32_t frame = ICPUFrame();
        QVERIFY(WaitUntil([&] { return ICPUFrame() > frame + 10; }, 3000));
        for (const std::string &text : seen)
            QVERIFY2(text.find("has connected") == std::string::npos, text.c_str());
    }

    void aSilentPeerHoldsNothingUp()
    {
        QVERIFY(app->isNetplayServer());
        // Connected, named by its address, but never greets the server.
        Peer peer;
        QVERIFY(peer.connect(serverPort));
        QVERIFY(WaitUntil([] { return CrvNetplayServerClientCount() == 2; }));
        QElapsedTimer timer;
        timer.start();
        QVERIFY(WaitUntil([&] { return messages(), seen.count("Player 2 on 127.0.0.1 has connected.") != 0; }, 5000));
        // Its announcement asks for a sync with nobody to sync: the thread
        // must not wait for the broadcast to stop.
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString("stuck for %1 ms").arg(timer.elapsed())));
        uint32_t frame = ICPUFrame();
        QVERIFY(WaitUntil([&] { return ICPUFrame() > frame + 10; }, 3000));
        peer.close();
        QVERIFY(WaitUntil([] { return CrvNetplayServerClientCount() == 1; }));
        // The main loop has seen it go: the next one in the slot is news.
        QVERIFY(WaitUntil([&] {
            bool announced = true;
            app->emuThread->call([&] { announced = core->announcedPlayers[1]; });
            return !announced;
        }));
        seen.clear();
    }

    void secondPlayerJoinsAndBothPadsReachTheGame()
    {
        QVERIFY(app->isNetplayServer());
        Peer peer;
        QVERIFY(peer.connect(serverPort));
        QVERIFY(peer.send(CrvNetplayHello(16639, Memory.Title)));
        Message m;
        QVERIFY(peer.readMessage(m, true));
        QCOMPARE(int(CrvNetplayServerOpcode(m.header.opcodeByte)), int(ServerWelcome));
        QCOMPARE(int(m.payload[1]), 2);
        QVERIFY(peer.send(CrvNetplayShortMessage(kNetplayClientMagic, ClientReady)));

        // Player 1 presses A on this machine's keyboard; player 2 holds X.
        app->updateBindings();
        app->reportBinding(Key(Qt::Key_D), true);
        bool got1 = false, got2 = false, announced = false;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end && !(got1 && got2 && announced)) {
            messages();
            announced = seen.count("Player 2 on 127.0.0.1 has connected.");
            if (!peer.readMessage(m, true, 50))
                continue;
            uint8_t op = CrvNetplayServerOpcode(m.header.opcodeByte);
            if (op == ServerFreezeFile || op == ServerReset)
                QVERIFY(peer.send(CrvNetplayShortMessage(kNetplayClientMagic, ClientReady)));
            if (op == ServerJoypad) {
                QVERIFY(peer.send(CrvNetplayClientJoypad(0x80000000u | PadX)));
                got1 = got1 || (CrvLoadBE32(m.payload.data()) & 0xFFFF) == PadA;
                uint16_t pad2 = 0;
                app->emuThread->call(
                    [&] { pad2 = static_cast<uint16_t>(Memory.WorkRAM[0x302] | Memory.WorkRAM[0x303] << 8); });
                got2 = got2 || pad2 == PadX;
            }
        }
        app->reportBinding(Key(Qt::Key_D), false);
        QVERIFY2(announced, "the second player was not announced");
        QVERIFY2(got1, "the server's own key press never reached the other player");
        QVERIFY2(got2, "the other player's pad never reached the game");
        // Between frames the core holds this machine's own pads again.
        QVERIFY(WaitUntil([&] {
            uint16_t pad = 0xFFFF;
            app->emuThread->call([&] { pad = CrvGetJoypadButtons(1); });
            return pad == 0;
        }));
        peerForLater = std::move(peer);
    }

    void keysWhileWaitingReachTheServerAtOnce()
    {
        QVERIFY(app->isNetplayServer());
        // No frame runs: only the client's wait can send the key on.
        app->pause();
        uint16_t netplayPad1 = 0;
        app->emuThread->call([&] { netplayPad1 = CrvGetJoypadButtons(0); });
        const InputCommand x = app->bindingMap.at(Key(Qt::Key_S).hash()).command;
        core->queueButtonEvent(x, true);
        uint16_t pad1 = 0xFFFF;
        app->emuThread->call([&] {
            CrvNetplayPollInput();
            pad1 = CrvGetJoypadButtons(0);
        });
        QVERIFY(WaitUntil([] { return NetplayServer.joypads[0] == (0x80000000u | PadX); }));
        QCOMPARE(pad1, netplayPad1);
        QCOMPARE(core->localJoypads[0], uint32_t(PadX));
        QVERIFY(!core->buttonEventsPending);
        core->queueButtonEvent(x, false);
        app->emuThread->call([] { CrvNetplayPollInput(); });
        app->unpause();
    }

    void leavingTheServerSaysSoOnce()
    {
        QVERIFY(app->isNetplayServer());
        messages();
        app->netplayDisconnect();
        QVERIFY(!app->isNetplayServer());
        QVERIFY(!app->isNetplayActive());
        QVERIFY(!CrvNetplayServerRunning());
        QVERIFY(peerForLater.closedByPeer());
        QCOMPARE(messages().back(), std::string("Netplay server stopped"));
        size_t count = messages().size();
        app->netplayDisconnect();
        QCOMPARE(messages().size(), count);

        // Not serving: asking to send the ROM queues nothing.
        app->netplaySendRomToClients();
        app->netplayResyncClients();
        QCOMPARE(NetplayServer.taskHead, NetplayServer.taskTail);
    }

    void joiningAScriptedServer()
    {
        // A server naming another game: the client keeps its own.
        ScriptedServer server("OTHER GAME");
        server.pad = PadUp;
        QVERIFY2(app->netplayConnect("127.0.0.1", server.port()), app->netplayErrorText().c_str());
        QVERIFY(server.greeted);
        QVERIFY(app->isNetplayActive());
        QVERIFY(!app->isNetplayServer());
        messages();
        QVERIFY(seen.count("Connected to 127.0.0.1:" + std::to_string(server.port())));
        QVERIFY(WaitUntil([] { return CoreSettings.ForcedPause == 0; }));
        // The server's pad reaches the game; our key reaches the server.
        app->reportBinding(Key(Qt::Key_C), true);
        QVERIFY(WaitUntil([&] {
            uint16_t pad = 0;
            app->emuThread->call(
                [&] { pad = static_cast<uint16_t>(Memory.WorkRAM[0x300] | Memory.WorkRAM[0x301] << 8); });
            return pad == PadUp;
        }));
        QVERIFY(WaitUntil([&] { return server.lastClientJoypad == (0x80000000u | PadB); }));
        app->reportBinding(Key(Qt::Key_C), false);

        messages();
        app->netplayDisconnect();
        QVERIFY(!app->isNetplayActive());
        QCOMPARE(messages().back(), std::string("Disconnected from netplay server"));
        size_t count = messages().size();
        app->netplayDisconnect();
        QCOMPARE(messages().size(), count);
        QVERIFY(WaitUntil([&] { return server.closed.load(); }));
    }

    void silentServerTimesOut()
    {
        int checks = core->netplayConnectChecks;
        int stall = NetplayClient.peerStallMs;
        core->netplayConnectChecks = 10;
        NetplayClient.peerStallMs = 60000;
        auto listener = std::make_unique<Listener>();
        // The connection is taken but never answered.
        QVERIFY(!app->netplayConnect("127.0.0.1", listener->port()));
        QCOMPARE(app->netplayErrorText(), std::string(kTimeOutText));
        // The attempt goes on, and the game stays held, until it ends.
        QVERIFY(CoreSettings.ForcedPause & 1);
        QVERIFY(!NetplayClient.threadDone);
        listener.reset();
        QVERIFY(WaitUntil([] { return CoreSettings.ForcedPause == 0; }, 5000));
        QVERIFY(!app->isNetplayActive());
        core->netplayConnectChecks = checks;
        NetplayClient.peerStallMs = stall;
    }

private:
    static uint32_t ICPUFrame() { return ICPU.FrameCounter; }

    // The on-screen messages now; every one seen is kept in `seen`.
    std::vector<std::string> messages()
    {
        std::vector<std::string> texts;
        auto copy = [&] {
            for (const InfoMessage &m : GFX.InfoMessageQueue)
                texts.push_back(m.Text);
        };
        if (app->emuThread->isRunning())
            app->emuThread->call(copy);
        else
            copy();
        seen.insert(texts.begin(), texts.end());
        return texts;
    }

    QTemporaryDir temp;
    std::unique_ptr<EmuApplication> app;
    EmuCore *core = nullptr;
    int serverPort = 0;
    std::set<std::string> seen;
    Peer peerForLater;
};

QTEST_GUILESS_MAIN(NetplayBridgeTest)
#include "netplay_bridge_test.moc"
