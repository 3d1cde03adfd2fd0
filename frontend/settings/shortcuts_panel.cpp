/*
 * Builds the shortcuts page: a table of 56 labelled rows by four binding slots over
 * config->shortcutBindings, with a Reset to Default menu and a Clear All button. The constructor
 * lays out the widgets, registers the controller, mouse and Super Scope binding arrays with
 * BindingPanel, sets the default-binding lookup, and only then calls setupTable and refreshAll.
 * The reset and clear actions write config->shortcutBindings directly, then call refreshAll and
 * pushBindings in that order. showEvent redraws the table from config each time the page appears.
 */
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "settings/binding_panels.h"

namespace {
// The rows the table shows; the shortcuts after them (speed, frame skip,
// mute, frame advance, cheats) keep their bindings and defaults without a
// row of their own.
constexpr int kShortcutRows = 56;

// Looks text up in the ShortcutsPanel translation context, so every string in this file is
// translated under that one context.
QString Tr(const char *text) { return QCoreApplication::translate("ShortcutsPanel", text); }

// Labels are matched to table rows by position only, so their order must follow the order of the
// shortcut bindings; the count is 15 + 10 + 10 + 3 + 4 + 2 + 8 + 4 = 56, equal to kShortcutRows.
QStringList RowLabels()
{
    QStringList labels = {Tr("Open ROM"),
                          Tr("Enable Fast-Forward"),
                          Tr("Toggle Fast-Forward"),
                          Tr("Pause/Continue"),
                          Tr("Reset"),
                          Tr("Power Cycle Console"),
                          Tr("Quit"),
                          Tr("Toggle Fullscreen"),
                          Tr("Save Screenshot"),
                          Tr("Save SPC"),
                          Tr("Save State to Current Slot"),
                          Tr("Load State from Current Slot"),
                          Tr("Undo State"),
                          Tr("Increase Current Save Slot"),
                          Tr("Decrease Current Save Slot")};
    // Slots are numbered from 0, giving Quick Save Slot 0 through Quick Save Slot 9.
    for (int i = 0; i < 10; i++)
        labels << Tr("Quick Save Slot %1").arg(i);
    for (int i = 0; i < 10; i++)
        labels << Tr("Quick Load Slot %1").arg(i);
    labels << Tr("Rewind") << Tr("Grab Mouse") << Tr("Swap Controllers 1 and 2");
    for (int i = 0; i < 4; i++)
        labels << Tr("Toggle BG Layer %1").arg(i);
    labels << Tr("Toggle Sprites") << Tr("Change Backdrop Color");
    // Sound channels are labelled from 1 to 8, unlike the zero-based save slots and BG layers.
    for (int i = 1; i <= 8; i++)
        labels << Tr("Toggle Sound Channel %1").arg(i);
    labels << Tr("Toggle All Sound Channels") << Tr("Start Recording") << Tr("Stop Recording") << Tr("Seek to Frame");
    return labels;
}
}  // namespace

