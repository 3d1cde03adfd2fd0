// The sound ring and the drivers: what a block that does not fit keeps,
// what each kind of callback hands over, the two threads at once, and the
// real SDL3 (dummy output) and cubeb (a PulseAudio null sink) drivers.
#include <SDL3/SDL.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

#include "sound/sound_driver.h"
#include "sound/sound_ring_buffer.h"

namespace {
std::vector<int16_t> Ramp(int n, int first = 1)
{
    std::vector<int16_t> v(static_cast<size_t>(n));
    std::iota(v.begin(), v.end(), static_cast<int16_t>(first));
    return v;
}

// A ring of `size` values holding `queued` values (read index moved on by
// `offset` first, so that the data wraps).
void Prepare(SoundRingBuffer &ring, int size, int queued, int offset = 0)
{
    // The skip values are pushed and then popped only to move the read and write positions forward
    // by offset; with offset 0 both calls move nothing, so the queued values start at 1 in every
    // case.
    ring.resize(size);
    std::vector<int16_t> sink(static_cast<size_t>(size));
    auto skip = Ramp(offset, -1000);
    QVERIFY(ring.push(skip.data(), offset));
    ring.pop(sink.data(), offset);
    auto fill = Ramp(queued, 1);
    QVERIFY(ring.push(fill.data(), queued));
}

// The upper 32 bits of bufferLevel carry the ring's size and the lower 32 bits its free space, as
// levelAndWrap checks.
int RingSize(CrvSoundDriver &driver) { return static_cast<int>(driver.bufferLevel() >> 32); }
// Two slots of the ring are never reported as free, so used is size minus free minus 2; a 64-value
// ring with 10 queued reports 52 free.
int Used(CrvSoundDriver &driver) { return RingSize(driver) - driver.spaceFree() - 2; }

bool WaitFor(const std::function<bool()> &done, int ms)
{
    // Polls done every 2 ms and gives up with false once ms have passed, so a driver that never
    // drains fails the check instead of hanging the test.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
}  // namespace

class SoundDriverTest : public QObject {
    Q_OBJECT

private slots:
    void writeKeepsWhatFits_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("queued");
        QTest::addColumn<int>("block");
        QTest::addColumn<int>("stored");
        // free = size - queued - 2
        QTest::newRow("empty block") << 64 << 10 << 0 << 0;
        // 64 - 10 - 2 = 52 free, so a 40-value block goes in whole.
        QTest::newRow("fits") << 64 << 10 << 40 << 40;
        // A 52-value block takes every free slot and is still kept whole.
        QTest::newRow("fits exactly") << 64 << 10 << 52 << 52;
        // A 200-value block does not fit in 100 free slots, so write keeps half of the free space:
        // 50 values.
        QTest::newRow("free 100, block 200: half the free space") << 202 << 100 << 200 << 50;
        // Half of 102 is 51, which is odd; it drops to 50 so that no left value is kept without
        // its right one.
        QTest::newRow("free 102: 51 rounds down to 50") << 204 << 100 << 200 << 50;
        // Half of 1 free slot is 0 values, and nothing is stored.
        QTest::newRow("free 1: nothing") << 103 << 100 << 200 << 0;
        // 7 values fit in 52 free slots but only 6 are kept, an even count.
        QTest::newRow("odd block that fits loses its last value") << 64 << 10 << 7 << 6;
    }
    void writeKeepsWhatFits()
    {
        QFETCH(int, size);
        QFETCH(int, queued);
        QFETCH(int, block);
        QFETCH(int, stored);
        SoundRingBuffer ring;
        Prepare(ring, size, queued);
        auto values = Ramp(block, 5000);
        // Every row expects write to return true, even the one that stores nothing, so true does
        // not mean that the whole block was kept.
        QVERIFY(ring.write(values.data(), block));
        QCOMPARE(ring.used(), queued + stored);
        // What was kept is the start of the block, after the queued values.
        std::vector<int16_t> out(static_cast<size_t>(queued + stored));
        ring.pop(out.data(), queued + stored);
        // Only the kept part is compared, at its place right after the queued values, which are
        // the ramp from 1 that Prepare pushed.
        for (int i = 0; i < stored; i++)
            QCOMPARE(out[static_cast<size_t>(queued + i)], values[static_cast<size_t>(i)]);
    }

