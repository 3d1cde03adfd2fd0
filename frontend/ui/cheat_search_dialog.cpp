/*
 * Turns the search settings into calls on the application's cheat search and shows what comes
 * back. The dialog owns the result vector; ResultModel reads it through a pointer and formats
 * cells on request, and showResults replaces the vector, resets the model and clears the
 * selection. Reset asks the application to start over and lists its answer, Search narrows by the
 * chosen comparison, and Add Cheat builds a code from the selected work RAM row with
 * CheatSearchCode and hands it to the application. The free functions parse the entered value and
 * format addresses and codes.
 */
#include "cheat_search_dialog.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <array>

#include "app/emu_application.h"
#include "cheats_dialog.h"
#include "host/cheats.h"

namespace {
// A view of the dialog's list: cell texts are made when asked for, so that
// the whole memory (about 200,000 rows) costs no more than the list.
class ResultModel : public QAbstractTableModel {
public:
    // Holds a pointer to the dialog's vector, not a copy; after the vector is replaced, reload
    // must run before the view reads again.
    ResultModel(const std::vector<CheatSearchResult> *list, QObject *parent) : QAbstractTableModel(parent), list(list)
    {
    }
    int rowCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(list->size());
    }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Rows past the vector's end are answered with nothing rather than read.
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount({}))
            return {};
        const CheatSearchResult &r = (*list)[static_cast<size_t>(index.row())];
        switch (index.column()) {
        case 0: return CheatSearchAddressText(r.address);
        case 1: return QString::number(r.value);
        case 2: return QString::number(r.previous);
        default: return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const std::array<QString, 3> headers = {QObject::tr("Address"), QObject::tr("Curr. Value"),
                                                       QObject::tr("Prev. Value")};
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 2)
            return {};
        return headers[static_cast<size_t>(section)];
    }
    void reload()
    {
        // An empty reset: the data is all in the vector, so the view only has to reread row counts
        // and cells.
        beginResetModel();
        endResetModel();
    }

private:
    const std::vector<CheatSearchResult> *list;
};
}  // namespace

QString CheatSearchAddressText(uint32_t address)
{
    // The register window starts right after the work RAM and save RAM windows above the shown
    // base; an address inside it is shown as kCheatSearchRegisterOffset plus its distance from
    // that start, four uppercase hex digits after a dollar sign.
    const uint32_t registers = kCheatSearchShownBase + kCheatSearchRAMBytes + kCheatSearchSRAMBytes;
    if (address >= registers && address < registers + kCheatSearchRegisterBytes)
        return QString("$%1").arg(kCheatSearchRegisterOffset + address - registers, 4, 16, QChar('0')).toUpper();
    // Everything else as six uppercase hex digits: 0x7e0010 gives 7E0010.
    return QString("%1").arg(address, 6, 16, QChar('0')).toUpper();
}

bool ParseCheatSearchValue(const QString &text, int dataType, uint32_t &value)
{
    value = 0;
    QString trimmed = text.trimmed();
    bool negative = false;
    // A minus means something only to a signed search; elsewhere it is not
    // part of a number.
    if (dataType == 1 && trimmed.startsWith('-')) {
        negative = true;
        trimmed.remove(0, 1);
    } else if (trimmed.startsWith('+')) {
        trimmed.remove(0, 1);
    }
    // toULongLong would take a second sign or inner blanks.
    if (trimmed.isEmpty() || trimmed.front() == '+' || trimmed.front() == '-' || trimmed.front().isSpace())
        return false;
    bool ok = false;
    const qulonglong number = trimmed.toULongLong(&ok, dataType == 2 ? 16 : 10);
    if (!ok)
        return false;
    if (negative) {
        // Minus numbers wrap to 32 bits: -1 gives 0xFFFFFFFF, -2147483648 gives 0x80000000 and
        // anything further below is refused; -0 gives 0.
        if (number > 0x80000000ull)
            return false;
        value = static_cast<uint32_t>(0x100000000ull - number);
        return true;
    }
    // Without a sign the limit is 4294967295; 4294967296 is refused.
    if (number > 0xFFFFFFFFull)
        return false;
    value = static_cast<uint32_t>(number);
    return true;
}

