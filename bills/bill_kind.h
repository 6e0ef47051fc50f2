// What makes one bill kind different from another. Every bill window, product head, store-side head and
// replenishment head is written once; each kind is one of these descriptions (its tables, identity, posting, partner,
// checks, texts and print labels, and the rules of the window that shows it).
#pragma once
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>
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
// The refusals of a change to, and of the deletion of, an audited bill.
QString auditedChangeText();
QString auditedDeleteText();
// The refusals of a line added to, a payment to, a save and an audit of a stored bill another workstation deleted
// meanwhile.
QString deletedBillLineText(const QString &billId);
QString deletedBillPaymentText(const QString &billId);
QString deletedBillSaveText(const QString &billId);
QString deletedBillAuditText(const QString &billId);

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

// How a line of the kind reaches the stock.
enum class Posting {
    LineProcedure, // the kind's line procedure posts (and reverses) each line
    LinesRecount,  // the lines are written and the goods recounted from every stored line
    LinesOnly,     // orders and requests (buhuo_bill): the lines are written, no stock moves
};

// The money box of a product head.
enum class MoneyBox {
    Settlement, // 本单总金额, 待结金额, 已结金额, 结帐状态 and 结账记录 (part payments)
    Total,      // 本单总金额 alone (exchange and damage bills)
    None,       // orders: no money box
};

// What the batch buttons of a product head do.
enum class BatchButtons {
    None,
    Hidden,  // 产品入库单: hidden buttons opening the batch stock-in grid and list
    Receipt, // 厂家直发2: expand a stored batch receipt into the grid or list and open it
    Return,  // 产品退货出库: expand a stored batch return into the return grid or list and open it
    Order,   // 厂家直发: open the manufacturer order grid or list
};

// How the rooms of a stored bill must stand to the rooms of the bill that takes it over.
enum class SourceRooms {
    SentHere, // the source left the taking bill's other room (its room_id) for the taking bill's room
    ReturnOf, // the source brought goods into the taking bill's room (its room_id) from the taking bill's other room
};
// How the source's other side (its roomout_id) must name the room it was sent to (SentHere: the taking bill's room)
// or came from (ReturnOf: the taking bill's other room).
enum class SourceSide {
    Named,     // it names that room
    NamedRoom, // it names that room when it names a room of the chain; a customer, or nothing, binds no room
};

// The take-over of a stored bill by a kind's 导入: which bill it takes (kind code and movement types), the bill it
// writes, how the rooms must stand, how the lines are copied, and what the user is told. One rule per kind that takes
// a stored bill over, stated with the kind; bills::takeOverBill (bills/take_over.h) runs it.
struct TakeOverRule {
    QString flag;      // the source's kind
    QStringList kclx;  // and its movement types
    BillIdentity into; // the bill written; an empty flag: the kind's own identity
    SourceRooms rooms = SourceRooms::SentHere;
    SourceSide side = SourceSide::NamedRoom;
    bool linePerGoods = false;      // one line per goods in code order (a source may hold a goods in several batch
                                    // lines); else the source's lines as stored, with their money
    bool shortageNamesGoods = true; // the refusal of a shortage (kinds whose lines may not exceed the room's stock)
                                    // names the goods
    // Messages. msgEmpty: no number typed; msgAsk: the question before ("%1" the number); msgMissing: no bill of the
    // source's kind and movement types; msgOtherSource: it did not leave (SentHere) or come into (ReturnOf) the room
    // it must, msgOtherRooms: its other side does not name the room it must; msgTaken: another bill took it over
    // ("%2" that bill); msgNoLines: it has no lines (empty: a source without lines is copied). "%1" is the source's
    // number.
    QString msgEmpty, msgAsk, msgMissing, msgOtherSource, msgOtherRooms, msgTaken, msgNoLines;
};

// The print of a store-side head.
enum class HeadPrint {
    Receipt, // jp_nbrk.frf: lines, ADOQ5 header, payments and handler
    Issue,   // jp_phd1.frf: lines, frDBDataSet_prn1, totals, customer
    Plain,   // lines and ADOQ5 header with both room names, date and company name
    Partner, // lines and ADOQ5 header with the receiving room and the partner row (older transfer-in)
};

