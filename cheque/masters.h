// The cheque program's master lists: bank accounts, purposes, payees, users, the own company and the payee picker.
#pragma once
#include "cheque/widgets.h"
#include "platform/ui/ui.h"
#include "platform/ui/write_view.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

namespace cheque {

// "开户银行": bank accounts with their template kind.
class TForm3 : public ui::DialogWindow {
    Q_OBJECT
public:
    explicit TForm3(QWidget *parent = nullptr);
    Dataset *AD_bank;
    grid::FieldProxy *AD_bankModel;
    QTabWidget *PageControl1;
    QLineEdit *DBEdit1;       // bank_name
    QLineEdit *DBEdit2;       // bank_zh
    QComboBox *DBComboBox1;   // bank_mb
    TDBNavigator *DBNavigator1;
    QTableView *DBGrid1;
    TDBNavigator *DBNavigator2;

    void AD_bankNewRecord();
    bool AD_bankBeforePost();

    // How the window tells what its posts and deletions did; an unknown outcome reads the banks again.
    ui::WriteView view_{this, [this] { AD_bank->requery(); }};
};

// "用途": purposes.
class TForm5 : public ui::DialogWindow {
    Q_OBJECT
public:
    explicit TForm5(QWidget *parent = nullptr);
    Dataset *ad_yt;
    grid::FieldProxy *ad_ytModel;
    QTableView *DBGrid1;
    TDBNavigator *DBNavigator1;

    void ad_ytNewRecord();
    bool ad_ytBeforePost();

    ui::WriteView view_{this, [this] { ad_yt->requery(); }};
};

// "收款单位": payees and their short codes.
class TForm_dwadd : public ui::DialogWindow {
    Q_OBJECT
public:
    explicit TForm_dwadd(QWidget *parent = nullptr);
    Dataset *adskdw;
    grid::FieldProxy *adskdwModel;
    QTableView *DBGrid1;
    TDBNavigator *DBNavigator1;

    void adskdwNewRecord();
    bool adskdwBeforePost();

    ui::WriteView view_{this, [this] { adskdw->requery(); }};
};

// "用户管理": users of the cheque program.
class TForm6 : public ui::DialogWindow {
    Q_OBJECT
public:
    explicit TForm6(QWidget *parent = nullptr);
    grid::FieldProxy *usersModel;
    QTableView *DBGrid1;
    QPushButton *Button1; // 增 加
    QPushButton *Button2; // 删除
    QPushButton *Button3; // 退出

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void done(int r) override; // a row being typed is stored when the window closes

    ui::WriteView view_{this, [] { Data->users->requery(); }};
};

// "使用单位信息": the own company.
class TForm_dwxx : public ui::DialogWindow {
    Q_OBJECT
public:
    explicit TForm_dwxx(QWidget *parent = nullptr);
    QLineEdit *DBEdit1; // uses_dwmc 单位名称
    QLineEdit *DBEdit2; // uses_dwfr 单位法人
    QLineEdit *DBEdit3; // uses_dwdh 单位电话
    QLineEdit *DBEdit4; // uses_addrs 单位地址
    QLineEdit *DBEdit5; // uses_lxr 联系人
    QLineEdit *DBEdit6; // uses_yb 单位邮编
    QLineEdit *DBEdit7; // EMAIL地址 (on the address column)
    QPushButton *BitBtn1; // 保 存
    QPushButton *BitBtn2; // 退  出

    void BitBtn1Click();
    void BitBtn2Click();

    ui::WriteView view_{this, [] { Data->SYDW->requery(); }};
};

// "选择单位": the payee picker of the register window.
class TForm_dwshow : public ui::DialogWindow {
    Q_OBJECT
public:
    explicit TForm_dwshow(QWidget *parent = nullptr);
    QTableView *dwxz;
    QLineEdit *cjm;
    QPushButton *BitBtn1; // 确定

    void shown() override;
    void BitBtn1Click();
    void dwxzDblClick();
    void cjmExit();

private:
    void choose();
    grid::FieldProxy *model_ = nullptr;
    bool picking_ = false;
};

extern QPointer<TForm3> Form3;
extern QPointer<TForm5> Form5;
extern QPointer<TForm_dwadd> Form_dwadd;
extern QPointer<TForm6> Form6;
extern QPointer<TForm_dwxx> Form_dwxx;
extern QPointer<TForm_dwshow> Form_dwshow;

} // namespace cheque
