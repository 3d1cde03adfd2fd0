// The "Files" page: where each kind of file beside a game goes (the ROM's
// folder, the configuration folder or a folder of its own), and the ROM
// library folders.
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/emu_config.h"
#include "settings/settings_panels.h"

namespace {
// One row of the data-locations grid. The two member pointers give the row's location choice and
// its custom folder. The name is the suffix of the row's object names, such as "comboBox_sram".
struct Kind {
    const char *label;
    int EmuConfig::*location;
    std::string EmuConfig::*folder;
    const char *name;
    // The program writes such files (patches, BIOS images and Satellaview
    // data are only read).
    bool written;
};
// The array order is the grid order from the top. The labels are only marked here and are
// translated at use by tr in the FoldersPanel context.
const Kind kKinds[] = {
    {QT_TRANSLATE_NOOP("FoldersPanel", "SRAM"), &EmuConfig::sramLocation, &EmuConfig::sramFolder, "sram", true},
    {QT_TRANSLATE_NOOP("FoldersPanel", "Save states"), &EmuConfig::stateLocation, &EmuConfig::stateFolder, "state",
     true},
    {QT_TRANSLATE_NOOP("FoldersPanel", "Cheats"), &EmuConfig::cheatLocation, &EmuConfig::cheatFolder, "cheat", true},
    {QT_TRANSLATE_NOOP("FoldersPanel", "Patches"), &EmuConfig::patchLocation, &EmuConfig::patchFolder, "patch", false},
    {QT_TRANSLATE_NOOP("FoldersPanel", "Exports"), &EmuConfig::exportLocation, &EmuConfig::exportFolder, "export",
     true},
    {QT_TRANSLATE_NOOP("FoldersPanel", "Screenshots"), &EmuConfig::screenshotLocation, &EmuConfig::screenshotFolder,
     "screenshot", true},
    {QT_TRANSLATE_NOOP("FoldersPanel", "BIOS"), &EmuConfig::biosLocation, &EmuConfig::biosFolder, "bios", false},
    {QT_TRANSLATE_NOOP("FoldersPanel", "Movies"), &EmuConfig::movieLocation, &EmuConfig::movieFolder, "movie", true},
    {QT_TRANSLATE_NOOP("FoldersPanel", "SPCs"), &EmuConfig::spcLocation, &EmuConfig::spcFolder, "spc", true},
    {QT_TRANSLATE_NOOP("FoldersPanel", "Satellaview"), &EmuConfig::satellaviewLocation, &EmuConfig::satellaviewFolder,
     "satellaview", false},
};
}  // namespace

