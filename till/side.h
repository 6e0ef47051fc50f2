// The till's smaller windows: the cashier's password change, the about box and the local accounts of the
// workstation file (registered, opened by no menu).
#pragma once
#include "platform/ui/window.h"
#include "platform/ui/write_view.h"

#include <QPointer>

class QLabel;
class QLineEdit;
namespace grid {
class DataGrid;
class Dataset;
}

namespace till {

class TForm_xgmm;
class TAboutBox;
class TForm_zhgl;
extern QPointer<TForm_xgmm> Form_xgmm;
extern QPointer<TAboutBox> AboutBox;
extern QPointer<TForm_zhgl> Form_zhgl;

// 修改密码: a cashier of the till's room changes the password.
class TForm_xgmm : public ui::Window<TForm_xgmm> {
    Q_OBJECT
public:
    explicit TForm_xgmm(QWidget *parent = nullptr);
    QLineEdit *Edit_id, *Edit_name, *Edit_ysmm, *Edit_psd, *Edit_psd1;
    QPushButton *Button1, *BitBtn3;
    void shown() override;
    void Button1Click();

private:
    void clearPasswords();
    // The cashier read again is the user named in the window; a write whose outcome is unknown empties the passwords.
    ui::WriteView view_{this, [this] { shown(); }, [this] { clearPasswords(); }};
};

class TAboutBox : public ui::Window<TAboutBox> {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);
    QLabel *ProductName, *Version;
    QPushButton *OKButton;
};

// 帐户管理: local accounts of this workstation; passwords are kept as digests.
class TForm_zhgl : public ui::Window<TForm_zhgl> {
    Q_OBJECT
public:
    explicit TForm_zhgl(QWidget *parent = nullptr);
    QLineEdit *Edit_id, *Edit_name, *Edit_psd, *Edit_psd1;
    grid::DataGrid *DBGrid1;
    grid::Dataset *ADOQ_access0;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn4, *BitBtn3;
    void shown() override;
    void BitBtn1Click(); // 编辑
    void BitBtn2Click(); // 删除
    void BitBtn4Click(); // 保存

private:
    void reload();
    void clearBoxes();
    // Shows what a save did; the accounts are listed again when it is not known.
    ui::WriteView view_;
};

} // namespace till
