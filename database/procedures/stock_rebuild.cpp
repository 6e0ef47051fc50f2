// The derived values of the stock routine: the stock rows' costs and the goods' totals written after a post
// (refresh), and recomputed from the whole ledger (rebuild), which says what it found different.
#include "database/procedures/bill_moments.h"
#include "database/procedures/sql_binding.h"
#include "database/procedures/stock_ledger_internal.h"

#include <utility>

namespace ledger {

namespace {

// "column = ?" of kept column i, and of copied column NCols + i.
const QString &assignment(int i)
{
    static const QList<QString> sets = [] {
        QList<QString> out;
        for (const char *c : kColNames)
            out << QString::fromLatin1(c) + QStringLiteral(" = ?");
        for (const char *c : kTextCols)
            out << QString::fromLatin1(c) + QStringLiteral(" = ?");
        return out;
    }();
    return sets.at(i);
}

static_assert(NCols + NText <= 64, "a stock row's columns fit one bit each in 64");

// "UPDATE material_list_room SET … WHERE id = ?" of the columns whose bits `changed` has, in column order. Each
// text is made once per thread (the few sets of columns a movement changes come again and again), so the statement
// is found again by the text's address.
QString rowUpdate(quint64 changed)
{
    thread_local QHash<quint64, QString> texts;
    auto it = texts.constFind(changed);
    if (it != texts.cend())
        return *it;
    QStringList sets;
    for (int i = 0; i < NCols + NText; ++i)
        if (changed & (quint64(1) << i))
            sets << assignment(i);
    const QString text = QStringLiteral("UPDATE material_list_room SET %1 WHERE id = ?").arg(sets.join(QStringLiteral(", ")));
    if (texts.size() >= 256)
        return text;
    return *texts.insert(changed, text);
}

} // namespace

// ---- derived values --------------------------------------------------------------------------------------------

void StockLedger::refresh(const QString &goods)
{
    Goods &s = g(goods);
    const bool deferred = std::exchange(defer_, true);
    finish(s, s.rows, false, false, {}, std::nullopt);
    writeMonthEnds(goods);
    flush();
    s.base = s.rows; // with the ids of the rows the flush inserted
    defer_ = deferred;
}

void StockLedger::refreshLast(const QString &goods)
{
    Goods &s = g(goods);
    const bool deferred = std::exchange(defer_, true);
    finish(s, s.rows, false, false, {}, std::nullopt);
    writeMonthEnds(goods);
    if (engine_ != db::Engine::PostgreSQL || !pending_->hold(db_))
        flush();
    pendingMoves_.clear();
    s.base = s.rows;
    defer_ = deferred;
}

QStringList StockLedger::rebuild(const QString &goods, bool dryRun)
{
    flush();
    Goods &s = g(goods);
    loadAll(s);
    sql::Query q(db_, QStringLiteral(
                         "SELECT m.src, m.room_id, m.pcbh, m.qty, m.cb_price, m.cb_money, m.kclx, m.move_date, "
                         "CASE m.src WHEN 'S' THEN (SELECT b.input_date FROM store_bill b WHERE b.bill_id = m.bill_id) "
                         "WHEN 'P' THEN (SELECT p.input_date FROM pd_bill p WHERE p.bill_id = m.bill_id) "
                         "WHEN 'T' THEN (SELECT t.input_date FROM tj_bill t WHERE t.bill_id = m.bill_id) END "
                         "FROM store_move m WHERE m.material_id = ? ORDER BY m.id"));
    q.add(goods);
    q.exec();
    QHash<QString, Decimal> batchCosts;
    std::optional<Decimal> newest;
    // The same per-row arithmetic as the incremental path, on a scratch copy of the goods.
    Goods scratch;
    scratch.id = goods;
    while (q.next()) {
        const QString src = q.value(0).toString();
        const QString room = q.value(1).toString();
        const QString pcbh = q.value(2).toString();
        const Decimal qty = Decimal::fromVariant(q.value(3));
        const Decimal price = Decimal::fromVariant(q.value(4));
        const QString when = src == "A" || q.value(8).isNull() ? q.value(7).toString() : q.value(8).toString();
        const QString moment = ledger::normTsOpt(when).value_or(when);
        apply(scratch, room, pcbh, qty, Decimal::fromVariant(q.value(5)), q.value(6).toString(), moment, 1);
        if (qty > Decimal() && !batchCosts.contains(pcbh))
            batchCosts.insert(pcbh, price);
        if (src == "S" || src == "P" || src == "T")
            newest = price;
    }
    // Keep the stored ids so the comparison updates rows in place.
    for (auto it = scratch.rows.begin(); it != scratch.rows.end(); ++it) {
        auto b = s.base.constFind(it.key());
        if (b != s.base.constEnd())
            it->id = b->id;
    }
    QStringList diff = finish(s, scratch.rows, dryRun, true, batchCosts, newest);
    diff << rebuildBookStock(goods, dryRun);
    if (!dryRun) {
        s.rows = s.base;
        s.maybeEmpty.clear();
        s.touchedBatches.clear();
    }
    return diff;
}

QStringList StockLedger::finish(Goods &s, QMap<QString, Row> &rows, bool dryRun, bool fromScan,
                                const QHash<QString, Decimal> &scanBatchCost, const std::optional<Decimal> &scanNewest)
{
    QStringList diff;
    for (const QString &pcbh : std::as_const(s.touchedBatches))
        loadBatch(s, pcbh);
    // A batch goods' rows not read hold stock too: its totals are the kept ones, but for a full recomputation.
    Decimal sumQ = s.totQ, sumV = s.totV;
    if (fromScan || !s.partial) {
        sumQ = sumV = Decimal();
        for (const Row &r : rows) {
            sumQ += r.v[Cur];
            sumV += r.v[Kc];
        }
    }
    const Decimal avg = fromScan ? average(s, sumQ, sumV, scanNewest) : average(s, sumQ, sumV);
    QHash<QString, Decimal> costs;
    for (Row &r : rows) {
        if (s.batch) {
            if (fromScan || r.id == 0 || s.touchedBatches.contains(r.pcbh)) {
                if (!costs.contains(r.pcbh)) {
                    std::optional<Decimal> c;
                    if (fromScan) {
                        if (scanBatchCost.contains(r.pcbh))
                            c = scanBatchCost.value(r.pcbh);
                    } else {
                        c = batchCost(s.id, r.pcbh);
                    }
                    costs.insert(r.pcbh, c.value_or(avg));
                }
                r.v[Cb] = costs.value(r.pcbh);
            }
        } else {
            r.v[Cb] = r.v[Cur] > Decimal() ? divR4(r.v[Kc], r.v[Cur]) : avg;
        }
        for (int i = 0; i < NText; ++i)
            r.t[i] = s.text[i];
    }
    s.touchedBatches.clear();

    // Write what differs from the stored rows; a recomputation also says what it found different.
    const bool report = fromScan;
    bool staleText = false; // a stored row's catalogue copies differ from the catalogue
    for (auto b = s.base.constBegin(); b != s.base.constEnd(); ++b) {
        if (rows.contains(b.key()))
            continue;
        if (report)
            diff << QStringLiteral("删除库存行 %1/%2/%3").arg(b->room, s.id, b->pcbh);
        if (!dryRun)
            pending_->add(QStringLiteral("DELETE FROM material_list_room WHERE id = ?"), {b->id});
    }
    for (Row &r : rows) {
        auto b = s.base.constFind(key(r.room, r.pcbh));
        if (b == s.base.constEnd()) {
            if (report)
                diff << QStringLiteral("新建库存行 %1/%2/%3").arg(r.room, s.id, r.pcbh);
            if (!dryRun) {
                QStringList marks;
                QVariantList params{r.room, s.id, r.pcbh};
                for (int i = 0; i < NCols; ++i)
                    params << dv(r.v[i]);
                for (int i = 0; i < NText; ++i)
                    params << r.t[i];
                for (int i = 0; i < params.size(); ++i)
                    marks << QStringLiteral("?");
                pending_->add(QStringLiteral("INSERT INTO material_list_room (room_id, material_id, pcbh, %1) "
                                          "VALUES (%2) RETURNING id")
                               .arg(rowColumns(), marks.join(QStringLiteral(", "))),
                           params, &r.id);
            }
            continue;
        }
        r.id = b->id;
        quint64 changed = 0; // bit i: column i is set
        QVariantList params;
        for (int i = 0; i < NCols; ++i)
            if (r.v[i] != b->v[i]) {
                changed |= quint64(1) << i;
                params << dv(r.v[i]);
                if (report)
                    diff << QStringLiteral("库存行 %1/%2/%3 的 %4：%5 → %6")
                                .arg(r.room, s.id, r.pcbh, QString::fromLatin1(kColNames[i]), fmt(b->v[i]), fmt(r.v[i]));
            }
        for (int i = 0; i < NText; ++i)
            if (r.t[i] != b->t[i]) {
                changed |= quint64(1) << (NCols + i);
                params << r.t[i];
                staleText = true;
            }
        if (changed && !dryRun) {
            params << r.id;
            pending_->add(rowUpdate(changed), params);
        }
    }
    // The catalogue changed since the rows were written: the rows not loaded take its copies too.
    if (staleText && !s.allLoaded && !dryRun) {
        QStringList sets;
        QVariantList params;
        for (int i = 0; i < NText; ++i) {
            sets << assignment(NCols + i);
            params << s.text[i];
        }
        params << s.id;
        sql::exec(db_, QStringLiteral("UPDATE material_list_room SET %1 WHERE material_id = ?").arg(sets.join(QStringLiteral(", "))),
                 params);
    }
    if (sumQ != s.cur || avg != s.avg || sumV != s.val) {
        if (report && sumQ != s.cur)
            diff << QStringLiteral("商品 %1 的 current_num：%2 → %3").arg(s.id, fmt(s.cur), fmt(sumQ));
        if (report && sumV != s.val)
            diff << QStringLiteral("商品 %1 的 kc_money：%2 → %3").arg(s.id, fmt(s.val), fmt(sumV));
        if (report && avg != s.avg)
            diff << QStringLiteral("商品 %1 的 avg_price：%2 → %3").arg(s.id, fmt(s.avg), fmt(avg));
        if (!dryRun) {
            pending_->add(QStringLiteral("UPDATE material_list SET current_num = ?, kc_money = ?, avg_price = ? WHERE "
                                         "material_id = ?"),
                       {dv(sumQ), dv(sumV), dv(avg), s.id});
            s.cur = sumQ;
            s.val = sumV;
            s.avg = avg;
        }
    }
    if (!dryRun) {
        s.totQ = sumQ;
        s.totV = sumV;
    }
    if (!defer_)
        flush();
    if (!dryRun)
        s.base = rows;
    return diff;
}
} // namespace ledger
