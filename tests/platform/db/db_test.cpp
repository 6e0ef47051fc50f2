#include "platform/db/db.h"
#include "platform/db/decimal.h"
#include "tests/support/support.h"

using db::ConnectionSpec;

TEST(ConnectionSpec, ParsesBothDriversAndNeverHoldsAPassword)
{
    auto s = ConnectionSpec::parse("Driver=QSQLITE;Database=data/gzjxc.sqlite");
    EXPECT_TRUE(s.isSqlite());
    EXPECT_EQ(s.database, "data/gzjxc.sqlite");

    auto p = ConnectionSpec::parse("driver=qpsql; Host=db1 ;Port=5433;Database=GZJXC;User=shop;Password=secret");
    EXPECT_EQ(p.engine(), db::Engine::PostgreSQL);
    EXPECT_EQ(p.host, "db1");
    EXPECT_EQ(p.port, 5433);
    EXPECT_EQ(p.user, "shop");
    EXPECT_FALSE(p.toString().contains("secret"));
    EXPECT_EQ(ConnectionSpec::parse(p.toString()).toString(), p.toString());

    for (const char *bad : {"--", "Driver=QODBC;Database=x", "Driver=QSQLITE", "Driver=QPSQL;Database=a;Port=x"})
        EXPECT_THROW(ConnectionSpec::parse(bad), db::Error) << bad;
}

TEST(ConnectionSpec, AccountSetSwitchReplacesOnlyTheFirstGzjxcIgnoringCase)
{
    struct Case {
        const char *in, *db, *out;
    } cases[] = {
        {"Driver=QPSQL;Host=h;Database=GZJXC;User=gzjxc", "shop2", "Driver=QPSQL;Host=h;Database=shop2;User=gzjxc"},
        {"Driver=QSQLITE;Database=data/GzJxc.sqlite", "b", "Driver=QSQLITE;Database=data/b.sqlite"},
        {"Driver=QSQLITE;Database=data/other.sqlite", "b", "Driver=QSQLITE;Database=data/other.sqlite"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(db::replaceFirstGzjxc(c.in, c.db), QString(c.out)) << c.in;
}

TEST(ConnectionSpec, WithDatabaseKeepsTheSqliteFolder)
{
    auto s = ConnectionSpec::parse("Driver=QSQLITE;Database=/x/data/gzjxc.sqlite").withDatabase("shop2");
    EXPECT_EQ(s.sqlitePath(), "/x/data/shop2.sqlite");
}

TEST(Open, UnreachableServerFailsClearly)
{
    qputenv("PGPASSWORD", "do-not-show-me");
    try {
        db::open("Driver=QPSQL;Host=127.0.0.1;Port=1;Database=nothing;User=nobody");
        FAIL() << "connected to port 1";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.text().contains("无法连接数据库")) << e.text().toStdString();
        EXPECT_FALSE(e.text().contains("do-not-show-me"));
    }
    qunsetenv("PGPASSWORD");
}

TEST(FmtNum, ShortestText)
{
    EXPECT_EQ(db::fmtNum(QVariant(30.0)), "30");
    EXPECT_EQ(db::fmtNum(QVariant(QStringLiteral("30.0000"))), "30");
    EXPECT_EQ(db::fmtNum(QVariant(QStringLiteral("-0.7500"))), "-0.75");
    EXPECT_EQ(db::fmtNum(QVariant(qlonglong(12))), "12");
    EXPECT_EQ(db::fmtNum(QVariant(2.00005)), "2.0001");
    EXPECT_EQ(db::fmtNum(QVariant()), "");
}

TEST(Decimal, ParseRoundAndArithmetic)
{
    using db::Decimal;
    struct Case {
        const char *text;
        const char *shown;
    } cases[] = {{"12", "12"}, {"-0.5", "-0.5"}, {"+3.", "3"}, {".25", "0.25"}, {"1.00005", "1.0001"},
                 {"-1.00005", "-1.0001"}, {"0.00004", "0"}};
    for (const Case &c : cases) {
        auto d = Decimal::parse(c.text);
        ASSERT_TRUE(d) << c.text;
        EXPECT_EQ(d->toString(), QString(c.shown)) << c.text;
    }
    for (const char *bad : {"", "abc", "1e5", "1.2.3", "."})
        EXPECT_FALSE(Decimal::parse(bad)) << bad;
    EXPECT_EQ((Decimal::parse("3")->operator-() * *Decimal::parse("0.3333")).toString(), "-0.9999");
    EXPECT_EQ((*Decimal::parse("10") / *Decimal::parse("3")).toString(), "3.3333");
    EXPECT_EQ(Decimal::parse("2.345")->r2().toString(), "2.35");
    EXPECT_EQ(Decimal::parse("-2.345")->r2().toString(), "-2.35");
    EXPECT_EQ(Decimal::fromDouble(0.1 + 0.2).toString(), "0.3");
}

// ---- On the engine of the run (SQLite, or PostgreSQL with VEX_TEST_PG) ----------------------------------------------

class DbLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        db::exec(d.db(), "CREATE TABLE t (id integer PRIMARY KEY, name varchar(20), d varchar(19))");
    }
    int rows() { return vextest::count(d.db(), "t"); }
    vextest::EmptyDatabase d;
};