    void unsizedRingRefusesWrites()
    {
        SoundRingBuffer ring;
        int16_t v[4] = {1, 2, 3, 4};
        // A ring that was never resized refuses the write and reports 0 free, with both halves of
        // its level at 0.
        QVERIFY(!ring.write(v, 4));
        QCOMPARE(ring.spaceFree(), 0);
        QCOMPARE(ring.bufferLevel(), uint64_t{0});
    }

    void levelAndWrap()
    {
        SoundRingBuffer ring;
        // Pushing and popping 6000 values leaves the positions 144 values before the end of the
        // 6144-value ring, so the 1000 queued values wrap around.
        Prepare(ring, 6144, 1000, 6000);  // the data wraps at the end
        // Size 6144 in the upper half; free space is 6144 - 1000 - 2 = 5142 in the lower half.
        QCOMPARE(ring.bufferLevel(), (uint64_t{6144} << 32) | 5142u);
        std::vector<int16_t> out(1000);
        ring.pop(out.data(), 1000);
        QCOMPARE(out, Ramp(1000));
        QCOMPARE(ring.used(), 0);
        ring.pop(out.data(), 2);  // nothing queued: nothing happens
        QCOMPARE(ring.used(), 0);
    }

    // cubeb's callback fills its whole buffer; SDL's takes what there is.
    void callbacks_data()
    {
        QTest::addColumn<bool>("fillWhole");
        QTest::addColumn<int>("queued");
        QTest::addColumn<int>("asked");  // values
        QTest::addColumn<int>("zeros");
        QTest::addColumn<int>("given");
        // 512 stereo frames are 1024 values; with 300 queued, fillWithLeadingSilence writes 724
        // zeros first and puts the 300 values at the end of the buffer.
        QTest::newRow("cubeb 512 frames, 300 queued") << true << 300 << 1024 << 724 << 300;
        QTest::newRow("cubeb 512 frames, 2000 queued") << true << 2000 << 1024 << 0 << 1024;
        QTest::newRow("cubeb, nothing queued") << true << 0 << 1024 << 1024 << 0;
        // SDL asks in bytes: 4096 bytes are 2048 values, and popAvailable hands over only the 1000
        // that are queued.
        QTest::newRow("SDL 4096 bytes, 1000 queued") << false << 1000 << 2048 << 0 << 1000;
        QTest::newRow("SDL 4096 bytes, 3000 queued") << false << 3000 << 2048 << 0 << 2048;
        // A request of 1023 values gets 1022, so no frame is split.
        QTest::newRow("SDL odd request keeps frames whole") << false << 3000 << 1023 << 0 << 1022;
    }
    void callbacks()
    {
        QFETCH(bool, fillWhole);
        QFETCH(int, queued);
        QFETCH(int, asked);
        QFETCH(int, zeros);
        QFETCH(int, given);
        SoundRingBuffer ring;
        // Offset 5000 in a 6144-value ring, so the larger queues wrap (5000 + 2000 > 6144).
        Prepare(ring, 6144, queued, 5000);
        std::vector<int16_t> out(static_cast<size_t>(asked), -1);
        if (fillWhole) {
            ring.fillWithLeadingSilence(out.data(), asked);
        } else {
            QCOMPARE(ring.popAvailable(out.data(), asked), given);
        }
        for (int i = 0; i < zeros; i++)
            QCOMPARE(out[static_cast<size_t>(i)], int16_t{0});
        for (int i = 0; i < given; i++)
            QCOMPARE(out[static_cast<size_t>(zeros + i)], static_cast<int16_t>(i + 1));
        // Whatever was handed over is gone from the ring; the rest stays queued.
        QCOMPARE(ring.used(), queued - given);
    }

