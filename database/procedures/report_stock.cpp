// Warehouse-document reports (internal use and return, stocktakes), the goods location list, the book-stock reports
// built from the movement ledger, and the period work tables of the daily, monthly and yearly reports.
#include "database/procedures/line_common.h"
#include "database/procedures/movement_types.h"
#include "database/procedures/report_common.h"
#include "database/procedures/report_procs.h"

#include <QDate>
#include <QRegularExpression>

namespace procedures {

void registerSalesReportProcs();

namespace {

using namespace reports;
using db::ProcCall;

const QStringList kInternal = movement::reportCodes(movement::Report::Internal);
const QStringList kInternalReturn = movement::reportNegativeCodes(movement::Report::Internal);

const QString kDocColumns = QStringLiteral("czybh, flag, bill_id, bill_type, input_date, room_id, room_name, material_id, "
                                           "material_name, user_name, unit, amount, unit_price, fact_money");

// Internal use (+) and return (−) per goods line: quantity, unit cost and cost.
void lingtuiliaomx(ProcCall &call)
{
    const Run r = startRun(call, "rep_ckkdmx");
    if (r.emptyPeriod)
        return;
    Sql s;
    const QString gl =
        QStringLiteral("SELECT l.bill_id, l.material_id, SUM(l.amount) AS amount, SUM(COALESCE(l.cb_money, 0)) AS "
                       "cb_money, MIN(l.pcbh) AS pcbh FROM store_bill h JOIN store_bill_list l ON l.bill_id = h.bill_id "
                       "WHERE %1 GROUP BY l.bill_id, l.material_id")
            .arg(billFilter(s, r, kInternal));
    const SignedBy sg(s, kInternalReturn, QStringLiteral("h.kclx"));
    const QString d = QStringLiteral("SELECT h.flag, h.bill_id, h.kclx, %1 AS t, h.room_id, h.handle_man, g.material_id, "
                                     "%2 AS q, %3 AS c, g.amount AS gq, g.cb_money AS gc, f.unit "
                                     "FROM (%4) g JOIN store_bill h ON h.bill_id = g.bill_id JOIN store_bill_list f ON "
                                     "f.bill_id = g.bill_id AND f.material_id = g.material_id AND f.pcbh = g.pcbh")
                          .arg(s.moment(QStringLiteral("h.input_date")), sg(QStringLiteral("g.amount")),
                               sg(QStringLiteral("g.cb_money")), gl);
    s.exec(r.db, QStringLiteral("INSERT INTO rep_ckkdmx (%1) SELECT %2, d.flag, d.bill_id, %3, d.t, d.room_id, %4, "
                                "d.material_id, %5, d.handle_man, d.unit, %6, %7, %8 FROM (%9) d LEFT JOIN material_list ml "
                                "ON ml.material_id = d.material_id ORDER BY d.t, d.bill_id, d.material_id")
                     .arg(kDocColumns, s.v(r.czybh), s.kindName(QStringLiteral("d.kclx")), roomName(QStringLiteral("d.room_id")),
                          goodsColumn(s, QStringLiteral("material_name")), r4(QStringLiteral("d.q")),
                          ratio4(QStringLiteral("d.gc"), QStringLiteral("d.gq")), r2(QStringLiteral("d.c")), d));
}

// One row per goods: Σ quantity and Σ money (the stocktake's value, or the internal bills' cost).
void documentSummary(const Run &r, const QString &source)
{
    if (r.emptyPeriod)
        return;
    Sql s;
    QString a;
    if (source == QLatin1String("internal")) {
        const SignedBy sg(s, kInternalReturn, QStringLiteral("h.kclx"));
        a = QStringLiteral("SELECT l.material_id, SUM(%1) AS q, SUM(%2) AS m FROM store_bill h JOIN store_bill_list l ON "
                           "l.bill_id = h.bill_id WHERE %3 GROUP BY l.material_id")
                .arg(sg(QStringLiteral("l.amount")), sg(QStringLiteral("COALESCE(l.cb_money, 0)")),
                     billFilter(s, r, kInternal));
    } else {
        QString w = s.inPeriod(QStringLiteral("h.input_date"), r.begin, r.end);
        if (!r.allRooms)
            w += QStringLiteral(" AND h.room_id = ") + s.v(r.room);
        a = QStringLiteral("SELECT l.material_id, SUM(l.amount) AS q, SUM(l.fact_money) AS m FROM pd_bill h JOIN "
                           "pd_bill_list l ON l.bill_id = h.bill_id WHERE %1 GROUP BY l.material_id")
                .arg(w);
    }
    s.exec(r.db, QStringLiteral("INSERT INTO rep_ckkdhz (czybh, room_id, class_id, material_id, material_name, material_no, "
                                "amount, money) SELECT %1, %2, %3, a.material_id, %4, %5, %6, %7 FROM (%8) a LEFT JOIN "
                                "material_list ml ON ml.material_id = a.material_id ORDER BY a.material_id")
                     .arg(s.v(r.czybh), s.v(r.room), goodsColumn(s, QStringLiteral("class_id")),
                          goodsColumn(s, QStringLiteral("material_name")), goodsColumn(s, QStringLiteral("material_no")),
                          r4(QStringLiteral("a.q")), r2(QStringLiteral("a.m")), a));
}

void lingtuiliaohz(ProcCall &call) { documentSummary(startRun(call, "rep_ckkdhz"), QStringLiteral("internal")); }
void sppdhz(ProcCall &call) { documentSummary(startRun(call, "rep_ckkdhz"), QStringLiteral("stocktake")); }

// One row per stocktake and goods: the difference (gain +, loss −), its value and the unit value.
void sppdmx(ProcCall &call)
{
    const Run r = startRun(call, "rep_ckkdmx");
    if (r.emptyPeriod)
        return;
    Sql s;
    QString w = s.inPeriod(QStringLiteral("h.input_date"), r.begin, r.end);
    if (!r.allRooms)
        w += QStringLiteral(" AND h.room_id = ") + s.v(r.room);
    const QString g = QStringLiteral("SELECT l.bill_id, l.material_id, SUM(l.amount) AS q, SUM(l.fact_money) AS m, "
                                     "MIN(l.pcbh) AS pcbh FROM pd_bill h JOIN pd_bill_list l ON l.bill_id = h.bill_id "
                                     "WHERE %1 GROUP BY l.bill_id, l.material_id")
                          .arg(w);
    const QString d = QStringLiteral("SELECT h.bill_id, %1 AS t, h.room_id, h.handle_man, g.material_id, g.q, g.m, "
                                     "f.unit_price, f.unit FROM (%2) g JOIN pd_bill h ON h.bill_id = g.bill_id JOIN "
                                     "pd_bill_list f ON f.bill_id = g.bill_id AND f.material_id = g.material_id AND "
                                     "f.pcbh = g.pcbh")
                          .arg(s.moment(QStringLiteral("h.input_date")), g);
    s.exec(r.db, QStringLiteral("INSERT INTO rep_ckkdmx (%1) SELECT %2, %3, d.bill_id, %4, d.t, d.room_id, %5, "
                                "d.material_id, %6, d.handle_man, d.unit, %7, CASE WHEN d.q = 0 THEN d.unit_price ELSE "
                                "%8 END, %9 FROM (%10) d LEFT JOIN material_list ml ON ml.material_id = d.material_id "
                                "ORDER BY d.t, d.bill_id, d.material_id")
                     .arg(kDocColumns, s.v(r.czybh), s.v(QStringLiteral("5")), s.v(QStringLiteral("盘点单")),
                          roomName(QStringLiteral("d.room_id")), goodsColumn(s, QStringLiteral("material_name")),
                          r4(QStringLiteral("d.q")), ratio4(QStringLiteral("d.m"), QStringLiteral("d.q")), r2(QStringLiteral("d.m")))
                     .arg(d));
}

// Every stock row that holds stock, by room, goods and batch. The room names come by a join (room_id is the rooms'
// key): looked up row by row they cost more than the rest of the statement.
void ckhphw(ProcCall &call)
{
    const Run r = startRun(call, "rep_ckhphw_tmp");
    Sql s;
    s.exec(r.db, QStringLiteral("INSERT INTO rep_ckhphw_tmp (room_id, room_name, material_id, material_name, material_no, "
                                "material_unit, pcbh, current_num, czybh) SELECT k.room_id, sr.room_name, k.material_id, "
                                "%1, %2, %3, k.pcbh, k.current_num, %4 FROM material_list_room k LEFT JOIN material_list ml "
                                "ON ml.material_id = k.material_id LEFT JOIN storeroom sr ON sr.room_id = k.room_id WHERE "
                                "k.current_num > 0 ORDER BY k.room_id, k.material_id, k.pcbh")
                     .arg(goodsColumn(s, QStringLiteral("material_name")), goodsColumn(s, QStringLiteral("material_no")),
                          goodsColumn(s, QStringLiteral("material_unit")), s.v(r.czybh)));
}

// ---- Ledger reports ------------------------------------------------------------------------------------------------

// The ledger rows of one room, or of every room but the transfers inside one bill (which move nothing for the
// company): the row filter on store_move alias m.
QString ledgerRooms(Sql &s, const QString &room, bool allRooms)
{
    return allRooms ? QStringLiteral("m.kclx NOT IN (%1)").arg(s.in(movement::codesOf(movement::Direction::Transfer)))
                    : QStringLiteral("m.room_id = ") + s.v(room);
}

// dir of a ledger row of alias m: 1 in, -1 out, 0 neither.
const QString kDirection = QStringLiteral("CASE WHEN m.qty > 0 OR (m.qty = 0 AND m.cb_money > 0) THEN 1 WHEN m.qty < 0 OR "
                                          "(m.qty = 0 AND m.cb_money < 0) THEN -1 ELSE 0 END");

// The book date of alias m as an expression no index serves (NULL stays NULL): where a scan of the room's or of
// all rows is cheaper than fetching most of them through the book-date index, which SQLite would choose otherwise.
QString scannedBookDate(Sql &s) { return QStringLiteral("(m.book_date || %1)").arg(s.v(QStringLiteral(""))); }

// The book stock before the period start per goods, as rows of material_id, q (quantity), c (value) and n (0) to sum:
// the month-end balance before the start's month (store_month_end, room '' for every room) and the ledger rows of
// that month before the start. date: the book-date expression of alias m that finds the month's rows.
QString opening(Sql &s, const Run &r, const QString &date)
{
    const QString month = r.begin.left(7);
    const QString balance = QStringLiteral("SELECT e.material_id, e.qty AS q, e.cb_money AS c, 0 AS n FROM (SELECT "
                                           "material_id, qty, cb_money, ROW_NUMBER() OVER (PARTITION BY material_id ORDER "
                                           "BY month DESC) AS rn FROM store_month_end WHERE room_id = %1 AND month < %2) e "
                                           "WHERE e.rn = 1")
                                .arg(s.v(r.room), s.v(month));
    const QString early = QStringLiteral("SELECT m.material_id, m.qty AS q, m.cb_money AS c, 0 AS n FROM store_move m WHERE "
                                         "%1 AND %2 >= %3 AND %4")
                              .arg(ledgerRooms(s, r.room, r.allRooms), date, s.v(month + QStringLiteral("-01")),
                                   s.before(date, r.begin));
    return balance + QStringLiteral(" UNION ALL ") + early;
}

// The ledger rows up to the period end, as a row source y: material_id, kclx, qty, cb_money, with ph 0 before the
// period and 1 in it, and dir. Each row counts at its book date (a row without one at none).
QString ledger(Sql &s, const QString &room, bool allRooms, const QString &begin, const QString &end)
{
    return QStringLiteral("SELECT m.material_id, m.kclx, m.qty, m.cb_money, CASE WHEN %1 THEN 0 ELSE 1 END AS ph, %2 AS dir "
                          "FROM store_move m WHERE %3 AND %4")
        .arg(s.before(QStringLiteral("m.book_date"), begin), kDirection, ledgerRooms(s, room, allRooms),
             s.notAfter(scannedBookDate(s), end));
}

// Book stock per goods: opening, receipts, issues and closing, in quantity and (byValue) money. The opening comes
// from the month-end balances (see opening()), the receipts and issues from the period's ledger rows, summed per
// goods first (on PostgreSQL by parallel workers over a year's rows). SQLite's planner would fetch the period's rows
// through the book-date index, or every room's through the goods index for their order, a row at a time: it reads
// one room's rows by the room and every room's by a scan of the table.
void bookSummary(const Run &r, bool byValue)
{
    if (r.emptyPeriod)
        return;
    Sql s;
    const bool pg = db::engineOf(r.db) == db::Engine::PostgreSQL;
    const QString date = r.allRooms ? QStringLiteral("m.book_date") : scannedBookDate(s);
    const QString periodDate = pg ? QStringLiteral("m.book_date") : scannedBookDate(s);
    const QString ledgerTable = !pg && r.allRooms ? QStringLiteral("store_move m NOT INDEXED") : QStringLiteral("store_move m");
    // The period's receipts and issues per goods (kDirection). On PostgreSQL, whose sums are exact, a row adds to two
    // sums over all rows and to two over its receipts, and the issues are the receipts less the net movement: a
    // receipt's quantity is never negative, nor an issue's positive, and a row that neither receives nor issues
    // moves nothing. Each row costs the server fewer sums and comparisons than summing the four by its direction.
    // SQLite sums binary numbers, whose differences could round otherwise than the sums: it sums each by direction.
    const QString rows = QStringLiteral("%1 WHERE %2 AND %3")
                             .arg(ledgerTable, ledgerRooms(s, r.room, r.allRooms), s.inPeriod(periodDate, r.begin, r.end));
    const QString period =
        pg ? QStringLiteral("SELECT z.material_id, 0 AS sq, 0 AS sm, z.rq, z.rm, z.rq - z.tq AS cq, z.rm - z.tm AS cm FROM "
                            "(SELECT m.material_id, COALESCE(SUM(m.qty) FILTER (WHERE m.qty > 0), 0) AS rq, "
                            "COALESCE(SUM(m.cb_money) FILTER (WHERE %1 = 1), 0) AS rm, SUM(m.qty) AS tq, "
                            "SUM(m.cb_money) AS tm FROM %2 GROUP BY m.material_id) z")
                 .arg(kDirection, rows)
           : QStringLiteral("SELECT x.material_id, 0 AS sq, 0 AS sm, SUM(CASE WHEN x.dir = 1 THEN x.qty ELSE 0 END) AS "
                            "rq, SUM(CASE WHEN x.dir = 1 THEN x.cb_money ELSE 0 END) AS rm, SUM(CASE WHEN x.dir = -1 "
                            "THEN -x.qty ELSE 0 END) AS cq, SUM(CASE WHEN x.dir = -1 THEN -x.cb_money ELSE 0 END) AS cm "
                            "FROM (SELECT m.material_id, m.qty, m.cb_money, %1 AS dir FROM %2) x GROUP BY x.material_id")
                 .arg(kDirection, rows);
    const QString a = QStringLiteral("SELECT y.material_id, SUM(y.sq) AS sq, SUM(y.sm) AS sm, SUM(y.rq) AS rq, SUM(y.rm) AS "
                                     "rm, SUM(y.cq) AS cq, SUM(y.cm) AS cm FROM (SELECT o.material_id, o.q AS sq, o.c AS sm, "
                                     "0 AS rq, 0 AS rm, 0 AS cq, 0 AS cm FROM (%1) o UNION ALL %2) y GROUP BY y.material_id")
                          .arg(opening(s, r, date), period);
    const QString b = QStringLiteral("SELECT a.material_id, %1 AS sq, %2 AS sm, %3 AS rq, %4 AS rm, %5 AS cq, %6 AS cm "
                                     "FROM (%7) a")
                          .arg(r4(QStringLiteral("a.sq")), r2(QStringLiteral("a.sm")), r4(QStringLiteral("a.rq")),
                               r2(QStringLiteral("a.rm")), r4(QStringLiteral("a.cq")), r2(QStringLiteral("a.cm")), a);
    const QString goods = QStringLiteral("%1, b.material_id, %2, %3, %4")
                              .arg(goodsColumn(s, QStringLiteral("class_id")), goodsColumn(s, QStringLiteral("material_name")),
                                   goodsColumn(s, QStringLiteral("material_no")), goodsColumn(s, QStringLiteral("material_unit")));
    if (byValue) {
        s.insert(r.db, QStringLiteral("rep_zmkchz"),
                 QStringLiteral("czybh, class_id, material_id, material_name, material_no, material_unit, sq_amount, "
                                "sq_money, bqr_amount, bqr_money, bqc_amount, bqc_money, qm_amount, qm_money"),
                 QStringLiteral("SELECT %1, %2, b.sq, b.sm, b.rq, b.rm, b.cq, b.cm, %3, %4 FROM (%5) b LEFT JOIN "
                                "material_list ml ON ml.material_id = b.material_id WHERE b.sq <> 0 OR b.sm <> 0 OR b.rq <> 0 "
                                "OR b.rm <> 0 OR b.cq <> 0 OR b.cm <> 0 ORDER BY b.material_id")
                     .arg(s.v(r.czybh), goods, r4(QStringLiteral("b.sq + b.rq - b.cq")),
                          r2(QStringLiteral("b.sm + b.rm - b.cm")), b));
    } else {
        s.insert(r.db, QStringLiteral("rep_zmkcslhz"),
                 QStringLiteral("czybh, room_id, class_id, material_id, material_name, material_no, material_unit, "
                                "sq_amount, bqr_amount, bqc_amount, qm_amount, qm_hsamount"),
                 QStringLiteral("SELECT %1, %2, %3, b.sq, b.rq, b.cq, %4, %4 FROM (%5) b LEFT JOIN material_list ml ON "
                                "ml.material_id = b.material_id WHERE b.sq <> 0 OR b.rq <> 0 OR b.cq <> 0 ORDER BY "
                                "b.material_id")
                     .arg(s.v(r.czybh), s.v(r.room), goods, r4(QStringLiteral("b.sq + b.rq - b.cq")), b));
    }
}

void zmkchz(ProcCall &call) { bookSummary(startRun(call, "rep_zmkchz"), true); }
void zmkcslhz(ProcCall &call) { bookSummary(startRun(call, "rep_zmkcslhz"), false); }

// Book stock per goods, movement by movement: an opening row, then one row per line and direction in the period
// (in bill order), each with the running balance. byValue: amounts, unit costs and money; otherwise quantities only
// (value rows left out) with the room of each movement. The opening is the month-end balance before the period's
// month (store_month_end, room '' for every room) and the rows of that month before the period start.
void bookDetail(const Run &r, bool byValue)
{
    if (r.emptyPeriod)
        return;
    Sql s;
    // One room's rows are found by the room, every room's by the book date.
    const QString date = r.allRooms ? QStringLiteral("m.book_date") : scannedBookDate(s);
    // The period's ledger rows, each with its bill moment t.
    const QString with =
        QStringLiteral("WITH p AS MATERIALIZED (SELECT m.id, m.src, m.bill_id, m.material_id, m.line_pcbh, m.room_id, "
                       "m.qty, m.cb_money, m.kclx, %1 AS t, %2 AS dir FROM store_move m WHERE %3 AND %4) ")
            .arg(s.moment(QStringLiteral("m.book_date")), kDirection, ledgerRooms(s, r.room, r.allRooms),
                 s.inPeriod(date, r.begin, r.end));
    const QString counted = QStringLiteral("SELECT p.material_id, 0 AS q, 0 AS c, CASE WHEN p.dir <> 0 %1 THEN 1 ELSE 0 END "
                                           "AS n FROM p")
                                .arg(byValue ? QString() : QStringLiteral("AND p.qty <> 0"));
    // Opening figures of the goods that have movements in the period or a balance before it.
    const QString open = QStringLiteral("SELECT o.material_id, SUM(o.q) AS q, SUM(o.c) AS c, SUM(o.n) AS n FROM (%1 UNION "
                                        "ALL %2) o GROUP BY o.material_id")
                             .arg(opening(s, r, date), counted);
    const QString openRows =
        QStringLiteral("SELECT o.material_id, 0 AS ord, %1 AS t, %2 AS bill_id, 0 AS mid, %3 AS src, %4 AS kclx, %5 AS "
                       "room_id, 0 AS dir, o.q, o.c FROM (%6) o WHERE ROUND(o.q, 4) <> 0 OR o.n > 0%7")
            .arg(s.v(r.begin), s.v(QStringLiteral("")), s.v(QStringLiteral("")), s.v(QStringLiteral("")), s.v(r.room),
                 open, byValue ? QStringLiteral(" OR ROUND(o.c, 4) <> 0") : QString());
    // The amounts report shows no room: its rows merge the rooms of a line.
    const QString moves =
        QStringLiteral("SELECT y.material_id, 1 AS ord, y.t, y.bill_id, MIN(y.id) AS mid, y.src, MAX(y.kclx) AS kclx, %1 "
                       "AS room_id, y.dir, SUM(y.qty) AS q, SUM(y.cb_money) AS c FROM p y WHERE y.dir <> 0%2 GROUP BY "
                       "y.material_id, y.src, y.bill_id, y.line_pcbh, y.dir, y.t%3")
            .arg(byValue ? s.v(QStringLiteral("")) : QStringLiteral("y.room_id"),
                 byValue ? QString() : QStringLiteral(" AND y.qty <> 0"), byValue ? QString() : QStringLiteral(", y.room_id"));
    const QString all = QStringLiteral("SELECT u.*, SUM(u.q) OVER (PARTITION BY u.material_id ORDER BY u.ord, u.t, "
                                       "u.bill_id, u.mid ROWS UNBOUNDED PRECEDING) AS bq, SUM(u.c) OVER (PARTITION BY "
                                       "u.material_id ORDER BY u.ord, u.t, u.bill_id, u.mid ROWS UNBOUNDED PRECEDING) AS "
                                       "bc FROM (%1 UNION ALL %2) u")
                            .arg(openRows, moves);
    // The store bill's flag, read once per report row (a row merges the ledger rows of one bill).
    const QString flag = QStringLiteral("(CASE w.src WHEN %1 THEN sb.flag WHEN %2 THEN %3 WHEN %4 THEN %5 ELSE %6 END)")
                             .arg(s.v(QStringLiteral("S")), s.v(QStringLiteral("P")), s.v(QStringLiteral("5")),
                                  s.v(QStringLiteral("T")), s.v(QStringLiteral("D")), s.v(QStringLiteral("")));
    const QString type = QStringLiteral("(CASE WHEN w.ord = 0 THEN %1 ELSE %2 END)")
                             .arg(s.v(QStringLiteral("上期结存")), s.kindName(QStringLiteral("w.kclx")));
    const QString rq = QStringLiteral("(CASE WHEN w.dir = 1 THEN w.q ELSE 0 END)");
    const QString rc = QStringLiteral("(CASE WHEN w.dir = 1 THEN w.c ELSE 0 END)");
    const QString cq = QStringLiteral("(CASE WHEN w.dir = -1 THEN -w.q ELSE 0 END)");
    const QString cc = QStringLiteral("(CASE WHEN w.dir = -1 THEN -w.c ELSE 0 END)");
    const QString bills =
        QStringLiteral("LEFT JOIN store_bill sb ON w.src = %1 AND sb.bill_id = w.bill_id").arg(s.v(QStringLiteral("S")));
    QString sql;
    if (byValue) {
        sql = QStringLiteral("INSERT INTO rep_zmkcmxb (czybh, flag, bill_id, bill_type, input_date, material_id, material_name, "
                             "material_unit, bqr_amount, bqr_cbj, bqr_money, bqc_amount, bqc_cbj, bqc_money, qm_amount, "
                             "qm_cbj, qm_money) SELECT %1, %2, w.bill_id, %3, w.t, w.material_id, %4, %5, %6, %7, %8, %9, "
                             "%10, %11, %12, %13, %14 FROM (%15) w LEFT JOIN material_list ml ON ml.material_id = "
                             "w.material_id %16 ORDER BY w.material_id, w.ord, w.t, w.bill_id, w.mid")
                  .arg(s.v(r.czybh), flag, type, goodsColumn(s, QStringLiteral("material_name")),
                       goodsColumn(s, QStringLiteral("material_unit")), r4(rq), ratio4(rc, rq), r2(rc), r4(cq))
                  .arg(ratio4(cc, cq), r2(cc), r4(QStringLiteral("w.bq")), ratio4(QStringLiteral("w.bc"), QStringLiteral("w.bq")),
                       r2(QStringLiteral("w.bc")), all)
                  .arg(bills);
    } else {
        sql = QStringLiteral("INSERT INTO rep_zmkcslmxb (czybh, flag, bill_id, bill_type, input_date, room_id, material_id, "
                             "material_name, material_unit, bqr_amount, bqc_amount, qm_amount) SELECT %1, %2, w.bill_id, "
                             "%3, w.t, w.room_id, w.material_id, %4, %5, %6, %7, %8 FROM (%9) w LEFT JOIN material_list ml "
                             "ON ml.material_id = w.material_id %10 ORDER BY w.material_id, w.ord, w.t, w.bill_id, w.mid")
                  .arg(s.v(r.czybh), flag, type, goodsColumn(s, QStringLiteral("material_name")),
                       goodsColumn(s, QStringLiteral("material_unit")), r4(rq), r4(cq), r4(QStringLiteral("w.bq")), all, bills);
    }
    s.exec(r.db, with + sql);
}

void zmkcmxb(ProcCall &call) { bookDetail(startRun(call, "rep_zmkcmxb"), true); }
void zmkcslmxb(ProcCall &call) { bookDetail(startRun(call, "rep_zmkcslmxb"), false); }

// ---- Period work tables --------------------------------------------------------------------------------------------

void yj_reporttmp(ProcCall &call)
{
    const QSqlDatabase c = call.db();
    const QString room = call.text(QStringLiteral("@kfbm"));
    const QString when = call.text(QStringLiteral("@tjshijian"));
    const QString flag = call.text(QStringLiteral("@reportflag"));
    QString table, column, pattern;
    if (flag == QLatin1String("2")) {
        table = QStringLiteral("rbbtmp"), column = QStringLiteral("nyr"), pattern = QStringLiteral("yyyy-MM-dd");
    } else if (flag == QLatin1String("1")) {
        table = QStringLiteral("ybbtmp"), column = QStringLiteral("ny"), pattern = QStringLiteral("yyyy-MM");
    } else {
        table = QStringLiteral("nbbtmp"), column = QStringLiteral("nd"), pattern = QStringLiteral("yyyy");
    }
    const QDate first = QDate::fromString(when, pattern);
    if (!first.isValid() || when.size() != pattern.size())
        db::procError(QStringLiteral("E20"), QStringLiteral("日期“%1”无效").arg(when));
    const QDate last = flag == QLatin1String("2") ? first
                       : flag == QLatin1String("1") ? first.addMonths(1).addDays(-1)
                                                    : first.addYears(1).addDays(-1);
    lines::checkRoom(c, room);
    reportStatements(c);
    const QString begin = first.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    const QString end = last.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59");

    // Runs for one room and period take turns.
    if (call.engine() == db::Engine::PostgreSQL)
        db::exec(c, QStringLiteral("LOCK TABLE ") + table + QStringLiteral(" IN SHARE ROW EXCLUSIVE MODE"));
    db::exec(c, QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE room_id = ? AND ") + column + QStringLiteral(" = ?"),
             {room, when});

    Sql s;
    // Each movement column: factor × qty of the rows whose type and sign it counts (movement_types.h).
    QStringList columns;
    QStringList figures{QStringLiteral("nckc")};
    for (const movement::YearColumnInfo &yc : movement::yearColumns()) {
        QStringList signs;
        for (int sign : {1, -1}) {
            const QStringList kinds = movement::yearColumnCodes(yc.column, sign);
            if (!kinds.isEmpty())
                signs << QStringLiteral("(y.qty %1 0 AND y.kclx IN (%2))").arg(sign > 0 ? ">" : "<", s.in(kinds));
        }
        const QString name = QString::fromLatin1(yc.name);
        columns << QStringLiteral("SUM(CASE WHEN y.ph = 1 AND (%1) THEN %2y.qty ELSE 0 END) AS %3")
                       .arg(signs.join(QStringLiteral(" OR ")), yc.factor < 0 ? QStringLiteral("-") : QString(), name);
        figures << name;
    }
    figures << QStringLiteral("nmkc");
    const QString a = QStringLiteral("SELECT y.material_id, SUM(CASE WHEN y.ph = 0 THEN y.qty ELSE 0 END) AS nckc, %1, "
                                     "SUM(y.qty) AS nmkc FROM (%2) y GROUP BY y.material_id")
                          .arg(columns.join(QStringLiteral(", ")), ledger(s, room, false, begin, end));
    QStringList rounded, nonZero;
    for (const QString &f : figures) {
        rounded << r4(QStringLiteral("a.") + f) + QStringLiteral(" AS ") + f;
        nonZero << QStringLiteral("b.") + f + QStringLiteral(" <> 0");
    }
    s.exec(c, QStringLiteral("INSERT INTO %1 (room_id, class_id, material_id, material_name, %2, %3) SELECT %4, "
                             "ml.class_id, b.material_id, ml.material_name, %5, b.%6 FROM (SELECT a.material_id, %7 FROM "
                             "(%8) a) b LEFT JOIN material_list ml ON ml.material_id = b.material_id WHERE %9 ORDER BY "
                             "b.material_id")
                  .arg(table, column, figures.join(QStringLiteral(", ")), s.v(room), s.v(when),
                       figures.join(QStringLiteral(", b.")), rounded.join(QStringLiteral(", ")), a,
                       nonZero.join(QStringLiteral(" OR "))));
    call.setOut(QStringLiteral("@retvalue"), 0);
}

} // namespace

void registerReportProcs()
{
    registerSalesReportProcs();
    const auto std = standardParams(RoomParam::Standard);
    const auto none = standardParams(RoomParam::None);
    db::registerProc(QStringLiteral("jxc_rep_lingtuiliaomx"), std, lingtuiliaomx);
    db::registerProc(QStringLiteral("jxc_rep_lingtuiliaohz"), std, lingtuiliaohz);
    db::registerProc(QStringLiteral("jxc_rep_sppdmx"), std, sppdmx);
    db::registerProc(QStringLiteral("jxc_rep_sppdhz"), std, sppdhz);
    db::registerProc(QStringLiteral("jxc_rep_ckhphw"),
                     {db::ParamDecl{QStringLiteral("@czybh"), db::ParamKind::Text, db::ParamDir::In, 50, false, false, 30},
                      db::ParamDecl{QStringLiteral("@current_num"), db::ParamKind::Integer, db::ParamDir::Out, 50}},
                     ckhphw);
    db::registerProc(QStringLiteral("jxc_rep_zmkchz"), none, zmkchz);
    db::registerProc(QStringLiteral("jxc_rep_zmkcmxb"), none, zmkcmxb);
    db::registerProc(QStringLiteral("jxc_rep_zmkcslhz"), std, zmkcslhz);
    db::registerProc(QStringLiteral("jxc_rep_zmkcslmxb"), std, zmkcslmxb);
    db::registerProc(QStringLiteral("yj_reporttmp"),
                     {db::ParamDecl{QStringLiteral("@kfbm"), db::ParamKind::Text, db::ParamDir::In, 50},
                      db::ParamDecl{QStringLiteral("@tjshijian"), db::ParamKind::Text, db::ParamDir::In, 50},
                      db::ParamDecl{QStringLiteral("@reportflag"), db::ParamKind::Text, db::ParamDir::In, 20, false,
                                    false, 0, {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}},
                      db::ParamDecl{QStringLiteral("@retvalue"), db::ParamKind::Integer, db::ParamDir::Out, 50}},
                     yj_reporttmp);
}

} // namespace procedures