std::string CheatSearchCode(uint32_t address, uint32_t value, int bytes)
{
    QStringList codes;
    // At most 4 bytes, one address each, low byte first, digits in lowercase: address 0x7e0020,
    // value 0xABCDEF and 3 bytes give 7e0020=ef+7e0021=cd+7e0022=ab; a count of 0 gives an empty
    // string.
    for (int i = 0; i < bytes && i < 4; i++)
        codes << QString("%1=%2")
                     .arg(address + static_cast<uint32_t>(i), 6, 16, QChar('0'))
                     .arg((value >> (8 * i)) & 0xFF, 2, 16, QChar('0'));
    return codes.join('+').toStdString();
}

CheatSearchDialog::CheatSearchDialog(QWidget *parent, EmuApplication *app) : QDialog(parent), app(app)
{
    setWindowTitle(tr("Cheat Search"));
    resize(620, 510);
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    resultView = new QTableView(this);
    // The model reads resultList in place.
    model = new ResultModel(&resultList, this);
    resultView->setModel(model);
    resultView->setSelectionMode(QAbstractItemView::SingleSelection);
    resultView->setSelectionBehavior(QAbstractItemView::SelectRows);
    resultView->horizontalHeader()->setStretchLastSection(true);
    // Over the cells' text, not centred over a stretched column.
    resultView->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    resultView->verticalHeader()->hide();
    top->addWidget(resultView, 1);
    auto *buttons = new QVBoxLayout;
    auto *searchButton = new QPushButton(tr("Search"), this);
    addButton = new QPushButton(tr("Add Cheat"), this);
    addButton->setEnabled(false);
    auto *resetButton = new QPushButton(tr("Reset"), this);
    buttons->addWidget(searchButton);
    buttons->addWidget(addButton);
    buttons->addWidget(resetButton);
    buttons->addStretch();
    top->addLayout(buttons);
    layout->addLayout(top);

    auto *form = new QFormLayout;
    comparison = new QComboBox(this);
    comparison->addItems({tr("< (Less Than)"), tr("> (Greater Than)"), tr("<= (Less Than or Equal to)"),
                          tr(">= (Greater Than or Equal to)"), tr("= (Equal To)"), tr("!= (Not Equal To)")});
    compareTo = new QComboBox(this);
    compareTo->addItems({tr("Previous Value"), tr("Entered Value"), tr("Entered Address")});
    dataSize = new QComboBox(this);
    dataSize->addItems({tr("1 byte"), tr("2 bytes"), tr("3 bytes"), tr("4 bytes")});
    dataType = new QComboBox(this);
    dataType->addItems({tr("Unsigned (>= 0)"), tr("Signed (+/-)"), tr("Hexadecimal")});
    value = new QLineEdit(this);
    // Off while Compare To is Previous Value, the first entry; the lambda below keeps it so.
    value->setEnabled(false);
    form->addRow(tr("Comparison Type:"), comparison);
    form->addRow(tr("Compare To:"), compareTo);
    form->addRow(tr("Data Size:"), dataSize);
    form->addRow(tr("Data Type:"), dataType);
    form->addRow(tr("Enter a Value:"), value);
    layout->addLayout(form);

    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(box);

    connect(searchButton, &QPushButton::clicked, this, &CheatSearchDialog::search);
    connect(addButton, &QPushButton::clicked, this, &CheatSearchDialog::addCheat);
    connect(resetButton, &QPushButton::clicked, this, &CheatSearchDialog::reset);
    connect(compareTo, &QComboBox::currentIndexChanged, this, [this](int index) { value->setEnabled(index != 0); });
    // The button follows the current row; both signals are watched because the current index and
    // the selection can change apart.
    connect(resultView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &CheatSearchDialog::updateAddButton);
    connect(resultView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CheatSearchDialog::updateAddButton);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The dialog opens with a fresh search, so app must already be usable here.
    reset();
}