// The locations binder has no changed action, so its store only writes the combo index into the
// location member. Applying and refreshing the row come from the lambda connected after it.
FoldersPanel::FoldersPanel(EmuConfig *config, SettingsHost *host)
    : config(config), host(host), locations(config, nullptr, this)
{
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(tr("Data Locations"), this);
    group->setObjectName("groupBox");
    auto *grid = new QGridLayout(group);
    const QString whatsThis = tr(
        "<html><head/><body><p>Determines where to save these files.</p><p><span style=\" "
        "font-style:italic;\">ROM Folder</span> will always save to the same folder as the ROM.</p><p><span "
        "style=\" font-style:italic;\">Config Folder</span> will save to a subfolder of the config folder that is "
        "shown. If there is a pellucid-qt.conf file next to your executable, Corvid will operate in portable mode and "
        "the config folder will be the folder the executable is in.</p><p><span style=\" "
        "font-style:italic;\">Custom</span> allows you to specify exactly where to save these "
        "files.</p></body></html>");
    // Because row 2 is skipped, the ten kinds sit in rows 0, 1 and 3 to 10. The "gridRow < 6" test
    // then gives the What's This text to SRAM, Save states, Cheats, Patches and Exports only.
    int gridRow = 0;
    for (const Kind &kind : kKinds) {
        // The row after "Save states" stays empty.
        if (gridRow == 2)
            gridRow++;
        auto *combo = new QComboBox(group);
        combo->setObjectName(QString("comboBox_%1").arg(kind.name));
        combo->addItems({tr("ROM Folder"), tr("Config Folder"), tr("Custom Folder")});
        if (gridRow < 6)
            combo->setWhatsThis(whatsThis);
        auto *edit = new QLineEdit(group);
        edit->setObjectName(QString("lineEdit_%1").arg(kind.name));
        edit->setReadOnly(true);
        auto *button = new QPushButton(tr("Browse..."), group);
        button->setObjectName(QString("pushButton_%1").arg(kind.name));
        // The label spans columns 0 and 1, leaving column 3 for the path, which alone gets the
        // stretch.
        grid->addWidget(new QLabel(tr(kind.label), group), gridRow, 0, 1, 2);
        grid->addWidget(combo, gridRow, 2);
        grid->addWidget(edit, gridRow, 3);
        grid->addWidget(button, gridRow, 4);
        gridRow++;
        // The row is copied into the lambda rather than referenced through rows, because later
        // push_backs may move the vector's elements. A copy of its pointers stays valid.
        rows.push_back({kind.location, kind.folder, kind.written, combo, edit, button});
        // bind is connected before the lambda below, and Qt calls slots in connection order. So
        // when refreshRow runs, the location member already holds the new choice.
        locations.bind(combo, kind.location);
        LocationRow row = rows.back();
        connect(combo, &QComboBox::activated, this, [this, row] {
            refreshRow(row);
            this->host->updateSettings();
        });
    }
    grid->setColumnStretch(3, 1);
    layout->addWidget(group);
    layout->addStretch();

    auto *library = new QGroupBox(tr("ROM Library Folders"), this);
    auto *libraryLayout = new QVBoxLayout(library);
    libraryFolderList = new QListWidget(library);
    libraryFolderList->setObjectName("libraryFolderList");
    libraryLayout->addWidget(libraryFolderList);
    auto *buttons = new QHBoxLayout;
    auto *add = new QPushButton(tr("Add Folder…"), library);
    add->setObjectName("pushButton_add_library_folder");
    auto *remove = new QPushButton(tr("Remove Selected"), library);
    remove->setObjectName("pushButton_remove_library_folder");
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    libraryLayout->addLayout(buttons);
    layout->addWidget(library);
    connect(add, &QPushButton::clicked, this, &FoldersPanel::addLibraryFolder);
    connect(remove, &QPushButton::clicked, this, &FoldersPanel::removeLibraryFolder);
    // The list is filled here as well as on show, so it is not empty before the first showEvent.
    refreshLibraryFolders();
}

