/*
 * Drives a table of input bindings backed by an array of rows of slots. setupTable makes a table
 * and array current, refreshCell and markDuplicates draw the slots, and clicking or activating a
 * cell arms a capture. While a capture is armed, setRedirectInput hands the host's input to
 * acceptBinding, which stores it, ends the capture and pushes the configuration through
 * host->updateBindings. The shared state is capturing with captureRow and captureColumn; every
 * path that ends a capture restores the armed cell's text and releases the redirect. Row buttons
 * clear a row or reset it from defaultBinding, and show and hide register and drop the host's
 * joypad-change callback.
 */
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <unordered_map>
#include <unordered_set>

#include "settings/binding_panels.h"
#include "settings/emu_themes.h"

// The icons and pictures live in a static library: name them so the link
// keeps them.
static void InitBindingResources() { Q_INIT_RESOURCE(bindings); }

namespace {
// A cell widget fills its whole cell, so the button sits in a margin-free holder layout that
// centres it at 22x22. setCellWidget hands the holder, and with it the button, to the table.
QPushButton *RowButton(QTableWidget *table, int row, int column, const QString &text, const char *name,
                       const QString &tip)
{
    auto *holder = new QWidget;
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *button = new QPushButton(text, holder);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setFixedSize(22, 22);
    button->setCursor(Qt::PointingHandCursor);
    layout->addWidget(button, 0, Qt::AlignCenter);
    table->setCellWidget(row, column, holder);
    return button;
}

// True only for a keyboard binding of exactly this Qt key; joystick and mouse bindings never
// match.
bool IsKey(const EmuBinding &binding, int key)
{
    return binding.type == EmuBinding::Keyboard && int(binding.key) == key;
}
}  // namespace

BindingPanel::BindingPanel(EmuConfig *config, SettingsHost *host) : config(config), host(host)
{
    InitBindingResources();
}

BindingPanel::~BindingPanel()
{
    // qApp is checked because the panel may be destroyed after the application object; removing a
    // filter that was never installed does nothing.
    if (qApp)
        qApp->removeEventFilter(this);
    // A capture or callback left behind would call a panel that is gone.
    if (capturing)
        setRedirectInput(false);
    // Only a visible panel still has its callback registered, because hideEvent drops it
    // otherwise.
    if (host->setJoypadsChangedCallback && isVisible())
        host->setJoypadsChangedCallback(nullptr);
}

void BindingPanel::loadIcons()
{
    QString prefix = iconPrefix();
    keyboardIcon = QIcon(prefix + "key.svg");
    joypadIcon = QIcon(prefix + "joypad.svg");
    mouseIcon = QIcon(prefix + "mouse.svg");
}

// May be called once for each of several tables. Each call connects that table's signals, leaves
// the last table current and leaves no capture armed.
void BindingPanel::setupTable(QTableWidget *newTable, EmuConfig::Slots *array, int perRow, int rows)
{
    loadIcons();
    table = newTable;
    bindings = array;
    bindingsPerRow = perRow;
    bindingRows = rows;
    // Only the current table is on screen; a signal of another one would
    // arm a slot of the wrong array.
    auto arm = [this, newTable](int r, int c) {
        if (table == newTable)
            beginCapture(r, c);
    };
    connect(table, &QTableWidget::cellActivated, this, arm);
    connect(table, &QTableWidget::cellPressed, this, arm);

    // The Reset column exists only when defaultBinding is set. With perRow 4 it is column 4, Clear
    // is column 5 and the table has six columns; without defaultBinding, Clear is column 4 and the
    // table has five.
    const int resetColumn = defaultBinding ? perRow : -1;
    const int clearColumn = perRow + (defaultBinding ? 1 : 0);
    table->setColumnCount(clearColumn + 1);
    if (resetColumn >= 0)
        table->setHorizontalHeaderItem(resetColumn, new QTableWidgetItem(QObject::tr("Reset")));
    table->setHorizontalHeaderItem(clearColumn, new QTableWidgetItem(QObject::tr("Clear")));

    table->setIconSize(QSize(16, 16));
    table->verticalHeader()->setFixedWidth(180);
    table->verticalHeader()->setDefaultSectionSize(28);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->horizontalHeader()->setFixedHeight(24);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    for (int column = 0; column < perRow; column++)
        table->setColumnWidth(column, 110);
    for (int column = perRow; column <= clearColumn; column++)
        table->setColumnWidth(column, 60);

    // Buttons go only on rows the table has, up to rows. Each lambda keeps its row number and acts
    // on whichever array is current when clicked.
    for (int row = 0; row < table->rowCount() && row < rows; row++) {
        if (resetColumn >= 0) {
            QPushButton *reset = RowButton(table, row, resetColumn, QString(QChar(0x21BA)), "resetBindingButton",
                                           QObject::tr("Reset this shortcut to its default binding"));
            connect(reset, &QPushButton::clicked, this, [this, row] { resetRow(row); });
        }
        QPushButton *clear = RowButton(table, row, clearColumn, QString(QChar(0x2212)), "clearBindingButton",
                                       QObject::tr("Clear this binding"));
        connect(clear, &QPushButton::clicked, this, [this, row] { clearRow(row); });
    }

    for (int row = 0; row < rows; row++)
        for (int column = 0; column < perRow; column++)
            refreshCell(row, column);
    markDuplicates();
    captureRow = captureColumn = -1;
    capturing = false;
}

