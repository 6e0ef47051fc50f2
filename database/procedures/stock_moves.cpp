// The movements of the stock routine: ledger rows written (receipts, issues, transfers, revaluations) and reversed,
// each moving the goods' stock rows and totals in memory by what it writes, and the costs written back to a line.
#include "database/procedures/bill_moments.h"
#include "database/procedures/movement_types.h"
#include "database/procedures/sql_binding.h"
#include "database/procedures/stock_ledger_internal.h"
#include "platform/db/procs.h"

#include <algorithm>

namespace ledger {

namespace {

// The header table of a movement key's source.
QString headerTable(const QString &src)
{
    // Sources "S" and "P" have their own header tables; any other source, "T" and "A" included,
    // reads tj_bill.
    return src == "S" ? QStringLiteral("store_bill") : src == "P" ? QStringLiteral("pd_bill") : QStringLiteral("tj_bill");
}

} // namespace

// ---- writing ---------------------------------------------------------------------------------------------------

void StockLedger::insertMove(const MoveKey &mk, const QString &room, const QString &pcbh, Decimal qty, Decimal price,
                             Decimal money, const QString &kclx, const QString &moment)
{
    // One text per header table, made once: the statement is found again by the text's address.
    static const auto insert = [](const char *header) {
        // The book date is read from the header row by a subquery, so the bill id is bound a
        // second time as the last value.
        return QStringLiteral("INSERT INTO store_move (src, bill_id, material_id, line_pcbh, room_id, pcbh, qty, "
                              "cb_price, cb_money, kclx, book_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, (SELECT "
                              "input_date FROM %1 WHERE bill_id = ?))")
            .arg(QLatin1String(header));
    };
    static const QString fromStore = insert("store_bill"), fromStocktake = insert("pd_bill"),
                         fromTransfer = insert("tj_bill");
    static const QString withDate = QStringLiteral("INSERT INTO store_move (src, bill_id, material_id, line_pcbh, "
                                                   "room_id, pcbh, qty, cb_price, cb_money, kclx, book_date) VALUES "
                                                   "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const QString table = headerTable(mk.src);
    // Only the store bill named by bookDateBill_ takes bookDate_ as bound; an empty bookDateBill_
    // never matches, even for a bill with an empty id.
    if (table == QLatin1String("store_bill") && !bookDateBill_.isEmpty() && mk.billId == bookDateBill_)
        write(withDate, {mk.src, mk.billId, mk.goods, mk.linePcbh, room, pcbh, dv(qty), dv(price), dv(money), kclx,
                         bookDate_});
    else
        write(table == QLatin1String("store_bill") ? fromStore
              : table == QLatin1String("pd_bill")  ? fromStocktake
                                                   : fromTransfer,
              {mk.src, mk.billId, mk.goods, mk.linePcbh, room, pcbh, dv(qty), dv(price), dv(money), kclx, mk.billId});
    // While writes are deferred the move is also kept in pendingMoves_; refreshLast clears that
    // list.
    if (defer_)
        pendingMoves_ << PendingMove{mk.goods, mk.src, pcbh, qty, price};
    // The month-end book takes the move at its own moment, apart from apply's in-memory change to
    // the stock row and totals.
    bookMonthEnd(mk.goods, room, moment, qty, money);
    Goods &s = g(mk.goods);
    apply(s, room, pcbh, qty, money, kclx, moment, 1);
    // A touched batch has its cost recomputed for all its rows when finish runs.
    if (!pcbh.isEmpty())
        s.touchedBatches.insert(pcbh);
}

// Writes a money-only ledger row (source 'A', no bill, no line, quantity and price zero) dated
// now() in both date columns; rebuild reads move_date for 'A' rows.
void StockLedger::insertAdjustment(Goods &s, const QString &room, const QString &pcbh, Decimal money)
{
    const QString kclx = movement::codeOf(movement::Source::CostAdjustment);
    write(QStringLiteral("INSERT INTO store_move (src, bill_id, material_id, line_pcbh, room_id, pcbh, qty, cb_price, "
                         "cb_money, kclx, move_date, book_date) VALUES ('A', '', ?, '', ?, ?, 0, 0, ?, ?, ?, ?)"),
          {s.id, room, pcbh, dv(money), kclx, now(), now()});
    if (defer_)
        pendingMoves_ << PendingMove{s.id, QStringLiteral("A"), pcbh, Decimal(), Decimal()};
    bookMonthEnd(s.id, room, now(), Decimal(), money);
    apply(s, room, pcbh, Decimal(), money, kclx, now(), 1);
}

// Moves one stock row and the goods' totals by one ledger row; mult -1 undoes a row written
// before. A row not yet in rows is created empty, after its stored batch has been read.
void StockLedger::apply(Goods &s, const QString &room, const QString &pcbh, Decimal qty, Decimal money,
                        const QString &kclx, const QString &moment, int mult)
{
    if (room.isEmpty())
        return; // the cost marker of a revaluation without stock is no stock row
    const QString k = key(room, pcbh);
    // A key neither read nor created yet is read with its batch first, so the change lands on the
    // stored values rather than on an empty row.
    if (!s.rows.contains(k) && !s.base.contains(k))
        loadBatch(s, pcbh);
    auto it = s.rows.find(k);
    if (it == s.rows.end()) {
        Row r;
        r.room = room;
        r.pcbh = pcbh;
        it = s.rows.insert(k, r);
    }
    // A reversal negates the amounts and marks the row, so dropEmptiedRows checks whether any
    // ledger rows are left for it.
    if (mult < 0) {
        qty = -qty;
        money = -money;
        s.maybeEmpty.insert(k);
    }
    Row &r = *it;
    r.v[Cur] += qty;
    r.v[Kc] += money;
    s.totQ += qty;
    s.totV += money;
    // Years are compared as four-character text: with year() "2024", a moment in "2023" moves
    // Nmkc, Nmkcje and Nckc, one in "2024" moves Nmkc, Nmkcje and the category's column, and a
    // later one only Cur and Kc.
    const QString y = moment.left(4);
    if (y <= year()) {
        r.v[Nmkc] += qty;
        r.v[Nmkcje] += money;
        if (y < year()) {
            r.v[Nckc] += qty;
        } else {
            // The column is chosen from the row's own signed quantity, so a reversal picks the
            // same column as the write it undoes; the already negated qty is then added, flipped
            // when factor is negative.
            const auto [col, factor] = category(kclx, mult < 0 ? -qty : qty);
            if (col >= 0)
                r.v[col] += factor > 0 ? qty : -qty;
        }
    }
}

QString StockLedger::momentOf(const MoveKey &mk) const
{
    // Waiting writes run first, so the read below sees them.
    const_cast<StockLedger *>(this)->flush();
    const QVariant d = sql::scalar(db_, QStringLiteral("SELECT input_date FROM %1 WHERE bill_id = ?").arg(headerTable(mk.src)),
                                   {mk.billId});
    // No header row gives an empty moment; a date that does not normalise raises E20.
    if (!d.isValid())
        return QString();
    if (auto t = ledger::normTsOpt(d.toString()))
        return *t;
    db::procError(QStringLiteral("E20"), QStringLiteral("日期“%1”无效").arg(d.toString()) + QStringLiteral("（单据 %1）").arg(mk.billId));
}

void StockLedger::e09(const QString &goods, const QString &room, const QString &batch, Decimal have, Decimal need) const
{
    // The batch, when given, is named with the goods in the message.
    const QString what = batch.isEmpty() ? goods : QStringLiteral("%1（批次“%2”）").arg(goods, batch);
    db::procError(QStringLiteral("E09"), QStringLiteral("库存不足：商品 %1 在库房 %2 现有 %3，需要 %4")
                                             .arg(what, room, fmt(have), fmt(need)));
}

// ---- operations ------------------------------------------------------------------------------------------------

Portion StockLedger::receive(const MoveKey &mk, const QString &kclx, const QString &moment, const QString &room,
                             const QString &batch, Decimal q, Decimal c)
{
    const Decimal money = mulR2(q, c);
    insertMove(mk, room, batch, q, c, money, kclx, moment);
    return Portion{room, batch, q, money};
}

// With a batch only that stock row is checked and taken from; without one, the room's rows holding
// stock are read as far as needed and taken in ascending text order of their batch codes until q
// is covered.
QList<Portion> StockLedger::issue(const MoveKey &mk, bool perPortionKey, const QString &kclx, const QString &moment,
                                  const QString &room, Decimal q, const std::optional<QString> &batch)
{
    Goods &s = g(mk.goods);
    struct Take { QString pcbh; Decimal have, value; };
    QList<Take> rows;
    if (batch) {
        const Decimal have = rowQty(room, mk.goods, *batch);
        // A negative stock row is reported as having zero.
        if (have < q)
            e09(mk.goods, room, *batch, have < Decimal() ? Decimal() : have, q);
        rows << Take{*batch, have, rowValue(room, mk.goods, *batch)};
    } else {
        loadFifo(s, room, q);
        Decimal avail;
        for (const Row &r : s.rows)
            if (r.room == room && r.v[Cur] > Decimal()) {
                rows << Take{r.pcbh, r.v[Cur], r.v[Kc]};
                avail += r.v[Cur];
            }
        if (avail < q)
            e09(mk.goods, room, QString(), avail, q);
        std::sort(rows.begin(), rows.end(), [](const Take &a, const Take &b) { return a.pcbh < b.pcbh; });
    }
    QList<Portion> out;
    Decimal rest = q;
    for (const Take &t : rows) {
        if (rest.isZero())
            break;
        const Decimal p = std::min(rest, t.have);
        // A whole row gives its exact value, leaving no rounding residue: have 10 worth 25, take 4
        // costs 4*25/10 = 10 at price 2.5, and the remaining 6 later cost exactly 15.
        const Decimal cost = p == t.have ? t.value : mulDivR2(p, t.value, t.have);
        MoveKey k = mk;
        // Each portion's ledger rows then carry its batch as their line key, so they can be costed
        // and reversed on their own.
        if (perPortionKey)
            k.linePcbh = t.pcbh;
        insertMove(k, room, t.pcbh, -p, divR4(cost, p), -cost, kclx, moment);
        out << Portion{room, t.pcbh, p, cost};
        rest -= p;
    }
    return out;
}

QList<Portion> StockLedger::transfer(const MoveKey &mk, bool perPortionKey, const QString &kclx, const QString &moment,
                                     const QString &from, const QString &to, Decimal q,
                                     const std::optional<QString> &batch)
{
    // Each portion leaves the source room and enters the target room with the same batch and cost,
    // so the goods' total value is unchanged.
    const QList<Portion> out = issue(mk, perPortionKey, kclx, moment, from, q, batch);
    for (const Portion &p : out) {
        MoveKey k = mk;
        if (perPortionKey)
            k.linePcbh = p.pcbh;
        insertMove(k, to, p.pcbh, p.qty, divR4(p.cost, p.qty), p.cost, kclx, moment);
    }
    return out;
}

Portion StockLedger::passThrough(const MoveKey &mk, const QString &kclx, const QString &moment, const QString &room,
                                 const QString &batch, Decimal q, Decimal c)
{
    // A receipt and an issue of the same quantity and money: stock and value end as before, but
    // both ledger rows are written.
    const Decimal money = mulR2(q, c);
    insertMove(mk, room, batch, q, c, money, kclx, moment);
    insertMove(mk, room, batch, -q, c, -money, kclx, moment);
    return Portion{room, batch, q, money};
}

void StockLedger::revalue(const MoveKey &mk, const QString &moment, Decimal c)
{
    Goods &s = g(mk.goods);
    // Goods costed by batch cannot be revalued (E16).
    if (s.batch)
        db::procError(QStringLiteral("E16"), QStringLiteral("商品 %1 按批次核算成本，不能调价").arg(mk.goods));
    bool any = false;
    // A copy is iterated because insertMove changes s.rows while it runs.
    const QList<Row> rows = s.rows.values();
    for (const Row &r : rows) {
        if (r.v[Cur] <= Decimal())
            continue;
        any = true;
        // The money brings the row's value to quantity times c: 10 held worth 23 at c 2.5 gives 25
        // - 23 = 2.
        insertMove(mk, r.room, r.pcbh, Decimal(), c, mulR2(r.v[Cur], c) - r.v[Kc], movement::codeOf(movement::Source::PriceAdjustment), moment);
    }
    if (!any)
        insertMove(mk, QString(), QString(), Decimal(), c, Decimal(), movement::codeOf(movement::Source::PriceAdjustment), moment);
}

void StockLedger::reverse(const MoveKey &mk, const QList<qint64> *onlyIds)
{
    // Waiting writes run first so the key's rows inserted in this call are found.
    flush();
    Goods &s = g(mk.goods);
    sql::Query q(db_, QStringLiteral("SELECT id, room_id, pcbh, qty, cb_money, kclx, book_date FROM store_move WHERE "
                                    "src = ? AND bill_id = ? AND material_id = ? AND line_pcbh = ? ORDER BY id"));
    q.add(mk.src).add(mk.billId).add(mk.goods).add(mk.linePcbh);
    q.exec();
    struct M { qint64 id; QString room, pcbh, kclx; Decimal qty, money; QString bookDate; };
    QList<M> moves;
    while (q.next()) {
        M m{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(5).toString(),
            Decimal::fromVariant(q.value(3)), Decimal::fromVariant(q.value(4)), q.value(6).toString()};
        if (onlyIds && !onlyIds->contains(m.id))
            continue;
        moves << m;
    }
    if (moves.isEmpty())
        return;
    const QString moment = momentOf(mk);
    // A header that is gone leaves the reversal dated now().
    const QString when = moment.isEmpty() ? now() : moment;
    // A revaluation can be undone only while no ledger row of the goods came after it (E23).
    if (mk.src == "T") {
        qint64 maxId = 0;
        for (const M &m : moves)
            maxId = std::max(maxId, m.id);
        const QVariant later = sql::scalar(db_, QStringLiteral("SELECT 1 FROM store_move WHERE material_id = ? AND id > ?"),
                                          {mk.goods, maxId});
        if (later.isValid())
            db::procError(QStringLiteral("E23"), QStringLiteral("调价后商品 %1 已有出入库，不能撤销调价").arg(mk.goods));
    }
    // Per stock row: Σ quantity, Σ value and the newest id of the key's rows there. Rows that receive go first,
    // so a transfer names its receiving room when its goods have been used there.
    struct K { QString room, pcbh; Decimal q, m; qint64 maxId = 0; };
    QList<K> ks;
    for (const M &m : moves) {
        auto it = std::find_if(ks.begin(), ks.end(), [&](const K &k) { return k.room == m.room && k.pcbh == m.pcbh; });
        if (it == ks.end()) {
            ks << K{m.room, m.pcbh, {}, {}, 0};
            it = ks.end() - 1;
        }
        it->q += m.qty;
        it->m += m.money;
        it->maxId = std::max(it->maxId, m.id);
    }
    std::stable_sort(ks.begin(), ks.end(), [](const K &a, const K &b) { return a.q > b.q; });
    struct Adj { QString room, pcbh; Decimal money; };
    QList<Adj> adjustments;
    for (const K &k : ks) {
        // Marker rows with no room hold no stock.
        if (k.room.isEmpty())
            continue;
        const Decimal Q = rowQty(k.room, mk.goods, k.pcbh);
        const Decimal V = rowValue(k.room, mk.goods, k.pcbh);
        const Decimal Q2 = Q - k.q;
        // Stock would go negative, as when a row holds 3 and the key received 5, so the reversal
        // is refused (E22).
        if (Q2 < Decimal())
            db::procError(QStringLiteral("E22"), QStringLiteral("无法撤销：商品 %1 在库房 %2 的库存已被后续单据使用")
                                                     .arg(mk.goods, k.room));
        Decimal V2 = V - k.m;
        // When later ledger rows have moved a non-batch row at its average, the key's share is
        // removed at that average instead of its own money: Q 10, V 30, key q 4 worth 8 removes
        // 12; the delete subtracts 8, leaving 22, and an adjustment of 8 - 12 = -4 brings it to
        // 18.
        if (k.q > Decimal() && !s.batch) {
            const QVariant later = sql::scalar(db_, QStringLiteral("SELECT 1 FROM store_move WHERE material_id = ? AND "
                                                                  "room_id = ? AND pcbh = ? AND id > ?"),
                                              {mk.goods, k.room, k.pcbh, k.maxId});
            if (later.isValid()) {
                // A row left empty loses all its value.
                const Decimal removed = Q2.isZero() ? V : mulDivR2(k.q, V, Q);
                V2 = V - removed;
                adjustments << Adj{k.room, k.pcbh, k.m - removed};
            }
        }
        // Value left on an emptied row, such as 0.01, is cleared by an adjustment of -0.01.
        if (Q2.isZero() && !V2.isZero())
            adjustments << Adj{k.room, k.pcbh, -V2};
    }
    QStringList marks;
    QVariantList ids;
    for (const M &m : moves) {
        marks << QStringLiteral("?");
        ids << m.id;
        // In memory the reversal takes the header's moment, while the month-end book is moved at
        // each row's stored book date.
        apply(s, m.room, m.pcbh, m.qty, m.money, m.kclx, when, -1);
        bookMonthEnd(mk.goods, m.room, m.bookDate, -m.qty, -m.money);
        if (!m.pcbh.isEmpty())
            s.touchedBatches.insert(m.pcbh);
    }
    // One DELETE, with one placeholder per id, removes all the chosen rows.
    sql::exec(db_, QStringLiteral("DELETE FROM store_move WHERE id IN (%1)").arg(marks.join(QLatin1Char(','))), ids);
    // Adjustments are written after the delete, so they take later ids.
    for (const Adj &a : adjustments)
        insertAdjustment(s, a.room, a.pcbh, a.money);
    dropEmptiedRows(s);
}

// A stock row exists while it has ledger rows: one whose last rows a reversal removed is gone at once, so what
// follows in the same call (a re-post's batch check, its costs) sees the stock as the reversal left it.
void StockLedger::dropEmptiedRows(Goods &s)
{
    // Waiting writes, the adjustment rows among them, run first so the existence check counts
    // them.
    flush();
    for (const QString &k : std::as_const(s.maybeEmpty)) {
        auto it = s.rows.find(k);
        if (it == s.rows.end())
            continue;
        const QVariant any = sql::scalar(db_, QStringLiteral("SELECT 1 FROM store_move WHERE material_id = ? AND "
                                                            "room_id = ? AND pcbh = ?"),
                                        {s.id, it->room, it->pcbh});
        if (!any.isValid())
            s.rows.erase(it);
    }
    s.maybeEmpty.clear();
}

// Sums the money of the key's rows that receive (sign > 0) or issue, returned without its sign.
Decimal StockLedger::keyMoney(const MoveKey &mk, int sign) const
{
    const_cast<StockLedger *>(this)->flush();
    const QVariant m = sql::scalar(db_, QStringLiteral("SELECT SUM(cb_money) FROM store_move WHERE src = ? AND bill_id = ? "
                                                      "AND material_id = ? AND line_pcbh = ? AND ")
                                           + (sign > 0 ? QStringLiteral("qty > 0") : QStringLiteral("qty < 0")),
                                  {mk.src, mk.billId, mk.goods, mk.linePcbh});
    const Decimal d = Decimal::fromVariant(m);
    return d < Decimal() ? -d : d;
}

void StockLedger::writeLineCost(const MoveKey &mk, int sign)
{
    const Decimal money = keyMoney(mk, sign);
    const Decimal amount = Decimal::fromVariant(
        sql::scalar(db_, QStringLiteral("SELECT amount FROM store_bill_list WHERE bill_id = ? AND material_id = ? AND pcbh = ?"),
                   {mk.billId, mk.goods, mk.linePcbh}));
    // Price is money over the line's amount without its sign, zero for a zero amount: money 25
    // with amount -4 gives 6.25.
    const Decimal price = amount.isZero() ? Decimal() : divR4(money, amount < Decimal() ? -amount : amount);
    sql::exec(db_, QStringLiteral("UPDATE store_bill_list SET cb_price = ?, cb_money = ? WHERE bill_id = ? AND "
                                 "material_id = ? AND pcbh = ?"),
             {dv(price), dv(money), mk.billId, mk.goods, mk.linePcbh});
}
} // namespace ledger
