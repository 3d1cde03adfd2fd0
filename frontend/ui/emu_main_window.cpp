#include "emu_main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QWindowStateChangeEvent>

#include "app/emu_application.h"
#include "app/emu_config.h"
#include "app/emu_thread.h"
#include "emu_game_list.h"
#include "host/cartridge.h"
#include "library_page.h"
#include "video/emu_canvas.h"
#include "video/emu_canvas_opengl.h"
#include "video/emu_canvas_qt.h"
#include "video/emu_canvas_vulkan.h"
#include "app/stored_size.h"

EmuMainWindow::EmuMainWindow(EmuApplication *application) : QMainWindow(nullptr), app(application)
{
    setAttribute(Qt::WA_StyledBackground);
    setWindowTitle(QString("pellucid v%1").arg("0.7"));
    setWindowIcon(QIcon::hasThemeIcon("corvid") ? QIcon::fromTheme("corvid") : QIcon(":/icons/corvid.png"));

    createFileMenu();
    createEmulationMenu();
    createViewMenu();
    createOptionsMenu();
    createCheatMenu();
    createNetplayMenu();
    createHelpMenu();

    pageStack = new QStackedWidget(this);
    pageStack->setAttribute(Qt::WA_StyledBackground);
    gameList = new EmuGameList(this);
    library = new LibraryPage(app, gameList, pageStack);
    library->setAttribute(Qt::WA_StyledBackground);
    pageStack->addWidget(library);
    setCentralWidget(pageStack);
    connect(library, &LibraryPage::gameEntryActivated, this,
            [this](const QString &path) { openFile(path.toStdString()); });

    statusLabel = new QLabel(this);
    statusBar()->addPermanentWidget(statusLabel, 1);
    statusBar()->setSizeGripEnabled(false);
    // An open server must never be forgotten: the session is always in view.
    auto *netplayStatus = new QLabel(this);
    netplayStatus->setObjectName("netplayStatus");
    netplayStatus->hide();
    statusBar()->addPermanentWidget(netplayStatus);
    connect(app, &EmuApplication::netplayStatusChanged, netplayStatus, [netplayStatus](const QString &text) {
        netplayStatus->setText(text);
        netplayStatus->setVisible(!text.isEmpty());
    });

    EmuConfig *config = app->config.get();
    if (QSize size = config ? StoredWindowSize(config->mainWindowWidth, config->mainWindowHeight) : QSize();
        !size.isEmpty())
        resize(size);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        move((area.left() + area.right()) / 2 - width() / 2, (area.top() + area.bottom()) / 2 - height() / 2);
    }

    for (QAction *action : gameActions)
        action->setEnabled(false);
    qApp->installEventFilter(this);

    cursorTimer.setTimerType(Qt::CoarseTimer);
    cursorTimer.setInterval(1000);
    connect(&cursorTimer, &QTimer::timeout, this, &EmuMainWindow::onCursorTimer);
    connect(app->emuThread.get(), &EmuThread::coreError, this, &EmuMainWindow::showCoreError);
    connect(app, &EmuApplication::openFileRequested, this, &EmuMainWindow::selectAndOpenFile);
    connect(app, &EmuApplication::fullscreenToggleRequested, this, &EmuMainWindow::toggleFullscreen);
    connect(app, &EmuApplication::pauseToggleRequested, this, &EmuMainWindow::pauseContinue);
    connect(app, &EmuApplication::frameAdvanceRequested, this, &EmuMainWindow::pauseAndAdvanceFrame);
    connect(app, &EmuApplication::mouseGrabToggleRequested, this, &EmuMainWindow::toggleMouseGrab);
    connect(app, &EmuApplication::cheatsEditorRequested, this, &EmuMainWindow::showCheatsDialog);
    connect(app, &EmuApplication::cheatSearchRequested, this, &EmuMainWindow::showCheatSearchDialog);
    connect(app, &EmuApplication::gameChanging, this, &EmuMainWindow::closeCheatDialogs);
    connect(app, &EmuApplication::bindingsChanged, this, &EmuMainWindow::autoGrabMouse);

    library->rescan();
    pageStack->setCurrentWidget(library);
    menuBar()->setVisible(true);
}

