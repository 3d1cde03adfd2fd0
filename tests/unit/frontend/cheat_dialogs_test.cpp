// The cheats window and the cheat search window on a running game of our
// own (it copies $7E0010 to $7E0011 every frame and writes 5 back): what
// each button does to the core's list, what Cancel puts back, the errors a
// user sees, and the cheat file the game leaves behind.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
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

// One application and emulator thread serve all tests. init builds a fresh main window and reopens
// the game before each test, and cleanup closes them again.
class CheatDialogsTest : public QObject {
    Q_OBJECT

    QPushButton *button(QWidget *dialog, const char *name) { return dialog->findChild<QPushButton *>(name); }
    // As a person clicks: the button takes the focus, which a box it opens
    // hands back to it.
    void click(QWidget *dialog, const char *name) { QTest::mouseClick(button(dialog, name), Qt::LeftButton); }
    // The lambda runs on the emulator thread and reads WorkRAM there into value, which is then
    // returned.
    uint8_t ram(uint32_t offset)
    {
        uint8_t value = 0;
        app->emuThread->call([&] { value = Memory.WorkRAM[offset]; });
        return value;
    }
    // Some frames later, so that the game has read and written its bytes.
    void frames() { QTest::qWait(100); }
    // The boxes saying that added cheats are not saved.
    QStringList notSaved(ModalAnswers &answers)
    {
        // Takes every recorded box text and keeps only those titled "Cheats Not Saved"; the other
        // boxes are dropped with the take.
        return answers.take().filter(QRegularExpression("^Cheats Not Saved / "));
    }
    // Lower-case hex of the loaded image's hash, two digits per byte; for example, byte 0x0a
    // becomes "0a".
    QString sha256() const
    {
        QString hex;
        for (uint8_t byte : Memory.ImageSHA256)
            hex += QString("%1").arg(byte, 2, 16, QChar('0'));
        return hex;
    }
    // Writes a cheats.bml holding one cartridge with the given hash and one cheat named "Lots of
    // lives". A failing QVERIFY here returns only from this helper, not from the calling test.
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
    // Starts the emulator thread once and copies the test game into a games folder inside temp, so
    // the game's cheat files are written there.
    void initTestCase()
    {
        QVERIFY(temp.isValid());
        app = MakeTestApplication(temp);
        app->config->soundDriver = "sdl";
        app->config->displayDriver = "qt";
        // Keeps the game running while the dialogs hold the focus, because the tests read the RAM
        // that it writes every frame.
        app->config->pauseEmulationWhenUnfocused = false;
        app->startThread();
        games = temp.filePath("games");
        QVERIFY(QDir().mkpath(games));
        rom = games + "/cheat_target.sfc";
        QVERIFY(QFile::copy(CORVID_TEST_ROM_DIR "/cheat_target.sfc", rom));
    }
    // Both spellings of the cheat file are removed, so no test starts with a file left behind. The
    // core's list is then emptied with restoreCheats, and frames() lets the game run first.
    void init()
    {
        app->window = std::make_unique<EmuMainWindow>(app.get());
        window = MainWindowOf(*app);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QFile::remove(games + "/cheat_target.cht");
        QFile::remove(games + "/CHEAT_TARGET.CHT");
        QVERIFY(window->openFile(rom.toStdString()));
        app->restoreCheats({}, true);
        frames();
    }
    // Turns the global switch back on if a test left it off, closes the game only when a canvas
    // exists, and releases the window so init builds a new one.
    void cleanup()
    {
        if (!app->cheatsEnabled())
            app->setCheatsEnabled(true);
        if (window->canvas)
            window->closeGame();
        app->window.reset();
    }
    void cleanupTestCase()
    {
        app->stopThread();
        app.reset();
    }

