/*
 * Builds the settings dialog. A list of eight page names on the left drives a stack of eight
 * panels, and each panel is created with the live configuration and a pointer to the window's own
 * `host`. A list row and a stack page share one index, so kPages and the `pages` array must keep
 * the same order. showPage takes a copy of the configuration before opening. OK keeps the edits
 * and asks the host to save, while reject copies the saved copy back and replays the host calls
 * needed to undo the edits. Each SettingBinder under the window when construction ends reports its
 * stored changes to the host.
 */
#include "emu_settings_window.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWhatsThis>

#include "app/emu_config_schema.h"
#include "app/emu_core.h"
#include "settings/binding_panels.h"
#include "settings/emu_themes.h"

namespace {
// One row of the page list. The name is marked for extraction with QT_TRANSLATE_NOOP and
// translated later with tr(). The icon file name is appended to the theme's icon prefix by
// refreshIcons.
struct Page {
    const char *text;
    const char *icon;
};
// Row i of the list shows page i of the stack, so this order must match the `pages` array in the
// constructor. It has eight entries, matching the constructor's loop bound.
const Page kPages[] = {
    {QT_TRANSLATE_NOOP("EmuSettingsWindow", "General"), "settings.svg"},
    {QT_TRANSLATE_NOOP("EmuSettingsWindow", "Display"), "display.svg"},
    {QT_TRANSLATE_NOOP("EmuSettingsWindow", "Sound"), "sound.svg"},
    {QT_TRANSLATE_NOOP("EmuSettingsWindow", "Emulation"), "emulation.svg"},
    {QT_TRANSLATE_NOOP("EmuSettingsWindow", "Controllers"), "joypad.svg"},
    {QT_TRANSLATE_NOOP("EmuSettingsWindow", "Shortcuts"), "keyboard.svg"},
    {QT_TRANSLATE_NOOP("EmuSettingsWindow", "Files"), "folders.svg"},
    {QT_TRANSLATE_NOOP("EmuSettingsWindow", "Achievements"), "achievements.svg"},
};
}  // namespace

// Creates a combo box owned by `page` and gives it an object name, which is the key
// SetWhatsThisTexts later looks it up by.
QComboBox *NamedComboBox(QWidget *page, const QString &name, const QStringList &items)
{
    auto *box = new QComboBox(page);
    box->setObjectName(name);
    box->addItems(items);
    return box;
}

// Attaches help texts by object name. findChild searches all descendants of `page` and takes the
// first match, and a name with no widget is skipped silently, so this must run after the controls
// exist.
void SetWhatsThisTexts(QWidget *page, std::initializer_list<std::pair<const char *, QString>> texts)
{
    for (const auto &[name, text] : texts)
        if (auto *control = page->findChild<QWidget *>(name))
            control->setWhatsThis(text);
}

EmuSettingsWindow::EmuSettingsWindow(QWidget *parent, EmuConfig *config, SettingsHost hostIn)
    : QDialog(parent), host(std::move(hostIn)), config(config)
{
    setObjectName("EmuSettingsWindow");
    setWindowTitle(tr("Settings"));
    resize(1000, 719);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_StyledBackground);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    panelList = new QListWidget(this);
    panelList->setObjectName("panelList");
    panelList->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    panelList->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    panelList->setResizeMode(QListView::Fixed);
    panelList->setAttribute(Qt::WA_StyledBackground);
    for (const Page &page : kPages)
        panelList->addItem(tr(page.text));
    stackedWidget = new QStackedWidget(this);
    stackedWidget->setObjectName("stackedWidget");
    stackedWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    stackedWidget->setAttribute(Qt::WA_StyledBackground);
    top->addWidget(panelList);
    top->addWidget(stackedWidget);
    layout->addLayout(top);

    auto *bottom = new QHBoxLayout;
    auto *defaultsButton = new QPushButton(tr("Restore Defaults"), this);
    defaultsButton->setObjectName("defaultsButton");
    defaultsButton->setToolTip(tr("Restore all settings on the current page to their default values."));
    defaultsButton->setWhatsThis(defaultsButton->toolTip());
    defaultsButton->setFocusPolicy(Qt::NoFocus);
    defaultsButton->setAutoDefault(false);
    auto *help = new QPushButton(tr("Help"), this);
    help->setObjectName("pushButton_help");
    help->setToolTip(tr("Click on a setting to find out more info."));
    help->setAutoDefault(false);
    auto *buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonBox->setObjectName("buttonBox");
    bottom->addWidget(defaultsButton);
    bottom->addWidget(help);
    bottom->addStretch();
    bottom->addWidget(buttonBox);
    layout->addLayout(bottom);

    // Every page gets the address of the member `host`, not a copy of it. This is why the
    // destructor removes the pages before `host` goes away.
    SettingsHost *h = &host;
    controllerPanel = new ControllerPanel(config, h);
    shortcutsPanel = new ShortcutsPanel(config, h);
    QWidget *pages[] = {new GeneralPanel(config, h),
                        new DisplayPanel(config, h),
                        new SoundPanel(config, h),
                        new EmulationPanel(config, h),
                        controllerPanel,
                        shortcutsPanel,
                        new FoldersPanel(config, h),
                        new AchievementsPanel(config, h)};
    // Only the page at the index of SettingsPage::Display is wrapped, in a borderless resizable
    // scroll area. The others go into the stack directly, so the stack's current widget is not
    // always the page itself.
    for (int i = 0; i < 8; i++) {
        pages[i]->setAttribute(Qt::WA_StyledBackground);
        if (i == int(SettingsPage::Display)) {
            auto *scroll = new QScrollArea(stackedWidget);
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidget(pages[i]);
            stackedWidget->addWidget(scroll);
        } else {
            stackedWidget->addWidget(pages[i]);
        }
    }
    stackedWidget->setCurrentIndex(0);

    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // OK runs accept() first, and the save happens in reaction to `accepted`. savedConfig is left
    // alone here, because showPage takes a fresh copy the next time the window opens hidden.
    connect(this, &QDialog::accepted, this, [this] {
        if (host.saveConfig)
            host.saveConfig();
    });
    connect(buttonBox, &QDialogButtonBox::rejected, this, &EmuSettingsWindow::reject);
    connect(panelList, &QListWidget::currentItemChanged, this,
            [this] { stackedWidget->setCurrentIndex(panelList->currentRow()); });
    // This must come after controllerPanel and shortcutsPanel are created, because refreshIcons
    // calls into both of them.
    refreshIcons();
    connect(defaultsButton, &QPushButton::clicked, this, &EmuSettingsWindow::restoreDefaults);
    connect(help, &QPushButton::clicked, this, [] { QWhatsThis::enterWhatsThisMode(); });
    // The emulation thread draws from its own copy of the settings: every
    // stored change goes to the host, also one that nothing else applies.
    for (SettingBinder *binder : findChildren<SettingBinder *>())
        connect(binder, &SettingBinder::stored, this, [this] { host.settingStored(); });
}

