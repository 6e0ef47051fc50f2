// The one bill store: lists, a bill's header and lines, posting a line the way the kind posts (through its
// line procedure, or the line written and the goods recounted in the same transaction as the header and totals),
// saving, auditing and deleting a bill, the settlement, and the print figures. Every value is bound.
#pragma once
#include "bills/bill_kind.h"
#include "bills/stored_bill.h"
#include "database/records/bill.h"
#include "platform/db/db.h"
#include "platform/db/decimal.h"
#include "platform/db/record_stamp.h"
#include <QString>
#include <functional>
#include <optional>

namespace grid {
class Dataset;
}
namespace report {
class Report;
}

namespace bills {

// What a bill window says when, after a commit whose outcome was unknown, it has read the bill again in place of the
// action asked for.
inline const QString kBillReadAgain = QStringLiteral("单据已重新查询，请核对单据的内容后再操作");

// Parameters of a kind whose procedure declares more than the standard list (a receiving room, book and counted
// quantities …): set by name on top of the standard values.
using ExtraParams = QVariantMap;

// What a line procedure does with one line: posts it, posts it with the quantity the goods already has on the bill
// added (read inside the line's transaction, under the bill's lock), or reverses a posted one (its text parameter
// @flag1 "0", "0" or "1").
enum class LineAction { Post, AddToLine, Reverse };

enum class AuditFilter { All, Audited, Unaudited };
AuditFilter auditFilterOf(const QString &comboText); // "已审核", "未审核", anything else: all

// Money of a bill computed from its lines and payments.
struct BillMoney {
    db::Decimal total, paid;
    db::Decimal outstanding() const { return total - paid; }
    // "未结清", "已结清", or "超额付款" when the payments exceed the total.
    QString status() const;
};

// The store bill that took a stored bill over (its roomout_bill_id names the bill); empty when none did. A bill
// taken over may not be deleted, lose or change lines or change its rooms: the other room's stock came from it.
QString takenOverBy(const QSqlDatabase &db, const QString &billNo);
// The refusal of a change to a bill taken over, naming the bill that took it over.
QString takenOverText(const QString &billNo, const QString &by);

// Refuses a handler, note or summary longer than its column of the header table before anything is written: a
// db::Error naming 经手人, 备注 or 摘要 and the limit.
void checkHeadTexts(const QString &headerTable, const QString &handler, const QString &note,
                    const QString &zhaiyao = QString());

// The line of a single-line entry from its typed quantity and price: db::Refusal (naming the box) when either is no
// number, the quantity is not above 0 or the price is below 0.
BillLine typedLine(const BillKind &kind, const QString &materialId, const QString &unit, const QString &note,
                   const QString &amount, const QString &price);

// The filter of a line query (查询 of the product bill line queries): each text empty for no condition; the bill number
// and handler as contained text, the others whole; state: the settlement or exchange mark (jzflag).
struct LineQuery {
    QString materialId, billNo, handler, roomId, partnerId, state;
    QDate from, to; // the period of the bill dates, both days included
};

// The store of one kind's bills. A bill is its number together with the kind's code (flag) and movement type
// (kclx): every read and change below touches only the header of that identity and the lines of such a bill, so
// a number held by a bill of another kind reads as no bill and is refused (db::Refusal or db::Error with
// otherKindText) by every change.
class BillStore {
public:
    // The kind names the tables and the identity of its bills.
    BillStore(const QSqlDatabase &db, const BillKind &kind);

    // The kind's stored bills of a period, with an audit state and a number filter (contained text, escaped).
    void listBills(grid::Dataset *into, const QString &begin, const QString &end, AuditFilter audit,
                   const QString &numberFilter) const;

    // The bill's header; nullopt when there is no header row of this number and kind: its room, its partner where the
    // kind has one (a room for a room-partner kind), texts, audit and stamp, money and settlement, exchange state,
    // batch marks, the other room and the bills it came from, each as far as the kind's header table keeps it. Room
    // and partner names are empty when their rows are gone; in the sales kinds handler is the employee code and
    // handlerName its name.
    std::optional<BillHeader> header(const QString &billNo) const;
    // How the bill stands: Done (stored, unaudited), Audited, NoBill, or OtherKind.
    Outcome state(const QString &billNo) const;
    // The bill's lines with their goods (lines whose goods or category is gone are still listed).
    // summary: the per-goods summary rows of the outgoing kinds.
    void lines(grid::Dataset *into, const QString &billNo, bool summary = false) const;

