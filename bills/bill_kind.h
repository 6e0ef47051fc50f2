// What makes one bill kind different from another. The bill window is written once; each kind is one of these
// descriptions (its number code, line procedure, partner, handler, pickers, prices, checks, texts and print labels).
#pragma once
#include <QList>
#include <QString>
#include <QVariantList>
#include <utility>

namespace bills {

// What tells a stored bill from every other besides its number: its kind code (flag) and its movement type (kclx),
// together. Every read and change of a bill picks its header row by all three, so a number held by a bill of
// another kind or movement type is never loaded, changed, stamped or deleted through this kind.
struct BillIdentity {
    QString flag;
    QString kclx;            // "" for a table without movement types (orders to manufacturers)
    bool kindColumns = true; // false: the kind keeps its bills in a table of its own, which tells them by number

    // The condition on a header row (with its alias, or none) and its values in order.
    QString where(const QString &alias = QString()) const;
    QVariantList key(const QString &billId) const;
    // Whether a stored kind code and movement type are this identity.
    bool is(const QString &storedFlag, const QString &storedKclx) const;
};

// The refusal of a number held by a bill of another kind or movement type.
QString otherKindText(const QString &billId);

// What the goods picker lists.
enum class GoodsList {
    Catalogue,    // every catalogue goods, with its stock summed over all rooms
    RoomStock,    // the room's goods whose stock summed over the batches is above 0
    RoomBatches,  // the room's stock rows, one per goods and batch
    RoomGoods,    // every goods with a stock row in the room, whatever its sum (a count may find it at 0)
    AverageCatalogue, // the catalogue without batch-costed goods, with the stock summed over all rooms
};

// Where @pcbh comes from when a line is posted.
enum class BatchRule {
    Generated, // receipts: a batch number built from the bill date for batch-costed goods
    Chosen,    // returns: the batch chosen in the picker or taken back from a line
    Procedure, // outgoing kinds: the procedure chooses the batches
};

// Which counter a kind's bill numbers come from.
enum class Numbering { StoreBill, Stocktake, PriceChange };

struct BillKind {
    QString formClass;   // "TForm_plstore"
    QString caption;     // "商品采购入库单"
    QString code;        // number code "1"
    QString flag;        // store_bill.flag the procedure writes
    QString kclx;        // store_bill.kclx the procedure writes ("" where the kind keeps bills of its own table)
    QString procedure;   // "jxc_cgrk1"
    QString listView;    // "view_sp_cgrk"
    QString templateName; // "jp_rk1.frf"
    QString title;       // var_bt
    // Where the kind's bills are stored (table names come from here, never from a typed text).
    QString headerTable = QStringLiteral("store_bill");
    QString lineTable = QStringLiteral("store_bill_list");
    QString summaryTable = QStringLiteral("store_bill_list_pchz");
    Numbering numbering = Numbering::StoreBill;
    bool headerFlag = true;   // the header table keeps the number code in flag (store bills)
    // The header column that names the partner ("" when the kind has none) and whether it names a room.
    QString partnerColumn = QStringLiteral("provide_id");
    bool partnerIsRoom = false;
    // Line columns read for the grids and for reversing (alias a), beyond the goods' own.
    QString lineColumns = QStringLiteral("a.amount, a.unit_price, a.unit, a.fact_money, a.pcbh, a.cbhsfs, a.note");
    // Columns of the list view, in the order of the list grid.
    QString listColumns = QStringLiteral("bill_id, room_id, total_money, sfsh, provider_name, user_id, handle_man, "
                                         "input_date, sh_czymc");
    // Procedure parameters a reversal takes from the line row besides the standard ones (parameter, column).
    QList<std::pair<QString, QString>> reverseColumns;

    QString partnerFlag;      // provider.flag of the partner: "1" suppliers, "2" customers
    GoodsList goods = GoodsList::Catalogue;
    QString offeredPrice;     // catalogue column offered by the goods picker (jj, bzpfj, sj)
    QString takeBackPrice;    // column put into the price box when a line is taken back (a catalogue price or unit_price)
    BatchRule batch = BatchRule::Generated;
    bool modifyMode = false;  // a line taken back is checked against the line grid's current row when posted
    bool stockLimit = false;  // outgoing: the quantity may not exceed the stock shown
    bool addsToLine = false;  // a goods posted again outside modify mode adds its quantity to the goods' line
    bool employeeHandler = false; // the handler is picked from the staff (name shown, code posted)
    bool batchSummary = false;    // lines shown as the per-goods summary, with a second grid of the batches
    bool saveDate = false;        // 保存单据 also writes the bill date
    bool clearHeaderOnNew = true; // 清空数据 also clears the header (otherwise only the line-entry boxes)
    int upDownMin = -10000;
    bool clearLineAfterRemove = true; // 删除明细 clears the line-entry boxes afterwards
    bool clearLineOnRemoveNo = false; // 删除明细 answered 否 clears them as well
    bool deleteChecks = false;        // 删除单据 checks number, handler and room before its question
    bool roomRequired = true;         // the bill names a room
    bool roomAdd = false;             // the room picker has 增加仓库
    bool partnerRequired = true;      // a line needs the partner box filled

    // Captions and labels.
    QString addCaption = QStringLiteral("保存明细");
    QString billNoLabel = QStringLiteral("单据号");
    QString roomLabel = QStringLiteral("仓库名称");
    QString partnerLabel;
    QString handlerLabel = QStringLiteral("操作员");
    QString amountLabel;
    QString stockBoxName = QStringLiteral("Edit_dqsl"); // the box that shows the room's stock
    QString addPartnerCaption;
    QString partnerDialog;    // master dialog of the partner picker's add button

    // Messages of posting a line.
    QString msgNoHandler;      // Edit_jsr empty
    bool noHandlerFocusNew = true; // the refusal sends the focus to 新增 (else to Edit_jsr)
    QString msgNoRoom;
    QString msgNoPartner;
    QString msgNoGoods;
    QString msgNoAmount;
    QString msgNoPrice;
    QString msgBadQuantity;       // quantity 0 or below (empty: left to the procedure)
    QString msgBadQuantityModify; // the same in modify mode
    QString msgStockShort;
    QString msgSaveNoPartner = QStringLiteral("供货单位不能为空,请重新输入"); // 保存单据 without a partner
    QString msgCommitFailed = QStringLiteral("事物提交失败!");
    bool commitFailedPlain = true; // plain message, else an information box "信息提示:"
    QString msgDeleteCommitFailed = QStringLiteral("事物提交失败！");
    bool deletePlain = true;       // 删除单据's messages are plain, else information boxes "信息提示"

    // Print labels.
    QString printDate;    // var_rq
    QString printPartner; // var_dw
    QString printPerson;  // var_ry
    bool printFactoryContacts = true; // var_dizhi, var_dianhua, var_chuanzhen, var_youbian

    BillIdentity identity() const { return {flag, kclx, headerFlag}; }
};

const BillKind &purchaseReceipt();
const BillKind &purchaseReturn();
const BillKind &wholesaleIssue();
const BillKind &retailSale();
const BillKind &salesReturn();

} // namespace bills
