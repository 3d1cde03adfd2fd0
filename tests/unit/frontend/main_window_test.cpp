// The main window offscreen: its menus and what their entries do, the pause
// sources, the display driver fall-back, the event filter, the Super Scope
// mapping, and the library page with the play time it is told about.
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>
#include <SDL3/SDL.h>

#include "emu_application.h"
#include "emu_core.h"
#include "bridge/hooks.h"
#include "memory/cart_filenames.h"
#include "memory/memmap.h"
#include "ppu/graphics_state.h"
#include "test_application.h"
#include "ui/emu_game_list.h"
#include "ui/emu_main_window.h"
#include "ui/library_page.h"
#include "video/emu_canvas.h"
#include "video/emu_canvas_qt.h"

namespace {
QAction *FindAction(QWidget *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// The action reached through menus by their texts, as a person clicks
// through them.
QAction *MenuPath(QMenuBar *bar, const QStringList &texts)
{
    QWidget *menu = bar;
    QAction *action = nullptr;
    for (const QString &text : texts) {
        if (!menu)
            return nullptr;
        action = FindAction(menu, text);
        if (!action)
            return nullptr;
        menu = action->menu();
    }
    return action;
}

QStringList Texts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << (action->isSeparator() ? QString("-") : action->text());
    return texts;
}

// Window-modal boxes the window opened, newest last; they are closed.
QStringList TakeBoxes(QWidget *window, Qt::TextFormat *format = nullptr)
{
    QStringList texts;
    for (QMessageBox *box : window->findChildren<QMessageBox *>()) {
        texts << box->windowTitle() + " / " + box->text();
        if (format)
            *format = box->textFormat();
        delete box;
    }
    return texts;
}

// Answers the next modal question box with `button`.
void AnswerNextQuestion(QMessageBox::StandardButton button)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, button] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            box->button(button)->click();
            timer->deleteLater();
        }
    });
    timer->start(20);
}
}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(temp.isValid());
        app = MakeTestApplication(temp);
        app->config->soundDriver = "sdl";
        app->config->displayDriver = "qt";
        app->startThread();
        games = temp.filePath("games");
        QVERIFY(QDir().mkpath(games));
        for (const char *name : {"ppu_scene.sfc", "smoke_lorom.sfc"})
            QVERIFY(QFile::copy(QString(CORVID_TEST_ROM_DIR "/") + name, games + "/" + name));
        rom = (games + "/ppu_scene.sfc").toStdString();
    }
    void init()
    {
        app->config->recentlyUsed.clear();
        app->config->libraryFolder.clear();
        app->config->portConfiguration = EmuConfig::OneController;
        app->config->confirmSaveLoad = false;
        // Message boxes take the focus on and off: only the pause test
        // pauses for it.
        app->config->pauseEmulationWhenUnfocused = false;
        app->window = std::make_unique<EmuMainWindow>(app.get());
        window = MainWindowOf(*app);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    void cleanup()
    {
        if (window->canvas)
            window->closeGame();
        app->window.reset();
        app->bindingCaptureCallback = nullptr;
        app->captureSkipsModifierKeys = false;
    }
    void cleanupTestCase()
    {
        app->stopThread();
        app.reset();
    }

    void startsOnTheLibraryWithGameActionsOff()
    {
        QCOMPARE(window->windowTitle(), QString("pellucid v0.7"));
        QStringList menus;
        for (QAction *action : window->menuBar()->actions())
            menus << action->text();
        QCOMPARE(menus, (QStringList{"&File", "&Emulation", "&View", "&Options", "&Cheat", "&Netplay", "&Help"}));
        QCOMPARE(window->pages()->currentWidget(), window->libraryPage());
        QVERIFY(!window->canvas);
        QVERIFY(window->gameOnlyActions().size() > 200);
        for (QAction *action : window->gameOnlyActions())
            QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
        QCOMPARE(window->getDisplayDeviceList(), QStringList{"Default"});

        QMenu *file = window->menuBar()->actions()[0]->menu();
        emit file->aboutToShow();
        for (const char *text : {"Movie &Play…", "Movie &Record…", "Movie &Stop", "Start AVI &Recording…"})
            QVERIFY2(!FindAction(file, text)->isEnabled(), text);
        QVERIFY(!FindAction(file, "&Reset Game")->isEnabled());
        QVERIFY(FindAction(file, "&Open File…")->isEnabled());
        // Nothing to reset: even a click that gets through is ignored and
        // nothing waits for the next game.
        FindAction(file, "&Reset Game")->trigger();
        QVERIFY(!app->isPaused());
        QVERIFY(TakeBoxes(window).isEmpty());
        // A frame after the game is gone is dropped.
        uint16_t pixel = 0;
        app->emuThread->showFrame(&pixel, 1, 1, 2, 60.0);
        QCOMPARE(window->framesShown(), 0);
    }

    // Without a sound device the status bar says so where it can be read:
    // its own label spans the bar and would hide a passing message.
    void noSoundIsSaidInTheStatusBar()
    {
        SDL_SetHintWithPriority(SDL_HINT_AUDIO_DRIVER, "no-such-output", SDL_HINT_OVERRIDE);
        const QByteArray server = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", "unix:/nonexistent/pulse");
        app->restartAudio();
        qputenv("PULSE_SERVER", server);
        SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
        app->restartAudio();
        auto *label = window->statusBar()->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(label);
        QVERIFY2(label->text().startsWith("No sound device could be opened"), qPrintable(label->text()));
        QVERIFY(label->isVisible());
    }

    void setSize()
    {
        QCOMPARE(SetSizeFor(3, 1.0, 20, 0, 4, 3), QSize(896, 692));
        QCOMPARE(SetSizeFor(3, 1.0, 20, 18, 4, 3), QSize(896, 710));
        QCOMPARE(SetSizeFor(1, 2.0, 20, 0, 4, 3), QSize(149, 132));
        QCOMPARE(SetSizeFor(10, 1.0, 0, 0, 8, 7), QSize(2560, 2240));
        QCOMPARE(SetSizeFor(2, 1.0, 0, 0, 0, 3), QSize(597, 448));  // a broken ratio acts as 4:3
        QVERIFY(MenuPath(window->menuBar(), {"&View", "&Set Size", "1&0x"}));

        // With a game, the canvas between the bars is a whole multiple of
        // the picture, 1x included; the menu marks the size.
        QVERIFY(window->openFile(rom));
        QMenu *size = MenuPath(window->menuBar(), {"&View", "&Set Size"})->menu();
        for (int factor : {1, 2, 3, 4}) {
            MenuPath(window->menuBar(), {"&View", "&Set Size", QString("&%1x").arg(factor)})->trigger();
            QTRY_COMPARE(window->canvas->height(), 224 * factor);
            emit size->aboutToShow();
            for (int i = 0; i < 10; i++)
                QCOMPARE(size->actions()[i]->isChecked(), i + 1 == factor);
        }
        window->resize(window->width(), window->height() + 5);
        QTRY_COMPARE(window->canvas->height(), 224 * 4 + 5);
        emit size->aboutToShow();
        for (QAction *action : size->actions())
            QVERIFY(!action->isChecked());
    }

    void recentFiles()
    {
        QMenu *recent = window->recentFilesMenu();
        QCOMPARE(Texts(recent), QStringList{"No recent files"});
        QVERIFY(!recent->actions()[0]->isEnabled());

        std::vector<std::string> &list = app->config->recentlyUsed;
        for (int i = 0; i < 12; i++)
            list.push_back("/games/g" + std::to_string(i) + ".sfc");
        list[1] = "/games/Tom & Jerry.sfc";
        window->populateRecentlyUsed();
        QCOMPARE(list.size(), size_t(10));
        QStringList texts = Texts(recent);
        QCOMPARE(texts.size(), 12);
        QCOMPARE(texts[0], QString("&0: /games/g0.sfc"));
        QCOMPARE(texts[1], QString("&1: /games/Tom && Jerry.sfc"));
        QCOMPARE(texts[9], QString("&9: /games/g9.sfc"));
        QCOMPARE(texts.mid(10), (QStringList{"-", "Clear Recent Files"}));

        // A path that does not load leaves the list as it was.
        FindAction(recent, "&0: /games/g0.sfc")->trigger();
        QCOMPARE(list.size(), size_t(10));
        QCOMPARE(list.front(), std::string("/games/g0.sfc"));
        TakeBoxes(window);

        // Opening a game twice keeps one entry, at the front.
        list.insert(list.begin() + 3, rom);
        QVERIFY(window->openFile(rom));
        QVERIFY(window->openFile(rom));
        QCOMPARE(list.front(), rom);
        QCOMPARE(std::count(list.begin(), list.end(), rom), 1);
        QCOMPARE(list.size(), size_t(10));
        QCOMPARE(Texts(recent)[0], "&0: " + QString::fromStdString(rom));

        // Opened by a name relative to the working folder, and through a
        // link: one entry, the absolute canonical name, which opens from
        // any folder.
        list.clear();
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(games);
        QVERIFY(window->openFile("ppu_scene.sfc"));
        QVERIFY(window->openFile("./../games/ppu_scene.sfc"));
        QDir::setCurrent(cwd);
        const QString link = temp.filePath("linked.sfc");
        QFile::remove(link);
        QVERIFY(QFile::link(QString::fromStdString(rom), link));
        QVERIFY(window->openFile(link.toStdString()));
        QVERIFY(window->openFile(rom));
        const std::string canonical = QFileInfo(QString::fromStdString(rom)).canonicalFilePath().toStdString();
        QCOMPARE(list, std::vector<std::string>{canonical});
        QDir::setCurrent(temp.path());
        recent->actions().first()->trigger();
        QDir::setCurrent(cwd);
        QVERIFY(TakeBoxes(window).isEmpty());
        QCOMPARE(list, std::vector<std::string>{canonical});

        FindAction(recent, "Clear Recent Files")->trigger();
        QVERIFY(list.empty());
        QCOMPARE(Texts(recent), QStringList{"No recent files"});
    }

    void stateSlotsFromTheMenu()
    {
        QVERIFY(window->openFile(rom));
        QAction *save37 = MenuPath(window->menuBar(), {"&File", "Save Game Position", "Bank #3", "Slot #7"});
        QAction *load37 = MenuPath(window->menuBar(), {"&File", "Load Game Position", "Bank #3", "Slot #7"});
        QVERIFY(save37 && load37 && save37->isEnabled());
        QString slotFile = QString::fromStdString(app->core->stateSlotFilename(37));
        QVERIFY(slotFile.endsWith(".037"));
        QFile::remove(slotFile);

        // Nothing saved there yet: loading fails with a warning.
        load37->trigger();
        QCOMPARE(TakeBoxes(window), QStringList{"Load Position / No game position file available."});
        save37->trigger();
        QVERIFY(QFile::exists(slotFile));
        QVERIFY(TakeBoxes(window).isEmpty());
        load37->trigger();
        QVERIFY(TakeBoxes(window).isEmpty());

        // Declining the questions is no failure.
        app->config->confirmSaveLoad = true;
        AnswerNextQuestion(QMessageBox::No);
        save37->trigger();
        QVERIFY(TakeBoxes(window).isEmpty());
        AnswerNextQuestion(QMessageBox::No);
        load37->trigger();
        QVERIFY(TakeBoxes(window).isEmpty());
        app->config->confirmSaveLoad = false;

        // A save that cannot be written says where and why, in the window.
        QString blocked = QString::fromStdString(app->core->stateSlotFilename(38));
        QVERIFY(QDir().mkpath(blocked));
        MenuPath(window->menuBar(), {"&File", "Save Game Position", "Bank #3", "Slot #8"})->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(TakeBoxes(window),
                 QStringList{"pellucid Error / Failed to save " + QFileInfo(blocked).fileName() + ": not a file"});
        QDir(blocked).removeRecursively();
        QFile::remove(slotFile);

        // Save &Other's memory pack needs a multicart.
        QMenu *other = MenuPath(window->menuBar(), {"&File", "Save &Other"})->menu();
        emit other->aboutToShow();
        QAction *pack = FindAction(other, "Save Memory Pack");
        QVERIFY(!pack->isEnabled());
        QCOMPARE(pack->toolTip(), QString("Only available in MultiCart mode."));
    }

    void netplayMenu()
    {
        QVERIFY(window->openFile(rom));
        QMenu *netplay = window->menuBar()->actions()[5]->menu();
        emit netplay->aboutToShow();
        // No session: nothing to leave or re-sync.
        for (const char *text : {"&Disconnect from Server", "&Re-sync all Clients Using Freeze File Now",
                                 "&Send ROM Image to Clients Now"})
            QVERIFY2(!FindAction(netplay, text)->isEnabled(), text);
        // But one can be started.
        for (const char *text : {"&Connect to Server…", "&Act as Server…"})
            QVERIFY2(FindAction(netplay, text)->isEnabled(), text);
        QAction *sendROM = FindAction(netplay, "S&end ROM Image to Clients on Connect");
        QAction *syncReset = FindAction(netplay, "S&ync Using Reset Game");
        QCOMPARE(sendROM->isChecked(), app->config->netplaySendROM);
        QCOMPARE(syncReset->isChecked(), app->config->netplaySyncReset);
        bool sync = app->config->netplaySyncReset;
        syncReset->trigger();
        QCOMPARE(app->config->netplaySyncReset, !sync);
        syncReset->trigger();
        QCOMPARE(app->config->netplaySyncReset, sync);
    }

    void outsideTextIsPlain()
    {
        QVERIFY(window->openFile(rom));
        MenuPath(window->menuBar(), {"&File", "ROM &Information…"})->trigger();
        Qt::TextFormat format = Qt::AutoText;
        QStringList boxes = TakeBoxes(window, &format);
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes[0].startsWith("ROM Information / "));
        QCOMPARE(format, Qt::PlainText);
        window->showCoreError("<b>bad</b> ROM");
        QCOMPARE(TakeBoxes(window, &format), QStringList{"pellucid Error / <b>bad</b> ROM"});
        QCOMPARE(format, Qt::PlainText);
    }

    void displayDriverFallBack_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QStringList>("boxes");
        // Offscreen there is no Vulkan surface to be had.
        QTest::newRow("vulkan") << "vulkan"
                                << QStringList{
                                       "Unable to Start Display Driver / Unable to create a vulkan context. "
                                       "Attempting to use qt."};
        QTest::newRow("metal") << "metal" << QStringList{};
    }
    void displayDriverFallBack()
    {
        QFETCH(QString, driver);
        QFETCH(QStringList, boxes);
        app->config->displayDriver = driver.toStdString();
        QVERIFY(window->openFile(rom));
        QVERIFY(qobject_cast<EmuCanvasQt *>(window->canvas));
        QCOMPARE(app->config->displayDriver, std::string("qt"));
        QCOMPARE(TakeBoxes(window), boxes);
        QCOMPARE(window->pages()->currentWidget(), window->canvas);
    }

    void pauseSources()
    {
        app->config->pauseEmulationWhenUnfocused = true;
        QVERIFY(window->openFile(rom));
        QVERIFY(!app->isPaused());
        QCOMPARE(window->pauseMenuAction()->text(), QString("&Pause"));

        // Minimised and restored, running.
        window->showMinimized();
        QVERIFY(app->isPaused());
        window->showNormal();
        QVERIFY(!app->isPaused());

        // Minimising while paused by hand: the game stays paused after.
        window->pauseMenuAction()->trigger();
        QCOMPARE(window->pauseMenuAction()->text(), QString("&Pause\t✓"));
        window->showMinimized();
        window->showNormal();
        QVERIFY(app->isPaused());
        window->pauseContinue();
        QVERIFY(!app->isPaused());

        // Focus moving to one of our own windows does not pause.
        QApplication::setActiveWindow(window);
        QWidget dialog(window, Qt::Dialog);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QCOMPARE(QGuiApplication::applicationState(), Qt::ApplicationActive);
        QVERIFY(!app->isPaused());
        dialog.close();
        QApplication::setActiveWindow(window);
        QVERIFY(!app->isPaused());

        // Close Game while paused, then the next game runs.
        window->pauseContinue();
        window->closeGame();
        QCOMPARE(window->pages()->currentWidget(), window->libraryPage());
        QVERIFY(!window->canvas);
        QVERIFY(app->isPaused());
        QVERIFY(window->openFile(rom));
        QVERIFY(!app->isPaused());
        window->updatePauseText();
        QCOMPARE(window->pauseMenuAction()->text(), QString("&Pause"));
    }

    void keysAndCapture()
    {
        // An unbound key, and a bound one, typed into the search field
        // reach it.
        QLineEdit *search = window->libraryPage()->searchBox();
        QVERIFY(app->isBound(EmuBinding::keyboard(Qt::Key_D, false, false, false, false)));
        QApplication::setActiveWindow(window);
        search->setFocus();
        QTest::keyClicks(search, "quest d");
        QCOMPARE(search->text(), QString("quest d"));

        // A bound key on the game: the press and release are reported, the
        // auto-repeats reach their receiver.
        QVERIFY(window->openFile(rom));
        std::vector<std::string> seen;
        int reports = 0;
        QWidget *canvas = window->canvas;
        auto press = [&](int key, Qt::KeyboardModifiers m, bool repeat = false) {
            QKeyEvent event(QEvent::KeyPress, key, m, QString(), repeat);
            QApplication::sendEvent(canvas, &event);
            return event.isAccepted();
        };
        app->bindingCaptureCallback = [&](const EmuBinding &b) {
            seen.push_back(b.toString(false));
            reports++;
        };
        QVERIFY(press(Qt::Key_D, Qt::NoModifier));
        press(Qt::Key_D, Qt::NoModifier, true);
        QCOMPARE(reports, 1);
        app->bindingCaptureCallback = nullptr;
        QKeyEvent held(QEvent::KeyPress, Qt::Key_D, Qt::NoModifier);
        QKeyEvent repeated(QEvent::KeyPress, Qt::Key_D, Qt::NoModifier, QString(), true);
        QKeyEvent released(QEvent::KeyRelease, Qt::Key_D, Qt::NoModifier);
        QKeyEvent unbound(QEvent::KeyPress, Qt::Key_J, Qt::NoModifier);
        QVERIFY(window->eventFilter(canvas, &held));
        QVERIFY(!window->eventFilter(canvas, &repeated));
        QVERIFY(window->eventFilter(canvas, &released));
        QVERIFY(!window->eventFilter(canvas, &unbound));
        // Keys for one of our dialogs are the dialog's, unless captured.
        QWidget dialog(window, Qt::Dialog);
        QVERIFY(!window->eventFilter(&dialog, &held));
        app->bindingCaptureCallback = [&](const EmuBinding &b) {
            seen.push_back(b.toString(false));
            reports++;
        };
        QVERIFY(window->eventFilter(&dialog, &held));
        QCOMPARE(reports, 2);

        // The shortcut page's capture: a lone Ctrl is swallowed.
        seen.clear();
        app->captureSkipsModifierKeys = true;
        QVERIFY(press(Qt::Key_Control, Qt::ControlModifier));
        QVERIFY(press(Qt::Key_O, Qt::ControlModifier));
        QCOMPARE(seen, std::vector<std::string>{"Ctrl+O"});
        // The controller page's capture: Shift alone is a binding.
        app->captureSkipsModifierKeys = false;
        seen.clear();
        press(Qt::Key_Shift, Qt::ShiftModifier);
        QCOMPARE(seen, std::vector<std::string>{"Shift"});

        // A click during a capture is reported and does not reach its
        // button; the fourth mouse button does.
        seen.clear();
        QPushButton button("Button", window);
        button.show();
        int clicks = 0;
        connect(&button, &QPushButton::clicked, [&] { clicks++; });
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(seen, std::vector<std::string>{"Left Click"});
        QCOMPARE(clicks, 0);
        QMouseEvent back(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::BackButton, Qt::BackButton,
                         Qt::NoModifier);
        QVERIFY(!window->eventFilter(&button, &back));
        app->bindingCaptureCallback = nullptr;
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 1);
    }

    void escapeReleasesTheGrabThenLeavesFullScreen()
    {
        // Before any game the grab changes nothing.
        window->toggleMouseGrab();
        QVERIFY(!window->isMouseGrabbed());

        app->config->portConfiguration = EmuConfig::Mouse;
        QVERIFY(window->openFile(rom));
        QVERIFY(window->isMouseGrabbed());
        window->toggleFullscreen();
        QVERIFY(window->isFullScreen());
        QVERIFY(window->menuBar()->isHidden());
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QVERIFY(window->eventFilter(window->canvas, &escape));
        QVERIFY(!window->isMouseGrabbed());
        QVERIFY(window->isFullScreen());
        QVERIFY(window->eventFilter(window->canvas, &escape));
        QVERIFY(!window->isFullScreen());
        QVERIFY(!window->menuBar()->isHidden());
        // Not in full screen and not grabbed, Escape is just a key.
        QVERIFY(!window->eventFilter(window->canvas, &escape));

        // Close Game in full screen shows the library with its menus and
        // stays full screen.
        window->toggleFullscreen();
        window->closeGame();
        QVERIFY(window->isFullScreen());
        QVERIFY(!window->menuBar()->isHidden());
        QCOMPARE(window->pages()->currentWidget(), window->libraryPage());
        window->toggleFullscreen();
    }

    void superScopeMapping_data()
    {
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<bool>("overscan");
        QTest::addColumn<QPoint>("aim");
        // The picture at x 64 to 575, y 0 to 479.
        QTest::newRow("left of it") << QPoint(10, 200) << false << QPoint(0, 92);
        QTest::newRow("right of it") << QPoint(700, 200) << false << QPoint(255, 92);
        QTest::newRow("below it") << QPoint(300, 900) << false << QPoint(117, 223);
        QTest::newRow("below, overscan") << QPoint(300, 900) << true << QPoint(117, 238);
        QTest::newRow("above it") << QPoint(64, -5) << false << QPoint(0, 0);
        QTest::newRow("last pixel") << QPoint(575, 479) << false << QPoint(254, 222);
    }
    void superScopeMapping()
    {
        QFETCH(QPoint, cursor);
        QFETCH(bool, overscan);
        QFETCH(QPoint, aim);
        QCOMPARE(SuperScopePoint(QRect(64, 0, 512, 480), cursor, overscan), aim);
        QCOMPARE(SuperScopePoint(QRect(0, 0, 0, 480), cursor, overscan), QPoint(-1, -1));
    }
    void superScopeFromTheCanvas()
    {
        app->config->portConfiguration = EmuConfig::SuperScope;
        QVERIFY(window->openFile(rom));
        EmuCanvas *canvas = window->canvas;
        QTRY_VERIFY(canvas->hasFrame());
        // Far right of the picture and below it.
        QCursor::setPos(canvas->mapToGlobal(QPoint(canvas->width() + 40, canvas->height() + 40)));
        QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        int x = -1, y = -1;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                app->emuThread->call([&] { x = app->core->pointerX, y = app->core->pointerY; });
                return x == 255 && y == 223;
            }(),
            2000);
        QCOMPARE(canvas->cursor().shape(), Qt::BlankCursor);
    }

    void noGameNoGameCommands()
    {
        QVERIFY(window->openFile(rom));
        window->pauseContinue();
        window->closeGame();
        // The Pause entry is off and shows no check mark though the pause is
        // still counted; the position menus and resets are off.
        QVERIFY(app->isPaused());
        QVERIFY(!window->pauseMenuAction()->isEnabled());
        QCOMPARE(window->pauseMenuAction()->text(), QString("&Pause"));
        for (const QStringList &path :
             {QStringList{"&File", "Save Game Position"}, QStringList{"&File", "Load Game Position"},
              QStringList{"&File", "&Reset Game"}, QStringList{"&Emulation", "Rese&t"}})
            QVERIFY2(!MenuPath(window->menuBar(), path)->isEnabled(), qPrintable(path.join(" > ")));

        // The slot keys do nothing: no state file of the closed game.
        const QString slot3 = QString::fromStdString(app->core->stateSlotFilename(3));
        QFile::remove(slot3);
        clearOnScreenMessages();
        for (int key : {int(Qt::Key_F4), int(Qt::Key_F1)})
            for (auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent event(type, key, key == Qt::Key_F4 ? Qt::ShiftModifier : Qt::NoModifier);
                window->eventFilter(window, &event);
            }
        app->emuThread->call([] {});
        QVERIFY(!QFile::exists(slot3));
        QVERIFY(onScreenMessages().empty());
        QCoreApplication::processEvents();
        QVERIFY(TakeBoxes(window).isEmpty());
    }

    void refusedFileLeavesTheGameRunning()
    {
        QVERIFY(window->openFile(rom));
        QWidget *canvas = window->canvas;
        const QString empty = temp.filePath("empty.sfc"), noise = temp.filePath("noise.sfc");
        QFile(empty).open(QIODevice::WriteOnly);
        {
            // Larger than any cartridge.
            QFile file(noise);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QByteArray block(1 << 20, '\0');
            for (int i = 0; i < block.size(); i++)
                block[i] = char((unsigned(i) * 7919u) >> 3);
            for (int i = 0; i < 20; i++)
                file.write(block);
        }
        for (const QString &path : {empty, noise}) {
            QVERIFY(!window->openFile(path.toStdString()));
            QCoreApplication::processEvents();
            QCOMPARE(TakeBoxes(window).size(), 1);
            QVERIFY(app->isGameActive());
            QCOMPARE(Memory.ROMPath, rom);
            QCOMPARE(window->canvas, canvas);
            QCOMPARE(window->pages()->currentWidget(), canvas);
            // Frames keep coming, and the pause and the reset still act.
            const int shown = window->framesShown();
            QTRY_VERIFY(window->framesShown() > shown + 2);
            window->pauseContinue();
            QVERIFY(app->isPaused());
            window->pauseContinue();
            MenuPath(window->menuBar(), {"&Emulation", "Rese&t"})->trigger();
            app->emuThread->call([] {});
            QVERIFY(app->isGameActive());
        }
        QCOMPARE(app->config->recentlyUsed, std::vector<std::string>{rom});
    }

    void fileWithoutACartridgeHeaderRunsWithAWarning()
    {
        const QString text = temp.filePath("notes.sfc");
        {
            QFile file(text);
            QVERIFY(file.open(QIODevice::WriteOnly));
            for (int i = 0; i < 2000; i++)
                file.write("Plain text lines, not a cartridge image at all.\n");
        }
        clearOnScreenMessages();
        QVERIFY(window->openFile(text.toStdString()));
        QVERIFY(app->isGameActive());
        bool warned = false;
        for (const auto &message : onScreenMessages())
            warned |= message.Text ==
                      "notes.sfc does not look like a cartridge image (it has no valid header); it "
                      "runs as it is.";
        QVERIFY(warned);
        // And in the window, where it is seen whatever the message setting.
        QCoreApplication::processEvents();
        QCOMPARE(TakeBoxes(window), QStringList{"Not a Cartridge Image / notes.sfc does not look like a cartridge "
                                                "image (it has no valid header); it runs as it is."});
        QVERIFY(app->config->recentlyUsed.empty());
        // Our own test cartridges are cartridges.
        for (const char *name : {"ppu_scene.sfc", "smoke_lorom.sfc"}) {
            QVERIFY(window->openFile((games + "/" + name).toStdString()));
            QVERIFY2(app->core->lastLoadLooksLikeCartridge, name);
        }
        QCOMPARE(app->config->recentlyUsed.size(), size_t(2));
    }

    void undoAfterEveryLoad()
    {
        QVERIFY(window->openFile(rom));
        const QString undo = QString::fromStdString(CrvMakeROMFilename(".undo", DirSnapshot));
        QVERIFY(app->saveState(0));
        auto key = [this](int k) {
            for (auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent event(type, k, Qt::NoModifier);
                window->eventFilter(window->canvas, &event);
            }
            app->emuThread->call([] {});
        };
        // The slot key (F1), the menu's slot and the oops file: each keeps
        // the state before it.
        QFile::remove(undo);
        key(Qt::Key_F1);
        QVERIFY(QFile::exists(undo));
        QFile::remove(undo);
        QVERIFY(app->loadState(0));
        QVERIFY(QFile::exists(undo));
        QFile::remove(undo);
        app->loadOopsState();
        QVERIFY(QFile::exists(undo));
        // A state file that turns out to be broken still leaves the undo.
        QFile::remove(undo);
        const QString broken = temp.filePath("broken.000");
        {
            QFile file(broken);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a state");
        }
        QVERIFY(!app->loadState(broken.toStdString()));
        QVERIFY(QFile::exists(undo));
        bool undone = false;
        undone = app->emuThread->call([&] {
            GFX.InfoMessageQueue.clear();
            return app->core->loadUndoState();
        });
        QVERIFY(undone);
        QCoreApplication::processEvents();
        TakeBoxes(window);
        QFile::remove(QString::fromStdString(app->core->stateSlotFilename(0)));
    }

    void canvasPreparesEachFrame()
    {
        // A canvas that counts its preparations stands in for the window's.
        struct Counting : EmuCanvasQt {
            using EmuCanvasQt::EmuCanvasQt;
            void prepareFrame() override { prepared++; }
            std::atomic<int> prepared = 0;
        };
        QVERIFY(window->openFile(rom));
        Counting counting(app->config.get(), nullptr);
        app->emuThread->setFrameSink(&counting);
        QTRY_VERIFY(counting.prepared > 2);
        window->pauseContinue();
        const int before = counting.prepared;
        window->pauseAndAdvanceFrame();
        QCOMPARE(counting.prepared.load(), before + 1);
        app->emuThread->setFrameSink(window->canvas);
        window->pauseContinue();
    }

    void settingsWrittenSoonAfterTheyChange()
    {
        const QString path = temp.filePath("written.conf");
        app->configPath = path.toStdString();
        app->configWriteDelayMs = 20;
        auto stored = [&] {
            EmuConfig read;
            read.setDefaults(-1);
            read.config(path.toStdString(), false);
            return read;
        };
        // A folder added: in the file without waiting for the exit.
        QVERIFY(window->libraryPage()->addLibraryFolder(games));
        QTRY_VERIFY(QFile::exists(path));
        QCOMPARE(stored().libraryFolder, std::vector<std::string>{games.toStdString()});
        // A swap of controllers is not a setting: the file keeps them as set.
        const EmuBinding first = app->config->controllerBindings[0][0][0];
        QVERIFY(first != app->config->controllerBindings[1][0][0]);
        QVERIFY(window->openFile(rom));
        app->handleBinding("SwapControllers1and2", true);
        QVERIFY(app->controllersSwapped);
        QTRY_COMPARE(stored().recentlyUsed, std::vector<std::string>{rom});
        QVERIFY(stored().controllerBindings[0][0][0] == first);
        app->restoreSwappedControllers();
        app->configPath.clear();
        app->configWriteDelayMs = 500;
    }

    void batterySaves()
    {
        // Kept out of the library folder the library test counts.
        const QString more = temp.filePath("more");
        QVERIFY(QDir().mkpath(more));
        for (const char *name : {"superfx_plot.sfc", "movie_input_trail.sfc"})
            QFile::copy(QString(CORVID_TEST_ROM_DIR "/") + name, more + "/" + name);
        QAction *save = MenuPath(window->menuBar(), {"&File", "Save &Other", "Save S-RAM Data"});

        // Without battery RAM: nothing written and nothing claimed.
        QVERIFY(window->openFile((more + "/superfx_plot.sfc").toStdString()));
        clearOnScreenMessages();
        save->trigger();
        QCOMPARE(TakeBoxes(window),
                 QStringList{"Save S-RAM Data / This cartridge has no battery RAM: there is nothing to save."});
        QVERIFY(!QFile::exists(more + "/superfx_plot.srm"));
        QVERIFY(onScreenMessages().empty());

        const QString srm = more + "/movie_input_trail.srm";
        QVERIFY(window->openFile((more + "/movie_input_trail.sfc").toStdString()));
        save->trigger();
        QVERIFY(TakeBoxes(window).isEmpty());
        QVERIFY(QFile::exists(srm));
        QCOMPARE(onScreenMessages().back().Text, std::string("Saved S-RAM movie_input_trail.srm"));

        // The battery save fails as the window closes: a box says so first.
        QVERIFY(QFile::remove(srm));
        QVERIFY(QDir().mkpath(srm));
        QString said;
        auto *timer = new QTimer;
        connect(timer, &QTimer::timeout, [timer, &said] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                said = box->windowTitle() + " / " + box->text();
                box->accept();
                timer->deleteLater();
            }
        });
        timer->start(20);
        window->close();
        QVERIFY2(said.startsWith("Battery Save Not Written / The battery save " + srm + " was not saved: "),
                 qPrintable(said));
        QDir(srm).removeRecursively();
        // The close stopped the thread for good; the next test needs one.
        app->startThread();
    }

    void libraryWhileNoGameRunsAndPlayTimeBooked()
    {
        qint64 now = 1000;
        window->setPlayClock([&now] { return now; });
        LibraryPage *library = window->libraryPage();
        QCOMPARE(window->pages()->currentWidget(), library);
        QCOMPARE(window->games()->rowCount(), 0);

        // The settings add a folder: the library reloads it.
        app->config->libraryFolder.push_back(games.toStdString());
        window->refreshLibrary();
        QCOMPARE(window->games()->rowCount(), 2);
        int row = -1;
        for (int r = 0; r < 2; r++)
            if (window->games()->entryAt(r)->path == QString::fromStdString(rom))
                row = r;
        QVERIFY(row >= 0);
        QCOMPARE(window->games()->entryAt(row)->playTime, qint64(0));

        // Activating the entry runs the game in place of the library.
        emit library->gameEntryActivated(QString::fromStdString(rom));
        QVERIFY(app->isGameActive());
        QCOMPARE(window->pages()->currentWidget(), window->canvas);
        now += 90 * 1000;
        window->closeGame();
        QCOMPARE(window->pages()->currentWidget(), library);
        QCOMPARE(window->games()->entryAt(row)->playTime, qint64(90 * 1000));
        QCOMPARE(window->games()->data(window->games()->index(row, 5)).toString(), QString("1 minute(s)"));

        // A second session adds to it, booked when the next game starts.
        QVERIFY(window->openFile(rom));
        now += 30 * 60 * 1000;
        QVERIFY(window->openFile(rom));
        QCOMPARE(window->games()->entryAt(row)->playTime, qint64(90 * 1000 + 30 * 60 * 1000));
        // No time passed: nothing is booked.
        window->closeGame();
        QCOMPARE(window->games()->entryAt(row)->playTime, qint64(90 * 1000 + 30 * 60 * 1000));
        // And the cache file keeps it.
        QCOMPARE(EmuGameList::loadCache().value(QString::fromStdString(rom)).playTime,
                 qint64(90 * 1000 + 30 * 60 * 1000));
    }

private:
    // The on-screen messages, read and cleared on the emulation thread,
    // where a running game ages them.
    std::deque<InfoMessage> onScreenMessages()
    {
        return app->emuThread->callOrRun([] { return GFX.InfoMessageQueue; });
    }
    void clearOnScreenMessages()
    {
        app->emuThread->callOrRun([] { GFX.InfoMessageQueue.clear(); });
    }

    QTemporaryDir temp;
    std::unique_ptr<EmuApplication> app;
    EmuMainWindow *window = nullptr;
    QString games;
    std::string rom;
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