TEST_F(DbLayer, BoundValuesAreNeverSql)
{
    const QString evil = QStringLiteral("x'); DROP TABLE t; --");
    db::exec(d.db(), "INSERT INTO t (id, name) VALUES (?, ?)", {1, evil.left(20)});
    db::Query q(d.db(), "SELECT name FROM t WHERE name = :n");
    q.bind(":n", evil.left(20));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), evil.left(20));
}

TEST_F(DbLayer, TransactionRollsBackUnlessCommitted)
{
    {
        db::Transaction tx(d.db());
        db::exec(d.db(), "INSERT INTO t (id, name) VALUES (1, 'a')");
        EXPECT_TRUE(db::inTransaction(d.db()));
    }
    EXPECT_FALSE(db::inTransaction(d.db()));
    EXPECT_EQ(rows(), 0);
    {
        db::Transaction tx(d.db());
        db::exec(d.db(), "INSERT INTO t (id, name) VALUES (1, 'a')");
        tx.commit();
    }
    EXPECT_EQ(rows(), 1);
}

TEST_F(DbLayer, NestedTransactionUsesSavepoint)
{
    db::Transaction outer(d.db());
    db::exec(d.db(), "INSERT INTO t (id, name) VALUES (1, 'a')");
    {
        db::Transaction inner(d.db());
        db::exec(d.db(), "INSERT INTO t (id, name) VALUES (2, 'b')");
        EXPECT_THROW(db::exec(d.db(), "INSERT INTO t (id, name) VALUES (1, 'dup')"), db::Error);
    } // inner rolls back to its savepoint; the outer transaction stays usable, on PostgreSQL too
    db::exec(d.db(), "INSERT INTO t (id, name) VALUES (3, 'c')");
    outer.commit();
    EXPECT_EQ(rows(), 2);
}

TEST_F(DbLayer, SqliteWriteTransactionsBeginImmediately)
{
    if (d.engine() != db::Engine::SQLite)
        GTEST_SKIP() << "SQLite only";
    QSqlDatabase other = d.openAnother("second");
    db::exec(other, "PRAGMA busy_timeout=100");
    db::Transaction tx(d.db());
    // The first transaction holds the write lock before it writes anything.
    try {
        db::exec(other, "BEGIN IMMEDIATE");
        db::exec(other, "ROLLBACK");
        FAIL() << "a second writer got the lock";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.code(), "E21");
    }
}

TEST_F(DbLayer, PeriodPredicateCountsADateAloneAsTheWholeDay)
{
    struct Row {
        int id;
        const char *d;
    } rowsIn[] = {{1, "2024-03-15"},          {2, "2024-03-15 00:00:00"}, {3, "2024-03-20 23:59:59"},
                  {4, "2024-03-21 00:00:00"}, {5, "2024-03-14"},          {6, "2024-03-20"}};
    for (const Row &r : rowsIn)
        db::exec(d.db(), "INSERT INTO t (id, d) VALUES (?, ?)", {r.id, QString(r.d)});
    db::Query q(d.db(), "SELECT id FROM t WHERE " + db::dialect::periodPredicate("d") + " ORDER BY id");
    db::dialect::bindPeriod(q, "2024-03-15 00:00:01", "2024-03-20 23:59:59");
    q.exec();
    QList<int> ids;
    while (q.next())
        ids << q.value(0).toInt();
    EXPECT_EQ(ids, (QList<int>{1, 2, 3, 6}));
}

TEST_F(DbLayer, CaseInsensitivePatternWithEscapes)
{
    const char *names[] = {"Ray-Ban 3025", "RAYBAN", "50%_off", "50 off", "a\\b"};
    int id = 0;
    for (const char *n : names)
        db::exec(d.db(), "INSERT INTO t (id, name) VALUES (?, ?)", {++id, QString(n)});
    auto match = [&](const QString &typed) {
        db::Query q(d.db(), "SELECT COUNT(*) FROM t WHERE " + db::dialect::likeCI("name", ":p"));
        q.bind(":p", db::dialect::containsPattern(typed));
        q.exec();
        q.next();
        return q.value(0).toInt();
    };
    EXPECT_EQ(match("rayban"), 1);
    EXPECT_EQ(match("ray"), 2);
    EXPECT_EQ(match("%_"), 1);
    EXPECT_EQ(match("0_o"), 0);
    EXPECT_EQ(match("\\"), 1);
}

TEST_F(DbLayer, ServerTimeAndUpsert)
{
    const QString now = db::dialect::serverNowText(d.db());
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(now).hasMatch()) << now.toStdString();
    const QString sql = db::dialect::upsert("t", {"id", "name"}, {"id"});
    db::exec(d.db(), sql, {1, "a"});
    db::exec(d.db(), sql, {1, "b"});
    EXPECT_EQ(db::scalar(d.db(), "SELECT name FROM t WHERE id = 1").toString(), "b");
    EXPECT_EQ(rows(), 1);
}
