// The bill window of the kinds that post through a line procedure: the layout, the life of a bill and the list of
// stored bills that these kinds share, on the base of every bill window (bill_window_base.h). A kind's window
// derives from it and passes its description (bill_kind.h); everything that differs between kinds is read from that
// description.
//
// Layout: the list panel on the left (period, audit and number criteria over the list grid DBGridEh5), the narrow
// strip Panel8 that shows or hides it, and the bill panel: header strip, the line grid in "单据明细" (and the
// per-batch grid of the outgoing kinds), the line-entry strip, the command buttons and the hidden picker panels.
#pragma once
#include "bills/bill_window_base.h"
#include "platform/grid/datagrid.h"
#include "platform/ui/write_view.h"
#include "ui_bill_window.h"
#include <QString>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace report {
class Report;
}
namespace ui {
class DateTimePicker;
class MoneyEdit;
class PeriodSelector;
class PickerPanel;
class QuantityEdit;
} // namespace ui

namespace bills {

class BillWindow : public BillWindowBase, public Ui::BillForm {
    Q_OBJECT
public:
    BillWindow(QWidget *parent, bool enterAsTab);
    ~BillWindow() override;

    // Fills the window with a stored bill; works before the window is shown. A number with no header of this
    // kind leaves the window as it was and says so.
    void LoadBill(const QString &billNo);
    void LockBill();
    void UnlockBill();
    // The report of 打印单据 with its variables and datasets, ready to preview (tests render it to a file).
    void PrepareReport(report::Report &report);
    // The columns of the bill list (查询): the partner column under `partnerTitle`, the room's shown or not.
    static QList<grid::Column> billListColumns(const QString &partnerTitle, bool roomShown = true);

    // The controls of the layout (bill_window.ui) are the members of Ui::BillForm, named as the components:
    // Edit_billno, DateTimePicker_billdate, Edit_kfname/Edit_kfbh, Edit_dwname/Edit_dwbh, Edit_jsr/Edit_jsrbh,
    // Edit_zy, Edit_bz, Label_shenhe, Button3/7/5, the line-entry boxes, the command buttons, DBGridEh4/6/5,
    // PeriodBox (ComboBox_sjd and the four pickers), ComboBox_zhuangtai, Edit_cx_bill_id, BitBtn_query, Panel6,
    // Panel8. Edit_dqsl carries the kind's name for its stock box (Edit_current_num in the purchase return).
    grid::Dataset *ADOQ4 = nullptr, *ADOQ6 = nullptr, *ADOQ_cx = nullptr;
    // Picker panels and their datasets.
    ui::PickerPanel *RoomPanel = nullptr, *PartnerPanel = nullptr, *GoodsPanel = nullptr, *EmployeePanel = nullptr;
    grid::Dataset *ADOQ1 = nullptr, *ADOQ2 = nullptr, *ADOQ5 = nullptr, *ADOQ7 = nullptr;
    // The "×" of the list's criteria strip (Panel4), shown in the kinds that have it.
    QToolButton *SpeedButton2 = nullptr;

protected:
    // Builds the window for a kind: called once by the kind's constructor.
    void setupBill(const BillKind &kind);
    // What showing the window does (the kind's shown calls it).
    void shown() override;
    // Values a kind's procedure declares beyond the standard list (a receiving room …), for posting (true) or
    // reversing (false).
    virtual ExtraParams extraParams(bool posting) const;
    // Hooks of the kinds whose window has boxes of its own.
    virtual void prepareLine() {}                 // before a line's checks (fills blanks the kind defaults)
    virtual bool checkLine() { return true; }     // after the header checks; false stops (the hook said why)
    virtual void goodsChosen(int) {}              // after the goods picker filled the line entry
    virtual void lineTakenBack() {}               // after a line of the grid filled the line entry
    virtual void childCleared() {}
    virtual void mainCleared() {}
    virtual void headerLoaded(const BillHeader &) {}
    virtual void headerLockChanged(bool) {}
    virtual void reportPrepared(report::Report &) {}

    // Handlers.
    void BitBtn_AddClick();
    void BitBtn_DelClick();
    void BitBtn_newClick();
    void BitBtn_saveClick();
    void BitBtn_shenheClick();
    void BitBtn_del_allClick();
    void BitBtn_clearClick();
    void BitBtn_printClick();
    void BitBtn_jsqClick();
    void BitBtn_queryClick();
    void DBGridEh4DblClick();
    void DBGridEh5DblClick();
    void Panel8Click();
    void Button3Click();
    void Button7Click();
    void Button4Click();
    void Button5Click();
    void BitBtn_addspClick();
    void Edit_billnoEnter();
    void Edit_billnoExit();
    void PartnerAddClick();
    void roomTaken() override;
    void partnerTaken() override;
    void GoodsChosen(int row);
    void EmployeeChosen(int row);

    bool eventFilter(QObject *watched, QEvent *event) override;

    // The bill date as the procedures receive it.
    QString billDateText() const;
    void clearChild();

    void printed(report::Report &r) override { PrepareReport(r); }

private:
    // The bill as the boxes show it, with the stamp this window read; handler: the employee code in the sales kinds.
    BillHeader billHeader() const;
    // The handler the boxes name: in the sales kinds its employee code, also for a name typed without the picker.
    QString pickedHandler() const;
    void clearMain();
    void reopenLines();
    void emptyLines();
    // Room, partner and handler are the header's once the bill has a line: the procedure refuses others.
    void updateHeaderLock();
    // What a write of the bill says: text when nothing was saved, in a plain box or one captioned kInfo.
    ui::WriteTexts texts(const QString &failed, bool plain, const QString &saved = QString()) const;
    // A line added (BitBtn_AddClick) is checked, numbered, then posted. lineChecked runs the line's checks in their
    // order of precedence and tells the first that refuses; lineNumbered draws the bill's number for a bill without
    // one, so a refused line uses none; postLine writes the line through the bill store and shows what it did.
    bool lineChecked();
    bool lineNumbered();
    void postLine();
    // The bill read again as it is stored (header, audit mark, stamp and lines); one that is gone shows no lines.
    void reloadBill();
    void buildLayout();

    bool laidOut_ = false; // the .ui's controls exist
    db::RowStamp stamp_;   // of the header as this window read it (loaded, or created by its first line)
    // Shows what each write did: an unknown outcome, or a saved write not shown, empties the line entry and reads the
    // bill again, now or before the window's next action (kBillReadAgain).
    ui::WriteView view_;
};

} // namespace bills
