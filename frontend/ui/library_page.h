// The page shown while no game runs: a header bar with the title and the
// search box, and below it the welcome panel or the game list.
#pragma once
#include <QWidget>

class EmuApplication;
class EmuGameList;
class GameListWidget;
class QLabel;
class QLineEdit;
class QStackedWidget;

class LibraryPage : public QWidget {
    Q_OBJECT

public:
    LibraryPage(EmuApplication *app, EmuGameList *gameList, QWidget *parent = nullptr);

    void setEmptyState(bool empty);
    void rescan();
    void reloadFolders();
    // Appends a folder to the configured library folders and rescans; a
    // folder listed already changes nothing. False when it was refused.
    bool addLibraryFolder(const QString &folder);

    GameListWidget *listView() const { return view; }
    QLineEdit *searchBox() const { return search; }

signals:
    void gameEntryActivated(const QString &path);

public slots:
    void onSearchTextChanged(const QString &text);
    void onGameListChanged();
    void onEmptyAddFolders();

private:
    EmuApplication *app;
    EmuGameList *gameList;
    QStackedWidget *stack;
    GameListWidget *view;
    QLineEdit *search;
    QLabel *title;
};