EmuMainWindow::~EmuMainWindow()
{
    qApp->removeEventFilter(this);
    destroyCanvas();
}

int EmuMainWindow::framesShown() const { return app->emuThread->framesShown(); }

double EmuMainWindow::frameRate() const { return app->emuThread->frameRate(); }

bool EmuMainWindow::createCanvas()
{
    EmuConfig *config = app->config.get();
    // The emulation thread makes and draws the canvas from its own copy.
    app->publishSettings();
    const std::string driver = config->displayDriver;
    bool failed = false;
    // The canvas takes its place in the window before its context is made:
    // the context belongs to the native window, which moving the widget to
    // another parent later would replace.
    auto place = [this](EmuCanvas *made) {
        canvas = made;
        made->activelyDrawing = [this] { return isActivelyDrawing(); };
        made->drawingThread = [this](std::function<void()> work, bool blocking) {
            if (blocking)
                app->emuThread->call(work);
            else
                app->emuThread->post(std::move(work));
        };
        pageStack->addWidget(made);
        // While hidden: showing it afterwards shows the native window made
        // here.
        made->prepareNativeSurface();
        pageStack->setCurrentWidget(made);
    };
    if (driver == "vulkan") {
        place(new EmuCanvasVulkan(config, this));
        failed = !canvas->createContext();
    } else if (driver == "opengl") {
        place(new EmuCanvasOpenGL(config, this));
        bool ok = false;
        EmuCanvas *made = canvas;
        // The context belongs to the thread that draws.
        ok = app->emuThread->call([made] { return made->createContext(); });
        failed = !ok;
    } else {
        if (driver != "qt")
            config->displayDriver = "qt";
        place(new EmuCanvasQt(config, this));
    }
    if (!failed)
        app->emuThread->setFrameSink(canvas);
    if (failed) {
        destroyCanvas();
        showWarning(tr("Unable to Start Display Driver"),
                    tr("Unable to create a %1 context. Attempting to use qt.").arg(QString::fromStdString(driver)));
        config->displayDriver = "qt";
        return createCanvas();
    }
    if (QGuiApplication::platformName().compare("wayland", Qt::CaseInsensitive) == 0) {
        QSize size = this->size();
        resize(size.width() + 1, size.height());
        resize(size);
    }
    return true;
}

void EmuMainWindow::destroyCanvas()
{
    if (!canvas)
        return;
    EmuCanvas *old = canvas;
    canvas = nullptr;
    app->emuThread->setFrameSink(nullptr);
    // A canvas that draws on the emulation thread lets go of its context
    // there; without that thread there is nothing it could still use.
    if (old->drawsOnEmulationThread() && app->emuThread->isRunning())
        app->emuThread->call([old] { old->deInit(); });
    else
        old->deInit();
    if (pageStack)
        pageStack->removeWidget(old);
    delete old;
}

void EmuMainWindow::recreateCanvas()
{
    if (!canvas)
        return;
    EmuThread::Hold hold = app->holdThread();
    destroyCanvas();
    createCanvas();
}

void EmuMainWindow::recreateUIAssets()
{
    if (EmuCanvas *c = canvas) {
        app->publishSettings();
        app->emuThread->call([c] { c->recreateUIAssets(); });
    }
}

void EmuMainWindow::shaderChanged()
{
    if (EmuCanvas *c = canvas) {
        // The parameters window belongs to the chain being replaced.
        c->closeParametersDialog();
        app->publishSettings();
        app->emuThread->post([c] { c->shaderChanged(); });
    }
}

QStringList EmuMainWindow::getDisplayDeviceList() { return canvas ? canvas->getDeviceList() : QStringList{"Default"}; }

