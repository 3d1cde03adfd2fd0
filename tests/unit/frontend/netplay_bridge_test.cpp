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
#include "bridge/hooks.h"
#include "host/netplay.h"
#include "services/snapshot_files.h"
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

// A server that greets one client (sending it `image` named `imageName`
// when there is one), then sends a JOYPAD every 5 ms (player 1's word from
// `pad`) until told to stop.
class ScriptedServer {
public:
    explicit ScriptedServer(const char *romName, Bytes image = {}, std::string imageName = {})
        : romName(romName), image(std::move(image)), imageName(std::move(imageName))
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
    std::atomic<bool> imageTaken = false;
    // Cleared: the image waits until the test lets it go.
    std::atomic<bool> release = true;
    std::atomic<bool> closed = false;
    std::atomic<uint32_t> pad = 0;
    std::atomic<uint32_t> lastClientJoypad = 0;

private:
    void run()
    {
        Peer client = listener.accept(5000);
        Message m;
        bool sendsImage = !image.empty();
        if (!client.isOpen() || !client.readMessage(m, false) ||
            !client.send(CrvNetplayWelcome(sendsImage, 1, 0, romName)) ||
            !client.readUntil(m, false, sendsImage ? ClientROMImageWanted : ClientReady))
            return;
        greeted = true;
        while (!release && !stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (sendsImage && (!client.send(CrvNetplayROMImage(false, image.data(), static_cast<uint32_t>(image.size()),
                                                           imageName.c_str())) ||
                           !client.readUntil(m, false, ClientROMImageReceived)))
            return;
        imageTaken = sendsImage;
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
    Bytes image;
    std::string imageName;
    std::thread thread;
};

Bytes FileBytes(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray data = file.readAll();
    return Bytes(data.begin(), data.end());
}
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
        QCOMPARE(int(CrvLoadFlag(CoreSettings.ForcedPause)), 0);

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
        // An open server is in view for as long as it runs.
        QCOMPARE(app->netplayStatusText(),
                 QString("Netplay server listening on all addresses, port %1 (1 player)").arg(serverPort));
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
        QCOMPARE(app->netplayStatusText(),
                 QString("Netplay server listening on all addresses, port %1 (2 players)").arg(serverPort));
        peerForLater = std::move(peer);
    }

