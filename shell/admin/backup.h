// TForm_back "数据备份", TForm_restore "数据恢复" and TForm_clxtcsh "系统初始化": the windows of the backup and restore
// of the current account set (database/accountsets/backup.h) and of the system initialisation.
#pragma once
#include "platform/ui/window.h"
#include "platform/ui/write_view.h"

#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;

class TForm_back;
extern QPointer<TForm_back> Form_back;
class TForm_back : public ui::Window<TForm_back> {
    Q_OBJECT
public:
    explicit TForm_back(QWidget *parent = nullptr);
    QPushButton *Button1; // 备份
    QPushButton *Button2; // 关闭
    void Button1Click();
};

class TForm_restore;
extern QPointer<TForm_restore> Form_restore;
class TForm_restore : public ui::Window<TForm_restore> {
    Q_OBJECT
public:
    explicit TForm_restore(QWidget *parent = nullptr);
    QPushButton *Button1; // 恢复
    QPushButton *Button2; // 关闭
    void Button1Click();
};

class TForm_clxtcsh;
extern QPointer<TForm_clxtcsh> Form_clxtcsh;
class TForm_clxtcsh : public ui::Window<TForm_clxtcsh> {
    Q_OBJECT
public:
    explicit TForm_clxtcsh(QWidget *parent = nullptr);
    QLabel *Label2;
    QLineEdit *Edit_year; // the user name box
    QLabel *Label1;
    QLineEdit *Edit_pwd;
    QPushButton *Button1; // 确认
    QPushButton *Button2; // 关闭
    void shown() override;
    void Button1Click();

private:
    // The set shows nothing here: an unknown outcome clears the boxes and is said.
    ui::WriteView view_{this, [] {}, [this] { shown(); }};
};
