// 结帐记录: part payments against one stored bill. The opener fills the public boxes and OweSide, then shows it.
#pragma once
#include "platform/ui/window.h"
#include <QPointer>

class QLineEdit;
class QPushButton;
namespace grid {
class Dataset;
class DataGrid;
} // namespace grid

class TForm_qkjl;
extern QPointer<TForm_qkjl> Form_qkjl;

class TForm_qkjl : public ui::Window<TForm_qkjl> {
    Q_OBJECT
public:
    explicit TForm_qkjl(QWidget *parent = nullptr);
    void FormShow() override;

    QString OweSide; // partner side of the payments: "1" supplier-side and internal bills, "2" customer bills

    QLineEdit *Edit_billno, *Edit_khbh, *Edit_khname, *Edit_billdate, *Edit_zje, *Edit_djje, *Edit_jzzt, *Edit_jzdj;
    QLineEdit *Edit_bchkje, *Edit_note, *Edit_id;
    QPushButton *BitBtn_add, *BitBtn_save, *BitBtn_del, *BitBtn6;
    grid::DataGrid *DBGridEh1;
    grid::Dataset *ADOQ1;

    void BitBtn_addClick();
    void BitBtn_saveClick();
    void BitBtn_delClick();
    void DBGridEh1DblClick();

private:
    bool checkEntry(); // the checks 增加 and 保存 share; false after a refusal
    void adding();     // 增加 enabled, 保存 and 删除 disabled
    void afterChange(bool settled, const QString &owed);
};
