// Purchase and sales reports: details per goods line (one row per bill and goods), per bill, and summaries per goods,
// supplier, customer, salesperson and year. Sums, signs, costs and margins are computed by the database in the one
// statement that reads the bills and writes the rows.
#include "database/procedures/movement_types.h"
#include "database/procedures/report_common.h"
#include "database/procedures/report_procs.h"
#include "platform/db/decimal.h"

#include <QDate>

namespace procedures {

namespace {

using namespace reports;
using db::ProcCall;

// Movement types of the purchase and sales reports; the second list of each counts negative.
struct Kinds {
    // The movement types a report reads; the bill filter selects bills whose kclx is in this list.
    QStringList all;
    // The types whose quantities, money and cost SignedBy negates, so they count against the rest
    // of the list.
    QStringList negative;
};
// Both sets are read once, when these constants are initialised, from the movement type tables.
const Kinds kPurchase{movement::reportCodes(movement::Report::Purchase),
                      movement::reportNegativeCodes(movement::Report::Purchase)};
const Kinds kSales{movement::reportCodes(movement::Report::Sales), movement::reportNegativeCodes(movement::Report::Sales)};
// Sales and their returns, for the salesperson figures.
QStringList salesOut()
{
    // All sales types except every one listed as negative (removeAll also drops repeats). The
    // salesperson summary sums these as sales and the negative ones as returns.
    QStringList out = kSales.all;
    for (const QString &k : kSales.negative)
        out.removeAll(k);
    return out;
}

// The negative codes are bound into s, so the expression it returns only works in a statement run
// through that same builder.
SignedBy sign(Sql &s, const Kinds &k, const QString &kclx) { return SignedBy(s, k.negative, kclx); }

// The customer of a sales bill: the first of provide_id and roomout_id that names a customer, else provide_id.
// Needs the joins of customerJoins on header alias h.
QString customerJoins(Sql &s)
{
    // Binds the flag value twice because each placeholder is used once. c1 finds a flag-2 provider
    // row for provide_id and c2 one for roomout_id. Whatever is aliased h must have both columns:
    // a store bill, or the per-pair sums in customerSummary.
    return QStringLiteral(" LEFT JOIN provider c1 ON c1.provider_id = h.provide_id AND c1.flag = %1"
                          " LEFT JOIN provider c2 ON c2.provider_id = h.roomout_id AND c2.flag = %2")
        .arg(s.v(QStringLiteral("2")), s.v(QStringLiteral("2")));
}
QString customer(Sql &s)
{
    // Example: provide_id P1 has no flag-2 row and roomout_id C7 has one, so the customer is C7.
    // If neither has one, the customer is provide_id, or '' when that is NULL.
    return QStringLiteral("COALESCE(CASE WHEN c1.provider_id IS NOT NULL THEN h.provide_id WHEN c2.provider_id IS NOT "
                          "NULL THEN h.roomout_id ELSE h.provide_id END, %1)")
        .arg(s.v(QStringLiteral("")));
}

// Name of a partner code: the partner's name, else the room's (internal bills name rooms), else ''.
QString partnerName(Sql &s, const QString &code)
{
    // code is pasted in twice as text, so it must be a column expression of the statement, not a
    // value. The provider name wins over a room with the same code.
    return QStringLiteral("COALESCE((SELECT provider_name FROM provider WHERE provider_id = %1), (SELECT room_name FROM "
                          "storeroom WHERE room_id = %1), %2)")
        .arg(code, s.v(QStringLiteral("")));
}

// Name of a salesperson code: staff first, then users (the till stores the cashier's id), else the code.
QString salespersonName(const QString &code)
{
    // Binds nothing; code is pasted in three times. MIN picks one name when several users share an
    // id. If nothing matches, the row shows the code itself.
    return QStringLiteral("COALESCE((SELECT xm FROM gz_zgjbxxb WHERE zgh = %1), (SELECT MIN(user_name) FROM sys_user "
                          "WHERE user_id = %1), %1)")
        .arg(code);
}

// 28 columns, in the order the SELECT of goodsLineDetail writes them. Its four cost values and two
// salesperson values fill slots inside this list, so both lists must change together.
const QString kDetailColumns = QStringLiteral(
    "czybh, flag, bill_id, bill_type, input_date, room_id, room_name, provide_id, provide_name, ywy_id, ywy_name, "
    "material_id, material_name, material_no, class_id, unit, amount, unit_price, yuanshi_price, discount, shuilv, "
    "fact_money, shuie, jiashuihe, cb_price, xs_cbmoney, xs_mlmoney, xs_mlv");

// Detail rows, one per goods line (the lines of one bill and goods taken together), ordered by bill moment, bill and
// goods. Sales rows carry the salesperson, the cost and the margin.
void goodsLineDetail(const Run &r, const QString &table, const Kinds &k, bool sales)
{
    // startRun has already cleared the operator's rows, so an empty period leaves the table empty.
    if (r.emptyPeriod)
        return;
    // One builder per statement. Every fragment below binds its values into s, and s.exec sends
    // all of them with the text.
    Sql s;
    // Merges the lines of one bill and goods. Example: goods G on bill B with lines pcbh A (qty 3)
    // and pcbh B (qty 2) gives one row of qty 5. The unit price and unit come from the line with
    // pcbh A, the MIN.
    const QString gl =
        QStringLiteral("SELECT l.bill_id, l.material_id, SUM(l.amount) AS amount, SUM(l.fact_money) AS fact_money, "
                       "SUM(COALESCE(l.cb_money, 0)) AS cb_money, MIN(l.pcbh) AS pcbh FROM store_bill h JOIN "
                       "store_bill_list l ON l.bill_id = h.bill_id WHERE %1 GROUP BY l.bill_id, l.material_id")
            .arg(billFilter(s, r, k.all));
    // Applied after grouping. All lines of one bill share its kclx, so signing the sums gives the
    // same result as signing each line.
    const SignedBy sg = sign(s, k, QStringLiteral("h.kclx"));
    const QString partner = sales ? customer(s) : QStringLiteral("COALESCE(h.provide_id, %1)").arg(s.v(QStringLiteral("")));
    // t is the bill moment, a date alone padded to midnight. q, m and c are signed. gq and gc stay
    // unsigned, so the cost price they give stays positive on returns.
    const QString d =
        QStringLiteral("SELECT h.flag, h.bill_id, h.kclx, %1 AS t, h.room_id, %2 AS partner, trim(h.handle_man) AS ywy, "
                       "g.material_id, %3 AS q, %4 AS m, %5 AS c, "
                       "g.amount AS gq, g.cb_money AS gc, f.unit_price, f.unit "
                       "FROM (%6) g JOIN store_bill h ON h.bill_id = g.bill_id "
                       "JOIN store_bill_list f ON f.bill_id = g.bill_id AND f.material_id = g.material_id AND f.pcbh = g.pcbh%7")
            .arg(s.moment(QStringLiteral("h.input_date")), partner, sg(QStringLiteral("g.amount")),
                 sg(QStringLiteral("g.fact_money")), sg(QStringLiteral("g.cb_money")), gl,
                 sales ? customerJoins(s) : QString());
    // The rounded money fills both fact_money and jiashuihe (%12 appears twice); tax rate and tax
    // are written as 0.
    const QString m = r2(QStringLiteral("d.m"));
    QString costCols;
    if (sales) {
        // Example: a return of 2 at a stored cost of 20 for 30. cb_price is 20/2 = 10, cost -20,
        // money -30, margin -10 and rate -10×100/-30 = 33.33. The margin and rate use the
        // unrounded values.
        costCols = QStringLiteral("%1, %2, %3, %4")
                       .arg(ratio4(QStringLiteral("d.gc"), QStringLiteral("d.gq")), r2(QStringLiteral("d.c")),
                            r2(QStringLiteral("d.m - d.c")), rate(QStringLiteral("d.m - d.c"), QStringLiteral("d.m")));
    } else {
        // Purchase rows have no cost price, cost, margin or rate.
        costCols = QStringLiteral("NULL, NULL, NULL, NULL");
    }
    // Two values, because they fill ywy_id and ywy_name.
    const QString ywy = sales ? QStringLiteral("d.ywy, %1").arg(salespersonName(QStringLiteral("d.ywy"))) : QStringLiteral("NULL, NULL");
    // Runs as one INSERT … SELECT on every engine, not through Sql::insert. The ORDER BY gives ids
    // that ascend in display order. The second arg() call fills the lowest marks left, %12
    // (twice), %13 and %14.
    const QString sql =
        QStringLiteral("INSERT INTO %1 (%2) SELECT %3, d.flag, d.bill_id, %4, d.t, d.room_id, %5, d.partner, %6, %7, "
                       "d.material_id, %8, %9, %10, d.unit, %11, d.unit_price, d.unit_price, 100, 0, %12, 0, %12, %13 "
                       "FROM (%14) d LEFT JOIN material_list ml ON ml.material_id = d.material_id "
                       "ORDER BY d.t, d.bill_id, d.material_id")
            .arg(table, kDetailColumns, s.v(r.czybh), s.kindName(QStringLiteral("d.kclx")), roomName(QStringLiteral("d.room_id")),
                 partnerName(s, QStringLiteral("d.partner")), ywy, goodsColumn(s, QStringLiteral("material_name")),
                 goodsColumn(s, QStringLiteral("material_no")), goodsColumn(s, QStringLiteral("class_id")), r4(QStringLiteral("d.q")))
            .arg(m, costCols, d);
    s.exec(r.db, sql);
}

// One row per goods of the set: signed quantity, money and (sales) cost, margin and rate.
void goodsSummary(const Run &r, const QString &table, const Kinds &k, bool sales)
{
    // Same empty-period rule as the detail.
    if (r.emptyPeriod)
        return;
    Sql s;
    const SignedBy sg = sign(s, k, QStringLiteral("h.kclx"));
    // Here the sign is applied to each line before summing per goods, because one goods spans
    // bills of different types.
    const QString a = QStringLiteral("SELECT l.material_id, SUM(%1) AS q, SUM(%2) AS m, SUM(%3) AS c FROM store_bill h "
                                     "JOIN store_bill_list l ON l.bill_id = h.bill_id WHERE %4 GROUP BY l.material_id")
                          .arg(sg(QStringLiteral("l.amount")), sg(QStringLiteral("l.fact_money")),
                               sg(QStringLiteral("COALESCE(l.cb_money, 0)")), billFilter(s, r, k.all));
    // The room column takes the run's room, which is '' when the run covers every room.
    const QString goods = QStringLiteral("%1, %2, a.material_id, %3, %4, %5")
                              .arg(s.v(r.room), goodsColumn(s, QStringLiteral("class_id")),
                                   goodsColumn(s, QStringLiteral("material_name")), goodsColumn(s, QStringLiteral("material_no")),
                                   goodsColumn(s, QStringLiteral("material_unit")));
    QString columns, select;
    // Sales add cost, margin and rate: 12 columns against 9 for purchases. Sql::insert counts them
    // by splitting the column list on commas.
    if (sales) {
        columns = QStringLiteral("czybh, room_id, class_id, material_id, material_name, material_no, material_unit, "
                                 "xs_amount, xs_money, xs_cbmoney, xs_mlmoney, xs_mlv");
        select = QStringLiteral("SELECT %1, %2, %3, %4, %5, %6, %7 FROM (%8) a LEFT JOIN material_list ml ON "
                                "ml.material_id = a.material_id ORDER BY a.material_id")
                     .arg(s.v(r.czybh), goods, r4(QStringLiteral("a.q")), r2(QStringLiteral("a.m")),
                          r2(QStringLiteral("a.c")), r2(QStringLiteral("a.m - a.c")),
                          rate(QStringLiteral("a.m - a.c"), QStringLiteral("a.m")), a);
    } else {
        columns = QStringLiteral("czybh, room_id, class_id, material_id, material_name, material_no, material_unit, "
                                 "jh_amount, jh_money");
        select = QStringLiteral("SELECT %1, %2, %3, %4 FROM (%5) a LEFT JOIN material_list ml ON ml.material_id = "
                                "a.material_id ORDER BY a.material_id")
                     .arg(s.v(r.czybh), goods, r4(QStringLiteral("a.q")), r2(QStringLiteral("a.m")), a);
    }
    // On PostgreSQL the rows go in batches of up to 500, in the order of the ORDER BY material_id.
    s.insert(r.db, table, columns, select);
}

// The table passed to startRun must match the one written to, or old rows would stay beside the
// new ones.
void spcgmx(ProcCall &call) { goodsLineDetail(startRun(call, "rep_spcgmx"), "rep_spcgmx", kPurchase, false); }
void ghsghmx(ProcCall &call) { goodsLineDetail(startRun(call, "rep_ghsghmx"), "rep_ghsghmx", kPurchase, false); }
void spcghz(ProcCall &call) { goodsSummary(startRun(call, "rep_spcghz"), "rep_spcghz", kPurchase, false); }
void spxsmx(ProcCall &call) { goodsLineDetail(startRun(call, "rep_spxsmx"), "rep_spxsmx", kSales, true); }
void khxsmx(ProcCall &call) { goodsLineDetail(startRun(call, "rep_khxsmx"), "rep_khxsmx", kSales, true); }
// Writes the same table as spxsmx, so either run replaces the operator's rows of the other.
void xsmlmxb(ProcCall &call) { goodsLineDetail(startRun(call, "rep_spxsmx"), "rep_spxsmx", kSales, true); }
void spxshz(ProcCall &call) { goodsSummary(startRun(call, "rep_spxshz"), "rep_spxshz", kSales, true); }
// Shares rep_spxshz with spxshz in the same way.
void xsmlhzAnsp(ProcCall &call) { goodsSummary(startRun(call, "rep_spxshz"), "rep_spxshz", kSales, true); }

// Supplier summary over all rooms.
void ghsghhz(ProcCall &call)
{
    // Registered without @kfbm, so allRooms keeps its default of true and the bill filter adds no
    // room condition.
    const Run r = startRun(call, "rep_ghsghhz");
    if (r.emptyPeriod)
        return;
    Sql s;
    // Bills with no provide_id are summed under the code ''.
    const QString a = QStringLiteral("SELECT x.partner, SUM(x.m) AS m FROM (SELECT COALESCE(h.provide_id, %1) AS partner, "
                                     "%2 AS m FROM store_bill h JOIN store_bill_list l ON l.bill_id = "
                                     "h.bill_id WHERE %3) x GROUP BY x.partner")
                          .arg(s.v(QStringLiteral("")), sign(s, kPurchase, QStringLiteral("h.kclx"))(QStringLiteral("l.fact_money")),
                               billFilter(s, r, kPurchase.all));
    // Tax is written as 0 and jiashuihe equals the money; partnerName gives each code its provider
    // or room name.
    s.insert(r.db, QStringLiteral("rep_ghsghhz"),
             QStringLiteral("czybh, provide_id, provide_name, jh_money, jh_shui, jiashuihe"),
             QStringLiteral("SELECT %1, a.partner, %2, %3, 0, %3 FROM (%4) a ORDER BY a.partner")
                 .arg(s.v(r.czybh), partnerName(s, QStringLiteral("a.partner")), r2(QStringLiteral("a.m")), a));
}

// Purchase money per calendar month, one row per year from the start's year to the end's.
void cgnbb(ProcCall &call)
{
    const Run r = startRun(call, "rep_cgnbb");
    if (r.emptyPeriod)
        return;
    Sql s;
    // The first 7 characters are the year and month, and both stored date forms give the same key.
    const QString a = QStringLiteral("SELECT x.ym, SUM(x.m) AS m FROM (SELECT substr(h.input_date, 1, 7) AS ym, %1 AS m "
                                     "FROM store_bill h JOIN store_bill_list l ON l.bill_id = h.bill_id WHERE %2) x "
                                     "GROUP BY x.ym")
                          .arg(sign(s, kPurchase, QStringLiteral("h.kclx"))(QStringLiteral("l.fact_money")),
                               billFilter(s, r, kPurchase.all));
    // Reads the months back into the client, because each row spreads twelve months across
    // columns.
    db::Query q = s.query(r.db, QStringLiteral("SELECT a.ym, %1 FROM (%2) a").arg(r2(QStringLiteral("a.m")), a));
    // Keyed by year and month as text, e.g. "2024-03"; the lookup below builds the same form with
    // a zero-padded month.
    QHash<QString, db::Decimal> month;
    while (q.next())
        month[q.value(0).toString()] = db::Decimal::fromVariant(q.value(1)).r2();
    QStringList cols{QStringLiteral("czybh"), QStringLiteral("nd")};
    for (int m = 1; m <= 12; ++m)
        cols << QStringLiteral("y%1_money").arg(m);
    cols << QStringLiteral("heji_money");
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i)
        marks << QStringLiteral("?");
    const QString ins = QStringLiteral("INSERT INTO rep_cgnbb (%1) VALUES (%2)").arg(cols.join(", "), marks.join(", "));
    // One row per calendar year from the start's year to the end's. A period from November to the
    // next February gives two rows, and months outside the period hold nothing because no bills
    // were selected there.
    for (int y = r.begin.left(4).toInt(); y <= r.end.left(4).toInt(); ++y) {
        // A new statement for each year; the values are bound in the order of cols: operator,
        // year, twelve months, total.
        db::Query i(r.db, ins);
        i.add(r.czybh).add(QString::number(y));
        db::Decimal total;
        for (int m = 1; m <= 12; ++m) {
            // A month with no bills gets a default-constructed Decimal.
            const db::Decimal v = month.value(QStringLiteral("%1-%2").arg(y).arg(m, 2, 10, QLatin1Char('0')));
            total += v;
            i.add(v.toVariant());
        }
        // The total is the sum of the twelve already-rounded months, so it matches the row's own
        // figures.
        i.add(total.toVariant());
        i.exec();
    }
}

// Sales per customer; room column '' unless the run was for one room.
void customerSummary(const Run &r, const QString &table)
{
    // Same empty-period rule as the other reports.
    if (r.emptyPeriod)
        return;
    Sql s;
    const SignedBy sg = sign(s, kSales, QStringLiteral("h.kclx"));
    // Summed per partner pair of the bills first, so the customer is worked out once per pair, not once per line.
    const QString pairs = QStringLiteral("SELECT h.provide_id, h.roomout_id, SUM(%1) AS m, SUM(%2) AS c FROM store_bill h "
                                         "JOIN store_bill_list l ON l.bill_id = h.bill_id WHERE %3 GROUP BY "
                                         "h.provide_id, h.roomout_id")
                              .arg(sg(QStringLiteral("l.fact_money")), sg(QStringLiteral("COALESCE(l.cb_money, 0)")),
                                   billFilter(s, r, kSales.all));
    // Two partner pairs can resolve to the same customer, so the second GROUP BY adds them
    // together. The pairs subquery is aliased h so that customerJoins and customer() find
    // provide_id and roomout_id under h.
    const QString a = QStringLiteral("SELECT x.partner, SUM(x.m) AS m, SUM(x.c) AS c FROM (SELECT %1 AS partner, h.m, "
                                     "h.c FROM (%2) h%3) x GROUP BY x.partner")
                          .arg(customer(s), pairs, customerJoins(s));
    // Margin and rate come from the unrounded sums of each customer.
    s.insert(r.db, table,
             QStringLiteral("czybh, room_id, provide_id, provide_name, xs_money, xs_cbmoney, xs_mlmoney, xs_mlv"),
             QStringLiteral("SELECT %1, %2, a.partner, %3, %4, %5, %6, %7 FROM (%8) a ORDER BY a.partner")
                 .arg(s.v(r.czybh), s.v(r.room), partnerName(s, QStringLiteral("a.partner")), r2(QStringLiteral("a.m")),
                      r2(QStringLiteral("a.c")), r2(QStringLiteral("a.m - a.c")),
                      rate(QStringLiteral("a.m - a.c"), QStringLiteral("a.m")), a));
}

// Registered with the standard parameters, so a room can be chosen.
void khxshz(ProcCall &call) { customerSummary(startRun(call, "rep_khxshz"), "rep_khxshz"); }
// Registered without @kfbm, so it always covers every room and the room column stays ''.
void xsmlhzAnkh(ProcCall &call) { customerSummary(startRun(call, "rep_khxshz"), "rep_khxshz"); }

// Sales and returns per salesperson. netAsSales: xs_money is the net income (the gross-profit grid shows it as
// sales income beside cost and margin).
enum class PersonTable { Summary, SummaryNet, Performance };
// Example: sales of 100 at cost 60 and a return of 30 at cost 18 give xs 100, th 30 and c 42. That
// makes net 70, margin 28 and rate 40.
void salespersonSummary(const Run &r, const QString &table, PersonTable kind)
{
    if (r.emptyPeriod)
        return;
    Sql s;
    // Sales and returns are summed unsigned into separate columns, while cost is signed. Blank and
    // NULL handlers both fall under ''.
    const QString a = QStringLiteral("SELECT x.ywy, SUM(x.xs) AS xs, SUM(x.th) AS th, SUM(x.c) AS c FROM (SELECT "
                                     "COALESCE(trim(h.handle_man), %1) AS ywy, CASE WHEN h.kclx IN (%2) THEN "
                                     "l.fact_money ELSE 0 END AS xs, CASE WHEN h.kclx IN (%3) THEN l.fact_money "
                                     "ELSE 0 END AS th, %4 AS c FROM store_bill h JOIN store_bill_list l ON l.bill_id = "
                                     "h.bill_id WHERE %5) x GROUP BY x.ywy")
                          .arg(s.v(QStringLiteral("")), s.in(salesOut()), s.in(kSales.negative),
                               sign(s, kSales, QStringLiteral("h.kclx"))(QStringLiteral("COALESCE(l.cb_money, 0)")),
                               billFilter(s, r, kSales.all));
    // Built from the rounded xs and th of b, so net equals the written figures exactly.
    const QString net = QStringLiteral("(b.xs - b.th)");
    const QString name = salespersonName(QStringLiteral("b.ywy"));
    const QString b = QStringLiteral("SELECT a.ywy, %1 AS xs, %2 AS th, %3 AS c FROM (%4) a")
                          .arg(r2(QStringLiteral("a.xs")), r2(QStringLiteral("a.th")), r2(QStringLiteral("a.c")), a);
    // The performance table has no room or cost, only sales, returns and net.
    if (kind == PersonTable::Performance) {
        s.insert(r.db, table, QStringLiteral("czybh, ywy_id, ywy_name, xs_money, xsth_money, xs_jinge"),
                 QStringLiteral("SELECT %1, b.ywy, %2, b.xs, b.th, %3 FROM (%4) b ORDER BY b.ywy")
                     .arg(s.v(r.czybh), name, r2(net), b));
        return;
    }
    // jiashuihe always holds the net; only xs_money switches between gross sales (Summary) and net
    // (SummaryNet).
    s.insert(r.db, table,
             QStringLiteral("czybh, room_id, ywy_id, ywy_name, xs_money, xsth_money, jiashuihe, xs_cbmoney, xs_mlmoney, "
                            "xs_mlv"),
             QStringLiteral("SELECT %1, %2, b.ywy, %3, %4, b.th, %5, b.c, %6, %7 FROM (%8) b ORDER BY b.ywy")
                 .arg(s.v(r.czybh), s.v(r.room), name, kind == PersonTable::SummaryNet ? r2(net) : QStringLiteral("b.xs"),
                      r2(net), r2(net + QStringLiteral(" - b.c")), rate(net + QStringLiteral(" - b.c"), net), b));
}

void ywyxshz(ProcCall &call) { salespersonSummary(startRun(call, "rep_ywyxshz"), "rep_ywyxshz", PersonTable::Summary); }
void xsmlhzAnywy(ProcCall &call)
{
    salespersonSummary(startRun(call, "rep_ywyxshz"), "rep_ywyxshz", PersonTable::SummaryNet);
}
void ywyyjb(ProcCall &call) { salespersonSummary(startRun(call, "rep_ywyyjb"), "rep_ywyyjb", PersonTable::Performance); }

// One row per sales bill, ordered by bill moment and bill. perBillGoods: the gross-profit-per-bill form in the
// goods detail table (with the quantity and the rate); otherwise the salesperson detail.
void salesPerBill(const Run &r, const QString &table, bool grossProfit)
{
    // Same empty-period rule as the other reports.
    if (r.emptyPeriod)
        return;
    Sql s;
    const SignedBy sg = sign(s, kSales, QStringLiteral("h.kclx"));
    // Signed per line and summed per bill; a bill's lines share its kclx, so every sum carries the
    // bill's sign.
    const QString a = QStringLiteral("SELECT h.bill_id, SUM(%1) AS q, SUM(%2) AS m, SUM(%3) AS c FROM store_bill h JOIN "
                                     "store_bill_list l ON l.bill_id = h.bill_id WHERE %4 GROUP BY h.bill_id")
                          .arg(sg(QStringLiteral("l.amount")), sg(QStringLiteral("l.fact_money")),
                               sg(QStringLiteral("COALESCE(l.cb_money, 0)")), billFilter(s, r, kSales.all));
    // Joins the header back for its fields and to resolve the customer once per bill.
    const QString d = QStringLiteral("SELECT h.flag, h.bill_id, h.kclx, %1 AS t, h.room_id, %2 AS partner, "
                                     "trim(h.handle_man) AS ywy, a.q, a.m, a.c FROM (%3) a JOIN store_bill h ON "
                                     "h.bill_id = a.bill_id%4")
                          .arg(s.moment(QStringLiteral("h.input_date")), customer(s), a, customerJoins(s));
    // The first eleven columns, shared by both forms and listed in the same order in both column
    // lists.
    const QString head = QStringLiteral("%1, d.flag, d.bill_id, %2, d.t, d.room_id, %3, d.partner, %4, d.ywy, %5")
                             .arg(s.v(r.czybh), s.kindName(QStringLiteral("d.kclx")), roomName(QStringLiteral("d.room_id")),
                                  partnerName(s, QStringLiteral("d.partner")), salespersonName(QStringLiteral("d.ywy")));
    QString sql;
    // The gross-profit form adds the signed quantity and the margin rate; the other form leaves
    // them out.
    if (grossProfit) {
        sql = QStringLiteral("INSERT INTO %1 (czybh, flag, bill_id, bill_type, input_date, room_id, room_name, provide_id, "
                             "provide_name, ywy_id, ywy_name, amount, fact_money, xs_cbmoney, xs_mlmoney, xs_mlv) SELECT "
                             "%2, %3, %4, %5, %6, %7 FROM (%8) d ORDER BY d.t, d.bill_id")
                  .arg(table, head, r4(QStringLiteral("d.q")), r2(QStringLiteral("d.m")), r2(QStringLiteral("d.c")),
                       r2(QStringLiteral("d.m - d.c")), rate(QStringLiteral("d.m - d.c"), QStringLiteral("d.m")), d);
    } else {
        sql = QStringLiteral("INSERT INTO %1 (czybh, flag, bill_id, bill_type, input_date, room_id, room_name, provide_id, "
                             "provide_name, ywy_id, ywy_name, fact_money, xs_cbmoney, xs_mlmoney) SELECT %2, %3, %4, %5 "
                             "FROM (%6) d ORDER BY d.t, d.bill_id")
                  .arg(table, head, r2(QStringLiteral("d.m")), r2(QStringLiteral("d.c")), r2(QStringLiteral("d.m - d.c")), d);
    }
    // A single INSERT … SELECT on every engine, ordered so that ids follow bill moment and bill.
    s.exec(r.db, sql);
}

void ywyxsmx(ProcCall &call) { salesPerBill(startRun(call, "rep_ywyxsmx"), "rep_ywyxsmx", false); }
void xsmlhzAndd(ProcCall &call) { salesPerBill(startRun(call, "rep_spxsmx"), "rep_spxsmx", true); }

} // namespace