// How the lens grids and goods lists of a kind write its bills (optical/posting.h runs them): the header table, the
// kind code and movement type they write, and the rules of their submit.
struct BatchPostingRules {
    bool orderSide = false;    // buhuo_bill and buhuo_bill_list (orders and documents), else store_bill
    QString kind;              // store_bill.flag / buhuo_bill.flag
    QString kclx;              // movement type of the store bill
    bool returnStock = false;  // the room's stock must cover each quantity (returns)
    bool batchMarks = true;    // the header is marked as a batch bill (plbz and the class, variety, myopia)
    bool keepBillWhenEmpty = false; // a submit without a single line to save leaves a stored bill as it is
};

// What a kind is, apart from how a window shows it: the window that writes its bills, its identity, where its bills
// are stored, how its lines reach stock (line procedure, or lines written and recounted, or the batch posting of its
// grids and lists), and its print template. The kind registry (kind_registry.h) answers from these.
struct KindDefinition {
    QString formClass;   // the window that writes the kind's bills, "TForm_plstore"
    QString code;        // number code "1"
    QString flag;        // the header's kind code
    QString kclx;        // the header's movement type ("" for orders and for kinds that keep bills of their own table)
    Posting posting = Posting::LineProcedure;
    // Where the kind's bills are stored (table names come from here, never from a typed text).
    QString headerTable = QStringLiteral("store_bill");
    QString lineTable = QStringLiteral("store_bill_list");
    QString summaryTable = QStringLiteral("store_bill_list_pchz");
    bool headerFlag = true;   // the header table keeps the kind code in flag
    bool partnerIsRoom = false; // the partner is another room (its id also goes to roomout_id)
    bool partnerRequired = true; // a line (and a header save) needs the partner
    bool stockCheck = false;     // outgoing: a line may not exceed the room's stock

    QString templateName; // printtable/<name>
    // The batch posting of the kind's grids and lists: its header marks and what an empty submit does. Its table,
    // kind code, movement type and stock rule are the kind's own (batchPosting()).
    BatchPostingRules batch;

    BillIdentity identity() const { return {flag, kclx, headerFlag}; }
    bool movesStock() const { return posting != Posting::LinesOnly; }
    // The batch section completed from the kind: orders and requests (buhuo_bill) on the order side, the kind code
    // and movement type, and the stock check of a kind whose lines may not exceed the room's stock.
    BatchPostingRules batchPosting() const;
};

// How a window presents a kind: its caption, the labels of its boxes, its messages and the labels of its print.
struct KindPresentation {
    QString caption;     // "商品采购入库单"
    // Print labels.
    QString printTitle;   // var_bt
    QString printDate;    // var_rq
    QString printPartner; // var_dw
    QString printPerson;  // var_ry

    // Captions and labels.
    QString billNoLabel = QStringLiteral("单据号");
    QString roomLabel = QStringLiteral("仓库名称");
    QString partnerLabel;
    QString partnerCodeLabel = QStringLiteral("来源库编号"); // the partner code of the room-to-room heads
    QString handlerLabel = QStringLiteral("操作员");
    QString amountLabel;
    QString priceLabel = QStringLiteral("单价");

    // Messages of a line or a header save.
    QString msgNoBillNo = QStringLiteral("单据编号不能为空,请重新输入");
    QString msgNoHandler;
    QString msgNoRoom;
    QString msgNoPartner;
    QString msgNoGoods;
    QString msgNoAmount;
    QString msgNoPrice;
    QString msgSaved = QStringLiteral("单据保存成功!");
    QString msgSaveFailed = QStringLiteral("单据保存失败！,请重新操作!");
};

// One bill kind: its definition and its presentation, then a section for each design of window, which stays at its
// defaults in a kind without that window.
struct BillKind : KindDefinition, KindPresentation {
    // The lens grid and goods list a head opens (registered class names and button captions).
    struct Children {
        QString lens, goods, lensCaption, goodsCaption;
        // Members that write bills of their own (a new number at their first submit) from the head's rooms,
        // handler and note, each behind a button of its own (object name and caption).
        struct OwnBill {
            QString window, button, caption;
            bool lens = true; // a lens grid, else a goods list
        };
        QList<OwnBill> ownBills;
    };
    Children children;

