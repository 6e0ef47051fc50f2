// The movement-type table against each of its users: the CHECKs of a created set, the recount and the stock
// ledger's year columns, the period work tables and the kind names of the reports, the consistency check.
#include "database/procedures/movement_types.h"
#include "database/procedures/stock_ledger.h"
#include "tests/database/procedures/stock_fixture.h"
#include "tests/support/seeding.h"

namespace stocktest {
namespace {

using movement::Direction;

bool accepted(const QSqlDatabase &c, const QString &sql, const QVariantList &params)
{
    db::Transaction tx(c);
    try {
        db::exec(c, sql, params);
        return true;
    } catch (const db::Error &) {
        return false;
    }
}

TEST_F(StockTest, SchemaChecksHoldTheTypesOfTheTable)
{
    const QString bill = "INSERT INTO store_bill (bill_id, flag, kclx, input_date) VALUES ('X', '1', ?, '2026-03-01')";
    const QString move = "INSERT INTO store_move (src, material_id, kclx) VALUES ('S', 'A1', ?)";
    for (const movement::Type &t : movement::types()) {
        SCOPED_TRACE(t.code);
        EXPECT_EQ(accepted(db(), bill, {t.name()}), t.source == movement::Source::StoreBill);
        EXPECT_TRUE(accepted(db(), move, {t.name()}));
    }
    for (const char *unknown : {"XX", "rk", ""}) {
        EXPECT_FALSE(accepted(db(), bill, {QString(unknown)})) << unknown;
        EXPECT_FALSE(accepted(db(), move, {QString(unknown)})) << unknown;
    }
}

// "column=value" lines, for readable failures.
QStringList text(const QMap<QString, db::Decimal> &figures)
{
    QStringList out;
    for (auto it = figures.constBegin(); it != figures.constEnd(); ++it)
        out << it.key() + '=' + it.value().toString();
    return out;
}

// The stock row's year columns of a goods and room, by name.
QMap<QString, db::Decimal> stockYear(const QSqlDatabase &c, const QString &room, const QString &goods)
{
    QMap<QString, db::Decimal> out;
    for (const movement::YearColumnInfo &y : movement::yearColumns())
        out[y.name] = db::Decimal::fromVariant(db::scalar(
            c, QStringLiteral("SELECT SUM(%1) FROM material_list_room WHERE room_id = ? AND material_id = ?").arg(y.name),
            {room, goods}));
    return out;
}

// The yearly work table's movement columns of a goods and room (run for the current year).
QMap<QString, db::Decimal> reportYear(const QSqlDatabase &c, const QString &room, const QString &goods)
{
    auto call = db::ProcCall::of("yj_reporttmp");
    call.set("@kfbm", room).set("@tjshijian", year()).set("@reportflag", "0");
    call.run(c);
    QMap<QString, db::Decimal> out;
    for (const movement::YearColumnInfo &y : movement::yearColumns())
        out[y.name] = db::Decimal::fromVariant(db::scalar(
            c, QStringLiteral("SELECT %1 FROM nbbtmp WHERE room_id = ? AND nd = ? AND material_id = ?").arg(y.name),
            {room, year(), goods}));
    return out;
}

// Σ of a money column of a report run over the day of the bills; room "" for the reports without one.
db::Decimal reportMoney(const QSqlDatabase &c, const char *proc, const char *table, const char *column, bool withRoom)
{
    auto call = db::ProcCall::of(proc);
    if (withRoom)
        call.set("@kfbm", "K1");
    call.set("@datetime_b", year() + "-01-01 00:00:00").set("@datetime_e", year() + "-12-31 23:59:59").set("@czybh", "admin");
    call.run(c);
    return db::Decimal::fromVariant(
        db::scalar(c, QStringLiteral("SELECT COALESCE(SUM(%1), 0) FROM %2 WHERE czybh = 'admin'").arg(column, table)));
}

QString march(int d) { return QStringLiteral("%1-03-%2 10:00:00").arg(year()).arg(d, 2, 10, QLatin1Char('0')); }

void recount(const QSqlDatabase &c, const QString &goods)
{
    auto call = db::ProcCall::of("yj_tmpkc");
    call.set("@kfbm", "K1").set("@ycl", goods).set("@jzsj", "").set("@nd", "");
    db::Transaction tx(c);
    call.run(c);
    tx.commit();
}

// One store bill of each type (the exchange also completed), one line of 2 at 20 of an average goods whose stock
// costs 10, written by SQL and recounted: the ledger moves the rooms as the direction says, costs it as the type
// says, the year columns of both the stock rows and the period work table count it where the table puts it, the
// detail report names it by its caption, the purchase and sales summaries count it (or a return of it) where the
// table says, and the consistency check finds nothing.
TEST_F(StockTest, EachStoreBillTypeMovesCostsAndCountsAsTheTableSays)
{
    for (const movement::Type &t : movement::types()) {
        if (t.source != movement::Source::StoreBill)
            continue;
        for (const bool settled : {false, true}) {
            if (settled && !t.settledMovesNothing)
                continue;
            SCOPED_TRACE(std::string(t.code) + (settled ? " settled" : ""));
            SetUp();
            ASSERT_EQ(post("jxc_cgrk1", "R0", "K1", "A1", "10", "10", QString(), day(1, 5)), "");
            const auto base = stockYear(db(), "K1", "A1");
            vextest::seed(db(), "INSERT INTO store_bill (bill_id, flag, kclx, room_id, roomout_id, provide_id, input_date, "
                                "jzflag, total_money) VALUES ('X1', '1', ?, 'K1', 'K2', 'S1', ?, ?, 40)",
                          {t.name(), march(1), settled ? "1" : "0"});
            vextest::seed(db(), "INSERT INTO store_bill_list (bill_id, material_id, pcbh, amount, unit_price, fact_money) "
                                "VALUES ('X1', 'A1', '', 2, 20, 40)");
            recount(db(), "A1");
            vextest::seed(db(), "INSERT INTO store_bill_list_pchz (bill_id, material_id, amount, unit_price, fact_money, "
                                "cb_price, cb_money) SELECT bill_id, material_id, amount, unit_price, fact_money, cb_price, "
                                "cb_money FROM store_bill_list WHERE bill_id = 'X1'");

            const QString moved = "SELECT SUM(qty) FROM store_move WHERE bill_id = 'X1' AND room_id = ? AND qty %1 0";
            const int k1In = t.direction == Direction::In || t.direction == Direction::PassThrough ? 2 : 0;
            const int k1Out = settled ? 0 : t.direction == Direction::In ? 0 : -2;
            const int k2In = t.direction == Direction::Transfer ? 2 : 0;
            EXPECT_EQ(value(moved.arg(">"), {"K1"}), db::Decimal::fromInt(k1In));
            EXPECT_EQ(value(moved.arg("<"), {"K1"}), db::Decimal::fromInt(k1Out));
            EXPECT_EQ(value(moved.arg(">"), {"K2"}), db::Decimal::fromInt(k2In));

            // Incoming at the line's price or at the stock's cost; the line carries the cost it moved.
            if (!settled) {
                EXPECT_EQ(num("SELECT cb_price FROM store_bill_list WHERE bill_id = 'X1'"), t.fixedCost() ? "20" : "10");
            }

            // The year columns: each row counted once, in the column of its type and sign, with the column's factor.
            QMap<QString, db::Decimal> want;
            for (const movement::YearColumnInfo &y : movement::yearColumns())
                want[y.name] = base.value(y.name);
            auto count = [&](movement::YearColumn c, int qty) {
                if (c == movement::YearColumn::None || qty == 0)
                    return;
                const movement::YearColumnInfo &y = movement::yearColumn(c);
                want[y.name] += db::Decimal::fromInt(y.factor * qty);
            };
            count(t.inColumn, k1In);
            count(t.outColumn, k1Out);
            EXPECT_EQ(text(stockYear(db(), "K1", "A1")), text(want));
            EXPECT_EQ(text(reportYear(db(), "K1", "A1")), text(want));
            if (t.direction == Direction::Transfer) {
                QMap<QString, db::Decimal> other;
                for (const movement::YearColumnInfo &y : movement::yearColumns())
                    other[y.name] = db::Decimal();
                other[movement::yearColumn(t.inColumn).name] = db::Decimal::fromInt(2);
                EXPECT_EQ(text(stockYear(db(), "K2", "A1")), text(other));
                EXPECT_EQ(text(reportYear(db(), "K2", "A1")), text(other));
            }

            // The quantity detail of the room names the bill by its caption.
            if (!settled) {
                auto detail = db::ProcCall::of("jxc_rep_zmkcslmxb");
                detail.set("@kfbm", "K1").set("@datetime_b", march(1).left(10) + " 00:00:00")
                    .set("@datetime_e", march(1).left(10) + " 23:59:59").set("@czybh", "admin");
                detail.run(db());
                EXPECT_EQ(db::scalar(db(), "SELECT MIN(bill_type) FROM rep_zmkcslmxb WHERE bill_id = 'X1'").toString(),
                          QString::fromUtf8(t.caption));
            }
            // The supplier summary counts the seed receipt (100) and the purchases; the customer summary the sales.
            auto counted = [&](movement::Report r) {
                if (!movement::reportCodes(r).contains(t.name()))
                    return db::Decimal();
                return db::Decimal::fromInt(movement::reportNegativeCodes(r).contains(t.name()) ? -40 : 40);
            };
            EXPECT_EQ(reportMoney(db(), "jxc_rep_ghsghhz", "rep_ghsghhz", "jh_money", false),
                      db::Decimal::fromInt(100) + counted(movement::Report::Purchase));
            EXPECT_EQ(reportMoney(db(), "jxc_rep_khxshz", "rep_khxshz", "xs_money", true),
                      counted(movement::Report::Sales));
            expectConsistent(t.code);
        }
    }
}

// Ledger rows of a sign their type does not count (rows loaded from outside data: a sale that adds, a return that
// takes away) are counted in no year column, by the stock ledger and by the period work table alike.
TEST_F(StockTest, RowsOfTheOtherSignAreCountedNowhereByLedgerAndReportAlike)
{
    ASSERT_EQ(post("jxc_cgrk1", "R0", "K1", "A1", "10", "10", QString(), day(1, 5)), "");
    vextest::seed(db(), "INSERT INTO store_bill (bill_id, flag, kclx, room_id, input_date) VALUES ('OLD', '4', 'LS', 'K1', ?)",
                  {march(2)});
    const std::pair<const char *, int> odd[] = {{"LS", 1}, {"TC", 1}, {"CT", 1}, {"LT", -1}, {"TL", -1}, {"NT", 1},
                                                {"HH", 1}, {"LY", 1}, {"SH", 1}, {"PF", 1}, {"DR", -1}, {"DC", 1}};
    for (const auto &[kclx, qty] : odd)
        vextest::seed(db(), "INSERT INTO store_move (src, bill_id, material_id, line_pcbh, room_id, pcbh, qty, cb_price, "
                            "cb_money, kclx) VALUES ('S', 'OLD', 'A1', ?, 'K1', '', ?, 10, ?, ?)",
                      {QString(kclx), qty, qty * 10, QString(kclx)});
    {
        db::Transaction tx(db());
        ledger::StockLedger led(db());
        led.lockGoods("A1");
        led.rebuild("A1", false);
        tx.commit();
    }
    QMap<QString, db::Decimal> want;
    for (const movement::YearColumnInfo &y : movement::yearColumns())
        want[y.name] = db::Decimal();
    want["bnrk"] = db::Decimal::fromInt(10);
    EXPECT_EQ(text(stockYear(db(), "K1", "A1")), text(want));
    EXPECT_EQ(text(reportYear(db(), "K1", "A1")), text(want));
}

} // namespace
} // namespace stocktest