CheatSearchDialog::~CheatSearchDialog() = default;

uint32_t CheatSearchDialog::enteredValue(bool &valid) const
{
    uint32_t result = 0;
    // The Data Type index is the parser's type: 0 unsigned, 1 signed, 2 hexadecimal.
    valid = ParseCheatSearchValue(value->text(), dataType->currentIndex(), result);
    return result;
}

void CheatSearchDialog::gameChanged()
{
    // The old game's rows are dropped now; the new search waits for showEvent through resetOnShow.
    showResults({});
    resetOnShow = true;
    QDialog::reject();
}

void CheatSearchDialog::showEvent(QShowEvent *event)
{
    if (resetOnShow) {
        resetOnShow = false;
        // Reset before the base class shows the window, so it opens with the new game's list.
        reset();
    }
    QDialog::showEvent(event);
}

void CheatSearchDialog::updateAddButton()
{
    // Save RAM and register rows have no address a cheat could patch.
    const QModelIndex current = resultView->currentIndex();
    // Only a row inside the vector and below kCheatSearchPatchableEnd turns the button on.
    const bool patchable = current.isValid() && static_cast<size_t>(current.row()) < resultList.size() &&
                           resultList[static_cast<size_t>(current.row())].address < kCheatSearchPatchableEnd;
    addButton->setEnabled(patchable);
}

void CheatSearchDialog::showResults(std::vector<CheatSearchResult> list)
{
    resultList = std::move(list);
    // model is always the ResultModel made in the constructor.
    static_cast<ResultModel *>(model)->reload();
    // Current row and selection are cleared and the button turned off, so no row from the old list
    // stays chosen.
    resultView->setCurrentIndex({});
    resultView->clearSelection();
    addButton->setEnabled(false);
}

void CheatSearchDialog::search()
{
    uint32_t number = 0;
    // Only a comparison against an entered value or address reads the field; against previous
    // values number stays 0.
    if (compareTo->currentIndex() != 0) {
        bool valid = false;
        number = enteredValue(valid);
        if (!valid) {
            QMessageBox::information(this, tr("Cheat Search"), tr("Enter a valid value."), QMessageBox::Ok);
            return;
        }
    }
    // The signed flag is true only for Data Type 1.
    showResults(app->searchCheats(comparison->currentIndex(), dataSize->currentIndex(), compareTo->currentIndex(),
                                  number, dataType->currentIndex() == 1));
}

void CheatSearchDialog::reset()
{
    app->resetCheatSearch();
    // The comparison index passed is -1 and compareTo 0; the list returned fills the table.
    showResults(app->searchCheats(-1, dataSize->currentIndex(), 0, 0, false));
}

void CheatSearchDialog::addCheat()
{
    const QModelIndex current = resultView->currentIndex();
    if (!current.isValid() || static_cast<size_t>(current.row()) >= resultList.size())
        return;
    // Copied, not referenced: QInputDialog::getText runs its own event loop, during which
    // resultList can be replaced.
    const CheatSearchResult chosen = resultList[static_cast<size_t>(current.row())];
    if (chosen.address >= kCheatSearchPatchableEnd)
        return;
    bool ok = false;
    const QString description =
        QInputDialog::getText(this, tr("Cheat Details"), tr("Description:"), QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return;
    // Data Size index 0 to 3 means 1 to 4 bytes, taken from the row's current value.
    const std::string code = CheatSearchCode(chosen.address, chosen.value, dataSize->currentIndex() + 1);
    // On success the user may still be told that the cheat file is kept unchanged.
    if (!app->addCheat(description.toStdString(), code))
        QMessageBox::information(this, tr("Cheat Details"), tr("Could not add this cheat."), QMessageBox::Ok);
    else
        WarnCheatsNotSaved(this, app);
}
