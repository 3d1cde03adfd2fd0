// The game library's model and view logic: header reading from synthetic
// images, the texts, the cache file byte for byte, what a rescan reads
// again, and the list view's filter, type-ahead and column widths.
#include <QDataStream>
#include <QDateTime>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include "../memory/patch_fixtures.h"
#include "emu_config.h"
#include "memory/cart.h"
#include "test_application.h"
#include "ui/emu_game_list.h"
#include "ui/game_header.h"
#include "ui/game_list_widget.h"
#include "ui/library_page.h"

using corvid::test::Bytes;

namespace {
// One internal header placed at `base` in an image of `size` bytes.
struct HeaderSpec {
    // Offset of the header from the start of the image, not counting any copier header.
    uint32_t base;
    const char *title;
    uint8_t map;
    bool checksumMatches;
    // Licensee 1 and region 1 are the defaults; region 1 reads as NTSC-U in headerScoring.
    uint8_t licensee = 0x01;
    uint8_t region = 1;
    const char *maker = nullptr;  // two characters at base - 0x10
    const char *code = nullptr;   // four characters at base - 0x0E
};

// skip moves past a 512-byte copier header. The title field is first filled with 21 spaces, so a
// shorter title ends in a space. The checksum 0x1234 and complement 0xEDCB add to 0xFFFF when they
// match; a complement of 0 makes them disagree.
void PutHeader(Bytes &image, size_t skip, const HeaderSpec &h)
{
    uint8_t *b = image.data() + skip + h.base;
    std::memset(b, ' ', 21);
    std::memcpy(b, h.title, std::strlen(h.title));
    b[0x15] = h.map;
    b[0x17] = 0x08;
    b[0x19] = h.region;
    b[0x1A] = h.licensee;
    uint16_t checksum = 0x1234, complement = h.checksumMatches ? 0xEDCB : 0x0000;
    b[0x1C] = complement & 0xFF;
    b[0x1D] = complement >> 8;
    b[0x1E] = checksum & 0xFF;
    b[0x1F] = checksum >> 8;
    b[0x3C] = 0x00;
    // Stored low byte first, as the checksum bytes are.
    b[0x3D] = 0x80;  // reset vector 0x8000
    if (h.maker)
        std::memcpy(b - 0x10, h.maker, 2);
    if (h.code)
        std::memcpy(b - 0x0E, h.code, 4);
}

// The image is zero-filled, and a copier header adds 512 bytes in front; each header is placed at
// its base after them.
Bytes MakeImage(size_t size, bool copierHeader, std::initializer_list<HeaderSpec> headers)
{
    size_t skip = copierHeader ? 512 : 0;
    Bytes image(size + skip, 0);
    for (const HeaderSpec &h : headers)
        PutHeader(image, skip, h);
    return image;
}

// QDataStream writes a QString as a 32-bit byte count and then its UTF-16 data, which is how the
// expected cache bytes are built.
QByteArray StringBytes(const QString &s)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream << s;
    return out;
}

// Counts the files the scan reads.
class CountingGameList : public EmuGameList {
public:
    int reads = 0;

protected:
    // Each call is counted before the base reads the file, so reads counts files actually read and
    // not those taken from the cache.
    GameEntry readGameEntry(const QString &path) override
    {
        reads++;
        return EmuGameList::readGameEntry(path);
    }
};

// The file is written first and then its modification time set, because the rescan tests tell
// changed files by that time.
void Touch(const QString &path, const Bytes &data, const QDateTime &when)
{
    corvid::test::WriteFile(path.toStdString(), data);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}
}  // namespace

// One application and temporary directory serve every case; init empties the cache and the ROM
// folder so each case scans from nothing.
class GameListTest : public QObject {
    Q_OBJECT

    QTemporaryDir temp;
    std::unique_ptr<EmuApplication> app;

    QString romFolder() const { return temp.filePath("roms"); }

private slots:
    void initTestCase()
    {
        QVERIFY(temp.isValid());
        app = MakeTestApplication(temp);
        QVERIFY(QDir().mkpath(romFolder()));
    }

