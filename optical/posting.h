// What every grid and list writes when it submits: the batch header (store_bill or buhuo_bill), the settlement
// columns of a store bill, and the stock recount of the goods it touched. All of it runs inside the caller's
// transaction. A submit is a short sequence of the steps of BatchPosting, which its PostingConfig chooses.
#pragma once
#include "bills/bill_kind.h"
#include "database/records/bill.h"
#include "optical/work_key.h"
#include "platform/db/db.h"
#include "platform/db/decimal.h"
#include "platform/db/record_stamp.h"

#include <QStringList>
#include <functional>
#include <optional>

namespace bills {
class BillWriter;
}

namespace optical {

// The bill a grid or list writes and the rules its submit follows: the batch section of its kind
// (bills::BatchPostingRules) with the hooks of its window; the grid and list configurations extend it.
struct PostingConfig : bills::BatchPostingRules {
    // Writes (or finds) the document header inside the submit's transaction; empty: ensureOrderHeader.
    std::function<void(const QSqlDatabase &, const bills::BillHeader &)> writeHeader;
    // Quantity of a goods that other open documents already take out of the room; subtracted from its stock.
    std::function<db::Decimal(const QSqlDatabase &, const QString &roomId, const QString &materialId,
                              const QString &billNo)>
        heldElsewhere;
    // Refuses a submit to a document that may not change (another kind's number, an imported document); runs first
    // in the submit's transaction.
    std::function<void(const QSqlDatabase &, const QString &billNo)> requireWritable;
    // What the stock check and the submit say of a goods the room's stock does not cover (the room's code trimmed,
    // the goods' code, the stock); empty: the grid's and the submit's own wording.
    std::function<QString(const QString &roomId, const QString &materialId, const db::Decimal &stock)> shortageText;

    QString lineTable() const; // store_bill_list | buhuo_bill_list
    // Takes the kind's batch section (its table, kind code, movement type and rules).
    void postAs(const bills::KindDefinition &kind) { static_cast<bills::BatchPostingRules &>(*this) = kind.batchPosting(); }
};

// The number a submit writes, trimmed; an empty one is refused ("定单号为空,无法保存定单!" on the order side).
QString submitNumber(const PostingConfig &c, const QString &billNo);
// An internal return's stock-in names the room the goods go back from: a MissingReturnRoom refusal.
void requireReturnRoom(const PostingConfig &c, const bills::BillHeader &h);
// "退货库房不能为空,请重新选择" (caption "信息提示", the return room's box): a kind of its own, because the grid and
// list windows show it in an information box where their other refusals are plain.
class MissingReturnRoom : public db::Refusal {
public:
    MissingReturnRoom();
};
// h marked as a batch bill of the chosen class, variety and (lens grids) myopia.
bills::BillHeader withBatchMarks(bills::BillHeader h, const QString &classCode, const QString &variety,
                                 const QString &myopia = QString());

// One submit of a grid or list as the bill billNo, inside the caller's transaction. The steps run in this order:
// open → checkStock → replaceLines → requireInRange → writeHeader (once, before the first line) → writeLine … →
// finish.
class BatchPosting {
public:
    BatchPosting(QSqlDatabase db, const PostingConfig &config, WorkKey key, QString rowTable, QString billNo);

