// Starting netplay: as the server of a game or as a client of another
// machine's server. The dialog stores the netplay settings, settles the
// conflicts with hardcore mode and a single controller port, and then
// starts the server or joins one. Joining runs while the user interface
// stays live: the dialog says it is connecting, and Cancel (or closing the
// main window) abandons the attempt.
#pragma once
#include <QDialog>
#include <QTimer>

class EmuApplication;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

class NetplayDialog : public QDialog {
    Q_OBJECT

public:
    NetplayDialog(QWidget *parent, EmuApplication *app, bool server);

    void updateMode();
    void startNetplay();
    bool isConnecting() const { return connecting; }

    QRadioButton *serverChoice = nullptr;
    QRadioButton *clientChoice = nullptr;
    QLineEdit *serverAddress = nullptr;
    // Where a server listens: every local address (no data) or one of this
    // machine's IPv4 addresses (the address as data).
    QComboBox *listenAddress = nullptr;
    QSpinBox *port = nullptr;
    QCheckBox *syncByReset = nullptr;
    QCheckBox *sendROM = nullptr;
    QSpinBox *maxFramesBehind = nullptr;
    QPushButton *acceptButton = nullptr;
    QLabel *status = nullptr;

    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setConnecting(bool on, const QString &text = QString());
    void pollConnection();
    void showError();

    EmuApplication *application;
    QWidget *form = nullptr;
    QFormLayout *fields = nullptr;
    QTimer pollTimer;
    bool connecting = false;
};
