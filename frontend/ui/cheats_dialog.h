// The "Cheat Entry and Editor" window: the running game's cheats, each with
// its switch, added from typed codes, changed, removed or imported from a
// cheat database. Every change reaches the core at once; Cancel puts back
// what the core had when the window was shown.
#pragma once
#include <QDialog>
#include <QStringList>
#include <string>
#include <vector>

#include "app/emu_core.h"

class EmuApplication;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// Where "cheats.bml" is looked for, in order.
QStringList CheatDatabaseFolders(EmuApplication *app);

class CheatsDialog : public QDialog {
    Q_OBJECT

public:
    CheatsDialog(QWidget *parent, EmuApplication *app);

    void refreshTree();
    void addCheat();
    void updateSelectedCheat();
    void checkDatabase();
    void reject() override;

    QTreeWidget *tree() const { return treeWidget_cheats; }
    QLineEdit *codeField() const { return lineEdit_code; }
    QLineEdit *descriptionField() const { return lineEdit_description; }
    // The folders Check Database tries; the usual ones unless a test says.
    QStringList databaseFolders;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void itemChanged(QTreeWidgetItem *item, int column);
    void currentItemChanged(QTreeWidgetItem *current);
    void removeCheat();
    void removeAllCheats();
    void clearCheats();
    void invalidCheat();

    EmuApplication *app;
    std::vector<EmuCore::CheatEntry> snapshot;
    bool snapshotEnabled = false;
    QTreeWidget *treeWidget_cheats = nullptr;
    QLineEdit *lineEdit_code = nullptr;
    QLineEdit *lineEdit_description = nullptr;
};