    // The bill windows posting through a line procedure (bills/bill_window.h).
    struct LineEntry {
        QString procedure;   // "jxc_cgrk1"
        QString listView;    // "view_sp_cgrk"
        Numbering numbering = Numbering::StoreBill;
        // The header column that names the partner ("" when the kind has none).
        QString partnerColumn = QStringLiteral("provide_id");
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
        QString takeBackPrice;    // column put into the price box when a line is taken back (a price or unit_price)
        BatchRule batch = BatchRule::Generated;
        bool modifyMode = false;  // a line taken back is checked against the line grid's current row when posted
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
        // 删除单据 opens the number box until a bill is loaded: entering it draws a fresh number, leaving it with the
        // number of a stored bill is refused, a line posted meanwhile takes the number it holds, and 打印单据 waits
        // for a loaded bill.
        bool numberBoxAfterDelete = false;
        bool noteLeadsToGoods = false;    // leaving 备注 by Tab or Enter goes on to the goods name
        bool criteriaClose = false;       // the list's criteria strip has a "×" that hides it for good

        QString addCaption = QStringLiteral("保存明细");
        QString stockBoxName = QStringLiteral("Edit_dqsl"); // the box that shows the room's stock
        QString addPartnerCaption;
        QString partnerDialog;    // master dialog of the partner picker's add button

        bool noHandlerFocusNew = true; // the refusal of an empty handler sends the focus to 新增 (else to Edit_jsr)
        QString msgBadQuantity;       // quantity 0 or below (empty: left to the procedure)
        QString msgBadQuantityModify; // the same in modify mode
        // A quantity above the room's stock, found by the window or by the line procedure at posting (the room's
        // stock at posting time decides, whatever the window showed); empty: the procedure's own words.
        QString msgStockShort;
        QString msgSaveNoPartner = QStringLiteral("供货单位不能为空,请重新输入"); // 保存单据 without a partner
        QString msgCommitFailed = QStringLiteral("事物提交失败!");
        bool commitFailedPlain = true; // plain message, else an information box "信息提示"
        QString msgDeleteCommitFailed = QStringLiteral("事物提交失败！");
        QString msgDeleteMissing = QStringLiteral("单据不存在,没有可删除的内容！"); // 删除单据 of a number without a bill
        QString msgDeleteAudited = auditedDeleteText();                            // 删除单据 of an audited bill
        bool deletePlain = true;       // 删除单据's messages are plain, else information boxes "信息提示"
        bool printFactoryContacts = true; // var_dizhi, var_dianhua, var_chuanzhen, var_youbian
    };
    LineEntry entry;

    // The product bill heads (optical/bill_head_window.h).
    struct HeadRules {
        MoneyBox money = MoneyBox::Settlement;
        bool exchangeState = false; // 调换状态 and 状态保存
        bool partner = true;        // the bill names a partner
        bool roomGoods = false;     // the goods picker lists the chosen room's stock rows (a room is required first)
        bool pickerPrice = false;   // the goods picker offers the purchase price jj
        bool saveHeader = true;     // 保存单据
        BatchButtons batch = BatchButtons::None;
        bool classPrint = false;    // prints with the per-class datasets and sums (jp_rk1.frf)
        bool powerColumns = false;  // the line grid shows the goods' sphere and cylinder
        bool orderPrices = false;   // the line grid shows the goods' issue, delivery and suggested retail prices
        bool roomBeforePartner = false; // list items: number|room-partner/date
        bool listImported = false;  // orders taken into stock are listed first, marked "已导入"
        bool keepLineNote = false;  // the line note stays for the next line
        QString lineGroup = QStringLiteral("入库单明细");
        QString materialNoTitle = QStringLiteral("产品型号");
        QString oweSide = QStringLiteral("1"); // partner side of the payments (owe_money_list.flag): "2" customers
        // Object names of the controls that carry other names in some windows (role in the design -> name here).
        QMap<QString, QString> names;
        QString name(const QString &role) const { return names.value(role, role); }
    };
    HeadRules head;

