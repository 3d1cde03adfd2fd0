// The two achievements dialogs the settings page opens, both modal: the
// login (user name and password; on success the user name as the service
// spells it and the enciphered token go into the configuration, the
// password nowhere) and the list of the loaded game's achievements.
#pragma once
#include <QDialog>

#include "settings/achievements_access.h"

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTimer;
struct EmuConfig;

class AchievementsLoginDialog : public QDialog {
    Q_OBJECT

public:
    AchievementsLoginDialog(QWidget *parent, const AchievementsAccess *access, EmuConfig *config);
    ~AchievementsLoginDialog() override;

    // The Login button: checks the fields, disables them and starts the
    // login.
    void startLogin();
    // Every 200 ms while a login runs: one idle step, then, once the login
    // has finished, either the stored login and accept, or the error.
    void pollLogin();

private:
    void setInputsEnabled(bool on);

    const AchievementsAccess *access;
    EmuConfig *config;
    QLineEdit *userName;
    QLineEdit *password;
    QLabel *status;
    QDialogButtonBox *buttons;
    QTimer *pollTimer;
};

class AchievementsListDialog : public QDialog {
    Q_OBJECT

public:
    AchievementsListDialog(QWidget *parent, const AchievementsAccess *access);
    ~AchievementsListDialog() override;

    // Fills the header and the list once, from what is loaded now.
    void populate();

private:
    const AchievementsAccess *access;
    QLabel *header;
    QListWidget *list;
};
