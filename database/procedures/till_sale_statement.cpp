// The till's costed sale statement: a till sale of an average-costed goods on PostgreSQL as statements that go to
// the server together under a savepoint (db::runGuarded), where the line procedure's call is its write's final step
// (db::Write). It must write what the long way (StockLedger's issue and refresh, the line procedure's rows) writes;
// the stock process tests run both ways and compare.
#include "database/procedures/sql_binding.h"
#include "database/procedures/stock_columns.h"
#include "database/procedures/stock_ledger.h"

namespace ledger {

namespace {

// A bill date with its time, as a header the ledger costs by its date holds it.
const QString kTimestampPattern = QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$");

// R2(x / y) and R4(x / y) for y > 0, exact and rounded half away from zero as mulDivR2 and divR4 round: the server
// divides whole numbers exactly (div), where its division of fractions stops at a number of digits.
QString roundedQuotient(const QString &x, const QString &y, int places)
{
    const QString twice = places == 2 ? QStringLiteral("200") : QStringLiteral("20000");
    const QString unit = places == 2 ? QStringLiteral("0.01") : QStringLiteral("0.0001");
    return QStringLiteral("(CASE WHEN (%1) >= 0 THEN div(%3 * (%1) + (%2), 2 * (%2)) ELSE -div(-%3 * (%1) + (%2), "
                          "2 * (%2)) END * %4)")
        .arg(x, y, twice, unit);
}

} // namespace

QList<db::Statement> StockLedger::tillSale(const TillSale &s)
{
    // Before the goods lock (the caller has locked the header): the header the sale may go on, and the bill total,
    // the stored lines' money and the sale's, where it is not that already.
    const QString header = QStringLiteral(
        "WITH v AS (SELECT CAST(? AS numeric) AS q, CAST(? AS numeric) AS price), "
        // The header and its lines are found by the bill number alone, so that the plan the statement keeps reads
        // them by their keys, however many bills share the header's kind or lines the goods.
        "hb AS MATERIALIZED (SELECT bill_id, flag, kclx, room_id, sh_czybh, input_date FROM store_bill "
        "WHERE bill_id = ?), "
        "hl AS MATERIALIZED (SELECT material_id, fact_money FROM store_bill_list WHERE bill_id = ?), "
        "h AS (SELECT b.bill_id FROM hb b WHERE b.flag = ? AND b.kclx = ? AND trim(b.room_id) = ? AND "
        "COALESCE(trim(b.sh_czybh), '') = '' AND b.input_date ~ ? AND left(b.input_date, 4) = (SELECT "
        "left(trim(curryear), 4) FROM factory_info ORDER BY id LIMIT 1) AND NOT EXISTS (SELECT 1 FROM hl l "
        "WHERE l.material_id = ?)), "
        "s AS (SELECT (SELECT COALESCE(SUM(l.fact_money), 0) FROM hl l) + %1 AS total FROM v, h), "
        "w AS (UPDATE store_bill b SET total_money = s.total, wjzbfje = s.total - COALESCE(b.jzbfje, 0) FROM s WHERE "
        "b.bill_id = ? AND (b.total_money IS DISTINCT FROM s.total OR b.wjzbfje IS DISTINCT FROM s.total - "
        "COALESCE(b.jzbfje, 0))) "
        "SELECT 1 / (SELECT count(*) FROM h)::int")
                               .arg(roundedQuotient(QStringLiteral("v.q * v.price"), QStringLiteral("1"), 2));
    QList<db::Statement> out{{header, sql::nvs({s.qty.toVariant(), s.price.toVariant(), s.billId, s.billId, s.flag,
                                                s.kclx, s.room, kTimestampPattern, s.goods, s.billId})}};
    // The goods lock; the costed statement reads the goods once it is had.
    out << goodsLockStatements(s.goods, QString(), {}, false);
    const auto r2 = [](const QString &x, const QString &y) { return roundedQuotient(x, y, 2); };
    const auto r4 = [](const QString &x, const QString &y) { return roundedQuotient(x, y, 4); };
    // The catalogue copies a stock row keeps, as refresh() writes them: the cost method trimmed, NULL as ''.
    QStringList copies, copied, copiedDiffer;
    for (int i = 0; i < NText; ++i) {
        const QString c = QString::fromLatin1(kTextCols[i]);
        copies << (i == 0 ? QStringLiteral("COALESCE(trim(m.cbhsfs), '') AS cbhsfs") : QStringLiteral("COALESCE(m.%1, '') AS %1").arg(c));
        copied << QStringLiteral("%1 = a.%1").arg(c);
        copiedDiffer << QStringLiteral("x.%1 IS DISTINCT FROM a.%1").arg(c);
    }
    // The year column the sale counts in (the bill is dated in the account year), as apply() moves it.
    const auto [col, factor] = category(s.kclx, -s.qty);
    const QString yearColumn =
        col < 0 ? QString()
                : QStringLiteral(", %1 = x.%1 %2 a.q").arg(QString::fromLatin1(kColNames[col]), factor > 0 ? QStringLiteral("-") : QStringLiteral("+"));
    const QString ownCost = QStringLiteral("CASE WHEN x.current_num > 0 THEN %1 ELSE a.avg2 END")
                                .arg(r4(QStringLiteral("x.kc_money"), QStringLiteral("x.current_num")));
    const QString money = r2(QStringLiteral("a.q * a.price"), QStringLiteral("1"));
    QString sql = QStringLiteral(
        "WITH p AS (SELECT CAST(? AS text) AS bill, CAST(? AS text) AS goods, CAST(? AS text) AS room, "
        "CAST(? AS numeric) AS q, CAST(? AS numeric) AS price, CAST(? AS text) AS unit, CAST(? AS text) AS kclx, "
        "CAST(? AS text) AS flag), "
        // The bill's date (the header statement checked the header).
        "h AS (SELECT b.input_date, left(b.input_date, 7) AS month FROM store_bill b WHERE b.bill_id = ?), "
        // The goods, costed by the average, with its catalogue copies and the totals it keeps: the sums over its
        // stock rows, as the ledger's increments keep them.
        "g AS (SELECT m.material_id, %1, m.p_qjds, m.p_zjds, COALESCE(m.current_num, 0) AS sq, "
        "COALESCE(m.kc_money, 0) AS sv FROM material_list m WHERE m.material_id = ? AND "
        "COALESCE(trim(m.cbhsfs), '') <> '1' AND COALESCE(m.cbhsfs, '') ~ '^ *[^[:space:]]* *$'), "
        // The room's one stock row holding the goods, with the quantity.
        "r AS (SELECT x.id, x.current_num AS have, x.kc_money AS val FROM material_list_room x, p WHERE "
        "x.material_id = ? AND x.room_id = ? AND x.pcbh = '' AND x.current_num >= p.q AND p.q > 0 AND NOT "
        "EXISTS (SELECT 1 FROM material_list_room y WHERE y.material_id = ? AND y.room_id = ? AND y.pcbh "
        "<> '' AND y.current_num > 0)), "
        // The sale's cost, as issue() takes it, and what it leaves, with the values of p: each figure is worked out
        // once, in a step of its own (MATERIALIZED), where the server would otherwise copy the cost's expression into
        // every figure made from it and build and run each copy.
        "c AS MATERIALIZED (SELECT p.bill, p.goods, p.room, p.q, p.price, p.unit, p.kclx, g.*, h.input_date, h.month, "
        "r.id, r.have - p.q AS have2, CASE WHEN p.q = r.have THEN r.val ELSE %2 END AS cost, r.val, g.sq - p.q AS sq2 "
        "FROM p, h, g, r), "
        "k AS MATERIALIZED (SELECT c.*, %3 AS price4, c.val - c.cost AS val2, c.sv - c.cost AS sv2 FROM c), "
        "a AS (SELECT k.*, CASE WHEN k.sq2 > 0 THEN %4 ELSE k.price4 END AS avg2 FROM k), "
        "w0 AS (INSERT INTO store_move (src, bill_id, material_id, line_pcbh, room_id, pcbh, qty, cb_price, cb_money, "
        "kclx, book_date) SELECT 'S', a.bill, a.goods, '', a.room, '', -a.q, a.price4, -a.cost, a.kclx, a.input_date "
        "FROM a), "
        "w1 AS (INSERT INTO store_bill_list (bill_id, material_id, amount, unit_price, unit, fact_money, total_money, "
        "pcbh, cbhsfs, note, cb_price, cb_money) SELECT a.bill, a.goods, a.q, a.price, CASE WHEN a.unit = '' THEN "
        "a.material_unit ELSE a.unit END, %5, %5, '', a.cbhsfs, '', a.price4, a.cost FROM a), "
        "w2 AS (INSERT INTO store_bill_list_pchz (bill_id, material_id, amount, unit_price, unit, pcbh, cbhsfs, "
        "fact_money, note, p_qjds, p_zjds, cb_price, cb_money) SELECT a.bill, a.goods, a.q, a.price, CASE WHEN a.unit "
        "= '' THEN a.material_unit ELSE a.unit END, '', a.cbhsfs, %5, '', a.p_qjds, a.p_zjds, a.price4, a.cost FROM "
        "a ON CONFLICT (bill_id, material_id) DO UPDATE SET amount = excluded.amount, unit_price = excluded.unit_price, "
        "unit = excluded.unit, pcbh = excluded.pcbh, cbhsfs = excluded.cbhsfs, fact_money = excluded.fact_money, note = "
        "excluded.note, p_qjds = excluded.p_qjds, p_zjds = excluded.p_zjds, cb_price = excluded.cb_price, cb_money = "
        "excluded.cb_money), "
        // The sale's stock row, the goods' other rows as refresh() leaves them, and the goods.
        "w3 AS (UPDATE material_list_room x SET current_num = a.have2, kc_money = a.val2, nmkc = x.nmkc - a.q, nmkcje = "
        "x.nmkcje - a.cost%6, cb_price = CASE WHEN a.have2 > 0 THEN %7 ELSE a.avg2 END, %8 FROM a WHERE x.id = a.id), "
        "w4 AS (UPDATE material_list_room x SET cb_price = %9, %8 FROM a WHERE x.material_id = a.material_id AND x.id <> "
        "a.id AND (x.cb_price IS DISTINCT FROM %9 OR %10)), "
        "w5 AS (UPDATE material_list m SET current_num = a.sq2, kc_money = a.sv2, avg_price = a.avg2 FROM a WHERE "
        "m.material_id = a.material_id), "
        // The month-end rows of the room and of every room, as writeMonthEnds() moves them. Both rows of the sale's
        // month must be there already: the goods' first sale of the month in the room fails the statement, and the
        // long way writes them, so that every other sale is spared the statement part that would add them.
        "w7 AS (UPDATE store_month_end o SET qty = o.qty - a.q, cb_money = o.cb_money - a.cost FROM a WHERE "
        "o.material_id = a.material_id AND (o.room_id = a.room OR o.room_id = '') AND o.month >= a.month RETURNING "
        "o.month) "
        "SELECT 1 / (SELECT count(*) FROM a)::int / (SELECT (count(*) = 2)::int FROM w7, a WHERE w7.month = a.month)")
                      .arg(copies.join(QStringLiteral(", ")), r2(QStringLiteral("p.q * r.val"), QStringLiteral("r.have")),
                           r4(QStringLiteral("c.cost"), QStringLiteral("c.q")), r4(QStringLiteral("k.sv2"), QStringLiteral("k.sq2")),
                           money, yearColumn, r4(QStringLiteral("a.val2"), QStringLiteral("a.have2")),
                           copied.join(QStringLiteral(", ")), ownCost)
                      .arg(copiedDiffer.join(QStringLiteral(" OR ")));
    // The values of p, then the keys the lookups name as values of their own, so that the plan the statement keeps
    // finds each row by its key.
    out << db::Statement{sql, sql::nvs({s.billId, s.goods, s.room, s.qty.toVariant(), s.price.toVariant(), s.unit,
                                        s.kclx, s.flag, s.billId, s.goods, s.goods, s.room, s.goods, s.room})};
    return out;
}

} // namespace ledger
