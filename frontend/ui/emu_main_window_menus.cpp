// The main window's menu bar: opening games, state slots, files and
// previews, exports, movies and recordings, reset and pause, hacks, window
// size, cheats and netplay switches; the windows its entries open: the
// settings window (with what only this window does for its pages), the two
// cheat windows and the netplay dialogs.
#include <QActionGroup>
#include <QApplication>
#include <QFileDialog>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <algorithm>
#include <cmath>
#include <functional>

#include "app/emu_application.h"
#include "app/emu_config.h"
#include "cheat_search_dialog.h"
#include "cheats_dialog.h"
#include "emu_main_window.h"
#include "settings/emu_settings_window.h"
#include "settings/emu_themes.h"
#include "ui/hacks_dialog.h"
#include "ui/netplay_dialog.h"
#include "ui/settings_host.h"
#include "ui/state_preview_dialog.h"
#include "video/emu_canvas.h"

// Window size that shows factor × 224 device-pixel lines at the set aspect ratio. A ratio with a
// zero or negative side falls back to 4:3, and a nonpositive pixel ratio to 1. For example, factor
// 2, ratio 1, menu bar 25, no status bar, 4:3 gives h = 448 and size 597×473; with pixel ratio 2,
// h = 224 and the size is 298×249.
QSize SetSizeFor(int factor, double devicePixelRatio, int menuBarHeight, int statusBarHeight, int aspectNumerator,
                 int aspectDenominator)
{
    // A ratio with a zero side would divide by zero.
    if (aspectNumerator <= 0 || aspectDenominator <= 0) {
        aspectNumerator = 4;
        aspectDenominator = 3;
    }
    if (devicePixelRatio <= 0)
        devicePixelRatio = 1.0;
    // The lines are device pixels, so dividing by the pixel ratio gives the logical pixels that
    // resize() takes.
    double h = 224.0 / devicePixelRatio * factor;
    return QSize(static_cast<int>(aspectNumerator * h / aspectDenominator),
                 static_cast<int>(menuBarHeight + h) + statusBarHeight);
}

// Recorded with its icon file name, so updateIcons can set or replace the icon from whatever
// prefix is current.
QAction *EmuMainWindow::addIconAction(QMenu *menu, const QString &text, const QString &icon)
{
    QAction *action = menu->addAction(text);
    iconActions.append({action, icon});
    return action;
}

// Every recorded action gets the current prefix; the settings window refreshes its own icons only
// once it has been made.
void EmuMainWindow::updateIcons()
{
    QString prefix = iconPrefix();
    for (const auto &[action, file] : iconActions)
        action->setIcon(QIcon(prefix + file));
    if (settings)
        settingsWindow()->refreshIcons();
}

// Ten banks of ten slots, numbered bank × 10 + slot, so Bank #3, Slot #7 is slot 37. Each entry
// joins gameActions and is enabled only while a game runs. Only the load menu offers the Oops
// file.
QMenu *EmuMainWindow::createPositionMenu(const QString &title, bool save)
{
    auto *menu = new QMenu(title, this);
    for (int bank = 0; bank < 10; bank++) {
        QMenu *bankMenu = menu->addMenu(tr("Bank #%1").arg(bank));
        for (int slot = 0; slot < 10; slot++) {
            QAction *action = bankMenu->addAction(tr("Slot #%1").arg(slot));
            int number = bank * 10 + slot;
            connect(action, &QAction::triggered, this, [this, number, save] { runSlotOperation(number, save); });
            gameActions.append(action);
        }
    }
    menu->addSeparator();
    if (!save) {
        QAction *oops = menu->addAction(tr("Oops File"));
        connect(oops, &QAction::triggered, this, [this] {
            if (!app->loadOopsState())
                showWarning(tr("Load Position"), tr("No game position file available."));
        });
        gameActions.append(oops);
        menu->addSeparator();
    }
    QAction *file = menu->addAction(tr("Select File"));
    connect(file, &QAction::triggered, this, [this, save] { chooseStateFile(save); });
    gameActions.append(file);
    return menu;
}

// The first takeLastError empties any stale error, so the one taken after the save belongs to this
// save alone.
void EmuMainWindow::runSlotOperation(int slot, bool save)
{
    app->core->takeLastError();
    bool ok = save ? app->saveState(slot) : app->loadState(slot);
    // Declining the overwrite or load question is not a failure.
    if (ok || app->slotQuestionDeclined)
        return;
    if (!save) {
        showWarning(tr("Load Position"), tr("No game position file available."));
        return;
    }
    // A save the core refused has its own box, with the file and the reason.
    if (app->core->takeLastError().empty())
        showWarning(tr("Save Position"), tr("Failed to save the game position to slot #%1.").arg(slot));
}

