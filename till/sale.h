// TForm_store_xs1 "商品零售出库" of the till: sale entry (search by name, code or barcode, lines posted through
// jxc_spls_client), payment and settlement, the receipt, and the cashier's own-sales list.
#pragma once
#include "platform/ui/window.h"
#include "till/sale_store.h"

#include <QPointer>

class QAction;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
namespace grid {
class DataGrid;
class Dataset;
}
namespace report {
class Report;
}
namespace ui {
class DatePicker;
class TimePicker;
}

namespace till {

class TForm_store_xs1;
extern QPointer<TForm_store_xs1> Form_store_xs1;

class TForm_store_xs1 : public ui::Window<TForm_store_xs1, ui::MdiChild> {
    Q_OBJECT
public:
    explicit TForm_store_xs1(QWidget *parent = nullptr);

    // Header
    QFrame *Panel9;
    QLineEdit *Edit_billno, *Edit_dwmc, *Edit_dwbh;
    // Lines
    QGroupBox *GroupBox_mx;
    grid::DataGrid *DBGridEh4;
    grid::Dataset *ADOQ3;
    // Goods search result
    QFrame *Panel2;
    grid::DataGrid *DBGridEh2;
    grid::Dataset *ADOQ2;
    QPushButton *BitBtn3, *BitBtn4;
    // Line entry
    QFrame *Panel10;
    QLineEdit *Edit_cl_name, *Edit_cl_bh, *Edit_cl_lx, *Edit_cl_unit, *Edit_dqsl, *Edit_cl_amount, *Edit_cl_dj;
    QLineEdit *Edit_cbhsfs, *Edit_addmodiflag, *Edit_childnote;
    QPushButton *Button4;
    // Buttons
    QPushButton *BitBtn_new, *BitBtn_Add, *BitBtn_Del, *BitBtn_del_all, *BitBtn_shenhe, *BitBtn_print, *BitBtn_jsq;
    // Payment panel
    QFrame *Panel1;
    QLineEdit *Edit_ys, *Edit_ss, *Edit_sk, *Edit_zl;
    QPushButton *BitBtn_queding, *BitBtn_dayin, *BitBtn6;
    // Own-sales list
    QFrame *Panel6, *Panel8;
    QToolButton *Image1;
    QComboBox *ComboBox_sjd, *ComboBox_zhuangtai;
    ui::DatePicker *DateTimePicker_b, *DateTimePicker_e;
    ui::TimePicker *DateTimePicker1, *DateTimePicker2;
    QLineEdit *Edit_cx_bill_id;
    QPushButton *BitBtn_query;
    grid::DataGrid *DBGridEh5;
    grid::Dataset *ADOQ_cx;
    // Popup menu
    QMenu *PopupMenu1;
    QAction *N3, *N4, *N5;

    void shown() override;
    void BitBtn_newClick();
    void Button4Click();
    void Edit_cl_nameEnter(); // Enter in 商品名称: a scanned barcode adds its line at once, any other text searches
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn_AddClick();
    void DBGridEh4DblClick();
    void BitBtn_DelClick();
    void BitBtn_del_allClick();
    void BitBtn_jsqClick();
    void Panel8Click();
    void N3Click();
    void N4Click();
    void N5Click();
    // Payment, receipt and the list
    void BitBtn_shenheClick();
    void Edit_skChange();
    void BitBtn_quedingClick();
    void BitBtn_CloseClick();
    void BitBtn_printClick();
    // The receipt's data and texts (the print button loads ceshi.frf, prepares it and previews it).
    void PrepareReceipt(report::Report &r);
    void ComboBox_sjdChange();
    void BitBtn_queryClick();
    void DBGridEh5DblClick();
    void LoadBill(const QString &billNo);

    void clearchild();
    void clearmain();
    void LockBill();
    void UnlockBill();

    // The connection the window posts on (the data module's unless a test gives another till's).
    void setConnection(const QSqlDatabase &db) { conn_ = db; }

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    SaleStore store() const;
    Poster poster() const;
    // The sale the boxes show: its number and customer.
    bills::BillHeader saleHeader() const;
    void reopenLines();
    void say(const QString &caption, const QString &text, QWidget *focus = nullptr);
    // Takes the search result's current row into the entry boxes (new-line mode, quantity 1).
    void takeGoods();
    QSqlDatabase conn_;
    // The payment this window took last: a receipt printed again after 返回 still shows what was tendered and
    // the change given (neither is stored with the sale).
    struct Payment {
        QString billId;
        QString tendered, change;
    } lastPayment_;
};

} // namespace till
