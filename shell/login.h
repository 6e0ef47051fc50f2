// TForm_Login: connects to the account set and to the workstation settings file, lists the users, checks the
// password and fills the login context. Every way out without a correct password ends the program. A set made by an
// older program is upgraded only after the password, by an operator with the administration right.
#pragma once
#include "platform/db/db.h"
#include "platform/ui/ui.h"

#include <QPointer>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TForm_Login : public ui::DialogWindow {
    Q_OBJECT
public:
    explicit TForm_Login(QWidget *parent = nullptr);

    // Starts the connection steps once the window is first shown.
    void shown() override;
    // Connections, account set, users and workstation options.
    void start();
    // The password check.
    void BitBtn_OKClick();
    void BitBtn_CanClick();

    QGroupBox *GroupBox1;
    QLabel *StaticText1;
    QComboBox *ComboBox_User;
    QLabel *StaticText2;
    QLineEdit *Edit_PWD;
    QPushButton *BitBtn_OK;
    QPushButton *BitBtn_Can;

    // The outcome of the connection steps (for the caller and tests): false once the program's end was requested.
    bool connected() const { return connected_; }

protected:
    void done(int result) override; // FormClose: closing without a logged-in user ends the program

private:
    void fail(const QString &caption, const QString &text);
    bool connectServer();
    bool chooseAccountSet();
    // Refuses a damaged set and a set newer than the program; an older one waits for the password.
    bool checkAccountSet();
    // Once the password is checked: brings an older set to the program's version when the operator has the
    // administration right and agrees; refuses anyone else (they are told to ask an administrator) and a refused or
    // failed upgrade, ending the program with the set as it was. True when the set is at the program's version.
    bool upgradeIfOlder(const QString &userId, const QString &company);
    // "帐套“name”（file or database）" for the messages.
    QString setDescription() const;
    db::ConnectionSpec openedSpec_; // what ADOConnection is connected to
    bool onDemoSet_ = false;        // the first connection reached the demo set's database
    bool shownOnce_ = false;
    bool connected_ = false;
};

extern QPointer<TForm_Login> Form_Login;