    // Connections that never say hello, one after another, each open while
    // frames run: nobody is announced, nobody synchronised, and the player
    // in the game sees nothing but frames.
    void strangersCostThePlayersNothing()
    {
        QVERIFY(app->isNetplayServer());
        Peer &player = peerForLater;
        int syncs = 0;
        int frames = 0;
        auto drain = [&] {
            Message m;
            pollfd p = {player.fd(), POLLIN, 0};
            while (poll(&p, 1, 0) > 0 && player.readMessage(m, true, 500)) {
                uint8_t op = CrvNetplayServerOpcode(m.header.opcodeByte);
                if (op == ServerJoypad) {
                    frames++;
                } else {
                    syncs++;
                    if (op == ServerFreezeFile || op == ServerReset)
                        player.send(CrvNetplayShortMessage(kNetplayClientMagic, ClientReady));
                }
            }
        };
        for (int i = 0; i < 40; i++) {
            Peer stranger;
            QVERIFY(stranger.connect(serverPort));
            QVERIFY(WaitUntil([] { return CrvNetplayServerClientCount() == 3; }));
            if (i % 2)
                QVERIFY(stranger.sendRaw(Bytes{0x43, 0}));  // a header that never ends
            // Long enough for the main loop to look at the slots.
            uint32_t frame = ICPUFrame();
            QVERIFY(WaitUntil([&] { return drain(), ICPUFrame() > frame + 2; }, 3000));
            stranger.close();
            QVERIFY(WaitUntil([&] { return drain(), CrvNetplayServerClientCount() == 2; }));
        }
        const int before = frames;
        uint32_t frame = ICPUFrame();
        QVERIFY(WaitUntil([&] { return drain(), frames > before + 30 && ICPUFrame() > frame + 30; }, 5000));
        QCOMPARE(syncs, 0);
        messages();
        for (const std::string &text : seen) {
            QVERIFY2(text.find("Player 3") == std::string::npos, text.c_str());
            QVERIFY2(text.find("has disconnected") == std::string::npos, text.c_str());
        }
        QCOMPARE(app->netplayStatusText(),
                 QString("Netplay server listening on all addresses, port %1 (2 players)").arg(serverPort));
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
        QCOMPARE(app->netplayStatusText(), QString());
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
        QCOMPARE(app->netplayStatusText(), QString("Netplay: connected to 127.0.0.1:%1").arg(server.port()));
        QVERIFY(WaitUntil([] { return CrvLoadFlag(CoreSettings.ForcedPause) == 0; }));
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

    void anEmptyAddressAndASilentServerSayWhatToDo()
    {
        QVERIFY(!app->netplayConnect("", serverPort));
        QCOMPARE(app->netplayErrorText(), std::string("Enter the server's address: its host name or IPv4 address."));
        QVERIFY(!app->netplayConnect("  ", serverPort));
        QVERIFY(!NetplayClient.thread.joinable() || NetplayClient.threadDone);
        QCOMPARE(int(CrvLoadFlag(CoreSettings.ForcedPause)), 0);

        // Taken, never answered: the client's own wait for the reply ends it.
        int stall = NetplayClient.peerStallMs;
        NetplayClient.peerStallMs = 300;
        Listener silent;
        QVERIFY(!app->netplayConnect("127.0.0.1", silent.port()));
        NetplayClient.peerStallMs = stall;
        QCOMPARE(app->netplayErrorText(),
                 std::string("The server did not answer within 1 s.\n\nCheck that the address and port are those of a "
                             "Corvid netplay server, and that it is running."));
        QVERIFY(WaitUntil([] { return CrvLoadFlag(CoreSettings.ForcedPause) == 0; }));
    }

    // A session that ends by itself is told, and the status bar clears.
    void aServerThatDiesIsTold()
    {
        auto server = std::make_unique<ScriptedServer>("OTHER GAME");
        QVERIFY2(app->netplayConnect("127.0.0.1", server->port()), app->netplayErrorText().c_str());
        QSignalSpy errors(app->emuThread.get(), &EmuThread::coreError);
        QSignalSpy status(app.get(), &EmuApplication::netplayStatusChanged);
        server.reset();  // its end of the connection closes, as when killed
        QVERIFY(errors.wait(5000));
        // The reason is whatever the client's thread saw first: the closed
        // connection, or a read that failed on it.
        const QString told = errors.first().first().toString();
        const QString ended = "The netplay session has ended: this game now runs on its own.\n\n";
        QVERIFY2(told.startsWith(ended) && told.size() > ended.size(), qPrintable(told));
        QVERIFY(!app->isNetplayActive());
        QCOMPARE(app->netplayStatusText(), QString());
        QVERIFY(!status.isEmpty());
        QCOMPARE(status.last().first().toString(), QString());
        // Told once.
        uint32_t frame = ICPUFrame();
        QVERIFY(WaitUntil([&] { return ICPUFrame() > frame + 5; }, 3000));
        QCoreApplication::processEvents();
        QCOMPARE(errors.size(), 1);
    }

    void aRefusedROMImageIsTold()
    {
        ScriptedServer server("TINY", Bytes(1024, 0x11), "tiny.sfc");
        server.release = false;
        QVERIFY2(app->netplayConnect("127.0.0.1", server.port()), app->netplayErrorText().c_str());
        QSignalSpy errors(app->emuThread.get(), &EmuThread::coreError);
        server.release = true;
        QVERIFY(errors.wait(5000));
        QCOMPARE(errors.first().first().toString(),
                 QString("The netplay session has ended: this game now runs on its own.\n\nThe ROM image from the "
                         "server is smaller than any cartridge."));
        QVERIFY(!app->isNetplayActive());
        QVERIFY(core->gameActive);
        QCOMPARE(Memory.ROMPath, kROM);
    }

    // A server's image named like one of the player's games: its cheats,
    // battery RAM and states are not written, during the session or after,
    // and what follows the ROM's folder stays in a folder of ours.
    void aServerImageWritesNoFileOfTheirs()
    {
        QTemporaryDir work;
        QVERIFY(work.isValid());
        // Back in the folder the tests began in, also when a check fails.
        struct Restore {
            QString folder = QDir::currentPath();
            ~Restore() { QDir::setCurrent(folder); }
        } restore;
        QDir::setCurrent(work.path());
        {
            QFile mine(work.filePath("victim.cht"));
            QVERIFY(mine.open(QIODevice::WriteOnly));
            mine.write("the player's own cheats\n");
        }
        Bytes image = FileBytes(kROM);
        QVERIFY(image.size() >= 0x8000);
        ScriptedServer server("VICTIM", image, "victim.sfc");
        // Another game runs: the game's dialogs are told, as after a load.
        QSignalSpy changing(app.get(), &EmuApplication::gameChanging);
        QVERIFY2(app->netplayConnect("127.0.0.1", server.port()), app->netplayErrorText().c_str());
        QVERIFY(WaitUntil([&] { return server.imageTaken.load(); }, 5000));
        QTRY_COMPARE(changing.count(), 1);
        QVERIFY(app->addCheat("ours", "7e0010=01"));
        std::string folder;
        app->emuThread->call([&] {
            QCOMPARE(Memory.ROMPath, std::string("victim.sfc"));
            folder = CrvResolveDirectory(DirCheat);
        });
        // Battery RAM and cheats as at a game's close, and an "oops" state
        // that is due.
        auto saveEverything = [&] {
            app->emuThread->call([] {
                CrvAutoSaveSRAM();
                static int64_t hours = 0;
                hours += 3600;
                CrvSetOopsClock(+[]() -> int64_t { return static_cast<int64_t>(std::time(nullptr)) + hours; });
                CrvAutoSaveOops(false);
                CrvSetOopsClock(nullptr);
            });
        };
        saveEverything();
        app->netplayDisconnect();
        saveEverything();  // the server's image is still the game
        QDir::setCurrent(restore.folder);

        QFile mine(work.filePath("victim.cht"));
        QVERIFY(mine.open(QIODevice::ReadOnly));
        QCOMPARE(mine.readAll(), QByteArray("the player's own cheats\n"));
        QCOMPARE(QDir(work.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{"victim.cht"});
        QCOMPARE(folder, core->configFolder + "/netplay");
        QCOMPARE(QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{});

        // Our own game again, with our own files.
        QVERIFY(app->loadROM(kROM));
        app->startGame();
        app->emuThread->call([] { QVERIFY(!CrvNetplayServerImageLoaded()); });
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
        QVERIFY(CrvLoadFlag(CoreSettings.ForcedPause) & 1);
        QVERIFY(!NetplayClient.threadDone);
        listener.reset();
        QVERIFY(WaitUntil([] { return CrvLoadFlag(CoreSettings.ForcedPause) == 0; }, 5000));
        QVERIFY(!app->isNetplayActive());
        // The attempt's thread reads the wait until it ends.
        QVERIFY(WaitUntil([] { return NetplayClient.threadDone.load(); }, 5000));
        core->netplayConnectChecks = checks;
        NetplayClient.peerStallMs = stall;
    }

private:
    // Counted on the emulation thread, so read there.
    uint32_t ICPUFrame()
    {
        return app->emuThread->call([] { return ICPU.FrameCounter; });
    }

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