    // The bill may change (requireWritable); a bill that another bill took over is refused; a stored bill being
    // overwritten is claimed for the key's work rows (db::RecordChanged names who submitted it since; a bill deleted
    // since the rows were read from it is refused, never written again). A store bill that takes over the document
    // importBill claims it (bills::claimSource): a document another bill took over is refused, naming that bill.
    void open(bool overwrite, const QString &importBill = QString());
    // Returns: the room's stock (plus what the overwritten bill's lines took out of it, less what other documents
    // hold) covers each wanted quantity, checked in the order given; a shortage is a bills::Shortage.
    void checkStock(const QString &roomId, const QList<bills::BillLine> &wanted, bool overwrite) const;
    // The stored lines that go: every line of an order; on an overwritten store bill the lines of goods not in keep.
    // Their goods are recounted at the end.
    void replaceLines(const QStringList &keep, bool overwrite);
    // A store bill: the lines about to be written (each goods once) would take neither the bill's total nor a figure
    // of a goods' stock past the range of a number, else a db::Refusal in the words of a line's refusal
    // (bills::BillWriter::requireLinesInRange); a new bill is h's, dated the day it is submitted.
    void requireInRange(const bills::BillHeader &h, const QList<bills::BillLine> &lines) const;
    // The header: the bill's number and kind and the configured batch mark over h; written once. A store bill that
    // took over a document (open's importBill) carries its number in import_bill_id, a stored header too.
    void writeHeader(const bills::BillHeader &h);
    bool headerWritten() const { return headerWritten_; }
    void writeLine(const bills::BillLine &l);
    int saved() const { return saved_; }
    // The settlement of a written or overwritten store bill (a receipt that names its source refused when its lines
    // take in more than the source sent, BillWriter::settle), the recount of every goods touched, and the work rows
    // marked as this bill's at its stamp.
    void finish(bool overwrite);
    // The bill store's writer of the submitted bill's identity.
    bills::BillWriter writer() const;

private:
    QSqlDatabase db_;
    const PostingConfig &cfg_;
    WorkKey key_;
    QString rowTable_, billNo_, importBill_;
    db::RowStamp stamp_;
    QStringList touched_;
    bool headerWritten_ = false;
    int saved_ = 0;
};

// Has the bill store insert the header h of a store bill (kind h.flag, movement type h.kclx, number h.billNo, dated
// h.date or today) with its batch marks unless one with that number, kind and movement type exists. A number held by
// another bill is refused with "可能有重复单号已经存在，主单保存失败,请重新操作!".
void ensureStoreHeader(const QSqlDatabase &db, const bills::BillHeader &h);
// The same for an order to a manufacturer (buhuo_bill, kind h.flag), always marked as a batch list.
void ensureOrderHeader(const QSqlDatabase &db, const bills::BillHeader &h);
// A submit over a stored batch bill, inside its transaction: the rows of rowTable that where picks carry the bill's
// change counter from when they were read from it or last written to it (bill_version). The bill is claimed for
// this submit, or db::RecordChanged names who submitted it since; rows read from a bill that another workstation
// deleted since are refused (db::Refusal), so a stale grid never writes the bill again. Returns the new stamp.
db::RowStamp claimStoredBill(const QSqlDatabase &db, const QString &billNo, const QString &rowTable,
                             const QString &where, const QVariantList &params);
// The start of a submit over a store-side batch bill, inside its transaction: a bill that another bill took over is
// refused, naming that bill; a stored bill being overwritten is claimed for the key's rows of rowTable as
// claimStoredBill does. Returns the claimed stamp (none when nothing is overwritten).
db::RowStamp openStoredBill(const QSqlDatabase &db, const QString &billNo, const QString &rowTable, const WorkKey &key,
                            bool overwrite);
// After the submit: the rows belong to billNo at its stamp (claimed, or the stamp of a header written now).
void markRowsWritten(const QSqlDatabase &db, const QString &billNo, db::RowStamp stamp, const QString &rowTable,
                     const QString &where, const QVariantList &params);
// A stored batch list of the order side (buhuo_bill) that a grid or list takes over: whether it carries the
// internal-return mark, and then its return room as "id|name". nullopt when no batch list of this number, kind and
// class exists (lens: classes "01" and "03"; otherwise the other classes).
struct StoredBatchList {
    bool internalMark = false;
    QString returnRoom;
};
std::optional<StoredBatchList> storedBatchList(const QSqlDatabase &db, const QString &listNo, const QString &flag,
                                               const QString &classCode, bool lens);

} // namespace optical