    // One writer, one reader, no lock: every value arrives once, in order,
    // and left and right never swap.
    void twoThreadsKeepOrder()
    {
        SoundRingBuffer ring;
        // A 1536-value ring is small against 2^20 values, so the writer often finds it full and
        // the reader often finds it empty.
        ring.resize(1536);
        constexpr int kTotal = 1 << 20;
        std::atomic<bool> ok = true;
        std::thread reader([&] {
            std::vector<int16_t> buf(512);
            int next = 0;
            while (next < kTotal) {
                // Requests run from 2 to 400 values, always even and within the 512-value buffer;
                // values are compared as int16_t, so the count wrapping past 32767 still matches.
                int n = ring.popAvailable(buf.data(), 2 * (1 + next % 200));
                for (int i = 0; i < n; i++, next++)
                    if (buf[static_cast<size_t>(i)] != static_cast<int16_t>(next))
                        ok = false;
            }
        });
        std::vector<int16_t> block(300);
        for (int sent = 0; sent < kTotal;) {
            // Blocks run from 2 to 300 even values, capped at what remains; kTotal is even, so the
            // last block is even too.
            int n = std::min<int>(2 * (1 + sent % 150), kTotal - sent);
            for (int i = 0; i < n; i++)
                block[static_cast<size_t>(i)] = static_cast<int16_t>(sent + i);
            // sent only moves on when push returns true; a refused block is built again from the
            // same sent and retried after a yield.
            if (ring.push(block.data(), n))
                sent += n;
            else
                std::this_thread::yield();
        }
        reader.join();
        // ok is atomic because the reader thread writes it while this thread runs; it is read here
        // only after join.
        QVERIFY(ok);
    }