    // The lines of the kind's bills that meet the filter, with their header, goods, room and (where the kind names
    // one) supplier, in bill date and number order.
    void queryLines(grid::Dataset *into, const LineQuery &q) const;

    // Posts or reverses one line in a transaction of its own: the procedure receives the header's
    // number, room, partner, handler, user, texts and date with the line. What the procedure refuses of the line is
    // a db::Refusal (bills::refuseLine); other failures throw db::Error (the procedure's, or otherKindText for a
    // number of another kind's bill). Only the parameters the procedure declares are passed. A
    // header text longer than its column is refused before the procedure runs. The bill is locked before it is read.
    // storedBill: the caller shows the bill as stored, so a line added to a bill deleted since (by another
    // workstation) is refused (deletedBillLineText), never re-creating it.
    // In the sales kinds a line posted stores the header's handler when the bill's own has left the staff list.
    void callLine(const BillHeader &head, const BillLine &line, LineAction action, const ExtraParams &extra = {},
                  bool storedBill = false) const;
    // Reverses every line of the bill and deletes its rows, in one transaction. An audited bill, a missing one and
    // one of another kind are refused (db::Refusal); failures throw db::Error, and a bill another workstation saved
    // since head.stamp was read is left as it is (db::RecordChanged).
    void deleteBill(const BillHeader &head, const ExtraParams &extra = {}) const;
    // 摘要 and 备注 (and the bill date where the kind saves it) of an unaudited bill. head.stamp is the stamp the
    // caller read with the bill: a bill another workstation saved since is not overwritten (db::RecordChanged names
    // who saved it); after the save it holds the new stamp. A bill moved to another date has the goods of its lines
    // recounted in the same transaction, so their year figures follow the new date. In the sales kinds head.handler
    // is the employee picked in the window, stored when the bill's handler has left the staff list. A bill without
    // lines, an audited one and one of another kind are refused (db::Refusal). storedBill: the caller shows the bill
    // as stored, so a bill another workstation deleted meanwhile is refused as deleted (deletedBillSaveText), and a
    // written kind does not store its header again.
    void saveHeader(BillHeader &head, bool storedBill = false) const;
    // The stamp of the stored header (not read when there is none).
    db::RowStamp stamp(const QString &billNo) const;
    // Stamps the audit once, with the same stamp check and handler rule as saveHeader; head.stamp holds the new
    // stamp afterwards; refuses (db::Refusal) as saveHeader does (a bill deleted meanwhile: deletedBillAuditText).
    void audit(BillHeader &head, const QString &userId, const QString &userName, bool storedBill = false) const;
    // Whether the bill's stored handler is an employee of the staff list.
    bool handlerListed(const QString &billNo) const;

    bool billExists(const QString &billNo) const;
    // Quantity and money totals of the bill's lines ("" each when it has none).
    std::pair<QString, QString> totals(const QString &billNo) const;
    QString auditorName(const QString &billNo) const;

    QSqlDatabase db() const { return db_; }
    const BillKind &kind() const { return *kind_; }

    // The product, store-side and replenishment heads. A line, a deletion or a header save of a kind that posts
    // through its procedure goes the procedure's way (callLine, deleteBill, saveHeader above); of the other kinds it
    // is one transaction with the header, the totals and settlement columns and, where the kind moves stock, the
    // recount of the goods. A change to an audited bill or (where stock moves) to a bill another bill took over is
    // refused (db::Refusal), and so is a number held by a bill of another kind.