// Procedures registered with none take no @kfbm, so they always cover every room; jxc_rep_ghsghmx
// takes it as optional.
void registerSalesReportProcs()
{
    const auto std = standardParams(RoomParam::Standard);
    const auto none = standardParams(RoomParam::None);
    // Every standard list declares @datetime_b, @datetime_e, @czybh and @current_num, which
    // startRun reads and sets.
    db::registerProc(QStringLiteral("jxc_rep_spcgmx"), std, spcgmx);
    db::registerProc(QStringLiteral("jxc_rep_spcghz"), std, spcghz);
    db::registerProc(QStringLiteral("jxc_rep_ghsghmx"), standardParams(RoomParam::Optional), ghsghmx);
    db::registerProc(QStringLiteral("jxc_rep_ghsghhz"), none, ghsghhz);
    db::registerProc(QStringLiteral("jxc_rep_cgnbb"), none, cgnbb);
    db::registerProc(QStringLiteral("jxc_rep_spxsmx"), std, spxsmx);
    db::registerProc(QStringLiteral("jxc_rep_spxshz"), std, spxshz);
    db::registerProc(QStringLiteral("jxc_rep_khxsmx"), std, khxsmx);
    db::registerProc(QStringLiteral("jxc_rep_khxshz"), std, khxshz);
    db::registerProc(QStringLiteral("jxc_rep_ywyxsmx"), std, ywyxsmx);
    db::registerProc(QStringLiteral("jxc_rep_ywyxshz"), std, ywyxshz);
    db::registerProc(QStringLiteral("jxc_rep_xsmlhz_ankh"), none, xsmlhzAnkh);
    db::registerProc(QStringLiteral("jxc_rep_xsmlhz_ansp"), std, xsmlhzAnsp);
    db::registerProc(QStringLiteral("jxc_rep_xsmlhz_anywy"), std, xsmlhzAnywy);
    db::registerProc(QStringLiteral("jxc_rep_xsmlhz_andd"), std, xsmlhzAndd);
    db::registerProc(QStringLiteral("jxc_rep_xsmlmxb"), std, xsmlmxb);
    db::registerProc(QStringLiteral("jxc_rep_ywyyjb"), none, ywyyjb);
}

} // namespace procedures
