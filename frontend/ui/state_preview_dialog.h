// Saving into or loading from a save-state slot by its picture: the ten
// slots of one bank at a time, each shown with the thumbnail its state file
// holds. A save keeps the dialog open with the new picture; a load ends it.
#pragma once
#include <QDialog>
#include <array>

class EmuApplication;
class QComboBox;
class QToolButton;

class StatePreviewDialog : public QDialog {
    Q_OBJECT

public:
    StatePreviewDialog(QWidget *parent, EmuApplication *app, bool save);

    // Texts and thumbnails of the ten buttons for the bank shown.
    void refresh();

    QComboBox *bankChooser = nullptr;
    std::array<QToolButton *, 10> slotButtons{};

private:
    void clicked(int position);

    EmuApplication *application;
    bool saveMode;
};
