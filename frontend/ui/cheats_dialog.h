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
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// Where "cheats.bml" is looked for, in order, for the game running now.
QStringList CheatDatabaseFolders(EmuApplication *app);
// After cheats were added: when the game's cheat file is kept unread, a box
// says that they are not saved in it, and what would save them.
void WarnCheatsNotSaved(QWidget *parent, EmuApplication *app);

class CheatsDialog : public QDialog {
    Q_OBJECT

public:
    CheatsDialog(QWidget *parent, EmuApplication *app);

    void refreshTree();
    void addCheat();
    void updateSelectedCheat();
    void checkDatabase();
    void reject() override;
    // Another game was loaded: the window closes without putting back what
    // it had (the game before saved its cheats as they stood), and forgets
    // the text typed for that game.
    void gameChanged();

    QTreeWidget *tree() const { return treeWidget_cheats; }
    QLineEdit *codeField() const { return lineEdit_code; }
    QLineEdit *descriptionField() const { return lineEdit_description; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void itemChanged(QTreeWidgetItem *item, int column);
    void currentItemChanged(QTreeWidgetItem *current);
    void removeCheat();
    void removeAllCheats();
    void clearCheats();
    void invalidCheat(const std::string &problem);
    // The line that says why checked cheats do nothing while the global
    // switch is off.
    void updateSwitchNotice();

    EmuApplication *app;
    std::vector<EmuCore::CheatEntry> snapshot;
    bool snapshotEnabled = false;
    bool snapshotConfigured = false;  // the switch as the menu and the file have it
    QWidget *switchNotice = nullptr;
    QLabel *switchNoticeText = nullptr;
    QPushButton *switchOnButton = nullptr;
    QTreeWidget *treeWidget_cheats = nullptr;
    QLineEdit *lineEdit_code = nullptr;
    QLineEdit *lineEdit_description = nullptr;
};
