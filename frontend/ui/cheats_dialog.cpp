/*
 * Edits the application's cheat list: the tree's rows match app->cheatList() by row number, and
 * each button or checkbox calls the matching application method with the current row before
 * updating the tree. Showing the window takes a snapshot of the list, the cheats switch and the
 * configured switch; Cancel puts all three back, while OK keeps what was changed. A notice in the
 * bottom row says when cheats are off and, where the setting alone is the reason, offers to switch
 * them on. The free functions list where cheats.bml is looked for and warn when the cheat file is
 * left untouched.
 */
#include "cheats_dialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/emu_application.h"
#include "app/emu_config.h"
#include "bridge/hooks.h"
#include "app/stored_size.h"

QStringList CheatDatabaseFolders(EmuApplication *app)
{
    // Searched in this order, first match winning in checkDatabase: the configuration folder, the
    // program's folder, the core's cheat folder when a core is loaded, then two system folders.
    QStringList folders = {QString::fromStdString(EmuConfig::configDirectory()),
                           QCoreApplication::applicationDirPath()};
    if (app->core)
        folders << QString::fromStdString(app->core->resolveDirectory(DirCheat));
    folders << "/usr/share/corvid"
            << "/usr/local/share/corvid";
    return folders;
}

void WarnCheatsNotSaved(QWidget *parent, EmuApplication *app)
{
    std::string path, reason;
    // Nothing is shown unless the application reports the cheat file as kept.
    if (!app->cheatFileKept(path, reason))
        return;
    QMessageBox::warning(
        parent, QObject::tr("Cheats Not Saved"),
        QObject::tr("The cheat file %1 is kept as it is, because this program does not read all of it (%2). "
                    "Cheats added now are not saved in it and are gone when the game closes.\n\n"
                    "To keep them, write them into that file yourself, or remove from it the parts this program "
                    "does not read and load the game again: cheats added then are saved in it.")
            .arg(QString::fromStdString(path), QString::fromStdString(reason)),
        QMessageBox::Ok);
}

CheatsDialog::CheatsDialog(QWidget *parent, EmuApplication *app) : QDialog(parent), app(app)
{
    setObjectName("cheatsDialog");
    setWindowTitle(tr("Cheat Entry and Editor"));
    resize(565, 340);
    setMinimumSize(565, 340);

    treeWidget_cheats = new QTreeWidget(this);
    treeWidget_cheats->setObjectName("treeWidget_cheats");
    treeWidget_cheats->setHeaderLabels({tr("Enabled"), tr("Code"), tr("Description")});
    treeWidget_cheats->setAlternatingRowColors(true);
    treeWidget_cheats->setSelectionMode(QAbstractItemView::SingleSelection);
    treeWidget_cheats->setSelectionBehavior(QAbstractItemView::SelectRows);
    treeWidget_cheats->setRootIsDecorated(false);
    treeWidget_cheats->setItemsExpandable(false);
    treeWidget_cheats->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        return b;
    };
    QPushButton *add = button("cheatAddButton", tr("Add"));
    QPushButton *update = button("pushButton_update", tr("Update"));
    QPushButton *clear = button("cheatClearButton", tr("Clear"));
    QPushButton *remove = button("cheatRemoveButton", tr("Remove"));
    QPushButton *removeAll = button("cheatRemoveAllButton", tr("Remove All"));
    QPushButton *database = button("cheatDatabaseButton", tr("Check Database"));

    auto *top = new QHBoxLayout;
    top->addWidget(treeWidget_cheats, 1);
    auto *column = new QVBoxLayout;
    for (QPushButton *b : {add, update, clear, remove, removeAll, database})
        column->addWidget(b);
    column->addStretch();
    top->addLayout(column);

    auto *grid = new QGridLayout;
    auto *codeLabel = new QLabel(tr("Enter Cheat Code:"), this);
    codeLabel->setObjectName("label_2");
    lineEdit_code = new QLineEdit(this);
    lineEdit_code->setObjectName("lineEdit_code");
    auto *descriptionLabel = new QLabel(tr("Cheat Description:"), this);
    descriptionLabel->setObjectName("label");
    lineEdit_description = new QLineEdit(this);
    lineEdit_description->setObjectName("lineEdit_description");
    grid->addWidget(codeLabel, 0, 0);
    grid->addWidget(lineEdit_code, 0, 1);
    grid->addWidget(descriptionLabel, 1, 0);
    grid->addWidget(lineEdit_description, 1, 1);

    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    box->setObjectName("buttonBox");

    switchNotice = new QWidget(this);
    switchNotice->setObjectName("cheatsSwitchNotice");
    auto *noticeRow = new QHBoxLayout(switchNotice);
    noticeRow->setContentsMargins(0, 0, 0, 0);
    switchNoticeText = new QLabel(switchNotice);
    switchNoticeText->setWordWrap(true);
    switchOnButton = new QPushButton(tr("Apply Cheats"), switchNotice);
    switchOnButton->setObjectName("cheatsSwitchOnButton");
    noticeRow->addWidget(switchNoticeText, 1);
    noticeRow->addWidget(switchOnButton);
    // Hidden until updateSwitchNotice finds cheats off.
    switchNotice->hide();

    // The notice shares the bottom row with OK and Cancel, so that the
    // window needs no more room with it.
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(switchNotice, 1);
    bottom->addWidget(box);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(grid);
    layout->addLayout(bottom);

    // Tab goes from the description field to the code field, though the code row is above it, then
    // down the buttons to OK and Cancel.
    setTabOrder(lineEdit_description, lineEdit_code);
    setTabOrder(lineEdit_code, add);
    setTabOrder(add, update);
    setTabOrder(update, clear);
    setTabOrder(clear, remove);
    setTabOrder(remove, removeAll);
    setTabOrder(removeAll, database);
    setTabOrder(database, box);

    connect(add, &QPushButton::clicked, this, &CheatsDialog::addCheat);
    connect(update, &QPushButton::clicked, this, &CheatsDialog::updateSelectedCheat);
    connect(clear, &QPushButton::clicked, this, &CheatsDialog::clearCheats);
    connect(remove, &QPushButton::clicked, this, &CheatsDialog::removeCheat);
    connect(removeAll, &QPushButton::clicked, this, &CheatsDialog::removeAllCheats);
    connect(database, &QPushButton::clicked, this, &CheatsDialog::checkDatabase);
    // Fires for checkboxes and for text set on cells; itemChanged acts only on column 0.
    connect(treeWidget_cheats, &QTreeWidget::itemChanged, this, &CheatsDialog::itemChanged);
    connect(treeWidget_cheats, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { currentItemChanged(current); });
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Cancel goes to this class's reject, which puts the snapshot back; OK only accepts.
    connect(box, &QDialogButtonBox::rejected, this, &CheatsDialog::reject);
    // Turns the switch on and lets the menu and settings file follow.
    connect(switchOnButton, &QPushButton::clicked, this, [app] {
        app->setCheatsEnabled(true);
        app->configChanged();
    });
    // While the window is hidden the notice is left alone; showEvent brings it up to date.
    connect(app, &EmuApplication::cheatsSwitched, this, [this] {
        if (isVisible())
            updateSwitchNotice();
    });

    // A stored size is used only when there is a configuration and the size is not empty;
    // otherwise the window keeps 565 by 340.
    if (QSize size =
            app->config ? StoredWindowSize(app->config->cheatDialogWidth, app->config->cheatDialogHeight) : QSize();
        !size.isEmpty())
        resize(size);
    // The constructor shows the window itself, so showEvent runs and takes the first snapshot.
    show();
}