void BindingPanel::refreshCell(int row, int column)
{
    // Rows the table does not show have no cells.
    if (row >= table->rowCount() || column >= bindingsPerRow)
        return;
    // Items are made on demand, so a cell that was never drawn still gets one.
    QTableWidgetItem *item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        table->setItem(row, column, item);
    }
    const EmuBinding &binding = slot(row, column);
    item->setText(QString::fromStdString(binding.toString(false)));
    switch (binding.type) {
    case EmuBinding::Keyboard: item->setIcon(keyboardIcon); break;
    case EmuBinding::Joystick: item->setIcon(joypadIcon); break;
    case EmuBinding::Mouse: item->setIcon(mouseIcon); break;
    default: item->setIcon(QIcon()); break;
    }
}

void BindingPanel::refreshAll()
{
    for (int column = 0; column < bindingsPerRow; column++)
        for (int row = 0; row < bindingRows; row++)
            refreshCell(row, column);
    markDuplicates();
}

void BindingPanel::markDuplicates()
{
    // Counts each bound input by hash across the current array, leaving out unbound slots so empty
    // cells never count as duplicates. Example: one key in slots (0,0) and (3,1) gives a count of
    // 2, and both cells are coloured.
    std::unordered_map<uint32_t, int> count;
    for (int row = 0; row < bindingRows; row++)
        for (int column = 0; column < bindingsPerRow; column++)
            if (slot(row, column).type != EmuBinding::None)
                count[slot(row, column).hash()]++;
    std::unordered_set<uint32_t> elsewhere;
    // Collects the hash of every bound slot on the other page; one match there is enough to colour
    // a cell.
    for (const auto &[array, rows] : otherPageArrays)
        for (int row = 0; row < rows; row++)
            for (const EmuBinding &binding : array[row])
                if (binding.type != EmuBinding::None)
                    elsewhere.insert(binding.hash());
    for (int row = 0; row < bindingRows && row < table->rowCount(); row++)
        for (int column = 0; column < bindingsPerRow; column++) {
            QTableWidgetItem *item = table->item(row, column);
            if (!item)
                continue;
            const EmuBinding &binding = slot(row, column);
            if (binding.type != EmuBinding::None && (count[binding.hash()] >= 2 || elsewhere.count(binding.hash()))) {
                item->setBackground(QBrush(QColor(kDuplicateColour)));
                item->setForeground(QBrush(Qt::black));
            } else {
                // Clearing the roles, rather than setting a colour, lets the table's style draw
                // the cell as usual again.
                item->setData(Qt::BackgroundRole, QVariant());
                item->setData(Qt::ForegroundRole, QVariant());
            }
        }
}

