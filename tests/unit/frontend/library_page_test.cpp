// The library page as a new user meets it, on a real X server: a folder of
// our own test ROMs, plain and zipped, shows with titles, sizes and regions.
#include <QLabel>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "../memory/patch_fixtures.h"
#include "settings/emu_themes.h"
#include "test_application.h"
#include "ui/emu_game_list.h"
#include "ui/game_list_widget.h"
#include "ui/library_page.h"

class LibraryPageTest : public QObject {
    Q_OBJECT

private slots:
    void folderOfGamesShows()
    {
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        auto app = MakeTestApplication(temp);
        applyTheme("dark_blue");
        QString folder = temp.filePath("My Games");
        QVERIFY(QDir().mkpath(folder));
        // Three plain test ROMs go in the folder; the zip written below adds a fourth game.
        for (const char *name : {"smoke_lorom.sfc", "smoke_hirom.sfc", "ppu_scene.sfc"})
            QVERIFY(QFile::copy(QString(CORVID_TEST_ROM_DIR "/") + name, folder + "/" + name));
        std::string zipped = (folder + "/demo.zip").toStdString();
        corvid::test::WriteZipFile(zipped, {{"demo.sfc", corvid::test::ReadFile(CORVID_TEST_ROM_DIR "/demo.sfc")}});

        EmuGameList list;
        LibraryPage page(app.get(), &list);
        page.resize(1600, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // With no folder yet, the stack shows its first page and the welcome title.
        QVERIFY(page.findChild<QStackedWidget *>("libraryStack")->currentIndex() == 0);
        QCOMPARE(page.findChild<QLabel *>("libraryTitle")->text(), QString("Welcome to pellucid"));

        QVERIFY(page.addLibraryFolder(folder));
        // The three plain files and the one inside the zip make 4 rows.
        QCOMPARE(list.rowCount(), 4);
        QCOMPARE(page.findChild<QLabel *>("libraryTitle")->text(), QString("Library"));
        QStringList titles, regions;
        for (int r = 0; r < list.rowCount(); r++) {
            titles << list.entryAt(r)->title;
            regions << list.entryAt(r)->region;
            // Column 3 must show text for every row.
            QVERIFY(!list.data(list.index(r, 3)).toString().isEmpty());
        }
        // On failure the joined lists show which entry had an empty title or region.
        QVERIFY2(!titles.contains(QString()), qPrintable(titles.join(",")));
        QVERIFY2(!regions.contains(QString()), qPrintable(regions.join(",")));
        // The pause gives the page time to paint before it is grabbed.
        QTest::qWait(200);

        QImage shot = page.grab().toImage().convertToFormat(QImage::Format_RGB32);
        shot.save(QString(CORVID_TEST_OUT_DIR "/library_page.png"));
        // Not a blank window: the theme's window colour dominates, text and
        // stripes make many colours.
        std::map<QRgb, int> count;
        for (int y = 0; y < shot.height(); y++)
            for (int x = 0; x < shot.width(); x++)
                count[shot.pixel(x, y) | 0xFF000000]++;
        QVERIFY2(count.size() > 20, "the page draws text and rows");
        QRgb windowColour = colorsForTheme("dark_blue").bgWindow.rgb() | 0xFF000000;
        QRgb altColour = colorsForTheme("dark_blue").bgAlt.rgb() | 0xFF000000;
        // Each theme colour must cover more than 20 full rows of pixels: on a 1600-wide page, more
        // than 32000.
        QVERIFY(count[windowColour] > shot.width() * 20);
        QVERIFY(count[altColour] > shot.width() * 20);

        // Close to the kept reference, allowing for font rendering.
        // CORVID_WRITE_REFERENCE=1 writes a new reference picture.
        QString referencePath = CORVID_TEST_DATA_DIR "/library_page.png";
        if (qEnvironmentVariableIsSet("CORVID_WRITE_REFERENCE"))
            shot.scaled(shot.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(referencePath);
        QImage reference = QImage(referencePath).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!reference.isNull());
        // The grab is scaled down to the reference's size; a 1600x400 page against a 400x100
        // reference gives 40000 pixels.
        QImage small = shot.scaled(reference.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        long bad = 0;
        for (int y = 0; y < small.height(); y++)
            for (int x = 0; x < small.width(); x++) {
                QRgb a = small.pixel(x, y), b = reference.pixel(x, y);
                int d = std::max(
                    {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
                // A pixel is bad when any one channel differs by more than 48.
                bad += d > 48;
            }
        // Fewer than a tenth may be bad: for 400x100 that is at most 3999 pixels.
        QVERIFY2(bad < small.width() * small.height() / 10, qPrintable(QString::number(bad)));
    }
};

QTEST_MAIN(LibraryPageTest)
#include "library_page_test.moc"
