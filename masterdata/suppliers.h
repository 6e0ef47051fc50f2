// TForm_ghsxx "供货商信息": the suppliers of the logged-in company and the goods each supplies with its price.
#pragma once
#include "masterdata/master_editor.h"
#include "platform/ui/picker.h"
#include "platform/ui/window.h"

#include <QPair>
#include <QPointer>

class QLineEdit;
class QPushButton;
class QTreeWidget;
namespace grid {
class DataGrid;
class Dataset;
}

class TForm_ghsxx : public ui::Window<TForm_ghsxx> {
    Q_OBJECT
public:
    explicit TForm_ghsxx(QWidget *parent = nullptr);

    QTreeWidget *TreeView1;
    QWidget *Panel4, *Panel2;
    ui::PickerPanel *Panel3; // the goods lookup
    QLineEdit *Edit_xssbm, *Edit_xssmc, *Edit_dz, *Edit_lxr, *Edit_dh, *Edit_dzyj, *Edit_sj, *Edit_cz, *Edit_dqbm,
        *Edit_xycd, *Edit_yccd, *Edit_jsfs;
    QPushButton *BitBtn_add, *BitBtn_save, *BitBtn_del, *BitBtn3;
    grid::DataGrid *DBGridEh1;
    grid::Dataset *ADOQ2;
    QLineEdit *Edit_cl_name, *Edit_cl_bh, *Edit_cl_lx, *Edit_cl_unit, *Edit_cl_dj, *Edit_childnote;
    QPushButton *Button4, *BitBtn1, *BitBtn4, *BitBtn2;
    grid::DataGrid *DBGridEh3;
    grid::Dataset *ADOQ3;
    QPushButton *BitBtn7, *BitBtn8, *BitBtn5;

    void FormShow() override;
    void LoadTree();
    void BitBtn_addClick();
    void BitBtn_saveClick();
    void BitBtn_delClick();
    void SupplierChosen(const QString &code);
    void RootChosen();
    void Button4Click();
    void GoodsPicked(int row);
    void BitBtn5Click();
    void BitBtn1Click();
    void DBGridEh1DblClick();
    void BitBtn4Click();
    void BitBtn2Click();

signals:
    // A supplier was saved or deleted: the window that opened this one refreshes its supplier picker.
    void recordsChanged();


private:
    void clearGoodsBoxes();
    void setGoodsButtons(bool rowChosen);
    bool goodsCodesMissing();
    masterdata::MasterEditor *editor_;
    QList<QPair<QWidget *, QString>> columns_; // supplier boxes and their columns
};

extern QPointer<TForm_ghsxx> Form_ghsxx;