    void init()
    {
        // Without the cache, a scan reads every file again, so the read counts start clean.
        QFile::remove(EmuGameList::cachePath());
        QDir(romFolder()).removeRecursively();
        QDir().mkpath(romFolder());
    }

    void headerScoring_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("low");
        QTest::addColumn<uint>("base");
        QTest::addColumn<QString>("title");

        // Each row holds the image, the expected high and low scores, the header base the reader
        // picks and its title.
        auto add = [](const char *name, const Bytes &image, int high, int low, uint base, const char *title) {
            QTest::newRow(name) << QByteArray(reinterpret_cast<const char *>(image.data()), int(image.size())) << high
                                << low << base << QString(title);
        };
        // Low ROM: map bit 0 clear +3, checksum +3, map & 0x0C clear +2, at
        // most 16 MB +2, maker and code area not printable -1.
        add("low ROM", MakeImage(0x8000, false, {{0x7FC0, "LOW GAME", 0x20, true}}), -1000, 9, 0x7FC0, "LOW GAME");
        // A copier header leaves the scores and the base unchanged.
        add("low ROM, copier header", MakeImage(0x8000, true, {{0x7FC0, "LOW GAME", 0x20, true}}), -1000, 9, 0x7FC0,
            "LOW GAME");
        // High ROM: bit 0 +2, title ends in a space +2, checksum +3, +2, -1;
        // the empty low side: +3 +2 +2, reset vector 0 -6, -1 -1.
        add("high ROM", MakeImage(0x10000, false, {{0xFFC0, "HIGH GAME", 0x21, true}}), 8, -1, 0xFFC0, "HIGH GAME");
        add("high ROM, copier header", MakeImage(0x10000, true, {{0xFFC0, "HIGH GAME", 0x21, true}}), 8, -1, 0xFFC0,
            "HIGH GAME");
        // 21 title bytes with no trailing space and a bad low checksum: 6 both.
        add("tie",
            MakeImage(0x10000, false,
                      {{0xFFC0, "ABCDEFGHIJKLMNOPQRSTU", 0x21, true}, {0x7FC0, "LOW SIDE", 0x20, false}}),
            6, 6, 0x7FC0, "LOW SIDE");
        // 0x4000 bytes are too few for either layout: both score -1000 and the title is empty.
        add("too small", Bytes(0x4000, 0x41), -1000, -1000, 0x7FC0, "");
    }

    void headerScoring()
    {
        QFETCH(QByteArray, image);
        QFETCH(int, high);
        QFETCH(int, low);
        QFETCH(uint, base);
        QFETCH(QString, title);
        auto *data = reinterpret_cast<const uint8_t *>(image.constData());
        // A copier header is told by the size modulo 8192: 0x8000 + 512 = 33280 gives 512, while
        // plain 0x8000 gives 0. ReadGameHeaderFields is given no skip and must find it itself.
        size_t skip = image.size() % 8192 == 512 ? 512 : 0;
        QCOMPARE(ScoreHighROMLayout(data, image.size(), skip), high);
        QCOMPARE(ScoreLowROMLayout(data, image.size(), skip), low);
        GameHeaderFields f = ReadGameHeaderFields(data, image.size());
        QCOMPARE(f.base, base);
        QCOMPARE(f.title, title);
        // Region 1 is NTSC-U; the too-small image has no region.
        QCOMPARE(f.region, title.isEmpty() ? QString() : QString("NTSC-U"));
        // The CRC covers every byte read, a copier header included.
        QCOMPARE(f.crc32, corvid::test::Crc32Of(Bytes(data, data + image.size())));
    }

    void headerFields_data()
    {
        QTest::addColumn<uint>("licensee");
        QTest::addColumn<QString>("maker");
        QTest::addColumn<int>("region");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("regionText");
        QTest::addColumn<QString>("serial");
        // Licensee 0x33 makes the header extended: the company comes from the two maker characters
        // and the serial from the four code characters, written as "abce" and read back upper
        // case. A maker with a non-alphanumeric character and region 9 both read as Unknown.
        QTest::newRow("extended, maker 01") << 0x33u << "01" << 2 << QString(CrvGetLicenseeName(1)) << "PAL"
                                            << "ABCE";
        QTest::newRow("extended, maker not alphanumeric") << 0x33u << "0-" << 9 << "Unknown"
                                                          << "Unknown"
                                                          << "ABCE";
        QTest::newRow("old licensee A4") << 0xA4u << "" << 0 << QString(CrvGetLicenseeName(364)) << "NTSC-J"
                                         << "";
    }

    void headerFields()
    {
        QFETCH(uint, licensee);
        QFETCH(QString, maker);
        QFETCH(int, region);
        QFETCH(QString, company);
        QFETCH(QString, regionText);
        QFETCH(QString, serial);
        QByteArray makerBytes = maker.toLatin1();
        HeaderSpec h{0x7FC0,
                     "FIELDS",
                     0x20,
                     true,
                     uint8_t(licensee),
                     uint8_t(region),
                     maker.isEmpty() ? nullptr : makerBytes.constData(),
                     licensee == 0x33 ? "abce" : nullptr};
        Bytes image = MakeImage(0x8000, false, {h});
        GameHeaderFields f = ReadGameHeaderFields(image.data(), image.size());
        QCOMPARE(f.company, company);
        QCOMPARE(f.region, regionText);
        QCOMPARE(f.serial, serial);
        // The name for 1 is not "Unknown" itself, or the first row could not tell a name found
        // from one not found.
        QVERIFY(QString(CrvGetLicenseeName(1)) != "Unknown");
    }

    void texts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("text");
        // Below 1024 bytes the size is in bytes; from 1024 it is KB with one decimal, and it stays
        // in KB up to 1048575, which shows as 1024.0 KB; from 1048576 it is MB with two decimals.
        QTest::newRow("1023 B") << "size" << qint64(1023) << "1023 B";
        QTest::newRow("1024 B") << "size" << qint64(1024) << "1.0 KB";
        QTest::newRow("1048575 B") << "size" << qint64(1048575) << "1024.0 KB";
        QTest::newRow("1048576 B") << "size" << qint64(1048576) << "1.00 MB";
        QTest::newRow("never played") << "time" << qint64(0) << "Never";
        // Times are cut down, not rounded: 59999 ms is 59 seconds. From an hour on, minutes are
        // shown too, even 0.
        QTest::newRow("999 ms") << "time" << qint64(999) << "0 second(s)";
        QTest::newRow("59999 ms") << "time" << qint64(59999) << "59 second(s)";
        QTest::newRow("60000 ms") << "time" << qint64(60000) << "1 minute(s)";
        QTest::newRow("one hour") << "time" << qint64(3600000) << "1 hour(s) 0 minute(s)";
        QTest::newRow("hour and a half") << "time" << qint64(5400000) << "1 hour(s) 30 minute(s)";
        QTest::newRow("never closed") << "date" << qint64(0) << "Never";
        qint64 day = QDateTime(QDate(2024, 1, 2), QTime(12, 0)).toMSecsSinceEpoch();
        // The date shows as day, month, year.
        QTest::newRow("a day") << "date" << day << "02-01-2024";
    }

    void texts()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, value);
        QFETCH(QString, text);
        QString got = kind == "size"   ? formatFileSize(value)
                      : kind == "time" ? formatPlayTime(value)
                                       : formatLastPlayed(value);
        QCOMPARE(got, text);
    }

    void modelRolesAndHeaders()
    {
        Bytes image = MakeImage(0x8000, false, {{0x7FC0, "ROLES", 0x20, true}});
        corvid::test::WriteFile(temp.filePath("roms/Roles.sfc").toStdString(), image);
        EmuGameList list;
        list.setFolders({romFolder()});
        list.scan();
        QCOMPARE(list.rowCount(), 1);
        QCOMPARE(list.rowCount(list.index(0, 0)), 0);
        // The model is flat, with no child rows, and has 8 columns, so header 8 is invalid.
        QCOMPARE(list.columnCount(), 8);
        QCOMPARE(list.headerData(0, Qt::Horizontal).toString(), QString("File Title"));
        QVERIFY(!list.headerData(8, Qt::Horizontal).isValid());
        QCOMPARE(list.data(list.index(0, 0)).toString(), QString("Roles.sfc"));
        QCOMPARE(list.data(list.index(0, 1)).toString(), QString("ROLES"));
        // 0x8000 = 32768 bytes, which shows as 32.0 KB.
        QCOMPARE(list.data(list.index(0, 3)).toString(), QString("32.0 KB"));
        uint32_t crc = corvid::test::Crc32Of(image);
        // The tool tip, as shown: path and CRC; a file name with tags in it
        // shows them as text.
        auto shownTip = [](const EmuGameList &l) {
            QTextDocument shown;
            shown.setHtml(l.data(l.index(0, 4), Qt::ToolTipRole).toString());
            return shown.toPlainText();
        };
        QCOMPARE(shownTip(list), temp.filePath("roms/Roles.sfc") + "\nCRC32: " + QString::number(crc, 16).toUpper());
        QString tagged = temp.filePath("tagged/<b>Bold & co.sfc");
        QVERIFY(QDir().mkpath(temp.filePath("tagged")));
        corvid::test::WriteFile(tagged.toStdString(), image);
        EmuGameList taggedList;
        taggedList.setFolders({temp.filePath("tagged")});
        taggedList.scan();
        QCOMPARE(shownTip(taggedList), tagged + "\nCRC32: " + QString::number(crc, 16).toUpper());
        QCOMPARE(list.data(list.index(0, 2), EmuGameList::PathRole).toString(), temp.filePath("roms/Roles.sfc"));
        // There is no icon, an out-of-range row has no data, and entryAt returns null outside 0 ..
        // rowCount - 1.
        QVERIFY(!list.data(list.index(0, 0), Qt::DecorationRole).isValid());
        QVERIFY(!list.data(list.index(5, 0)).isValid());
        QVERIFY(!list.entryAt(-1) && !list.entryAt(1) && list.entryAt(0));
    }

    // Magic, version 3, count, then the record; a null string is 0xFFFFFFFF.
    void cacheBytes()
    {
        GameEntry e;
        e.path = "/games/a.sfc";
        // The title is empty but not null, so it writes as a count of 0, while the three unset
        // strings write as 0xFFFFFFFF.
        e.title = "";  // empty but set: count 0
        e.extension = "sfc";
        e.fileSize = 0x8000;
        e.modifiedTime = 0x0102030405;
        e.crc32 = 0x1ABCD;
        e.valid = true;
        e.playTime = 5400000;
        e.lastPlayed = 77;
        EmuGameList::saveCache({e});

        QByteArray expected;
        {
            QDataStream head(&expected, QIODevice::WriteOnly);
            head << quint32(0x43525647) << quint32(3) << quint32(1);
        }
        QByteArray nullString("\xFF\xFF\xFF\xFF", 4);
        expected +=
            StringBytes("/games/a.sfc") + QByteArray(4, 0) + nullString + nullString + nullString + StringBytes("sfc");
        QDataStream tail(&expected, QIODevice::Append);
        tail << qint64(0x8000) << qint64(0x0102030405) << quint32(0x1ABCD) << quint8(1) << qint64(5400000)
             << qint64(77);

        QFile file(EmuGameList::cachePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        QCOMPARE(bytes.toHex(), expected.toHex());
        // The first 8 bytes are the magic and the version, big-endian.
        QCOMPARE(bytes.mid(0, 8).toHex(), QByteArray("4352564700000003"));

        QMap<QString, GameEntry> back = EmuGameList::loadCache();
        QCOMPARE(back.size(), 1);
        const GameEntry &r = back.first();
        QCOMPARE(r.path, e.path);
        // The round trip keeps the difference between a null and an empty string.
        QVERIFY(r.region.isNull() && !r.title.isNull());
        QCOMPARE(r.modifiedTime, e.modifiedTime);
        QCOMPARE(r.crc32, e.crc32);
        QCOMPARE(r.playTime, e.playTime);
        QCOMPARE(r.lastPlayed, e.lastPlayed);
        QVERIFY(r.valid);

        // Cut short inside the record: the record still counts, with zeros.
        QFile cut(EmuGameList::cachePath());
        QVERIFY(cut.open(QIODevice::WriteOnly));
        // 20 bytes cut: last played (8), play time (8), the valid flag (1) and 3 bytes of the CRC,
        // so play time reads back as 0.
        cut.write(bytes.left(bytes.size() - 20));
        cut.close();
        back = EmuGameList::loadCache();
        QCOMPARE(back.size(), 1);
        QCOMPARE(back.first().playTime, qint64(0));
    }

    void rescanReadsOnlyWhatChanged()
    {
        QDateTime then = QDateTime::currentDateTime().addDays(-2);
        QString a = temp.filePath("roms/Alpha.sfc"), b = temp.filePath("roms/sub/Beta.smc");
        QDir().mkpath(temp.filePath("roms/sub"));
        Touch(a, MakeImage(0x8000, false, {{0x7FC0, "ALPHA", 0x20, true}}), then);
        Touch(b, MakeImage(0x8000, false, {{0x7FC0, "BETA", 0x20, true}}), then);
        // Besides the two games: a text file, an empty ROM, and a ROM inside a hidden folder.
        // Reads of 3 are Alpha, Beta and the empty file, so the text file and the hidden folder
        // are not read.
        corvid::test::WriteFile(temp.filePath("roms/notes.txt").toStdString(), Bytes(10, 1));
        corvid::test::WriteFile(temp.filePath("roms/empty.sfc").toStdString(), Bytes());
        QDir().mkpath(temp.filePath("roms/.hidden"));
        corvid::test::WriteFile(temp.filePath("roms/.hidden/Gamma.sfc").toStdString(), Bytes(0x8000, 0));

        CountingGameList list;
        QSignalSpy finished(&list, &EmuGameList::scanFinished);
        list.setFolders({romFolder()});
        list.scan();
        QCOMPARE(list.rowCount(), 2);
        QCOMPARE(list.reads, 3);  // the empty file is read and dropped
        // scanFinished carries the number of games listed.
        QCOMPARE(finished.last().at(0).toInt(), 2);

        list.addPlayTime(a, 90000);
        list.addPlayTime("/not/listed.sfc", 5000);
        list.reads = 0;
        list.scan();
        QCOMPARE(list.reads, 1);  // only the empty file, which is never cached

        // A changed file is read again and keeps its play statistics.
        Touch(a, MakeImage(0x8000, false, {{0x7FC0, "ALPHA TWO", 0x20, true}}), then.addSecs(60));
        list.reads = 0;
        list.scan();
        QCOMPARE(list.reads, 2);
        int row = list.entryAt(0)->path == a ? 0 : 1;
        QCOMPARE(list.entryAt(row)->title, QString("ALPHA TWO"));
        QCOMPARE(list.entryAt(row)->playTime, qint64(90000));
        // addPlayTime also set the last-played time.
        QVERIFY(list.entryAt(row)->lastPlayed > 0);

        // The same folder twice lists each game twice.
        list.setFolders({romFolder(), romFolder()});
        list.scan();
        QCOMPARE(list.rowCount(), 4);
    }

    void versionTwoCacheIsIgnored()
    {
        QString a = temp.filePath("roms/Alpha.sfc");
        corvid::test::WriteFile(a.toStdString(), MakeImage(0x8000, false, {{0x7FC0, "ALPHA", 0x20, true}}));
        CountingGameList list;
        list.setFolders({romFolder()});
        list.scan();
        list.addPlayTime(a, 1000);

        QFile file(EmuGameList::cachePath());
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Offset 7 is the low byte of the big-endian version, so the file now claims version 2.
        file.seek(7);
        file.putChar(2);
        file.close();

        list.reads = 0;
        list.scan();
        // The old cache is dropped: Alpha is read again, its play time is lost, and the cache is
        // written back as version 3.
        QCOMPARE(list.reads, 1);
        QCOMPARE(list.entryAt(0)->playTime, qint64(0));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(8).toHex(), QByteArray("4352564700000003"));
    }

    // A game closed while a scan runs keeps the time booked for it.
    void playTimeBookedDuringScanSurvives()
    {
        QString a = temp.filePath("roms/Alpha.sfc");
        corvid::test::WriteFile(a.toStdString(), MakeImage(0x8000, false, {{0x7FC0, "ALPHA", 0x20, true}}));
        EmuGameList list;
        list.setFolders({romFolder()});
        list.scan();
        // The booking happens inside the second scan, when the first file is done.
        auto booking = connect(&list, &EmuGameList::scanProgress, &list, [&](int done, int) {
            if (done == 1)
                list.addPlayTime(a, 42000);
        });
        list.scan();
        disconnect(booking);
        QCOMPARE(list.entryAt(0)->playTime, qint64(42000));
        // A further scan, served from the cache, still keeps the time.
        list.scan();
        QCOMPARE(list.entryAt(0)->playTime, qint64(42000));
    }

    void zipAndUnreadableFiles()
    {
        Bytes image = MakeImage(0x8000, false, {{0x7FC0, "ZIPPED", 0x20, true}});
        // The zip with a ROM is listed with the ROM's title and CRC but the zip's own size. A zip
        // holding only a text file, a broken zip and a folder that does not exist add nothing.
        corvid::test::WriteZipFile(temp.filePath("roms/Zipped.zip").toStdString(), {{"game.sfc", image}});
        corvid::test::WriteZipFile(temp.filePath("roms/Nothing.zip").toStdString(), {{"readme.txt", Bytes()}});
        corvid::test::WriteFile(temp.filePath("roms/Broken.zip").toStdString(), Bytes(100, 7));
        EmuGameList list;
        list.setFolders({romFolder(), temp.filePath("missing")});
        list.scan();
        QCOMPARE(list.rowCount(), 1);
        QCOMPARE(list.entryAt(0)->title, QString("ZIPPED"));
        QCOMPARE(list.entryAt(0)->extension, QString("zip"));
        QCOMPARE(list.entryAt(0)->crc32, corvid::test::Crc32Of(image));
        QCOMPARE(list.entryAt(0)->fileSize, QFileInfo(temp.filePath("roms/Zipped.zip")).size());
    }

    void viewFilterSortAndActivation()
    {
        auto write = [&](const char *name, const char *title, size_t size) {
            corvid::test::WriteFile(temp.filePath(QString("roms/") + name).toStdString(),
                                    MakeImage(size, false, {{0x7FC0, title, 0x20, true}}));
        };
        write("Quest2.sfc", "SECOND", 0x8000);
        write("game.sfc", "QUEST", 0x90000);
        write("big.sfc", "BIG", 0xA00000);
        EmuGameList list;
        list.setFolders({romFolder()});
        list.scan();
        GameListWidget view(&list);
        GameListProxyModel *proxy = view.proxy();

        // The filter is trimmed and case-insensitive, and it matches the file name: "game.sfc",
        // whose title is QUEST, does not match.
        view.setFilterText("  quest ");
        QCOMPARE(proxy->filterText(), QString("quest"));
        QCOMPARE(proxy->rowCount(), 1);
        QCOMPARE(proxy->data(proxy->index(0, 0)).toString(), QString("Quest2.sfc"));
        view.setFilterText("");
        QCOMPARE(proxy->rowCount(), 3);

        // Sizes sort by bytes: 32 KB, 576 KB, 10 MB.
        view.sortByColumn(3, Qt::AscendingOrder);
        QStringList sizes;
        for (int r = 0; r < 3; r++)
            sizes << proxy->data(proxy->index(r, 3)).toString();
        QCOMPARE(sizes, QStringList({"32.0 KB", "576.0 KB", "10.00 MB"}));
        view.sortByColumn(0, Qt::AscendingOrder);

        QSignalSpy activated(&view, &GameListWidget::entryActivated);
        // With no current row Return emits nothing; once a row is current, Enter emits its path.
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(activated.count(), 0);
        view.setCurrentIndex(proxy->index(1, 2));
        QTest::keyClick(&view, Qt::Key_Enter);
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.first().at(0).toString(), temp.filePath("roms/big.sfc"));  // "Quest2" sorts first
    }

    void typeAhead()
    {
        for (const char *name : {"apple.sfc", "sonic.sfc", "star.sfc", "super.sfc", "zelda.sfc"})
            corvid::test::WriteFile(temp.filePath(QString("roms/") + name).toStdString(),
                                    MakeImage(0x8000, false, {{0x7FC0, "T", 0x20, true}}));
        EmuGameList list;
        list.setFolders({romFolder()});
        list.scan();
        GameListWidget view(&list);
        qint64 clock = 0;
        // The injected clock lets the steps set the gap between keys exactly.
        view.setClock([&] { return clock; });
        auto current = [&] { return view.currentIndex().data().toString(); };

        const struct {
            const char *typed;
            qint64 advance;
            const char *expected;
        } steps[] = {
            {"s", 0, "sonic.sfc"},    {"s", 100, "star.sfc"},
            {"s", 100, "super.sfc"},  {"s", 100, "sonic.sfc"},  // wraps
            {"u", 100, "sonic.sfc"},                            // "ssssu" is no prefix of anything: no move
            {"z", 2000, "zelda.sfc"}, {"s", 1001, "sonic.sfc"},
            {"u", 500, "super.sfc"},  {"x", 2000, "super.sfc"},
        };
        for (const auto &step : steps) {
            clock += step.advance;
            view.keyboardSearch(step.typed);
            QCOMPARE(current(), QString(step.expected));
        }
        // Type-ahead selects the row as well as making it current.
        QVERIFY(view.selectionModel()->isRowSelected(view.currentIndex().row(), QModelIndex()));
    }

    void columnStretch_data()
    {
        QTest::addColumn<QVector<int>>("defaults");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<QVector<int>>("widths");
        // The width change is shared out over the columns, with the last taking what is left. For
        // 610: 10/3 gives 3 each to the first two and 4 to the last. For 590 it is -3, -3 and -4.
        QTest::newRow("wider") << QVector<int>{100, 200, 300} << 610 << 20 << QVector<int>{103, 203, 304};
        QTest::newRow("narrower") << QVector<int>{100, 200, 300} << 590 << 20 << QVector<int>{97, 197, 296};
        // For width 0 the share is -200 each: 100 - 200 and 200 - 200 fall to the minimum 30, and
        // the last gets 300 - 200 = 100, so the widths no longer add up to the width.
        QTest::newRow("down to the minimum") << QVector<int>{100, 200, 300} << 0 << 30 << QVector<int>{30, 30, 100};
        QTest::newRow("none visible") << QVector<int>{} << 500 << 20 << QVector<int>{};
    }

    void columnStretch()
    {
        QFETCH(QVector<int>, defaults);
        QFETCH(int, width);
        QFETCH(int, minimum);
        QFETCH(QVector<int>, widths);
        QCOMPARE(StretchedColumnWidths(defaults, width, minimum), widths);
    }

    void addFolderRefusesExactDuplicates()
    {
        corvid::test::WriteFile(temp.filePath("roms/one.sfc").toStdString(),
                                MakeImage(0x8000, false, {{0x7FC0, "ONE", 0x20, true}}));
        app->config->libraryFolder.clear();
        EmuGameList list;
        LibraryPage page(app.get(), &list);
        // Only an identical string is refused; the same folder with a trailing slash counts as
        // new, and lastROMFolder follows the last one added.
        QVERIFY(page.addLibraryFolder(romFolder()));
        QVERIFY(!page.addLibraryFolder(romFolder()));
        QVERIFY(page.addLibraryFolder(romFolder() + "/"));
        QCOMPARE(app->config->libraryFolder.size(), size_t(2));
        QCOMPARE(app->config->lastROMFolder, (romFolder() + "/").toStdString());

        // Written and read back under their keys.
        QString conf = temp.filePath("folders.conf");
        // config(path, true) writes the file and config(path, false) reads it into a fresh config,
        // as these calls use them.
        QVERIFY(app->config->config(conf.toStdString(), true));
        EmuConfig read;
        read.setDefaults(-1);
        QVERIFY(read.config(conf.toStdString(), false));
        QCOMPARE(read.libraryFolder, app->config->libraryFolder);
        QSettings raw(conf, QSettings::IniFormat);
        // Folders are stored as a count under LibraryFolderEntries plus one numbered key for each.
        QCOMPARE(raw.value("Operational/LibraryFolderEntries").toInt(), 2);
        QCOMPARE(raw.value("Operational/LibraryFolder0").toString(), romFolder());
        // app is shared, so its folders are cleared for the cases that follow.
        app->config->libraryFolder.clear();
    }
};

QTEST_MAIN(GameListTest)
#include "game_list_test.moc"