    // An added cheat starts unchecked, so the game keeps writing 5 to $7E0011 until the cheat's
    // box is checked.
    void addedCheatStartsOffAndItsBoxSwitchesIt()
    {
        window->showCheatsDialog();
        CheatsDialog *dialog = window->cheatsDialog();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->objectName(), QString("cheatsDialog"));
        dialog->codeField()->setText("7E0010:63");
        click(dialog, "cheatAddButton");
        // The typed colon form is stored as "7e0010=63", and an empty description becomes "No
        // description".
        QCOMPARE(app->cheatList(), (Entries{{false, "No description", "7e0010=63"}}));
        QTreeWidgetItem *row = dialog->tree()->topLevelItem(0);
        QCOMPARE(row->text(2), QString("No description"));
        QCOMPARE(row->checkState(0), Qt::Unchecked);
        frames();
        // With the cheat off, the game's own write of 5 is what ends up at $7E0011.
        QCOMPARE(ram(0x11), uint8_t(5));

        row->setCheckState(0, Qt::Checked);
        // With the cheat on, $7E0010 is held at 0x63 and the game copies it to $7E0011. QTRY waits
        // the frames this takes.
        QTRY_COMPARE(ram(0x11), uint8_t(0x63));
        QVERIFY(std::get<0>(app->cheatList()[0]));
        row->setCheckState(0, Qt::Unchecked);
        QTRY_COMPARE(ram(0x11), uint8_t(5));
        dialog->accept();
    }

    // Codes the cheat file reader refuses are refused as typed, with its
    // words, not cut down to what parses.
    void invalidCodeIsRefusedAndTheCheatFileStaysWhole_data()
    {
        // Each row pairs a code with the reason text the box must quote.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("reason");
        QTest::newRow("letters") << "hello"
                                 << "a code \"hello\" that does not parse";
        QTest::newRow("no value") << "7e0010"
                                  << "a code \"7e0010\" that does not parse";
        QTest::newRow("empty") << ""
                               << "a cheat without a code";
        QTest::newRow("genie too short") << "DD62-6DA"
                                         << "a code \"DD62-6DA\" that does not parse";
        QTest::newRow("value past a byte") << "7e0010=1ff"
                                           << "a code \"7e0010=1ff\" that does not parse";
        // Only the part after the "+" is quoted, because the first code parses.
        QTest::newRow("junk after a code") << "7e0010=ff+junk"
                                           << "a code \"junk\" that does not parse";
        QTest::newRow("compare past a byte") << "7e0010=03?345"
                                             << "a code \"7e0010=03?345\" that does not parse";
        // Text after a valid value makes the whole code fail to parse; the value is not trimmed
        // and accepted.
        QTest::newRow("text after the value") << "7e0010=05 lives"
                                              << "a code \"7e0010=05 lives\" that does not parse";
    }
    void invalidCodeIsRefusedAndTheCheatFileStaysWhole()
    {
        QFETCH(QString, code);
        QFETCH(QString, reason);
        // ModalAnswers records each box as "title / text".
        const QString refused = "Invalid Cheat / The cheat you entered was not valid: " + reason + ".";
        ModalAnswers answers;
        window->showCheatsDialog();
        CheatsDialog *dialog = window->cheatsDialog();
        dialog->codeField()->setText("7e0010=63");
        dialog->descriptionField()->setText("kept");
        click(dialog, "cheatAddButton");
        const Entries before = app->cheatList();
        // One valid cheat is added first, so the test can check that the refused code leaves it
        // untouched.
        QCOMPARE(before.size(), size_t(1));

        dialog->codeField()->setText(code);
        dialog->descriptionField()->setText("bad one");
        click(dialog, "cheatAddButton");
        // A refused add changes neither the core nor the tree, and it leaves both fields as the
        // user typed them.
        QCOMPARE(answers.take(), QStringList{refused});
        QCOMPARE(app->cheatList(), before);
        QCOMPARE(dialog->tree()->topLevelItemCount(), 1);
        QCOMPARE(dialog->codeField()->text(), code);
        QCOMPARE(dialog->descriptionField()->text(), QString("bad one"));

        // Update with the same text changes nothing either.
        dialog->tree()->setCurrentItem(dialog->tree()->topLevelItem(0));
        dialog->codeField()->setText(code);
        // Update on the valid row with the bad code gives the same box and leaves the list
        // unchanged.
        click(dialog, "pushButton_update");
        QCOMPARE(answers.take(), QStringList{refused});
        QCOMPARE(app->cheatList(), before);
        dialog->accept();

        // Opened again, the game leaves a file with the one good cheat in it.
        QVERIFY(window->openFile(rom.toStdString()));
        QFile file(games + "/cheat_target.cht");
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file holds one "cheat" block per cheat, with indented name and code lines and a
        // blank line after each block.
        QCOMPARE(QString::fromUtf8(file.readAll()), QString("cheat\n  name: kept\n  code: 7e0010=63\n\n"));
    }

    // Closing the game alone writes its cheat file; no reopening is needed.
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
        // Each row pairs a typed code with its stored form: lower case, "=" between address and
        // value, blanks removed, a "?" compare kept, and each code of a "+" chain rewritten.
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
        // The second cheat is enabled, so the test can check that Update keeps its enabled state.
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
        // Selecting a row fills the code field with that cheat's code.
        QCOMPARE(dialog->codeField()->text(), QString("7e0012=02"));
        dialog->codeField()->setText(typed);
        dialog->descriptionField()->clear();
        click(dialog, "pushButton_update");
        QCOMPARE(tree->topLevelItem(1)->text(1), canonical);
        QCOMPARE(tree->topLevelItem(1)->text(2), QString());
        // The emptied description shows as empty in the tree, but the core stores "No description"
        // and keeps the cheat enabled.
        QCOMPARE(app->cheatList()[1], (Entry{true, "No description", canonical.toStdString()}));
        dialog->accept();
    }

    // Clear, Remove, Remove All and the menu switch are all used, and then Escape must restore the
    // list and the switch as they were when the window opened.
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

        // Clear unchecks every row but keeps all three.
        click(dialog, "cheatClearButton");
        QCOMPARE(tree->topLevelItemCount(), 3);
        for (int i = 0; i < 3; i++)
            QCOMPARE(tree->topLevelItem(i)->checkState(0), Qt::Unchecked);
        // Index 2 was enabled before Clear.
        QVERIFY(!std::get<0>(app->cheatList()[2]));

        // Remove takes the current row from the tree and the core alike.
        tree->setCurrentItem(tree->topLevelItem(1));
        click(dialog, "cheatRemoveButton");
        QCOMPARE(tree->topLevelItemCount(), 2);
        // After row 1 is removed, "three" moves up into row 1 in both the tree and the core.
        QCOMPARE(tree->topLevelItem(1)->text(2), QString("three"));
        QCOMPARE(std::get<1>(app->cheatList()[1]), std::string("three"));

        click(dialog, "cheatRemoveAllButton");
        QCOMPARE(tree->topLevelItemCount(), 0);
        QVERIFY(app->cheatList().empty());
        // The global switch flipped from the menu meanwhile.
        QAction *apply = MenuAction(window, {"&Cheat", "&Apply Cheats"});
        // The Cheat menu's aboutToShow is emitted, as opening the menu would do, before Apply
        // Cheats is triggered.
        emit MenuAction(window, {"&Cheat"})->menu()->aboutToShow();
        apply->trigger();
        QVERIFY(!app->cheatsEnabled());

        // Escape cancels the window, which restores both the list and the global switch.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(app->cheatList(), start);
        QVERIFY(app->cheatsEnabled());

        // OK keeps an emptied list; the window shown again is the same one.
        window->showCheatsDialog();
        // The main window keeps the one dialog, which has reloaded the restored three cheats.
        QCOMPARE(window->cheatsDialog(), dialog);
        QCOMPARE(tree->topLevelItemCount(), 3);
        click(dialog, "cheatRemoveAllButton");
        dialog->accept();
        QVERIFY(app->cheatList().empty());
    }

    // The config folder is searched before the cheat folder. A cheats.bml there without this
    // game's hash ends the search with "No Cheats Found", even though the cheat folder's file
    // matches.
    void databaseSearchStopsAtTheFirstFileRead()
    {
        ModalAnswers answers;
        const QString configFolder = QString::fromStdString(EmuConfig::configDirectory());
        const QString cheatFolder = QString::fromStdString(app->core->resolveDirectory(DirCheat));
        // The cheat folder resolves to the games folder, which holds the test game.
        QCOMPARE(QDir(cheatFolder).canonicalPath(), QDir(games).canonicalPath());
        writeDatabase(configFolder, QString(64, 'a'), "7e0010=63");
        // The hash is written in upper case, so a match here shows that the lookup accepts either
        // case.
        writeDatabase(cheatFolder, sha256().toUpper(), "7e0010=63");
        window->showCheatsDialog();
        CheatsDialog *dialog = window->cheatsDialog();
        QCOMPARE(CheatDatabaseFolders(app.get()).first(), configFolder);

        click(dialog, "cheatDatabaseButton");
        QCOMPARE(answers.take(),
                 QStringList{"No Cheats Found / No cheats for the current game were found in the database."});
        QVERIFY(app->cheatList().empty());

        QVERIFY(QFile::remove(configFolder + "/cheats.bml"));
        click(dialog, "cheatDatabaseButton");
        QVERIFY(answers.take().isEmpty());
        // A cheat from the database is added unchecked, with the database's name as its
        // description.
        QCOMPARE(app->cheatList(), (Entries{{false, "Lots of lives", "7e0010=63"}}));
        QCOMPARE(dialog->tree()->topLevelItem(0)->text(2), QString("Lots of lives"));
        // The same cheat again is not added twice.
        click(dialog, "cheatDatabaseButton");
        QCOMPARE(app->cheatList().size(), size_t(1));

        QVERIFY(QFile::remove(cheatFolder + "/cheats.bml"));
        click(dialog, "cheatDatabaseButton");
        // With neither file present, the box names the missing file.
        QCOMPARE(answers.take(), QStringList{"Unable to Open Cheats Database / cheats.bml was not found."});
        dialog->accept();
    }

    // The main window keeps its cheats window: a game from another folder
    // is looked up in that folder, not in the first game's.
    void keptWindowLooksUpTheDatabaseOfTheGameNow()
    {
        ModalAnswers answers;
        window->showCheatsDialog();
        CheatsDialog *dialog = window->cheatsDialog();
        // The dialog is created and closed before the game changes, so the later show reuses it.
        dialog->accept();
        const QString elsewhere = temp.filePath("elsewhere");
        QVERIFY(QDir().mkpath(elsewhere));
        // QFile::copy does not overwrite an existing file, so any leftover copy is removed first.
        QFile::remove(elsewhere + "/cheat_target.sfc");
        QVERIFY(QFile::copy(rom, elsewhere + "/cheat_target.sfc"));
        QVERIFY(window->openFile((elsewhere + "/cheat_target.sfc").toStdString()));
        // The database is written only in the new game's folder, so a lookup in the first game's
        // folder would find nothing.
        writeDatabase(elsewhere, sha256(), "7e0010=63");
        window->showCheatsDialog();
        QCOMPARE(window->cheatsDialog(), dialog);
        click(dialog, "cheatDatabaseButton");
        QCOMPARE(answers.take(), QStringList());
        QCOMPARE(app->cheatList(), (Entries{{false, "Lots of lives", "7e0010=63"}}));
        dialog->accept();
        // Removed so that later tests do not find it.
        QVERIFY(QFile::remove(elsewhere + "/cheats.bml"));
    }

    // With the global switch off a checked cheat does nothing: the window
    // says so and switches it on.
    void windowSaysWhenCheatsAreSwitchedOff()
    {
        // The switch is off before the window opens, so the notice must be visible as soon as it
        // is shown.
        app->setCheatsEnabled(false);
        QVERIFY(app->addCheat("lives", "7e0010=63"));
        window->showCheatsDialog();
        CheatsDialog *dialog = window->cheatsDialog();
        auto *notice = dialog->findChild<QWidget *>("cheatsSwitchNotice");
        QVERIFY(notice && notice->isVisible());
        QVERIFY(notice->findChild<QLabel *>()->text().contains("switched off"));
        dialog->tree()->topLevelItem(0)->setCheckState(0, Qt::Checked);
        frames();
        // With the switch off, the checked cheat leaves $7E0011 at the game's 5.
        QCOMPARE(ram(0x11), uint8_t(5));

        click(dialog, "cheatsSwitchOnButton");
        QVERIFY(!notice->isVisible());
        QTRY_COMPARE(ram(0x11), uint8_t(0x63));
        // The switch-on button also sets the configuration's applyCheats.
        QVERIFY(app->config->applyCheats);

        // Off again from the menu while the window is open.
        QAction *apply = MenuAction(window, {"&Cheat", "&Apply Cheats"});
        emit MenuAction(window, {"&Cheat"})->menu()->aboutToShow();
        apply->trigger();
        QVERIFY(notice->isVisible());
        QTRY_COMPARE(ram(0x11), uint8_t(5));

        // Cancel puts the switch back where it was at the show, for the
        // menu and the file too.
        click(dialog, "cheatsSwitchOnButton");
        // The switch was off when the window was shown, so rejecting the dialog turns it off
        // again, even though it was switched on in between.
        dialog->reject();
        QVERIFY(!app->cheatsEnabled());
        QVERIFY(!app->config->applyCheats);
        // Restored here, although cleanup would also turn it back on.
        app->setCheatsEnabled(true);
    }

    // Loading another game closes both windows: the new game's cheats stay
    // as its file has them, and neither the search's results nor the text
    // typed for the game before are shown again.
    void anotherGameStartsBothWindowsAfresh()
    {
        // A second game with its own cheat file, which must replace the first game's list when it
        // loads.
        const QString other = games + "/other_game.sfc";
        QFile::remove(other);
        QVERIFY(QFile::copy(rom, other));
        {
            QFile file(games + "/other_game.cht");
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("cheat\n  name: other\n  code: 7e0012=01\n\n");
        }
        // Paused so that the searched values do not change between searches.
        app->pause();
        window->showCheatSearchDialog();
        CheatSearchDialog *search = window->cheatSearchDialog();
        const size_t all = search->results().size();
        // A value search narrows the results, so the full count seen later shows that the results
        // were reset.
        search->compareToBox()->setCurrentIndex(1);
        search->comparisonBox()->setCurrentIndex(4);
        search->valueField()->setText("5");
        search->search();
        QVERIFY(search->results().size() < all);
        window->showCheatsDialog();
        CheatsDialog *dialog = window->cheatsDialog();
        dialog->codeField()->setText("7e0010=63");
        click(dialog, "cheatAddButton");
        // With no current row, the typed code and description stay in the fields without being
        // added.
        dialog->tree()->setCurrentItem(nullptr);
        dialog->codeField()->setText("7e0014=99");
        dialog->descriptionField()->setText("typed");
        app->unpause();

        // Opening the other game must close both windows and discard their state.
        QVERIFY(window->openFile(other.toStdString()));
        QVERIFY(!dialog->isVisible() && !search->isVisible());
        // Only the new game's file is loaded, unchecked; the cheat added for the first game is not
        // carried over.
        QCOMPARE(app->cheatList(), (Entries{{false, "other", "7e0012=01"}}));
        QVERIFY(search->results().empty());
        window->showCheatsDialog();
        QCOMPARE(dialog->codeField()->text(), QString());
        QCOMPARE(dialog->descriptionField()->text(), QString());
        QCOMPARE(dialog->tree()->topLevelItemCount(), 1);
        dialog->accept();
        window->showCheatSearchDialog();
        // Shown again for the new game, the search lists every address.
        QCOMPARE(search->results().size(), all);
        search->accept();
        // The game before kept the cheat added for it.
        QFile file(games + "/cheat_target.cht");
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The first game's cheat file got the cheat added for it, with the default description.
        QCOMPARE(QString::fromUtf8(file.readAll()), QString("cheat\n  name: No description\n  code: 7e0010=63\n\n"));
        QVERIFY(QFile::remove(games + "/other_game.cht"));
    }

    // A cheat file named in another case is the one read and the one
    // written back; none is made beside it.
    void cheatFileInAnotherCaseIsWrittenBack()
    {
        // The file exists only in upper case, and the game must read it and write it back.
        const QString upper = games + "/CHEAT_TARGET.CHT";
        {
            QFile file(upper);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("cheat\n  name: old\n  code: 7e0012=01\n\n");
        }
        QVERIFY(window->openFile(rom.toStdString()));
        QCOMPARE(app->cheatList(), (Entries{{false, "old", "7e0012=01"}}));
        QVERIFY(app->addCheat("new", "7e0014=02"));
        window->closeGame();
        // No lower-case file may be created beside the existing one.
        QVERIFY(!QFile::exists(games + "/cheat_target.cht"));
        QFile file(upper);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The new cheat is appended after the old one in the same file.
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 QString("cheat\n  name: old\n  code: 7e0012=01\n\ncheat\n  name: new\n  code: 7e0014=02\n\n"));
        file.close();
        QVERIFY(QFile::remove(upper));
    }

    // A cheat file kept unread is not written: the user hears so when a
    // cheat is added, and the file stays as it was.
    void addingToAKeptCheatFileSaysItIsNotSaved()
    {
        ModalAnswers answers;
        const QString upper = games + "/CHEAT_TARGET.CHT";
        const QByteArray kept = "// my notes\ncheat\n  name: old\n  code: 7e0012=01\n\n";
        {
            QFile file(upper);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(kept);
        }
        QVERIFY(window->openFile(rom.toStdString()));
        window->showCheatsDialog();
        CheatsDialog *dialog = window->cheatsDialog();
        dialog->codeField()->setText("7e0010=63");
        click(dialog, "cheatAddButton");
        const QStringList seen = notSaved(answers);
        QCOMPARE(seen.size(), 1);
        QVERIFY2(seen[0].startsWith("Cheats Not Saved / The cheat file " + upper + " is kept as it is"),
                 qPrintable(seen[0]));
        QVERIFY2(seen[0].contains("line 1: a comment"), qPrintable(seen[0]));
        // The cheat is still added to the running list; only the file is left alone.
        QCOMPARE(app->cheatList().size(), size_t(2));

        // So does the search's Add Cheat.
        dialog->accept();
        window->showCheatSearchDialog();
        CheatSearchDialog *search = window->cheatSearchDialog();
        // Row 0x10 of the full result list is $7E0010. nextInput answers the description prompt
        // with "found".
        search->table()->selectRow(0x10);
        answers.nextInput = "found";
        search->addCheat();
        QCOMPARE(notSaved(answers).size(), 1);
        search->accept();

        window->closeGame();
        QVERIFY(!QFile::exists(games + "/cheat_target.cht"));
        QFile file(upper);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file keeps every byte, including the comment.
        QCOMPARE(file.readAll(), kept);
        file.close();
        QVERIFY(QFile::remove(upper));
    }

    void windowSizeIsKept()
    {
        window->showCheatsDialog();
        CheatsDialog *dialog = window->cheatsDialog();
        // The window's first size is 565x340.
        QCOMPARE(dialog->size(), QSize(565, 340));
        dialog->resize(700, 450);
        // Resizing writes the new size into the configuration at once, without waiting for the
        // window to close.
        QCOMPARE(app->config->cheatDialogWidth, 700);
        QCOMPARE(app->config->cheatDialogHeight, 450);
        dialog->accept();
        const std::string path = temp.filePath("sizes.conf").toStdString();
        // The configuration is written to a file and read back into a fresh EmuConfig, so the size
        // survives a restart.
        QVERIFY(app->config->config(path, true));
        EmuConfig read;
        read.setDefaults(-1);
        QVERIFY(read.config(path, false));
        QCOMPARE(read.cheatDialogWidth, 700);
        QCOMPARE(read.cheatDialogHeight, 450);
        // A new window built for the same application opens at the saved size.
        CheatsDialog again(window, app.get());
        QCOMPARE(again.size(), QSize(700, 450));
        again.accept();
    }

    // Each row gives the text, the value type used by the row names (0 unsigned, 1 signed, 2 hex),
    // whether the text is accepted, and the resulting 32-bit value.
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
        // A signed value is stored as its 32-bit two's complement: -1 gives 0xFFFFFFFF and
        // -2147483648 gives 0x80000000.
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
        // parsed starts at 1, so rows expecting 0 show that a refused text also sets it to 0.
        uint32_t parsed = 1;
        QCOMPARE(ParseCheatSearchValue(text, type, parsed), valid);
        QCOMPARE(parsed, uint32_t(value));
    }

    // The value is split into bytes low byte first, one code per address. For example, 0x1234 over
    // 2 bytes at 7E0010 gives 7e0010=34+7e0011=12.
    void codesFromAResult_data()
    {
        QTest::addColumn<uint>("address");
        QTest::addColumn<uint>("value");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QString>("code");
        QTest::newRow("two bytes") << 0x7E0010u << 0x1234u << 2 << "7e0010=34+7e0011=12";
        // With one byte, only the low byte 0x34 of 0x1234 is kept.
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

    // Work RAM and save RAM as reported; a register by its bus address.
    void addressTexts_data()
    {
        QTest::addColumn<uint>("address");
        QTest::addColumn<QString>("text");
        QTest::newRow("work RAM") << 0x7E0010u << "7E0010";
        QTest::newRow("work RAM end") << 0x7FFFFFu << "7FFFFF";
        QTest::newRow("save RAM") << 0x800010u << "800010";
        QTest::newRow("first register") << 0x810000u << "$3000";
        QTest::newRow("joypad") << 0x811218u << "$4218";
        QTest::newRow("last register") << 0x811FFFu << "$4FFF";
    }
    void addressTexts()
    {
        QFETCH(uint, address);
        QFETCH(QString, text);
        QCOMPARE(CheatSearchAddressText(address), text);
    }

    // Covers invalid values, narrowing, which rows can be added, Add Cheat with a two-byte size,
    // and Reset widening the list according to the data size.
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
        // The value field is enabled only once compare-to option 1 is chosen.
        QVERIFY(!dialog->valueField()->isEnabled());

        dialog->compareToBox()->setCurrentIndex(1);
        QVERIFY(dialog->valueField()->isEnabled());
        dialog->comparisonBox()->setCurrentIndex(4);
        // Each text that cannot be parsed brings up the same box and leaves the results as they
        // were.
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
        // Both addresses hold 5 while the game is paused, so both survive the search for 5.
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
        // Results at or past kCheatSearchPatchableEnd lie in the register window, show a "$"
        // address and cannot be added. This block runs only when the last result lies there.
        if (addresses.back() >= kCheatSearchPatchableEnd) {
            QVERIFY(dialog->table()
                        ->model()
                        ->data(dialog->table()->model()->index(int(addresses.size() - 1), 0))
                        .toString()
                        .startsWith('$'));
            dialog->table()->selectRow(static_cast<int>(addresses.size() - 1));
            QVERIFY(!dialog->addCheatButton()->isEnabled());
            dialog->table()->selectRow(static_cast<int>(row));
        }

        // The data size at the click counts (the value is the one listed, of
        // one byte); a cancelled description adds nothing.
        dialog->dataSizeBox()->setCurrentIndex(1);
        // No answer is queued, so the description prompt is cancelled and nothing is added.
        dialog->addCheat();
        QVERIFY(app->cheatList().empty());
        answers.nextInput = "";
        dialog->addCheat();
        // An empty description is kept as empty. The listed 5 becomes 05 at the low address and 00
        // at the next.
        QCOMPARE(app->cheatList(), (Entries{{false, "", "7e0010=05+7e0011=00"}}));
        QVERIFY(answers.take().isEmpty());

        // The Reset button is found by its text.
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
        // Reset leaves no row chosen, so Add Cheat is disabled again.
        QVERIFY(!dialog->addCheatButton()->isEnabled());
        dialog->accept();
        app->unpause();
    }

private:
    // Holds the games folder, the cheat files and the written configuration for the whole run.
    QTemporaryDir temp;
    std::unique_ptr<EmuApplication> app;
    // Set anew by each init, and released by cleanup through app->window.
    EmuMainWindow *window = nullptr;
    // The games folder and the copied game inside it, set once in initTestCase.
    QString games, rom;
};

QTEST_MAIN(CheatDialogsTest)
#include "cheat_dialogs_test.moc"
