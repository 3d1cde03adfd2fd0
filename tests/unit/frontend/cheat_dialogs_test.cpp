// The cheats window and the cheat search window on a running game of our
// own (it copies $7E0010 to $7E0011 every frame and writes 5 back): what
// each button does to the core's list, what Cancel puts back, the errors a
// user sees, and the cheat file the game leaves behind.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include "emu_application.h"
#include "emu_config.h"
#include "emu_core.h"
#include "bridge/hooks.h"
#include "memory/memmap.h"
#include "modal_answers.h"
#include "test_application.h"
#include "ui/cheat_search_dialog.h"
#include "ui/cheats_dialog.h"
#include "ui/emu_main_window.h"

using Entry = EmuCore::CheatEntry;
using Entries = std::vector<Entry>;

class CheatDialogsTest : public QObject {
    Q_OBJECT

    QPushButton *button(QWidget *dialog, const char *name) { return dialog->findChild<QPushButton *>(name); }
    // As a person clicks: the button takes the focus, which a box it opens
    // hands back to it.
    void click(QWidget *dialog, const char *name) { QTest::mouseClick(button(dialog, name), Qt::LeftButton); }
    uint8_t ram(uint32_t offset)
    {
        uint8_t value = 0;
        app->emuThread->call([&] { value = Memory.WorkRAM[offset]; });
        return value;
    }
    // Some frames later, so that the game has read and written its bytes.
    void frames() { QTest::qWait(100); }
    QString sha256() const
    {
        QString hex;
        for (uint8_t byte : Memory.ImageSHA256)
            hex += QString("%1").arg(byte, 2, 16, QChar('0'));
        return hex;
    }
    void writeDatabase(const QString &folder, const QString &sha, const QString &code)
    {
        QVERIFY(QDir().mkpath(folder));
        QFile file(folder + "/cheats.bml");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QString("cartridge sha256=%1\n  name: Cheat Target\n  cheat\n    name: Lots of lives\n"
                           "    code: %2\n")
                       .arg(sha, code)
                       .toUtf8());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(temp.isValid());
        app = MakeTestApplication(temp);
        app->config->soundDriver = "sdl";
        app->config->displayDriver = "qt";
        app->config->pauseEmulationWhenUnfocused = false;
        app->startThread();
        games = temp.filePath("games");
        QVERIFY(QDir().mkpath(games));
        rom = games + "/cheat_target.sfc";
        QVERIFY(QFile::copy(CORVID_TEST_ROM_DIR "/cheat_target.sfc", rom));
    }
    void init()
    {
        app->window = std::make_unique<EmuMainWindow>(app.get());
        window = MainWindowOf(*app);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QFile::remove(games + "/cheat_target.cht");
        QVERIFY(window->openFile(rom.toStdString()));
        app->restoreCheats({}, true);
        frames();
    }
    void cleanup()
    {
        if (window->canvas)
            window->closeGame();
        app->window.reset();
    }
    void cleanupTestCase()
    {
        app->stopThread();
        app.reset();
    }

    void addedCheatStartsOffAndItsBoxSwitchesIt()
    {
        window->showCheatsDialog();
        CheatsDialog *dialog = window->cheatsDialog();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->objectName(), QString("cheatsDialog"));
        dialog->codeField()->setText("7E0010:63");
        click(dialog, "cheatAddButton");
        QCOMPARE(app->cheatList(), (Entries{{false, "No description", "7e0010=63"}}));
        QTreeWidgetItem *row = dialog->tree()->topLevelItem(0);
        QCOMPARE(row->text(2), QString("No description"));
        QCOMPARE(row->checkState(0), Qt::Unchecked);
        frames();
        QCOMPARE(ram(0x11), uint8_t(5));

        row->setCheckState(0, Qt::Checked);
        QTRY_COMPARE(ram(0x11), uint8_t(0x63));
        QVERIFY(std::get<0>(app->cheatList()[0]));
        row->setCheckState(0, Qt::Unchecked);
        QTRY_COMPARE(ram(0x11), uint8_t(5));
        dialog->accept();
    }

    void invalidCodeIsRefusedAndTheCheatFileStaysWhole_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("letters") << "hello";
        QTest::newRow("no value") << "7e0010";
        QTest::newRow("empty") << "";
        QTest::newRow("genie too short") << "DD62-6DA";
    }
    void invalidCodeIsRefusedAndTheCheatFileStaysWhole()
    {
        QFETCH(QString, code);
        ModalAnswers answers;
        window->showCheatsDialog();
        CheatsDialog *dialog = window->cheatsDialog();
        dialog->codeField()->setText("7e0010=63");
        dialog->descriptionField()->setText("kept");
        click(dialog, "cheatAddButton");
        const Entries before = app->cheatList();
        QCOMPARE(before.size(), size_t(1));

        dialog->codeField()->setText(code);
        dialog->descriptionField()->setText("bad one");
        click(dialog, "cheatAddButton");
        QCOMPARE(answers.take(), QStringList{"Invalid Cheat / The cheat you entered was not valid."});
        QCOMPARE(app->cheatList(), before);
        QCOMPARE(dialog->tree()->topLevelItemCount(), 1);
        QCOMPARE(dialog->codeField()->text(), code);
        QCOMPARE(dialog->descriptionField()->text(), QString("bad one"));

        // Update with the same text changes nothing either.
        dialog->tree()->setCurrentItem(dialog->tree()->topLevelItem(0));
        dialog->codeField()->setText(code);
        click(dialog, "pushButton_update");
        QCOMPARE(answers.take(), QStringList{"Invalid Cheat / The cheat you entered was not valid."});
        QCOMPARE(app->cheatList(), before);
        dialog->accept();

        // Opened again, the game leaves a file with the one good cheat in it.
        QVERIFY(window->openFile(rom.toStdString()));
        QFile file(games + "/cheat_target.cht");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), QString("cheat\n  name: kept\n  code: 7e0010=63\n\n"));
    }

    void closingTheGameWritesItsCheats()
    {
        window->showCheatsDialog();
        CheatsDialog *dialog = window->cheatsDialog();
        dialog->codeField()->setText("7e0010=63");
        dialog->descriptionField()->setText("kept");
        click(dialog, "cheatAddButton");
        dialog->accept();
        window->closeGame();
        QFile file(games + "/cheat_target.cht");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), QString("cheat\n  name: kept\n  code: 7e0010=63\n\n"));
    }

    void updateRewritesTheCodeInCanonicalForm_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("canonical");
        QTest::newRow("raw eight digits") << "7E001042"
                                          << "7e0010=42";
        QTest::newRow("colon form") << "7e0010:42"
                                    << "7e0010=42";
        QTest::newRow("conditional") << "7e0010 = 42 ? 05"
                                     << "7e0010=42?05";
        QTest::newRow("two codes") << "7e0010=42+7E0012:01"
                                   << "7e0010=42+7e0012=01";
    }
    void updateRewritesTheCodeInCanonicalForm()
    {
        QFETCH(QString, typed);
        QFETCH(QString, canonical);
        QVERIFY(app->addCheat("first", "7e0010=01"));
        QVERIFY(app->addCheat("second", "7e0012=02"));
        app->enableCheat(1);
        window->showCheatsDialog();
        CheatsDialog *dialog = window->cheatsDialog();
        QTreeWidget *tree = dialog->tree();

        // With no current row Update and Remove do nothing.
        tree->setCurrentItem(nullptr);
        dialog->codeField()->setText(typed);
        click(dialog, "pushButton_update");
        click(dialog, "cheatRemoveButton");
        QCOMPARE(app->cheatList().size(), size_t(2));

        tree->setCurrentItem(tree->topLevelItem(1));
        QCOMPARE(dialog->codeField()->text(), QString("7e0012=02"));
        dialog->codeField()->setText(typed);
        dialog->descriptionField()->clear();
        click(dialog, "pushButton_update");
        QCOMPARE(tree->topLevelItem(1)->text(1), canonical);
        QCOMPARE(tree->topLevelItem(1)->text(2), QString());
        QCOMPARE(app->cheatList()[1], (Entry{true, "No description", canonical.toStdString()}));
        dialog->accept();
    }

    void clearRemoveAndCancelPutEverythingBack()
    {
        QVERIFY(app->addCheat("one", "7e0010=01"));
        QVERIFY(app->addCheat("two", "7e0012=02"));
        QVERIFY(app->addCheat("three", "7e0014=03"));
        app->enableCheat(0);
        app->enableCheat(2);
        app->setCheatsEnabled(true);
        const Entries start = app->cheatList();
        window->showCheatsDialog();
        CheatsDialog *dialog = window->cheatsDialog();
        QTreeWidget *tree = dialog->tree();

        click(dialog, "cheatClearButton");
        QCOMPARE(tree->topLevelItemCount(), 3);
        for (int i = 0; i < 3; i++)
            QCOMPARE(tree->topLevelItem(i)->checkState(0), Qt::Unchecked);
        QVERIFY(!std::get<0>(app->cheatList()[2]));

        // Remove takes the current row from the tree and the core alike.
        tree->setCurrentItem(tree->topLevelItem(1));
        click(dialog, "cheatRemoveButton");
        QCOMPARE(tree->topLevelItemCount(), 2);
        QCOMPARE(tree->topLevelItem(1)->text(2), QString("three"));
        QCOMPARE(std::get<1>(app->cheatList()[1]), std::string("three"));

        click(dialog, "cheatRemoveAllButton");
        QCOMPARE(tree->topLevelItemCount(), 0);
        QVERIFY(app->cheatList().empty());
        // The global switch flipped from the menu meanwhile.
        QAction *apply = MenuAction(window, {"&Cheat", "&Apply Cheats"});
        emit MenuAction(window, {"&Cheat"})->menu()->aboutToShow();
        apply->trigger();
        QVERIFY(!app->cheatsEnabled());

        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(app->cheatList(), start);
        QVERIFY(app->cheatsEnabled());

        // OK keeps an emptied list; the window shown again is the same one.
        window->showCheatsDialog();
        QCOMPARE(window->cheatsDialog(), dialog);
        QCOMPARE(tree->topLevelItemCount(), 3);
        click(dialog, "cheatRemoveAllButton");
        dialog->accept();
        QVERIFY(app->cheatList().empty());
    }

    void databaseSearchStopsAtTheFirstFileRead()
    {
        ModalAnswers answers;
        const QString configFolder = QString::fromStdString(EmuConfig::configDirectory());
        const QString cheatFolder = QString::fromStdString(app->core->resolveDirectory(DirCheat));
        QCOMPARE(QDir(cheatFolder).canonicalPath(), QDir(games).canonicalPath());
        writeDatabase(configFolder, QString(64, 'a'), "7e0010=63");
        writeDatabase(cheatFolder, sha256().toUpper(), "7e0010=63");
        window->showCheatsDialog();
        CheatsDialog *dialog = window->cheatsDialog();
        QCOMPARE(dialog->databaseFolders.first(), configFolder);

        click(dialog, "cheatDatabaseButton");
        QCOMPARE(answers.take(),
                 QStringList{"No Cheats Found / No cheats for the current game were found in the database."});
        QVERIFY(app->cheatList().empty());

        QVERIFY(QFile::remove(configFolder + "/cheats.bml"));
        click(dialog, "cheatDatabaseButton");
        QVERIFY(answers.take().isEmpty());
        QCOMPARE(app->cheatList(), (Entries{{false, "Lots of lives", "7e0010=63"}}));
        QCOMPARE(dialog->tree()->topLevelItem(0)->text(2), QString("Lots of lives"));
        // The same cheat again is not added twice.
        click(dialog, "cheatDatabaseButton");
        QCOMPARE(app->cheatList().size(), size_t(1));

        QVERIFY(QFile::remove(cheatFolder + "/cheats.bml"));
        dialog->databaseFolders = {temp.filePath("nowhere")};
        click(dialog, "cheatDatabaseButton");
        QCOMPARE(answers.take(), QStringList{"Unable to Open Cheats Database / cheats.bml was not found."});
        dialog->accept();
    }

    void windowSizeIsKept()
    {
        window->showCheatsDialog();
        CheatsDialog *dialog = window->cheatsDialog();
        QCOMPARE(dialog->size(), QSize(565, 340));
        dialog->resize(700, 450);
        QCOMPARE(app->config->cheatDialogWidth, 700);
        QCOMPARE(app->config->cheatDialogHeight, 450);
        dialog->accept();
        const std::string path = temp.filePath("sizes.conf").toStdString();
        QVERIFY(app->config->config(path, true));
        EmuConfig read;
        read.setDefaults(-1);
        QVERIFY(read.config(path, false));
        QCOMPARE(read.cheatDialogWidth, 700);
        QCOMPARE(read.cheatDialogHeight, 450);
        CheatsDialog again(window, app.get());
        QCOMPARE(again.size(), QSize(700, 450));
        again.accept();
    }

    void enteredValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<uint>("value");
        QTest::newRow("hex ff") << "ff" << 2 << true << 255u;
        QTest::newRow("unsigned ff") << "ff" << 0 << false << 0u;
        QTest::newRow("unsigned minus") << "-1" << 0 << false << 0u;
        QTest::newRow("hex minus") << "-1" << 2 << false << 0u;
        QTest::newRow("above 32 bits") << "4294967296" << 0 << false << 0u;
        QTest::newRow("largest") << "4294967295" << 0 << true << 4294967295u;
        QTest::newRow("blanks and plus") << "  +12 " << 0 << true << 12u;
        QTest::newRow("empty") << "" << 0 << false << 0u;
        QTest::newRow("two signs") << "+-3" << 1 << false << 0u;
        QTest::newRow("inner blank") << "1 2" << 0 << false << 0u;
        QTest::newRow("signed minus one") << "-1" << 1 << true << 0xFFFFFFFFu;
        QTest::newRow("signed lowest") << "-2147483648" << 1 << true << 0x80000000u;
        QTest::newRow("signed below lowest") << "-2147483649" << 1 << false << 0u;
    }
    void enteredValues()
    {
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(bool, valid);
        QFETCH(uint, value);
        uint32_t parsed = 1;
        QCOMPARE(ParseCheatSearchValue(text, type, parsed), valid);
        QCOMPARE(parsed, uint32_t(value));
    }

    void codesFromAResult_data()
    {
        QTest::addColumn<uint>("address");
        QTest::addColumn<uint>("value");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QString>("code");
        QTest::newRow("two bytes") << 0x7E0010u << 0x1234u << 2 << "7e0010=34+7e0011=12";
        QTest::newRow("one byte of more") << 0x7E0010u << 0x1234u << 1 << "7e0010=34";
        QTest::newRow("four bytes") << 0x7FFFFCu << 0xA1B2C3D4u << 4 << "7ffffc=d4+7ffffd=c3+7ffffe=b2+7fffff=a1";
    }
    void codesFromAResult()
    {
        QFETCH(uint, address);
        QFETCH(uint, value);
        QFETCH(int, bytes);
        QFETCH(QString, code);
        QCOMPARE(QString::fromStdString(CheatSearchCode(address, value, bytes)), code);
    }

    void searchNarrowsResetWidensAndAddCheatBuildsTheCode()
    {
        ModalAnswers answers;
        app->pause();  // the values stay put between searches
        window->showCheatSearchDialog();
        CheatSearchDialog *dialog = window->cheatSearchDialog();
        QVERIFY(dialog && dialog->isVisible());
        const size_t all = dialog->results().size();
        QVERIFY(all > 0x20000);  // work RAM and the register window
        QCOMPARE(dialog->table()->model()->data(dialog->table()->model()->index(0x10, 0)).toString(),
                 QString("7E0010"));
        QVERIFY(!dialog->valueField()->isEnabled());

        dialog->compareToBox()->setCurrentIndex(1);
        QVERIFY(dialog->valueField()->isEnabled());
        dialog->comparisonBox()->setCurrentIndex(4);
        for (const char *bad : {"", "-1", "4294967296", "five"}) {
            dialog->valueField()->setText(bad);
            dialog->search();
            QCOMPARE(answers.take(), QStringList{"Cheat Search / Enter a valid value."});
            QCOMPARE(dialog->results().size(), all);
        }
        dialog->valueField()->setText("5");
        dialog->search();
        std::vector<uint32_t> addresses;
        for (const CheatSearchResult &r : dialog->results())
            addresses.push_back(r.address);
        QVERIFY(addresses.size() < all);
        QVERIFY(std::find(addresses.begin(), addresses.end(), 0x7E0010u) != addresses.end());
        QVERIFY(std::find(addresses.begin(), addresses.end(), 0x7E0011u) != addresses.end());
        for (const CheatSearchResult &r : dialog->results())
            QCOMPARE(r.value, 5u);

        // Nothing is chosen after a search; a row of work RAM can be added,
        // a row of the register window cannot.
        QVERIFY(!dialog->table()->currentIndex().isValid());
        QVERIFY(!dialog->addCheatButton()->isEnabled());
        const auto row = std::find(addresses.begin(), addresses.end(), 0x7E0010u) - addresses.begin();
        dialog->table()->selectRow(static_cast<int>(row));
        QVERIFY(dialog->addCheatButton()->isEnabled());
        if (addresses.back() >= kCheatSearchPatchableEnd) {
            dialog->table()->selectRow(static_cast<int>(addresses.size() - 1));
            QVERIFY(!dialog->addCheatButton()->isEnabled());
            dialog->table()->selectRow(static_cast<int>(row));
        }

        // The data size at the click counts (the value is the one listed, of
        // one byte); a cancelled description adds nothing.
        dialog->dataSizeBox()->setCurrentIndex(1);
        dialog->addCheat();
        QVERIFY(app->cheatList().empty());
        answers.nextInput = "";
        dialog->addCheat();
        QCOMPARE(app->cheatList(), (Entries{{false, "", "7e0010=05+7e0011=00"}}));
        QVERIFY(answers.take().isEmpty());

        QPushButton *reset = nullptr;
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->text() == "Reset")
                reset = b;
        reset->click();
        // 2 bytes: no value starts on the last byte of any of the three areas.
        QCOMPARE(dialog->results().size(), all - 3);
        dialog->dataSizeBox()->setCurrentIndex(0);
        reset->click();
        QCOMPARE(dialog->results().size(), all);
        QVERIFY(!dialog->addCheatButton()->isEnabled());
        dialog->accept();
        app->unpause();
    }

private:
    QTemporaryDir temp;
    std::unique_ptr<EmuApplication> app;
    EmuMainWindow *window = nullptr;
    QString games, rom;
};

QTEST_MAIN(CheatDialogsTest)
#include "cheat_dialogs_test.moc"
