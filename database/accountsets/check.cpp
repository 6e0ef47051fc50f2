#include "database/accountsets/check.h"
#include "platform/db/db.h"

namespace accountsets {

namespace {

struct Rule {
    const char *what;
    const char *sql; // each row returned is one violation; the first column names it
};

// Quantities and values are compared to 4 decimals (both engines hold num to 4 decimals).
const Rule kRules[] = {
    {"库存行与出入库流水不符",
     "SELECT r.room_id || '/' || r.material_id || '/' || r.pcbh FROM material_list_room r"
     " LEFT JOIN (SELECT room_id, material_id, pcbh, SUM(qty) AS q, SUM(cb_money) AS m FROM store_move"
     "            GROUP BY room_id, material_id, pcbh) s"
     " ON s.room_id = r.room_id AND s.material_id = r.material_id AND s.pcbh = r.pcbh"
     " WHERE abs(r.current_num - COALESCE(s.q, 0)) > 0.00005 OR abs(r.kc_money - COALESCE(s.m, 0)) > 0.00005"},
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
    // One pass: the ledger's sums per goods, room and month (room '' over every room) and the month-end rows in one
    // stream per goods and room, in month order with a month's sums before its month-end row; the running sum at a
    // month-end row is its goods' balance up to that month's end.
    {"月末结存与出入库流水不符",
     "SELECT t.room_id || '/' || t.material_id || '/' || t.month FROM ("
     "SELECT u.material_id, u.room_id, u.month, u.end_id, u.eq, u.ec, SUM(u.q) OVER w AS q, SUM(u.c) OVER w AS c"
     " FROM (SELECT material_id, room_id, substr(book_date, 1, 7) AS month, 0 AS end_id, SUM(qty) AS q,"
     "             SUM(cb_money) AS c, 0 AS eq, 0 AS ec FROM store_move"
     "       WHERE book_date IS NOT NULL AND room_id <> '' GROUP BY material_id, room_id, substr(book_date, 1, 7)"
     "       UNION ALL SELECT material_id, '', substr(book_date, 1, 7), 0, SUM(qty), SUM(cb_money), 0, 0 FROM store_move"
     "       WHERE book_date IS NOT NULL GROUP BY material_id, substr(book_date, 1, 7)"
     "       UNION ALL SELECT material_id, room_id, month, id, 0, 0, qty, cb_money FROM store_month_end) u"
     " WINDOW w AS (PARTITION BY u.material_id, u.room_id ORDER BY u.month, u.end_id ROWS UNBOUNDED PRECEDING)) t"
     " WHERE t.end_id > 0 AND (abs(t.eq - t.q) > 0.00005 OR abs(t.ec - t.c) > 0.00005)"
     " ORDER BY t.end_id"},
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
     "SELECT m.material_id FROM material_list m"
     " LEFT JOIN (SELECT material_id, SUM(current_num) AS q, SUM(kc_money) AS v FROM material_list_room"
     "            GROUP BY material_id) r"
     " ON r.material_id = m.material_id"
     " WHERE abs(COALESCE(m.current_num, 0) - COALESCE(r.q, 0)) > 0.00005"
     "    OR abs(COALESCE(m.kc_money, 0) - COALESCE(r.v, 0)) > 0.00005"},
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
     "SELECT b.bill_id FROM store_bill b"
     " LEFT JOIN (SELECT bill_id, SUM(fact_money) AS m FROM store_bill_list GROUP BY bill_id) l"
     " ON l.bill_id = b.bill_id"
     " WHERE l.bill_id IS NOT NULL AND abs(COALESCE(b.total_money, 0) - COALESCE(l.m, 0)) > 0.005"},
};

} // namespace

QList<CheckRule> stockRules()
{
    QList<CheckRule> out;
    for (const Rule &r : kRules)
        out.append({QString::fromUtf8(r.what), [&r](const QSqlDatabase &db) {
                         QStringList found;
                         QSqlQuery q = db::exec(db, QString::fromUtf8(r.sql));
                         while (q.next())
                             found << QStringLiteral("%1：%2").arg(QString::fromUtf8(r.what), q.value(0).toString());
                         return found;
                     }});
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
