#include "database/procedures/sql_binding.h"
#include "database/accountsets/invariants.h"
#include "database/accountsets/check.h"
#include "database/procedures/movement_types.h"
#include "database/procedures/procedures.h"
#include "database/procedures/recount.h"
#include "database/records/takings.h"
#include "platform/db/db.h"
#include "platform/db/write.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <functional>
#include <optional>

namespace accountsets {

namespace {

struct Rule {
    const char *what;
    const char *sql; // the rows as findRuleRows takes them; "%1" … the code lists below
    QList<QStringList> codes = {}; // movement types bound in place of %1, %2, …
    QList<Within> pairs = {};      // the figures each row compares (findRuleRows)
};

using movement::Direction;

QStringList codesOf(std::initializer_list<Direction> directions)
{
    QStringList out;
    for (const movement::Type &t : movement::types())
        for (Direction d : directions)
            if (t.source == movement::Source::StoreBill && t.direction == d && !t.settledMovesNothing)
                out << t.name();
    return out;
}

QStringList settledMovesNothing()
{
    QStringList out;
    for (const movement::Type &t : movement::types())
        if (t.settledMovesNothing)
            out << t.name();
    return out;
}

// Signed quantity a line of each movement type moves in its rooms: "+" rows in, "-" rows out. Made on first use:
// the code lists come from the tables of other files.
const QList<Rule> &rules()
{
    static const QList<Rule> kRules = {
        {"明细与出入库流水不符",
         "SELECT l.bill_id || '/' || l.material_id || '/' || l.pcbh, 0,"
         " COALESCE(m.qin, 0), CASE WHEN b.kclx IN (%1) THEN l.amount ELSE 0 END,"
         " COALESCE(m.qout, 0), CASE WHEN b.kclx IN (%2) THEN l.amount"
         "                           WHEN b.kclx IN (%3) AND COALESCE(b.jzflag, '') <> '1' THEN l.amount"
         "                           ELSE 0 END"
         " FROM store_bill_list l"
         " JOIN store_bill b ON b.bill_id = l.bill_id"
         " LEFT JOIN (SELECT bill_id, material_id, line_pcbh,"
         "            SUM(CASE WHEN qty > 0 THEN qty ELSE 0 END) AS qin, SUM(CASE WHEN qty < 0 THEN -qty ELSE 0 END) AS qout"
         "            FROM store_move WHERE src = 'S' GROUP BY bill_id, material_id, line_pcbh) m"
         " ON m.bill_id = l.bill_id AND m.material_id = l.material_id AND m.line_pcbh = l.pcbh",
         {codesOf({Direction::In, Direction::Transfer, Direction::PassThrough}),
          codesOf({Direction::Out, Direction::Transfer, Direction::PassThrough}), settledMovesNothing()},
         {Within::Exact, Within::Exact}},
        {"盘点明细与出入库流水不符",
         "SELECT l.bill_id || '/' || l.material_id || '/' || l.pcbh, 0, COALESCE(m.q, 0), l.amount FROM pd_bill_list l"
         " LEFT JOIN (SELECT bill_id, material_id, line_pcbh, SUM(qty) AS q FROM store_move WHERE src = 'P'"
         "            GROUP BY bill_id, material_id, line_pcbh) m"
         " ON m.bill_id = l.bill_id AND m.material_id = l.material_id AND m.line_pcbh = l.pcbh",
         {},
         {Within::Exact}},
        {"出入库流水没有对应明细",
         "SELECT m.src || '/' || m.bill_id || '/' || m.material_id || '/' || m.line_pcbh FROM store_move m"
         " WHERE (m.src = 'S' AND NOT EXISTS (SELECT 1 FROM store_bill_list l JOIN store_bill b ON b.bill_id = l.bill_id"
         "        WHERE l.bill_id = m.bill_id AND l.material_id = m.material_id AND l.pcbh = m.line_pcbh))"
         "    OR (m.src = 'P' AND NOT EXISTS (SELECT 1 FROM pd_bill_list l"
         "        WHERE l.bill_id = m.bill_id AND l.material_id = m.material_id AND l.pcbh = m.line_pcbh))"
         "    OR (m.src = 'T' AND NOT EXISTS (SELECT 1 FROM tj_bill_list l"
         "        WHERE l.bill_id = m.bill_id AND l.material_id = m.material_id))"
         " GROUP BY m.src, m.bill_id, m.material_id, m.line_pcbh"},
        {"明细成本与出入库流水不符",
         "SELECT l.bill_id || '/' || l.material_id || '/' || l.pcbh, 0,"
         " COALESCE(l.cb_money, 0), CASE WHEN b.kclx IN (%1) THEN m.min ELSE m.mout END"
         " FROM store_bill_list l"
         " JOIN store_bill b ON b.bill_id = l.bill_id"
         " JOIN (SELECT bill_id, material_id, line_pcbh,"
         "       SUM(CASE WHEN qty > 0 THEN cb_money ELSE 0 END) AS min, SUM(CASE WHEN qty < 0 THEN -cb_money ELSE 0 END) AS mout"
         "       FROM store_move WHERE src = 'S' GROUP BY bill_id, material_id, line_pcbh) m"
         " ON m.bill_id = l.bill_id AND m.material_id = l.material_id AND m.line_pcbh = l.pcbh",
         {movement::codesOf(Direction::In)},
         {Within::HalfCent}},
        // A summary whose lines are gone is wrong whatever its figures.
        {"批次汇总与明细不符",
         "SELECT p.bill_id || '/' || p.material_id, CASE WHEN l.bill_id IS NULL THEN 1 ELSE 0 END,"
         " p.amount, l.a, p.fact_money, l.f, COALESCE(p.cb_money, 0), COALESCE(l.c, 0)"
         " FROM store_bill_list_pchz p"
         " LEFT JOIN (SELECT bill_id, material_id, SUM(amount) AS a, SUM(fact_money) AS f, SUM(cb_money) AS c"
         "            FROM store_bill_list GROUP BY bill_id, material_id) l"
         " ON l.bill_id = p.bill_id AND l.material_id = p.material_id",
         {},
         {Within::Exact, Within::HalfCent, Within::HalfCent}},
        {"缺少批次汇总",
         "SELECT l.bill_id || '/' || l.material_id FROM store_bill_list l JOIN store_bill b ON b.bill_id = l.bill_id"
         " WHERE b.kclx IN (%1) AND NOT EXISTS (SELECT 1 FROM store_bill_list_pchz p"
         "       WHERE p.bill_id = l.bill_id AND p.material_id = l.material_id)"
         " GROUP BY l.bill_id, l.material_id",
         {procedures::batchSummaryTypes()}},
        {"盘点汇总与明细不符",
         "SELECT p.bill_id || '/' || p.material_id, CASE WHEN l.bill_id IS NULL THEN 1 ELSE 0 END,"
         " p.amount, l.a, p.fact_money, l.f FROM pd_bill_list_pchz p"
         " LEFT JOIN (SELECT bill_id, material_id, SUM(amount) AS a, SUM(fact_money) AS f"
         "            FROM pd_bill_list GROUP BY bill_id, material_id) l"
         " ON l.bill_id = p.bill_id AND l.material_id = p.material_id",
         {},
         {Within::Exact, Within::HalfCent}},
        {"盘点单金额与明细不符",
         "SELECT b.bill_id, 0, b.total_money, COALESCE(l.m, 0) FROM pd_bill b"
         " LEFT JOIN (SELECT bill_id, SUM(fact_money) AS m FROM pd_bill_list GROUP BY bill_id) l"
         " ON l.bill_id = b.bill_id",
         {},
         {Within::HalfCent}},
        // A replenishment document or manufacturer order moves its goods once: one store bill takes it over.
        {"定单被多张单据导入",
         "SELECT import_bill_id || '：' || MIN(bill_id) || ', ' || MAX(bill_id) FROM store_bill"
         " WHERE import_bill_id IS NOT NULL AND trim(import_bill_id) <> ''"
         " GROUP BY import_bill_id HAVING COUNT(*) > 1"},
        {"调价单金额与明细不符",
         "SELECT b.bill_id, 0, b.total_money, COALESCE(l.m, 0) FROM tj_bill b"
         " LEFT JOIN (SELECT bill_id, SUM(fact_money) AS m FROM tj_bill_list GROUP BY bill_id) l"
         " ON l.bill_id = b.bill_id",
         {},
         {Within::HalfCent}},
    };
    return kRules;
}

// A stored bill received into another room moves its goods once: whatever kind takes it over, and whether it copied
// it (its mark) or only named it, one bill does. Each row names the source and two of the bills that took it.
QStringList sourcesTakenTwice(const QSqlDatabase &db)
{
    QVariantList p;
    const QString named = bills::namesSourceSql(QStringLiteral("b"), QStringLiteral("s"), &p, bills::Takings::Sent);
    QSqlQuery q = sql::exec(
        db,
        QStringLiteral("SELECT src || '：' || MIN(taker) || ', ' || MAX(taker) FROM ("
                       "SELECT taken_bill_id AS src, bill_id AS taker FROM store_bill WHERE taken_bill_id IS NOT NULL"
                       " AND taken_bill_id <> bill_id"
                       " UNION SELECT s.bill_id, b.bill_id FROM store_bill s JOIN store_bill b ON %1) t"
                       " GROUP BY src HAVING COUNT(*) > 1 ORDER BY src")
            .arg(named),
        p);
    QStringList out;
    while (q.next())
        out << QStringLiteral("出库单被多张单据导入：%1").arg(q.value(0).toString());
    return out;
}

// A receipt takes in no more than its source moved: whatever kind took it, by 导入 or by naming it, the lines of the
// bills that took a stored bill hold no more of a goods than its lines do, and no goods it never held (which it moved
// none of). Each row names the source and the goods.
QStringList sourcesReceivedOverSent(const QSqlDatabase &db)
{
    QVariantList p;
    const QString named = bills::namesSourceSql(QStringLiteral("b"), QStringLiteral("s"), &p);
    // The quantities are added by the exact sum and compared here, where its sums are read exactly; on PostgreSQL,
    // whose sums are exact, the statement gives only the goods received over what was sent.
    const QString sent = QStringLiteral("COALESCE((SELECT SUM(x.amount) FROM store_bill_list x WHERE x.bill_id = t.src"
                                        " AND x.material_id = l.material_id), 0)");
    QSqlQuery q = sql::exec(
        db,
        withExactSums(db,
                      QStringLiteral(
                          "SELECT t.src || '/' || l.material_id, SUM(l.amount), %2 FROM ("
                          "SELECT taken_bill_id AS src, bill_id AS taker FROM store_bill WHERE taken_bill_id IS NOT NULL"
                          " AND taken_bill_id <> bill_id"
                          " UNION SELECT s.bill_id, b.bill_id FROM store_bill s JOIN store_bill b ON %1) t"
                          " JOIN store_bill_list l ON l.bill_id = t.taker"
                          " GROUP BY t.src, l.material_id%3"
                          " ORDER BY t.src, l.material_id")
                          .arg(named, sent,
                               db::engineOf(db) == db::Engine::PostgreSQL
                                   ? QStringLiteral(" HAVING SUM(l.amount) > ") + sent
                                   : QString())),
        p);
    QStringList out;
    while (q.next()) {
        if (q.value(1).isNull())
            continue;
        const std::optional<db::Decimal> received = db::Decimal::tryFromVariant(q.value(1));
        const std::optional<db::Decimal> sent = db::Decimal::tryFromVariant(q.value(2));
        if (!received || !sent || *received > *sent)
            out << QStringLiteral("收货数量超过来源单据：%1").arg(q.value(0).toString());
    }
    return out;
}

// Part payments and the settlement columns of their bills: a bill with payments says it was paid their sum and owes
// its total less that sum, and every payment belongs to a stored bill. Each line names the bill, or the payment and
// the number it names.
QStringList paymentsOutOfStep(const QSqlDatabase &db)
{
    QStringList out;
    // The payments are added by the exact sum, and what is owed is worked out and compared here, exactly; on
    // PostgreSQL, whose sums are exact, the statement gives only the bills out of step.
    const QString outOfStep =
        db::engineOf(db) == db::Engine::PostgreSQL
            ? QStringLiteral(" WHERE %1 OR %2")
                  .arg(figuresDifferInSql(QStringLiteral("COALESCE(b.jzbfje, 0)"), QStringLiteral("o.paid"),
                                          Within::HalfCent),
                       figuresDifferInSql(QStringLiteral("COALESCE(b.wjzbfje, 0)"),
                                          QStringLiteral("(COALESCE(b.total_money, 0) - o.paid)"), Within::HalfCent))
            : QString();
    QSqlQuery off = sql::exec(
        db, withExactSums(db, QStringLiteral("SELECT b.bill_id, COALESCE(b.jzbfje, 0), o.paid, COALESCE(b.wjzbfje, 0), "
                                             "COALESCE(b.total_money, 0) FROM store_bill b JOIN (SELECT bill_no, "
                                             "SUM(givepart_money) AS paid FROM owe_money_list GROUP BY bill_no) o "
                                             "ON o.bill_no = b.bill_id%1 ORDER BY b.bill_id")
                                  .arg(outOfStep)));
    while (off.next()) {
        const QVariant paid = off.value(2);
        if (paid.isNull())
            continue;
        bool wrong = figuresDiffer(off.value(1), paid, Within::HalfCent);
        if (!wrong) {
            const std::optional<db::Decimal> total = db::Decimal::tryFromVariant(off.value(4));
            const std::optional<db::Decimal> given = db::Decimal::tryFromVariant(paid);
            const __int128 owed = total && given ? __int128(total->raw()) - given->raw() : 0;
            wrong = !total || !given || owed > db::Decimal::MaxRaw || owed < -db::Decimal::MaxRaw
                    || figuresDiffer(off.value(3), db::Decimal::fromRaw(int64_t(owed)).toVariant(), Within::HalfCent);
        }
        if (wrong)
            out << QStringLiteral("单据结帐金额与付款记录不符：%1").arg(off.value(0).toString());
    }
    QSqlQuery orphans = sql::exec(
        db, QStringLiteral("SELECT CAST(o.id AS TEXT) || '/' || o.bill_no FROM owe_money_list o WHERE NOT EXISTS "
                           "(SELECT 1 FROM store_bill b WHERE b.bill_id = o.bill_no) ORDER BY o.id"));
    while (orphans.next())
        out << QStringLiteral("付款记录没有对应单据：%1").arg(orphans.value(0).toString());
    return out;
}

// A shop's return comes into the room it went back to once: one receipt names it. Each row names the return and two
// of the receipts that name it.
QStringList returnsTakenTwice(const QSqlDatabase &db)
{
    QVariantList p;
    const QString named = bills::namesSourceSql(QStringLiteral("b"), QStringLiteral("s"), &p, bills::Takings::Returns);
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT s.bill_id || '：' || MIN(b.bill_id) || ', ' || MAX(b.bill_id) "
                                           "FROM store_bill s JOIN store_bill b ON %1 GROUP BY s.bill_id "
                                           "HAVING COUNT(*) > 1 ORDER BY s.bill_id")
                                .arg(named),
                            p);
    QStringList out;
    while (q.next())
        out << QStringLiteral("退货单被多张单据收货：%1").arg(q.value(0).toString());
    return out;
}

