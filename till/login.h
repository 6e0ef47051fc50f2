// TForm_Login "POS登录": connects the till to its account set with the workstation settings, lists the cashiers of
// the till's room, checks the password and fills the login context. Every way out without a login ends the program.
#pragma once
#include "platform/ui/window.h"

#include <QPointer>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;

namespace till {

class CashierStore;
class TForm_Login;
extern QPointer<TForm_Login> Form_Login;

class TForm_Login : public ui::Window<TForm_Login> {
    Q_OBJECT
public:
    explicit TForm_Login(QWidget *parent = nullptr);

    QGroupBox *GroupBox1;
    QLineEdit *Edit_pos_id, *Edit_room_id;
    QDateEdit *DateTimePicker1;
    QComboBox *ComboBox_User;
    QLineEdit *Edit_PWD;
    QPushButton *BitBtn_OK, *BitBtn_Can, *BitBtn_set;

    void shown() override;
    void start(); // connect, company id, the room's cashiers
    void BitBtn_OKClick();
    void BitBtn_CanClick();
    void BitBtn_setClick();

    bool connected() const { return connected_; }

protected:
    void done(int result) override; // closing without a logged-in cashier ends the program

private:
    bool connectServer();
    QString nobodyListed(const CashierStore &cashiers) const;
    void fail(const QString &caption, const QString &text);
    bool connected_ = false;
    bool shownOnce_ = false;
    QString failure_; // why the last connection failed, in the user's words
    bool restoring_ = false; // it failed as the set is being restored by another workstation
};

} // namespace till