bool EmuMainWindow::openFile(const std::string &path)
{
    EmuThread::Hold hold = app->holdThread();
    bool ok = app->loadROM(path);
    if (ok) {
        // A file without a cartridge header runs, but is not offered again.
        if (app->core->lastLoadLooksLikeCartridge) {
            // Kept as one absolute, canonical name: a relative one would
            // mean another file from another folder, and would stand
            // beside the same game opened by its full name.
            const QFileInfo file(QString::fromStdString(path));
            const QString canonical = file.canonicalFilePath();
            const std::string stored = (canonical.isEmpty() ? file.absoluteFilePath() : canonical).toStdString();
            std::vector<std::string> &recent = app->config->recentlyUsed;
            std::erase_if(recent, [&](const std::string &entry) {
                return entry == stored || entry == path ||
                       QFileInfo(QString::fromStdString(entry)).canonicalFilePath().toStdString() == stored;
            });
            recent.insert(recent.begin(), stored);
            populateRecentlyUsed();
            app->configChanged();
        }
        gameLoaded();
        if (!app->core->lastLoadLooksLikeCartridge)
            showWarning(tr("Not a Cartridge Image"), QString::fromStdString(app->core->lastLoadWarning));
    }
    return ok;
}

void EmuMainWindow::gameLoaded()
{
    recordPlayTime();
    currentGamePath = QString::fromStdString(CrvGamePath());
    playTimer.start();
    playStarted = playClock ? playClock() : 0;
    for (QAction *action : gameActions)
        action->setEnabled(true);
    if (!canvas)
        createCanvas();
    // The hidden library's minimum must not hold the window above 1x.
    library->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    QGuiApplication::sync();
    app->startGame();
    pageStack->setCurrentWidget(canvas);
    // Keys go to the game, not to a library widget hidden just now.
    canvas->setFocus();
    if (isFullScreen())
        menuBar()->hide();
    if (canvas && !mouseGrabbed && app->config->portConfiguration == EmuConfig::Mouse)
        toggleMouseGrab();
    if (!isFullScreen() && app->config->fullscreenOnOpen)
        toggleFullscreen();
    cursorTimer.start();
}

void EmuMainWindow::closeGame()
{
    if (mouseGrabbed)
        toggleMouseGrab();
    recordPlayTime();
    {
        EmuThread::Hold hold = app->holdThread();
        // Stays counted until the next game starts.
        app->pause();
        app->closeGame();
    }
    destroyCanvas();
    for (QAction *action : gameActions)
        action->setEnabled(false);
    releaseManualPause();
    updatePauseText();
    library->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    library->rescan();
    pageStack->setCurrentWidget(library);
    menuBar()->setVisible(true);
}

void EmuMainWindow::recordPlayTime()
{
    if (currentGamePath.isEmpty())
        return;
    qint64 ms = playClock ? playClock() - playStarted : playTimer.elapsed();
    QString path = currentGamePath;
    currentGamePath.clear();
    if (ms > 0)
        gameList->addPlayTime(path, ms);
}

void EmuMainWindow::refreshLibrary() { library->reloadFolders(); }

bool EmuMainWindow::isActivelyDrawing() const { return app->isGameActive() && !app->isPaused(); }

QPoint EmuMainWindow::windowCentre() const { return mapToGlobal(QPoint((width() - 1) / 2, (height() - 1) / 2)); }

void EmuMainWindow::toggleFullscreen()
{
    bool entering = !isFullScreen();
    if (app->config->adjustForVRR) {
        app->config->setVrrOverrides(entering);
        app->updateSettings();
    }
    if (entering) {
        QCursor::setPos(windowCentre());
        showFullScreen();
        menuBar()->hide();
    } else {
        showNormal();
        menuBar()->setVisible(true);
    }
}

