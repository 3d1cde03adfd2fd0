/*
 * A dialog that starts netplay as a server or as a client. The constructor fills the controls from
 * the configuration, and the server/client choice decides whether the server address or the listen
 * address is shown. startNetplay settles hardcore mode and a single controller port, copies the
 * controls into the configuration and the application, then starts a server, which succeeds or
 * fails at once, or begins a client connection. A client connection is polled on a timer until it
 * connects or fails. While connecting, the form is disabled, a second start is ignored, and reject
 * cancels the attempt; closing the parent window is turned into a reject.
 */
#include "ui/netplay_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkInterface>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/emu_application.h"
#include "app/emu_config.h"

NetplayDialog::NetplayDialog(QWidget *parent, EmuApplication *app, bool server) : QDialog(parent), application(app)
{
    setWindowTitle(tr("Netplay"));
    // The application and its configuration are used at once, so neither may be null.
    const EmuConfig &config = *app->config;
    auto *layout = new QVBoxLayout(this);
    form = new QWidget(this);
    auto *formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(0, 0, 0, 0);
    serverChoice = new QRadioButton(tr("Act as Server"), form);
    clientChoice = new QRadioButton(tr("Connect to Server"), form);
    formLayout->addWidget(serverChoice);
    formLayout->addWidget(clientChoice);

    fields = new QFormLayout;
    fields->setLabelAlignment(Qt::AlignRight);
    serverAddress = new QLineEdit(QString::fromStdString(config.netplayLastHost), form);
    fields->addRow(tr("Server Address:"), serverAddress);
    // Anyone who reaches the port may join: the player sees, and chooses,
    // where that is.
    listenAddress = new QComboBox(form);
    // This first item has no data, so choosing it gives an empty listen address.
    listenAddress->addItem(tr("All addresses (0.0.0.0)"));
    for (const QHostAddress &address : QNetworkInterface::allAddresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            listenAddress->addItem(address.toString(), address.toString());
    const QString stored = QString::fromStdString(config.netplayListenAddress);
    if (!stored.isEmpty()) {
        // One this machine no longer has is still shown: starting then fails.
        if (listenAddress->findData(stored) < 0)
            listenAddress->addItem(stored, stored);
        // The lookup always succeeds here, since a missing address was just added; with nothing
        // stored, the first item added stays current.
        listenAddress->setCurrentIndex(listenAddress->findData(stored));
    }
    fields->addRow(tr("Listen Address:"), listenAddress);
    port = new QSpinBox(form);
    // The full range of valid TCP port numbers, leaving out zero.
    port->setRange(1, 65535);
    port->setValue(config.netplayLastPort);
    fields->addRow(tr("Port:"), port);
    maxFramesBehind = new QSpinBox(form);
    maxFramesBehind->setRange(1, 240);
    maxFramesBehind->setValue(config.netplayMaxFrameLoss);
    fields->addRow(tr("Max Frames Behind:"), maxFramesBehind);
    syncByReset = new QCheckBox(tr("Sync Using Reset Game"), form);
    syncByReset->setChecked(config.netplaySyncReset);
    fields->addRow(syncByReset);
    sendROM = new QCheckBox(tr("Send ROM Image to Clients on Connect"), form);
    sendROM->setChecked(config.netplaySendROM);
    fields->addRow(sendROM);
    formLayout->addLayout(fields);
    layout->addWidget(form);

    status = new QLabel(this);
    status->setTextFormat(Qt::PlainText);
    status->hide();
    layout->addWidget(status);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    // Its text is set by updateMode, which names it Host or Connect.
    acceptButton = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    // OK goes to startNetplay instead of accept, so the dialog closes only once a server has
    // started or a connection succeeds.
    connect(buttons, &QDialogButtonBox::accepted, this, &NetplayDialog::startNetplay);
    connect(buttons, &QDialogButtonBox::rejected, this, &NetplayDialog::reject);
    layout->addWidget(buttons);

    // Either choice toggles the server's.
    connect(serverChoice, &QRadioButton::toggled, this, &NetplayDialog::updateMode);
    (server ? serverChoice : clientChoice)->setChecked(true);
    // Called directly as well, because checking the client choice leaves the server choice
    // unchecked and emits no toggled signal.
    updateMode();

    // Polls about fifty times a second while connecting.
    pollTimer.setInterval(20);
    connect(&pollTimer, &QTimer::timeout, this, &NetplayDialog::pollConnection);
    // Quitting while a connection is tried ends the attempt first.
    if (parent)
        parent->window()->installEventFilter(this);
}

void NetplayDialog::updateMode()
{
    const bool server = serverChoice->isChecked();
    serverAddress->setEnabled(!server);
    // The server's own address in place of the one a client goes to.
    fields->setRowVisible(serverAddress, !server);
    fields->setRowVisible(listenAddress, server);
    acceptButton->setText(server ? tr("Host") : tr("Connect"));
}

void NetplayDialog::startNetplay()
{
    // A second start while a connection is being tried is ignored.
    if (connecting)
        return;
    EmuConfig &config = *application->config;
    if (config.hardcoreMode) {
        auto answer = QMessageBox::question(
            this, tr("Hardcore Mode"),
            tr("Netplay is not compatible with Hardcore Mode. Continuing will disable Hardcore Mode. Do you want to "
               "continue?"),
            QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
        // Hardcore mode is turned off only after Yes, and the change is pushed to the running
        // program.
        config.hardcoreMode = false;
        application->updateSettings();
    }
    if (config.portConfiguration == EmuConfig::OneController) {
        QMessageBox::information(this, tr("Controller Ports"),
                                 tr("This machine's Controller Ports are set to \"One Controller\", so a second "
                                    "player's input would sync correctly on other peers but be ignored "
                                    "here.\n\nTwo Controllers will be enabled now."),
                                 QMessageBox::Ok);
        // The switch to two controllers is made without asking, and the bindings are reapplied.
        config.portConfiguration = EmuConfig::TwoControllers;
        application->updateBindings();
    }

    const std::string host = serverAddress->text().toStdString();
    // Empty when All addresses is chosen, since that item has no data.
    const std::string listenOn = listenAddress->currentData().toString().toStdString();
    // The settings are stored before the start, so they are kept even when it fails.
    config.netplayLastHost = host;
    config.netplayLastPort = port->value();
    // The chosen port becomes both the last and the default port.
    config.netplayDefaultPort = port->value();
    config.netplayMaxFrameLoss = maxFramesBehind->value();
    config.netplaySyncReset = syncByReset->isChecked();
    config.netplaySendROM = sendROM->isChecked();
    config.netplayListenAddress = listenOn;
    application->setNetplayMaxFramesBehind(maxFramesBehind->value());
    application->setNetplaySyncUsingReset(syncByReset->isChecked());
    application->setNetplaySendRomOnConnect(sendROM->isChecked());

    config.netplayIsServer = serverChoice->isChecked();
    application->configChanged();
    if (config.netplayIsServer) {
        // A server start reports its result at once: success closes the dialog, failure shows the
        // core's error and leaves it open.
        if (application->netplayStartServer(port->value(), listenOn))
            accept();
        else
            showError();
        return;
    }
    // A false return means the attempt failed at once; otherwise it is pending and polled.
    if (!application->netplayBeginConnect(host, port->value())) {
        showError();
        return;
    }
    // Shows the typed host and the port while polling runs.
    setConnecting(true, tr("Connecting to %1:%2…").arg(serverAddress->text()).arg(port->value()));
}

void NetplayDialog::pollConnection()
{
    switch (application->netplayPollConnect()) {
    // Still pending: the timer calls again on its next tick.
    case EmuCore::ConnectState::Pending: return;
    case EmuCore::ConnectState::Connected:
        setConnecting(false);
        accept();
        return;
    case EmuCore::ConnectState::Failed:
        setConnecting(false);
        showError();
        return;
    }
}

void NetplayDialog::setConnecting(bool on, const QString &text)
{
    // The status text shows only while connecting, so the empty default goes with turning it off.
    connecting = on;
    form->setEnabled(!on);
    acceptButton->setEnabled(!on);
    status->setText(text);
    status->setVisible(on);
    if (on)
        pollTimer.start();
    else
        pollTimer.stop();
}

void NetplayDialog::showError()
{
    // The core's words, which may quote what the user typed.
    QMessageBox box(QMessageBox::Critical, tr("Netplay Error"), QString::fromStdString(application->netplayErrorText()),
                    QMessageBox::Ok, this);
    // Plain text, so whatever the error quotes is shown literally rather than read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void NetplayDialog::reject()
{
    if (connecting) {
        // The pending attempt is cancelled before the dialog closes.
        application->netplayCancelConnect();
        setConnecting(false);
    }
    QDialog::reject();
}

bool NetplayDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Closing the watched main window while the dialog is shown ends any attempt through reject;
    // the event is still passed on, so the close goes ahead.
    if (event->type() == QEvent::Close && isVisible())
        reject();
    return QDialog::eventFilter(watched, event);
}
