// Postings from other processes: a process killed in the middle of a posting leaves no partial bill, and two
// workstations selling the last unit at once: exactly one sale, the other refused, stock never below zero; a till
// waiting for a goods a back-office bill holds; a bill number created by two workstations at once.
#include "tests/database/procedures/stock_fixture.h"
#include "platform/db/write.h"
#include "tests/support/seeding.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <cstdio>

namespace stocktest {
namespace {

QVariantMap tillSale(const QString &bill, const QString &goods = QStringLiteral("A1"),
                     const QString &room = QStringLiteral("K1"))
{
    return {{"@bill_id", bill}, {"@kfbm", room}, {"@dwbh", ""}, {"@jsr", "2001"}, {"@user_id", "2001"},
            {"@pos_id", "001"}, {"@pos_mac", "00-1A"}, {"@ycl", goods}, {"@shuliang", "1"}, {"@jj", "15"},
            {"@pcbh", ""}, {"@flag1", "0"}};
}

// The body of a child process (started by the tests below with VEX_STOCK_CHILD set): "hold" posts a sale and
// waits to be killed; "sell" posts a sale, keeps the transaction open a moment, commits, and prints the outcome.
TEST(StockChild, Run)
{
    const QString action = qEnvironmentVariable("VEX_STOCK_CHILD");
    if (action.isEmpty())
        GTEST_SKIP() << "runs only as a child process";
    procedures::registerAll();
    const QSqlDatabase c = db::open(qEnvironmentVariable("VEX_STOCK_CHILD_SPEC"), QStringLiteral("child"));
    const QString bill = qEnvironmentVariable("VEX_STOCK_CHILD_BILL");
    const QString goods = qEnvironmentVariable("VEX_STOCK_CHILD_GOODS", QStringLiteral("A1"));
    const QVariantMap sale = tillSale(bill, goods, qEnvironmentVariable("VEX_STOCK_CHILD_ROOM", QStringLiteral("K1")));
    if (action == "sell-with-commit") {
        // As the till's bill store posts it: the call is the write's final step, a moment before the commit.
        QString code;
        try {
            db::Write(c).run({}, [&] {
                code = callLine(c, "jxc_spls_client", sale);
                if (!code.isEmpty())
                    throw db::Error(code, code);
                QThread::msleep(300);
            });
        } catch (const db::Error &e) {
            code = e.code().isEmpty() ? QStringLiteral("E99") : e.code();
        }
        std::printf("result %s\n", code.isEmpty() ? "ok" : qPrintable(code));
        std::fflush(stdout);
        return;
    }
    db::begin(c);
    QString code = callLine(c, "jxc_spls_client", sale);
    if (action == "hold") {
        std::printf("posted %s\n", qPrintable(code));
        std::fflush(stdout);
        QThread::sleep(60);
        return;
    }
    QThread::msleep(300);
    if (code.isEmpty()) {
        try {
            db::commit(c);
        } catch (const db::Error &e) {
            code = e.code().isEmpty() ? QStringLiteral("E99") : e.code();
        }
    } else {
        db::rollback(c);
    }
    std::printf("result %s\n", code.isEmpty() ? "ok" : qPrintable(code));
    std::fflush(stdout);
}

std::unique_ptr<QProcess> child(const StockTest &t, const QString &action, const QString &bill,
                                const QString &goods = QStringLiteral("A1"), const QString &room = QStringLiteral("K1"))
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VEX_STOCK_CHILD", action);
    env.insert("VEX_STOCK_CHILD_SPEC", t.set_->spec().toString());
    env.insert("VEX_STOCK_CHILD_BILL", bill);
    env.insert("VEX_STOCK_CHILD_GOODS", goods);
    env.insert("VEX_STOCK_CHILD_ROOM", room);
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::SeparateChannels);
    p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=StockChild.Run"});
    EXPECT_TRUE(p->waitForStarted());
    return p;
}

QString outcome(QProcess &p, const char *prefix)
{
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n');
    for (const QString &l : lines)
        if (l.startsWith(QLatin1String(prefix)))
            return l.mid(int(qstrlen(prefix))).trimmed();
    return QStringLiteral("?");
}

