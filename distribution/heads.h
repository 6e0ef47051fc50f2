// The store-side bill heads: kinds of the product bill design (optical/bill_head_window.h) whose partner is another
// room or a customer, with a price standard, the take-over of a stored bill ("导入出库单"), the take-over of a
// replenishment document ("导入申请单") and the buttons opening their lens grid and goods list.
//
// Internal distribution: 内部采购入库 (kind "1", NR), 商品出库处理 (kind "6", FH), 镜片镜架内部批量退货 (kind "3", NT).
// The transfer heads (transfers/heads.h) are further kinds of the same window.
//
// A take-over is one transaction: the new header (with roomout_bill_id or import_bill_id), the copied lines, the
// settlement columns and the recount of every goods; a source is taken over once.
#pragma once
#include "optical/bill_head_window.h"

#include <optional>

class QComboBox;
class QLabel;

namespace distribution {

// Which stored bill a head takes over, and its messages (number + text pairs).
struct TakeOverRule {
    QString flag;                 // source kind
    QStringList kclx;             // its movement types
    bool matchDestination = false; // the source must name this bill's room as its destination
    bool customerIssues = false;   // with matchDestination: a source whose other side is no room (an issue to a
                                   // customer) binds only its issuing room
    bool returnOf = false;         // the source's room is this bill's room and its other room this bill's source room
    QString msgEmpty, msgAskHead, msgAskTail, msgMissingHead, msgMissingTail, msgRoomHead, msgRoomTail;
};

// The rules of taking over an issue ("批发出库") and a transfer ("调拨"): source kind and messages.
TakeOverRule wholesaleRule(const char *flag, const char *kclx);
TakeOverRule transferRule(const char *flag, const char *kclx);

// A room-partner head kind (partner "来源库房", 保存单据 not shown), and the four price standards of the stores.
optical::BillHeadKind headKind(const char *cls, const char *caption, const char *flag, const char *kclx,
                               const char *templ);
QStringList storePrices();

enum class HeadPrint {
    Receipt, // jp_nbrk.frf: lines, ADOQ5 header, payments and handler
    Issue,   // jp_phd1.frf: lines, frDBDataSet_prn1, totals, customer
    Plain,   // lines and ADOQ5 header with both room names, date and company name
    Partner, // lines and ADOQ5 header with the receiving room and the partner row (older transfer-in)
};

struct StoreHeadKind {
    optical::BillHeadKind head;
    bool sourceRoom = true; // the partner is a room (Edit_ckkf, Edit_ckkfbh); else a customer (Edit_dwname, Edit_dwbh)
    QString sourceCodeLabel = QStringLiteral("来源库编号");
    bool sameRoomRefused = true;
    std::optional<TakeOverRule> takeOver;
    bool sourceBillBox = true; // Edit_ck_billno (with BitBtn_import when the head takes a stored bill over)
    QString sourceBillLabel = QStringLiteral("出库单号"), importCaption = QStringLiteral("导入出库单");
    QString requestFlag; // buhuo_bill kind taken over by Button1; empty: none
    bool requestShown = true;
    QString requestLabel = QStringLiteral("导入单号"), requestCaption = QStringLiteral("导入申请单");
    QStringList priceItems; // ComboBox_jgbz; empty: none (the price is typed)
    QString lensChild, goodsChild, lensCaption, goodsCaption;
    QString lensButton = QStringLiteral("BitBtn_pljzjp"), goodsButton = QStringLiteral("BitBtn_pljzjj"); // their names
    bool childrenExpand = true; // the work rows are emptied (and a stored batch bill expanded) before a child opens
    HeadPrint print = HeadPrint::Plain;
};

const StoreHeadKind &internalReceipt(); // TForm_nbcgrk "内部采购入库"
const StoreHeadKind &goodsIssue();      // TForm_pl_pf "商品出库处理"
const StoreHeadKind &internalReturn();  // TForm_nbplth "镜片镜架内部批量退货"

// The take-overs of a store-side head.
class HeadTakeOver {
public:
    HeadTakeOver(QSqlDatabase db, const StoreHeadKind &kind) : db_(std::move(db)), k_(kind) {}

    // The bill of this kind that copied a stored bill (roomout_bill_id), or that took a request over
    // (import_bill_id, any store bill); empty when none did.
    QString takenBy(const QString &sourceNo) const;
    QString requestTakenBy(const QString &requestNo) const;

    // A stored bill of the rule's kind copied into a new bill of this kind under h.billNo, from h.otherRoomId: the
    // header (the source's batch marks, roomout_bill_id = sourceNo), its lines, settlement, recount. Refused
    // (Refusal, nothing written) when the source is missing, of another room, already taken over, the number is
    // taken, or (outgoing kinds) the room's stock is short. db::Error: rolled back.
    void takeOverBill(const bills::BillHeader &h, const QString &sourceNo);
    // Whether a line-by-line document of the kind's request flag has this number.
    bool requestQualifies(const QString &requestNo) const;
    // The document becomes the bill of h.billNo: this kind's bill of that number (if any) is replaced, the header
    // takes the document's rooms, partner and remark with this kind's flag and movement type, import_bill_id and the
    // window's date; lines copied; settlement; every goods of the old and new lines recounted.
    void takeOverRequest(const bills::BillHeader &h, const QString &requestNo);

private:
    void checkStock(const QString &roomId, const QString &roomName, const QString &lineTable, const QString &billNo);

    QSqlDatabase db_;
    const StoreHeadKind &k_;
};

// The window of a store-side head.
class StoreHeadWindow : public optical::BillHeadWindow {
    Q_OBJECT
public:
    StoreHeadWindow(QWidget *parent, bool enterAsTab);
    const StoreHeadKind &storeKind() const { return *sk_; }

    // The partner boxes: Edit_ckkf / Edit_ckkfbh for room partners (the design's Edit_dwname / Edit_dwbh renamed).
    QLineEdit *Edit_ckkf = nullptr, *Edit_ckkfbh = nullptr;
    QLineEdit *Edit_ck_billno = nullptr, *Edit_drddbh = nullptr;
    QPushButton *BitBtn_import = nullptr, *Button1 = nullptr;
    QComboBox *ComboBox_jgbz = nullptr;
    QPushButton *BitBtn_pljzjp = nullptr, *BitBtn_pljzjj = nullptr;

    void BitBtn_importClick();
    void Button1Click();
    void ComboBox_jgbzChange();
    void BitBtn_pljzjpClick();
    void BitBtn_pljzjjClick();

protected:
    void setupStoreHead(const StoreHeadKind &kind);
    void headValues(bills::BillHeader &h) const override;
    bills::BillHeader childHeader() const override;
    void clearmain() override;
    void headLoaded(const bills::BillHeader &h) override;
    bool addChecks() override;
    void reportPrepared(report::Report &r) override;

    bool takeOverChecks();

private:
    bool childChecks(bool lens);
    void openChild(bool lens);
    const StoreHeadKind *sk_ = nullptr;
};

} // namespace distribution

VEX_WINDOW(Form_nbcgrk, distribution::StoreHeadWindow) // 内部采购入库
VEX_WINDOW(Form_pl_pf, distribution::StoreHeadWindow)  // 商品出库处理
VEX_WINDOW(Form_nbplth, distribution::StoreHeadWindow) // 镜片镜架内部批量退货

namespace distribution {
// Registers the store-side heads of internal distribution with the form registry.
void registerHeads();
} // namespace distribution
