// The program's one top-level window: the game library while no game runs,
// the display canvas while one does, the menus through which every command
// is reached, and the event filter that turns key and mouse input into
// bindings and pointer reports.
#pragma once
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QMainWindow>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <string>

class CheatSearchDialog;
class CheatsDialog;
class EmuApplication;
class EmuCanvas;
class EmuGameList;
class EmuSettingsWindow;
class LibraryPage;
class QAction;
class QDialog;
class QLabel;
class QMenu;
class QStackedWidget;
struct SettingsHost;

// The window size that shows the picture at `factor` times the console's
// height (Set Size): the menu bar and the status bar are added, so that the
// canvas between them is a whole multiple of the picture.
QSize SetSizeFor(int factor, double devicePixelRatio, int menuBarHeight, int statusBarHeight, int aspectNumerator,
                 int aspectDenominator);
// The Super Scope's position for a cursor at `point` over a canvas whose
// picture fills `viewport`: x 0 to 255, y 0 to 223 (238 with overscan).
QPoint SuperScopePoint(const QRect &viewport, const QPoint &point, bool overscan);

class EmuMainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit EmuMainWindow(EmuApplication *app);
    ~EmuMainWindow() override;

    // Opening and closing a game, its canvas, pause (emu_main_window_game.cpp)
    bool openFile(const std::string &path);
    void selectAndOpenFile();
    // Load MultiCart: the two cartridges chosen, then loaded as one game.
    void openMultiCart();
    void populateRecentlyUsed();
    void gameLoaded();
    void closeGame();
    void recordPlayTime();
    void refreshLibrary();
    bool isActivelyDrawing() const;
    void pauseContinue();
    void pauseAndAdvanceFrame();
    void updatePauseText();

    // The canvas of DisplayDriver, falling back to the Qt canvas when its
    // context cannot be made.
    bool createCanvas();
    void recreateCanvas();
    void recreateUIAssets();
    void shaderChanged();
    QStringList getDisplayDeviceList();

    // The two cheat windows, made on first use and kept (emu_main_window_menus.cpp).
    void closeCheatDialogs();
    void showCheatsDialog();
    void showCheatSearchDialog();
    CheatsDialog *cheatsDialog() const;
    CheatSearchDialog *cheatSearchDialog() const;

    // Menus and actions (emu_main_window_menus.cpp)
    void chooseStateFile(bool save);
    void updateIcons();
    void setWindowSizeFactor(int factor);
    // The settings window at `page`, made on first use.
    void showSettings(int page);
    EmuSettingsWindow *settingsWindow() const;
    // The whole multiple of the picture's height the canvas shows, or 0.
    int windowSizeFactor() const;

    // Input forwarding, the mouse grab and full screen (emu_main_window_input.cpp)
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reportCanvasMouseButton(QMouseEvent *event, bool pressed);
    void reportCanvasMouseMove();
    void toggleMouseGrab();
    void autoGrabMouse();
    bool isMouseGrabbed() const { return mouseGrabbed; }
    void toggleFullscreen();

    bool hasCanvas() const { return framesShown() > 0; }
    double frameRate() const;
    // How many frames have arrived.
    int framesShown() const;

    // What tests and the settings pages look at.
    LibraryPage *libraryPage() const { return library; }
    EmuGameList *games() const { return gameList; }
    QStackedWidget *pages() const { return pageStack; }
    QMenu *recentFilesMenu() const { return recentMenu; }
    QAction *pauseMenuAction() const { return pauseAction; }
    const QList<QAction *> &gameOnlyActions() const { return gameActions; }
    // Milliseconds from a monotonic clock: how long a game has run. Tests
    // put their own clock here.
    void setPlayClock(std::function<qint64()> clock) { playClock = std::move(clock); }

    EmuCanvas *canvas = nullptr;

public slots:
    void showCoreError(const QString &message);

protected:
    bool event(QEvent *event) override;

private:
    // emu_main_window_game.cpp
    void destroyCanvas();
    void showWarning(const QString &title, const QString &text);
    // At close: writes the battery save and, when that fails, says so.
    void warnIfBatterySaveFails();
    void releaseManualPause();
    void drawPausedFrame();

    // emu_main_window_input.cpp
    void onCursorTimer();
    // Paints and resizes of a canvas that draws on the emulation thread go
    // there.
    bool handOffCanvasEvent(QEvent *event);
    QPoint windowCentre() const;

    // emu_main_window_menus.cpp
    void createFileMenu();
    void createEmulationMenu();
    void createViewMenu();
    void createOptionsMenu();
    void createCheatMenu();
    void createNetplayMenu();
    void createHelpMenu();
    QMenu *createPositionMenu(const QString &title, bool save);
    QAction *addIconAction(QMenu *menu, const QString &text, const QString &icon);
    void runSlotOperation(int slot, bool save);
    // The settings pages' host: the application's, with what this window
    // does for them.
    SettingsHost settingsHost();

    EmuApplication *app;
    QElapsedTimer playTimer;
    qint64 playStarted = 0;
    std::function<qint64()> playClock;
    QString currentGamePath;
    bool manualPause = false;
    bool closing = false;
    bool focusPause = false;
    bool minimizePause = false;
    bool mouseGrabbed = false;
    QMenu *recentMenu = nullptr;
    QAction *pauseAction = nullptr;
    QTimer cursorTimer;
    bool cursorShown = true;
    LibraryPage *library = nullptr;
    EmuGameList *gameList = nullptr;
    QStackedWidget *pageStack = nullptr;
    QLabel *statusLabel = nullptr;
    QList<QAction *> gameActions;
    QList<QPair<QAction *, QString>> iconActions;
    QPointer<QDialog> settings;
    QPointer<QDialog> cheatsDialogPtr;
    QPointer<QDialog> cheatSearchDialogPtr;
};
