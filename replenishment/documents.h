// The replenishment-document store: the one place that reads and writes the headers (buhuo_bill) and lines
// (buhuo_bill_list) of every kind of replenishment document — purchase requests, transfer-in requests, transfer-out
// dispatches, internal return requests, head-company shipments and return-to-manufacturer lists.
//
// Rules every writer keeps through this store:
// - Numbers are "BH" + the company's number + "_" + kind + "_" + N, drawn by the bills' one draw (DrawBillNumber), so
//   two windows never offer the same number; a typed number is checked against the documents' own table.
// - A document is identified by its number and kind together: the store of one kind never reads, writes or deletes
//   under a number that a document of another kind holds.
// - A document taken over by a stock bill (its number in some store_bill.import_bill_id) is imported: it is locked
//   against change and deletion.
// - Deleting a document removes its header, lines and work rows (buhuo_jptypetmp, buhuo_jpjgtmp, buhuo_jjtypetmp)
//   together, and only a document of the caller's kind.
// - A single line of a store with a stock rule may not exceed what the document's room may give (bills::Shortage).
// - Dates are days ("yyyy-MM-dd"); money is exact.
#pragma once
#include "bills/bill_kind.h"
#include "bills/bill_store.h"
#include "database/records/bill.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

namespace report {
class Report;
}

namespace replenishment {

// Document kinds (buhuo_bill.flag, also the kind code inside the number).
inline const QString kPurchaseRequest = QStringLiteral("1");   // 内部进货申请单
inline const QString kReturnList = QStringLiteral("2");        // 向厂家退货配货单
inline const QString kInternalReturn = QStringLiteral("3");    // 内部退货申请单
inline const QString kShipment = QStringLiteral("6");          // 批量内部发货
inline const QString kTransferInRequest = QStringLiteral("A"); // 批量调拨入申请单
inline const QString kTransferOut = QStringLiteral("B");       // 调拨发货单

// The refusal of a number no document of the kind holds: the bill store's.
inline const QString &kNoSuchDocument = bills::kNoBillOfNumber;

// What a line of a document may not exceed: nothing, the room's stock on hand, or that less the quantities of the
// room's other open dispatches (availableStock below).
enum class StockRule { None, Room, RoomLessOpenDispatches };

// One item of a head window's document list.
struct ListedDocument {
    QString billNo, roomName, roomOutName, supplierName, date;
    bool imported = false;
    bool bySupplier = false; // listed by its supplier instead of the other room
    // "number|other room-own room/date", or "number|own room-supplier/date" for a document listed by its supplier,
    // with "|已导入" for an imported document.
    QString item() const;
};

// A document's own figures as its prints show them: the total of its lines and the amount settled (jzbfje).
struct DocumentFigures {
    db::Decimal total, settled;
    db::Decimal outstanding() const { return total - settled; }
};

// What a stock-in or transfer window reads when it takes a (single-line) document over: the header (its total in
// total_money, 0 when not written), the deposit (jzdj) and the lines.
struct ImportSource {
    bills::BillHeader header;
    db::Decimal deposit;
    QList<bills::BillLine> lines;
};

// The documents of one kind. A document is told from every other by its number and kind (buhuo_bill has no movement
// type); every read and change picks its header by both, so a number held by a document of another kind is never
// loaded, changed or deleted here: reads find nothing under it, writes are refused, a deletion finds no document.
// The header's otherRoomId is roomout_id, sourceBill roomout_bill_id, and partnerId provide_id: the other room again
// in single-line entry, the supplier in grids, lists and kind "2".
//
// A store of its own beside the bill store (bills/bill_store.h), because its rules differ: a document moves no
// stock, is locked once a stock bill imported it (not by an audit or a take-over), refuses a number of another kind
// naming that, takes lines of quantity 0, and keeps the other room, the price standard and rewritable batch marks in
// its header. The rules both keep are the bill store's, written once there: the header writer and its refusal of a
// number another bill holds, a goods already on the bill, a batch bill's single lines, a missing bill, the shortage,
// and the rows a deletion removes. Refusals are db::Refusal (bills::Shortage for a quantity above the stock) carrying
// the box a window shows; other failures db::Error.
class DocumentStore {
public:
    DocumentStore(QSqlDatabase db, const QString &kind, StockRule stock = StockRule::None);

    // A new number of the kind, reserved: "BH" + the company's number as the set holds it + "_" + kind + "_" + N.
    // Empty when the company has no number or the kind is empty (callers say
    // "单位基本信息表中没有填写单位编号，请先填写完整！"). Call outside any transaction.
    QString newNumber() const;
    // Whether a document of any kind holds the number (a typed number must be free in the documents' own table).
    bool numberTaken(const QString &billNo) const;

