// TForm_ghsxx "供货商信息": the suppliers of the logged-in company and the goods each supplies with its price.
#pragma once
#include "masterdata/master_editor.h"
#include "platform/ui/picker.h"
#include "platform/ui/window.h"
#include "ui_suppliers.h"

#include <QPair>
#include <QPointer>

class QLineEdit;
class QPushButton;
class QTreeWidget;
namespace grid {
class DataGrid;
class Dataset;
}

class TForm_ghsxx : public ui::Window<TForm_ghsxx>, public Ui::TForm_ghsxx {
    Q_OBJECT
public:
    explicit TForm_ghsxx(QWidget *parent = nullptr);

    ui::PickerPanel *Panel3; // the goods lookup
    grid::Dataset *ADOQ2;
    grid::DataGrid *DBGridEh3;
    grid::Dataset *ADOQ3;
    QPushButton *BitBtn7, *BitBtn8, *BitBtn5;

    void shown() override;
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
    // The goods the supplier in the boxes supplies, read into the lower list.
    void openSuppliedGoods();
    void setGoodsButtons(bool rowChosen);
    bool goodsCodesMissing();
    masterdata::MasterEditor *editor_;
    // The supplied goods' writes: an unknown outcome clears the goods boxes and reads the goods list again.
    ui::WriteView goodsView_{this, [this] { openSuppliedGoods(); }, [this] { clearGoodsBoxes(); }};
    QList<QPair<QWidget *, QString>> columns_; // supplier boxes and their columns
};

extern QPointer<TForm_ghsxx> Form_ghsxx;
