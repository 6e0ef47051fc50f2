#include "bills/bill_date.h"
#include "bills/bill_store.h"
#include "bills/bill_writes.h"
#include "bills/stored_bill.h"
#include "bills/take_over.h"
#include "platform/db/db.h"
#include "common/context.h"

// The bill store's writes for the grids, lists and take-overs, and its take-over of a replenishment document and
// the settlement of a till sale.
namespace bills {

int claimStoreBill(const QSqlDatabase &db, const QString &billNo, db::RowStamp *read)
{
    return db::updateStamped(db, QStringLiteral("store_bill"), QString(), {}, QStringLiteral("bill_id = ?"),
                             {billNo.trimmed()}, read, ChangeAuthor());
}

BillWriter::BillWriter(const QSqlDatabase &db, const BillIdentity &id, const QString &headerTable)
    : db_(db), id_(id), table_(headerTable)
{
}

QString BillWriter::lineTable() const
{
    return table_ == QLatin1String("buhuo_bill") ? QStringLiteral("buhuo_bill_list") : QStringLiteral("store_bill_list");
}

bool BillWriter::stored(const QString &billNo) const { return headerOfIdentity(db_, table_, id_, billNo); }

bool BillWriter::ensureHeader(const BillHeader &h) const
{
    if (headerOfIdentity(db_, table_, id_, h.billNo))
        return false;
    checkHeadTexts(table_, h.handler, h.note);
    checkBillDate(h.date);
    BillHeader row = h;
    row.flag = id_.flag;
    row.kclx = id_.kclx;
    row.state = QStringLiteral("0");
    insertNewHeader(db_, table_, row);
    return true;
}

void BillWriter::markImported(const QString &billNo, const QString &document) const
{
    db::exec(db_, QStringLiteral("UPDATE %1 SET import_bill_id = ? WHERE %2").arg(table_, id_.where()),
             QVariantList{document.trimmed()} + id_.key(billNo));
}

void BillWriter::setPriceBasis(const QString &billNo, const QString &basis) const
{
    const QString b = basis.trimmed();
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
    const QStringList goods = lineGoods(db_, lineTable(), billNo);
    db::exec(db_, QStringLiteral("DELETE FROM %1 WHERE bill_id = ?").arg(lineTable()), {billNo.trimmed()});
    return goods;
}

void BillWriter::settle(const QString &billNo) const { updateSettlement(db_, id_, billNo); }

void BillWriter::keepRanges(const QString &billNo, const QStringList &columns, const QString &sourceTable,
                            const QString &where, const QVariantList &params) const
{
    const QString cols = columns.join(QStringLiteral(", "));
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
    row.kclx.clear();
    row.state = QStringLiteral("0");
    row.internalReturn = false;
    insertNewHeader(db_, table_, row);
}

void BillWriter::markBatch(const BillHeader &h) const { markBatchDocument(db_, id_, h); }

void BillWriter::dropLine(const QString &billNo, const QString &materialId) const
{
    db::exec(db_, QStringLiteral("DELETE FROM %1 WHERE bill_id = ? AND material_id = ?").arg(lineTable()),
             {billNo.trimmed(), materialId});
}

void BillWriter::deleteDocument(const QString &billNo) const { deleteDocumentRows(db_, id_, billNo); }

void BillStore::takeOverDocument(const BillHeader &h, const QString &requestNo, const QString &takenText,
                                 const std::function<void(const QString &, const QString &)> &checkCopy) const
{
    checkHeadTexts(QStringLiteral("store_bill"), h.handler, h.note);
    checkBillDate(h.date);
    const QString req = requestNo.trimmed(), no = h.billNo.trimmed();
    db::Transaction t(db_);
    claimSource(db_, TakeOverSource::document(req), no, takenText);
    // Only this kind's bill of the number is replaced; a number held by another kind is never touched.
    QStringList goods;
    if (stored(no)) {
        requireNotTakenOver(no);
        goods = lineGoods(no);
        db::exec(db_, QStringLiteral("DELETE FROM store_bill WHERE %1").arg(kind_->identity().where()),
                 kind_->identity().key(no));
        db::exec(db_, QStringLiteral("DELETE FROM store_bill_list WHERE bill_id = ?"), {no});
        db::exec(db_, QStringLiteral("DELETE FROM jpjgb WHERE bill_id = ?"), {no});
    } else if (numberTaken(no)) {
        throw duplicateNumberRefusal();
    }
    db::Result r = db::exec(db_,
                            QStringLiteral("SELECT room_id, roomout_id, provide_id, handle_man, note, roomout_bill_id "
                                           "FROM buhuo_bill WHERE bill_id = ?"),
                            {req});
    r.next();
    BillHeader row;
    row.billNo = no;
    row.flag = kind_->flag;
    row.kclx = kind_->kclx;
    row.roomId = r.value(0).toString().trimmed();
    row.otherRoomId = r.value(1).toString().trimmed();
    if (row.roomId.isEmpty())
        throw db::Refusal(QString(), QStringLiteral("原始定单没有库房编号,导入失败!"));
    // A room-partner kind names the other room as its partner too.
    row.partnerId = kind_->partnerIsRoom ? row.otherRoomId : r.value(2).toString().trimmed();
    row.handler = r.value(3).toString();
    row.note = r.value(4).toString();
    row.sourceBill = r.value(5).toString();
    row.importBill = req;
    row.userId = h.userId;
    row.date = h.date;
    insertNewHeader(db_, QStringLiteral("store_bill"), row);
    db::exec(db_,
             QStringLiteral("INSERT INTO store_bill_list (bill_id, material_id, amount, unit_price, unit, discount, "
                            "total_money, fact_money, note, qj, zj) SELECT ?, material_id, amount, unit_price, unit, "
                            "discount, total_money, fact_money, note, qj, zj FROM buhuo_bill_list WHERE bill_id = ? "
                            "ORDER BY id"),
             {no, req});
    // Only goods of the catalogue are stored.
    db::Result bad = db::exec(db_,
                              QStringLiteral("SELECT l.material_id FROM store_bill_list l LEFT JOIN material_list m ON "
                                             "m.material_id = l.material_id WHERE l.bill_id = ? AND m.material_id IS "
                                             "NULL ORDER BY l.id"),
                              {no});
    if (bad.next())
        throw db::Refusal(QString(),
                          QStringLiteral("产品编号") + bad.value(0).toString() + QStringLiteral("不存在,导入失败!"));
    if (checkCopy) {
        const QString name = roomName(row.roomId);
        checkCopy(row.roomId, name.isEmpty() ? row.roomId : name);
    }
    updateSettlement(db_, kind_->identity(), no);
    // The replaced bill's goods with the new lines' (the recount takes each goods once).
    recountGoods(db_, goods + bills::lineGoods(db_, QStringLiteral("store_bill_list"), no));
    t.commit();
}

void BillStore::settlePaid(const QString &billNo, const db::Decimal &due, const QString &userId,
                           const QString &userName) const
{
    const Auditor cashier{userId, userName};
    writeSettlement(db_, kind_->identity(), billNo.trimmed(), BillMoney{due, due}, &cashier);
}

} // namespace bills