void BindingPanel::refreshIcons()
{
    loadIcons();
    if (table)
        refreshAll();
}

void BindingPanel::beginCapture(int row, int column)
{
    if (column >= bindingsPerRow || row >= bindingRows)
        return;
    // Re-arming while a capture is armed gives the old cell back its binding text instead of
    // leaving it showing dots.
    if (capturing)
        refreshCell(captureRow, captureColumn);
    captureRow = row;
    captureColumn = column;
    QTableWidgetItem *item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        table->setItem(row, column, item);
    }
    item->setText("...");
    // From here until the capture ends, input goes to acceptBinding.
    setRedirectInput(true);
    capturing = true;
    returnSkipped = false;
}

void BindingPanel::acceptBinding(const EmuBinding &binding)
{
    // Input that arrives after the capture has ended is dropped.
    if (!capturing)
        return;
    EmuBinding &armed = slot(captureRow, captureColumn);
    armed = binding;
    // Escape empties the slot instead of binding Escape.
    if (IsKey(binding, Qt::Key_Escape))
        armed = EmuBinding();
    // The first Return after arming does not end the capture and the cell keeps its dots; a second
    // Return, or any other input, finishes it.
    if (IsKey(binding, Qt::Key_Return) && !returnSkipped) {
        returnSkipped = true;
        return;
    }
    // Redraws the cell, releases the redirect, clears the flag, then recolours and pushes, so the
    // host receives the finished array.
    refreshCell(captureRow, captureColumn);
    setRedirectInput(false);
    capturing = false;
    markDuplicates();
    pushBindings();
}

void BindingPanel::setRedirectInput(bool on)
{
    // Without a host redirect, arming changes only the cell text.
    if (!host->redirectInput)
        return;
    if (on)
        host->redirectInput([this](const EmuBinding &binding) { acceptBinding(binding); }, allowKeyCombinations);
    else
        host->redirectInput(nullptr, false);
}

void BindingPanel::endCapture()
{
    // Unlike beginCapture, this releases the redirect even when nothing was armed.
    if (capturing)
        refreshCell(captureRow, captureColumn);
    capturing = false;
    setRedirectInput(false);
}

void BindingPanel::emptyRow(int row)
{
    if (capturing && row == captureRow) {
        capturing = false;
        setRedirectInput(false);
    }
    // Neither recolours nor pushes; clearRow and resetRow do both after calling it.
    for (int column = 0; column < bindingsPerRow; column++) {
        slot(row, column) = EmuBinding();
        refreshCell(row, column);
    }
}

void BindingPanel::clearRow(int row)
{
    emptyRow(row);
    markDuplicates();
    pushBindings();
}

void BindingPanel::resetRow(int row)
{
    if (!defaultBinding)
        return;
    emptyRow(row);
    // An empty default leaves the row empty. Otherwise only column 0 gets the parsed default, and
    // the other slots stay cleared.
    std::string text = defaultBinding(row).toStdString();
    if (!text.empty()) {
        slot(row, 0) = EmuBinding::fromConfigString(text);
        refreshCell(row, 0);
    }
    markDuplicates();
    pushBindings();
}

void BindingPanel::setJoypadsChangedCallback(std::function<void()> callback)
{
    joypadsChangedCallback = std::move(callback);
}

void BindingPanel::showEvent(QShowEvent *event)
{
    // The lambda reads joypadsChangedCallback when it runs, so a callback set after showing still
    // takes effect.
    if (host->setJoypadsChangedCallback)
        host->setJoypadsChangedCallback([this] {
            if (joypadsChangedCallback)
                joypadsChangedCallback();
        });
    QWidget::showEvent(event);
}

void BindingPanel::hideEvent(QHideEvent *event)
{
    // Hiding ends any armed capture, so input stops going to a page that is not shown.
    endCapture();
    if (host->setJoypadsChangedCallback)
        host->setJoypadsChangedCallback(nullptr);
    QWidget::hideEvent(event);
}

void BindingPanel::pushBindings()
{
    // Without a host hook, edits stay in the configuration only.
    if (host->updateBindings)
        host->updateBindings();
}