    // A header of any kind with this number in the kind's header table.
    bool numberTaken(const QString &billNo) const;
    // Whether a header of this number and kind is stored.
    bool stored(const QString &billNo) const;
    bool isBatch(const QString &billNo) const;
    // The list items of 查询主单.
    QStringList list() const;
    // The per-class print (jp_rk1.frf): the lines of each goods class 01…09 as frDBDataSet_prn1…9 and their
    // quantity and money sums as var_sl1…9 and var_je1…9.
    void bindClassPrint(report::Report &r, const QString &billNo) const;
    // The sums alone: var_sl1…9 and var_je1…9 (0 for a class without lines).
    void bindClassSums(report::Report &r, const QString &billNo) const;
    // The bill's lines (with the goods' columns) into the line grid's dataset.
    void openLines(grid::Dataset *into, const QString &billNo) const;
    QStringList lineGoods(const QString &billNo) const;
    BillMoney money(const QString &billNo) const;
    // 增加明细 / 保存明细. A kind posting through its line procedure posts the line there (callLine with Post, extra
    // and storedBill as callLine takes them; returns false). The other kinds write the header when missing, the line,
    // totals and settlement, and recount; true when the header was inserted. storedBill: the caller shows the bill as
    // stored, so a bill another workstation deleted meanwhile is refused (deletedBillLineText), never made again. The bill's audit and take-over and the
    // room's stock are checked in the line's transaction, with the bill and then the goods locked as the line
    // procedures lock them, so another workstation's audit or line is waited for and read; a new bill claims the
    // source it names before both, as a take-over claims its source first, and so does a stored bill whose 出库单号
    // names a number it does not hold yet (a bill keeps the number it holds: another one is refused). The lines of a
    // bill that names a source are held to the source's goods and quantities. Throws db::Refusal
    // (nothing stays written) or db::Error (rolled back).
    bool addLine(const BillHeader &h, const BillLine &l, const ExtraParams &extra = {}, bool storedBill = false) const;
    // 删除明细. A kind posting through its line procedure reverses the line there (callLine with Reverse: line holds
    // the stored line's values, extra the further parameters of the reversal). The other kinds delete the line of
    // line.materialId from head's bill, then totals and settlement, and recount.
    void deleteLine(const BillHeader &head, const BillLine &line, const ExtraParams &extra = {}) const;
    // 状态保存 (exchange bills): the header with its state, then every goods of the bill recounted. Refuses a number
    // that is not stored; storedBill: the caller shows the bill as stored, so one another workstation deleted
    // meanwhile is refused as deleted (deletedBillSaveText).
    void saveState(const BillHeader &h, bool storedBill = false) const;
    // Refuses (db::Refusal) a change to a stored bill of this kind that another bill took over; of an order, any change
    // or its deletion (requireDocumentNotTaken).
    void requireNotTakenOver(const QString &billNo, bool deleting = false) const;
    // The line of a goods set on a bill of a written kind inside the caller's transaction (the product picker's
    // commit): the header written when missing, as addLine writes it (a number held by a bill of another kind is
    // refused, db::Refusal), the goods' line replaced when the bill has one and added otherwise, the totals and
    // settlement columns, and the recount. True when the header was written now.
    bool setLine(const BillHeader &h, const BillLine &l) const;

