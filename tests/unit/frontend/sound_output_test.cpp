// The sound road: the consumer between the core bridge and the driver
// (mute, volume, the sound-sync wait, the rate control, the recording),
// the choice and restart of the driver, and a game's sound reaching the
// driver's ring.
#include <SDL3/SDL.h>

#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "achievements/achievements_internal.h"
#include "achievements/unlock_sound.h"
#include "avi_writer.h"
#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "emu_application.h"
#include "emu_config.h"
#include "emu_core.h"
#include "sound/sound_driver.h"
#include "test_application.h"

namespace {
// Records what the consumer does to it, in order.
class FakeDriver : public CrvSoundDriver {
public:
    // Logs the call and copies the block, so a test can check both the values after volume or mute
    // and the order of calls.
    bool writeSamples(int16_t *values, int count) override
    {
        calls.push_back("write");
        written.assign(values, values + count);
        return writeResult;
    }
    int spaceFree() override
    {
        spaceFreeCalls++;
        // The first roomAfter calls report no room and every later call 1 << 20; with roomAfter 0
        // the first call finds room. Calls are counted but not logged, so the call log holds only
        // level and write.
        return spaceFreeCalls > roomAfter ? 1 << 20 : 0;
    }
    uint64_t bufferLevel() override
    {
        calls.push_back("level");
        // A fixed level: size 6144 in the upper half, 4000 free in the lower half.
        return (uint64_t{6144} << 32) | 4000u;
    }
    void init() override {}
    void deinit() override {}
    bool openDevice(int, int) override { return true; }
    void start() override {}
    void stop() override {}

    std::vector<std::string> calls;
    std::vector<int16_t> written;
    int spaceFreeCalls = 0;
    int roomAfter = 0;  // spaceFree calls that still find no room
    bool writeResult = true;
};

// Errors and warnings posted, with their kinds.
std::vector<std::pair<int, std::string>> messages;
std::vector<int> kinds;
// Installed as CrvHooks.message for the whole test case; only errors and warnings are kept, id and
// text in messages and the type at the same index in kinds.
void CaptureMessage(int32_t type, int32_t id, const char *text)
{
    if (type == MsgTypeError || type == MsgTypeWarning) {
        messages.emplace_back(id, text);
        kinds.push_back(type);
    }
}

// Size from the upper 32 bits of the level, minus free space, minus the two slots never reported
// free.
int RingUsed(CrvSoundDriver &d) { return static_cast<int>(d.bufferLevel() >> 32) - d.spaceFree() - 2; }
}  // namespace

class SoundOutputTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(temp.isValid());
        app = MakeTestApplication(temp);
        core = app->core;
        // The saved hook is put back in cleanupTestCase.
        savedMessageHook = CrvHooks.message;
        CrvHooks.message = CaptureMessage;
    }
    void cleanupTestCase()
    {
        CrvHooks.message = savedMessageHook;
        core->sampleConsumer = nullptr;
        app.reset();
    }
    void init()
    {
        // Every test starts from default settings, regular speed, no frame advance and no captured
        // messages, since tests change all of these.
        app->config->setDefaults(-1);
        CoreSettings.TurboMode = 0;
        app->frameAdvancing = false;
        messages.clear();
        kinds.clear();
    }

    void volume_data()
    {
        QTest::addColumn<int>("volume");
        QTest::addColumn<int>("in");
        QTest::addColumn<int>("out");
        QTest::newRow("50%: 3 to 1") << 50 << 3 << 1;
        // 50% of -3 is -1.5, which goes toward zero, to -1.
        QTest::newRow("50%: -3 to -1, toward zero") << 50 << -3 << -1;
        QTest::newRow("100% is exact at the top") << 100 << 32767 << 32767;
        QTest::newRow("100% is exact at the bottom") << 100 << -32768 << -32768;
        QTest::newRow("0% is silence") << 0 << -32768 << 0;
        // 1000 × 33 / 100 = 330.
        QTest::newRow("33%") << 33 << 1000 << 330;
        // 30000 × 150 / 100 = 45000 is beyond int16_t, so it is held at 32767; -45000 is held at
        // -32768.
        QTest::newRow("150% clamps up") << 150 << 30000 << 32767;
        QTest::newRow("150% clamps down") << 150 << -30000 << -32768;
    }
    void volume()
    {
        QFETCH(int, volume);
        QFETCH(int, in);
        int16_t block[2] = {static_cast<int16_t>(in), static_cast<int16_t>(in)};
        // Both values of the stereo pair are scaled in place.
        ApplyVolume(block, 2, volume);
        QTEST(static_cast<int>(block[0]), "out");
        QTEST(static_cast<int>(block[1]), "out");
    }

    // Which volume or mute applies: the block the driver gets is always
    // written, level read first.
    void consumerMutesOrScales_data()
    {
        QTest::addColumn<bool>("turbo");
        QTest::addColumn<bool>("advancing");
        QTest::addColumn<bool>("muteTurbo");
        QTest::addColumn<bool>("muteAdvance");
        QTest::addColumn<int>("expected");  // what 1000 becomes
        // VolumeRegular 50, VolumeTurbo 20 throughout.
        QTest::newRow("regular speed") << false << false << true << true << 500;
        QTest::newRow("fast-forward uses the turbo volume") << true << false << false << true << 200;
        QTest::newRow("fast-forward muted") << true << false << true << false << 0;
        QTest::newRow("frame advance muted") << false << true << false << true << 0;
        QTest::newRow("frame advance not muted: regular volume") << false << true << true << false << 500;
    }
    void consumerMutesOrScales()
    {
        QFETCH(bool, turbo);
        QFETCH(bool, advancing);
        QFETCH(bool, muteTurbo);
        QFETCH(bool, muteAdvance);
        QFETCH(int, expected);
        app->config->muteAudioDuringAlternateSpeed = muteTurbo;
        app->config->muteAudioDuringFrameAdvance = muteAdvance;
        app->config->volumeRegular = 50;
        app->config->volumeTurbo = 20;
        CoreSettings.TurboMode = turbo;
        app->frameAdvancing = advancing;
        auto driver = std::make_unique<FakeDriver>();
        FakeDriver *fake = driver.get();
        app->soundDriver = std::move(driver);

        int16_t block[4] = {1000, -1000, 1000, -1000};
        // consumeSamples scales or silences the block before the driver gets it, keeping each
        // value's sign.
        app->consumeSamples(block, 4);
        QCOMPARE(fake->written,
                 (std::vector<int16_t>{int16_t(expected), int16_t(-expected), int16_t(expected), int16_t(-expected)}));
        // The level is read once, before the single write.
        QCOMPARE(fake->calls, (std::vector<std::string>{"level", "write"}));
        app->soundDriver.reset();
    }

    // An unlock's chime goes out with the game's sound, through the same
    // driver: the unlock only starts it.
    void unlockChimeReachesTheDriver()
    {
        auto driver = std::make_unique<FakeDriver>();
        FakeDriver *fake = driver.get();
        app->soundDriver = std::move(driver);
        auto silent = [](const std::vector<int16_t> &v) {
            return std::all_of(v.begin(), v.end(), [](int16_t s) { return s == 0; });
        };
        std::vector<int16_t> block(2048, 0);
        // Before any unlock a silent game block reaches the driver still silent, so later sound
        // can only come from the chime.
        app->consumeSamples(block.data(), static_cast<int>(block.size()));
        QVERIFY(silent(fake->written));

        rc_client_achievement_t achievement{};
        achievement.title = "First Steps";
        rc_client_event_t unlock{};
        unlock.type = RC_CLIENT_EVENT_ACHIEVEMENT_TRIGGERED;
        unlock.achievement = &achievement;
        // The unlock event goes through the achievements event handler with the core's client; the
        // handler starts the unlock sound.
        achievementsEventHandler(&unlock, core->achievements->client());
        QVERIFY(app->unlockSound->isPlaying());
        // The block is zeroed again, since consumeSamples may have changed it in place.
        std::fill(block.begin(), block.end(), int16_t{0});
        app->consumeSamples(block.data(), static_cast<int>(block.size()));
        // The chime is mixed into the silent game block on its way to the driver.
        QVERIFY(!silent(fake->written));
        app->soundDriver.reset();
    }

    // SoundSync waits for room at regular speed only, in 1 ms steps, at
    // most 500 of them, and writes the block in the end anyway.
    void soundSyncWait_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("turbo");
        QTest::addColumn<int>("roomAfter");
        QTest::addColumn<int>("checks");
        QTest::newRow("room at once") << int(EmuConfig::SoundSync) << false << 0 << 1;
        // Three checks find no room and each is followed by a wait; the fourth finds room.
        QTest::newRow("room after 3 waits") << int(EmuConfig::SoundSync) << false << 3 << 4;
        // Room never comes: the checks stop at 500 and the block is written anyway.
        QTest::newRow("never room: 500 waits") << int(EmuConfig::SoundSync) << false << 1000 << 500;
        // Fast-forward and timer sync never ask spaceFree at all.
        QTest::newRow("fast-forward does not wait") << int(EmuConfig::SoundSync) << true << 1000 << 0;
        QTest::newRow("timer sync does not wait") << int(EmuConfig::Timer) << false << 1000 << 0;
    }
    void soundSyncWait()
    {
        QFETCH(int, method);
        QFETCH(bool, turbo);
        QFETCH(int, roomAfter);
        QFETCH(int, checks);
        app->config->speedSyncMethod = method;
        CoreSettings.TurboMode = turbo;
        auto driver = std::make_unique<FakeDriver>();
        FakeDriver *fake = driver.get();
        fake->roomAfter = roomAfter;
        app->soundDriver = std::move(driver);
        int16_t block[800] = {};
        auto begin = std::chrono::steady_clock::now();
        app->consumeSamples(block, 800);
        auto waited = std::chrono::steady_clock::now() - begin;
        QCOMPARE(fake->spaceFreeCalls, checks);
        // In every row the whole 800-value block is written, waited for or not.
        QCOMPARE(fake->written.size(), size_t{800});
        // Each wait is a real millisecond, not a shorter request.
        if (checks == 500)
            QVERIFY(waited >= std::chrono::milliseconds(500));
        app->soundDriver.reset();
    }

    // What is recorded is what is heard: the muted block, as silence.
    void recordingGetsTheBlockAsHeard()
    {
        app->config->muteAudioDuringAlternateSpeed = true;
        // Turbo with its mute on silences the block, so the recording must hold zeros, not ±1000.
        CoreSettings.TurboMode = 1;
        app->soundDriver = std::make_unique<FakeDriver>();
        app->aviWriter = std::make_unique<AVIWriter>();
        QString path = temp.filePath("heard.avi");
        QVERIFY(app->aviWriter->start(path.toStdString(), 48000, 2, false));
        std::vector<uint16_t> frame(256 * 224, 0x1234);
        // One 256 × 224 frame with a pitch of 512 bytes: 256 pixels of 2 bytes each.
        app->aviWriter->addFrame(frame.data(), 256, 224, 512, 60.0);
        int16_t block[4] = {1000, -1000, 1000, -1000};
        app->consumeSamples(block, 4);
        QVERIFY(app->aviWriter->stop());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray all = f.readAll();
        // "01wb" is the AVI chunk id for audio in stream 1; the four bytes after it give the
        // chunk's length, little-endian.
        int at = all.indexOf("01wb");
        QVERIFY(at > 0);
        // 4 values × 2 bytes = 8 bytes of audio.
        QCOMPARE(all.mid(at + 4, 4), QByteArray("\x08\0\0\0", 4));
        // All eight bytes are zero: the muted block, not the 1000 and -1000 handed in.
        QCOMPARE(all.mid(at + 8, 8), QByteArray(8, '\0'));
        app->aviWriter.reset();
        app->soundDriver.reset();
    }

    void restartChoosesTheDriver_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("stored");
        // Only "sdl" is stored as given; "Cubeb" in another case, an unknown name and an empty one
        // all come back as "sdl", each with a driver and a consumer in place and no message
        // posted.
        QTest::newRow("sdl") << "sdl"
                             << "sdl";
        QTest::newRow("Cubeb in another case is SDL") << "Cubeb"
                                                      << "sdl";
        QTest::newRow("unknown") << "wasapi"
                                 << "sdl";
        QTest::newRow("empty") << ""
                               << "sdl";
    }
    void restartChoosesTheDriver()
    {
        QFETCH(QString, setting);
        app->config->soundDriver = setting.toStdString();
        app->restartAudio();
        QTEST(QString::fromStdString(app->config->soundDriver), "stored");
        QVERIFY(app->soundDriver);
        QVERIFY(core->sampleConsumer);
        QVERIFY(messages.empty());
    }

    void noDeviceFallsBackToSilenceAndSaysSoOnce()
    {
        // No device for SDL's usual output and no sound server for cubeb.
        SDL_SetHintWithPriority(SDL_HINT_AUDIO_DRIVER, "no-such-output", SDL_HINT_OVERRIDE);
        // The old value is saved so it can be put back after the loop.
        const QByteArray server = qgetenv("PULSE_SERVER");
        // PULSE_SERVER points PulseAudio clients, cubeb here, at a socket that does not exist, so
        // cubeb cannot connect.
        qputenv("PULSE_SERVER", "unix:/nonexistent/pulse");
        for (const char *setting : {"sdl", "cubeb"}) {
            SDL_SetHintWithPriority(SDL_HINT_AUDIO_DRIVER, "no-such-output", SDL_HINT_OVERRIDE);
            app->config->soundDriver = setting;
            app->restartAudio();
            // The game still gets a driver (the silent one) and never waits.
            QVERIFY(app->soundDriver);
            QVERIFY(core->sampleConsumer);
            // Each setting keeps its stored name although the silent driver plays.
            QCOMPARE(app->config->soundDriver, std::string(setting));
        }
        qputenv("PULSE_SERVER", server);
        SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
        // Said once, as a warning for the screen, not an error box.
        QCOMPARE(messages.size(), size_t{1});
        QCOMPARE(messages[0].first, 6);
        QCOMPARE(kinds, std::vector<int>{MsgTypeWarning});
        QVERIFY2(messages[0].second.starts_with("No sound device could be opened (cubeb and SDL tried): the game "
                                                "runs without sound."),
                 messages[0].second.c_str());
        // A restart that finds a device plays through it.
        app->config->soundDriver = "sdl";
        app->restartAudio();
        QVERIFY(app->soundDriver);
        // The restart that finds a device posts no further message.
        QCOMPARE(messages.size(), size_t{1});
    }

    // A game with sound, run through the bridge: the core's mixed blocks end
    // up in the real driver's ring, value for value in count.
    void gameSoundReachesTheRing()
    {
        app->config->soundDriver = "sdl";
        app->restartAudio();
        QVERIFY(app->soundDriver);
        QVERIFY(core->loadROM(CORVID_TEST_ROM_DIR "/apu_sound.sfc"));
        core->updateSettings(*app->config);

        auto consumer = core->sampleConsumer;
        long values = 0;
        bool sounding = false;
        // The wrapper counts every value and notes any nonzero one, then passes the block
        // unchanged to the consumer that restartAudio installed.
        core->sampleConsumer = [&](int16_t *samples, int count) {
            values += count;
            for (int i = 0; i < count; i++)
                sounding = sounding || samples[i] != 0;
            consumer(samples, count);
        };
        // Until the voice sounds, played out by the dummy output.
        for (int frame = 0; frame < 300 && !sounding; frame++)
            core->mainLoop();
        QVERIFY2(sounding, "the ROM's voice never sounded");

        // Held now: what the next frames produce stays in the ring.
        app->soundDriver->stop();
        // The 30 ms let a callback already running finish, so the ring level no longer moves by
        // itself.
        QTest::qWait(30);
        const int before = RingUsed(*app->soundDriver);
        values = 0;
        sounding = false;
        core->mainLoop();
        core->mainLoop();
        QVERIFY(values > 1000);
        QVERIFY(sounding);
        // With the stream stopped nothing leaves the ring, so it must grow by exactly the values
        // the two frames produced: none dropped and none added.
        QCOMPARE(RingUsed(*app->soundDriver), before + static_cast<int>(values));
        // The original consumer is restored and the game ended, so later tests get no frames from
        // this ROM.
        core->sampleConsumer = consumer;
        core->gameActive = false;
    }

private:
    QTemporaryDir temp;
    std::unique_ptr<EmuApplication> app;
    EmuCore *core = nullptr;
    void (*savedMessageHook)(int32_t, int32_t, const char *) = nullptr;
};

QTEST_MAIN(SoundOutputTest)
#include "sound_output_test.moc"
