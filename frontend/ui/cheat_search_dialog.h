// The "Cheat Search" window: narrows the running game's memory down to the
// addresses whose values behave as asked, lists them with their current and
// previous values, and turns one of them into a cheat.
#pragma once
#include <QDialog>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "app/emu_core.h"

class EmuApplication;
class QAbstractTableModel;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

using CheatSearchResult = EmuCore::SearchCandidate;

// The value field as a 32-bit number: hexadecimal (data type 2) or decimal;
// blanks around it and a leading plus allowed, a leading minus only for the
// signed type (the number then wrapped to 32 bits). False when it is empty,
// not a number or out of range.
bool ParseCheatSearchValue(const QString &text, int dataType, uint32_t &value);
// The cheat code for `bytes` bytes of `value` from `address` on, the least
// significant byte at the lowest address: "7e0010=34+7e0011=12".
std::string CheatSearchCode(uint32_t address, uint32_t value, int bytes);
// The address column's text: work RAM and save RAM as the six digits the
// core reports, a register by its bus address ("$4218").
QString CheatSearchAddressText(uint32_t address);
// Rows below this address are work RAM; save RAM and the register window
// are shown above it at addresses no cheat can patch.
inline constexpr uint32_t kCheatSearchPatchableEnd = 0x800000;

class CheatSearchDialog : public QDialog {
    Q_OBJECT

public:
    CheatSearchDialog(QWidget *parent, EmuApplication *app);
    ~CheatSearchDialog() override;

    void search();
    void reset();
    void addCheat();
    uint32_t enteredValue(bool &valid) const;
    // Another game was loaded: the window closes, and the results of the
    // game before are dropped; the search starts over at the next show.
    void gameChanged();

    const std::vector<CheatSearchResult> &results() const { return resultList; }
    QTableView *table() const { return resultView; }
    QComboBox *comparisonBox() const { return comparison; }
    QComboBox *compareToBox() const { return compareTo; }
    QComboBox *dataSizeBox() const { return dataSize; }
    QComboBox *dataTypeBox() const { return dataType; }
    QLineEdit *valueField() const { return value; }
    QPushButton *addCheatButton() const { return addButton; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showResults(std::vector<CheatSearchResult> list);
    void updateAddButton();

    EmuApplication *app;
    std::vector<CheatSearchResult> resultList;
    QAbstractTableModel *model = nullptr;
    QTableView *resultView = nullptr;
    QComboBox *comparison = nullptr;
    QComboBox *compareTo = nullptr;
    QComboBox *dataSize = nullptr;
    QComboBox *dataType = nullptr;
    QLineEdit *value = nullptr;
    QPushButton *addButton = nullptr;
    bool resetOnShow = false;
};