    // 导入 of a store-side head: the replenishment document requestNo becomes this kind's bill h.billNo, in one
    // write. The document is claimed (claimSource; takenText as claimSource takes it), this kind's stored bill of the
    // number (one not audited nor taken over) is replaced, a number held by another kind is refused; the header takes
    // the document's rooms (a room-partner kind names the other room as its partner too), partner, handler, remark
    // and the bill it came with, with this kind's flag and movement type, import_bill_id and h's date and user; the
    // lines are copied and must name goods of the catalogue, and a line that replaces one of the same goods and batch
    // keeps its cost. checkCopy then runs on the copied bill (its room and room name) and may refuse; then the
    // settlement and the recount of the old and new lines' goods. A refusal (db::Refusal) leaves nothing written.
    void takeOverDocument(const BillHeader &h, const QString &requestNo, const QString &takenText,
                          const std::function<void(const QString &roomId, const QString &roomName)> &checkCopy) const;
    // A bill paid in full at the till, inside the caller's transaction: the settlement rule with paid the lines'
    // money due, and the cashier stamped as its auditor.
    void settlePaid(const QString &billNo, const db::Decimal &due, const QString &userId,
                    const QString &userName) const;

private:
    // Refuses (db::Refusal) a change to an audited bill of this kind.
    void requireOpen(const QString &billNo) const;
    // Locks the header row of the number, whatever its kind, for the rest of the transaction (PostgreSQL; SQLite's
    // write transaction holds the file already), as the line procedures lock it before the goods.
    void lockBill(const QString &billNo) const;
    // 删除单据 of a written kind: header, lines, payments (and a batch bill's price ranges, an order's grid work
    // rows), recount of every goods it had. Returns the goods recounted.
    QStringList deleteWrittenBill(const QString &billNo) const;
    // 保存单据 of a written kind: inserts the header, or updates this kind's header of the number (a changed room,
    // date or state of a bill with lines recounts its goods in the same transaction, the room left included).
    // storedBill as saveHeader takes it.
    bool saveWrittenHeader(const BillHeader &h, bool storedBill) const;
    // The stored bill a new bill h of this kind names as its source, claimed for it (claimNamedSource, refused when
    // another bill took it); empty when h's number is stored or h takes nothing over.
    QString claimNewBillSource(const BillHeader &h) const;
    // The number h's 出库单号 names, claimed (claimNamedSource) in the rooms of rooms for the stored bill h.billNo of a
    // kind that takes such numbers, when the bill holds no source yet and has lines or is given one (lines); empty
    // otherwise. Before the bill is locked, as every claim.
    QString claimHeldSource(const BillHeader &h, const BillHeader &rooms, bool lines) const;
    // After the bill is locked, with its header held as read then: a number other than the one it holds is refused
    // (sourceChangeText); the number claimed for a bill that holds none is written into it (roomout_bill_id and
    // taken_bill_id). True when it was written.
    bool keepHeldSource(const BillHeader &h, const BillHeader &held, const QString &claimed) const;
    // The header of h written unless this kind's bill of the number is stored (true in *inserted when written).
    // claimedSource: the source this transaction claimed for it already (claimNewBillSource); the header claims its
    // source itself when empty.
    void ensureHeader(const BillHeader &h, bool *inserted, const QString &claimedSource = QString()) const;
    void updateMoney(const QString &billNo) const;
    void recount(const QStringList &goods) const;
    QStringList roomPartnerList() const;

    // The condition on a line row (alias a) that its bill is this kind's; takes the identity's key after the line's
    // own values.
    QString lineOfBill() const;
    // Stores an employee as the bill's handler when the stored one names nobody of the staff list.
    void adoptHandler(const QString &billNo, const QString &handler) const;
    // callLine's range check of the line posted (its quantity with what AddToLine adds), under the bill's lock: the
    // goods read without its lock, the line's quantity and money refused when the engine cannot keep them
    // (requireKept), then requireFiguresInRange with what the procedure will replace. extra: the call's further
    // parameters (a transfer's receiving room); stored: the bill is stored; addedTo: the quantity holds what the
    // bill had of the goods.
    void requirePostedFiguresInRange(const BillHeader &head, const BillLine &posted, const ExtraParams &extra,
                                     bool stored, bool addedTo) const;

    QSqlDatabase db_;
    const BillKind *kind_;
};

// The writes of the bills of one identity that grids, lists and take-overs make outside a bill window, each inside
// the caller's transaction: the header of a new bill (the one column list of database/records/header_row.h), the
// take-over and price-basis marks of a stored header, its lines, and its settlement. A number held by a bill of
// another kind or movement type is refused (db::Refusal "可能有重复单号已经存在，主单保存失败,请重新操作!") before
// anything is written into it.
// The store bill of the number claimed for a change of its lines by a grid or list: its stamp raised, compared with
// read when read holds one (db::RecordChanged when another workstation changed it since); read holds the new stamp.
// Returns the rows changed (0: no bill of the number). A number of another kind is refused when its header is written.
int claimStoreBill(const QSqlDatabase &db, const QString &billNo, db::RowStamp *read);

class BillWriter {
public:
    // headerTable: store_bill (lines in store_bill_list) or buhuo_bill (lines in buhuo_bill_list, identity by flag).
    BillWriter(const QSqlDatabase &db, const BillIdentity &id, const QString &headerTable = QStringLiteral("store_bill"));

