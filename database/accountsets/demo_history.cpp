/*
 * Posts six months of stock movements, ending in the current month, into a set that fillDemo has
 * already filled, then a stocktake in K03 and a price adjustment. Every bill line goes through
 * Poster, which builds each stored procedure call from the procedure's declaration and hands out
 * bill numbers from per-table counters. Those counters are written to bill_no_seq just before the
 * single commit. Room, supplier, customer and staff codes are those fillDemo inserts. Quantities
 * and picks come from a fixed seed, so the same goods and dates give the same history.
 */
#include "database/accountsets/demo_history.h"
#include "database/records/room_stock.h"
#include "database/records/partners.h"
#include "database/procedures/procedures.h"
#include "platform/db/procs.h"
#include "platform/db/write_wall.h"

#include <QDate>
#include <QRandomGenerator>

namespace accountsets {

namespace {

// The parameter names most procedures take, in order. namesOf adjusts this list by position for
// the procedures that differ.
const QStringList kStandard = {"@bill_id", "@kfbm", "@dwbh", "@jsr", "@user_id", "@note", "@zhaiyao", "@input_date",
                               "@ycl", "@shuliang", "@jj", "@unit", "@pcbh", "@cbhsfs", "@flag1", "@current_num"};

// For example, jxc_spzbd1 gets @roomout_id inserted at index 2, which moves @dwbh to index 3.
// jxc_dbd replaces @dwbh with @roomout_id. jxc_sppd1 replaces @shuliang and @jj (indices 9 and 10)
// with its two quantities.
QStringList namesOf(const QString &proc)
{
    if (proc == "jxc_spzbd1") {
        QStringList n = kStandard;
        n.insert(2, "@roomout_id");
        return n;
    }
    if (proc == "jxc_dbd") {
        QStringList n = kStandard;
        n[2] = "@roomout_id";
        return n;
    }
    if (proc == "jxc_sppd1") {
        QStringList n = kStandard;
        n[9] = "@sp_shuliang";
        n[10] = "@dn_shuliang";
        return n;
    }
    if (proc == "jxc_sptj")
        return {"@bill_id", "@piwen_id", "@jsr", "@user_id", "@note", "@zhaiyao", "@input_date", "@ycl",
                "@shuliang", "@jj", "@tjq_unit_price", "@unit", "@flag1", "@current_num"};
    return kStandard;
}

// Only keys that appear in namesOf(proc) are passed on. A key outside that list, such as @jj given
// to jxc_sppd1, would be dropped without notice.
class Poster {
public:
    explicit Poster(const QSqlDatabase &db) : db_(db) {}