    // The document of this kind under the number.
    std::optional<bills::BillHeader> header(const QString &billNo) const;
    // Whether this kind's document under the number has been taken over by a stock bill.
    bool isImported(const QString &billNo) const;
    // The lines of this kind's document, in goods code order (none for a number of another kind).
    QList<bills::BillLine> lines(const QString &billNo) const;
    // The figures of this kind's document (0 each when there is none, or it has no lines).
    DocumentFigures figures(const QString &billNo) const;
    // The documents of the kind that name another room, the imported ones first.
    QList<ListedDocument> list() const;
    // The documents of the kind with their supplier (the return lists), the imported ones first.
    QList<ListedDocument> supplierList() const;
    // The price standard kept with this kind's document (zxjgbz, trimmed); nullopt when there is none.
    std::optional<QString> priceBasis(const QString &billNo) const;

    // The writes below run inside the caller's transaction. Headers are written under the store's kind.

    // Refuses a number held by a document of another kind, and an imported document. `deleting` picks the message.
    void requireWritable(const QString &billNo, bool deleting = false) const;
    // The header unless this kind's document exists; true when it was written now. A batch header that exists takes
    // the header's supplier, batch marks and related bill (a batch document is rewritten as a whole).
    bool ensureHeader(const bills::BillHeader &h);
    // The document's lines become exactly `lines` (one per goods; a later line of a goods replaces an earlier one).
    // Returns the goods whose lines left the document. The caller has checked every line before.
    QStringList replaceLines(const QString &billNo, const QList<bills::BillLine> &lines);

    // Single-line entry: the header (created with the line when missing) and one new line, in one transaction.
    // First a quantity above what the store's stock rule lets the document's room give (the stored document's room,
    // else h's; h.roomName names it) is refused (bills::Shortage); then a number of another kind or an imported
    // document, a batch document and a goods already on it (the bill store's refusals).
    void addLine(const bills::BillHeader &h, const bills::BillLine &line);
    // The product picker's commit of one goods, inside the caller's transaction: the header unless this kind's
    // document exists, then the goods' line, replaced when the document has one. Refuses a batch document.
    void setLine(const bills::BillHeader &h, const bills::BillLine &line);
    // Single-line delete; refuses a missing and a batch document (the bill store's refusals).
    void deleteLine(const QString &billNo, const QString &materialId);
    // Deletes this kind's document with its lines and work rows, in one transaction.
    void deleteDocument(const QString &billNo);

    // A single-line document of this kind for a take-over: nullopt when there is none under the number, or it is a
    // batch document (those are taken over through their work rows).
    std::optional<ImportSource> readForImport(const QString &billNo) const;

private:
    enum class Held { Free, Own, Other };
    Held heldBy(const QString &billNo) const;
    void requireStock(const bills::BillHeader &h, const bills::BillLine &line) const;
    void requireSingleLines(const QString &billNo) const;
    // The bill store's writer of this kind's documents (buhuo_bill and its lines).
    bills::BillWriter writer() const;
    // The goods' line updated in place, or inserted when the document has none.
    void writeLine(const QString &billNo, const bills::BillLine &line);
    QSqlDatabase db_;
    bills::BillIdentity id_;
    StockRule stock_;
};

// The quantity of a goods that the room's other transfer-out dispatches (not yet imported by a stock bill) hold.
db::Decimal heldByOtherDispatches(const QSqlDatabase &db, const QString &roomId, const QString &materialId,
                                  const QString &billNo);
// Stock a line of a document may still take in its room: the room's stock on hand (every batch), less, for a
// dispatch, the quantities of the goods on the room's other open (not imported) dispatches.
db::Decimal availableStock(const QSqlDatabase &db, const QString &roomId, const QString &materialId,
                           const QString &billNo, bool openDispatches);

// The supplier's name (a provider of flag "1"); empty for a code that names no supplier.
QString supplierName(const QSqlDatabase &db, const QString &supplierId);
// The per-class print of a document: its lines of each goods class 01…09 with the goods' names and rim type (kj) as
// frDBDataSet_prn1…9, in goods code order.
void bindClassLines(report::Report &r, const QSqlDatabase &db, const QString &billNo);
// The catalogue price of a goods by a room-to-room document's price standard: 0 and 1 the purchase price (jj), 2 the
// issue price (xjjg), 3 the delivery price (phjg); 0 for a goods the catalogue does not hold or a standard outside 0–3.
db::Decimal standardPrice(const QSqlDatabase &db, const QString &materialId, int basis);

} // namespace replenishment
