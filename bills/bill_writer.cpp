/*
 * BillWriter binds a connection, a bill identity and a header table, and hands each write to the
 * bill_writes helpers with the right table. Its line table follows the header table: buhuo_bill
 * uses buhuo_bill_list, and every other header table uses store_bill_list. No method opens or
 * commits a transaction, and refusals from the helpers propagate as exceptions, so the caller owns
 * the transaction around a sequence of calls. claimStoreBill stands apart from the class and
 * stamps a store_bill row by its number.
 */
#include "bills/bill_date.h"
#include "bills/bill_store.h"
#include "bills/bill_writes.h"
#include "bills/stored_bill.h"
#include "bills/take_over.h"
#include "common/context.h"
#include "platform/db/db.h"

// The writes of the bills of one identity that grids, lists and take-overs make outside a bill window.
namespace bills {

int claimStoreBill(const QSqlDatabase &db, const QString &billNo, db::RowStamp *read)
{
    // Updates no columns of the store_bill row with the trimmed number; only the stamp check
    // against read and the change author take effect, and updateStamped's result is returned.
    return db::updateStamped(db, QStringLiteral("store_bill"), QString(), {}, QStringLiteral("bill_id = ?"),
                             {billNo.trimmed()}, read, ChangeAuthor());
}

BillWriter::BillWriter(const QSqlDatabase &db, const BillIdentity &id, const QString &headerTable)
    : db_(db), id_(id), table_(headerTable)
{
}

QString BillWriter::lineTable() const
{
    // Only the exact name buhuo_bill selects buhuo_bill_list; store_bill, or any other name, falls
    // to store_bill_list.
    return table_ == QLatin1String("buhuo_bill") ? QStringLiteral("buhuo_bill_list") : QStringLiteral("store_bill_list");
}

bool BillWriter::stored(const QString &billNo) const { return headerOfIdentity(db_, table_, id_, billNo); }

bool BillWriter::ensureHeader(const BillHeader &h) const
{
    // headerOfIdentity throws when the number is stored under another kind, so that number is
    // refused instead of inserted. An existing header of this identity gives false; true comes
    // only after an insert.
    if (headerOfIdentity(db_, table_, id_, h.billNo))
        return false;
    checkHeadTexts(table_, h.handler, h.note);
    checkBillDate(h.date);
    BillHeader row = h;
    // The identity's flag and movement type override the header's, and a new header always opens
    // in state 0.
    row.flag = id_.flag;
    row.kclx = id_.kclx;
    row.state = QStringLiteral("0");
    insertNewHeader(db_, table_, row);
    return true;
}

void BillWriter::markImported(const QString &billNo, const QString &document) const
{
    // The document text is bound first, then the identity's key values in the order that
    // id_.where() names them.
    db::exec(db_, QStringLiteral("UPDATE %1 SET import_bill_id = ? WHERE %2").arg(table_, id_.where()),
             QVariantList{document.trimmed()} + id_.key(billNo));
}

void BillWriter::setPriceBasis(const QString &billNo, const QString &basis) const
{
    const QString b = basis.trimmed();
    // A blank basis writes NULL rather than an empty text.
    db::exec(db_, QStringLiteral("UPDATE %1 SET zxjgbz = ? WHERE %2").arg(table_, id_.where()),
             QVariantList{b.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(b)} + id_.key(billNo));
}

void BillWriter::writeLine(const QString &billNo, const BillLine &l) const
{
    bills::writeLine(db_, lineTable(), billNo.trimmed(), l);
}

QStringList BillWriter::dropOtherLines(const QString &billNo, const QStringList &keep) const
{
    return bills::dropOtherLines(db_, lineTable(), billNo.trimmed(), keep);
}

QStringList BillWriter::dropLines(const QString &billNo) const
{
    // The goods are read before the delete, so the caller learns which goods the bill held.
    const QStringList goods = lineGoods(db_, lineTable(), billNo);
    db::exec(db_, QStringLiteral("DELETE FROM %1 WHERE bill_id = ?").arg(lineTable()), {billNo.trimmed()});
    return goods;
}

void BillWriter::requireLinesInRange(const BillHeader &h, const QList<BillLine> &lines) const
{
    QList<GoodsMove> moves;
    // Each line becomes a goods move of material, amount and line money for the range check.
    for (const BillLine &l : lines)
        moves.append({l.materialId, l.amount, l.money()});
    requireBillLinesInRange(db_, id_, h, moves);
}

void BillWriter::settle(const QString &billNo) const
{
    // A receipt that names its source (the grid's or list's source number) takes in no more of a goods than the
    // source moved, and no goods it never held, as the bill store's own lines do.
    requireNamedSourceCovers(db_, billNo);
    // Totals are recomputed from the stored payments and lines, so settling runs after the lines
    // are written.
    updateSettlement(db_, id_, billNo);
}

void BillWriter::keepRanges(const QString &billNo, const QStringList &columns, const QString &sourceTable,
                            const QString &where, const QVariantList &params) const
{
    const QString cols = columns.join(QStringLiteral(", "));
    // With columns a and b this runs INSERT INTO jpjgb (bill_id, a, b) SELECT ?, a, b FROM the
    // source table, binding the trimmed number first and then params for the where clause.
    db::exec(db_,
             QStringLiteral("INSERT INTO jpjgb (bill_id, %1) SELECT ?, %1 FROM %2 WHERE %3 ORDER BY id")
                 .arg(cols, sourceTable, where),
             QVariantList{billNo.trimmed()} + params);
}

void BillWriter::dropRanges(const QString &billNo) const
{
    db::exec(db_, QStringLiteral("DELETE FROM jpjgb WHERE bill_id = ?"), {billNo.trimmed()});
}

void BillWriter::insertDocument(const BillHeader &h) const
{
    checkHeadTexts(table_, h.handler, h.note);
    checkBillDate(h.date);
    // A document opens unsettled and carries no internal-return mark.
    BillHeader row = h;
    row.flag = id_.flag;
    // Clearing kclx means a document header stores no movement type, unlike ensureHeader, which
    // writes the identity's.
    row.kclx.clear();
    row.state = QStringLiteral("0");
    row.internalReturn = false;
    insertNewHeader(db_, table_, row);
}

void BillWriter::markBatch(const BillHeader &h) const { markBatchDocument(db_, id_, h); }

void BillWriter::dropLine(const QString &billNo, const QString &materialId) const
{
    // The material id is matched as given; only the bill number is trimmed.
    db::exec(db_, QStringLiteral("DELETE FROM %1 WHERE bill_id = ? AND material_id = ?").arg(lineTable()),
             {billNo.trimmed(), materialId});
}

void BillWriter::deleteDocument(const QString &billNo) const { deleteDocumentRows(db_, id_, billNo); }

} // namespace bills
