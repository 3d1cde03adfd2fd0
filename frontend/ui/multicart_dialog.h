// Choosing the two cartridges of a multicart game (a base cartridge in slot
// A, a second one in slot B) before the caller loads them together, with
// where the Sufami Turbo firmware is looked for and whether it is there.
// The dialog only chooses and remembers paths.
#pragma once
#include <QDialog>
#include <QString>
#include <functional>

struct EmuConfig;
class QLabel;
class QLineEdit;

class MultiCartDialog : public QDialog {
    Q_OBJECT

public:
    // `config` may be null: then nothing is loaded or stored.
    MultiCartDialog(EmuConfig *config, QWidget *parent);

    QLineEdit *slotAField = nullptr;
    QLineEdit *slotBField = nullptr;
    QLineEdit *firmwareField = nullptr;
    QLabel *firmwareStatus = nullptr;
    // The chosen files (empty when none), read by the caller once accepted.
    QString slotAPath;
    QString slotBPath;
    // The file chooser (parent, caption, folder, filter); tests put their own.
    std::function<QString(QWidget *, const QString &, const QString &, const QString &)> chooseFile;

    // Browse… and Clear of a slot's row.
    void browse(bool slotB);
    void clear(bool slotB);

public slots:
    void swapAB();

private:
    QWidget *cartridgeRow(bool slotB);
    void showFirmware();
    void store();

    EmuConfig *config;
};