    // The ring sizes the drivers choose, through the real SDL3 driver.
    void sdl3RingSizes_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("ms");
        QTest::addColumn<int>("size");
        // 48000 Hz × 64 ms = 3072 frames of two values each: 6144.
        QTest::newRow("48 kHz, 64 ms") << 48000 << 64 << 6144;
        // The SDL driver raises any latency below 32 ms to 32 ms: 1536 frames, 3072 values; the 0
        // ms and negative rows land on the same size.
        QTest::newRow("48 kHz, 16 ms: at least 32 ms") << 48000 << 16 << 3072;
        // 44100 Hz × 50 ms = 2205 frames, 4410 values.
        QTest::newRow("44.1 kHz, 50 ms: odd count made even") << 44100 << 50 << 4410;
        // 22050 × 2 × 33 / 1000 = 1455.3, truncated to 1455, which is odd, and raised by one to
        // 1456.
        QTest::newRow("22.05 kHz, 33 ms: 1455.3 truncated, plus one") << 22050 << 33 << 1456;
        QTest::newRow("0 ms: the shortest setting") << 48000 << 0 << 3072;
        QTest::newRow("negative ms") << 48000 << -64 << 3072;
    }
    void sdl3RingSizes()
    {
        QFETCH(int, rate);
        QFETCH(int, ms);
        auto driver = CrvCreateSDL3SoundDriver();
        driver->init();
        QVERIFY(driver->openDevice(rate, ms));
        QTEST(RingSize(*driver), "size");
    }

    void sdl3PlaysAndKeepsItsRingAcrossStop()
    {
        auto driver = CrvCreateSDL3SoundDriver();
        driver->init();
        QVERIFY(driver->openDevice(48000, 64));
        auto block = Ramp(2000);
        // Opened paused: the values stay queued, also after stop.
        QVERIFY(driver->writeSamples(block.data(), 2000));
        driver->stop();
        // The 50 ms give a running callback time to take values; Used still at 2000 shows that
        // nothing left the ring while the stream was paused and then stopped.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        QCOMPARE(Used(*driver), 2000);
        // Playing drains them.
        driver->start();
        // start lets the callback take values, and the ring must be empty within 3 s.
        QVERIFY(WaitFor([&] { return Used(*driver) == 0; }, 3000));
        driver->stop();
        driver->deinit();
    }

    // What SDL is handed is the values in their order: its file output
    // keeps them.
    void sdl3PlaysTheValuesItWasGiven()
    {
        QTemporaryDir dir;
        QString out = dir.filePath("out.raw");
        // Both hints are set before init so that SDL opens its disk output, which writes every
        // value it plays into the named file.
        SDL_SetHintWithPriority(SDL_HINT_AUDIO_DRIVER, "disk", SDL_HINT_OVERRIDE);
        SDL_SetHint("SDL_AUDIO_DISK_OUTPUT_FILE", out.toUtf8().constData());
        auto driver = CrvCreateSDL3SoundDriver();
        driver->init();
        bool opened = driver->openDevice(48000, 64);
        auto block = Ramp(4000, -2000);
        // Driver and hints are cleaned up before any check on opened, because a failed QVERIFY
        // returns at once and would leave the disk output hint in place for the later tests.
        if (opened) {
            QVERIFY(driver->writeSamples(block.data(), 4000));
            driver->start();
            QVERIFY(WaitFor([&] { return Used(*driver) == 0; }, 3000));
            // An empty ring only means SDL has taken the values; the further 150 ms let them reach
            // the file before deinit.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            driver->deinit();
        }
        driver.reset();
        SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
        SDL_ResetHint("SDL_AUDIO_DISK_OUTPUT_FILE");
        QVERIFY(opened);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray played = f.readAll();
        // 4000 values × 2 bytes = 8000 bytes in host byte order; contains allows for silence
        // written before and after them.
        QByteArray expected(reinterpret_cast<const char *>(block.data()), 8000);
        QVERIFY2(played.contains(expected), qPrintable(QString("%1 bytes played").arg(played.size())));
    }

    void sdl3FailedStreamIsAnOpenFailure()
    {
        // Over the environment's choice of output.
        SDL_SetHintWithPriority(SDL_HINT_AUDIO_DRIVER, "no-such-output", SDL_HINT_OVERRIDE);
        // With the hint naming an output that does not exist, opening fails, and openDevice must
        // report false and writeSamples must refuse.
        auto driver = CrvCreateSDL3SoundDriver();
        driver->init();
        bool opened = driver->openDevice(48000, 64);
        int16_t v[2] = {1, 2};
        bool wrote = driver->writeSamples(v, 2);
        // As above, the hint is reset before the checks so that a failure cannot leave it set.
        driver.reset();
        SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
        QVERIFY(!opened);
        QVERIFY(!wrote);
    }

    void cubebWithoutAServerFailsToOpen()
    {
        auto driver = CrvCreateCubebSoundDriver();
        driver->init();
        // Qt Test runs slots in declaration order, so this one runs before any cubeb slot calls
        // requirePulse and no server of this program's own is up yet; a machine with an output of
        // its own opens, and the test is skipped.
        if (driver->openDevice(48000, 64))
            QSKIP("this machine has a sound output of its own");
        int16_t v[2] = {1, 2};
        // A driver whose open failed refuses writes.
        QVERIFY(!driver->writeSamples(v, 2));
    }

    void cubebRingSizes_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("ms");
        QTest::addColumn<int>("size");
        QTest::newRow("48 kHz, 64 ms") << 48000 << 64 << 6144;
        // Unlike SDL, cubeb keeps 16 ms: 48000 × 2 × 16 / 1000 = 1536 values, and 0 ms lands on
        // the same 1536.
        QTest::newRow("48 kHz, 16 ms: follows the setting") << 48000 << 16 << 1536;
        // 44100 × 2 × 33 / 1000 = 2910.6, truncated to 2910.
        QTest::newRow("44.1 kHz, 33 ms") << 44100 << 33 << 2910;
        QTest::newRow("0 ms: the shortest setting") << 48000 << 0 << 1536;
    }
    void cubebRingSizes()
    {
        QFETCH(int, rate);
        QFETCH(int, ms);
        requirePulse();
        auto driver = CrvCreateCubebSoundDriver();
        driver->init();
        QVERIFY(driver->openDevice(rate, ms));
        QTEST(RingSize(*driver), "size");
    }

    void cubebPlaysAndKeepsItsRingAcrossStop()
    {
        requirePulse();
        auto driver = CrvCreateCubebSoundDriver();
        driver->init();
        QVERIFY(driver->openDevice(48000, 64));
        auto block = Ramp(2000);
        QVERIFY(driver->writeSamples(block.data(), 2000));
        // Starting and stopping at once lets the callback take some of the first block, so the
        // test only asks that something stays queued.
        driver->start();
        driver->stop();
        QVERIFY(driver->writeSamples(block.data(), 2000));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // kept is above 0 and unchanged after the 50 ms sleep: the stopped stream keeps its ring
        // without draining it.
        const int kept = Used(*driver);
        QVERIFY(kept > 0);
        QCOMPARE(Used(*driver), kept);
        driver->start();
        QVERIFY(WaitFor([&] { return Used(*driver) == 0; }, 3000));
        // After deinit, init and openDevice must work again on the same object.
        driver->deinit();
        // Taken apart, it can be set up again.
        driver->init();
        QVERIFY(driver->openDevice(48000, 64));
    }

    void cleanupTestCase()
    {
        if (pulse) {
            // pulseaudio --kill runs with this process's environment, where startPulse set
            // XDG_RUNTIME_DIR, so it reaches the daemon started here; clearing pulse makes a
            // second call do nothing.
            QProcess::execute("pulseaudio", {"--kill"});
            pulse = false;
        }
    }

