#include "database/accountsets/check.h"
#include "platform/db/db.h"
#include "platform/db/engine_amounts.h"

#include <algorithm>

namespace accountsets {

namespace {

struct Rule {
    const char *what;
    const char *sql;         // see findRuleRows: the rows it gives, and the figures of each row when `pairs` is given
    QList<Within> pairs = {};
    QStringList (*find)(const QSqlDatabase &) = nullptr; // a rule the program works out itself, in place of `sql`
};

using db::Decimal;

// A figure as the check reads it, in units of the scale: NULL, or a sum beyond the range of a number, or its units.
struct Figure {
    bool null = false;
    bool beyond = false;
    __int128 units = 0;
};

Figure figureOf(const QVariant &v)
{
    if (v.isNull())
        return {.null = true};
    const std::optional<Decimal> d = Decimal::tryFromVariant(v);
    return d ? Figure{.units = d->raw()} : Figure{.beyond = true};
}

// The gap two figures may have, in units of the scale.
int64_t allowedGap(Within within) { return within == Within::HalfCent ? Decimal::Scale / 200 : 0; }

// Whether two figures differ by more than `within` allows; never when one is NULL (as SQL's comparison).
bool differ(const Figure &a, const Figure &b, Within within)
{
    if (a.null || b.null)
        return false;
    if (a.beyond || b.beyond)
        return true;
    const __int128 gap = a.units > b.units ? a.units - b.units : b.units - a.units;
    return gap > allowedGap(within);
}

// The month-end balances the book-stock reports read equal the ledger: in one pass, the ledger's sums per goods,
// room and month (room '' over every room) and the month-end rows in one stream per goods and room, in month order
// with a month's sums before its month-end row, so that the running sum at a month-end row is its goods' balance up
// to that month's end. Each line names the row, in the order of the rows. On PostgreSQL the running sums are the
// statement's window sums and it gives only the rows out of step; on SQLite, whose exact sum is a text SQL cannot add
// to or compare exactly, they are added and compared here.
QStringList monthEndsOutOfStep(const QSqlDatabase &db)
{
    if (db::engineOf(db) == db::Engine::PostgreSQL) {
        QStringList found;
        db::Result q = db::exec(
            db, QStringLiteral(
                    "SELECT t.room_id || '/' || t.material_id || '/' || t.month FROM ("
                    "SELECT u.material_id, u.room_id, u.month, u.end_id, u.eq, u.ec, SUM(u.q) OVER w AS q,"
                    " SUM(u.c) OVER w AS c"
                    " FROM (SELECT material_id, room_id, substr(book_date, 1, 7) AS month, 0 AS end_id, SUM(qty) AS q,"
                    "       SUM(cb_money) AS c, 0 AS eq, 0 AS ec FROM store_move"
                    "       WHERE book_date IS NOT NULL AND room_id <> '' GROUP BY material_id, room_id,"
                    "       substr(book_date, 1, 7)"
                    "       UNION ALL SELECT material_id, '', substr(book_date, 1, 7), 0, SUM(qty), SUM(cb_money), 0, 0"
                    "       FROM store_move WHERE book_date IS NOT NULL GROUP BY material_id, substr(book_date, 1, 7)"
                    "       UNION ALL SELECT material_id, room_id, month, id, 0, 0, qty, cb_money FROM store_month_end) u"
                    " WINDOW w AS (PARTITION BY u.material_id, u.room_id ORDER BY u.month, u.end_id"
                    " ROWS UNBOUNDED PRECEDING)) t"
                    " WHERE t.end_id > 0 AND (%1 OR %2)"
                    " ORDER BY t.end_id")
                    .arg(figuresDifferInSql(QStringLiteral("t.eq"), QStringLiteral("t.q"), Within::Exact),
                         figuresDifferInSql(QStringLiteral("t.ec"), QStringLiteral("t.c"), Within::Exact)));
        while (q.next())
            found << QStringLiteral("月末结存与出入库流水不符：%1").arg(q.value(0).toString());
        return found;
    }
    const QString sum = db::exactSumOf(db::engineOf(db), QStringLiteral("%1"));
    db::Result q = db::exec(
        db, QStringLiteral("SELECT u.material_id, u.room_id, u.month, u.end_id, u.q, u.c FROM ("
                           "SELECT material_id, room_id, substr(book_date, 1, 7) AS month, 0 AS end_id, %1 AS q, %2 AS c"
                           " FROM store_move WHERE book_date IS NOT NULL AND room_id <> ''"
                           " GROUP BY material_id, room_id, substr(book_date, 1, 7)"
                           " UNION ALL SELECT material_id, '', substr(book_date, 1, 7), 0, %1, %2 FROM store_move"
                           " WHERE book_date IS NOT NULL GROUP BY material_id, substr(book_date, 1, 7)"
                           " UNION ALL SELECT material_id, room_id, month, id, qty, cb_money FROM store_month_end) u"
                           " ORDER BY u.material_id, u.room_id, u.month, u.end_id")
                .arg(sum.arg(QStringLiteral("qty")), sum.arg(QStringLiteral("cb_money"))));
    QList<std::pair<qint64, QString>> wrong;
    // A stream's running sums start at 0: a month-end row before the first month of the ledger has a balance of 0.
    QString goods, room;
    Figure qty, money;
    const auto add = [](Figure &running, const Figure &f) {
        if (f.null)
            return;
        running.beyond = running.beyond || f.beyond;
        running.units += f.units;
    };
    while (q.next()) {
        const QString g = q.value(0).toString(), r = q.value(1).toString();
        if (g != goods || r != room) {
            goods = g;
            room = r;
            qty = money = Figure{};
        }
        const qint64 endId = q.value(3).toLongLong();
        const Figure rowQty = figureOf(q.value(4)), rowMoney = figureOf(q.value(5));
        if (endId == 0) {
            add(qty, rowQty);
            add(money, rowMoney);
        } else if (differ(rowQty, qty, Within::Exact) || differ(rowMoney, money, Within::Exact)) {
            wrong.append({endId, r + QLatin1Char('/') + g + QLatin1Char('/') + q.value(2).toString()});
        }
    }
    std::sort(wrong.begin(), wrong.end());
    QStringList found;
    for (const auto &[endId, row] : std::as_const(wrong))
        found << QStringLiteral("月末结存与出入库流水不符：%1").arg(row);
    return found;
}

const Rule kRules[] = {
    {"库存行与出入库流水不符",
     "SELECT r.room_id || '/' || r.material_id || '/' || r.pcbh, 0, r.current_num, COALESCE(s.q, 0), r.kc_money,"
     " COALESCE(s.m, 0) FROM material_list_room r"
     " LEFT JOIN (SELECT room_id, material_id, pcbh, SUM(qty) AS q, SUM(cb_money) AS m FROM store_move"
     "            GROUP BY room_id, material_id, pcbh) s"
     " ON s.room_id = r.room_id AND s.material_id = r.material_id AND s.pcbh = r.pcbh",
     {Within::Exact, Within::Exact}},
    {"出入库流水没有库存行",
     "SELECT s.room_id || '/' || s.material_id || '/' || s.pcbh FROM store_move s"
     " LEFT JOIN material_list_room r"
     " ON s.room_id = r.room_id AND s.material_id = r.material_id AND s.pcbh = r.pcbh"
     " WHERE r.id IS NULL AND s.room_id <> ''"
     " GROUP BY s.room_id, s.material_id, s.pcbh"},
    // The book dates and month-end balances the book-stock reports read equal the bills and the full recomputation
    // from the ledger (room '' is the goods over every room).
    {"出入库流水的单据日期与单据不符",
     "SELECT m.src || '/' || m.bill_id || '/' || m.material_id FROM store_move m"
     " LEFT JOIN store_bill sb ON m.src = 'S' AND sb.bill_id = m.bill_id"
     " LEFT JOIN pd_bill pb ON m.src = 'P' AND pb.bill_id = m.bill_id"
     " LEFT JOIN tj_bill tb ON m.src = 'T' AND tb.bill_id = m.bill_id"
     " WHERE COALESCE(m.book_date, '-') <> COALESCE(CASE m.src WHEN 'A' THEN m.move_date"
     "                                              ELSE COALESCE(sb.input_date, pb.input_date, tb.input_date) END, '-')"
     " GROUP BY m.src, m.bill_id, m.material_id"},
    {"月末结存与出入库流水不符", nullptr, {}, monthEndsOutOfStep},
    {"出入库流水缺少月末结存",
     "SELECT m.room_id || '/' || m.material_id || '/' || substr(m.book_date, 1, 7) FROM store_move m"
     " WHERE m.book_date IS NOT NULL"
     "   AND ((m.room_id <> '' AND NOT EXISTS (SELECT 1 FROM store_month_end e WHERE e.material_id = m.material_id"
     "         AND e.room_id = m.room_id AND e.month = substr(m.book_date, 1, 7)))"
     "    OR NOT EXISTS (SELECT 1 FROM store_month_end e WHERE e.material_id = m.material_id AND e.room_id = ''"
     "         AND e.month = substr(m.book_date, 1, 7)))"
     " GROUP BY m.room_id, m.material_id, substr(m.book_date, 1, 7)"},
    // The goods' totals, kept by increments, equal the sums over its stock rows.
    {"商品库存合计与各库房库存不符",
     "SELECT m.material_id, 0, COALESCE(m.current_num, 0), COALESCE(r.q, 0), COALESCE(m.kc_money, 0),"
     " COALESCE(r.v, 0) FROM material_list m"
     " LEFT JOIN (SELECT material_id, SUM(current_num) AS q, SUM(kc_money) AS v FROM material_list_room"
     "            GROUP BY material_id) r"
     " ON r.material_id = m.material_id",
     {Within::Exact, Within::Exact}},
    {"库存数量为负",
     "SELECT room_id || '/' || material_id || '/' || pcbh FROM material_list_room WHERE current_num < 0"},
    {"库存为零但金额不为零",
     "SELECT room_id || '/' || material_id || '/' || pcbh FROM material_list_room"
     " WHERE current_num = 0 AND abs(kc_money) > 0.00005"},
    // Stock is never worth less than nothing: a negative value or cost beside a quantity that is not negative is a
    // product that wrapped or a value carried past its stock.
    {"库存金额或成本单价为负",
     "SELECT room_id || '/' || material_id || '/' || pcbh FROM material_list_room"
     " WHERE current_num >= 0 AND (kc_money < 0 OR cb_price < 0)"},
    {"商品平均成本为负",
     "SELECT material_id FROM material_list WHERE COALESCE(current_num, 0) >= 0 AND avg_price < 0"},
    {"单据金额与明细合计不符",
     "SELECT b.bill_id, 0, COALESCE(b.total_money, 0), COALESCE(l.m, 0) FROM store_bill b"
     " JOIN (SELECT bill_id, SUM(fact_money) AS m FROM store_bill_list GROUP BY bill_id) l"
     " ON l.bill_id = b.bill_id",
     {Within::HalfCent}},
};

} // namespace

QString withExactSums(const QSqlDatabase &db, const QString &sql)
{
    const QString sum = db::exactSumOf(db::engineOf(db), QString()); // "SUM()", "vex_exact_sum()"
    return QString(sql).replace(QStringLiteral("SUM("), sum.left(sum.size() - 1));
}

bool figuresDiffer(const QVariant &a, const QVariant &b, Within within)
{
    return differ(figureOf(a), figureOf(b), within);
}

QString figuresDifferInSql(const QString &a, const QString &b, Within within)
{
    return QStringLiteral("abs(%1 - %2) > %3").arg(a, b, Decimal::fromRaw(allowedGap(within)).toString());
}

QStringList findRuleRows(const QSqlDatabase &db, const QString &what, const QString &sql, const QVariantList &params,
                         const QList<Within> &pairs)
{
    QStringList found;
    QString text = pairs.isEmpty() ? sql : withExactSums(db, sql);
    if (!pairs.isEmpty() && db::engineOf(db) == db::Engine::PostgreSQL) {
        // The statement gives only the rows the loop below finds wrong: the snapshot does not wait while the program
        // reads every row, and the rows it gives are judged below all the same.
        QStringList columns = {QStringLiteral("c0"), QStringLiteral("c1")};
        QStringList wrong = {QStringLiteral("r.c1 <> 0")};
        for (qsizetype i = 0; i < pairs.size(); ++i) {
            const QString a = QStringLiteral("a%1").arg(i), b = QStringLiteral("b%1").arg(i);
            columns << a << b;
            wrong << figuresDifferInSql(QStringLiteral("r.") + a, QStringLiteral("r.") + b, pairs.at(i));
        }
        text = QStringLiteral("SELECT * FROM (%1) AS r(%2) WHERE %3")
                   .arg(text, columns.join(QStringLiteral(", ")), wrong.join(QStringLiteral(" OR ")));
    }
    db::Result q = db::exec(db, text, params);
    while (q.next()) {
        bool wrong = pairs.isEmpty() || q.value(1).toLongLong() != 0;
        for (qsizetype i = 0; !wrong && i < pairs.size(); ++i)
            wrong = figuresDiffer(q.value(int(2 + 2 * i)), q.value(int(3 + 2 * i)), pairs.at(i));
        if (wrong)
            found << QStringLiteral("%1：%2").arg(what, q.value(0).toString());
    }
    return found;
}

QList<CheckRule> stockRules()
{
    QList<CheckRule> out;
    for (const Rule &r : kRules) {
        const QString what = QString::fromUtf8(r.what);
        if (r.find)
            out.append({what, r.find});
        else
            out.append({what, [&r, what](const QSqlDatabase &db) {
                            return findRuleRows(db, what, QString::fromUtf8(r.sql), {}, r.pairs);
                        }});
    }
    return out;
}

QStringList checkStock(const QSqlDatabase &db)
{
    QStringList problems;
    for (const CheckRule &r : stockRules())
        problems << r.find(db);
    return problems;
}

} // namespace accountsets
