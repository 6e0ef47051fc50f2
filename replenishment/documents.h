// The replenishment-document store: the one place that reads and writes the headers (buhuo_bill) and lines
// (buhuo_bill_list) of every kind of replenishment document — purchase requests, transfer-in requests, transfer-out
// dispatches, internal return requests, head-company shipments and return-to-manufacturer lists.
//
// Rules every writer keeps through this store:
// - Numbers are "BH" + FactoryId + "_" + kind + "_" + N, N reserved from bill_no_seq, so two windows never offer the
//   same number; a typed number is checked against the documents' own table.
// - A document has one kind for life: a header or line is never written under a number that a document of another
//   kind holds.
// - A document taken over by a stock bill (its number in some store_bill.import_bill_id) is imported: it is locked
//   against change and deletion.
// - Deleting a document removes its header, lines and work rows (buhuo_jptypetmp, buhuo_jpjgtmp, buhuo_jjtypetmp)
//   together, and only a document of the caller's kind.
// - Dates are ISO ("yyyy-MM-dd"); money is exact.
#pragma once
#include "platform/db/decimal.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

namespace replenishment {

// Document kinds (buhuo_bill.flag, also the kind code inside the number).
inline const QString kPurchaseRequest = QStringLiteral("1");   // 内部进货申请单
inline const QString kReturnList = QStringLiteral("2");        // 向厂家退货配货单
inline const QString kInternalReturn = QStringLiteral("3");    // 内部退货申请单
inline const QString kShipment = QStringLiteral("6");          // 批量内部发货
inline const QString kTransferInRequest = QStringLiteral("A"); // 批量调拨入申请单
inline const QString kTransferOut = QStringLiteral("B");       // 调拨发货单

// Messages of the store's refusals.
inline const QString kDuplicateNumber = QStringLiteral("可能有重复单号已经存在，主单保存失败,请重新操作!");
inline const QString kNoSuchDocument = QStringLiteral("单据编号不存在,请检查！");

struct DocumentHeader {
    QString billNo;
    QString kind;          // flag
    QString roomId;        // own room
    QString roomOutId;     // the other room; empty: not written (kind "2", manufacturer orders)
    QString roomOutBillId; // related outgoing bill
    QString providerId;    // the other room again (single-line entry) or the supplier (grids, lists, kind "2")
    QString handler, note;
    QString userId;        // written by single-line entry only
    QDate date;            // input_date
    bool batch = false;    // plbz '1': written only by a lens grid or goods list
    QString classCode;     // plclass_id
    QString variety;       // plpzflag
    QString myopia;        // pljsysflag ("0"/"1"; lens grids only)
    QString priceBasis;    // zxjgbz (head-company lens shipment only)
};

struct DocumentLine {
    QString materialId;
    QString qj, zj;        // lens lines only
    db::Decimal qty, price;
    QString unit, note;
    db::Decimal money() const { return (qty * price).r2(); }
};

// One item of a head window's document list.
struct ListedDocument {
    QString billNo, roomName, roomOutName, date;
    bool imported = false;
    // "number|other room-own room/date", with "|已导入" for an imported document.
    QString item() const;
};

// What a stock-in or transfer window reads when it takes a (single-line) document over.
struct ImportSource {
    DocumentHeader header;
    db::Decimal total;     // total_money, 0 when not written
    db::Decimal deposit;   // jzdj
    QList<DocumentLine> lines;
};

class DocumentStore {
public:
    explicit DocumentStore(QSqlDatabase db);

    // A new number of the kind, reserved: "BH" + factory + "_" + kind + "_" + N. Empty when the trimmed factory or
    // kind is empty (callers say "单位基本信息表中没有填写单位编号，请先填写完整！"). Call outside any transaction.
    QString newNumber(const QString &factoryId, const QString &kind) const;
    // Whether a document of any kind holds the number.
    bool numberTaken(const QString &billNo) const;

    std::optional<DocumentHeader> header(const QString &billNo) const;
    QString kindOf(const QString &billNo) const; // empty when there is no such document
    bool isImported(const QString &billNo) const;
    QList<DocumentLine> lines(const QString &billNo) const; // in goods code order
    // The documents of a kind that name another room, the imported ones first.
    QList<ListedDocument> list(const QString &kind) const;

    // The writes below run inside the caller's transaction.

    // Refuses a number held by a document of another kind, and an imported document. `deleting` picks the message.
    void requireWritable(const QString &billNo, const QString &kind, bool deleting = false) const;
    // The header unless one of that number and kind exists; true when it was written now. A batch header that exists
    // takes the header's supplier, batch marks and related bill (a batch document is rewritten as a whole).
    bool ensureHeader(const DocumentHeader &h);
    // The document's lines become exactly `lines` (one per goods; a later line of a goods replaces an earlier one).
    // Returns the goods whose lines left the document. The caller has checked every line before.
    QStringList replaceLines(const QString &billNo, const QString &kind, const QList<DocumentLine> &lines);

    // Single-line entry: the header (created with the line when missing) and one new line, in one transaction.
    // Refuses a batch document ("本单是批量入库单，无法保存") and a goods already on it ("本单据已经包括该产品！").
    void addLine(const DocumentHeader &h, const DocumentLine &line);
    // Single-line delete; refuses a batch document ("本单是批量订购单，请到批量订购单页面删除记录!").
    void deleteLine(const QString &billNo, const QString &kind, const QString &materialId);
    // Deletes a document of the kind with its lines and work rows, in one transaction.
    void deleteDocument(const QString &billNo, const QString &kind);

    // A single-line document for a take-over: nullopt when there is no document of one of the kinds with that
    // number, or it is a batch document (those are taken over through their work rows).
    std::optional<ImportSource> readForImport(const QString &billNo, const QStringList &kinds) const;

private:
    void writeHeader(const DocumentHeader &h);
    QSqlDatabase db_;
};

// The ISO text of a document date, and back (an invalid date for text that is not one).
QString dateText(const QDate &d);
QDate dateOf(const QString &text);

} // namespace replenishment