void CheatsDialog::showEvent(QShowEvent *event)
{
    // Each show rebuilds the tree and takes a new snapshot, so Cancel undoes only what was done
    // since this show.
    refreshTree();
    snapshot = app->cheatList();
    snapshotEnabled = app->cheatsEnabled();
    // Without a configuration the configured switch is taken to be the live one.
    snapshotConfigured = app->config ? app->config->applyCheats : snapshotEnabled;
    updateSwitchNotice();
    QDialog::showEvent(event);
}

void CheatsDialog::updateSwitchNotice()
{
    if (app->cheatsEnabled()) {
        switchNotice->hide();
        return;
    }
    // Switched on but still off: achievements in hardcore mode keep them so.
    const bool chosen = app->config && app->config->applyCheats;
    // chosen means the settings ask for cheats yet they are off, so the button is hidden and only
    // the reason is shown.
    switchNoticeText->setText(chosen ? tr("Cheats stay off while achievements run in hardcore mode.")
                                     : tr("Cheats are switched off: checked cheats have no effect."));
    switchOnButton->setVisible(!chosen);
    switchNotice->show();
}

void CheatsDialog::resizeEvent(QResizeEvent *event)
{
    if (app->config) {
        // Every resize, by the user or by code, is stored in the configuration.
        app->config->cheatDialogWidth = event->size().width();
        app->config->cheatDialogHeight = event->size().height();
    }
    QDialog::resizeEvent(event);
}

void CheatsDialog::reject()
{
    // The list and the live switch go back to what showEvent saw.
    app->restoreCheats(snapshot, snapshotEnabled);
    // The menu and the file follow the switch put back.
    if (app->config && app->config->applyCheats != snapshotConfigured) {
        app->config->applyCheats = snapshotConfigured;
        app->configChanged();
    }
    QDialog::reject();
}

void CheatsDialog::gameChanged()
{
    // The old game's list must not come back, so the snapshot is emptied and QDialog::reject is
    // called instead of this class's reject, which would restore it.
    lineEdit_code->clear();
    lineEdit_description->clear();
    treeWidget_cheats->clear();
    snapshot.clear();
    QDialog::reject();
}

