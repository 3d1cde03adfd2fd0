// The main window itself: its pages, menu bar and status bar put together,
// the application's requests wired to what answers them, and the window's
// own events (size kept, close, focus and minimise pausing the game).
#include "emu_main_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QResizeEvent>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QWindowStateChangeEvent>

#include "app/emu_application.h"
#include "app/emu_config.h"
#include "app/emu_thread.h"
#include "app/stored_size.h"
#include "emu_game_list.h"
#include "library_page.h"
#include "video/emu_canvas.h"

// Menus are built first, then the page stack with the library page, where choosing a game opens
// it. The stored size is applied before centring, so centring uses the final size.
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

    // statusLabel takes the stretch, so the netplay label sits at the right end.
    statusLabel = new QLabel(this);
    statusBar()->addPermanentWidget(statusLabel, 1);
    statusBar()->setSizeGripEnabled(false);
    // An open server must never be forgotten: the session is always in view.
    auto *netplayStatus = new QLabel(this);
    netplayStatus->setObjectName("netplayStatus");
    netplayStatus->hide();
    statusBar()->addPermanentWidget(netplayStatus);
    // An empty text hides the label, and any other text shows it.
    connect(app, &EmuApplication::netplayStatusChanged, netplayStatus, [netplayStatus](const QString &text) {
        netplayStatus->setText(text);
        netplayStatus->setVisible(!text.isEmpty());
    });

    EmuConfig *config = app->config.get();
    // An empty size, or no config, leaves Qt's default size.
    if (QSize size = config ? StoredWindowSize(config->mainWindowWidth, config->mainWindowHeight) : QSize();
        !size.isEmpty())
        resize(size);
    // The window is centred on the primary screen's available area. With left 0 and right 1919 the
    // centre is 959, so an 800-wide window goes to x 559.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        move((area.left() + area.right()) / 2 - width() / 2, (area.top() + area.bottom()) / 2 - height() / 2);
    }

    // No game is loaded yet, so game-only actions start disabled.
    for (QAction *action : gameActions)
        action->setEnabled(false);
    // This filter sees the events of every object in the application, not just this window's; the
    // destructor removes it before destroying the canvas.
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

// The box is window-modal through open(), which returns at once. Plain text means a message is
// never read as markup, and the box deletes itself when closed.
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

// Each case only reacts to the event; all of them still reach QMainWindow::event at the end.
bool EmuMainWindow::event(QEvent *event)
{
    EmuConfig *config = app->config.get();
    switch (event->type()) {
    case QEvent::Resize:
        // Full-screen and maximized sizes are not stored, so the saved size stays that of the
        // normal window.
        if (config && !isFullScreen() && !isMaximized()) {
            QSize size = static_cast<QResizeEvent *>(event)->size();
            config->mainWindowWidth = size.width();
            config->mainWindowHeight = size.height();
            app->configChanged();
        }
        break;
    case QEvent::Close: {
        // Play time is recorded first, while the game is still running.
        recordPlayTime();
        // Held until the thread is gone.
        EmuThread::Hold hold = app->holdThread();
        closing = true;
        warnIfBatterySaveFails();
        if (isFullScreen())
            toggleFullscreen();
        // Leaving full screen and other pending events are handled before the canvas and thread
        // are torn down.
        QCoreApplication::processEvents();
        QGuiApplication::sync();
        // The canvas lets go of its context on the thread that drew with it.
        if (EmuCanvas *c = canvas)
            app->emuThread->call([c] { c->deInit(); });
        // The thread is stopped only after the canvas's deInit call was handed to it.
        app->stopThread();
        QGuiApplication::sync();
        event->accept();
        break;
    }
    case QEvent::WindowActivate:
        // This unpauses only when this window paused for lost focus; an activation without that
        // pause does nothing.
        if (focusPause) {
            focusPause = false;
            app->unpause();
        }
        break;
    case QEvent::WindowDeactivate:
        // The mouse grab is released whenever the window loses activation, whatever the pause
        // setting.
        if (mouseGrabbed)
            toggleMouseGrab();
        // Focus moving to one of our own dialogs leaves the game running.
        if (config && config->pauseEmulationWhenUnfocused && !focusPause &&
            QGuiApplication::applicationState() != Qt::ApplicationActive) {
            // focusPause stops a second deactivation from pausing again before the window is
            // activated.
            focusPause = true;
            app->pause();
        }
        break;
    case QEvent::WindowStateChange: {
        auto *change = static_cast<QWindowStateChangeEvent *>(event);
        // The game pauses on the step into minimised and unpauses on leaving it, and only when
        // this window made that pause.
        if (!(change->oldState() & Qt::WindowMinimized) && isMinimized()) {
            minimizePause = true;
            app->pause();
        } else if (minimizePause && !isMinimized()) {
            minimizePause = false;
            app->unpause();
        }
        // The maximized flag is saved only from a normal or maximized window, so entering full
        // screen or minimising does not overwrite it.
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
