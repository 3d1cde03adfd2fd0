// The AVI recorder: the header field by field, the chunks and the index,
// frames reduced to half size, and the ends of a recording: the 2 GB limit
// (scaled down here) and a failed write, neither of which may leave a
// broken file in place of a finished one.
#include <signal.h>
#include <sys/resource.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>
#include <vector>

#include "avi_writer.h"

namespace {
// Little-endian fields; 0 past the end of the file.
uint32_t Field(const QByteArray &b, int at, int size)
{
    // Builds the value from the highest byte down, so the bytes 34 12 at an offset read as 0x1234;
    // a negative offset or bytes past the end add 0.
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; i--)
        v = v << 8 | (at >= 0 && at + i < b.size() ? static_cast<uint8_t>(b.at(at + i)) : 0);
    return v;
}
uint32_t U32(const QByteArray &b, int at) { return Field(b, at, 4); }
uint16_t U16(const QByteArray &b, int at) { return static_cast<uint16_t>(Field(b, at, 2)); }
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// The four characters copied as they are, which equals what U32 reads from the same characters in
// the file on a little-endian machine.
uint32_t Code(const char *c)
{
    uint32_t v = 0;
    std::memcpy(&v, c, 4);
    return v;
}

// Checks that the file is whole: sizes patched, index at the end listing
// every chunk at the offset where it is.
bool IsComplete(const QByteArray &f, int *videoChunks = nullptr)
{
    // 334 is 326, where the first chunk starts, plus that chunk's 8-byte header; the RIFF size at
    // 4 counts everything after its own 8 bytes.
    if (f.size() < 334 || U32(f, 4) != static_cast<uint32_t>(f.size() - 8))
        return false;
    // The movi size at 318 is counted from the "movi" code at 322, so the index begins right after
    // the last chunk.
    const int idx1 = 322 + static_cast<int>(U32(f, 318));
    if (f.mid(idx1, 4) != "idx1")
        return false;
    // Each index entry is 16 bytes: code, flags, offset and size; the index must end exactly at
    // the end of the file.
    const int entries = static_cast<int>(U32(f, idx1 + 4) / 16);
    if (idx1 + 8 + entries * 16 != f.size())
        return false;
    int video = 0;
    for (int i = 0; i < entries; i++) {
        const int e = idx1 + 8 + i * 16;
        // Offsets are counted from 326, the start of the first chunk, so an offset of 0 names the
        // first frame; each entry needs the chunk's code, its size and the key frame flag 0x10.
        const int chunk = 326 + static_cast<int>(U32(f, e + 8));
        if (f.mid(chunk, 4) != f.mid(e, 4) || U32(f, chunk + 4) != U32(f, e + 12) || U32(f, e + 4) != 0x10)
            return false;
        video += f.mid(e, 4) == "00dc";
    }
    if (videoChunks)
        *videoChunks = video;
    // The total frames at 48 and the video stream's length at 140 must both equal the number of
    // "00dc" entries.
    return U32(f, 48) == static_cast<uint32_t>(video) && U32(f, 140) == static_cast<uint32_t>(video);
}
}  // namespace

class AVIWriterTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(temp.isValid());
        // Two 256x224 frames at the NTSC rate with a block of sound between.
        path = temp.filePath("ntsc.avi");
        AVIWriter avi;
        // 48000 Hz, two channels, no high resolution; the single recording here is shared by the
        // header, zero-field and ffprobe tests.
        QVERIFY(avi.start(path.toStdString(), 48000, 2, false));
        std::vector<int16_t> early(100, 7);
        avi.addAudio(early.data(), 100);  // before the first frame: not recorded
        std::vector<uint16_t> frame(256 * 224, 0xFFFF);
        // The pitch is in bytes: 256 pixels of two bytes each.
        avi.addFrame(frame.data(), 256, 224, 512, 60.098813);
        std::vector<int16_t> sound(1600);
        for (int i = 0; i < 1600; i++)
            sound[static_cast<size_t>(i)] = static_cast<int16_t>(i - 800);
        // The count is of 16-bit values: 1600 values give a 3200-byte chunk and 800 stereo
        // samples.
        avi.addAudio(sound.data(), 1600);
        // A zero count adds no chunk, so the index holds three entries.
        avi.addAudio(sound.data(), 0);
        avi.addFrame(frame.data(), 256, 224, 512, 60.098813);
        QVERIFY(avi.stop());
        QVERIFY(!avi.isRecording());
        file = ReadAll(path);
        // No ".part" file may remain beside the finished recording.
        QVERIFY(!QFile::exists(path + ".part"));
    }

    void headerFields_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("size");
        QTest::addColumn<qint64>("value");
        // Frames are stored as 24-bit pixels, 256 * 224 * 3 = 172032 bytes; the audio is the
        // single 3200-byte block.
        const qint64 video = 256 * 224 * 3, audio = 3200;
        // The index offset: header, two frame chunks with 8-byte headers, one sound chunk; 326 +
        // 344080 + 3208 = 347614.
        const qint64 end = 326 + 2 * (8 + video) + 8 + audio;
        auto row = [](const char *name, int offset, int size, qint64 value) {
            QTest::newRow(name) << offset << size << value;
        };
        auto code = [&](const char *name, int offset, const char *c) { row(name, offset, 4, Code(c)); };
        code("RIFF", 0, "RIFF");
        // Past the index code and size come three 16-byte entries.
        row("file length - 8", 4, 4, end + 8 + 3 * 16 - 8);
        code("AVI", 8, "AVI ");
        code("LIST hdrl", 12, "LIST");
        // The hdrl list runs from 20 to the movi list at 314; the stream lists likewise run 96 to
        // 212 and 220 to 314.
        row("hdrl size", 16, 4, 294);
        code("hdrl", 20, "hdrl");
        code("avih", 24, "avih");
        row("avih size", 28, 4, 56);
        // 1000000 / 60.098813 is 16639.27, kept whole; the rate below is the frame rate times the
        // scale of 1000, 60098.8 kept whole.
        row("microseconds per frame", 32, 4, 16639);
        // One frame's bytes plus one second of sound: 48000 samples * 2 channels * 2 bytes.
        row("max bytes per second", 36, 4, video + 192000);
        row("padding", 40, 4, 0);
        // In the AVI format 0x10 says an index is present and 0x100 that the streams are
        // interleaved.
        row("flags", 44, 4, 0x110);
        row("total frames", 48, 4, 2);
        row("initial frames", 52, 4, 0);
        row("streams", 56, 4, 2);
        row("suggested buffer", 60, 4, 0);
        row("width", 64, 4, 256);
        row("height", 68, 4, 224);
        code("LIST video", 88, "LIST");
        row("video list size", 92, 4, 116);
        code("strl video", 96, "strl");
        code("strh video", 100, "strh");
        row("strh video size", 104, 4, 56);
        code("vids", 108, "vids");
        code("DIB", 112, "DIB ");
        row("video scale", 128, 4, 1000);
        row("video rate", 132, 4, 60098);
        row("video length", 140, 4, 2);
        row("rect right", 160, 2, 256);
        row("rect bottom", 162, 2, 224);
        code("strf video", 164, "strf");
        row("strf video size", 168, 4, 40);
        row("bitmap header size", 172, 4, 40);
        row("bitmap width", 176, 4, 256);
        // A negative height marks a top-down bitmap; here -224 as an unsigned 32-bit field.
        row("bitmap height, top down", 180, 4, static_cast<uint32_t>(-224));
        row("planes", 184, 2, 1);
        row("bits", 186, 2, 24);
        row("compression", 188, 4, 0);
        row("image size", 192, 4, video);
        code("LIST audio", 212, "LIST");
        row("audio list size", 216, 4, 94);
        code("strl audio", 220, "strl");
        code("strh audio", 224, "strh");
        code("auds", 232, "auds");
        // The audio rate over the scale of 4 bytes per block gives 48000 blocks a second, and the
        // length 800 is 3200 bytes / 4.
        row("audio scale", 252, 4, 4);
        row("audio rate", 256, 4, 192000);
        row("audio length", 264, 4, 800);
        row("audio sample size", 276, 4, 4);
        code("strf audio", 288, "strf");
        row("strf audio size", 292, 4, 18);
        row("PCM", 296, 2, 1);
        row("channels", 298, 2, 2);
        row("sample rate", 300, 4, 48000);
        row("bytes per second", 304, 4, 192000);
        row("block align", 308, 2, 4);
        row("bits per sample", 310, 2, 16);
        row("extra", 312, 2, 0);
        code("LIST movi", 314, "LIST");
        row("movi size", 318, 4, end - 322);
        code("movi", 322, "movi");
        code("first chunk video", 326, "00dc");
        row("video chunk size", 330, 4, video);
        code("then the sound", 334 + video, "01wb");
        row("sound chunk size", 338 + video, 4, audio);
        // The first stored value, -800, read as an unsigned 16-bit field.
        row("sound first value", 342 + video, 2, 0x10000 - 800);
        code("second frame", 342 + video + audio, "00dc");
        code("index", end, "idx1");
        row("index size", end + 4, 4, 48);
        // The entries start at end + 8; each offset field is 8 bytes into its entry and the flags
        // 4 bytes in.
        row("first offset", end + 16, 4, 0);
        row("second offset", end + 32, 4, 8 + video);
        row("third offset", end + 48, 4, 16 + video + audio);
        row("key frame flag", end + 44, 4, 0x10);
    }
    void headerFields()
    {
        QFETCH(int, offset);
        QFETCH(int, size);
        QFETCH(qint64, value);
        // Field reads 0 past the end, so without this a short file would pass every row expecting
        // 0.
        QVERIFY(offset + size <= file.size());
        qint64 actual = size == 4 ? U32(file, offset) : U16(file, offset);
        QCOMPARE(actual, value);
    }

    void zeroFieldsAndTheWhole()
    {
        for (int at : {72,  76,  80,  84,  116, 120, 124, 136, 144, 148, 152, 156, 196,
                       200, 204, 208, 236, 240, 244, 248, 260, 268, 272, 280, 284})
            QVERIFY2(U32(file, at) == 0 && (at != 120 || U16(file, 122) == 0), qPrintable(QString::number(at)));
        int video = 0;
        QVERIFY(IsComplete(file, &video));
        QCOMPARE(video, 2);
        // Header, two frame chunks, the sound chunk, then the index header and three entries.
        QCOMPARE(static_cast<int>(file.size()), 326 + 2 * (8 + 172032) + 8 + 3200 + 8 + 48);
    }

    void sizes_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<bool>("highRes");
        QTest::addColumn<int>("outW");
        QTest::addColumn<int>("outH");
        QTest::newRow("256x224 as it is") << 256 << 224 << false << 256 << 224;
        QTest::newRow("512x448 halved") << 512 << 448 << false << 256 << 224;
        QTest::newRow("512x239: only the width") << 512 << 239 << false << 256 << 239;
        QTest::newRow("256x478: only the height") << 256 << 478 << false << 256 << 239;
        QTest::newRow("high resolution kept") << 512 << 448 << true << 512 << 448;
    }
    void sizes()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(bool, highRes);
        // Each row writes its own file, named from its data tag with spaces replaced.
        QString p = temp.filePath(QString("size_%1.avi").arg(QTest::currentDataTag()).replace(' ', '_'));
        AVIWriter avi;
        QVERIFY(avi.start(p.toStdString(), 32000, 1, highRes));
        // 512 pixels a row whatever the width, so the 1024-byte pitch stays within the buffer for
        // every row.
        std::vector<uint16_t> frame(static_cast<size_t>(512 * h));
        avi.addFrame(frame.data(), w, h, 1024, 50.0);
        QVERIFY(avi.stop());
        QByteArray f = ReadAll(p);
        // Width and height are halved each on its own: 239 rows and a 256 width pass through
        // untouched.
        QTEST(static_cast<int>(U32(f, 64)), "outW");
        QTEST(static_cast<int>(U32(f, 68)), "outH");
        // At 50 frames a second: 1000000 / 50 microseconds, and 50 * 1000 for the rate.
        QCOMPARE(U32(f, 32), 20000u);
        QCOMPARE(U32(f, 132), 50000u);
        // The audio scale is one channel of 2-byte samples.
        QCOMPARE(U32(f, 252), 2u);  // mono
        QVERIFY(IsComplete(f));
    }

    // Each stored pixel is the average of a 2x2 box, expanded to 8 bits.
    void halvingAveragesBoxes()
    {
        std::vector<uint16_t> frame(512 * 448);
        // Packs a 5-6-5 pixel: red in the top five bits, green in the middle six, blue in the low
        // five.
        auto px = [](unsigned r, unsigned g, unsigned b) { return static_cast<uint16_t>(r << 11 | g << 5 | b); };
        frame[0] = px(31, 63, 1);
        frame[1] = px(0, 63, 2);
        frame[512] = px(0, 0, 3);
        frame[513] = px(0, 0, 4);
        frame[2] = frame[3] = frame[514] = frame[515] = px(31, 63, 31);
        QString p = temp.filePath("box.avi");
        AVIWriter avi;
        QVERIFY(avi.start(p.toStdString(), 48000, 2, false));
        avi.addFrame(frame.data(), 512, 448, 1024, 60.0);
        QVERIFY(avi.stop());
        QByteArray f = ReadAll(p);
        // r 31/4 = 7, g 126/4 = 31, b 10/4 = 2; stored blue, green, red
        QCOMPARE(static_cast<uint8_t>(f[334]), uint8_t{16});
        QCOMPARE(static_cast<uint8_t>(f[335]), uint8_t{125});
        QCOMPARE(static_cast<uint8_t>(f[336]), uint8_t{57});
        QCOMPARE(f.mid(337, 3), QByteArray(3, '\xff'));
    }

    void laterFramesOfAnotherSizeAreDropped()
    {
        QString p = temp.filePath("keep.avi");
        AVIWriter avi;
        // With high resolution on, both sizes are stored as they come, so only the change of size
        // drops the middle frame.
        QVERIFY(avi.start(p.toStdString(), 48000, 2, true));
        std::vector<uint16_t> frame(512 * 448);
        avi.addFrame(frame.data(), 256, 224, 1024, 60.0);
        avi.addFrame(frame.data(), 512, 448, 1024, 60.0);
        avi.addFrame(frame.data(), 256, 224, 1024, 60.0);
        QVERIFY(avi.stop());
        int video = 0;
        QVERIFY(IsComplete(ReadAll(p), &video));
        QCOMPARE(video, 2);
    }

    void recordingWithoutFramesIsEmpty()
    {
        QString p = temp.filePath("empty.avi");
        AVIWriter avi;
        QVERIFY(avi.start(p.toStdString(), 48000, 2, false));
        int16_t v[4] = {1, 2, 3, 4};
        avi.addAudio(v, 4);
        QVERIFY(avi.stop());
        QVERIFY(QFile::exists(p));
        // Sound before any frame is never recorded, so the file stays at zero bytes.
        QCOMPARE(QFileInfo(p).size(), 0);
    }

    void startFailsWhereNoFileCanBeMade()
    {
        AVIWriter avi;
        QVERIFY(!avi.start(temp.filePath("no/such/folder/x.avi").toStdString(), 48000, 2, false));
        QVERIFY(!avi.isRecording());
    }

    // At the size limit the recording ends as a complete file, with a reason
    // to show; further frames go nowhere.
    void sizeLimitEndsTheRecordingWhole()
    {
        QString p = temp.filePath("limit.avi");
        constexpr int64_t kLimit = 1000000;
        // The size limit is given to the constructor, so the test reaches it in about a megabyte.
        AVIWriter avi(kLimit);
        QVERIFY(avi.start(p.toStdString(), 48000, 2, false));
        std::vector<uint16_t> frame(256 * 224, 0x7BEF);
        std::vector<int16_t> sound(1600, 3);
        int frames = 0;
        // The cap of 100 frames ends the loop even if the limit never stops the recording.
        while (avi.isRecording() && frames < 100) {
            avi.addFrame(frame.data(), 256, 224, 512, 60.0);
            avi.addAudio(sound.data(), 1600);
            frames++;
        }
        QVERIFY(!avi.isRecording());
        QVERIFY(avi.takeStopReason().find("2 GB") != std::string::npos);
        // Taking the reason clears it.
        QVERIFY(avi.takeStopReason().empty());
        QByteArray f = ReadAll(p);
        QVERIFY(f.size() <= kLimit);
        int video = 0;
        QVERIFY(IsComplete(f, &video));
        QCOMPARE(video, 5);  // 5 x 172,040 + 4 x 3,208 bytes fit in a million with the index
        QVERIFY(!QFile::exists(p + ".part"));
    }

    // A write that fails (a full disk, here a file size limit) ends the
    // recording with the error, and the finished recording that had the
    // name keeps it untouched.
    void failedWriteLeavesTheFinishedRecording()
    {
        QString p = temp.filePath("kept.avi");
        // A finished recording is put under the name first, so the test can show a failed
        // recording leaves it as it was.
        QFile::remove(p);
        QVERIFY(QFile::copy(path, p));
        const QByteArray before = ReadAll(p);

        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Ignoring SIGXFSZ makes a write past the size limit fail with an error instead of ending
        // the process.
        auto oldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // The first frame chunk ends at 172366 bytes; the second would pass 300000.
        small.rlim_cur = 300000;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);

        AVIWriter avi;
        bool started = avi.start(p.toStdString(), 48000, 2, false);
        std::vector<uint16_t> frame(256 * 224, 0x1111);
        for (int i = 0; i < 10 && avi.isRecording(); i++)
            avi.addFrame(frame.data(), 256, 224, 512, 60.0);
        bool stopped = avi.stop();

        // The limit and handler are put back before any check, since a failing check returns at
        // once and would leave them set for later tests.
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, oldHandler);

        QVERIFY(started);
        QVERIFY(stopped);  // it had already ended
        QVERIFY(!avi.isRecording());
        std::string reason = avi.takeStopReason();
        QVERIFY2(reason.find("Could not write the AVI file") == 0, reason.c_str());
        QCOMPARE(ReadAll(p), before);
        QVERIFY(!QFile::exists(p + ".part"));
    }

    // A standard decoder reads the recording.
    void ffprobeReadsIt()
    {
        QString ffprobe = QStandardPaths::findExecutable("ffprobe");
        // Without ffprobe the test is skipped, not failed.
        if (ffprobe.isEmpty())
            QSKIP("ffprobe is not installed (Debian's ffmpeg, not part of setup-deps): the decoder check did not run");
        QProcess probe;
        probe.start(ffprobe,
                    {"-v", "error", "-show_entries", "stream=codec_type,codec_name,width,height,sample_rate,channels",
                     "-of", "compact", path});
        // The probe has 20 seconds to finish; its compact output is one line per stream with the
        // chosen entries.
        QVERIFY(probe.waitForFinished(20000));
        QCOMPARE(probe.exitCode(), 0);
        QString out = QString::fromUtf8(probe.readAllStandardOutput());
        QVERIFY2(out.contains("codec_name=rawvideo") && out.contains("width=256") && out.contains("height=224"),
                 qPrintable(out));
        QVERIFY2(
            out.contains("codec_name=pcm_s16le") && out.contains("sample_rate=48000") && out.contains("channels=2"),
            qPrintable(out));
    }

private:
    // Holds every file the tests write.
    QTemporaryDir temp;
    // The recording made in initTestCase, its path and its bytes, read by several tests;
    // failedWriteLeavesTheFinishedRecording copies it.
    QString path;
    QByteArray file;
};

QTEST_GUILESS_MAIN(AVIWriterTest)
#include "avi_writer_test.moc"
