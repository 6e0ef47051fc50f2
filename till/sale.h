// TForm_store_xs1 "商品零售出库" of the till, laid out in sale.ui: sale entry (search by name, code or barcode, lines
// posted through jxc_spls_client), payment and settlement, the receipt, and the cashier's own-sales list.
#pragma once
#include "platform/db/write.h"
#include "platform/ui/window.h"
#include "platform/ui/write_view.h"
#include "till/sale_store.h"
#include "ui_sale.h"

#include <QPointer>

class QAction;
class QMenu;
namespace grid {
class Dataset;
}
namespace report {
class Report;
}

namespace till {

class TForm_store_xs1;
extern QPointer<TForm_store_xs1> Form_store_xs1;

class TForm_store_xs1 : public ui::Window<TForm_store_xs1, ui::MdiChild>, public Ui::TForm_store_xs1 {
    Q_OBJECT
public:
    explicit TForm_store_xs1(QWidget *parent = nullptr);

    // The controls of sale.ui (uic's members) are the window's named controls; the datasets are the grids'.
    grid::Dataset *ADOQ3;   // the sale's lines (DBGridEh4)
    grid::Dataset *ADOQ2;   // the goods search result (DBGridEh2)
    grid::Dataset *ADOQ_cx; // the own-sales list (DBGridEh5)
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
    // What an unknown outcome, or a saved write not shown, empties: the line entry and the payment panel (the sale may
    // be settled already).
    void clearEntry();
    void say(const QString &caption, const QString &text, QWidget *focus = nullptr);
    // Takes the search result's current row into the entry boxes (new-line mode, quantity 1).
    void takeGoods();
    QSqlDatabase conn_;
    // Shows what each write did: an unknown outcome, or a saved write not shown, empties the entry and reads the sale
    // again, now or before the window's next action (bills::kBillReadAgain).
    ui::WriteView view_;
    // The payment this window took last: a receipt printed again after 返回 still shows what was tendered and
    // the change given (neither is stored with the sale).
    struct Payment {
        QString billId;
        QString tendered, change;
    } lastPayment_;
};

} // namespace till
