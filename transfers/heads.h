// The transfer heads: 调拨出库单 (kind "B", DC) and 调拨入库单 (kind "A", DR) on the store-side head design
// (distribution/heads.h), the older 产品调拨入库单 (kind "3", DR) and its viewer 调拨入明细显示.
//
// A transfer-in takes a stored transfer-out over once; its goods then cost what left the sending room (the stock
// ledger costs a DR line from the lines of the bill named in roomout_bill_id).
#pragma once
#include "distribution/heads.h"

class QDateTimeEdit;

namespace grid {
class DataGrid;
class Dataset;
} // namespace grid

namespace transfers {
const bills::BillKind &transferOut();      // TForm_nbdbc "调拨出库单"
const bills::BillKind &transferIn();       // TForm_nbdbr "调拨入库单"
const bills::BillKind &olderTransferIn();  // TForm_dbr "产品调拨入库单"
} // namespace transfers

VEX_WINDOW(Form_nbdbc, distribution::StoreHeadWindow) // 调拨出库单
VEX_WINDOW(Form_nbdbr, distribution::StoreHeadWindow) // 调拨入库单
VEX_WINDOW(Form_dbr, distribution::StoreHeadWindow)   // 产品调拨入库单

class TForm_dbrmx;
extern QPointer<TForm_dbrmx> Form_dbrmx;

// 调拨入明细显示: one stored transfer-in bill (ViewBillNo, ViewBillDate set by the opener) with its settlement state
// and lines, printed on cldbr.frf. It saves nothing.
class TForm_dbrmx : public ui::Window<TForm_dbrmx> {
    Q_OBJECT
public:
    explicit TForm_dbrmx(QWidget *parent = nullptr);
    void shown() override;

    QString ViewBillNo, ViewBillDate;
    // Sets the two texts; the query windows open the viewer by name and reach this through the meta-object.
    Q_INVOKABLE void SetViewedBill(const QString &billNo, const QString &billDate)
    {
        ViewBillNo = billNo;
        ViewBillDate = billDate;
    }
    QLineEdit *Edit_billno, *Edit_kfname, *Edit_kfbh, *Edit_bckfname, *Edit_bckfbh, *Edit_jsr, *Edit_zje, *Edit_djje,
        *Edit_yjje, *Edit_jzzt, *Edit_bz;
    QDateTimeEdit *DateTimePicker_billdate;
    grid::DataGrid *DBGridEh1;
    grid::Dataset *ADOQ3;
    QPushButton *BitBtn1, *Button1, *BitBtn_Close;

    void BitBtn1Click(); // 打印
    void Button1Click(); // 表样
    void PrepareReport(report::Report &r);
};

namespace transfers {
// Registers the transfer heads and the viewer with the form registry.
void registerHeads();
} // namespace transfers