// A writer that waits for SQLite's write lock polls for it, sleeping between its tries ever longer the longer it has
// waited (up to 100 ms; a writer that has waited t sleeps at most about t + 2 ms), and whoever polls first after the
// lock is free takes it. A repair that began its next write at once after each COMMIT would keep the lock from a
// writer that waited through the last one for as long as the repair runs. So on SQLite the repair recounts each goods
// in a read before it writes, holding no lock (a goods the recount leaves as it is takes no write at all), its write
// only stores what that recount found, and between two of its writes the lock stays free at least as long as such a
// writer may sleep: the time the last write took (up to that 100 ms) and a little for the writer's thread to wake; the
// next goods' read counts towards it. PostgreSQL queues its waiters on the goods row, and inside a transaction of the
// caller's the lock is held through every write: there each goods goes straight to its write.
class LockTurns {
public:
    explicit LockTurns(const QSqlDatabase &db)
        : polled_(db::engineOf(db) == db::Engine::SQLite && !db::inTransaction(db))
    {
    }
    // Whether the goods is read before it is written.
    bool readFirst() const { return polled_; }
    void write(const std::function<void()> &w)
    {
        if (polled_ && freedAt_.isValid()) {
            const qint64 free = std::min<qint64>(lastWrite_, kLongestPollSleepMs) + kWakeMs;
            if (const qint64 left = free - freedAt_.elapsed(); left > 0)
                QThread::msleep(static_cast<unsigned long>(left));
        }
        QElapsedTimer took;
        took.start();
        w();
        lastWrite_ = took.elapsed();
        freedAt_.start();
    }

private:
    static constexpr qint64 kLongestPollSleepMs = 100;
    static constexpr qint64 kWakeMs = 5;
    bool polled_;
    qint64 lastWrite_ = 0;
    QElapsedTimer freedAt_;
};