// The combo index is the stored location itself, so the location values must follow the item
// order. The path for Open Folder is chosen per location: the custom folder, the configuration
// folder, or for ROMDirectory the ROM folder. Any other value leaves it empty.
void FoldersPanel::refreshRow(const LocationRow &row)
{
    int location = config->*row.location;
    const std::string &folder = config->*row.folder;
    row.combo->setCurrentIndex(location);
    QString path;
    if (location == EmuConfig::Custom) {
        row.edit->setText(QDir::toNativeSeparators(QString::fromStdString(folder)));
        path = QString::fromStdString(folder);
    } else if (location == EmuConfig::ConfigDirectory) {
        path = QString::fromStdString(EmuConfig::configDirectory());
        row.edit->setText(tr("Config folder is %1").arg(path));
    } else {
        std::string rom = host->romFolder();
        // With no game loaded the last ROM folder is shown. If both are empty the text is just
        // "ROM Folder: " and there is no path to open.
        if (rom.empty())
            rom = config->lastROMFolder;
        if (location == EmuConfig::ROMDirectory)
            path = QString::fromStdString(rom);
        row.edit->setText(tr("ROM Folder: ") + QDir::toNativeSeparators(QString::fromStdString(rom)));
    }
    // The edit stays read-only in every mode; enabling it only greys the non-custom text.
    row.edit->setEnabled(location == EmuConfig::Custom);
    // A long path shows its beginning.
    row.edit->setCursorPosition(0);

    // Exactly one handler, the one this location calls for.
    row.button->disconnect(this);
    if (location == EmuConfig::Custom) {
        row.button->setText(tr("Browse..."));
        // The dialog starts at the folder stored at press time, not the one captured when the row
        // was refreshed.
        connect(row.button, &QPushButton::pressed, this, [this, row] {
            QString chosen =
                host->chooseFolder(this, tr("Select a Folder"), QString::fromStdString(config->*row.folder));
            if (chosen.isEmpty())
                return;
            // Files that could never be written there would be lost.
            const QFileInfo info(chosen);
            // Only kinds the program writes need an existing writable directory. Patches, BIOS and
            // Satellaview accept any chosen folder.
            if (row.written && !(info.isDir() && info.isWritable())) {
                QMessageBox::warning(this, tr("Folder Not Writable"),
                                     tr("Files cannot be written to \"%1\". The folder was not changed: choose a "
                                        "folder you may write to.")
                                         .arg(QDir::toNativeSeparators(chosen)));
                return;
            }
            // The custom folder is stored with native separators. Library folders below keep the
            // form chooseFolder returns.
            config->*row.folder = QDir::toNativeSeparators(chosen).toStdString();
            row.edit->setText(QString::fromStdString(config->*row.folder));
            host->updateSettings();
        });
    } else {
        row.button->setText(tr("Open Folder..."));
        // The path is captured at refresh time, so the button opens the folder as it stood when
        // the row was last refreshed.
        connect(row.button, &QPushButton::pressed, this, [this, path] {
            // No folder to show: an empty URL would open whatever the
            // desktop picks.
            if (!path.isEmpty())
                host->openUrl(QUrl::fromLocalFile(path));
        });
    }
}

void FoldersPanel::refresh()
{
    for (const LocationRow &row : rows)
        refreshRow(row);
    refreshLibraryFolders();
}

void FoldersPanel::refreshLibraryFolders()
{
    // The list is rebuilt in vector order, so a list row's index is the same as its index in
    // libraryFolder; removeLibraryFolder relies on this.
    libraryFolderList->clear();
    for (const std::string &folder : config->libraryFolder)
        libraryFolderList->addItem(QString::fromStdString(folder));
}

void FoldersPanel::addLibraryFolder()
{
    QString chosen = host->chooseFolder(this, tr("Choose a ROM folder"), QString());
    if (chosen.isEmpty())
        return;
    std::string folder = chosen.toStdString();
    std::vector<std::string> &list = config->libraryFolder;
    // Duplicates are found by exact string, so the same folder with other separators or a trailing
    // slash is added again.
    if (std::find(list.begin(), list.end(), folder) != list.end())
        return;
    list.push_back(folder);
    refreshLibraryFolders();
    // The configuration is reported as changed before the rescan, so the rescan works from the
    // updated list.
    host->settingStored();
    host->rescanLibrary();
}

void FoldersPanel::removeLibraryFolder()
{
    // currentRow is -1 with no selection, and the bounds test also covers a list that no longer
    // matches the vector.
    int row = libraryFolderList->currentRow();
    std::vector<std::string> &list = config->libraryFolder;
    if (row < 0 || row >= int(list.size()))
        return;
    list.erase(list.begin() + row);
    refreshLibraryFolders();
    host->settingStored();
    host->rescanLibrary();
}

void FoldersPanel::showEvent(QShowEvent *event)
{
    // The binder loads first so every combo shows the stored location. refresh then rebuilds each
    // row's text and button from that same value.
    locations.load();
    refresh();
    QWidget::showEvent(event);
}