ShortcutsPanel::ShortcutsPanel(EmuConfig *config, SettingsHost *host) : BindingPanel(config, host)
{
    setObjectName("ShortcutsPanel");
    setWindowTitle(Tr("Form"));
    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName("verticalLayout");
    auto *horizontalLayout = new QHBoxLayout;
    toolButton_reset_to_default = new QToolButton(this);
    toolButton_reset_to_default->setObjectName("toolButton_reset_to_default");
    toolButton_reset_to_default->setText(Tr("Reset to Default"));
    auto *pushButton_clear_all = new QPushButton(Tr("Clear All"), this);
    pushButton_clear_all->setObjectName("pushButton_clear_all");
    horizontalLayout->addWidget(toolButton_reset_to_default);
    horizontalLayout->addWidget(pushButton_clear_all);
    horizontalLayout->addStretch();
    verticalLayout->addLayout(horizontalLayout);

    const QStringList labels = RowLabels();
    // Four columns, one per binding slot; setHorizontalHeaderItem takes ownership of each new
    // header item.
    tableWidget_shortcuts = new QTableWidget(kShortcutRows, 4, this);
    tableWidget_shortcuts->setObjectName("tableWidget_shortcuts");
    for (int column = 0; column < 4; column++)
        tableWidget_shortcuts->setHorizontalHeaderItem(column, new QTableWidgetItem(Tr("Binding #%1").arg(column + 1)));
    tableWidget_shortcuts->setVerticalHeaderLabels(labels);
    tableWidget_shortcuts->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // NoEditTriggers keeps cells from opening a text editor, so bindings are changed only through
    // the key capture the help text describes.
    tableWidget_shortcuts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidget_shortcuts->setSelectionMode(QAbstractItemView::SingleSelection);
    tableWidget_shortcuts->setWhatsThis(
        Tr("<html><head/><body><p>This box lists application shortcuts. There are 4 slots, so you can assign 4 "
           "different keys or buttons to one function.</p><p>To set a binding, click a box or highlight it with the "
           "keyboard and press Enter/Return. The box will show three dots &quot;...&quot;. Press the desired key or "
           "gamepad button to assign it to that box. The Escape key will clear the box.</p></body></html>"));
    verticalLayout->addWidget(tableWidget_shortcuts);

    // Each controller contributes kControllerButtons entries, while the mouse and Super Scope
    // contribute their arrays' full sizes.
    for (const auto &controller : config->controllerBindings)
        otherPageArrays.emplace_back(controller.data(), EmuConfig::kControllerButtons);
    otherPageArrays.emplace_back(config->mouseBindings.data(), int(config->mouseBindings.size()));
    otherPageArrays.emplace_back(config->superscopeBindings.data(), int(config->superscopeBindings.size()));
    allowKeyCombinations = true;
    // The row is used directly as an index into defaultShortcutKeys, so it must be below that
    // table's length.
    defaultBinding = [](int row) { return QString(EmuConfig::defaultShortcutKeys()[row]); };
    setupTable(tableWidget_shortcuts, config->shortcutBindings.data(), 4, kShortcutCount);

    // InstantPopup makes a click anywhere on the button open the slot menu at once.
    toolButton_reset_to_default->setPopupMode(QToolButton::InstantPopup);
    for (int set = 0; set < 4; set++)
        resetMenu.addAction(QWidget::tr("Slot %1").arg(set), this, [this, set] { resetSlotToDefaults(set); });
    toolButton_reset_to_default->setMenu(&resetMenu);
    connect(pushButton_clear_all, &QPushButton::clicked, this, &ShortcutsPanel::clearAll);
    refreshAll();
}

ShortcutsPanel::~ShortcutsPanel() = default;

// Out-of-range slot numbers do nothing. A row whose default string is empty keeps its current
// binding in that slot, so a reset never clears a binding; the loop runs over kShortcutCount,
// which includes shortcuts without a table row.
void ShortcutsPanel::resetSlotToDefaults(int set)
{
    if (set < 0 || set >= EmuConfig::kSlots)
        return;
    for (int row = 0; row < kShortcutCount; row++) {
        std::string text = EmuConfig::defaultShortcutKeys()[row];
        if (!text.empty())
            slot(row, set) = EmuBinding::fromConfigString(text);
    }
    refreshAll();
    // The shortcuts act as the page shows them.
    pushBindings();
}

// Unlike a reset, this clears every slot of every shortcut, including those without a table row,
// by filling each row with a default-constructed EmuBinding.
void ShortcutsPanel::clearAll()
{
    for (auto &row : config->shortcutBindings)
        row.fill(EmuBinding());
    refreshAll();
    pushBindings();
}

// Redraws from config each time the page is shown, so bindings changed while it was hidden appear.
void ShortcutsPanel::showEvent(QShowEvent *event)
{
    BindingPanel::showEvent(event);
    refreshAll();
}
