// The replenishment head windows: the product bill design (optical/bill_head_window.h) configured for the
// replenishment documents (replenishment/documents.h). One window class per document kind:
//   TForm_buhuo_nbcgrk  "内部进货申请单"    purchase request (kind "1"), the other side is the room asked to supply;
//                                          its hidden 导入 takes an issue bill over into an internal purchase stock-in
//   TForm_buhuo_nbdbr   "批量调拨入申请单"  transfer-in request (kind "A")
//   TForm_buhuo_nbdbc   "调拨发货单"        transfer-out dispatch (kind "B"), checks the room's stock less other open
//                                          dispatches of the room
//   TForm_buhuo_nbplth  "内部退货申请单"    internal return request (kind "3"), checks the room's stock, and takes an
//                                          internal purchase stock-in bill over into a return bill (导入)
//   TForm_buhuo_pltuihuo "向厂家退货配货单" return-to-manufacturer list (kind "2"), the other side is the supplier; its
//                                          添加产品 opens the product picker (replenishment/picker.h)
//   TForm_buhuo_plnbfh  "省公司配货单"      head-company shipment (kind "6"): the head of the shipment grid and list
//
// Every header, line, number, imported state and deletion goes through DocumentStore: numbers are reserved, a number
// belongs to one kind, an imported document refuses change and deletion, 删除单据 deletes only a document of the
// window's kind. Nothing here moves stock except the take-overs (导入: bills::takeOverBill by the take-over rule of
// the window's kind), which post a store bill by the stock rules (movement type, totals, recount of every goods) in
// one transaction.
#pragma once
#include "optical/bill_head_window.h"
#include "replenishment/documents.h"
#include "replenishment/take_over_store.h"
#include "platform/ui/write_view.h"

#include <QPointer>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace report {
class Report;
}

namespace replenishment {

const bills::BillKind &purchaseRequestHead();
const bills::BillKind &transferInRequestHead();
const bills::BillKind &transferOutHead();
const bills::BillKind &internalReturnHead();
const bills::BillKind &returnListHead();
const bills::BillKind &shipmentHead();

class ReplenishmentHead : public optical::BillHeadWindow {
    Q_OBJECT
public:
    ReplenishmentHead(QWidget *parent, bool enterAsTab);
    DocumentStore documents() const;

    // The other side's boxes: Edit_ckkf / Edit_ckkfbh (a room) or Edit_dwname / Edit_dwbh (a supplier).
    QLineEdit *Edit_ckkf, *Edit_ckkfbh;
    QLineEdit *Edit_ck_billno = nullptr; // the stock bill to take over (出库单号 / 入库单号)
    QPushButton *BitBtn_import = nullptr, *Button5 = nullptr;
    QComboBox *ComboBox_jgbz = nullptr; // 价格标准 (room-to-room documents)

    // Fills the window with a stored document of its kind; false when there is none.
    bool LoadDocument(const QString &billNo);
    void PrepareDocumentReport(report::Report &r);

    void AddLine();
    void DeleteLine();
    void DeleteDocument();
    void ListDocuments();
    void ListDoubleClicked();
    void OpenLensChild();
    void OpenGoodsChild();
    void ImportClick();
    void PickerClick();
    void PriceBasisChanged();

protected:
    void setupReplenishment(const bills::BillKind &kind);
    // 打印 and 表样 show the document's own print.
    void printed(report::Report &r) override { PrepareDocumentReport(r); }

private:
    void rebind(QAbstractButton *b, void (ReplenishmentHead::*handler)());
    void openLines();
    bills::BillHeader headerValues() const;
    bool boxChecks(bool forChild);
    void openChild(bool lens);
    // The document's lines read again after a child window (lens grid, goods list, picker) that may have written them.
    void showChildWrites(const QString &billNo);
    QString roomName(const QString &roomId) const;
    // The document on show read again as stored (its lines alone when it is no longer stored).
    void readDocument();

    ui::WriteView view_{this, [this] { readDocument(); }, [this] { clearchild(); }};
};

} // namespace replenishment

VEX_WINDOW(Form_buhuo_nbcgrk, replenishment::ReplenishmentHead)   // 内部进货申请单
VEX_WINDOW(Form_buhuo_nbdbr, replenishment::ReplenishmentHead)    // 批量调拨入申请单
VEX_WINDOW(Form_buhuo_nbdbc, replenishment::ReplenishmentHead)    // 调拨发货单
VEX_WINDOW(Form_buhuo_nbplth, replenishment::ReplenishmentHead)   // 内部退货申请单
VEX_WINDOW(Form_buhuo_pltuihuo, replenishment::ReplenishmentHead) // 向厂家退货配货单
VEX_WINDOW(Form_buhuo_plnbfh, replenishment::ReplenishmentHead)   // 省公司配货单


namespace replenishment {
// Registers the head windows and the product picker with the form registry (no menu opens them).
void registerHeads();
} // namespace replenishment
