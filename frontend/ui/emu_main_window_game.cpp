// The main window's game: opening one (a file, a recent file, a multicart),
// the canvas it runs on, made for the display driver and remade when the
// settings change, pause and frame advance, closing it with its play time
// booked to the game list, and the warnings these give.
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPaintEvent>
#include <QStackedWidget>

#include "app/emu_application.h"
#include "app/emu_config.h"
#include "app/emu_thread.h"
#include "emu_game_list.h"
#include "emu_main_window.h"
#include "host/cartridge.h"
#include "library_page.h"
#include "ui/multicart_dialog.h"
#include "video/emu_canvas.h"
#include "video/emu_canvas_opengl.h"
#include "video/emu_canvas_qt.h"
#include "video/emu_canvas_vulkan.h"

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

void EmuMainWindow::populateRecentlyUsed()
{
    // Not clear(): the entry that was clicked may be the one running this.
    for (QAction *action : recentMenu->actions()) {
        recentMenu->removeAction(action);
        action->deleteLater();
    }
    std::vector<std::string> &recent = app->config->recentlyUsed;
    if (recent.empty()) {
        QAction *none = recentMenu->addAction(tr("No recent files"));
        none->setEnabled(false);
        return;
    }
    if (recent.size() > 10)
        recent.resize(10);
    for (size_t i = 0; i < recent.size(); i++) {
        std::string path = recent[i];
        // A "&" in a file name is text, not a mnemonic.
        QString shown = QDir::toNativeSeparators(QString::fromStdString(path)).replace("&", "&&");
        QAction *action = recentMenu->addAction(QString("&%1: %2").arg(i).arg(shown));
        connect(action, &QAction::triggered, this, [this, path] { openFile(path); });
    }
    recentMenu->addSeparator();
    QAction *clear = recentMenu->addAction(tr("Clear Recent Files"));
    connect(clear, &QAction::triggered, this, [this] {
        app->config->recentlyUsed.clear();
        populateRecentlyUsed();
        app->configChanged();
    });
}

void EmuMainWindow::selectAndOpenFile()
{
    app->pause();
    QFileDialog dialog(this, tr("Open a ROM File"), QString::fromStdString(app->config->lastROMFolder));
    dialog.setFileMode(QFileDialog::ExistingFile);
    QStringList patterns = romNameFilters();
    patterns.removeDuplicates();
    dialog.setNameFilters({QString("ROM Files (%1)").arg(patterns.join(' ')), tr("All Files (*)")});
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        app->config->lastROMFolder = dialog.directory().absolutePath().toStdString();
        app->configChanged();
        openFile(dialog.selectedFiles().first().toStdString());
    }
    app->unpause();
}

void EmuMainWindow::openMultiCart()
{
    MultiCartDialog dialog(app->config.get(), this);
    dialog.setWindowTitle(tr("Open MultiCart"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    bool ok = false;
    {
        EmuThread::Hold hold = app->holdThread();
        ok = app->loadMultiCart(dialog.slotAPath.toStdString(), dialog.slotBPath.toStdString());
        if (ok)
            gameLoaded();
    }
    if (!ok)
        showWarning(tr("MultiCart"), tr("Failed to load the multicart."));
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

bool EmuMainWindow::isActivelyDrawing() const { return app->isGameActive() && !app->isPaused(); }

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
