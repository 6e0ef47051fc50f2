// 结帐记录: part payments against one stored bill. The opener fills the public boxes, OweSide and Identity, then shows
// it. Payments change only for a user who may open a window that writes bills of Identity (whichever window opened
// this one, a read-only viewer among them); anyone else reads them.
#pragma once
#include "bills/bill_kind.h"
#include "bills/bill_store.h"
#include "platform/ui/window.h"
#include "platform/ui/write_view.h"
#include "ui_settlement.h"
#include <QPointer>

class QLineEdit;
class QPushButton;
namespace grid {
class Dataset;
class DataGrid;
} // namespace grid

class TForm_qkjl;
extern QPointer<TForm_qkjl> Form_qkjl;

class TForm_qkjl : public ui::Window<TForm_qkjl>, public Ui::TForm_qkjl {
    Q_OBJECT
public:
    explicit TForm_qkjl(QWidget *parent = nullptr);
    void shown() override;

    QString OweSide; // partner side of the payments: "1" supplier-side and internal bills, "2" customer bills
    // Kind code and movement type of the bill Edit_billno names: payments are refused when the number is held by a
    // bill of another identity.
    bills::BillIdentity Identity;

    // The boxes, buttons and DBGridEh1 are the members of Ui::TForm_qkjl (settlement.ui).
    grid::Dataset *ADOQ1 = nullptr;

    void BitBtn_addClick();
    void BitBtn_saveClick();
    void BitBtn_delClick();
    void DBGridEh1DblClick();
    // Whether this user may add, change and delete the payments (set when shown).
    bool mayChange() const { return mayChange_; }

private:
    bool mayChange_ = false;
    bool checkEntry(); // the checks 增加 and 保存 share; false after a refusal
    void adding();     // the entry cleared: back to adding a payment
    // The buttons of the state shown: adding, or editing the payment taken from the list; all three while the list
    // is to be read again, so that whichever the user presses reads it (or says why it cannot).
    void enableButtons();
    // Before an action: true when the list shows the payments as stored; otherwise reads it again and says so (or
    // why it could not), and the action is not run.
    bool listCurrent();
    bills::SettlementStore store() const;
    bills::Payment payment() const;
    // The payments listed and the settlement boxes as stored.
    void readPayments();
    void showSettlement(const bills::Settlement &s);
    // Runs a change of the payments through the view: failed (a plain box) or saved, the list read again, then
    // saved said.
    void change(const std::function<bills::Settlement()> &write, const QString &failed, const QString &saved);
    ui::WriteView view_;

protected:
    // A double click on the list while it is to be read again (it shows nothing after a failed reading) reads it.
    bool eventFilter(QObject *watched, QEvent *event) override;
};