private:
    // A PulseAudio daemon with a null sink, started once for this program,
    // so that cubeb has a device to open.
    void requirePulse()
    {
        // pulseTried makes only the first cubeb test try to start the server; each later one
        // reuses the outcome and skips with the same pulseProblem.
        if (!pulseTried) {
            pulseTried = true;
            startPulse();
        }
        if (!pulse)
            QSKIP(qPrintable("cubeb needs a sound server and none could be started: " + pulseProblem));
    }
    void startPulse()
    {
        QString exe = QStandardPaths::findExecutable("pulseaudio");
        if (exe.isEmpty()) {
            pulseProblem = "pulseaudio is not installed (scripts/setup-deps.sh installs it)";
            return;
        }
        if (!runtime.isValid()) {
            pulseProblem = "no temporary folder";
            return;
        }
        // cubeb, running in this process, looks for the server through these variables, so they
        // point at the temporary folder where the daemon's socket will appear.
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        qputenv("PULSE_RUNTIME_PATH", runtime.filePath("pulse").toUtf8());
        QProcess daemon;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The daemon alone also gets the temporary folder as its HOME.
        env.insert("HOME", runtime.path());
        daemon.setProcessEnvironment(env);
        // --daemonize=yes makes the launched process exit once the daemon runs in the background,
        // so waitForFinished covers only that step; --exit-idle-time=-1 keeps the daemon up with
        // no clients; -n loads no default configuration, so only the native socket module and a
        // null sink named null are loaded.
        daemon.start(exe, {"--daemonize=yes", "--exit-idle-time=-1", "-n", "--load=module-native-protocol-unix",
                           "--load=module-null-sink sink_name=null"});
        if (!daemon.waitForFinished(10000) || daemon.exitCode() != 0) {
            pulseProblem = "pulseaudio did not start: " + QString::fromLocal8Bit(daemon.readAllStandardError());
            return;
        }
        // The socket file at pulse/native inside the runtime folder shows that the daemon accepts
        // clients; it is awaited for up to 5 s.
        pulse = WaitFor([&] { return QFile::exists(runtime.filePath("pulse/native")); }, 5000);
        if (!pulse)
            pulseProblem = "pulseaudio started but opened no socket";
    }

    // As a member, the runtime folder lives until the test object is destroyed, after
    // cleanupTestCase has killed the daemon that uses it.
    QTemporaryDir runtime;
    bool pulseTried = false;
    bool pulse = false;
    QString pulseProblem;
};

QTEST_GUILESS_MAIN(SoundDriverTest)
#include "sound_driver_test.moc"