// PostgreSQL: whether a session of the set waits on a lock within 10 s.
bool someoneWaitsOnALock(const StockTest &t)
{
    const QSqlDatabase watch = t.set_->openAnother("watch");
    for (int i = 0; i < 200; ++i) {
        if (db::scalar(watch, "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                              "AND wait_event_type = 'Lock'")
                .toInt()
            > 0)
            return true;
        QThread::msleep(50);
    }
    return false;
}

TEST_F(StockTest, AProcessKilledMidPostingLeavesNoPartialBill)
{
    ASSERT_EQ(post("jxc_cgrk1", "R1", "K1", "A1", "3", "10"), "");
    const QStringList before = dump(db(), stockTables() + QStringList{"store_bill", "material_list"});
    auto p = child(*this, "hold", "TILL1");
    QString out;
    for (int i = 0; i < 300 && !out.contains("posted"); ++i) {
        p->waitForReadyRead(100);
        out += QString::fromUtf8(p->readAllStandardOutput());
    }
    ASSERT_TRUE(out.contains("posted \n") || out.contains("posted\n")) << out.toStdString();
    p->kill();
    p->waitForFinished();
    EXPECT_EQ(dump(db(), stockTables() + QStringList{"store_bill", "material_list"}), before);
    EXPECT_EQ(vextest::count(db(), "store_bill", "bill_id = ?", {"TILL1"}), 0);
    expectConsistent("killed");
}

TEST_F(StockTest, TwoTillsSellingTheLastUnitGiveOneSaleAndOneRefusal)
{
    for (const char *way : {"sell", "sell-with-commit"}) {
        SCOPED_TRACE(way);
        SetUp();
        ASSERT_EQ(post("jxc_cgrk1", "R1", "K1", "A1", "1", "10"), "");
        auto a = child(*this, way, "TILLA");
        auto b = child(*this, way, "TILLB");
        ASSERT_TRUE(a->waitForFinished(30000));
        ASSERT_TRUE(b->waitForFinished(30000));
        QStringList results = {outcome(*a, "result "), outcome(*b, "result ")};
        results.sort();
        EXPECT_EQ(results.first(), "E09") << results.join(',').toStdString();
        EXPECT_EQ(results.last(), "ok") << results.join(',').toStdString();
        EXPECT_EQ(num("SELECT current_num FROM material_list_room WHERE room_id = 'K1' AND material_id = 'A1'"), "0");
        EXPECT_EQ(vextest::count(db(), "store_bill_list", "material_id = 'A1' AND bill_id LIKE 'TILL%'"), 1);
        EXPECT_EQ(vextest::count(db(), "store_bill", "bill_id LIKE 'TILL%'"), 1);
        expectConsistent("two tills");
    }
}

// A till sale sent as one costed block (PostgreSQL: one round trip, costed by the server) writes every row the long
// way writes, and refuses what the long way refuses, before the commit. The same sales run both ways on two sets,
// and the sets end alike, but for row ids and the server's clock.
TEST_F(StockTest, TillSalesSentAsOneBlockWriteWhatTheLongWayWrites)
{
    const auto masked = [](const QStringList &rows) {
        static const QRegularExpression volatileCells(
            QStringLiteral("([|:])(id|input_date|book_date|move_date)=[^|]*"));
        QStringList out;
        for (QString r : rows)
            out << r.replace(volatileCells, QStringLiteral("\\1\\2=·"));
        out.sort();
        return out;
    };
    const QStringList tables = stockTables() + QStringList{"store_bill", "material_list", "store_month_end"};
    // A sale as the till's bill store posts it: its own transaction, the commit following the call.
    const auto sell = [&](const QString &bill, const QString &goods, const QString &qty,
                          const QString &room = QStringLiteral("K1"), const QString &unit = QStringLiteral("pc")) {
        QVariantMap v = tillSale(bill, goods, room);
        v["@shuliang"] = qty;
        v["@jj"] = "12.35";
        v["@unit"] = unit;
        QString code;
        try {
            db::Write(db()).run({}, [&] {
                code = callLine(db(), "jxc_spls_client", v);
                if (!code.isEmpty())
                    throw db::Error(code, code);
            });
            return QString();
        } catch (const db::Error &e) {
            return code.isEmpty() ? e.code() : QStringLiteral("call ") + code;
        }
    };
    const auto sequence = [&](bool withCommit) {
        procedures::sendTillSalesWithCommit(withCommit);
        SetUp();
        // A1 at an average that does not divide evenly, in three rooms, one of them emptied; A2 and the batch goods
        // B1 beside it.
        EXPECT_EQ(post("jxc_cgrk1", "R1", "K1", "A1", "3", "10.01"), "");
        EXPECT_EQ(post("jxc_cgrk1", "R2", "K1", "A1", "4", "7.333", QString(), day(4, 2)), "");
        EXPECT_EQ(post("jxc_cgrk1", "R3", "K2", "A1", "2", "9"), "");
        EXPECT_EQ(post("jxc_cgrk1", "R4", "K3", "A1", "1", "5"), "");
        EXPECT_EQ(post("jxc_spls1", "X1", "K3", "A1", "1", "6"), "");
        EXPECT_EQ(post("jxc_cgrk1", "R5", "K1", "A2", "5", "3.3"), "");
        EXPECT_EQ(post("jxc_cgrk1", "R6", "K1", "B1", "2", "8", "P1"), "");
        vextest::seed(db(), "INSERT INTO store_bill (bill_id, flag, kclx, room_id, provide_id, input_date, sh_czybh) "
                            "VALUES ('AUD', '4', 'LS', 'K1', '200000001', ?, 'x')",
                      {year() + QStringLiteral("-05-01 10:00:00")});
        QStringList outcomes;
        outcomes << sell("T1", "A1", "1") << sell("T2", "A1", "2") << sell("T1", "A2", "1.5", "K1", "")
                 << sell("T1", "A1", "1") // replaces the bill's line of A1
                 << sell("T3", "A1", "1", "K2") << sell("T4", "A1", "1", "K2") // K2 emptied
                 << sell("T5", "A1", "3") << sell("T6", "A1", "1") // K1 emptied: the goods' last stock
                 << sell("T7", "A1", "1") << sell("T8", "B1", "1") << sell("AUD", "A2", "1")
                 << sell("T9", "A2", "1", "K9") << sell("T10", "A2", "0");
        expectConsistent(withCommit ? "with the commit" : "the long way");
        return std::pair{outcomes, masked(dump(db(), tables))};
    };
    const auto [longOutcomes, longRows] = sequence(false);
    const auto [outcomes, rows] = sequence(true);
    procedures::sendTillSalesWithCommit(true);
    // Both ways refuse at the call: what the costed statement cannot write takes the long way before the commit.
    EXPECT_EQ(longOutcomes.join(','), QStringLiteral(",,,,,,,,call E09,,call E10,call E04,call E07"));
    EXPECT_EQ(outcomes.join(','), longOutcomes.join(','));
    EXPECT_EQ(rows, longRows);
    // With the commit, the sales the statement can write go without the long way: their headers were written once.
    if (vextest::onPostgres()) {
        const qint64 before = db::scalar(db(), "SELECT last_value FROM store_bill_id_seq").toLongLong();
        EXPECT_EQ(post("jxc_cgrk1", "R9", "K1", "A1", "2", "10"), "");
        const qint64 receipt = db::scalar(db(), "SELECT last_value FROM store_bill_id_seq").toLongLong();
        EXPECT_EQ(sell("T11", "A1", "1"), "");
        EXPECT_EQ(db::scalar(db(), "SELECT last_value FROM store_bill_id_seq").toLongLong(), receipt + 1);
        EXPECT_EQ(receipt, before + 1);
        // The goods' first sale of the month in a room takes the long way (its header is written twice), which adds
        // the month's rows; the next sale there goes without it.
        EXPECT_EQ(post("jxc_cgrk1", "R10", "K3", "A1", "2", "10"), "");
        const qint64 second = db::scalar(db(), "SELECT last_value FROM store_bill_id_seq").toLongLong();
        EXPECT_EQ(sell("T12", "A1", "1", "K3"), "");
        EXPECT_EQ(db::scalar(db(), "SELECT last_value FROM store_bill_id_seq").toLongLong(), second + 2);
        EXPECT_EQ(sell("T13", "A1", "1", "K3"), "");
        EXPECT_EQ(db::scalar(db(), "SELECT last_value FROM store_bill_id_seq").toLongLong(), second + 3);
        expectConsistent("the first sale of the month in a room");
    }
}

// Tills queue for a goods among themselves before its row lock; a back-office bill takes the row lock alone. A sale
// waiting behind such a bill must sell from the stock the bill committed, never from what it read before, whether it
// takes the long way or goes to the server with its commit.
TEST_F(StockTest, ATillWaitsForTheGoodsABackOfficeBillHoldsAndSellsFromWhatItCommitted)
{
    if (!vextest::onPostgres())
        GTEST_SKIP() << "row locks are PostgreSQL's";
    for (const char *way : {"sell", "sell-with-commit"}) {
        SCOPED_TRACE(way);
        SetUp();
        // Dated today: the month the sale is dated in has its month-end rows, which a sale sent with its commit
        // needs to go without the long way.
        ASSERT_EQ(post("jxc_cgrk1", "R1", "K1", "A1", "1", "10", QString(),
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
                  "");
        const qint64 headers = db::scalar(db(), "SELECT last_value FROM store_bill_id_seq").toLongLong();
        db::Transaction tx(db());
        ASSERT_EQ(post("jxc_cgrk1", "R2", "K1", "A1", "2", "16"), ""); // holds A1 until the commit
        auto till = child(*this, way, "TILLA");
        ASSERT_TRUE(someoneWaitsOnALock(*this));
        tx.commit();
        ASSERT_TRUE(till->waitForFinished(30000));
        EXPECT_EQ(outcome(*till, "result "), "ok");
        // 3 units worth 42 in stock when the sale could go on: it sold one at their average, 14, in every row that
        // names the cost.
        EXPECT_EQ(num("SELECT current_num FROM material_list_room WHERE room_id = 'K1' AND material_id = 'A1'"), "2");
        EXPECT_EQ(num("SELECT kc_money FROM material_list_room WHERE room_id = 'K1' AND material_id = 'A1'"), "28");
        for (const auto &[table, money] : {std::pair{"store_bill_list", "14"}, {"store_bill_list_pchz", "14"},
                                           {"store_move", "-14"}}) {
            EXPECT_EQ(num(QStringLiteral("SELECT cb_price FROM %1 WHERE bill_id = 'TILLA'").arg(table)), "14") << table;
            EXPECT_EQ(num(QStringLiteral("SELECT cb_money FROM %1 WHERE bill_id = 'TILLA'").arg(table)), money) << table;
        }
        // The sale went without the long way: the two receipts' headers and its own, each written once.
        if (std::string(way) == "sell-with-commit") {
            EXPECT_EQ(db::scalar(db(), "SELECT last_value FROM store_bill_id_seq").toLongLong(), headers + 2);
        }
        expectConsistent("a till behind a back-office bill");
    }
}

// A sale takes the goods lock last: one refused for what its header names never waits for the goods another
// workstation is posting (PostgreSQL; SQLite's write lock is one for the whole database).
TEST_F(StockTest, ASaleRefusedForItsHeaderDoesNotWaitForTheGoodsAnotherTillHolds)
{
    if (!vextest::onPostgres())
        GTEST_SKIP() << "row locks are PostgreSQL's";
    ASSERT_EQ(post("jxc_cgrk1", "R1", "K1", "A1", "3", "10"), "");
    db::Transaction tx(db());
    ASSERT_EQ(callLine(db(), "jxc_spls_client", tillSale("TILLX")), ""); // holds A1 until the commit
    auto other = child(*this, "sell", "TILLY", "A1", "K9");
    ASSERT_TRUE(other->waitForFinished(30000));
    EXPECT_EQ(outcome(*other, "result "), "E04"); // not E21 after the lock timeout
    tx.commit();
    expectConsistent("refused beside a held goods");
}

TEST_F(StockTest, ABillNumberCreatedByTwoWorkstationsAtOnceIsRefusedToTheSecond)
{
    ASSERT_EQ(post("jxc_cgrk1", "R1", "K1", "A1", "3", "10"), "");
    ASSERT_EQ(post("jxc_cgrk1", "R2", "K1", "A2", "3", "4"), "");
    // This workstation creates bill TILLX and keeps its transaction open; another posts other goods under the
    // same number meanwhile.
    db::Transaction tx(db());
    ASSERT_EQ(callLine(db(), "jxc_spls_client", tillSale("TILLX")), "");
    auto other = child(*this, "sell", "TILLX", "A2");
    if (vextest::onPostgres()) {
        // The other waits on the bill number's unique index.
        ASSERT_TRUE(someoneWaitsOnALock(*this));
    } else {
        QThread::msleep(300); // SQLite: the other waits for the write lock
    }
    tx.commit();
    ASSERT_TRUE(other->waitForFinished(30000));
    const QString result = outcome(*other, "result ");
    if (vextest::onPostgres()) {
        // Its header insert met the committed one: refused, and nothing of its line is left.
        EXPECT_EQ(result, "E18");
        EXPECT_EQ(num("SELECT current_num FROM material_list WHERE material_id = 'A2'"), "3");
        EXPECT_EQ(vextest::count(db(), "store_bill_list", "bill_id = 'TILLX'"), 1);
    } else {
        // The write lock ran the two one after the other: the second found the bill and added its line.
        EXPECT_EQ(result, "ok");
        EXPECT_EQ(num("SELECT current_num FROM material_list WHERE material_id = 'A2'"), "2");
        EXPECT_EQ(vextest::count(db(), "store_bill_list", "bill_id = 'TILLX'"), 2);
    }
    EXPECT_EQ(vextest::count(db(), "store_bill", "bill_id = 'TILLX'"), 1);
    EXPECT_EQ(num("SELECT current_num FROM material_list WHERE material_id = 'A1'"), "2");
    expectConsistent("same number");
}

} // namespace
} // namespace stocktest