// SQLite's mark of the other connections' commits to the set file as the connection's transaction sees it: every
// commit of another connection moves it, the connection's own leave it. A write that finds the mark a read of the
// same connection found reads the file as that read did.
qint64 othersCommits(const QSqlDatabase &db)
{
    return sql::scalar(db, QStringLiteral("PRAGMA data_version")).toLongLong();
}

QStringList goodsWithStock(const QSqlDatabase &db)
{
    QStringList out;
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT material_id FROM material_list ORDER BY material_id"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace

QList<CheckRule> checkRules(const GoodsDone &compared)
{
    QList<CheckRule> out = stockRules();
    for (const Rule &r : rules())
        out.append({QString::fromUtf8(r.what), [&r](const QSqlDatabase &db) {
                         QString text = QString::fromUtf8(r.sql);
                         QVariantList params;
                         for (const QStringList &codes : r.codes) {
                             QStringList marks;
                             for (const QString &c : codes) {
                                 marks << QStringLiteral("?");
                                 params << c;
                             }
                             text = text.arg(marks.join(QStringLiteral(", ")));
                         }
                         return findRuleRows(db, QString::fromUtf8(r.what), text, sql::nvs(params), r.pairs);
                     }});
    out.append({QStringLiteral("出库单被多张单据导入"), sourcesTakenTwice});
    out.append({QStringLiteral("单据结帐金额与付款记录不符"), paymentsOutOfStep});
    out.append({QStringLiteral("退货单被多张单据收货"), returnsTakenTwice});
    out.append({QStringLiteral("收货数量超过来源单据"), sourcesReceivedOverSent});
    out.append({QStringLiteral("派生数据与出入库流水不符"), [compared](const QSqlDatabase &db) {
                    QStringList found;
                    for (const QString &p : plannedRepairs(db, compared))
                        found << QStringLiteral("派生数据与出入库流水不符：%1").arg(p);
                    return found;
                }});
    return out;
}

QStringList checkInvariants(const QSqlDatabase &db,
                            const std::function<void(const QString &what, const QStringList &found)> &checked,
                            const GoodsDone &compared)
{
    // Every rule reads the same moment, and no writer waits for the check.
    const db::ReadSnapshot moment(db);
    QStringList problems;
    for (const CheckRule &r : checkRules(compared)) {
        const QStringList found = r.find(db);
        if (checked)
            checked(r.what, found);
        problems << found;
    }
    return problems;
}

QStringList plannedRepairs(const QSqlDatabase &db, const GoodsDone &compared)
{
    QStringList out;
    const db::ReadSnapshot moment(db);
    ledger::StockLedger led(db);
    const QStringList goods = goodsWithStock(db);
    int done = 0;
    for (const QString &g : goods) {
        led.readGoods(g);
        out << led.rebuild(g, true);
        if (compared)
            compared(++done, int(goods.size()));
    }
    return out;
}

StockRepair repairStock(const QSqlDatabase &db, const GoodsDone &recounted)
{
    StockRepair done;
    QStringList goods;
    try {
        goods = goodsWithStock(db);
    } catch (const db::Error &e) {
        done.failure = e;
        return done;
    }
    done.goods = int(goods.size());
    LockTurns turns(db);
    for (const QString &g : std::as_const(goods)) {
        try {
            // Each goods' read is a moment of its own: no read stays open across the repair (on SQLite one would
            // hold back the checkpoints of the file).
            ledger::StockLedger read(db);
            std::optional<procedures::RecountFinding> found;
            qint64 readAt = 0;
            if (turns.readFirst()) {
                const db::ReadSnapshot moment(db);
                readAt = othersCommits(db);
                read.readGoods(g);
                found = procedures::findRecount(read, g);
            }
            if (found != procedures::RecountFinding::Nothing)
                turns.write([&] {
                    db::Write(db).run([&] {
                        // The read's recount stands while the set is as the read saw it: nothing committed since.
                        if (found == procedures::RecountFinding::Derived && othersCommits(db) == readAt) {
                            read.flush();
                            return;
                        }
                        ledger::StockLedger led(db);
                        led.lockGoods(g);
                        procedures::recountGoods(led, g);
                    });
                });
        } catch (const db::Error &e) {
            done.stoppedAt = g;
            done.failure = e;
            return done;
        }
        ++done.stored;
        if (recounted)
            recounted(done.stored, done.goods);
    }
    return done;
}

} // namespace accountsets
