// What the stock routine reads: a goods' stored stock rows (those a call reaches, for a batch goods), the stock of a
// row, a room and a goods, the batches and their costs, and the cost a movement comes in at.
#include "database/procedures/movement_types.h"
#include "database/procedures/sql_binding.h"
#include "database/procedures/stock_ledger_internal.h"
#include "platform/db/procs.h"

namespace ledger {

// The kept and copied columns of a stock row, in this order, as a column list.
const QString &rowColumns()
{
    static const QString list = [] {
        QStringList cols;
        for (const char *c : kColNames)
            cols << QString::fromLatin1(c);
        for (const char *c : kTextCols)
            cols << QString::fromLatin1(c);
        return cols.join(QStringLiteral(", "));
    }();
    return list;
}

// The goods' stored rows that match `where` and are not loaded yet join the stored and the current rows. Returns
// the number of rows read and the batch of the last.
std::pair<int, QString> StockLedger::loadRowsWhere(Goods &s, const QString &where, const QVariantList &params)
{
    // The statement's text for each condition, made once per thread: the statement is found again by the text's
    // address.
    thread_local QHash<QString, QString> texts;
    auto text = texts.constFind(where);
    if (text == texts.cend())
        text = texts.insert(where, QStringLiteral("SELECT id, room_id, pcbh, %1 FROM material_list_room WHERE "
                                                  "material_id = ?%2")
                                       .arg(rowColumns(), where));
    sql::Query q(db_, *text);
    q.add(s.id);
    for (const QVariant &p : params)
        q.add(p);
    q.exec();
    std::pair<int, QString> read{0, QString()};
    while (q.next())
        joinStoredRow(s, [&q](int i) { return q.value(i); }, &read);
    return read;
}

namespace {

// The rows of a room that hold stock, in the words of the partial index over them.
const QString kHeldInRoom =
    QStringLiteral(" AND room_id = ? AND (current_num <> 0 OR kc_money <> 0) AND current_num > 0");

} // namespace

void StockLedger::loadRoomStock(Goods &s, const QString &room)
{
    if (s.partial && !s.allLoaded)
        loadRowsWhere(s, kHeldInRoom, {room});
}

// The room's stored rows with stock, a few at a time in batch order, until those read (as the call has left them)
// cover the quantity or none is left. Rows not read lie beyond the last batch read, so first in, first out over the
// rows read takes the same rows as over all.
void StockLedger::loadFifo(Goods &s, const QString &room, Decimal need)
{
    if (!s.partial || s.allLoaded)
        return;
    QString after;
    bool first = true;
    for (int chunk = 4;; chunk *= 4) {
        const auto [read, last] = loadRowsWhere(
            s, kHeldInRoom + (first ? QString() : QStringLiteral(" AND pcbh > ?")) + QStringLiteral(" ORDER BY pcbh LIMIT ?"),
            first ? QVariantList{room, chunk} : QVariantList{room, after, chunk});
        if (read < chunk)
            return;
        Decimal have;
        for (const Row &r : std::as_const(s.rows))
            if (r.room == room && r.pcbh <= last && r.v[Cur] > Decimal())
                have += r.v[Cur];
        if (have >= need)
            return;
        after = last;
        first = false;
    }
}

void StockLedger::loadBatch(Goods &s, const QString &pcbh)
{
    if (!s.partial || s.allLoaded || s.loadedBatches.contains(pcbh))
        return;
    s.loadedBatches.insert(pcbh);
    loadRowsWhere(s, QStringLiteral(" AND pcbh = ?"), {pcbh});
}

void StockLedger::loadAll(Goods &s)
{
    if (s.allLoaded)
        return;
    s.allLoaded = true;
    loadRowsWhere(s, QString(), {});
}

const StockLedger::Row *StockLedger::findRow(const QString &room, const QString &goods, const QString &pcbh) const
{
    auto *self = const_cast<StockLedger *>(this);
    Goods &s = self->g(goods);
    const QString k = key(room, pcbh);
    auto it = s.rows.constFind(k);
    if (it == s.rows.constEnd() && !s.base.contains(k)) {
        self->loadBatch(s, pcbh);
        it = s.rows.constFind(k);
    }
    return it == s.rows.constEnd() ? nullptr : &*it;
}

bool StockLedger::isBatch(const QString &goods) const { return g(goods).batch; }
QString StockLedger::cbhsfs(const QString &goods) const { return g(goods).text[0]; }
QString StockLedger::unit(const QString &goods) const { return g(goods).text[3]; }
QVariant StockLedger::pQj(const QString &goods) const { return g(goods).pqj; }
QVariant StockLedger::pZj(const QString &goods) const { return g(goods).pzj; }
Decimal StockLedger::avgPrice(const QString &goods) const { return g(goods).avg; }

Decimal StockLedger::rowQty(const QString &room, const QString &goods, const QString &pcbh) const
{
    const Row *r = findRow(room, goods, pcbh);
    return r ? r->v[Cur] : Decimal();
}

Decimal StockLedger::rowValue(const QString &room, const QString &goods, const QString &pcbh) const
{
    const Row *r = findRow(room, goods, pcbh);
    return r ? r->v[Kc] : Decimal();
}

bool StockLedger::hasRow(const QString &room, const QString &goods, const QString &pcbh) const
{
    return findRow(room, goods, pcbh) != nullptr;
}

Decimal StockLedger::roomQty(const QString &room, const QString &goods) const
{
    const_cast<StockLedger *>(this)->loadRoomStock(const_cast<StockLedger *>(this)->g(goods), room);
    Decimal sum;
    for (const Row &r : g(goods).rows)
        if (r.room == room && r.v[Cur] > Decimal())
            sum += r.v[Cur];
    return sum;
}

Decimal StockLedger::totalQty(const QString &goods) const
{
    if (g(goods).partial)
        return g(goods).totQ;
    Decimal sum;
    for (const Row &r : g(goods).rows)
        sum += r.v[Cur];
    return sum;
}

Decimal StockLedger::totalValue(const QString &goods) const
{
    if (g(goods).partial)
        return g(goods).totV;
    Decimal sum;
    for (const Row &r : g(goods).rows)
        sum += r.v[Kc];
    return sum;
}

// ---- batches ---------------------------------------------------------------------------------------------------

namespace {
// A batch's ledger rows, the batch bound twice. It is matched as a range of one value, which under the column's
// binary collation is the same as equality: a kept plan, made without the batch, takes most ledger rows to share one
// (most goods have none) and, given an equality, reads every ledger row of the goods by the goods-and-id index. Given
// the range it reads the goods-and-batch index, whose order "ORDER BY pcbh, id" names (id order, for one batch).
const QString kBatchLedgerRows = QStringLiteral("pcbh >= ? AND pcbh <= ?");
} // namespace

std::optional<Decimal> StockLedger::batchCost(const QString &goods, const QString &pcbh) const
{
    sql::Query q(db_, QStringLiteral("SELECT cb_price FROM store_move WHERE material_id = ? AND ") + kBatchLedgerRows +
                          QStringLiteral(" AND qty > 0 ORDER BY pcbh, id LIMIT 1"));
    q.add(goods).add(pcbh).add(pcbh);
    q.exec();
    if (q.next())
        return Decimal::fromVariant(q.value(0));
    // The waiting ledger rows come after every stored one.
    for (const PendingMove &m : pendingMoves_)
        if (m.goods == goods && m.pcbh == pcbh && m.qty > Decimal())
            return m.price;
    return std::nullopt;
}

bool StockLedger::batchExists(const QString &goods, const QString &pcbh) const
{
    if (pcbh.isEmpty())
        return false;
    for (const Row &r : g(goods).rows)
        if (r.pcbh == pcbh)
            return true;
    // A stock row exists while it has ledger rows; rows not loaded are found by their ledger rows.
    const_cast<StockLedger *>(this)->flush();
    return sql::scalar(db_, QStringLiteral("SELECT 1 FROM store_move WHERE material_id = ? AND ") + kBatchLedgerRows +
                                QStringLiteral(" LIMIT 1"),
                       {goods, pcbh, pcbh})
        .isValid();
}

QString StockLedger::receiptBatch(const QString &goods, const QString &wanted, Decimal cost) const
{
    QString cand = wanted;
    for (int n = 2;; ++n) {
        const auto c = batchCost(goods, cand);
        if (!c || *c == cost)
            return cand;
        cand = wanted + QStringLiteral("-%1").arg(n);
    }
}

QString StockLedger::generatedBatch(const QString &moment)
{
    QString digits;
    for (QChar ch : moment)
        if (ch.isDigit())
            digits += ch;
    return digits.left(14);
}

QString StockLedger::returnBatch(const QString &goods, const QString &room, const QString &wanted) const
{
    if (!wanted.isEmpty()) {
        if (!batchExists(goods, wanted))
            db::procError(QStringLiteral("E15"), QStringLiteral("商品 %1 的批次“%2”不存在").arg(goods, wanted));
        return wanted;
    }
    // The newest batch of the goods' stock rows in the room, else in any room. A stock row exists while it has
    // ledger rows, so the ledger names them all, those with no stock (not loaded) included.
    const_cast<StockLedger *>(this)->flush();
    QString best = sql::scalar(db_, QStringLiteral("SELECT MAX(pcbh) FROM store_move WHERE material_id = ? AND "
                                                   "room_id = ? AND pcbh <> ''"),
                               {goods, room})
                       .toString();
    if (best.isEmpty())
        best = sql::scalar(db_, QStringLiteral("SELECT MAX(pcbh) FROM store_move WHERE material_id = ? AND pcbh <> ''"),
                           {goods})
                   .toString();
    if (best.isEmpty())
        db::procError(QStringLiteral("E15"), QStringLiteral("商品 %1 的批次“%2”不存在").arg(goods, QString()));
    return best;
}

Decimal StockLedger::costIn(const QString &goods, const QString &kclx, const QString &room, const QString &batch,
                            Decimal linePrice, const QString &roomoutBillId) const
{
    const movement::Type *type = movement::find(kclx);
    if (type && type->cost == movement::Cost::Line)
        return linePrice;
    const_cast<StockLedger *>(this)->flush();
    if (type && type->cost == movement::Cost::Sender && !roomoutBillId.isEmpty()) {
        sql::Query q(db_, QStringLiteral("SELECT SUM(amount), SUM(cb_money) FROM store_bill_list WHERE bill_id = ? "
                                        "AND material_id = ?"));
        q.add(roomoutBillId).add(goods);
        q.exec();
        if (q.next()) {
            const Decimal a = Decimal::fromVariant(q.value(0));
            if (a > Decimal())
                return divR4(Decimal::fromVariant(q.value(1)), a);
        }
    }
    const Goods &s = g(goods);
    if (s.batch) {
        if (auto c = batchCost(goods, batch))
            return *c;
        const QVariant newest = sql::scalar(db_, QStringLiteral("SELECT MAX(pcbh) FROM store_move WHERE material_id = ? "
                                                               "AND qty > 0 AND pcbh <> ''"), {goods});
        if (!newest.toString().isEmpty())
            if (auto c = batchCost(goods, newest.toString()))
                return *c;
        return average(s, totalQty(goods), totalValue(goods));
    }
    const Decimal q = rowQty(room, goods, QString());
    if (q > Decimal())
        return divR4(rowValue(room, goods, QString()), q);
    // The goods' average as the operations so far leave it (a replaced line already reversed), not as it was
    // stored before them.
    return average(s, totalQty(goods), totalValue(goods));
}

Decimal StockLedger::average(const Goods &s, Decimal sumQ, Decimal sumV) const
{
    if (sumQ > Decimal())
        return divR4(sumV, sumQ);
    // The waiting ledger rows come after every stored one.
    for (auto m = pendingMoves_.crbegin(); m != pendingMoves_.crend(); ++m)
        if (m->goods == s.id && (m->src == "S" || m->src == "P" || m->src == "T"))
            return average(s, sumQ, sumV, m->price);
    const QVariant p = sql::scalar(db_, QStringLiteral("SELECT cb_price FROM store_move WHERE material_id = ? "
                                                      "AND src IN ('S', 'P', 'T') ORDER BY id DESC LIMIT 1"),
                                  {s.id});
    return average(s, sumQ, sumV, p.isValid() ? std::optional<Decimal>(Decimal::fromVariant(p)) : std::nullopt);
}

Decimal StockLedger::average(const Goods &s, Decimal sumQ, Decimal sumV, const std::optional<Decimal> &newest) const
{
    if (sumQ > Decimal())
        return divR4(sumV, sumQ);
    return newest.value_or(s.jj);
}
} // namespace ledger
