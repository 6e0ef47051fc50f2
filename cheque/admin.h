// The login window "登录": a user from the cheque program's own user list and a password; three failures end the
// program.
#pragma once
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace cheque {

class Tadmin : public ui::DialogWindow {
    Q_OBJECT
public:
    explicit Tadmin(QWidget *parent = nullptr);

    QComboBox *name1;
    QLineEdit *pass1;
    QPushButton *BitBtn1; // 登录
    QPushButton *BitBtn2; // 退出

    // Login attempts of this run of the program (the login window is created once per run).
    int attempts() const { return attempts_; }
    // True when the program is to end (退出, the third failed attempt, or the window closed without a login).
    bool terminated() const { return result() != QDialog::Accepted; }

    void shown() override;
    void BitBtn1Click();
    void BitBtn2Click();

    // Name of the user who logged in ("" before).
    QString userName() const { return userName_; }

private:
    int attempts_ = 0;
    QString userName_;
};

extern QPointer<Tadmin> admin;

} // namespace cheque