    // Whether a header of the identity holds the number.
    bool stored(const QString &billNo) const;
    // The header of the new bill h unless one of the identity holds h.billNo (true when written), by the rule of
    // every new header (HeaderRow): handler and note held to their columns, h's date (today when unset, a date
    // outside the years of a bill refused), the flag and movement type the identity's, nothing paid or owed.
    bool ensureHeader(const BillHeader &h) const;
    // The document a stored bill took over (import_bill_id), and a stored bill's price basis (zxjgbz, NULL when
    // empty).
    void markImported(const QString &billNo, const QString &document) const;
    void setPriceBasis(const QString &billNo, const QString &basis) const;

    // The line of a goods, updated in place when the bill has one (a line the recount already posted keeps its costs),
    // inserted otherwise, empty texts stored as NULL; the lines of goods not in keep deleted, and every line deleted;
    // each returns the goods whose lines it deleted.
    void writeLine(const QString &billNo, const BillLine &l) const;
    QStringList dropOtherLines(const QString &billNo, const QStringList &keep) const;
    QStringList dropLines(const QString &billNo) const;

    // Refuses lines about to be written into the store bill h.billNo that would take its total, or a figure of the
    // goods' stock they move, past the range of a number, in the words of a line's refusal (requireBillLinesInRange:
    // each goods as one line, a stored bill keeping its room and day, h's otherwise). Run before writeLine, after
    // the lines that go are dropped.
    void requireLinesInRange(const BillHeader &h, const QList<BillLine> &lines) const;

    // The settlement of a store bill from its lines and its part payments: total, paid, outstanding and the settled
    // mark; first, a bill that names a stored bill of a kind it takes is held to it (requireNamedSourceCovers: no
    // more of a goods than the source moved, no goods it never held, refused in the taking's words).
    void settle(const QString &billNo) const;

    // The price ranges a lens batch bill keeps (jpjgb): the columns of the work rows of sourceTable that where picks
    // (its values in params) copied as the bill's, in their id order; and every range the bill keeps dropped.
    void keepRanges(const QString &billNo, const QStringList &columns, const QString &sourceTable,
                    const QString &where, const QVariantList &params) const;
    void dropRanges(const QString &billNo) const;

    // A replenishment document (a writer on buhuo_bill): the header of a new document written from h by the rule of
    // every new header (HeaderRow: number, room, other room and its bill, supplier, handler, note, user, date, batch
    // marks and price standard; unsettled, nothing paid or owed), handler and note held to their columns and a date
    // outside the years of a bill refused, a number another bill holds refused as ensureHeader refuses it; a stored
    // document's batch marks rewritten from h (plbz "1", supplier, the other room's bill, class, variety and myopia);
    // the line of one goods deleted; and the document deleted with its lines and grid work rows (buhuo_jptypetmp,
    // buhuo_jpjgtmp, buhuo_jjtypetmp).
    void insertDocument(const BillHeader &h) const;
    void markBatch(const BillHeader &h) const;
    void dropLine(const QString &billNo, const QString &materialId) const;
    void deleteDocument(const QString &billNo) const;

    QString lineTable() const;

private:
    QSqlDatabase db_;
    BillIdentity id_;
    QString table_;
};

} // namespace bills