void EmuMainWindow::drawPausedFrame()
{
    EmuCanvas *c = canvas;
    if (!c)
        return;
    if (c->drawsOnEmulationThread()) {
        app->emuThread->call([c] {
            QPaintEvent paint(c->rect());
            c->handleOnEmulationThread(&paint);
        });
    } else {
        c->repaint();
    }
}

void EmuMainWindow::pauseContinue()
{
    if (manualPause) {
        manualPause = false;
        app->unpause();
    } else {
        manualPause = true;
        app->pause();
        drawPausedFrame();
    }
    updatePauseText();
}

void EmuMainWindow::releaseManualPause()
{
    if (!manualPause)
        return;
    manualPause = false;
    app->unpause();
}

void EmuMainWindow::pauseAndAdvanceFrame()
{
    if (!manualPause) {
        manualPause = true;
        app->pause();
    }
    app->advanceFrame();
}

void EmuMainWindow::updatePauseText()
{
    if (pauseAction)
        pauseAction->setText(app->isGameActive() && app->isPaused() ? tr("&Pause\t✓") : tr("&Pause"));
}

void EmuMainWindow::showWarning(const QString &title, const QString &text)
{
    // Texts may carry file names and core messages: never read as markup.
    auto *box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void EmuMainWindow::warnIfBatterySaveFails()
{
    std::string failure;
    if (!app->isGameActive() || app->core->saveBatteryOnQuit(failure))
        return;
    // Shown before the window goes: afterwards nobody would see it.
    QMessageBox box(QMessageBox::Warning, tr("Battery Save Not Written"),
                    QString::fromStdString(failure) + "\n\n" +
                        tr("The game's progress since its last battery save is lost when the program ends."),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void EmuMainWindow::showCoreError(const QString &message)
{
    // While the window closes its own box tells of what failed.
    if (closing)
        return;
    auto *box = new QMessageBox(QMessageBox::Critical, tr("pellucid Error"), message, QMessageBox::Ok, this);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

bool EmuMainWindow::event(QEvent *event)
{
    EmuConfig *config = app->config.get();
    switch (event->type()) {
    case QEvent::Resize:
        if (config && !isFullScreen() && !isMaximized()) {
            QSize size = static_cast<QResizeEvent *>(event)->size();
            config->mainWindowWidth = size.width();
            config->mainWindowHeight = size.height();
            app->configChanged();
        }
        break;
    case QEvent::Close: {
        recordPlayTime();
        // Held until the thread is gone.
        EmuThread::Hold hold = app->holdThread();
        closing = true;
        warnIfBatterySaveFails();
        if (isFullScreen())
            toggleFullscreen();
        QCoreApplication::processEvents();
        QGuiApplication::sync();
        // The canvas lets go of its context on the thread that drew with it.
        if (EmuCanvas *c = canvas)
            app->emuThread->call([c] { c->deInit(); });
        app->stopThread();
        QGuiApplication::sync();
        event->accept();
        break;
    }
    case QEvent::WindowActivate:
        if (focusPause) {
            focusPause = false;
            app->unpause();
        }
        break;
    case QEvent::WindowDeactivate:
        if (mouseGrabbed)
            toggleMouseGrab();
        // Focus moving to one of our own dialogs leaves the game running.
        if (config && config->pauseEmulationWhenUnfocused && !focusPause &&
            QGuiApplication::applicationState() != Qt::ApplicationActive) {
            focusPause = true;
            app->pause();
        }
        break;
    case QEvent::WindowStateChange: {
        auto *change = static_cast<QWindowStateChangeEvent *>(event);
        if (!(change->oldState() & Qt::WindowMinimized) && isMinimized()) {
            minimizePause = true;
            app->pause();
        } else if (minimizePause && !isMinimized()) {
            minimizePause = false;
            app->unpause();
        }
        if (config && !isFullScreen() && !isMinimized()) {
            config->mainWindowMaximized = isMaximized();
            app->configChanged();
        }
        break;
    }
    default: break;
    }
    return QMainWindow::event(event);
}