void EmuMainWindow::createFileMenu()
{
    QMenu *file = menuBar()->addMenu(tr("&File"));
    QAction *open = addIconAction(file, tr("&Open File…"), "open.svg");
    connect(open, &QAction::triggered, this, &EmuMainWindow::selectAndOpenFile);
    recentMenu = file->addMenu(tr("Recent Files"));
    populateRecentlyUsed();
    file->addSeparator();
    QAction *multiCart = addIconAction(file, tr("Load &MultiCart…"), "open.svg");
    connect(multiCart, &QAction::triggered, this, &EmuMainWindow::openMultiCart);
    file->addSeparator();
    // With no game the submenus themselves are off, not just their slots.
    gameActions.append(file->addMenu(createPositionMenu(tr("Save Game Position"), true)));
    gameActions.append(file->addMenu(createPositionMenu(tr("Load Game Position"), false)));
    for (bool save : {true, false}) {
        QAction *preview = file->addAction(save ? tr("Save with Preview") : tr("Load with Preview"));
        connect(preview, &QAction::triggered, this, [this, save] {
            StatePreviewDialog dialog(this, app, save);
            dialog.exec();
        });
        gameActions.append(preview);
    }
    file->addSeparator();

    // Exports, screenshots, S-RAM and the Memory Pack share this submenu; each entry is a game
    // action.
    QMenu *other = file->addMenu(tr("Save &Other"));
    other->setToolTipsVisible(true);
    QString noROM = tr("No ROM is currently loaded.");
    // `failure` is the text for a game that runs; an empty one leaves the
    // telling to the core's own box, which names the file and the reason.
    auto addExport = [&](const QString &text, const QString &title, std::function<bool(EmuApplication *)> operation,
                         const QString &failure) {
        QAction *action = other->addAction(text);
        connect(action, &QAction::triggered, this, [this, title, operation, failure, noROM] {
            if (operation(app))
                return;
            // Without a game the reason is always that no ROM is loaded, whatever failure text the
            // entry carries.
            QString why = app->isGameActive() ? failure : noROM;
            if (!why.isEmpty())
                showWarning(title, why);
        });
        gameActions.append(action);
        return action;
    };
    addExport(tr("Dump &SPC…"), tr("Dump SPC"), &EmuApplication::dumpSPC, tr("Failed to save the SPC file."));
    addExport(tr("Save Screenshot"), tr("Save Screenshot"), &EmuApplication::takeScreenshot,
              tr("Failed to save the screenshot."));
    QAction *sram = other->addAction(tr("Save S-RAM Data"));
    connect(sram, &QAction::triggered, this, [this, noROM] {
        if (!app->isGameActive())
            showWarning(tr("Save S-RAM Data"), noROM);
        else if (!app->core->hasBatteryRAM())
            showWarning(tr("Save S-RAM Data"), tr("This cartridge has no battery RAM: there is nothing to save."));
        else
            app->saveSRAM();
    });
    gameActions.append(sram);
    QAction *memoryPack = addExport(tr("Save Memory Pack"), tr("Save Memory Pack"), &EmuApplication::saveMemoryPack,
                                    tr("Failed to save the Memory Pack."));
    // Whether a Memory Pack can be saved is checked each time the submenu opens; the tooltip
    // explains a disabled entry.
    connect(other, &QMenu::aboutToShow, this, [this, memoryPack] {
        bool possible = app->canSaveMemoryPack();
        memoryPack->setEnabled(possible);
        memoryPack->setToolTip(possible ? QString() : tr("Only available in MultiCart mode."));
    });

    QAction *information = file->addAction(tr("ROM &Information…"));
    connect(information, &QAction::triggered, this, [this] {
        // Non-modal and deleted on close, so the window stays usable while it is open.
        auto *box = new QMessageBox(QMessageBox::Information, tr("ROM Information"),
                                    QString::fromStdString(app->romInformation()), QMessageBox::Ok, this);
        // The header's title and maker are the cartridge's bytes, not markup.
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
    gameActions.append(information);
    file->addSeparator();

    // Play and record share one path: the same filter and the movie folder, an open or save
    // dialog, then start. A cancelled dialog does nothing.
    auto addMovie = [&](const QString &text, const QString &title, bool record, const QString &failure) {
        QAction *action = file->addAction(text);
        connect(action, &QAction::triggered, this, [this, title, record, failure] {
            QString folder = QString::fromStdString(app->movieDirectory());
            QString filter = tr("Corvid Movie (*.qlr)");
            QString path = record ? QFileDialog::getSaveFileName(this, title, folder, filter)
                                  : QFileDialog::getOpenFileName(this, title, folder, filter);
            if (path.isEmpty())
                return;
            bool ok =
                record ? app->startMovieRecording(path.toStdString()) : app->startMoviePlayback(path.toStdString());
            if (!ok)
                showWarning(title, failure);
        });
        return action;
    };
    QAction *moviePlay = addMovie(tr("Movie &Play…"), tr("Open Movie"), false, tr("Failed to open movie."));
    QAction *movieRecord = addMovie(tr("Movie &Record…"), tr("Record Movie"), true, tr("Failed to start recording."));
    QAction *movieStop = file->addAction(tr("Movie &Stop"));
    connect(movieStop, &QAction::triggered, this, [this] { app->stopMovie(); });
    file->addSeparator();

    // One entry both starts and stops AVI recording; its text is set each time the File menu
    // opens.
    QAction *avi = file->addAction(tr("Start AVI &Recording…"));
    connect(avi, &QAction::triggered, this, [this] {
        if (app->isAviRecording()) {
            app->stopAviRecording();
            return;
        }
        QString path =
            QFileDialog::getSaveFileName(this, tr("Start AVI Recording"),
                                         QString::fromStdString(app->config->lastROMFolder), tr("AVI Video (*.avi)"));
        if (!path.isEmpty() && !app->startAviRecording(path.toStdString()))
            showWarning(tr("AVI Recording"), tr("Failed to start AVI recording."));
    });
    file->addSeparator();

    QAction *resetGame = addIconAction(file, tr("&Reset Game"), "refresh.svg");
    // Releasing the manual pause after a reset lets the reset game run instead of staying on a
    // frozen frame.
    connect(resetGame, &QAction::triggered, this, [this] {
        // Without a game there is nothing to reset; a queued reset would
        // wait for the next one.
        if (!app->isGameActive())
            return;
        app->reset();
        releaseManualPause();
    });
    gameActions.append(resetGame);
    QAction *close = addIconAction(file, tr("&Close Game"), "exit.svg");
    connect(close, &QAction::triggered, this, &EmuMainWindow::closeGame);
    gameActions.append(close);
    QAction *exit = addIconAction(file, tr("E&xit"), "exit.svg");
    connect(exit, &QAction::triggered, this, &QWidget::close);

    connect(file, &QMenu::aboutToShow, this, [=, this] {
        bool movie = app->isMovieActive();
        moviePlay->setEnabled(canvas && !movie);
        movieRecord->setEnabled(canvas && !movie);
        movieStop->setEnabled(canvas && movie);
        avi->setText(app->isAviRecording() ? tr("Stop AVI Recording") : tr("Start AVI &Recording…"));
        avi->setEnabled(canvas);
    });
    for (QAction *action : {moviePlay, movieRecord, movieStop, avi})
        action->setEnabled(false);
}

void EmuMainWindow::createEmulationMenu()
{
    QMenu *emulation = menuBar()->addMenu(tr("&Emulation"));
    pauseAction = addIconAction(emulation, tr("&Pause"), "pause.svg");
    connect(pauseAction, &QAction::triggered, this, &EmuMainWindow::pauseContinue);
    gameActions.append(pauseAction);
    // Not a game action, so it can be changed with no game loaded; the check mark starts from the
    // config.
    QAction *inactive = emulation->addAction(tr("Pause &When Inactive"));
    inactive->setCheckable(true);
    inactive->setChecked(app->config && app->config->pauseEmulationWhenUnfocused);
    connect(inactive, &QAction::triggered, this, [this](bool on) {
        app->config->pauseEmulationWhenUnfocused = on;
        app->configChanged();
    });
    QAction *advance = emulation->addAction(tr("&Frame Advance"));
    connect(advance, &QAction::triggered, this, &EmuMainWindow::pauseAndAdvanceFrame);
    gameActions.append(advance);
    emulation->addSeparator();
    QAction *hacks = emulation->addAction(tr("&Hacks…"));
    connect(hacks, &QAction::triggered, this, [this] {
        // The dialog opens only after Ok; Cancel or closing the warning returns.
        auto answer = QMessageBox::warning(
            this, tr("Warning: Unsupported"),
            tr("The settings in this dialog should only be used for\ncompatibility with old ROM hacks or if you "
               "otherwise know\nwhat you're doing.\n\nIf any problems occur, click 'Set Defaults' to reset the "
               "options\nto normal."),
            QMessageBox::Ok | QMessageBox::Cancel);
        if (answer != QMessageBox::Ok)
            return;
        HacksDialog dialog(this, app);
        dialog.exec();
    });
    gameActions.append(hacks);
    emulation->addSeparator();
    // Like the File menu's reset, it is a game action, enabled only while a game runs. It also
    // releases a manual pause.
    QAction *reset = addIconAction(emulation, tr("Rese&t"), "refresh.svg");
    connect(reset, &QAction::triggered, this, [this] {
        app->reset();
        releaseManualPause();
    });
    gameActions.append(reset);
    QAction *hardReset = addIconAction(emulation, tr("&Hard Reset"), "reset.svg");
    connect(hardReset, &QAction::triggered, this, [this] {
        app->powerCycle();
        releaseManualPause();
    });
    gameActions.append(hardReset);
    connect(emulation, &QMenu::aboutToShow, this, &EmuMainWindow::updatePauseText);
}

// Recomputing the layout first makes the resize use the current minimum sizes. The status bar's
// height counts only while it is shown.
void EmuMainWindow::setWindowSizeFactor(int factor)
{
    // A minimum the layout has not yet recomputed (the library page's, just
    // hidden) would hold the window above the size asked for.
    pageStack->updateGeometry();
    layout()->activate();
    const int status = statusBar()->isVisible() ? statusBar()->height() : 0;
    resize(SetSizeFor(factor, devicePixelRatioF(), menuBar()->height(), status, app->config->aspectRatioNumerator,
                      app->config->aspectRatioDenominator));
}

// Finds the factor the canvas shows now: its height in device pixels must be within half a pixel
// of 224 × factor. A height of 448 at pixel ratio 1 gives 2; 336 at ratio 2 gives 672, which is 3.
// A height of 450 gives 0, which matches no entry.
int EmuMainWindow::windowSizeFactor() const
{
    if (!canvas)
        return 0;
    const double pixels = canvas->height() * devicePixelRatioF();
    for (int factor = 1; factor <= 10; factor++)
        if (std::abs(pixels - 224.0 * factor) < 0.5)
            return factor;
    return 0;
}

void EmuMainWindow::createViewMenu()
{
    QMenu *view = menuBar()->addMenu(tr("&View"));
    QMenu *size = view->addMenu(tr("&Set Size"));
    auto *sizes = new QActionGroup(size);
    for (int factor = 1; factor <= 10; factor++) {
        QAction *action = size->addAction(factor < 10 ? tr("&%1x").arg(factor) : tr("1&0x"));
        action->setCheckable(true);
        sizes->addAction(action);
        connect(action, &QAction::triggered, this, [this, factor] { setWindowSizeFactor(factor); });
    }
    // The size the picture has now is marked; none when it is no multiple.
    sizes->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    connect(size, &QMenu::aboutToShow, this, [this, size] {
        const int current = windowSizeFactor();
        const QList<QAction *> actions = size->actions();
        // Entry i is factor i + 1, matching the order of the loop above.
        for (int i = 0; i < actions.size(); i++)
            actions[i]->setChecked(i + 1 == current);
    });
    view->addSeparator();
    QAction *fullscreen = addIconAction(view, tr("&Fullscreen"), "fullscreen.svg");
    connect(fullscreen, &QAction::triggered, this, &EmuMainWindow::toggleFullscreen);
    gameActions.append(fullscreen);
}

void EmuMainWindow::createOptionsMenu()
{
    QMenu *options = menuBar()->addMenu(tr("&Options"));
    // QT_TR_NOOP only marks the texts for translation; tr() at the call below translates them. The
    // array index is the page number passed to showSettings.
    const std::pair<const char *, const char *> pages[] = {
        {QT_TR_NOOP("&General…"), "settings.svg"},   {QT_TR_NOOP("&Display…"), "display.svg"},
        {QT_TR_NOOP("&Sound…"), "sound.svg"},        {QT_TR_NOOP("&Emulation…"), "emulation.svg"},
        {QT_TR_NOOP("&Controllers…"), "joypad.svg"}, {QT_TR_NOOP("Shortcu&ts…"), "keyboard.svg"},
        {QT_TR_NOOP("&Files…"), "folders.svg"},      {QT_TR_NOOP("Achie&vements…"), "achievements.svg"}};
    // The loop count of 8 matches the size of the pages array.
    for (int page = 0; page < 8; page++) {
        QAction *action = addIconAction(options, tr(pages[page].first), pages[page].second);
        connect(action, &QAction::triggered, this, [this, page] { showSettings(page); });
    }
}

// Starts from the application's answers and replaces the window-dependent ones with guarded
// versions.
SettingsHost EmuMainWindow::settingsHost()
{
    SettingsHost host = SettingsHostForApplication(app);
    // Asked only while this is the application's window: not while it is
    // being destroyed, when the application no longer holds it; otherwise
    // the answers of a program with no window stand.
    auto shown = [application = app, this] { return application->window.get() == this; };
    // Turns a member action into a callback that runs it only while the shown() check holds.
    auto whileShown = [shown, this](void (EmuMainWindow::*action)()) {
        return [shown, this, action] {
            if (shown())
                (this->*action)();
        };
    };
    host.rebuildCanvas = whileShown(&EmuMainWindow::recreateCanvas);
    host.rebuildOverlay = whileShown(&EmuMainWindow::recreateUIAssets);
    host.reloadShader = whileShown(&EmuMainWindow::shaderChanged);
    host.rescanLibrary = whileShown(&EmuMainWindow::refreshLibrary);
    host.redrawIcons = whileShown(&EmuMainWindow::updateIcons);
    // Without the window, the device list comes from the host's own answer, captured before it is
    // replaced.
    host.displayDevices = [shown, this, withoutWindow = host.displayDevices] {
        return shown() ? getDisplayDeviceList() : withoutWindow();
    };
    host.canvasShown = [shown, this] { return shown() && canvas; };
    host.showShaderParameters = [shown, this] {
        if (shown() && canvas)
            canvas->showParametersDialog();
    };
    return host;
}

// The settings window is made once, on first use, and reused; later calls only switch its page.
void EmuMainWindow::showSettings(int page)
{
    if (!settings)
        settings = new EmuSettingsWindow(this, app->config.get(), settingsHost());
    settingsWindow()->showPage(page);
}

// The cast relies on showSettings being where settings is set, always to an EmuSettingsWindow.
EmuSettingsWindow *EmuMainWindow::settingsWindow() const { return static_cast<EmuSettingsWindow *>(settings.data()); }

// The Apply Cheats check mark is refreshed from the config each time the menu opens. Toggling it
// changes the application and then saves the config.
void EmuMainWindow::createCheatMenu()
{
    QMenu *cheat = menuBar()->addMenu(tr("&Cheat"));
    QAction *codes = cheat->addAction(tr("&Game Genie, Pro-Action Replay Codes"));
    connect(codes, &QAction::triggered, this, &EmuMainWindow::showCheatsDialog);
    QAction *search = cheat->addAction(tr("&Search for New Cheats"));
    connect(search, &QAction::triggered, this, &EmuMainWindow::showCheatSearchDialog);
    gameActions << codes << search;
    QAction *apply = cheat->addAction(tr("&Apply Cheats"));
    apply->setCheckable(true);
    connect(apply, &QAction::triggered, this, [this](bool on) {
        app->setCheatsEnabled(on);
        app->configChanged();
    });
    gameActions.append(apply);
    connect(cheat, &QMenu::aboutToShow, this, [this, apply] { apply->setChecked(app->config->applyCheats); });
}

namespace {
// A kept window: made on first use, then shown, raised and activated.
template <typename Dialog>
void ShowKept(QPointer<QDialog> &kept, EmuMainWindow *window, EmuApplication *app)
{
    // A QPointer turns null when its dialog is destroyed, so a destroyed dialog is made again on
    // the next use.
    if (!kept)
        kept = new Dialog(window, app);
    kept->show();
    kept->raise();
    kept->activateWindow();
}
}  // namespace

void EmuMainWindow::showCheatsDialog() { ShowKept<CheatsDialog>(cheatsDialogPtr, this, app); }

void EmuMainWindow::showCheatSearchDialog() { ShowKept<CheatSearchDialog>(cheatSearchDialogPtr, this, app); }

void EmuMainWindow::closeCheatDialogs()
{
    // Called once the next game is in: nothing of the game before is put
    // back or kept on show.
    if (CheatsDialog *dialog = cheatsDialog())
        dialog->gameChanged();
    if (CheatSearchDialog *dialog = cheatSearchDialog())
        dialog->gameChanged();
}

// The cast relies on the pointer being set only through ShowKept<CheatsDialog>; the search
// dialog's getter relies on the same for its own type.
CheatsDialog *EmuMainWindow::cheatsDialog() const { return static_cast<CheatsDialog *>(cheatsDialogPtr.data()); }

CheatSearchDialog *EmuMainWindow::cheatSearchDialog() const
{
    return static_cast<CheatSearchDialog *>(cheatSearchDialogPtr.data());
}

// Each time the menu opens, its entries follow the session: connecting and serving need no
// session, disconnecting needs one, and re-sync and sending the ROM also need this side to be the
// server.
void EmuMainWindow::createNetplayMenu()
{
    QMenu *netplay = menuBar()->addMenu(tr("&Netplay"));
    // The dialog is modal and lives only for the duration of exec().
    auto openNetplay = [this](bool server) {
        NetplayDialog dialog(this, app, server);
        dialog.exec();
    };
    QAction *connectTo = netplay->addAction(tr("&Connect to Server…"));
    connect(connectTo, &QAction::triggered, this, [openNetplay] { openNetplay(false); });
    QAction *disconnect = netplay->addAction(tr("&Disconnect from Server"));
    connect(disconnect, &QAction::triggered, this, [this] { app->netplayDisconnect(); });
    netplay->addSeparator();
    QAction *serve = netplay->addAction(tr("&Act as Server…"));
    connect(serve, &QAction::triggered, this, [openNetplay] { openNetplay(true); });
    QAction *resync = netplay->addAction(tr("&Re-sync all Clients Using Freeze File Now"));
    connect(resync, &QAction::triggered, this, [this] { app->netplayResyncClients(); });
    QAction *sendNow = netplay->addAction(tr("&Send ROM Image to Clients Now"));
    connect(sendNow, &QAction::triggered, this, [this] { app->netplaySendRomToClients(); });
    gameActions << connectTo << disconnect << serve << resync << sendNow;
    QAction *sendROM = netplay->addAction(tr("S&end ROM Image to Clients on Connect"));
    sendROM->setCheckable(true);
    // The setting is kept in the config and applied to the application at once; the sync setting
    // below does the same.
    connect(sendROM, &QAction::triggered, this, [this](bool on) {
        app->config->netplaySendROM = on;
        app->setNetplaySendRomOnConnect(on);
        app->configChanged();
    });
    QAction *syncReset = netplay->addAction(tr("S&ync Using Reset Game"));
    syncReset->setCheckable(true);
    connect(syncReset, &QAction::triggered, this, [this](bool on) {
        app->config->netplaySyncReset = on;
        app->setNetplaySyncUsingReset(on);
        app->configChanged();
    });
    connect(netplay, &QMenu::aboutToShow, this, [=, this] {
        sendROM->setChecked(app->config->netplaySendROM);
        syncReset->setChecked(app->config->netplaySyncReset);
        bool active = app->isNetplayActive();
        bool server = app->isNetplayServer();
        connectTo->setEnabled(!active);
        serve->setEnabled(!active);
        disconnect->setEnabled(active);
        resync->setEnabled(active && server);
        sendNow->setEnabled(active && server);
    });
}

void EmuMainWindow::createHelpMenu()
{
    QMenu *help = menuBar()->addMenu(tr("&Help"));
    QAction *about = help->addAction(tr("&About…"));
    // The version text is a fixed literal, not read from the build.
    connect(about, &QAction::triggered, this,
            [this] { QMessageBox::about(this, tr("About pellucid"), tr("pellucid v%1").arg("0.7")); });
    // Sets icons on every action recorded so far.
    updateIcons();
}

void EmuMainWindow::chooseStateFile(bool save)
{
    // Paused while the dialog is open; the unpause at the end runs whether or not a file was
    // chosen.
    app->pause();
    QFileDialog dialog(this, tr("Choose a State File"), QString::fromStdString(app->stateDirectory()));
    dialog.setNameFilters({tr("Save States (*.sst *.oops *.undo *.0?? *.1?? *.2?? *.3?? *.4?? *.5?? *.6?? *.7?? "
                              "*.8?? *.9*)"),
                           tr("All Files (*)")});
    // Saving may name a new file; loading needs an existing one.
    if (save) {
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        std::string path = dialog.selectedFiles().first().toStdString();
        if (save)
            app->saveState(path);
        else
            app->loadState(path);
    }
    app->unpause();
}
