/*
 * Implements the login and list dialogs over an AchievementsAccess that the caller keeps alive.
 * The login dialog starts a login through access, then a 200 ms timer polls. Each tick runs one
 * idle step. Once the login is no longer pending, the tick either stores the user name and the
 * enciphered token in the configuration or shows the error. The list dialog reads the game summary
 * and the entries once, while it is built.
 */
#include "achievements_dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "achievements/api_token_store.h"
#include "app/emu_config.h"
#include "settings/emu_themes.h"

AchievementsLoginDialog::AchievementsLoginDialog(QWidget *parent, const AchievementsAccess *access, EmuConfig *config)
    : QDialog(parent), access(access), config(config)
{
    setObjectName("AchievementsLoginDialog");
    setWindowTitle(tr("RetroAchievements Login"));
    setMinimumWidth(460);
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(QIcon(iconPrefix() + "achievements.svg").pixmap(48, 48));
    icon->setFixedSize(48, 48);
    top->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    auto *title = new QLabel(tr("RetroAchievements Login"), this);
    QFont bold = title->font();
    bold.setWeight(QFont::Bold);
    bold.setPointSizeF(bold.pointSizeF() + 2);
    title->setFont(bold);
    texts->addWidget(title);
    // The site is shown without its scheme, so the text names only the host.
    auto *help = new QLabel(tr("Please enter the user name and password of your RetroAchievements account (%1). "
                               "Your password is not saved by pellucid: an access token is generated and used "
                               "instead.")
                                .arg(QString(kAchievementsSite).remove("https://")),
                            this);
    help->setWordWrap(true);
    texts->addWidget(help);
    top->addLayout(texts, 1);
    layout->addLayout(top);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Filled in with the stored user name; the password field always starts empty.
    userName = new QLineEdit(QString::fromStdString(config->username), this);
    userName->setObjectName("lineEdit_username");
    form->addRow(tr("User Name:"), userName);
    password = new QLineEdit(this);
    password->setObjectName("lineEdit_password");
    password->setEchoMode(QLineEdit::Password);
    form->addRow(tr("Password:"), password);
    layout->addLayout(form);

    status = new QLabel(tr("Ready…"), this);
    status->setObjectName("label_status");
    status->setWordWrap(true);
    layout->addWidget(status);

    buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    buttons->setObjectName("buttonBox");
    // accepted is wired to startLogin rather than QDialog::accept, so the dialog stays open until
    // pollLogin accepts it.
    buttons->addButton(tr("Login"), QDialogButtonBox::AcceptRole);
    layout->addWidget(buttons);

    pollTimer = new QTimer(this);
    pollTimer->setInterval(200);
    connect(buttons, &QDialogButtonBox::accepted, this, &AchievementsLoginDialog::startLogin);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(pollTimer, &QTimer::timeout, this, &AchievementsLoginDialog::pollLogin);
    // A login still running when the dialog closes is left to finish, but
    // nothing of it is stored.
    connect(this, &QDialog::finished, pollTimer, &QTimer::stop);
}

AchievementsLoginDialog::~AchievementsLoginDialog() = default;

void AchievementsLoginDialog::setInputsEnabled(bool on)
{
    userName->setEnabled(on);
    password->setEnabled(on);
    // This includes Cancel, so the dialog cannot be cancelled through its buttons while a login
    // runs.
    for (QAbstractButton *button : buttons->buttons())
        button->setEnabled(on);
}

void AchievementsLoginDialog::startLogin()
{
    // A login that is already being polled ignores further presses.
    if (pollTimer->isActive())
        return;
    std::string user = userName->text().toStdString();
    std::string secret = password->text().toStdString();
    // Nothing is sent when either field is empty, and the inputs stay enabled for another try.
    if (user.empty() || secret.empty()) {
        status->setText(tr("Username and password are required."));
        return;
    }
    setInputsEnabled(false);
    status->setText(tr("Logging in…"));
    access->login(user, secret);
    pollTimer->start();
}

void AchievementsLoginDialog::pollLogin()
{
    // Runs before the pending check, so a reply that arrived since the last tick reaches the
    // client first.
    access->idle();
    if (access->loginPending())
        return;
    pollTimer->stop();
    if (access->loggedIn()) {
        AchievementsUserInfo user = access->userInfo();
        // The service's spelling of the name is stored, not what was typed, together with only the
        // enciphered token.
        config->username = user.userName;
        config->apiToken = encryptApiToken(user.userName, user.token);
        // With the login in place, the running game can now be identified for achievements.
        access->loadGame();
        accept();
        return;
    }
    QString error = QString::fromStdString(access->loginError());
    // An empty error string falls back to a generic message, and the fields are enabled again for
    // another attempt.
    status->setText(error.isEmpty() ? tr("Login failed.") : error);
    setInputsEnabled(true);
}

AchievementsListDialog::AchievementsListDialog(QWidget *parent, const AchievementsAccess *access)
    : QDialog(parent), access(access)
{
    setObjectName("AchievementsListDialog");
    setWindowTitle(tr("Achievements"));
    resize(480, 400);
    auto *layout = new QVBoxLayout(this);
    header = new QLabel(this);
    header->setObjectName("label_header");
    header->setWordWrap(true);
    layout->addWidget(header);
    list = new QListWidget(this);
    list->setObjectName("listWidget_achievements");
    layout->addWidget(list);
    // Filled from the constructor, so the modal dialog shows what was loaded when it opened.
    populate();
}

AchievementsListDialog::~AchievementsListDialog() = default;

void AchievementsListDialog::populate()
{
    list->clear();
    // With no game loaded the list stays empty and only the header explains why.
    if (!access->gameLoaded()) {
        header->setText(tr("No game with achievements is currently loaded."));
        return;
    }
    AchievementsGameInfo game = access->gameSummary();
    // One pass, so that a title holding "%2" stays as it is.
    header->setText(tr("%1 -- %2 of %3 achievements unlocked")
                        .arg(QString::fromStdString(game.title), QString::number(game.unlockedAchievements),
                             QString::number(game.coreAchievements)));
    for (const AchievementEntry &entry : access->list()) {
        // Unlocked entries get a one-character mark and a space before the points. Locked ones
        // start directly with the bracketed points, as in "[10] Title -- Description".
        QString text =
            QString("%1[%2] %3 -- %4")
                .arg(entry.unlocked ? QString(QChar(0x2713)) + ' ' : QString(), QString::number(entry.points),
                     QString::fromStdString(entry.title), QString::fromStdString(entry.description));
        auto *item = new QListWidgetItem(text, list);
        // Locked entries take the palette's placeholder colour.
        item->setForeground(palette().color(entry.unlocked ? QPalette::Text : QPalette::PlaceholderText));
    }
}