    // @current_num is never set from `values`, and names missing from `values` are left unset on
    // the call.
    void call(const QString &proc, const QVariantMap &values)
    {
        // The call is built from the procedure's own declaration, so kinds and order always match it.
        db::ProcCall c = db::ProcCall::of(proc);
        for (const QString &n : namesOf(proc))
            if (n != QLatin1String("@current_num") && values.contains(n))
                c.set(n, values.value(n));
        c.run(db_);
    }
    // One counter per table, starting at 0 without reading bill_no_seq and shared by every code of
    // that table. Month 0's purchase is "0001_1_0" and its first transfer "0001_A_1".
    QString number(const QString &table, const QString &code)
    {
        const int n = counters_[table]++;
        return QStringLiteral("0001_%1_%2").arg(code).arg(n);
    }
    // Writes the next free number of each table that was used, so the set's own numbering
    // continues after the demo bills.
    void saveCounters()
    {
        for (auto it = counters_.begin(); it != counters_.end(); ++it)
            db::exec(db_, QStringLiteral("UPDATE bill_no_seq SET next_no = ? WHERE tbl = ?"), {it.value(), it.key()});
    }

private:
    QSqlDatabase db_;
    QHash<QString, int> counters_;
};

// `batch` is true when cbhsfs is '1', and only such goods get a batch number (@pcbh).
struct GoodsRow {
    QString id, unit;
    double jj, sj;
    bool batch;
};

} // namespace

void fillDemoHistory(const QSqlDatabase &db)
{
    const db::ExemptWrites tools(db, db::Exemption::AccountSetTools);
    // Registration must come before the first ProcCall::of.
    procedures::registerAll();
    QList<GoodsRow> goods;
    {
        // Ordered by material_id, so goods.last() is the goods with the highest id, 10000013 in
        // the demo.
        QSqlQuery q = db::exec(db, QStringLiteral("SELECT material_id, material_unit, jj, sj, cbhsfs FROM material_list "
                                                  "ORDER BY material_id"));
        while (q.next())
            goods << GoodsRow{q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble(), q.value(3).toDouble(),
                              q.value(4).toString().trimmed() == QLatin1String("1")};
    }
    // With no goods there is nothing to post, and no transaction is opened.
    if (goods.isEmpty())
        return;
    // A fixed seed, so every run draws the same sequence.
    QRandomGenerator rng(8151);
    Poster post(db);
    const QDate today = QDate::currentDate();
    const QStringList shops = {"K03", "K04", "K05"};
    const QStringList suppliers = {"100000001", "100000002", "100000003", "100000004", "100000005"};
    const QStringList customers = {"200000002", "200000003", "200000004"};
    // Two decimals as text; for example, 120 × 1.04 gives "124.80".
    auto price = [](double v) { return QString::number(v, 'f', 2); };

    db::Transaction tx(db);
    // m = 0 is five months back and m = 5 is the current month.
    for (int m = 0; m < 6; ++m) {
        const QDate month = today.addMonths(m - 5);
        // The day is clamped to the month's length and to today. The 31st of February becomes the
        // 28th or 29th, and in the current month a day still to come becomes today. at(8, 15)
        // gives "yyyy-MM-08 15:00:00".
        auto at = [&](int d, int hour) {
            QDate date(month.year(), month.month(), std::min(d, month.daysInMonth()));
            if (date > today)
                date = today;
            return date.toString("yyyy-MM-dd") + QStringLiteral(" %1:00:00").arg(hour, 2, 10, QLatin1Char('0'));
        };
        // Purchases into the head warehouse.
        const QString rk = post.number("store_bill", "1");
        // Each goods gets 40 to 79 units, with jj raised by 0, 2 or 4 percent as m % 3 cycles, and
        // the supplier rotates by month. Out of K01 go at most 4 × 8 by transfer plus 2 by
        // purchase return, which is never more than the 40 units bought that month.
        for (const GoodsRow &g : goods)
            post.call("jxc_cgrk1", {{"@bill_id", rk}, {"@kfbm", "K01"}, {"@dwbh", suppliers.at(m % 5)},
                                    {"@jsr", "周强"}, {"@user_id", "1001"}, {"@input_date", at(1, 9)}, {"@ycl", g.id},
                                    {"@shuliang", QString::number(40 + rng.bounded(40))},
                                    {"@jj", price(g.jj * (1.0 + 0.02 * (m % 3)))}, {"@unit", g.unit},
                                    {"@pcbh", g.batch ? month.toString("yyyyMM") + "01" : QString("")},
                                    {"@flag1", "0"}});
        // Transfers to the distribution warehouse and the shops.
        for (const QString &to : QStringList{"K02"} + shops) {
            // One bill per destination, K02 and each shop, carrying 5 to 8 units of every goods.
            const QString dbd = post.number("store_bill", "A");
            for (const GoodsRow &g : goods)
                post.call("jxc_dbd", {{"@bill_id", dbd}, {"@kfbm", "K01"}, {"@roomout_id", to}, {"@jsr", "周强"},
                                      {"@user_id", "1001"}, {"@input_date", at(3, 10)}, {"@ycl", g.id},
                                      {"@shuliang", QString::number(5 + rng.bounded(4))}, {"@jj", price(g.jj)},
                                      {"@unit", g.unit}, {"@pcbh", ""}, {"@flag1", "0"}});
        }
        // Retail sales in every shop.
        for (const QString &shop : shops)
            for (int s = 0; s < 3; ++s) {
                // Three bills per shop per month on days 8, 14 and 20, each with three random
                // lines of one unit sold to the walk-in customer at sj.
                const QString ls = post.number("store_bill", "4");
                for (int k = 0; k < 3; ++k) {
                    const GoodsRow &g = goods.at(rng.bounded(int(goods.size())));
                    post.call("jxc_spls1", {{"@bill_id", ls}, {"@kfbm", shop}, {"@dwbh", records::kWalkInCustomer},
                                            {"@jsr", "0008"},
                                            {"@user_id", "1001"}, {"@input_date", at(8 + 6 * s, 15)}, {"@ycl", g.id},
                                            {"@shuliang", "1"}, {"@jj", price(g.sj)}, {"@unit", g.unit}, {"@pcbh", ""},
                                            {"@flag1", "0"}});
                }
            }
        // Wholesale from the distribution warehouse.
        const QString pf = post.number("store_bill", "6");
        for (int k = 0; k < 4; ++k) {
            // Indices (m + 3k) % size; with 13 goods, m = 0 picks 0, 3, 6 and 9. The price is jj ×
            // 1.6.
            const GoodsRow &g = goods.at((m + k * 3) % goods.size());
            post.call("jxc_pfck1", {{"@bill_id", pf}, {"@kfbm", "K02"}, {"@dwbh", customers.at(m % 3)}, {"@jsr", "0006"},
                                    {"@user_id", "1001"}, {"@input_date", at(12, 11)}, {"@ycl", g.id},
                                    {"@shuliang", "2"}, {"@jj", price(g.jj * 1.6)}, {"@unit", g.unit}, {"@pcbh", ""},
                                    {"@flag1", "0"}});
        }
        // A sales return, internal use and return, a purchase return and a direct delivery each month.
        const GoodsRow &r = goods.at(m % goods.size());
        post.call("jxc_spxsth1", {{"@bill_id", post.number("store_bill", "9")}, {"@kfbm", shops.at(m % 3)},
                                  {"@dwbh", records::kWalkInCustomer}, {"@jsr", "0002"}, {"@user_id", "1001"},
                                  {"@input_date", at(20, 16)}, {"@ycl", r.id}, {"@shuliang", "1"}, {"@jj", price(r.sj)},
                                  {"@unit", r.unit}, {"@pcbh", ""}, {"@flag1", "0"}});
        // Two units out to internal use from K02, then one of them back the next day.
        const QString ly = post.number("store_bill", "C");
        post.call("jxc_spnbly1", {{"@bill_id", ly}, {"@kfbm", "K02"}, {"@dwbh", ""}, {"@jsr", "孙丽"},
                                  {"@user_id", "1001"}, {"@input_date", at(21, 9)}, {"@ycl", goods.last().id},
                                  {"@shuliang", "2"}, {"@jj", price(goods.last().jj)}, {"@unit", goods.last().unit},
                                  {"@pcbh", ""}, {"@flag1", "0"}});
        post.call("jxc_spnbtl1", {{"@bill_id", post.number("store_bill", "3")}, {"@kfbm", "K02"}, {"@dwbh", ""},
                                  {"@jsr", "孙丽"}, {"@user_id", "1001"}, {"@input_date", at(22, 9)},
                                  {"@ycl", goods.last().id}, {"@shuliang", "1"}, {"@jj", price(goods.last().jj)},
                                  {"@unit", goods.last().unit}, {"@pcbh", ""}, {"@flag1", "0"}});
        const GoodsRow &t = goods.at((m * 5) % goods.size());
        // A batch goods returns the batch number of this month's purchase, so the return matches a
        // batch that exists.
        post.call("jxc_cgth1", {{"@bill_id", post.number("store_bill", "2")}, {"@kfbm", "K01"},
                                {"@dwbh", suppliers.at(m % 5)}, {"@jsr", "周强"}, {"@user_id", "1001"},
                                {"@input_date", at(24, 10)}, {"@ycl", t.id}, {"@shuliang", "2"}, {"@jj", price(t.jj)},
                                {"@unit", t.unit}, {"@pcbh", t.batch ? month.toString("yyyyMM") + "01" : QString("")},
                                {"@flag1", "0"}});
        const GoodsRow &z = goods.at((m * 7 + 1) % goods.size());
        // Taken from K02 toward a customer (@roomout_id) with a supplier as @dwbh. Batch goods get
        // a batch ending in 25.
        post.call("jxc_spzbd1", {{"@bill_id", post.number("store_bill", "B")}, {"@kfbm", "K02"},
                                 {"@roomout_id", customers.at((m + 1) % 3)}, {"@dwbh", suppliers.at((m + 2) % 5)},
                                 {"@jsr", "周强"}, {"@user_id", "1001"}, {"@input_date", at(25, 14)}, {"@ycl", z.id},
                                 {"@shuliang", "3"}, {"@jj", price(z.jj)}, {"@unit", z.unit},
                                 {"@pcbh", z.batch ? month.toString("yyyyMM") + "25" : QString("")}, {"@flag1", "0"}});
    }
    // A stocktake in one shop and a price adjustment of the cleaning cloths at the end.
    const QString pd = post.number("pd_bill", "PD");
    const QString when = today.toString("yyyy-MM-dd") + QStringLiteral(" 08:00:00");
    for (int k = 0; k < 3; ++k) {
        const GoodsRow &g = goods.at(k * 4 % goods.size());
        // Book stock is read inside the open transaction, so it includes the six months just
        // posted. No row counts as 0.
        const double book = records::roomStock(db, QStringLiteral("K03"), g.id).value_or(db::Decimal()).toDouble();
        // The first goods is counted one over book and the others one under, never below 0. Book 7
        // gives 8 for k = 0 and 6 otherwise.
        const int counted = std::max(0, int(book) + (k == 0 ? 1 : -1));
        post.call("jxc_sppd1", {{"@bill_id", pd}, {"@kfbm", "K03"}, {"@dwbh", ""}, {"@jsr", "王芳"}, {"@user_id", "1001"},
                                {"@input_date", when}, {"@ycl", g.id}, {"@sp_shuliang", QString::number(counted)},
                                {"@dn_shuliang", QString::number(int(book))}, {"@unit", g.unit}, {"@pcbh", ""},
                                {"@flag1", "0"}});
    }
    // Only the last goods is adjusted, and only when it is not a batch goods. In the demo that is
    // the cloth, 1 × 0.9 = "0.90".
    for (const GoodsRow &g : goods)
        if (!g.batch && g.id == goods.last().id)
            post.call("jxc_sptj", {{"@bill_id", post.number("tj_bill", "TJ")}, {"@piwen_id", "TJ-01"}, {"@jsr", "陈明"},
                                   {"@user_id", "1001"}, {"@input_date", when}, {"@ycl", g.id}, {"@shuliang", "0"},
                                   {"@jj", price(g.jj * 0.9)}, {"@flag1", "0"}});
    // The counters are saved inside the transaction, so they persist only together with the bills.
    post.saveCounters();
    tx.commit();
}

} // namespace accountsets
