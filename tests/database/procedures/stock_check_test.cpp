// The stock check on posted lines: the month-end balances against the ledger, the check reading while another
// workstation writes, and the repair writing one goods at a time.
#include "database/accountsets/invariants.h"
#include "platform/db/write.h"
#include "platform/db/write_observer.h"
#include "tests/database/procedures/stock_fixture.h"
#include "tests/support/door_windows.h"

namespace stocktest {
namespace {

const QString kBusy = QStringLiteral("数据正被其他工作站使用，请稍后重试");

// The findings of the month-end rules.
QStringList monthEndFindings(const QSqlDatabase &c)
{
    QStringList out;
    for (const QString &p : accountsets::checkStock(c))
        if (p.startsWith(QStringLiteral("月末结存与出入库流水不符：")) || p.startsWith(QStringLiteral("出入库流水缺少月末结存：")))
            out << p;
    out.sort();
    return out;
}

// The month-end balance as its definition reads it, row by row: every ledger row of the goods (of the row's room, or
// of every room for room '') whose book month is not after the row's month.
QStringList balancesByDefinition(const QSqlDatabase &c)
{
    const QString sum = QStringLiteral(
        "COALESCE((SELECT SUM(m.%1) FROM store_move m WHERE m.material_id = e.material_id AND (e.room_id = '' OR "
        "m.room_id = e.room_id) AND substr(m.book_date, 1, 7) <= e.month), 0)");
    QSqlQuery q = db::exec(c, QStringLiteral("SELECT e.room_id || '/' || e.material_id || '/' || e.month FROM "
                                             "store_month_end e WHERE abs(e.qty - %1) > 0.00005 OR abs(e.cb_money - %2) "
                                             "> 0.00005")
                                  .arg(sum.arg(QStringLiteral("qty")), sum.arg(QStringLiteral("cb_money"))));
    QStringList out;
    while (q.next())
        out << QStringLiteral("月末结存与出入库流水不符：") + q.value(0).toString();
    out.sort();
    return out;
}

// Movements in several months (one of them the year before, one booked by date alone), rooms and goods; then each
// case changes the month-end rows or the ledger in a transaction of its own and the check names exactly the rows the
// definition names, and the months a movement has no month-end row for.
TEST_F(StockTest, CheckComparesMonthEndBalancesWithTheLedger)
{
    const QString y = year();
    const QString last = QString::number(y.toInt() - 1);
    ASSERT_EQ(post("jxc_cgrk1", "R1", "K1", "A1", "10", "10", QString(), day(1, 5)), "");
    ASSERT_EQ(post("jxc_spls1", "S1", "K1", "A1", "3", "15", QString(), day(1, 20)), "");
    ASSERT_EQ(post("jxc_cgrk1", "R2", "K2", "A1", "4", "11", QString(), day(2, 10)), "");
    ASSERT_EQ(post("jxc_cgrk1", "R3", "K1", "A1", "5", "12", QString(), y + "-03-02"), "");
    ASSERT_EQ(post("jxc_cgrk1", "R0", "K1", "A2", "1", "4", QString(), last + "-12-31 18:00:00"), "");
    ASSERT_EQ(post("jxc_cgrk1", "R4", "K1", "A2", "2", "4", QString(), day(2, 1)), "");
    ASSERT_EQ(vextest::count(db(), "store_month_end", "material_id = 'A1'"), 6);

    const QString adjustment = QStringLiteral(
        "INSERT INTO store_move (src, material_id, room_id, qty, cb_price, cb_money, kclx, move_date, book_date) "
        "VALUES ('A', 'A1', ?, ?, 0, ?, 'RK', ?, ?)");
    const QString findsOff = QStringLiteral("月末结存与出入库流水不符：");
    const QString findsMissing = QStringLiteral("出入库流水缺少月末结存：");
    struct Case {
        const char *what;
        QString change;
        QVariantList params;
        QStringList found;
    };
    const Case cases[] = {
        {"matching", QString(), {}, {}},
        {"a month-end row off in quantity",
         "UPDATE store_month_end SET qty = qty + 1 WHERE material_id = 'A1' AND room_id = 'K1' AND month = ?",
         {y + "-01"},
         {findsOff + "K1/A1/" + y + "-01"}},
        {"a month-end row over every room off in value",
         "UPDATE store_month_end SET cb_money = cb_money + 0.01 WHERE material_id = 'A1' AND room_id = '' AND month = ?",
         {y + "-02"},
         {findsOff + "/A1/" + y + "-02"}},
        {"a month-end row off by the last decimal of its value",
         "UPDATE store_month_end SET cb_money = cb_money + 0.0001 WHERE material_id = 'A1' AND room_id = 'K1' AND "
         "month = ?",
         {y + "-03"},
         {findsOff + "K1/A1/" + y + "-03"}},
        {"a month-end row of the year before off",
         "UPDATE store_month_end SET qty = 2 WHERE material_id = 'A2' AND room_id = 'K1' AND month = ?",
         {last + "-12"},
         {findsOff + "K1/A2/" + last + "-12"}},
        {"a missing month-end row", "DELETE FROM store_month_end WHERE material_id = 'A1' AND room_id = 'K1' AND month = ?",
         {y + "-03"},
         {findsMissing + "K1/A1/" + y + "-03"}},
        {"a month-end row in a month without movements, carrying the balance",
         "INSERT INTO store_month_end (material_id, room_id, month, qty, cb_money) SELECT material_id, room_id, ?, qty, "
         "cb_money FROM store_month_end WHERE material_id = 'A1' AND room_id = 'K1' AND month = ?",
         {y + "-02", y + "-01"},
         {}},
        {"a month-end row in a month without movements, not carrying it",
         "INSERT INTO store_month_end (material_id, room_id, month, qty, cb_money) VALUES ('A1', 'K1', ?, 0, 0)",
         {y + "-02"},
         {findsOff + "K1/A1/" + y + "-02"}},
        {"a month-end row before the room's first movement",
         "INSERT INTO store_month_end (material_id, room_id, month, qty, cb_money) VALUES ('A1', 'K2', ?, 1, 0)",
         {y + "-01"},
         {findsOff + "K2/A1/" + y + "-01"}},
        {"a month-end row of a goods that never moved in the room",
         "INSERT INTO store_month_end (material_id, room_id, month, qty, cb_money) VALUES ('A2', 'K3', ?, 0, 0)",
         {y + "-01"},
         {}},
        {"a movement in an earlier month without its month-end rows",
         adjustment,
         {"K1", 1, 10, y + "-02-15 09:00:00", y + "-02-15 09:00:00"},
         {findsOff + "/A1/" + y + "-02", findsOff + "/A1/" + y + "-03", findsOff + "K1/A1/" + y + "-03",
          findsMissing + "K1/A1/" + y + "-02"}},
        {"a movement without a book date", adjustment, {"K1", 1, 10, y + "-02-15 09:00:00", QVariant()}, {}},
        {"a movement of no room counts over every room",
         adjustment,
         {"", 0, 5, y + "-03-10 09:00:00", y + "-03-10"},
         {findsOff + "/A1/" + y + "-03"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        db::Transaction tx(db());
        if (!c.change.isEmpty())
            vextest::seed(db(), c.change, c.params);
        QStringList expected = c.found;
        expected.sort();
        const QStringList found = monthEndFindings(db());
        EXPECT_EQ(found, expected);
        QStringList off;
        for (const QString &f : found)
            if (f.startsWith(findsOff))
                off << f;
        EXPECT_EQ(off, balancesByDefinition(db()));
        tx.rollback();
    }
}

// Each figure the check compares is judged by its own allowance, alike on either engine: a bill's total and a batch
// summary's money may be half a cent from their lines' sums, a goods' stock value not by its last decimal; a summary
// whose lines are gone is wrong whatever its figures. Each case changes one figure in a transaction of its own.
TEST_F(StockTest, CheckJudgesEachFigureByItsAllowance)
{
    ASSERT_EQ(post("jxc_cgrk1", "R1", "K1", "B1", "10", "5", "P1", day(1, 5)), "");
    ASSERT_EQ(post("jxc_spls1", "S1", "K1", "B1", "3", "9", "P1", day(2, 5)), "");
    ASSERT_EQ(accountsets::checkInvariants(db()), QStringList());
    const QString total = QStringLiteral("单据金额与明细合计不符：");
    const QString summary = QStringLiteral("批次汇总与明细不符：");
    const QString goods = QStringLiteral("商品库存合计与各库房库存不符：");
    const struct {
        const char *what, *change;
        QStringList found;
    } cases[] = {
        {"a bill's total half a cent over its lines",
         "UPDATE store_bill SET total_money = total_money + 0.005 WHERE bill_id = 'S1'", {}},
        {"a bill's total more than half a cent over its lines",
         "UPDATE store_bill SET total_money = total_money + 0.0051 WHERE bill_id = 'S1'", {total + "S1"}},
        {"a summary's money half a cent under its lines",
         "UPDATE store_bill_list_pchz SET fact_money = fact_money - 0.005 WHERE bill_id = 'S1'", {}},
        {"a summary's money more than half a cent under its lines",
         "UPDATE store_bill_list_pchz SET fact_money = fact_money - 0.0051 WHERE bill_id = 'S1'", {summary + "S1/B1"}},
        {"a summary whose lines are gone", "DELETE FROM store_bill_list WHERE bill_id = 'S1'", {summary + "S1/B1"}},
        {"a goods' stock value off by its last decimal",
         "UPDATE material_list SET kc_money = kc_money + 0.0001 WHERE material_id = 'B1'", {goods + "B1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        db::Transaction tx(db());
        vextest::seed(db(), c.change);
        QStringList found;
        for (const QString &p : accountsets::checkInvariants(db()))
            if (p.startsWith(total) || p.startsWith(summary) || p.startsWith(goods))
                found << p;
        EXPECT_EQ(found, c.found);
        tx.rollback();
    }
}

// Short waits for a lock, so that a write meeting one is told at once; the connection's own wait on SQLite.
class ShortLockWaits {
public:
    explicit ShortLockWaits(const QList<QSqlDatabase> &connections) : connections_(connections)
    {
        db::setLockTimeout(300);
        for (const QSqlDatabase &c : connections_)
            if (db::engineOf(c) == db::Engine::SQLite)
                db::exec(c, "PRAGMA busy_timeout = 300");
    }
    ~ShortLockWaits()
    {
        db::setLockTimeout(10000);
        for (const QSqlDatabase &c : connections_)
            if (db::engineOf(c) == db::Engine::SQLite)
                db::exec(c, "PRAGMA busy_timeout = 10000");
    }
private:
    QList<QSqlDatabase> connections_;
};

// The check takes no lock: while another workstation holds a write open over every goods (a real second connection),
// it finds what it finds without that write, and a third workstation's write that meets the held lock is told in
// words, as is the repair; once the write is over, the repair mends the stock.
TEST_F(StockTest, CheckReadsWhileAnotherWorkstationHoldsTheWriteLock)
{
    ASSERT_EQ(post("jxc_cgrk1", "R1", "K1", "A1", "10", "10", QString(), day(1, 5)), "");
    ASSERT_EQ(post("jxc_spls1", "S1", "K1", "A1", "3", "15", QString(), day(2, 5)), "");
    ASSERT_EQ(post("jxc_cgrk1", "R2", "K2", "B1", "4", "5", "P1", day(2, 6)), "");
    vextest::seed(db(), "UPDATE material_list_room SET current_num = current_num + 1 WHERE material_id = 'A1'");
    const QStringList expected = accountsets::checkInvariants(db());
    ASSERT_TRUE(expected.contains(QStringLiteral("库存行与出入库流水不符：K1/A1/"))) << expected.join('\n').toStdString();

    QSqlDatabase other = set_->openAnother("holder");
    QSqlDatabase third = set_->openAnother("third");
    const ShortLockWaits waits({db(), other, third});
    {
        db::Transaction held(other);
        vextest::seed(other, "UPDATE material_list SET material_name = material_name || ' '");
        vextest::seed(other, "INSERT INTO store_move (src, material_id, room_id, qty, cb_price, cb_money, kclx, "
                             "move_date, book_date) VALUES ('A', 'A1', 'K1', 1, 0, 0, 'RK', ?, ?)",
                      {year() + "-02-07 10:00:00", year() + "-02-07 10:00:00"});
        EXPECT_EQ(accountsets::checkInvariants(db()), expected);

        try {
            db::Write(third).run([&] { vextest::seed(third, "UPDATE material_list SET jj = 11 WHERE material_id = 'A1'"); });
            ADD_FAILURE() << "a write went past the held lock";
        } catch (const db::Error &e) {
            EXPECT_EQ(e.text(), kBusy);
        }
        // The repair stops at the first goods it would change (A1), having stored nothing.
        const accountsets::StockRepair stopped = accountsets::repairStock(db());
        ASSERT_FALSE(stopped.complete()) << "the repair went past the held lock";
        EXPECT_EQ(stopped.failure->text(), kBusy);
        EXPECT_EQ(stopped.stoppedAt, "A1");
        EXPECT_EQ(stopped.stored, 0);
        held.rollback();
    }
    ASSERT_TRUE(accountsets::repairStock(db()).complete());
    EXPECT_EQ(accountsets::checkInvariants(db()), QStringList());
}

// The repair holds the lock for one goods' recount at a time: as each goods' write begins, another workstation's
// write goes through at once.
TEST_F(StockTest, RepairLetsOtherWorkstationsWriteBetweenGoods)
{
    ASSERT_EQ(post("jxc_cgrk1", "R1", "K1", "A1", "10", "10", QString(), day(1, 5)), "");
    ASSERT_EQ(post("jxc_cgrk1", "R2", "K1", "A2", "6", "4", QString(), day(1, 6)), "");
    ASSERT_EQ(post("jxc_cgrk1", "R3", "K2", "B1", "4", "5", "P1", day(2, 6)), "");
    vextest::seed(db(), "UPDATE material_list_room SET current_num = current_num + 1");
    ASSERT_FALSE(accountsets::checkInvariants(db()).isEmpty());

    QSqlDatabase other = set_->openAnother("other");
    const ShortLockWaits waits({db(), other});
    int repairs = 0;
    QStringList others;
    db::setWriteObserver([&](const QSqlDatabase &c, const std::source_location &) {
        if (c.connectionName() != db().connectionName())
            return;
        ++repairs;
        try {
            db::Write(other).run([&] {
                vextest::seed(other, "UPDATE material_list SET material_name = material_name WHERE material_id = 'A1'");
            });
            others << QStringLiteral("saved");
        } catch (const db::Error &e) {
            others << e.text();
        }
    });
    ASSERT_TRUE(accountsets::repairStock(db()).complete());
    vextest::observeWrites();
    EXPECT_EQ(repairs, 3);
    EXPECT_EQ(others, QStringList(3, QStringLiteral("saved")));
    EXPECT_EQ(accountsets::checkInvariants(db()), QStringList());
}

// The repair recounts each goods in a read before its write, and the write stores that recount only while nothing has
// been committed since: a sale another workstation posts between the read of a goods and its write is counted, the
// goods recounted under the lock, and the stock stored is the stock after the sale, not what the read counted.
TEST_F(StockTest, RepairRecountsAGoodsSoldBetweenItsReadAndItsWrite)
{
    ASSERT_EQ(post("jxc_cgrk1", "R1", "K1", "A1", "10", "10", QString(), day(1, 5)), "");
    ASSERT_EQ(post("jxc_cgrk1", "R2", "K1", "A2", "6", "4", QString(), day(1, 6)), "");
    vextest::seed(db(), "UPDATE material_list_room SET current_num = current_num + 1, kc_money = kc_money + 10");

    QSqlDatabase other = set_->openAnother("other");
    QStringList sold; // the sale posted as the repair's first write (A1's) begins
    db::setWriteObserver([&](const QSqlDatabase &c, const std::source_location &) {
        if (c.connectionName() == db().connectionName() && sold.isEmpty())
            sold << callLine(other, "jxc_spls1", base("jxc_spls1", "S1", "K1", "A1", "3", "15", QString(), day(2, 5), "0"));
    });
    const accountsets::StockRepair repaired = accountsets::repairStock(db());
    vextest::observeWrites();
    ASSERT_TRUE(repaired.complete()) << repaired.failure->cause().toStdString();
    EXPECT_EQ(sold, QStringList{QString()});
    EXPECT_EQ(num("SELECT current_num FROM material_list_room WHERE material_id = 'A1' AND room_id = 'K1'"), "7");
    EXPECT_EQ(num("SELECT kc_money FROM material_list_room WHERE material_id = 'A1' AND room_id = 'K1'"), "70");
    EXPECT_EQ(num("SELECT current_num FROM material_list WHERE material_id = 'A1'"), "7");
    EXPECT_EQ(num("SELECT current_num FROM material_list_room WHERE material_id = 'A2' AND room_id = 'K1'"), "6");
    expectConsistent("after the repair");
}

} // namespace
} // namespace stocktest
