// The product bill window design: header, single-line entry, the bill's lines, the money box, the
// list of stored bills of its kind, printing, on the base of every bill window (bills/bill_window_base.h). One window
// class, configured by a bills::BillKind (bill_head.h); each use is a window class of its own in product_bills.h. Later uses (internal stock-in, issues, returns, transfers,
// replenishment) are further kinds, with hooks where they differ:
//   - batchLens() / batchGoods(): what the two batch buttons do;
//   - PrepareReport(): the report variables and datasets (print tests render it).
#pragma once
#include "bills/bill_window_base.h"
#include "optical/bill_head.h"
#include "optical/work_key.h"
#include "platform/ui/window.h"
#include "platform/ui/write_view.h"

#include <QPointer>

class QComboBox;
class QDateTimeEdit;
class QFrame;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace grid {
class Dataset;
class DataGrid;
} // namespace grid
namespace report {
class Report;
}
namespace ui {
class PickerPanel;
}

namespace optical {

class BillHeadWindow : public bills::BillWindowBase {
    Q_OBJECT
public:
    BillHeadWindow(QWidget *parent, bool enterAsTab);

    // "1" when an opener has filled the window with a stored bill (its showing then numbers nothing).
    QString LoadedFlag;
    // Fills the window with a stored bill of its kind (the list's double-click and the query windows). False when
    // there is no such bill (or its room, or partner, is missing).
    Q_INVOKABLE bool LoadBill(const QString &billNo);
    void PrepareReport(report::Report &r);

    // Header.
    QLineEdit *Edit_billno, *Edit_kfname, *Edit_kfbh, *Edit_dwname, *Edit_dwbh, *Edit_jsr, *Edit_bz;
    QDateTimeEdit *DateTimePicker_billdate;
    QPushButton *Button3, *Button7; // 选择 room / partner
    // Line entry.
    QLineEdit *Edit_cl_name, *Edit_cl_bh, *Edit_cl_lx, *Edit_cl_unit, *Edit_cl_amount, *Edit_cl_dj, *Edit_childnote;
    QPushButton *Button4, *BitBtn_Add, *BitBtn_Del;
    // Money box.
    QGroupBox *GroupBox_money;
    QLineEdit *Edit_zje, *Edit_djje = nullptr, *Edit_yjje = nullptr, *Edit_jzzt = nullptr;
    QPushButton *Button2 = nullptr;              // 结账记录
    QComboBox *ComboBox_tiaohuan = nullptr;      // 调换状态
    QPushButton *Button5 = nullptr;              // 状态保存
    // Lines.
    grid::DataGrid *DBGridEh4;
    grid::Dataset *ADOQ4;
    // Pickers.
    ui::PickerPanel *Panel1, *Panel2, *Panel3;
    grid::Dataset *ADOQ1, *ADOQ2, *ADOQ3;
    // Bill list.
    QFrame *Panel4;
    QListWidget *ListBox1;
    QToolButton *SpeedButton2;
    // Commands.
    QPushButton *BitBtn9, *BitBtn2 = nullptr, *BitBtn_query, *BitBtn_clear, *BitBtn_print, *BitBtn10, *BitBtn_Close;
    QPushButton *BitBtn_batchLens = nullptr, *BitBtn_batchGoods = nullptr;

    // Handlers (the names of the design).
    void Edit_billnoEnter();
    void Edit_billnoExit();
    void BitBtn_AddClick();
    void BitBtn_DelClick();
    void BitBtn9Click();
    void BitBtn2Click();
    void BitBtn_queryClick();
    void ListBox1DblClick();
    void BitBtn_clearClick();
    void Button2Click();
    void Button5Click();
    void BitBtn_printClick();
    void BitBtn10Click();
    void BitBtn1Click(); // 增加单位
    void BitBtn_pljpClick();
    void BitBtn_pljjClick();
    void clearchild();
    // The header boxes emptied (清空数据 and after a deletion); a kind with boxes of its own empties them too.
    virtual void clearmain();

protected:
    void setupHead(const bills::BillKind &kind);
    void shown() override;
    // The batch buttons' work (kinds with batch buttons).
    virtual void batchLens();
    virtual void batchGoods();
    // The header as the window holds it (a use adds the values of its own boxes in headValues).
    virtual bills::BillHeader values() const;
    // After a picker's row went into the room or partner boxes: the focus on to the next box.
    void roomTaken() override;
    void partnerTaken() override;
    // Further hooks of later kinds; the defaults do nothing.
    virtual void headValues(bills::BillHeader &) const {} // more header values from the window's own boxes
    virtual void headLoaded(const bills::BillHeader &) {} // a stored header was shown
    virtual bool addChecks() { return true; }             // further checks of 增加明细 (false: refused, shown)
    // What a write whose outcome is unknown clears, since taken again it could be written twice: the line entry,
    // and the boxes of a kind's own writes (the source numbers of a take-over).
    virtual void clearEntry() { clearchild(); }
    // Shows what the window's writes did: every writing handler of a kind goes through it, so one read-again before
    // the next action covers them all.
    ui::WriteView &writeView() { return view_; }
    virtual void reportPrepared(report::Report &) {}      // more report variables and datasets
    // The report 打印 and 表样 show; a kind with a print of its own fills it here.
    void printed(report::Report &r) override { PrepareReport(r); }
    // The header a batch button's child opens on, as a value: the bill, date, room, handler and note, and the
    // partner as the goods' supplier. A kind whose partner is another room or a customer gives it as the other room.
    virtual bills::BillHeader childHeader() const;
    // The child's window of a batch button: the user's work rows emptied (a stored batch bill of the button's class
    // expanded into them), then the child cls opened modally on this window's header. A missing child is reported.
    void openBatchChild(bool lens, const QString &cls, const QString &billNo);
    QString currentYear() const { return year(); }

    // Message helpers besides the base's information box: a plain box (the focus then goes to the box to correct), a
    // question.
    void plain(const QString &text, QWidget *focus = nullptr);
    bool ask(const QString &caption, const QString &text);

private:
    // The steps of setupHead: the layout from top to bottom, then the handlers.
    void layHeader(QVBoxLayout *main);
    void layLineEntry(QVBoxLayout *main);
    void layPickers(QVBoxLayout *main);
    void layBillList(QVBoxLayout *main);
    void layMoneyBox(QVBoxLayout *main);
    void layLines(QVBoxLayout *main);
    void layCommands(QVBoxLayout *main);
    void connectPickers();
    void connectCommands();

    // The bill as stored, read again after a write whose outcome is unknown or was not shown: its header and lines,
    // or, when the bill the window showed is gone, a new bill.
    void readStored();

    bool headerChecks(bool partner);
    void number();
    // A bill without a number: the batch buttons wait for one (their grids would take work they could not store),
    // with the reason in view beside them.
    void showNumberMissing(bool missing);
    void reopenLines();
    void linesOpened(); // the money box from the lines and payments
    void fillFrom(const bills::BillHeader &h);
    bool batchChecks();
    void expandAndOpen(bool lens);
    QString year() const;

    // Shows what the window's writes did; the bill as stored is what it reads again, the line entry what it clears.
    ui::WriteView view_;
    QLabel *Label_nobillno = nullptr; // why the bill has no number, while it has none
    bool numberTold_ = false;          // the missing company number was said in this showing
};

} // namespace optical
