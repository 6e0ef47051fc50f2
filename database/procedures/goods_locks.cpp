// The goods locks of the stock routine: the goods row lock (with the tills' queue on PostgreSQL), taken with the
// goods' catalogue values and, for a goods costed by the average, all its stored stock rows.
#include "database/procedures/goods_locks.h"
#include "database/procedures/sql_binding.h"
#include "database/procedures/stock_ledger_internal.h"
#include "platform/db/procs.h"

namespace ledger {

// The goods lock of tills: the transaction-scoped advisory lock on the goods they queue on (see lockTogether), then
// the goods row lock, reading the goods' catalogue values where `read`. `where` (with its values) is added to both.
QList<db::Statement> goodsLockStatements(const QString &goods, const QString &where, const QVariantList &values,
                                         bool read)
{
    const QString queue = QStringLiteral("SELECT pg_advisory_xact_lock((k >> 32)::int, ((k & 4294967295) - "
                                         "2147483648)::int) FROM (SELECT hashtextextended(?, 0) AS k) g WHERE true")
                          + where;
    const QString lock = (read ? QStringLiteral("SELECT material_id, cbhsfs, material_name, material_no, material_unit, "
                                                "class_id, class_name, jj, avg_price, current_num, p_qjds, p_zjds, "
                                                "(SELECT curryear FROM factory_info ORDER BY id LIMIT 1), kc_money "
                                                "FROM material_list WHERE material_id = ?")
                               : QStringLiteral("SELECT 1 FROM material_list WHERE material_id = ?"))
                         + where + QStringLiteral(" FOR UPDATE");
    const QVariantList params = sql::nvs({goods}) + values;
    return {{queue, params}, {lock, params}};
}

void lockGoodsInOrder(const QSqlDatabase &db, QStringList goods)
{
    if (db::engineOf(db) != db::Engine::PostgreSQL)
        return;
    goods.removeDuplicates();
    goods.removeAll(QString());
    // A goods alone is in order by itself: the lock of what changes it is enough.
    if (goods.size() < 2)
        return;
    goods.sort();
    // Each goods' queue lock comes with its row lock, as a till takes them: a write that then sells one of them as a
    // till does takes no queue lock after a row lock.
    QList<db::Statement> locks;
    for (const QString &g : std::as_const(goods))
        locks << goodsLockStatements(g, QString(), {}, false);
    db::runTogether(db, locks);
}

void StockLedger::lockGoods(const QString &goods)
{
    // SQLite's write transaction holds the database already: the goods is read alone.
    if (engine_ == db::Engine::SQLite)
        readGoods(goods);
    else if (!goods_.contains(goods))
        lockTogether(goods, {}, nullptr);
}

void StockLedger::readGoods(const QString &goods)
{
    if (goods_.contains(goods))
        return;
    // The latest month of the goods' month-end rows comes with it (SQLite's writeMonthEnds reads it).
    sql::Query q(db_, QStringLiteral("SELECT material_id, cbhsfs, material_name, material_no, material_unit, class_id, "
                                     "class_name, jj, avg_price, current_num, p_qjds, p_zjds, "
                                     "(SELECT curryear FROM factory_info ORDER BY id LIMIT 1), kc_money, "
                                     "(SELECT MAX(e.month) FROM store_month_end e WHERE e.material_id = "
                                     "material_list.material_id AND e.room_id = '') FROM material_list "
                                     "WHERE material_id = ?"));
    q.add(goods);
    q.exec();
    if (!q.next())
        db::procError(QStringLiteral("E05"), QStringLiteral("商品 %1 不存在").arg(goods));
    addLocked(goods, [&q](int i) { return q.value(i); }, nullptr);
}

QList<QList<QVariantList>> StockLedger::lockGoodsAfter(const QString &goods, const QList<db::Statement> &first,
                                                       const db::Statement &guard)
{
    if (engine_ != db::Engine::PostgreSQL || goods_.contains(goods))
        return db::runTogether(db_, first);
    return lockTogether(goods, first, &guard);
}

QList<QList<QVariantList>> StockLedger::lockTogether(const QString &goods, const QList<db::Statement> &first,
                                                     const db::Statement *guard)
{
    // PostgreSQL: every stored row of an average-costed goods comes in the same round trip as the lock, read by a
    // statement of its own that the server runs once the lock is had, so it sees what the last holder committed. A
    // batch-costed goods reads the rows a call reaches later: for it that statement reads nothing.
    //
    // With queueOnGoods() the lock first queues on a transaction-scoped advisory lock on the goods (a 64-bit hash of
    // its id, in the two-number key space no other lock uses). The server hands that lock to the next in the queue
    // as the holder ends, where a queue on the row itself makes each next holder re-read the row the last one
    // changed and pass its place on: under many tills selling one goods, the goods is held that much less per sale.
    // The row lock still excludes every other writer of the goods, and the advisory lock is only ever held with it,
    // so it adds no wait the row lock would not.
    const QString where = guard ? QStringLiteral(" AND ") + guard->sql : QString();
    const QList<db::Statement> locks = goodsLockStatements(goods, where, guard ? guard->params : QVariantList());
    const QString allRows = QStringLiteral("SELECT id, room_id, pcbh, %1 FROM material_list_room WHERE "
                                           "material_id = ? AND (SELECT trim(cbhsfs) FROM material_list WHERE "
                                           "material_id = ?) IS DISTINCT FROM '1'")
                                .arg(rowColumns())
                            + where;
    QVariantList rowValues = sql::nvs({goods, goods});
    if (guard)
        rowValues += guard->params;
    QList<db::Statement> statements = first;
    if (queue_)
        statements << locks.at(0);
    statements << locks.at(1) << db::Statement{allRows, rowValues};
    QList<QList<QVariantList>> read = db::runTogether(db_, statements);
    const QList<QList<QVariantList>> firstRows = read.mid(0, first.size());
    read.remove(0, first.size() + (queue_ ? 1 : 0));
    if (read.at(0).isEmpty()) {
        if (!first.isEmpty())
            return firstRows; // the guard did not hold, or there is no such goods (lockGoods tells)
        db::procError(QStringLiteral("E05"), QStringLiteral("商品 %1 不存在").arg(goods));
    }
    const QVariantList &head = read.at(0).first();
    addLocked(goods, [&head](int i) { return head.value(i); }, &read.at(1));
    return firstRows;
}

template <class Value>
void StockLedger::addLocked(const QString &goods, const Value &value, const QList<QVariantList> *stored)
{
    const bool sqlite = engine_ == db::Engine::SQLite;
    auto *s = new Goods;
    s->id = goods;
    s->text[0] = value(1).toString().trimmed();
    for (int i = 1; i < NText; ++i)
        s->text[i] = value(1 + i).toString();
    s->batch = s->text[0] == QLatin1String("1");
    s->jj = Decimal::fromVariant(value(7));
    s->avg = Decimal::fromVariant(value(8));
    s->cur = Decimal::fromVariant(value(9));
    s->val = Decimal::fromVariant(value(13));
    s->totQ = s->cur;
    s->totV = s->val;
    // An untyped null binds as NULL; a null text would be bound as '' (sql::nv).
    s->pqj = value(10).isNull() ? QVariant() : value(10);
    s->pzj = value(11).isNull() ? QVariant() : value(11);
    if (year_.isEmpty())
        setYear(value(12));
    if (sqlite)
        lastMonth_.insert(goods, value(14).toString());
    goods_.insert(goods, s);
    s->base.clear();
    s->rows.clear();
    s->partial = s->batch;
    s->allLoaded = !s->partial;
    if (s->partial)
        return;
    if (!stored) {
        loadRowsWhere(*s, QString(), {});
        return;
    }
    std::pair<int, QString> read{0, QString()};
    for (const QVariantList &row : *stored)
        joinStoredRow(*s, [&row](int i) { return row.value(i); }, &read);
}
} // namespace ledger