// QWidget deletes its children only in its own base destructor, which runs after the member `host`
// has been destroyed. Deleting the stack here destroys the pages while the pointer they hold still
// refers to a live object.
EmuSettingsWindow::~EmuSettingsWindow()
{
    // The pages reach the program through `host` until they are gone.
    delete stackedWidget;
}

// Setting the row moves the stack through the currentItemChanged connection. The stack is also set
// directly for the case where the row is already current and no signal fires. The copy is taken
// only while the window is hidden, so a call made while it is open keeps the copy that Cancel will
// restore. open() shows the dialog window-modal without blocking.
void EmuSettingsWindow::showPage(int page)
{
    panelList->setCurrentRow(page);
    stackedWidget->setCurrentIndex(page);
    if (!isVisible()) {
        savedConfig = *config;
        open();
    }
}

// Chooses black or white icons from the palette now in force, so it is called again after a theme
// is reapplied.
void EmuSettingsWindow::refreshIcons()
{
    QString prefix = iconPrefix();
    for (int row = 0; row < panelList->count(); row++)
        panelList->item(row)->setIcon(QIcon(prefix + kPages[row].icon));
    controllerPanel->refreshIcons();
    shortcutsPanel->refreshIcons();
}

// Only the page on show is reset. The stack index doubles as the page number passed to
// setDefaults, and its result gates the audio restart and the canvas rebuild. The two binding
// pages get updateBindings whether or not anything changed, and updateSettings runs every time.
void EmuSettingsWindow::restoreDefaults()
{
    int page = stackedWidget->currentIndex();
    bool changed = config->setDefaults(page);
    // Showing the page again loads its controls from the configuration.
    QWidget *current = stackedWidget->currentWidget();
    current->hide();
    current->show();
    // The display page sits inside a scroll area, so the page widget itself is hidden and shown as
    // well.
    if (QScrollArea *scroll = qobject_cast<QScrollArea *>(current)) {
        scroll->widget()->hide();
        scroll->widget()->show();
    }
    if (changed && page == int(SettingsPage::Sound))
        host.restartAudio();
    if (changed && page == int(SettingsPage::Display))
        host.rebuildCanvas();
    if (page == int(SettingsPage::Controllers) || page == int(SettingsPage::Shortcuts))
        host.updateBindings();
    host.updateSettings();
}

void EmuSettingsWindow::keyPressEvent(QKeyEvent *event)
{
    // On the binding pages Escape is the key that empties a slot: a second
    // press must not throw every change away.
    const int page = stackedWidget->currentIndex();
    // Only a bare Escape on the two binding pages is swallowed. With any modifier, or on any other
    // page, the key reaches QDialog, where Escape calls reject().
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        (page == int(SettingsPage::Controllers) || page == int(SettingsPage::Shortcuts))) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Undoes every edit made since showPage took its copy. The three flags must be computed before the
// copy is written back, because afterwards the live and saved values are equal and every
// comparison would be false.
void EmuSettingsWindow::reject()
{
    const EmuConfig &live = *config;
    bool restartSound = live.soundDriver != savedConfig.soundDriver || live.playbackRate != savedConfig.playbackRate ||
                        live.bufferSize != savedConfig.bufferSize;
    bool rebuildCanvas =
        live.displayDriver != savedConfig.displayDriver || live.displayDevice != savedConfig.displayDevice;
    bool rebuildOverlay = live.displayMessages != savedConfig.displayMessages || live.osdSize != savedConfig.osdSize;

    *config = savedConfig;
    host.updateSettings();
    host.updateBindings();
    if (restartSound)
        host.restartAudio();
    // The canvas and the overlay are never both rebuilt: the overlay is rebuilt only when the
    // canvas settings were unchanged.
    if (rebuildCanvas)
        host.rebuildCanvas();
    else if (rebuildOverlay)
        host.rebuildOverlay();
    // These steps run on every cancel, changed or not. A stored theme index outside the list makes
    // themeIdForIndex return "system". refreshIcons follows applyTheme so that iconPrefix reads
    // the restored palette.
    host.reloadShader();
    host.rescanLibrary();
    host.applyTheme(themeIdForIndex(config->theme));
    host.redrawIcons();
    refreshIcons();
    host.setBackgroundGamepadInput(config->backgroundGamepadInput);
    host.registerFileAssociations(config->addToRegistry);
    QDialog::reject();
}
