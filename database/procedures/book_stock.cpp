// The book stock the reports read beside the ledger: the book date of every ledger row (store_move.book_date) and
// the month-end balances per goods and room (store_month_end), kept in the posting transaction by StockLedger and
// recomputed from the ledger by its rebuild and by rebuildBookStock for a whole set.
#include "database/procedures/sql_binding.h"
#include "database/procedures/stock_ledger.h"
#include "platform/db/engine_amounts.h"

namespace ledger {

namespace {

// The book date a ledger row must carry, as an expression over store_move alias m: its bill's input_date, the
// move_date of a cost adjustment. Binds src codes 'A', 'S', 'P', 'T' in this order.
const QString kWantedBookDate = QStringLiteral(
    "CASE m.src WHEN ? THEN m.move_date WHEN ? THEN (SELECT b.input_date FROM store_bill b WHERE b.bill_id = m.bill_id) "
    "WHEN ? THEN (SELECT b.input_date FROM pd_bill b WHERE b.bill_id = m.bill_id) WHEN ? THEN (SELECT b.input_date "
    "FROM tj_bill b WHERE b.bill_id = m.bill_id) END");
const QVariantList kSources = {QStringLiteral("A"), QStringLiteral("S"), QStringLiteral("P"), QStringLiteral("T")};

using MonthKey = QPair<QString, QString>; // room ('' every room), month "yyyy-MM"

void addMonth(QMap<MonthKey, MonthMove> &to, const QString &room, const QString &month, Decimal qty,
              Decimal money)
{
    if (!room.isEmpty()) {
        auto &m = to[{room, month}];
        m.qty += qty;
        m.money += money;
    }
    auto &all = to[{QString(""), month}];
    all.qty += qty;
    all.money += money;
}

} // namespace

void StockLedger::bookMonthEnd(const QString &goods, const QString &room, const QString &bookDate, Decimal qty,
                               Decimal money)
{
    if (bookDate.size() < 7)
        return;
    addMonth(monthMoves_[goods], room, bookDate.left(7), qty, money);
}

// Two statements for every goods refreshed: every month noted (a month with ledger rows has its row, whatever they
// sum to) gets its row, carrying the balance of the latest earlier row of its room; then every row of a noted room
// from a noted month on takes the months' sums. Run as one PostgreSQL statement, both parts see the rows as they
// were before it: the update reaches only the rows there were, and a new row takes the sums itself.
// SQLite runs them one by one. Where each noted room has one noted month (a posted line's one date), the update runs
// first and names the rows it reached: a new row is written only for a month that had none, carrying its own sums
// over the latest earlier row, which the update left as it was; where the goods' latest month is known and is not
// after the one month noted, each noted row is updated by its key and the count of rows says whether it is there,
// and a month after the latest needs no update at all. Otherwise the rows are written first, carrying nothing, and
// the update adds the sums to them too.
void StockLedger::writeMonthEnds(const QString &goods)
{
    const QMap<MonthKey, MonthMove> moves = monthMoves_.take(goods);
    if (moves.isEmpty())
        return;
    bool oneMonthPerRoom = true;
    for (auto it = moves.constBegin(); std::next(it) != moves.constEnd(); ++it)
        if (std::next(it).key().first == it.key().first)
            oneMonthPerRoom = false;
    const bool together = oneStatement();
    const bool updateFirst = !together && oneMonthPerRoom;
    struct Noted {
        MonthKey key;
        MonthMove carried;
    };
    QList<Noted> noted;
    QList<std::pair<MonthKey, MonthMove>> changed; // the noted months whose sums are not zero
    QString room;
    MonthMove upTo; // Σ of the room's noted months up to this one
    for (auto it = moves.constBegin(); it != moves.constEnd(); ++it) {
        if (it == moves.constBegin() || it.key().first != room)
            room = it.key().first, upTo = MonthMove{};
        upTo.qty += it->qty;
        upTo.money += it->money;
        noted << Noted{it.key(), together || updateFirst ? upTo : MonthMove{}};
        if (!it->qty.isZero() || !it->money.isZero())
            changed.append({it.key(), *it});
    }
    // The balances are added exactly (db::exactAddOf): SQLite's + of REALs would lose the cents of a large one.
    const auto added = [&](const QString &column, const QString &sums) {
        return db::exactAddOf(engine_, {column, sums});
    };
    const auto insertRows = [&](const QList<Noted> &rowsToWrite) {
        if (rowsToWrite.isEmpty())
            return;
        QStringList rows;
        QVariantList rowParams;
        const QString carried = QStringLiteral("COALESCE((SELECT e.%1 FROM store_month_end e WHERE e.material_id = ? AND "
                                               "e.room_id = ? AND e.month < ? ORDER BY e.month DESC LIMIT 1), 0)");
        const QString row = QStringLiteral("SELECT ?, ?, ?, %1, %2 WHERE NOT EXISTS (SELECT 1 FROM store_month_end e "
                                           "WHERE e.material_id = ? AND e.room_id = ? AND e.month = ?)")
                                .arg(added(carried.arg(QStringLiteral("qty")), QStringLiteral("CAST(? AS NUMERIC)")),
                                     added(carried.arg(QStringLiteral("cb_money")), QStringLiteral("CAST(? AS NUMERIC)")));
        for (const Noted &n : rowsToWrite) {
            const QString &r = n.key.first, &month = n.key.second;
            rows << row;
            rowParams << goods << r << month << goods << r << month << n.carried.qty.toVariant() << goods << r << month
                      << n.carried.money.toVariant() << goods << r << month;
        }
        write(QStringLiteral("INSERT INTO store_month_end (material_id, room_id, month, qty, cb_money) ") +
                  rows.join(QStringLiteral(" UNION ALL ")),
              rowParams);
    };
    // Every noted month has its row once this is written: the goods' latest month moves on.
    const auto last = lastMonth_.find(goods);
    const QString latestNoted =
        std::max_element(moves.keyBegin(), moves.keyEnd(), [](const MonthKey &a, const MonthKey &b) {
            return a.second < b.second;
        })->second;
    const auto movedOn = [&] {
        if (last != lastMonth_.end() && *last < latestNoted)
            *last = latestNoted;
    };
    // One month noted for every room, and no row of the goods later than it (its latest month is known): a noted
    // room's row of that month is the only one of the room to take its sums, found by its key. A noted month without
    // its row (all of them when the month is after the latest) is written, carrying its sums over the latest earlier
    // row; the insert passes by a row that is there.
    if (updateFirst && last != lastMonth_.end() && *last <= latestNoted
        && std::all_of(moves.keyBegin(), moves.keyEnd(), [&](const MonthKey &k) { return k.second == latestNoted; })) {
        QList<Noted> missing;
        for (const Noted &n : std::as_const(noted)) {
            const MonthMove sums = moves.value(n.key);
            bool reached = false;
            if (*last == latestNoted && (!sums.qty.isZero() || !sums.money.isZero())) {
                sql::Query u(db_, QStringLiteral("UPDATE store_month_end SET qty = %1, cb_money = %2 WHERE material_id = ? "
                                                "AND room_id = ? AND month = ?")
                                     .arg(added(QStringLiteral("qty"), QStringLiteral("CAST(? AS NUMERIC)")),
                                          added(QStringLiteral("cb_money"), QStringLiteral("CAST(? AS NUMERIC)"))));
                u.add(sums.qty.toVariant()).add(sums.money.toVariant()).add(goods).add(n.key.first).add(n.key.second);
                u.exec();
                reached = u.rowsAffected() > 0;
            }
            if (!reached)
                missing << n;
        }
        insertRows(missing);
        movedOn();
        return;
    }
    // Every row of a changed room from its month on takes the sums: the statement for so many months is written
    // once per thread.
    thread_local QHash<qsizetype, QString> updates[2]; // PostgreSQL's, SQLite's
    QString &update = updates[engine_ == db::Engine::SQLite ? 1 : 0][changed.size()];
    if (update.isEmpty()) {
        QStringList adds, where;
        for (qsizetype i = 0; i < changed.size(); ++i) {
            adds << QStringLiteral("CASE WHEN room_id = ? AND month >= ? THEN CAST(? AS NUMERIC) ELSE 0 END");
            where << QStringLiteral("(room_id = ? AND month >= ?)");
        }
        update = QStringLiteral("UPDATE store_month_end SET qty = %1, cb_money = %2 WHERE material_id = ? AND (%3)")
                     .arg(db::exactAddOf(engine_, QStringList{QStringLiteral("qty")} + adds),
                          db::exactAddOf(engine_, QStringList{QStringLiteral("cb_money")} + adds),
                          where.join(QStringLiteral(" OR ")));
    }
    QVariantList updateParams;
    updateParams.reserve(changed.size() * 8 + 1);
    for (const auto &[key, sums] : std::as_const(changed))
        updateParams << key.first << key.second << sums.qty.toVariant();
    for (const auto &[key, sums] : std::as_const(changed))
        updateParams << key.first << key.second << sums.money.toVariant();
    updateParams << goods;
    for (const auto &[key, sums] : std::as_const(changed))
        updateParams << key.first << key.second;
    movedOn();
    if (updateFirst) {
        QSet<MonthKey> reached;
        if (!changed.isEmpty()) {
            sql::Query u(db_, update + QStringLiteral(" RETURNING room_id, month"));
            for (const QVariant &v : updateParams)
                u.add(v);
            u.exec();
            while (u.next())
                reached.insert({u.value(0).toString(), u.value(1).toString()});
        }
        QList<Noted> missing;
        for (const Noted &n : std::as_const(noted))
            if (!reached.contains(n.key))
                missing << n;
        insertRows(missing);
        return;
    }
    insertRows(noted);
    if (!changed.isEmpty())
        write(update, updateParams);
}

QStringList StockLedger::rebuildBookStock(const QString &goods, bool dryRun)
{
    QStringList diff;
    // Book dates, and the ledger's sums per room and month of the dates the rows must carry.
    sql::Query q(db_, QStringLiteral("SELECT m.id, m.room_id, m.qty, m.cb_money, m.book_date, %1 FROM store_move m "
                                    "WHERE m.material_id = ? ORDER BY m.id")
                         .arg(kWantedBookDate));
    for (const QVariant &v : kSources)
        q.add(v);
    q.add(goods);
    q.exec();
    QMap<MonthKey, MonthMove> sums;
    QMap<QString, QVariantList> redate; // date ('' for none) → ids of the rows that get it
    while (q.next()) {
        const QVariant stored = q.value(4), wanted = q.value(5);
        if (stored.isNull() != wanted.isNull() || stored.toString() != wanted.toString()) {
            diff << QStringLiteral("出入库流水 %1（商品 %2）的 book_date：%3 → %4")
                        .arg(q.value(0).toString(), goods, stored.toString(), wanted.toString());
            redate[wanted.isNull() ? QString("") : wanted.toString()] << q.value(0);
        }
        if (!wanted.isNull())
            addMonth(sums, q.value(1).toString(), wanted.toString().left(7), Decimal::fromVariant(q.value(2)),
                     Decimal::fromVariant(q.value(3)));
    }
    // The balance at the end of each month that has rows: running sums per room in month order.
    QMap<MonthKey, MonthMove> balances;
    {
        QString room;
        MonthMove run;
        for (auto it = sums.constBegin(); it != sums.constEnd(); ++it) {
            if (it == sums.constBegin() || it.key().first != room)
                room = it.key().first, run = MonthMove{};
            run.qty += it->qty;
            run.money += it->money;
            balances.insert(it.key(), run);
        }
    }
    auto balanceAt = [&](const QString &room, const QString &month) {
        auto it = balances.upperBound({room, month});
        if (it == balances.constBegin())
            return MonthMove{};
        --it;
        return it.key().first == room ? *it : MonthMove{};
    };
    // A stored month keeps its row while it equals the balance of its month (a month whose rows were reversed
    // since holds the balance of the months before it).
    sql::Query s(db_, QStringLiteral("SELECT id, room_id, month, qty, cb_money FROM store_month_end WHERE material_id = ?"));
    s.add(goods);
    s.exec();
    QSet<MonthKey> stored;
    QList<std::pair<qint64, MonthMove>> updates;
    while (s.next()) {
        const MonthKey k{s.value(1).toString(), s.value(2).toString()};
        stored.insert(k);
        const MonthMove want = balanceAt(k.first, k.second);
        const Decimal qty = Decimal::fromVariant(s.value(3)), money = Decimal::fromVariant(s.value(4));
        if (qty == want.qty && money == want.money)
            continue;
        diff << QStringLiteral("月末结存 %1/%2/%3：%4 → %5，%6 → %7")
                    .arg(k.first, goods, k.second, fmt(qty), fmt(want.qty), fmt(money), fmt(want.money));
        updates << std::pair{s.value(0).toLongLong(), want};
    }
    QList<MonthKey> missing;
    for (auto it = balances.constBegin(); it != balances.constEnd(); ++it)
        if (!stored.contains(it.key())) {
            diff << QStringLiteral("缺少月末结存 %1/%2/%3").arg(it.key().first, goods, it.key().second);
            missing << it.key();
        }
    if (dryRun)
        return diff;
    monthMoves_.remove(goods);
    lastMonth_.remove(goods);
    for (auto it = redate.constBegin(); it != redate.constEnd(); ++it) {
        // A row of no bill carries NULL: an untyped null binds as NULL (sql::nv turns a null text into '').
        const QVariant date = it.key().isEmpty() ? QVariant() : QVariant(it.key());
        for (qsizetype from = 0; from < it->size(); from += 500) {
            const QVariantList ids = it->mid(from, 500);
            QStringList marks;
            for (qsizetype i = 0; i < ids.size(); ++i)
                marks << QStringLiteral("?");
            write(QStringLiteral("UPDATE store_move SET book_date = ? WHERE id IN (%1)").arg(marks.join(QLatin1Char(','))),
                  QVariantList{date} + ids);
        }
    }
    for (const auto &[id, want] : std::as_const(updates))
        write(QStringLiteral("UPDATE store_month_end SET qty = ?, cb_money = ? WHERE id = ?"),
              {want.qty.toVariant(), want.money.toVariant(), id});
    for (const MonthKey &k : std::as_const(missing)) {
        const MonthMove &b = balances[k];
        write(QStringLiteral("INSERT INTO store_month_end (material_id, room_id, month, qty, cb_money) VALUES "
                             "(?, ?, ?, ?, ?)"),
              {goods, k.first, k.second, b.qty.toVariant(), b.money.toVariant()});
    }
    return diff;
}

void rebuildBookStock(const QSqlDatabase &db)
{
    sql::exec(db, QStringLiteral("UPDATE store_move AS m SET book_date = %1").arg(kWantedBookDate), kSources);
    sql::exec(db, QStringLiteral("DELETE FROM store_month_end"));
    const QString month = QStringLiteral("substr(book_date, 1, 7)");
    sql::exec(db,
              QStringLiteral("INSERT INTO store_month_end (material_id, room_id, month, qty, cb_money) SELECT n.material_id, "
                             "n.room_id, n.month, SUM(n.q) OVER w, SUM(n.c) OVER w FROM (SELECT material_id, room_id, %1 "
                             "AS month, SUM(qty) AS q, SUM(cb_money) AS c FROM store_move WHERE book_date IS NOT NULL AND "
                             "room_id <> ? GROUP BY material_id, room_id, %1 UNION ALL SELECT material_id, ?, %1, "
                             "SUM(qty), SUM(cb_money) FROM store_move WHERE book_date IS NOT NULL GROUP BY material_id, %1) "
                             "n WINDOW w AS (PARTITION BY n.material_id, n.room_id ORDER BY n.month ROWS UNBOUNDED "
                             "PRECEDING)")
                  .arg(month),
              {QString(""), QString("")});
}

} // namespace ledger
