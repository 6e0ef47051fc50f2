// The finished-product windows: TForm_yxcpmxb "产品目录列表" (the product catalogue), TForm_cpjg_cx "产品价格查询"
// (a customer's price histories and agreed prices) and TForm_kcls_cx2 "产品库存流水查询" (a product's stock ledger).
#pragma once
#include "platform/ui/picker.h"
#include "platform/ui/window.h"
#include "platform/ui/write_view.h"
#include "ui_products.h"

#include <QPointer>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
namespace grid {
class DataGrid;
class Dataset;
}

class TForm_yxcpmxb : public ui::Window<TForm_yxcpmxb>, public Ui::TForm_yxcpmxb {
    Q_OBJECT
public:
    explicit TForm_yxcpmxb(QWidget *parent = nullptr);

    void shown() override;
    void TreeView1Click(QTreeWidgetItem *item);
    void BitBtn_addClick();
    void BitBtn_saveClick();
    void BitBtn_delClick();

private:
    void clearDetails();

    ui::WriteView view_{this,
                        [this] {
                            shown();
                            Edit_cpid->setEnabled(true);
                        },
                        [this] { clearDetails(); }};
};

class TForm_cpjg_cx : public ui::Window<TForm_cpjg_cx> {
    Q_OBJECT
public:
    explicit TForm_cpjg_cx(QWidget *parent = nullptr);

    QComboBox *ComboBox_provide, *ComboBox1_clfl, *ComboBox_bjry;
    QLineEdit *Edit_cpname, *Edit_cpid, *Edit_yclmc, *Edit_yclbh, *Edit_mc1, *Edit_id1, *Edit_dj, *Edit_sm;
    QDateEdit *DateTimePicker3;
    QPushButton *Button1, *Button2, *BitBtn1, *BitBtn2, *Button7, *Button8, *Button9, *Button11;
    grid::DataGrid *DBGridEh1, *DBGridEh3, *DBGridEh4;
    grid::Dataset *ADOQ1, *ADOQuery1, *ADOQuery2;
    ui::PickerPanel *Panel1, *Panel3, *Panel4, *Panel5;
    grid::Dataset *ADOQ3, *ADOQuery3, *ADOQuery4, *ADOQuery5;

    void shown() override;
    void BitBtn1Click();
    void ComboBox1_clflChange();
    void Button9Click();
    void Button11Click();

private:
    void clearAgreedPrice();

    QString agreedCustomer_, agreedProduct_, agreedGoods_; // the last agreed-price query
    // The agreed prices on show read again.
    void readAgreedPrices();
    ui::WriteView view_{this, [this] { readAgreedPrices(); }, [this] { clearAgreedPrice(); }};
    // Shows what a query's fill of the price histories did: one whose outcome is unknown leaves the histories empty,
    // and the next query fills them again.
    void closeHistories();
    ui::WriteView queryView_{this, [this] { closeHistories(); }};
};

class TForm_kcls_cx2 : public ui::Window<TForm_kcls_cx2> {
    Q_OBJECT
public:
    explicit TForm_kcls_cx2(QWidget *parent = nullptr);

    QLineEdit *Edit_cpname, *Edit_cpid, *Edit_kfname, *Edit_kfbh;
    QDateEdit *DateTimePicker1, *DateTimePicker2;
    QPushButton *Button1, *Button6, *Button3, *Button2;
    grid::DataGrid *DBGridEh1, *DBGridEh4;
    grid::Dataset *ADOQ1, *ADOQuery5;
    QLabel *Label13, *Label2, *Label15, *Label16, *Label17, *Label1, *Label18;
    ui::PickerPanel *Panel1, *Panel3;
    grid::Dataset *ADOQuery2, *ADOQuery1;

    void shown() override;
    void Button3Click();
    void Button2Click();
};

extern QPointer<TForm_yxcpmxb> Form_yxcpmxb;
extern QPointer<TForm_cpjg_cx> Form_cpjg_cx;
extern QPointer<TForm_kcls_cx2> Form_kcls_cx2;