void CheatsDialog::refreshTree()
{
    treeWidget_cheats->clear();
    QList<QTreeWidgetItem *> rows;
    for (const auto &[enabled, description, code] : app->cheatList()) {
        auto *item = new QTreeWidgetItem;
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, enabled ? Qt::Checked : Qt::Unchecked);
        item->setText(1, QString::fromStdString(code));
        item->setText(2, QString::fromStdString(description));
        rows << item;
    }
    // Items made before they join the tree change nothing in the core.
    treeWidget_cheats->insertTopLevelItems(0, rows);
}

void CheatsDialog::invalidCheat(const std::string &problem)
{
    QMessageBox::information(this, tr("Invalid Cheat"),
                             tr("The cheat you entered was not valid: %1.").arg(QString::fromStdString(problem)),
                             QMessageBox::Ok);
}

void CheatsDialog::addCheat()
{
    std::string description = lineEdit_description->text().toStdString();
    // An empty description is saved as "No description".
    if (description.empty())
        description = "No description";
    // What the cheat file would refuse is refused here too, not cut short.
    const std::string code = lineEdit_code->text().toStdString();
    std::string problem = app->cheatCodeProblem(code);
    // A code that passes the checks but that addCheat still turns down is reported as having no
    // code.
    if (problem.empty() && !app->addCheat(description, code))
        problem = "no code in it";
    if (!problem.empty()) {
        invalidCheat(problem);
        return;
    }
    // The whole tree is rebuilt from the application's list.
    refreshTree();
    WarnCheatsNotSaved(this, app);
}

void CheatsDialog::updateSelectedCheat()
{
    const QModelIndex current = treeWidget_cheats->currentIndex();
    if (!current.isValid())
        return;
    std::string description = lineEdit_description->text().toStdString();
    if (description.empty())
        description = "No description";
    const std::string code = lineEdit_code->text().toStdString();
    std::string problem = app->cheatCodeProblem(code);
    // validateCheatCode gives the code in the form it is stored, empty when nothing in it is a
    // code.
    const std::string normalised = problem.empty() ? app->validateCheatCode(code) : std::string();
    if (problem.empty() && normalised.empty())
        problem = "no code in it";
    if (!problem.empty()) {
        invalidCheat(problem);
        return;
    }
    const int row = current.row();
    // Tree row and list index are the same number.
    app->modifyCheat(row, description, normalised);
    QTreeWidgetItem *item = treeWidget_cheats->topLevelItem(row);
    // The fields are read first: the cells' change moves nothing back.
    const QString shownDescription = lineEdit_description->text();
    // The code cell shows the stored form, not what was typed.
    item->setText(1, QString::fromStdString(normalised));
    item->setText(2, shownDescription);
}

void CheatsDialog::clearCheats()
{
    // All cheats are unchecked in the application, then the tree is rebuilt to show it; none are
    // removed.
    app->disableAllCheats();
    refreshTree();
}

void CheatsDialog::removeCheat()
{
    const QModelIndex current = treeWidget_cheats->currentIndex();
    if (!current.isValid())
        return;
    const int row = current.row();
    // The application's entry goes first, then the tree item at the same row, which
    // takeTopLevelItem hands over to be deleted.
    app->deleteCheat(row);
    delete treeWidget_cheats->takeTopLevelItem(row);
}

void CheatsDialog::removeAllCheats()
{
    treeWidget_cheats->clear();
    app->deleteAllCheats();
}

void CheatsDialog::itemChanged(QTreeWidgetItem *item, int column)
{
    // Only the checkbox column maps to the application.
    if (column != 0)
        return;
    const int row = treeWidget_cheats->indexOfTopLevelItem(item);
    // An item not in the tree has row -1 and is skipped.
    if (row < 0)
        return;
    if (item->checkState(0) == Qt::Checked)
        app->enableCheat(row);
    else
        app->disableCheat(row);
}

void CheatsDialog::currentItemChanged(QTreeWidgetItem *current)
{
    // No current item, as after the tree is cleared: both fields are emptied.
    if (!current) {
        lineEdit_code->clear();
        lineEdit_description->clear();
        return;
    }
    lineEdit_code->setText(current->text(1));
    lineEdit_description->setText(current->text(2));
}

void CheatsDialog::checkDatabase()
{
    // Worked out at each search: the game and the cheats folder change
    // while the window is kept.
    const int before = treeWidget_cheats->topLevelItemCount();
    for (const QString &folder : CheatDatabaseFolders(app)) {
        const QString path = QDir(folder).filePath("cheats.bml");
        // 0 means imported and -2 means the file has no cheats for this game; any other result
        // tries the next folder, and after the last one the file counts as not found.
        const int result = app->importCheatsFromDatabase(path.toStdString());
        if (result == 0) {
            refreshTree();
            // The warning comes only when the import added rows to the tree.
            if (treeWidget_cheats->topLevelItemCount() > before)
                WarnCheatsNotSaved(this, app);
            return;
        }
        if (result == -2) {
            QMessageBox::information(this, tr("No Cheats Found"),
                                     tr("No cheats for the current game were found in the database."));
            return;
        }
    }
    QMessageBox::information(this, tr("Unable to Open Cheats Database"), tr("cheats.bml was not found."));
}
