#include "bills/stored_bill.h"
#include "database/procedures/goods_locks.h"
#include "database/records/room_stock.h"
#include "database/schema/schema.h"
#include "platform/db/db.h"
#include "platform/db/procs.h"
#include "common/context.h"

#include <algorithm>

namespace bills {

db::Decimal roomStock(const QSqlDatabase &db, const QString &roomId, const QString &materialId)
{
    return records::roomStock(db, roomId, materialId).value_or(db::Decimal());
}

bool hasColumn(const QString &table, const QString &column)
{
    const schema::Table *t = schema::findTable(table);
    return !t || std::any_of(t->columns.cbegin(), t->columns.cend(),
                             [&column](const schema::Column &c) { return c.name == column; });
}

namespace {

Outcome readBillState(const QSqlDatabase &db, const QString &headerTable, const BillIdentity &id,
                      const QString &billId, bool lock)
{
    // A bill counts as audited when its auditor code, trimmed, is not empty; a header table without an auditor
    // column (orders to manufacturers) holds no audited bill.
    const bool auditable = hasColumn(headerTable, QStringLiteral("sh_czybh"));
    db::Result q = db::exec(
        db,
        QStringLiteral("SELECT %1, %2 FROM %3 WHERE bill_id = ?")
            .arg(auditable ? QStringLiteral("CASE WHEN COALESCE(TRIM(sh_czybh), '') <> '' THEN 1 ELSE 0 END")
                           : QStringLiteral("0"),
                 id.kindColumns ? (id.kclx.isEmpty() ? QStringLiteral("flag, NULL") : QStringLiteral("flag, kclx"))
                                : QStringLiteral("NULL, NULL"),
                 headerTable)
            + (lock ? db::dialect::forUpdate(db::engineOf(db)) : QString()),
        {billId.trimmed()});
    if (!q.next())
        return Outcome::NoBill;
    if (!id.is(q.value(1).toString(), q.value(2).toString()))
        return Outcome::OtherKind;
    return q.value(0).toInt() == 1 ? Outcome::Audited : Outcome::Done;
}

} // namespace

Outcome billState(const QSqlDatabase &db, const QString &headerTable, const BillIdentity &id, const QString &billId)
{
    return readBillState(db, headerTable, id, billId, false);
}

Outcome lockBillState(const QSqlDatabase &db, const QString &headerTable, const BillIdentity &id,
                      const QString &billId)
{
    return readBillState(db, headerTable, id, billId, true);
}

QStringList lineGoods(const QSqlDatabase &db, const QString &lineTable, const QString &billId)
{
    db::Result q = db::exec(
        db, QStringLiteral("SELECT DISTINCT material_id FROM %1 WHERE bill_id = ? ORDER BY material_id").arg(lineTable),
        {billId.trimmed()});
    QStringList goods;
    while (q.next())
        goods << q.value(0).toString();
    return goods;
}

void recountGoods(const QSqlDatabase &db, QStringList goods)
{
    goods.removeDuplicates();
    std::sort(goods.begin(), goods.end());
    // Every goods is locked before the first is recounted, in the one order (goods_locks.h).
    ledger::lockGoodsInOrder(db, goods);
    for (const QString &g : goods)
        db::ProcCall::of(QStringLiteral("yj_tmpkc")).set(QStringLiteral("@ycl"), g).run(db);
}

int changeHeader(const QSqlDatabase &db, const QString &headerTable, const QString &lineTable, const BillIdentity &id,
                 const QString &billId, const QString &sets, const QVariantList &values, db::RowStamp *read, bool moved)
{
    db::RowStamp stamp = read ? *read : db::RowStamp{};
    const int n = db::updateStamped(db, headerTable, sets, values, id.where(), id.key(billId), &stamp, ChangeAuthor());
    // The ledger rows of the lines carry the bill's date and room: a moved bill has every goods of its lines
    // recounted, and the recount reconciles every room of a goods, so the old room gives its stock back too.
    if (n > 0 && moved)
        recountGoods(db, lineGoods(db, lineTable, billId));
    if (read)
        *read = stamp;
    return n;
}

Outcome changeOpenBill(const QSqlDatabase &db, const QString &headerTable, const QString &lineTable,
                       const BillIdentity &id, const QString &billNo, const QString &sets, const QVariantList &values,
                       db::RowStamp *read, bool moved)
{
    if (const Outcome now = lockBillState(db, headerTable, id, billNo); now != Outcome::Done)
        return now;
    return changeHeader(db, headerTable, lineTable, id, billNo, sets, values, read, moved) > 0 ? Outcome::Done
                                                                                               : Outcome::NoBill;
}

} // namespace bills
