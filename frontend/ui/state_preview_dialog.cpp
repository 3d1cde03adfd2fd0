/*
 * A dialog showing ten state slots of one bank as buttons with thumbnails, above a chooser of ten
 * banks. A slot's number is the bank times ten plus its position, so bank 3, position 7 is slot
 * 37. refresh relabels the buttons, enables them and draws the thumbnails from the core. A click
 * saves and redraws in save mode, or loads and closes the dialog in load mode.
 */
#include "ui/state_preview_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdint>
#include <vector>

#include "app/emu_application.h"
#include "app/emu_core.h"

namespace {
const QSize kIconSize(128, 112);
}

StatePreviewDialog::StatePreviewDialog(QWidget *parent, EmuApplication *app, bool save)
    : QDialog(parent), application(app), saveMode(save)
{
    setWindowTitle(save ? tr("Save with Preview") : tr("Load with Preview"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->setSpacing(8);
    // Two rows of five: position 7 goes to row 1, column 2.
    for (int p = 0; p < 10; p++) {
        auto *button = new QToolButton(this);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(kIconSize);
        button->setMinimumSize(138, 144);
        connect(button, &QToolButton::clicked, this, [this, p] { clicked(p); });
        grid->addWidget(button, p / 5, p % 5);
        slotButtons[p] = button;
    }
    layout->addLayout(grid);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(tr("Bank:"), this));
    bankChooser = new QComboBox(this);
    for (int bank = 0; bank < 10; bank++)
        bankChooser->addItem(tr("Bank #%1").arg(bank));
    bottom->addWidget(bankChooser);
    bottom->addStretch();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);

    // Choosing another bank redraws all ten buttons.
    connect(bankChooser, &QComboBox::currentIndexChanged, this, &StatePreviewDialog::refresh);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    refresh();
}

void StatePreviewDialog::refresh()
{
    const int bank = bankChooser->currentIndex();
    for (int p = 0; p < 10; p++) {
        QToolButton *button = slotButtons[p];
        button->setText(tr("Slot #%1").arg(p));
        // The icon is cleared first, so a slot without a thumbnail shows none.
        button->setIcon(QIcon());
        // An empty slot has nothing to load.
        button->setEnabled(saveMode || application->core->isStateSlotUsed(bank * 10 + p));
        std::vector<uint16_t> pixels;
        int width = 0, height = 0;
        if (!application->core->readStateThumbnail(bank * 10 + p, pixels, width, height))
            continue;
        // The thumbnail is 16-bit RGB, 2 bytes a pixel, hence a row stride of width times 2; the
        // image only wraps the vector, so copy gives it its own data.
        QImage image(reinterpret_cast<const uchar *>(pixels.data()), width, height, width * 2, QImage::Format_RGB16);
        QImage scaled = image.copy().scaled(kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        button->setIcon(QIcon(QPixmap::fromImage(scaled)));
    }
}

void StatePreviewDialog::clicked(int position)
{
    const int slot = bankChooser->currentIndex() * 10 + position;
    // A save redraws the thumbnails and leaves the dialog open; a load that succeeds closes it.
    if (saveMode) {
        if (application->saveState(slot))
            refresh();
    } else if (application->loadState(slot)) {
        accept();
    }
}
