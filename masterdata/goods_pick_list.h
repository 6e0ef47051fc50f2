// The two windows of one design that pick goods with a quantity into the list material_select of the workstation
// file: TForm_tmprint "条码打印列表" prints a barcode label per copy, TForm_SelMaterial "商品选择" only builds the
// list.
#pragma once
#include "platform/db/decimal.h"
#include "platform/ui/window.h"
#include "platform/ui/write_view.h"

#include <QPointer>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
namespace grid {
class DataGrid;
class Dataset;
}
namespace report {
class Report;
}

class TGoodsPickList : public ui::DialogWindow {
    Q_OBJECT
public:
    QComboBox *ComboBox_dl;
    QLineEdit *Edit_cl_name, *Edit_amount;
    QSpinBox *UpDown1;
    QPushButton *BitBtn_query, *BitBtn_insert, *BitBtn_del, *BitBtn_commit, *BitBtn_close;
    grid::DataGrid *DBGridEh1, *DBGridEh2;
    grid::Dataset *ADOQ1, *ADOQ3;

    void shown() override;
    void BitBtn_queryClick();
    void BitBtn_insertClick();
    void BitBtn_delClick();
    // Picks the catalogue rows at these positions of the search list, in this order.
    void PickRows(const QList<int> &rows);

    TGoodsPickList(QWidget *parent, bool enterAsTab);

protected:
    // Builds the window: the barcode list of labels to print (`labels`) or the list of goods to pick.
    void setUpList(bool labels);

private:
    void reloadList();
    bool checkListRow(int row);
    bool labels_ = false;
    // Shows what a change of the list did; the list is what it reads again.
    ui::WriteView view_{this, [this] { reloadList(); }};
};

class TForm_tmprint;
extern QPointer<TForm_tmprint> Form_tmprint;
class TForm_tmprint : public ui::Window<TForm_tmprint, TGoodsPickList> {
    Q_OBJECT
public:
    explicit TForm_tmprint(QWidget *parent = nullptr);
    ~TForm_tmprint() override;

    std::unique_ptr<report::Report> frReport1;

    // Loads the label template and binds one label per copy of each listed goods: frDBDataSet1 every copy,
    // frDBDataSet2 the copies whose barcode is a valid EAN-13, frDBDataSet3 the others (printed as Code 128),
    // joined by "copy". False when the template could not be loaded.
    bool PrepareLabels();
    void BitBtn_commitClick();

private:
    std::unique_ptr<grid::Dataset> copies_, ean_, code128_;
};

class TForm_SelMaterial;
extern QPointer<TForm_SelMaterial> Form_SelMaterial;
class TForm_SelMaterial : public ui::Window<TForm_SelMaterial, TGoodsPickList> {
    Q_OBJECT
public:
    explicit TForm_SelMaterial(QWidget *parent = nullptr);
    // The goods listed, in the list's order, with their quantities.
    struct Pick {
        QString materialId;
        db::Decimal amount;
    };
    QList<Pick> picks() const;
};
