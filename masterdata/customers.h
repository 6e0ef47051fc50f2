// TForm_yxprovider "销售顾客信息表": customers (and the departments recorded as customers), with a search list.
#pragma once
#include "masterdata/master_editor.h"
#include "platform/ui/window.h"

#include <QPair>
#include <QPointer>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
namespace grid {
class DataGrid;
class Dataset;
}

class TForm_yxprovider : public ui::Window<TForm_yxprovider> {
    Q_OBJECT
public:
    explicit TForm_yxprovider(QWidget *parent = nullptr);

    QTreeWidget *TreeView1;
    QTabWidget *PageControl1;
    QWidget *TabSheet1, *TabSheet2;
    QLineEdit *Edit_xssbm, *Edit_xssmc, *Edit_dq, *Edit_dqbm, *Edit_cs, *Edit_dz, *Edit_yccd, *Edit_zycd, *Edit_sj,
        *Edit_xlt, *Edit_dh, *Edit_tel2, *Edit_tel3, *Edit_cz, *Edit_dzyj, *Edit_lxr;
    QComboBox *ComboBox_sslx, *ComboBox_xb;
    QPlainTextEdit *Memo1;
    QPushButton *BitBtn_add, *BitBtn_save, *BitBtn_del, *BitBtn3;
    QLineEdit *Edit_khbh, *Edit_khmc;
    QPushButton *Button1;
    grid::DataGrid *DBGridEh1;
    grid::Dataset *ADOQuery1;

    void FormShow() override;
    void LoadTree();
    void BitBtn_addClick();
    void BitBtn_saveClick();
    void BitBtn_delClick();
    void CustomerChosen(const QString &code);
    void Button1Click();
    void DBGridEh1DblClick();

signals:
    // A customer was saved or deleted: the window that opened this one may refresh its customer picker.
    void recordsChanged();


private:
    void setIdle();
    masterdata::MasterEditor *editor_;
    QList<QPair<QWidget *, QString>> columns_;
};

extern QPointer<TForm_yxprovider> Form_yxprovider;
