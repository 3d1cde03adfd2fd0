/*
 * A dialog for picking the two cartridge files of a multicart game, and for showing where its
 * firmware file is expected and whether it exists. The paths start from the ones the configuration
 * last stored. Browse, Clear and Swap each keep a slot's read-only field and its path member in
 * step. OK is let through only when slot A has a file, and acceptance then runs store, which
 * writes both fields back to the configuration. The file chooser sits in a replaceable function,
 * so its use does not depend on a real dialog.
 */
#include "ui/multicart_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/emu_application.h"
#include "app/emu_config.h"

MultiCartDialog::MultiCartDialog(EmuConfig *config, QWidget *parent) : QDialog(parent), config(config)
{
    // The default chooser is a plain open-file dialog; browse calls only through this member.
    chooseFile = [](QWidget *parent, const QString &caption, const QString &folder, const QString &filter) {
        return QFileDialog::getOpenFileName(parent, caption, folder, filter);
    };
    setMinimumWidth(520);
    // The paths must be set before the rows are built, because cartridgeRow fills each field from
    // its path.
    if (config) {
        slotAPath = QString::fromStdString(config->lastMultiCartSlotA);
        slotBPath = QString::fromStdString(config->lastMultiCartSlotB);
    }
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    form->addRow(tr("Slot A:"), cartridgeRow(false));
    form->addRow(tr("Slot B:"), cartridgeRow(true));
    auto *firmwareRow = new QHBoxLayout;
    firmwareField = new QLineEdit(this);
    firmwareField->setReadOnly(true);
    firmwareRow->addWidget(firmwareField, 1);
    firmwareStatus = new QLabel(this);
    firmwareRow->addWidget(firmwareStatus);
    form->addRow(tr("BIOS:"), firmwareRow);
    layout->addLayout(form);

    auto *swapRow = new QHBoxLayout;
    auto *swap = new QPushButton(tr("Swap A and B"), this);
    connect(swap, &QPushButton::clicked, this, &MultiCartDialog::swapAB);
    swapRow->addWidget(swap);
    swapRow->addStretch();
    layout->addLayout(swapRow);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // A multicart game needs its base cartridge: without one OK says so
    // and the dialog stays.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // Only slot A is required; slot B may stay empty.
        if (!slotAPath.isEmpty()) {
            accept();
            return;
        }
        QMessageBox::warning(this, windowTitle(),
                             tr("Choose the Slot A cartridge (the base cartridge) with its Browse… button."));
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Runs only on acceptance, so Cancel leaves the stored slots as they were.
    connect(this, &QDialog::accepted, this, &MultiCartDialog::store);

    // The firmware location is worked out here once, from the slot A path as it stands when the
    // dialog opens.
    if (config)
        showFirmware();
}

void MultiCartDialog::browse(bool slotB)
{
    // Starts in the folder of the last cartridge chosen; with no configuration the folder is empty
    // and left to the file dialog.
    QString folder = config ? QString::fromStdString(config->lastMultiCartFolder) : QString();
    QString caption = slotB ? tr("Choose Slot B cartridge") : tr("Choose Slot A cartridge");
    QString path = chooseFile(this, caption, folder, romFileDialogFilter());
    // A cancelled chooser returns an empty path, which leaves the slot as it was.
    if (path.isEmpty())
        return;
    (slotB ? slotBField : slotAField)->setText(path);
    (slotB ? slotBPath : slotAPath) = path;
    // Remembers the chosen file's folder, for example a file at /roms/st/a.sfc stores /roms/st.
    if (config)
        config->lastMultiCartFolder = QFileInfo(path).absolutePath().toStdString();
}

QWidget *MultiCartDialog::cartridgeRow(bool slotB)
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *field = new QLineEdit(slotB ? slotBPath : slotAPath, row);
    field->setReadOnly(true);
    field->setPlaceholderText(tr("No file selected"));
    layout->addWidget(field, 1);
    (slotB ? slotBField : slotAField) = field;
    auto *browseButton = new QPushButton(tr("Browse…"), row);
    // slotB is captured by value, so each row's buttons act on their own slot.
    connect(browseButton, &QPushButton::clicked, this, [this, slotB] { browse(slotB); });
    layout->addWidget(browseButton);
    auto *clearButton = new QPushButton(tr("Clear"), row);
    connect(clearButton, &QPushButton::clicked, this, [this, slotB] { clear(slotB); });
    layout->addWidget(clearButton);
    return row;
}

void MultiCartDialog::clear(bool slotB)
{
    (slotB ? slotBField : slotAField)->clear();
    (slotB ? slotBPath : slotAPath).clear();
}

void MultiCartDialog::swapAB()
{
    // The paths are swapped and both fields rewritten from them; with A set and B empty, A becomes
    // empty, and OK would then warn.
    std::swap(slotAPath, slotBPath);
    slotAField->setText(slotAPath);
    slotBField->setText(slotBPath);
}

void MultiCartDialog::showFirmware()
{
    QString folder;
    // ConfigDirectory looks in the bios folder under the configuration directory, ROMDirectory in
    // the folder of the slot A file, and any other setting in the configured firmware folder.
    switch (config->biosLocation) {
    case EmuConfig::ConfigDirectory: folder = QString::fromStdString(EmuConfig::configDirectory()) + "/bios"; break;
    case EmuConfig::ROMDirectory:
        if (!slotAField->text().isEmpty())
            folder = QFileInfo(slotAField->text()).absolutePath();
        break;
    default: folder = QString::fromStdString(config->biosFolder); break;
    }
    // No folder (no slot A file to take it from) is the working folder.
    const QString path = folder.isEmpty() ? QString("STBIOS.bin") : QDir(folder).filePath("STBIOS.bin");
    firmwareField->setText(QDir::toNativeSeparators(path));
    // With no folder this checks the bare file name against the working folder.
    if (QFileInfo::exists(path)) {
        firmwareStatus->setText(tr("Found"));
        // An empty style sheet puts the label back to its default colour.
        firmwareStatus->setStyleSheet(QString());
    } else {
        firmwareStatus->setText(tr("Not found"));
        firmwareStatus->setStyleSheet("color: #d06060;");
    }
}

void MultiCartDialog::store()
{
    if (!config)
        return;
    // Writes the fields' text, which matches the paths since every change updates both.
    config->lastMultiCartSlotA = slotAField->text().toStdString();
    config->lastMultiCartSlotB = slotBField->text().toStdString();
}
