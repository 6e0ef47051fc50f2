// The bill viewers: read-only windows that show one stored bill (header boxes and line grid) and print it on its
// template. One window design, five members: the receipt viewer TForm_storexs, the stocktake viewer TForm_store_pd,
// the exchange viewer TForm_store_thh, the damage viewer TForm_store_sunhuaicx and the internal-return viewer
// TForm_nboutstorexs. The opener sets ShowBillNo and ShowBillDate and shows the window; each member shows only
// bills of its own kind.
#pragma once
#include "bills/bill_kind.h"
#include "bills/shown_bill.h"
#include "platform/grid/datagrid.h"
#include "platform/ui/window.h"
#include "reports/bill_viewer_store.h"

#include <QPointer>

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace report {
class Report;
}
namespace ui {
class DatePicker;
}

namespace reports {

class BillViewer : public ui::DialogWindow, public bills::ShownBill {
    Q_OBJECT
public:
    BillViewer(QWidget *parent, bool enterAsTab);

    QString ShowBillNo, ShowBillDate;
    // Sets the two texts; openers of any folder reach it through bills::ShownBill, or by name, as they reach the
    // transfer-in viewer's.
    Q_INVOKABLE void SetViewedBill(const QString &billNo, const QString &billDate) override
    {
        ShowBillNo = billNo;
        ShowBillDate = billDate;
    }

    QLineEdit *Edit_billno = nullptr, *Edit_jsr = nullptr, *Edit_kfname = nullptr, *Edit_kfbh = nullptr,
              *Edit_bz = nullptr, *Edit_zje = nullptr, *Edit_dwname = nullptr, *Edit_dwbh = nullptr,
              *Edit_djje = nullptr, *Edit_yjje = nullptr, *Edit_jzzt = nullptr, *Edit_jzdj = nullptr;
    ui::DatePicker *DateTimePicker_billdate = nullptr;
    QGroupBox *GroupBox_lines = nullptr;
    grid::DataGrid *DBGridEh4 = nullptr;
    grid::Dataset *ADOQ1 = nullptr;      // the lines
    grid::Dataset *ADOQ_print = nullptr; // the print header
    grid::Dataset *ADOQ_factory = nullptr; // the company record
    QPushButton *PrintButton = nullptr;  // 打印单据 BitBtn_print, or 打印 BitBtn1
    QPushButton *BitBtn_Close = nullptr;
    QPushButton *BitBtn_jzjl = nullptr;  // 结账记录 (receipt viewer)

    ViewerKind kind() const { return kind_; }

    // Fills the window from the bill ShowBillNo names (showing does this when both texts are set). False when it
    // stayed empty: a date that is no date, or a bill of another kind (both are reported).
    bool LoadShownBill();
    void PrintClick();
    void BitBtn_jzjlClick();
    // The report of 打印单据 with its data and variables; false when the template could not be loaded.
    bool PrepareReport(report::Report &r);

protected:
    void setupViewer(ViewerKind kind);
    void shown() override;

private:
    void clearBoxes();
    ViewerKind kind_ = ViewerKind::Receipt;
    bills::BillIdentity shown_; // kind code and movement type of the bill on show: its payments are its own
};

void registerBillViewers();

// The window that shows stored bills of a movement type read-only: receipts, stocktakes ("PD"), exchanges, damages,
// internal returns and transfer-ins; "" for a type that no viewer shows.
QString viewerOf(const QString &movementType);
// Opens a stored bill in the viewer of its movement type, owned by owner, through the form registry. False (and
// nothing opened) when no viewer shows bills of its type.
bool openInViewer(QWidget *owner, const QString &billNo, const QString &billDate);

} // namespace reports

VEX_WINDOW(Form_storexs, reports::BillViewer)          // 材料入库单资料明细查询
VEX_WINDOW(Form_store_pd, reports::BillViewer)         // 材料盘点资料明细查询
VEX_WINDOW(Form_store_thh, reports::BillViewer)        // 产品调换货资料明细查询
VEX_WINDOW(Form_store_sunhuaicx, reports::BillViewer)  // 产品损坏明细查询
VEX_WINDOW(Form_nboutstorexs, reports::BillViewer)     // 产品内部退货资料明细查询