    // The stored bill the kind's 导入 takes over (the store-side and replenishment heads); none when unset.
    std::optional<TakeOverRule> takeOver;

    // The store-side heads (distribution/heads.h, transfers/heads.h): the request take-over, price standard,
    // children.
    struct StoreSide {
        bool sameRoomRefused = true;
        bool sourceBillBox = true; // Edit_ck_billno (with BitBtn_import when the kind takes a stored bill over)
        QString sourceBillLabel = QStringLiteral("出库单号"), importCaption = QStringLiteral("导入出库单");
        QString requestFlag; // buhuo_bill kind taken over by Button1; empty: none
        bool requestShown = true;
        QString requestLabel = QStringLiteral("导入单号"), requestCaption = QStringLiteral("导入申请单");
        QStringList priceItems; // ComboBox_jgbz; empty: none (the price is typed)
        QString lensButton = QStringLiteral("BitBtn_pljzjp"), goodsButton = QStringLiteral("BitBtn_pljzjj");
        HeadPrint print = HeadPrint::Plain;
    };
    StoreSide store;

    // The replenishment heads (replenishment/heads.h).
    struct Refill {
        bool supplierSide = false;     // the other side is a supplier (kind "2") instead of a room
        QString msgSameRoom;           // refusal when the two rooms are one
        QString msgNoOther = QStringLiteral("来源库房不能为空,请重新输入"); // child check of the other room
        bool openDispatches = false;   // the stock check subtracts other open dispatches of the room
        bool needsQtyAndPrice = false; // quantity and price required (kind "2"); otherwise an empty box counts as 0
        bool importHidden = false; // 导入 of the kind's take-over (takeOver) kept off the screen (kind "1")
        bool pickerButton = false; // 添加产品 (kind "2")
        bool lineEntry = true;     // single-line entry (shipments are written by their grid and list only)
    };
    Refill refill;
};

// The start of a kind of the bill windows (bills/bill_window.h): its class, caption, number code (also its kind code
// where it has a movement type), movement type, line procedure, list view, template and print title, with the
// messages the family shares.
BillKind lineEntryKind(const char *cls, const char *caption, const char *code, const char *kclx, const char *procedure,
                       const char *listView, const char *templ, const char *title);
// The line rules of a kind that issues goods from a room's stock: the room's stock in the picker, batches chosen by
// the procedure, modify mode, the stock check, the batch summary and the quantity messages.
void issueFromStock(BillKind &k);
// The header of a kind that receives goods from a supplier: supplier partner, purchase price, room and supplier
// captions, and their messages.
void receiveFromSupplier(BillKind &k);

// A head whose partner is another room, named by side: "<side>库房" and its code "<side>库编号".
void nameOtherRoom(BillKind &k, const QString &side);

// The take-over rules of a bill sent from the other room to this one (SourceRooms::SentHere, SourceSide::NamedRoom):
// of an issue ("批发出库") and of a transfer ("调拨"), with their messages; a kind changes what differs.
TakeOverRule issueTakeOver(const char *flag, const char *kclx);
TakeOverRule transferTakeOver(const char *flag, const char *kclx);
// The take-over of an internal purchase stock-in (kind "1", NR) by the return that sends its goods back
// (SourceRooms::ReturnOf), in the words of a return.
TakeOverRule stockInReturnTakeOver();

// The lens grid and goods list of a head: "<stem>_jp" and "<stem>_jj", captioned 镜片<verb> and 其它<verb>.
BillKind::Children childrenOf(const QString &stem, const QString &verb);

const BillKind &purchaseReceipt();
const BillKind &purchaseReturn();
const BillKind &wholesaleIssue();
const BillKind &retailSale();
// The till's sale: a retail sale posted by the cashier through jxc_spls_client, which also takes the workstation
// (@pos_id, @pos_mac, passed as extra parameters); the cashier's user code is its handler.
const BillKind &tillSale();
const BillKind &salesReturn();

} // namespace bills
