/*
 * Builds the page shown while no game runs: a header with the title and search box, over a stack
 * whose page 0 is the welcome panel and whose page 1 is the game list view. The configured folders
 * go to the game list, and the first scan runs once the event loop is running. Every path that
 * changes the list's contents (a finished scan, a model reset, rescan, reloadFolders, an added
 * folder) ends in setEmptyState. That call picks the stack page and the title from whether the
 * list has any rows. Search text goes straight to the view's filter.
 */
#include "library_page.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "emu_application.h"
#include "emu_config.h"
#include "emu_game_list.h"
#include "game_list_widget.h"

namespace {
// A null application or configuration gives an empty list, so nothing is scanned and the page
// starts on the welcome panel.
QStringList ConfiguredFolders(const EmuApplication *app)
{
    QStringList folders;
    if (app && app->config)
        for (const std::string &folder : app->config->libraryFolder)
            folders << QString::fromStdString(folder);
    return folders;
}
}  // namespace

LibraryPage::LibraryPage(EmuApplication *application, EmuGameList *list, QWidget *parent)
    : QWidget(parent), app(application), gameList(list)
{
    setObjectName("libraryPage");
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QWidget(this);
    header->setObjectName("libraryHeader");
    header->setAttribute(Qt::WA_StyledBackground);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(16, 8, 16, 8);
    title = new QLabel(tr("Library"), header);
    title->setObjectName("libraryTitle");
    search = new QLineEdit(header);
    search->setObjectName("librarySearch");
    search->setPlaceholderText(tr("Search…"));
    search->setClearButtonEnabled(true);
    search->setFixedWidth(280);
    headerLayout->addWidget(title);
    headerLayout->addStretch();
    headerLayout->addWidget(search);
    layout->addWidget(header);

    stack = new QStackedWidget(this);
    stack->setObjectName("libraryStack");
    stack->setAttribute(Qt::WA_StyledBackground);

    // Added first so it is page 0 of the stack, the index setEmptyState uses for the empty case;
    // the list view must follow it as page 1.
    auto *welcome = new QWidget(stack);
    welcome->setAttribute(Qt::WA_StyledBackground);
    auto *welcomeLayout = new QVBoxLayout(welcome);
    welcomeLayout->setAlignment(Qt::AlignCenter);
    auto *dropZone = new QFrame(welcome);
    dropZone->setObjectName("libraryDropZone");
    dropZone->setAttribute(Qt::WA_StyledBackground);
    dropZone->setFixedSize(420, 220);
    auto *zoneLayout = new QVBoxLayout(dropZone);
    zoneLayout->setContentsMargins(24, 24, 24, 24);
    zoneLayout->setSpacing(8);
    auto *emptyTitle = new QLabel(tr("No games found"), dropZone);
    emptyTitle->setObjectName("libraryEmptyTitle");
    emptyTitle->setAlignment(Qt::AlignCenter);
    auto *emptyHint = new QLabel(tr("Add a folder with SNES ROM files (.smc / .sfc) to start."), dropZone);
    emptyHint->setObjectName("libraryEmptyHint");
    emptyHint->setAlignment(Qt::AlignCenter);
    emptyHint->setWordWrap(true);
    auto *addButton = new QPushButton(tr("Add Game Folder…"), dropZone);
    zoneLayout->addWidget(emptyTitle, 0, Qt::AlignCenter);
    zoneLayout->addWidget(emptyHint);
    zoneLayout->addWidget(addButton, 0, Qt::AlignCenter);
    welcomeLayout->addWidget(dropZone, 0, Qt::AlignCenter);
    stack->addWidget(welcome);

    view = new GameListWidget(gameList, stack);
    stack->addWidget(view);
    layout->addWidget(stack, 1);

    connect(addButton, &QPushButton::clicked, this, &LibraryPage::onEmptyAddFolders);
    connect(view, &GameListWidget::entryActivated, this, &LibraryPage::gameEntryActivated);
    connect(search, &QLineEdit::textChanged, this, &LibraryPage::onSearchTextChanged);
    connect(gameList, &EmuGameList::scanFinished, this, &LibraryPage::onGameListChanged);
    // Covers list changes that arrive as a model reset rather than as a finished scan.
    connect(gameList, &QAbstractItemModel::modelReset, this, [this] { onGameListChanged(); });

    QStringList folders = ConfiguredFolders(app);
    if (!folders.isEmpty()) {
        gameList->setFolders(folders);
        // A zero-delay timer runs the scan only after the constructor has returned and the event
        // loop runs; the empty state is checked again once it is done.
        QTimer::singleShot(0, this, [this] {
            gameList->scan();
            setEmptyState(gameList->rowCount() == 0);
        });
    }
    // Until that scan the state comes from what the list already holds: with no folders configured
    // it has zero rows and the welcome panel shows.
    setEmptyState(gameList->rowCount() == 0);
}

void LibraryPage::setEmptyState(bool empty)
{
    // Page 0 is the welcome panel and page 1 the list view, matching the order they were added in.
    stack->setCurrentIndex(empty ? 0 : 1);
    title->setText(empty ? tr("Welcome to pellucid") : tr("Library"));
}

void LibraryPage::rescan()
{
    // Scans the folders the list already has, without rereading the configuration.
    gameList->scan();
    setEmptyState(gameList->rowCount() == 0);
}

void LibraryPage::reloadFolders()
{
    // Rereads the configured folders first, so folders added to the configuration are scanned too.
    gameList->setFolders(ConfiguredFolders(app));
    gameList->scan();
    setEmptyState(gameList->rowCount() == 0);
}

void LibraryPage::onGameListChanged()
{
    setEmptyState(gameList->rowCount() == 0);
    // The view is refreshed only while it is the page shown; with the welcome panel up it is left
    // alone.
    if (stack->currentIndex() == 1)
        view->refresh();
}

void LibraryPage::onSearchTextChanged(const QString &text) { view->setFilterText(text); }

void LibraryPage::onEmptyAddFolders()
{
    QString folder =
        QFileDialog::getExistingDirectory(this, tr("Choose a ROM folder"), QString(), QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty())
        addLibraryFolder(folder);
}

bool LibraryPage::addLibraryFolder(const QString &folder)
{
    // Without a configuration there is nowhere to store the folder, so it is refused.
    if (!app || !app->config)
        return false;
    std::vector<std::string> &folders = app->config->libraryFolder;
    std::string path = folder.toStdString();
    // Duplicates are found by exact string equality of the paths.
    if (std::find(folders.begin(), folders.end(), path) != folders.end())
        return false;
    folders.push_back(path);
    // The new folder also becomes the last ROM folder.
    app->config->lastROMFolder = path;
    // The configuration is marked changed before the rescan that shows the folder's games.
    app->configChanged();
    reloadFolders();
    return true;
}
