// TForm_xlpjmxb "商品目录列表": the goods catalogue, a tree of categories and goods beside the entry panel, and a
// read-only browse list (an edit goes through 保存 and its checks, never through the grid).
#pragma once
#include "masterdata/master_editor.h"
#include "platform/ui/window.h"

#include <QPointer>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
namespace grid {
class DataGrid;
class Dataset;
}

class TForm_xlpjmxb : public ui::Window<TForm_xlpjmxb> {
    Q_OBJECT
public:
    explicit TForm_xlpjmxb(QWidget *parent = nullptr);

    QTreeWidget *TreeView1;
    QTabWidget *PageControl1;
    QWidget *TabSheet1, *TabSheet2, *Panel1;
    QLineEdit *Edit_yclbm, *Edit_yclmc, *Edit_tmcode, *Edit_gg, *Edit_pp, *Edit_ys, *Edit_xh, *Edit_zzs, *Edit_clpz,
        *Edit_dw, *Edit_cd, *Edit_kcsx, *Edit_yjkc, *Edit_dqkc, *Edit_jj, *Edit_sj, *Edit_bzpfj, *Edit_dqpjj,
        *Edit_czrq, *Edit_bz;
    QComboBox *ComboBox_sslx, *ComboBox_spsx, *ComboBox_cbhsfs, *ComboBox_jxfs;
    QPushButton *BitBtn_add, *BitBtn_save, *BitBtn_del, *Button1, *BitBtn3;
    QComboBox *ComboBox_dl;
    QLineEdit *Edit_tmcode1, *Edit_cl_name;
    QPushButton *BitBtn_query;
    grid::DataGrid *DBGridEh1;
    grid::Dataset *ADOQ3;

    void FormShow() override;
    void LoadCategoryTree();
    void BitBtn_addClick();
    void BitBtn_saveClick();
    void BitBtn_delClick();
    void Button1Click();
    void BitBtn_queryClick();
    void GoodsChosen(const QString &code);
    void CategoryChosen(const QString &code);

signals:
    // A goods was saved or deleted: the window that opened this one refreshes its goods picker.
    void recordsChanged();


private:
    void setIdle();
    masterdata::MasterEditor *editor_;
};

extern QPointer<TForm_xlpjmxb> Form_xlpjmxb;