namespace bills {

// Part payments of a bill (owe_money_list) and the bill's settlement columns, kept together: every change of a
// payment recomputes them from the stored rows in the same transaction.
struct Settlement {
    db::Decimal paid;  // sum of the stored payments
    db::Decimal owed;  // the bill's stored total less what was paid
    bool settled = false;
};

struct Payment {
    QString billNo;
    QString partnerId;
    QString note;
    db::Decimal amount;
    QString side;   // owe_money_list.flag: "1" supplier side, "2" customers
    QString userId;
};

// Payments against the stored bill of one identity. Each change locks the bill before it reads or writes anything,
// so two payments at once are summed one after the other and a deletion of the bill takes every payment stored
// before it along; a number held by a bill of another kind or movement type (otherKindText) and a bill that is not
// stored (deletedBillPaymentText) are refused (db::Refusal), so a payment never lands on a bill it was not meant for
// or on none.
class SettlementStore {
public:
    SettlementStore(const QSqlDatabase &db, const BillIdentity &bill) : db_(db), bill_(bill) {}
    void payments(grid::Dataset *into, const QString &billNo) const;
    // What a printed bill states as payable (应付), paid (已付) and unpaid (未付): the lines' money, the sum of the
    // stored payments, and the difference. Reads only.
    struct Payable {
        db::Decimal total, paid;
        db::Decimal unpaid() const { return total - paid; }
    };
    Payable payable(const QString &billNo, const QString &lineTable) const;
    // What the stored payments come to against the bill's stored total (total when the bill has no stored header);
    // paid: the payments' sum to reckon with in place of the stored one. Reads only.
    Settlement settlement(const QString &billNo, db::Decimal total,
                          std::optional<db::Decimal> paid = std::nullopt) const;
    // Each is one db::Write (the payment, the check of the bill and the settlement columns) and throws as
    // db::Write::run does. total: the bill total to use when the bill has no stored header. Payments whose sum, or
    // what is outstanding after them, the engine cannot keep are refused before anything is written (db::Refusal on
    // Edit_bchkje, requireSettlementKept's words).
    Settlement add(const Payment &p, db::Decimal total) const;
    // Rewrites the amount, remark and operator of a payment; its date stays.
    Settlement change(qint64 id, const Payment &p, db::Decimal total) const;
    Settlement remove(qint64 id, const QString &billNo, db::Decimal total) const;

private:
    // Inside the change's write: locks the bill and refuses (db::Refusal) a number held by a bill of another identity
    // or by none.
    void requireBill(const QString &billNo) const;
    Settlement settle(const QString &billNo, db::Decimal total) const;
    // The sum of the bill's stored payments, and the amount of one of them, added exactly.
    db::Decimal paid(const QString &billNo) const;
    db::Decimal payment(qint64 id, const QString &billNo) const;
    // Refuses payments summing to paid whose sum, or what they leave outstanding, the engine cannot keep.
    void requireKeptAfter(const QString &billNo, db::Decimal paid, db::Decimal total) const;
    QSqlDatabase db_;
    BillIdentity bill_;
};

} // namespace bills

namespace bills {

// The rules of the bill store that the store of the replenishment documents (bills kept in buhuo_bill without a
// movement type, replenishment/documents.h) keeps as well: each refusal as the bill store gives it (the header and
// deletion of such a bill are BillWriter's).

inline const QString kGoodsOnBill = QStringLiteral("本单据已经包括该产品！");
inline const QString kBatchBillLine = QStringLiteral("本单是批量入库单，无法保存");
inline const QString kBatchBillLineDelete = QStringLiteral("本单是批量订购单，请到批量订购单页面删除记录!");
inline const QString kNoBillOfNumber = QStringLiteral("单据编号不存在,请检查！");

// A goods the bill already has a line of (caption "信息提示", the goods box).
db::Refusal goodsOnBillRefusal();
// A single line added to, or deleted from, a batch bill, whose lines its grid or list writes (plain boxes).
db::Refusal batchLineRefusal();
db::Refusal batchLineDeleteRefusal();
// No bill of the kind under the number (caption "信息提示", the number box).
db::Refusal notStoredRefusal();

// The refusal of a quantity above what the room holds: "*<room>*库房现有产品库存只剩<stock>,出库数量过大，操作中止！"
// in a plain box, the focus on the quantity box. A kind of its own, so that a window clears what it clears on it.
QString shortageText(const QString &roomName, const db::Decimal &stock);
class Shortage : public db::Refusal {
public:
    Shortage(const QString &roomName, const db::Decimal &stock);
    // A shortage a line procedure found, in its words (caption "信息提示", the quantity box): line_refusals.h.
    static Shortage inWords(const QString &text);
private:
    Shortage(const QString &caption, const QString &text, const QString &focus) : db::Refusal(caption, text, focus) {}
};

} // namespace bills
