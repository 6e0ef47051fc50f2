#include "platform/db/db.h"
#include "platform/db/write_wall.h"
#include "platform/db/decimal.h"
#include "platform/db/engine_amounts.h"
#include "platform/db/pg_direct.h"
#include "platform/db/procs.h"
#include "platform/db/write.h"
#include "platform/sys/logging.h"
#include "tests/support/line_cutter.h"
#include "tests/support/refusing_commit.h"
#include "tests/support/caught_messages.h"
#include "tests/support/support.h"
#include "tests/support/seeding.h"
#include "tests/support/table_holder.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cmath>
#include <functional>
#include <libpq-fe.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>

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
                 {"-1.00005", "-1.0001"}, {"0.00004", "0"}, {" 7\t", "7"}, {"1.99995", "2"}, {"-0", "0"},
                 {"\u00a012.5\u00a0", "12.5"}};
    for (const Case &c : cases) {
        auto d = Decimal::parse(c.text);
        ASSERT_TRUE(d) << c.text;
        EXPECT_EQ(d->toString(), QString(c.shown)) << c.text;
    }
    for (const char *bad : {"", "abc", "1e5", "1.2.3", ".", "-", "+.", " ", "1 2", "--1", "１２"})
        EXPECT_FALSE(Decimal::parse(bad)) << bad;
    EXPECT_EQ((Decimal::parse("3")->operator-() * *Decimal::parse("0.3333")).toString(), "-0.9999");
    EXPECT_EQ((*Decimal::parse("10") / *Decimal::parse("3")).toString(), "3.3333");
    EXPECT_EQ(Decimal::parse("2.345")->r2().toString(), "2.35");
    EXPECT_EQ(Decimal::parse("-2.345")->r2().toString(), "-2.35");
    EXPECT_EQ(Decimal::fromDouble(0.1 + 0.2).toString(), "0.3");
    EXPECT_EQ(Decimal::parse("-99999999999999.9999")->toString(), "-99999999999999.9999");
    EXPECT_EQ(Decimal::parse("0099999999999999.9999")->toString(), "99999999999999.9999");
}

// A stored real reads as the decimal its text of eight places rounds to, whichever way it is read.
TEST(Decimal, RealsReadAsTheirTextOfEightPlaces)
{
    using db::Decimal;
    QList<double> reals = {0.0, -0.0, 12.5, -62.5, 0.1 + 0.2, 1.00005, 2.675, 1e6 + 0.3, 9999999.9999, 1e7 + 0.5,
                           123456789.1234, 0.00004999, -1.99995, 3.0 / 7.0};
    for (int i = 0; i < 2000; ++i) // sums and products as stock money comes to be, of up to four places
        reals << (i * 37 % 100000) / 10000.0 * (i % 7 + 1) + i / 100.0;
    for (const double x : reals) {
        const std::optional<Decimal> text = Decimal::parse(QString::number(x, 'f', 8));
        ASSERT_TRUE(text) << x;
        EXPECT_EQ(Decimal::fromVariant(QVariant(x)), *text) << qPrintable(QString::number(x, 'g', 17));
    }
}

TEST(Decimal, OverflowDivisionByZeroAndNonNumbersThrow)
{
    using db::Decimal;
    const Decimal max = *Decimal::parse("99999999999999.9999");
    const Decimal unit = Decimal::fromInt(1);
    struct Case {
        const char *what;
        std::function<Decimal()> op;
        const char *code; // "" for a plain error
    } cases[] = {
        {"divide by zero", [&] { return unit / Decimal(); }, ""},
        {"add", [&] { return max + *Decimal::parse("0.0001"); }, ""},
        {"subtract", [&] { return -max - *Decimal::parse("0.0001"); }, ""},
        {"multiply", [&] { return max * Decimal::fromInt(2); }, ""},
        {"multiply huge", [&] { return max * max; }, ""},
        {"divide", [&] { return max / *Decimal::parse("0.5"); }, ""},
        {"round up", [&] { return max.round(2); }, ""},
        {"parse", [&] { return *Decimal::parse("100000000000000"); }, "E25"},
        {"int", [&] { return Decimal::fromInt(100000000000000LL); }, ""},
        {"text", [&] { return Decimal::fromVariant(QStringLiteral("abc")); }, "E25"},
        {"empty text", [&] { return Decimal::fromVariant(QStringLiteral("")); }, "E25"},
        {"boolean", [&] { return Decimal::fromVariant(true); }, "E25"},
        {"big integer", [&] { return Decimal::fromVariant(qlonglong(100000000000000LL)); }, "E25"},
        {"NaN", [&] { return Decimal::fromDouble(std::nan("")); }, "E25"},
        {"infinity", [&] { return Decimal::fromDouble(HUGE_VAL); }, "E25"},
        {"1e14", [&] { return Decimal::fromDouble(1e14); }, "E25"},
        {"-1e14 variant", [&] { return Decimal::fromVariant(-1e14); }, "E25"},
    };
    for (const Case &c : cases) {
        try {
            const Decimal d = c.op();
            ADD_FAILURE() << c.what << " gave " << d.toString().toStdString();
        } catch (const db::Error &e) {
            EXPECT_EQ(e.code(), QString(c.code)) << c.what;
        }
    }
    EXPECT_FALSE(Decimal::tryFromVariant(QStringLiteral("x")));
    EXPECT_EQ(Decimal::fromVariant(QVariant()).toString(), "0");
    EXPECT_EQ((max - unit + unit).toString(), "99999999999999.9999");
    EXPECT_EQ(Decimal::fromVariant(QStringLiteral("30.0000")).toString(), "30"); // PostgreSQL's text of a numeric
}

TEST(Decimal, OverflowMessagesNameTheOperation)
{
    using db::Decimal;
    const Decimal max = *Decimal::parse("99999999999999.9999");
    const struct {
        const char *operation;
        std::function<Decimal()> op;
    } cases[] = {
        {"加", [&] { return max + max; }},
        {"减", [&] { return -max - max; }},
        {"乘", [&] { return max * max; }},
        {"除", [&] { return max / *Decimal::parse("0.5"); }},
        {"舍入", [&] { return max.round(2); }},
        {"整数", [&] { return Decimal::fromInt(100000000000000LL); }},
    };
    for (const auto &c : cases) {
        try {
            c.op();
            ADD_FAILURE() << c.operation;
        } catch (const db::Error &e) {
            EXPECT_EQ(e.text(), QStringLiteral("数值超出范围（%1）：绝对值不能超过 99999999999999.9999")
                                    .arg(QString::fromUtf8(c.operation)));
        }
    }
}

TEST(Decimal, MulDivIsExactRoundedOnceAndRefusesTheRange)
{
    using db::Decimal;
    auto d = [](const char *t) { return *Decimal::parse(t); };
    const struct {
        const char *a, *b, *c;
        int decimals;
        const char *result; // nullptr: beyond the range
    } cases[] = {
        {"2", "15.4545", "1", 2, "30.91"},
        {"0.005", "1", "1", 2, "0.01"},
        {"-0.005", "1", "1", 2, "-0.01"},
        {"1", "10", "3", 4, "3.3333"},
        {"99999999999999.9999", "99999999999999.9999", "99999999999999.9999", 4, "99999999999999.9999"},
        {"6901234567890", "270", "1", 2, nullptr},
        {"10000000", "180000000", "1", 2, nullptr},
        {"-10000000", "180000000", "1", 2, nullptr},
        {"10000000000", "1", "0.0001", 4, nullptr},
    };
    for (const auto &c : cases) {
        const auto r = Decimal::mulDiv(d(c.a), d(c.b), d(c.c), c.decimals);
        if (c.result)
            EXPECT_EQ(r ? r->toString() : QStringLiteral("out of range"), c.result) << c.a << " " << c.b;
        else
            EXPECT_FALSE(r) << c.a << " × " << c.b << " gave " << r->toString().toStdString();
    }
    EXPECT_FALSE(Decimal::lineMoney(d("6901234567890"), d("270")));
    EXPECT_EQ(Decimal::lineMoney(d("3"), d("0.3333"))->toString(), "1");
    EXPECT_THROW(Decimal::mulDiv(d("1"), d("1"), Decimal(), 2), db::Error);
}

// ---- On the engine of the run (SQLite, or PostgreSQL with VEX_TEST_PG) ----------------------------------------------

class DbLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        vextest::seed(d.db(), "CREATE TABLE t (id integer PRIMARY KEY, name varchar(20), d varchar(19))");
    }
    int rows() { return vextest::count(d.db(), "t"); }
    // The ids of t as a connection reads them, in order, joined by commas.
    static QString ids(const QSqlDatabase &c)
    {
        QStringList out;
        for (db::Result r = db::exec(c, "SELECT id FROM t ORDER BY id"); r.next();)
            out << r.value(0).toString();
        return out.join(',');
    }
    // The layer's own tests run its statements directly, below the write door.
    vextest::EmptyDatabase d;
    vextest::Seeding seeding{d.db()};
};

TEST_F(DbLayer, BoundValuesAreNeverSql)
{
    const QString evil = QStringLiteral("x'); DROP TABLE t; --");
    vextest::seed(d.db(), "INSERT INTO t (id, name) VALUES (?, ?)", {1, evil.left(20)});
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
        vextest::seed(d.db(), "INSERT INTO t (id, name) VALUES (1, 'a')");
        EXPECT_TRUE(db::inTransaction(d.db()));
    }
    EXPECT_FALSE(db::inTransaction(d.db()));
    EXPECT_EQ(rows(), 0);
    {
        db::Transaction tx(d.db());
        vextest::seed(d.db(), "INSERT INTO t (id, name) VALUES (1, 'a')");
        tx.commit();
    }
    EXPECT_EQ(rows(), 1);
}

TEST_F(DbLayer, NestedTransactionUsesSavepoint)
{
    db::Transaction outer(d.db());
    vextest::seed(d.db(), "INSERT INTO t (id, name) VALUES (1, 'a')");
    {
        db::Transaction inner(d.db());
        vextest::seed(d.db(), "INSERT INTO t (id, name) VALUES (2, 'b')");
        EXPECT_THROW(vextest::seed(d.db(), "INSERT INTO t (id, name) VALUES (1, 'dup')"), db::Error);
    } // inner rolls back to its savepoint; the outer transaction stays usable, on PostgreSQL too
    vextest::seed(d.db(), "INSERT INTO t (id, name) VALUES (3, 'c')");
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
        db::Transaction second(other);
        FAIL() << "a second writer got the lock";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.code(), "E21");
    }
}

// A read snapshot reads one moment and takes no lock a writer waits for: another connection writes and commits at once
// meanwhile, unseen until the snapshot ends; a write begun inside it is refused, not mixed into it.
TEST_F(DbLayer, ReadSnapshotReadsOneMomentWhileWritersGoOn)
{
    vextest::seed(d.db(), "INSERT INTO t (id, name) VALUES (1, 'a')");
    QSqlDatabase other = d.openAnother("writer");
    if (d.engine() == db::Engine::SQLite)
        db::exec(other, "PRAGMA busy_timeout=100");
    db::setLockTimeout(100);
    {
        const db::ReadSnapshot moment(d.db());
        EXPECT_EQ(ids(d.db()), "1");
        db::Transaction write(other);
        vextest::seed(other, "INSERT INTO t (id, name) VALUES (2, 'b')");
        vextest::seed(other, "UPDATE t SET name = 'c' WHERE id = 1");
        write.commit();
        EXPECT_EQ(ids(d.db()), "1");
        EXPECT_EQ(db::scalar(d.db(), "SELECT name FROM t WHERE id = 1").toString(), "a");
        EXPECT_THROW(db::Transaction inside(d.db()), db::Error);
        const db::ReadSnapshot nested(d.db()); // inside the snapshot: the same moment
        EXPECT_EQ(ids(d.db()), "1");
    }
    db::setLockTimeout(10000);
    EXPECT_EQ(ids(d.db()), "1,2");
    db::Transaction write(d.db());
    vextest::seed(d.db(), "INSERT INTO t (id, name) VALUES (3, 'd')");
    write.commit();
    EXPECT_EQ(ids(other), "1,2,3");
}

TEST_F(DbLayer, CaseInsensitivePatternWithEscapes)
{
    const char *names[] = {"Ray-Ban 3025", "RAYBAN", "50%_off", "50 off", "a\\b"};
    int id = 0;
    for (const char *n : names)
        vextest::seed(d.db(), "INSERT INTO t (id, name) VALUES (?, ?)", {++id, QString(n)});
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

TEST_F(DbLayer, ServerTimeIsTextToTheSecond)
{
    const QString now = db::dialect::serverNowText(d.db());
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(now).hasMatch()) << now.toStdString();
}

TEST_F(DbLayer, ServerTimeCutsTheFractionOff)
{
    // Within one statement both engines read one moment; the stamp must be that moment's second, never the next
    // (half of all moments lie in the later half of their second, so twenty tries meet one).
    const QString precise = d.engine() == db::Engine::SQLite
                                ? QStringLiteral("strftime('%Y-%m-%d %H:%M:%f','now','localtime')")
                                : QStringLiteral("to_char(LOCALTIMESTAMP,'YYYY-MM-DD HH24:MI:SS.US')");
    for (int i = 0; i < 20; ++i) {
        QSqlQuery q = db::exec(d.db(), "SELECT " + db::dialect::serverNow(d.engine()) + ", " + precise);
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), q.value(1).toString().left(19)) << q.value(1).toString().toStdString();
        QTest::qWait(7);
    }
}

TEST_F(DbLayer, DriverErrorsAreClassifiedAndKeepTheirCause)
{
    vextest::seed(d.db(), "CREATE TABLE c (id integer PRIMARY KEY, n varchar(5) NOT NULL, v integer CHECK (v > 0))");
    vextest::seed(d.db(), "INSERT INTO c (id, n, v) VALUES (1, 'a', 1)");
    struct Case {
        QVariantList row;
        db::ErrorKind kind;
    } cases[] = {
        {{1, "b", 1}, db::ErrorKind::Unique},
        {{2, QVariant(QMetaType(QMetaType::QString)), 1}, db::ErrorKind::NotNull},
        {{3, "c", -1}, db::ErrorKind::Check},
    };
    const QString sql = "INSERT INTO c (id, n, v) VALUES (?, ?, ?)";
    for (const Case &c : cases) {
        try {
            db::exec(d.db(), sql, c.row);
            ADD_FAILURE() << "no error for " << int(c.kind);
        } catch (const db::Error &e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_EQ(e.statement(), sql);
            EXPECT_FALSE(e.driverText().isEmpty());
            EXPECT_TRUE(e.text().startsWith("数据库错误：")) << e.text().toStdString();
            EXPECT_TRUE(e.cause().contains(sql) && e.cause().contains(e.driverText()));
        }
    }
    // The kept statement of the failed insert is reused for a good row.
    db::exec(d.db(), sql, {4, "d", 4});
    EXPECT_EQ(vextest::count(d.db(), "c"), 2);
}

TEST_F(DbLayer, PreparedStatementsAreKeptPerConnectionAndNeverShared)
{
    const QString sql = "SELECT name FROM t WHERE id = ?";
    vextest::seed(d.db(), "INSERT INTO t (id, name) VALUES (1, 'a'), (2, 'b')");
    auto fetch = [](db::Query &q, int id) {
        q.add(id).exec();
        return q.next() ? q.value(0).toString() : QString();
    };
    const QSqlResult *kept = nullptr;
    {
        db::Query q(d.db(), sql);
        EXPECT_EQ(fetch(q, 1), "a");
        kept = q.raw().result();
    }
    {
        db::Query q(d.db(), sql);
        EXPECT_EQ(q.raw().result(), kept); // the same prepared statement, executed again
        EXPECT_EQ(fetch(q, 2), "b");
        // Still in use: a second statement of the same text gets one of its own.
        db::Query inner(d.db(), sql);
        EXPECT_NE(inner.raw().result(), kept);
        EXPECT_EQ(fetch(inner, 1), "a");
        EXPECT_FALSE(q.next());
    }
    // exec and scalar keep theirs too.
    const QSqlResult *viaExec = nullptr;
    {
        db::Result r = db::exec(d.db(), "SELECT name FROM t WHERE id >= ? ORDER BY id", {1});
        viaExec = r.raw().result();
        ASSERT_TRUE(r.next());
        EXPECT_EQ(r.value(0).toString(), "a");
    }
    db::Result r = db::exec(d.db(), "SELECT name FROM t WHERE id >= ? ORDER BY id", {2});
    EXPECT_EQ(r.raw().result(), viaExec);
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value(0).toString(), "b");
    EXPECT_EQ(db::scalar(d.db(), "SELECT name FROM t WHERE id >= ? ORDER BY id", {1}).toString(), "a");
    // Texts alike in length and most characters are still two statements.
    const QString upper = "SELECT name FROM t WHERE id = ? ORDER BY id", lower = "SeLECT name FROM t WHERE id = ? ORDER BY id";
    const QSqlResult *first = nullptr;
    {
        db::Query q(d.db(), upper);
        EXPECT_EQ(fetch(q, 1), "a");
        first = q.raw().result();
    }
    db::Query other(d.db(), lower);
    EXPECT_NE(other.raw().result(), first);
    EXPECT_EQ(other.sql(), lower);
    EXPECT_EQ(fetch(other, 2), "b");
}

// A statement is found again by its text, whether the caller passes the very characters it was kept under or a copy
// made anew; texts made and dropped over and over, alike but for one character, never run each other's statement.
TEST_F(DbLayer, KeptStatementsAreFoundByTheirTextWhereverItLies)
{
    vextest::seed(d.db(), "INSERT INTO t (id, name) VALUES (1, 'a'), (2, 'b'), (3, 'c')");
    auto fetch = [this](const QString &sql, int id) {
        db::Query q(d.db(), sql);
        q.add(id).exec();
        return std::pair{q.next() ? q.value(0).toString() : QString(), q.raw().result()};
    };
    static const QString literal = QStringLiteral("SELECT name FROM t WHERE id = ? + 0");
    const auto [name, kept] = fetch(literal, 1);
    EXPECT_EQ(name, "a");
    EXPECT_EQ(fetch(literal, 2).second, kept);
    const QString copy = QString::fromUtf8(literal.toUtf8());
    ASSERT_NE(copy.constData(), literal.constData());
    EXPECT_EQ(fetch(copy, 3), std::pair(QStringLiteral("c"), kept));
    for (int round = 0; round < 20; ++round) {
        for (int add = 0; add < 2; ++add) {
            const QString sql = QStringLiteral("SELECT name FROM t WHERE id = ? + %1").arg(add);
            EXPECT_EQ(fetch(sql, 1).first, add == 0 ? "a" : "b") << round;
        }
    }
}

// A Query may run its statement past Qt (SQLite); what it binds and reads must be what Qt's driver binds and reads.
TEST_F(DbLayer, QueryBindsAndReadsValuesAsTheDriverDoes)
{
    vextest::seed(d.db(), "CREATE TABLE v (id integer PRIMARY KEY, i bigint, r numeric(18,4), x varchar(40))");
    const QString insert = "INSERT INTO v (id, i, r, x) VALUES (?, ?, ?, ?)";
    const struct {
        QVariant i, r, x;
    } rows[] = {
        {7, 2.5, QStringLiteral("镜片 ä")},
        {qint64(1) << 40, QStringLiteral("12.3456"), QString()},  // a null text binds as NULL
        {QVariant(), -0.125, QString("")},                         // an empty text stays a text
        {QVariant(3u), 0, QDate(2026, 12, 13)},                     // a date is bound by the driver itself
    };
    int id = 0;
    for (const auto &row : rows) {
        db::Query q(d.db(), insert);
        q.add(++id).add(row.i).add(row.r).add(row.x).exec();
        EXPECT_EQ(q.rowsAffected(), 1);
    }
    const QString select = "SELECT id, i, r, x, i + 1 AS plus FROM v WHERE id = ?";
    for (int n = 1; n <= id; ++n) {
        db::Query q(d.db(), select);
        q.add(n).exec();
        ASSERT_TRUE(q.next());
        db::Result viaQt = db::exec(d.db(), select + " AND 1 = 1", {n});
        ASSERT_TRUE(viaQt.next());
        for (int c = 0; c < 5; ++c) {
            EXPECT_EQ(q.value(c).typeId(), viaQt.value(c).typeId()) << n << '/' << c;
            EXPECT_EQ(q.value(c).isNull(), viaQt.value(c).isNull()) << n << '/' << c;
            EXPECT_EQ(q.value(c).toString(), viaQt.value(c).toString()) << n << '/' << c;
        }
        EXPECT_EQ(q.value("PLUS").toString(), viaQt.value("plus").toString());
        EXPECT_EQ(q.record().fieldName(4), "plus");
        EXPECT_FALSE(q.next());
    }
    EXPECT_EQ(db::scalar(d.db(), "SELECT x FROM v WHERE id = ?", {4}).toString(), "2026-12-13");

    // SQLite: texts of several values in one statement are stored byte for byte as the driver stores them: ASCII,
    // other characters, a character outside the basic plane, and a lone half of one, a zero character; and ASCII
    // texts far longer than the statement's last ones, bound where those were.
    const QString texts[] = {QStringLiteral("G0001"),
                             QStringLiteral("镜片 ä, 12.5"),
                             QStringLiteral("框 👓 x"),
                             QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"),
                             QString(""),
                             QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
                             QString(300, QLatin1Char('x'))};
    vextest::seed(d.db(), "CREATE TABLE t3 (a text, b text, c text)");
    for (const QString &t : texts) {
        if (db::engineOf(d.db()) != db::Engine::SQLite)
            break;
        db::Query direct(d.db(), "INSERT INTO t3 (a, b, c) VALUES (?, ?, ?)");
        direct.add(t).add(t + t).add(QStringLiteral("x")).exec();
        vextest::seed(d.db(), "INSERT INTO t3 (a, b, c) VALUES (?, ?, ?) -- through the driver", {t, t + t, "y"});
        EXPECT_EQ(db::scalar(d.db(), "SELECT COUNT(*) || ' ' || COUNT(DISTINCT hex(a) || '/' || hex(b)) FROM t3")
                      .toString(),
                  "2 1")
            << qPrintable(t);
        vextest::seed(d.db(), "DELETE FROM t3");
    }

    // A named value used twice, and the rows an update reaches.
    db::Query named(d.db(), "SELECT COUNT(*) FROM v WHERE i = :k OR id = :k");
    named.bind(":k", 3).exec();
    ASSERT_TRUE(named.next());
    EXPECT_EQ(named.value(0).toInt(), 2);
    db::Query update(d.db(), "UPDATE v SET x = ? WHERE id > ?");
    update.add("y").add(1).exec();
    EXPECT_EQ(update.rowsAffected(), 3);

    // A refused write is classified like any other, and its kept statement serves the next row.
    db::Query dup(d.db(), insert);
    dup.add(1).add(0).add(0).add("z");
    try {
        dup.exec();
        ADD_FAILURE() << "duplicate key accepted";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.kind(), db::ErrorKind::Unique);
    }
    db::Query next(d.db(), insert);
    next.add(9).add(0).add(0).add("z").exec();
    EXPECT_EQ(vextest::count(d.db(), "v"), 5);
}

// Statements sent together run in order, each seeing what those before it did, read their rows as Query does, and
// stop at the first failure, which throws as the statement alone would.
TEST_F(DbLayer, StatementsRunTogetherInOrderAndStopAtTheFirstFailure)
{
    vextest::seed(d.db(), "CREATE TABLE v (id integer PRIMARY KEY, i bigint, r numeric(18,4), x varchar(40), b boolean)");
    const QString insert = QStringLiteral("INSERT INTO v (id, i, r, x, b) VALUES (?, ?, ?, ?, ?)");
    const QString select = QStringLiteral("SELECT id, i, r, x, b, i + 1 AS plus FROM v WHERE id = ?");
    // A double is bound by the driver in a way of its own: that statement goes through Qt.
    const QList<QVariantList> values = {{1, 7, QStringLiteral("12.3456"), QStringLiteral("镜片 '?' ä"), true},
                                        {2, qint64(1) << 40, QStringLiteral("-0.125"), QString(), false},
                                        {3, QVariant(), QStringLiteral("0"), QString(""), QVariant()},
                                        {4, 5, 2.5, QStringLiteral("x"), true}};
    for (const QVariantList &row : values) {
        db::Transaction tx(d.db());
        const auto read = db::runTogether(d.db(), {{insert, row}, {select, {row.at(0)}}, {select, {99}}});
        tx.commit();
        ASSERT_EQ(read.size(), 3);
        EXPECT_TRUE(read.at(0).isEmpty());
        EXPECT_TRUE(read.at(2).isEmpty());
        ASSERT_EQ(read.at(1).size(), 1) << "the insert before it is seen";
        db::Query q(d.db(), select);
        q.add(row.at(0)).exec();
        ASSERT_TRUE(q.next());
        for (int c = 0; c < 6; ++c) {
            const QVariant together = read.at(1).first().value(c);
            EXPECT_EQ(together.isNull(), q.value(c).isNull()) << row.at(0).toInt() << '/' << c;
            EXPECT_EQ(together.toString(), q.value(c).toString()) << row.at(0).toInt() << '/' << c;
            if (!q.value(c).isNull()) {
                EXPECT_EQ(together.typeId(), q.value(c).typeId()) << row.at(0).toInt() << '/' << c;
            }
        }
    }
    // The second statement fails: the third never runs, and the transaction rolls back as a whole.
    try {
        db::Transaction tx(d.db());
        db::runTogether(d.db(), {{insert, {5, 1, "1", "a", true}},
                                 {insert, {1, 1, "1", "dup", true}},
                                 {insert, {6, 1, "1", "b", true}}});
        ADD_FAILURE() << "the duplicate went in";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.kind(), db::ErrorKind::Unique) << e.cause().toStdString();
        EXPECT_TRUE(e.statement().startsWith("INSERT INTO v")) << e.statement().toStdString();
    }
    EXPECT_EQ(vextest::count(d.db(), "v"), 4);
    // The connection is usable at once, with the statements it prepared for this.
    db::Transaction tx(d.db());
    EXPECT_EQ(db::runTogether(d.db(), {{select, {1}}}).at(0).size(), 1);
    tx.commit();
}

// A held write goes to the server before the next statement, or with the COMMIT; a rollback of its transaction or of
// the call savepoint it came after drops it; refused at the commit, it takes the whole transaction with it.
TEST_F(DbLayer, AHeldWriteGoesWithTheNextStatementOrTheCommitAndNeverWithoutIt)
{
    const QString insert = QStringLiteral("INSERT INTO t (id, name) VALUES (?, ?)");
    {
        db::Transaction tx(d.db());
        db::holdWrite(d.db(), {insert, {1, "a"}});
        EXPECT_EQ(db::scalar(d.db(), "SELECT COUNT(*) FROM t").toInt(), 1); // sent before this read
        db::holdWrite(d.db(), {insert, {2, "b"}});
        tx.commit();
    }
    EXPECT_EQ(rows(), 2);
    {
        db::Transaction tx(d.db());
        db::holdWrite(d.db(), {insert, {3, "c"}});
    } // rolled back
    {
        db::Transaction tx(d.db());
        db::exec(d.db(), insert, {4, "d"});
        db::openCallSavepoint(d.db());
        db::holdWrite(d.db(), {insert, {5, "e"}});
        db::undoCallSavepoint(d.db());
        tx.commit();
    }
    EXPECT_EQ(db::scalar(d.db(), "SELECT COUNT(*) FROM t WHERE id > 2").toInt(), 1);
    {
        db::Transaction tx(d.db());
        db::exec(d.db(), insert, {6, "f"});
        try {
            db::holdWrite(d.db(), {insert, {1, "dup"}}); // SQLite runs it here
            tx.commit();
            ADD_FAILURE() << "the commit went through without its write";
        } catch (const db::Error &e) {
            EXPECT_EQ(e.kind(), db::ErrorKind::Unique) << e.cause().toStdString();
        }
    }
    EXPECT_FALSE(db::inTransaction(d.db()));
    EXPECT_EQ(rows(), 3);
    db::Transaction later(d.db()); // the connection is usable again
    db::holdWrite(d.db(), {insert, {7, "g"}});
    later.commit();
    EXPECT_EQ(rows(), 4);
}

// A guarded block runs before the commit, with what was held: where one of its statements fails the transaction goes
// back to the block's savepoint, the caller hears so and does the work another way, and the commit finds nothing of
// the block to decide. A lost connection or a lock not had is no reason to go another way: it throws. Elsewhere than
// on PostgreSQL in a transaction nothing runs.
TEST_F(DbLayer, AGuardedBlockRunsBeforeTheCommitAndIsUndoneWhereItFails)
{
    const QString insert = QStringLiteral("INSERT INTO t (id, name) VALUES (?, ?)");
    const bool pg = d.engine() == db::Engine::PostgreSQL;
    EXPECT_FALSE(db::runGuarded(d.db(), {{insert, {9, "outside"}}}));
    {
        db::Transaction tx(d.db());
        db::holdWrite(d.db(), {insert, {1, "held"}});
        EXPECT_EQ(db::runGuarded(d.db(), {{insert, {2, "b"}}, {"SELECT 1 / 1", {}}}), pg);
        // Refused on purpose by its last statement: back to the savepoint, the held write and the first block stay.
        EXPECT_FALSE(db::runGuarded(d.db(), {{insert, {3, "c"}}, {"SELECT 1 / 0", {}}}));
        EXPECT_FALSE(db::runGuarded(d.db(), {{insert, {1, "dup"}}}));
        db::exec(d.db(), insert, {4, "d"}); // the other way
        tx.commit();
    }
    EXPECT_EQ(ids(d.db()), pg ? "1,2,4" : "1,4");
    if (!pg)
        return;
    // A lock another session holds, past the lock timeout: thrown, never taken for a refusal of the block.
    QSqlDatabase other = d.openAnother("holder");
    db::Transaction hold(other);
    vextest::seed(other, "UPDATE t SET name = 'held' WHERE id = 4");
    const int timeout = db::lockTimeout();
    db::setLockTimeout(200);
    {
        db::Transaction tx(d.db());
        try {
            db::runGuarded(d.db(), {{"UPDATE t SET name = 'mine' WHERE id = 4", {}}});
            ADD_FAILURE() << "a lock not had went another way";
        } catch (const db::Error &e) {
            EXPECT_EQ(e.kind(), db::ErrorKind::Busy) << e.cause().toStdString();
        }
    }
    db::setLockTimeout(timeout);
    hold.rollback();
}

// On PostgreSQL a call's savepoint waits for the call's first statement: a call undone before it reached the server
// takes with it exactly what was held after it, and a finished call's held write stays.
TEST_F(DbLayer, CallsUndoneBeforeTheirFirstStatementTakeOnlyTheirOwnWork)
{
    const QString insert = QStringLiteral("INSERT INTO t (id, name) VALUES (?, ?)");
    db::Transaction tx(d.db());
    db::openCallSavepoint(d.db()); // ran nothing
    db::undoCallSavepoint(d.db());
    db::exec(d.db(), insert, {1, "a"});
    // A finished call whose write is still held, then a call that fails before its first statement.
    db::openCallSavepoint(d.db());
    db::exec(d.db(), insert, {2, "b"});
    db::holdWrite(d.db(), {insert, {3, "c"}});
    db::releaseCallSavepoint(d.db());
    db::openCallSavepoint(d.db());
    db::holdWrite(d.db(), {insert, {4, "d"}});
    db::undoCallSavepoint(d.db());
    // A call around an inner call that ran nothing, undone after its own statement.
    db::openCallSavepoint(d.db());
    db::exec(d.db(), insert, {5, "e"});
    db::openCallSavepoint(d.db());
    db::releaseCallSavepoint(d.db());
    db::undoCallSavepoint(d.db());
    tx.commit();
    EXPECT_EQ(ids(d.db()), "1,2,3");
}

TEST_F(DbLayer, MixingQtTransactionsWithTransactionIsRefused)
{
    QSqlDatabase c = d.db();
    const bool pg = d.engine() == db::Engine::PostgreSQL;
    // SQLite's authorizer refuses a transaction the layer does not begin; one begun on PostgreSQL is refused to the
    // layer's.
    ASSERT_EQ(c.transaction(), pg);
    if (pg) {
        EXPECT_THROW(db::Transaction tx(c), db::Error);
        EXPECT_FALSE(db::inTransaction(c));
        c.rollback();
    }

    {
        db::Transaction tx(c);
        vextest::seed(c, "INSERT INTO t (id, name) VALUES (1, 'a')");
        EXPECT_EQ(c.commit(), pg); // on PostgreSQL it ends the layer's transaction behind its back
        if (pg) {
            // The next statement finds the transaction gone and never runs in autocommit.
            EXPECT_THROW(vextest::seed(c, "INSERT INTO t (id, name) VALUES (2, 'b')"), db::Error);
            EXPECT_THROW(tx.commit(), db::Error);
        } else {
            tx.commit();
        }
    }
    db::takeWallBreaches();
    EXPECT_EQ(db::scalar(c, "SELECT COUNT(*) FROM t WHERE id = 2").toInt(), 0);
    EXPECT_FALSE(db::inTransaction(c));
    db::Transaction later(c); // the connection is usable again
    later.commit();
}

TEST_F(DbLayer, LargestNumRoundTrips)
{
    const bool lite = d.engine() == db::Engine::SQLite;
    db::exec(d.db(), lite ? "CREATE TABLE n (id integer PRIMARY KEY, v NUMERIC(18,4) "
                            "CHECK (typeof(v) <> 'text' AND typeof(v) <> 'blob'))"
                          : "CREATE TABLE n (id integer PRIMARY KEY, v numeric(18,4))");
    struct Case {
        const char *value;
        bool exactOnSqlite; // SQLite keeps 15 significant digits of a non-integer (an 8-byte REAL)
    } cases[] = {{"99999999999999.9999", false}, {"-99999999999999.9999", false}, {"99999999999.9999", true},
                 {"12345678901234", true},       {"0.0001", true},                {"-2.5", true}};
    int id = 0;
    for (const Case &c : cases) {
        const db::Decimal v = *db::Decimal::parse(c.value);
        vextest::seed(d.db(), "INSERT INTO n (id, v) VALUES (?, ?)", {++id, v.toVariant()});
        const QVariant back = db::scalar(d.db(), "SELECT v FROM n WHERE id = ?", {id});
        if (lite && !c.exactOnSqlite) {
            // Stored rounded to 1e14: reading it back refuses the value instead of giving a wrong number.
            EXPECT_FALSE(db::Decimal::tryFromVariant(back)) << c.value;
            continue;
        }
        EXPECT_EQ(db::Decimal::fromVariant(back), v) << c.value << " came back as " << back.toString().toStdString();
    }
    // A non-number is refused by both engines.
    EXPECT_THROW(vextest::seed(d.db(), "INSERT INTO n (id, v) VALUES (?, ?)", {99, QStringLiteral("abc")}), db::Error);
}

// What the engine is said to keep (db::keepsAmount, which the boxes and the dataset refuse by) is what it keeps: every
// amount of a sweep over the magnitudes of the range reads back as written exactly when the engine is said to keep it.
TEST_F(DbLayer, AnAmountReadsBackAsWrittenExactlyWhenTheEngineKeepsIt)
{
    const bool lite = d.engine() == db::Engine::SQLite;
    db::exec(d.db(), lite ? "CREATE TABLE n (id integer PRIMARY KEY, v NUMERIC(18,4) "
                            "CHECK (typeof(v) <> 'text' AND typeof(v) <> 'blob'))"
                          : "CREATE TABLE n (id integer PRIMARY KEY, v numeric(18,4))");
    QList<db::Decimal> amounts;
    uint64_t digits = 0x9e3779b97f4a7c15ULL;
    for (int wholeDigits = 1; wholeDigits <= 14; ++wholeDigits)
        for (const char *fraction : {".33", ".3333", ".25", ".1", ".0001", ".9999", ".5", ".07"})
            for (int n = 0; n < 4; ++n) {
                digits = digits * 6364136223846793005ULL + 1442695040888963407ULL;
                QString whole = QString::number(digits >> 1).right(wholeDigits);
                whole[0] = QChar(u'1' + int(digits % 9));
                amounts << *db::Decimal::parse(whole + QLatin1String(fraction));
                amounts << -amounts.last();
            }
    amounts << *db::Decimal::parse("33333333333333.33") << *db::Decimal::parse("33333333333333")
            << *db::Decimal::parse("99999999999999.9999");
    int id = 0, refused = 0;
    for (const db::Decimal &v : amounts) {
        vextest::seed(d.db(), "INSERT INTO n (id, v) VALUES (?, ?)", {++id, v.toVariant()});
        const auto back = db::Decimal::tryFromVariant(db::scalar(d.db(), "SELECT v FROM n WHERE id = ?", {id}));
        EXPECT_EQ(back == v, db::keepsAmount(d.engine(), v)) << v.toString().toStdString();
        refused += db::keepsAmount(d.engine(), v) ? 0 : 1;
    }
    // SQLite loses the last decimal of the largest amounts; PostgreSQL keeps every one.
    EXPECT_EQ(refused > 0, lite);
    EXPECT_FALSE(db::keepsAmount(db::Engine::SQLite, *db::Decimal::parse("33333333333333.33")));
}

// The exact sum adds stored amounts as Decimal reads each one, on both engines, where SQLite's SUM adds doubles: a
// whole sum is an integer, any other its exact decimal text, none NULL; a sum beyond the range is refused. A balance
// kept by adding to it in place (db::exactAddOf) comes to the same sum, where SQLite's + would not.
TEST_F(DbLayer, TheExactSumAddsStoredAmountsAsTheyReadBack)
{
    db::exec(d.db(), "CREATE TABLE n (g integer, v numeric(18,4))");
    db::exec(d.db(), "CREATE TABLE balance (g integer, v numeric(18,4))");
    const struct {
        QStringList values;
        const char *sum; // nullptr: beyond the range
    } cases[] = {
        {{"411522630041.15", "0.03"}, "411522630041.18"},
        {{"549755813888.11", "0.19"}, "549755813888.3"},
        {{"148601558066.1", "318140734607.33"}, "466742292673.43"},
        {{"0.1", "0.2", "-0.3"}, "0"},
        {{"12", "30"}, "42"},
        {{"99999999999999", "-1.5", "0.0001"}, "99999999999997.5001"},
        {{}, "0"},
        {{"99999999999999", "1"}, nullptr},
    };
    int group = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.values.join('+').toStdString());
        ++group;
        for (const QString &v : c.values)
            vextest::seed(d.db(), "INSERT INTO n (g, v) VALUES (?, ?)", {group, v});
        const QString rows = QStringLiteral("SELECT v FROM n WHERE g = ?");
        if (!c.sum) {
            EXPECT_THROW(db::exactSum(d.db(), rows, {group}), db::Error);
            continue;
        }
        EXPECT_EQ(db::exactSum(d.db(), rows, {group}).toString(), c.sum);
        // The aggregate in a statement of the caller's: NULL over no row, a whole sum as an integer.
        const QVariant summed = db::scalar(
            d.db(), QStringLiteral("SELECT %1 FROM n WHERE g = ?").arg(db::exactSumOf(d.engine(), "v")), {group});
        if (c.values.isEmpty())
            EXPECT_TRUE(summed.isNull());
        else
            EXPECT_EQ(db::fmtNum(summed), c.sum);
        // The balance, a value at a time, where the engine keeps every step of it.
        bool kept = true;
        db::Decimal step;
        for (const QString &v : c.values)
            kept = kept && db::keepsAmount(d.engine(), step += *db::Decimal::parse(v));
        if (!kept)
            continue;
        vextest::seed(d.db(), "INSERT INTO balance (g, v) VALUES (?, 0)", {group});
        for (const QString &v : c.values)
            vextest::seed(d.db(),
                          QStringLiteral("UPDATE balance SET v = %1 WHERE g = ?")
                              .arg(db::exactAddOf(d.engine(), {"v", "CAST(? AS NUMERIC)"})),
                          {v, group});
        EXPECT_EQ(db::Decimal::fromVariant(db::scalar(d.db(), "SELECT v FROM balance WHERE g = ?", {group})).toString(),
                  c.sum);
    }
    // Summed per group, as a print's class sums are.
    db::Result r = db::exec(d.db(), QStringLiteral("SELECT g, %1 FROM n WHERE g <= 2 GROUP BY g ORDER BY g")
                                        .arg(db::exactSumOf(d.engine(), "v")));
    QStringList sums;
    while (r.next())
        sums << db::fmtNum(r.value(1));
    EXPECT_EQ(sums, (QStringList{"411522630041.18", "549755813888.3"}));
}

TEST_F(DbLayer, LockHeldByAnotherConnectionGivesE21AfterTheTimeout)
{
    if (d.engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "PostgreSQL: row locks and lock_timeout";
    vextest::seed(d.db(), "INSERT INTO t (id, name) VALUES (1, 'a')");
    QSqlDatabase other = d.openAnother("locker");
    db::Transaction holder(other);
    vextest::seed(other, "UPDATE t SET name = 'b' WHERE id = 1");
    db::setLockTimeout(200);
    try {
        db::Transaction tx(d.db());
        vextest::seed(d.db(), "UPDATE t SET name = 'c' WHERE id = ?", {1});
        ADD_FAILURE() << "the locked row was written";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.code(), "E21");
        EXPECT_EQ(e.kind(), db::ErrorKind::Busy);
    }
    db::setLockTimeout(10000);
    holder.rollback();
}

// A read outside any transaction waits for a table another session holds whole (a restore, an upgrade) no longer than
// a write waits for a row: it ends as busy, in the program's words, within the limit, instead of waiting unseen for
// as long as the other holds it.
TEST_F(DbLayer, AReadOfATableAnotherSessionHoldsWholeEndsBusyWithinTheLimit)
{
    if (d.engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "PostgreSQL: table locks and lock_timeout";
    vextest::seed(d.db(), "INSERT INTO t (id, name) VALUES (1, 'a')");
    vextest::TableHolder holder(d.spec(), QStringLiteral("holder"), "t");
    ASSERT_TRUE(holder.held()) << holder.whyNot().toStdString();
    // The other session lets go once the read has ended, or after 8 s, so a read that waits without limit ends too,
    // and shows here.
    std::atomic<bool> readEnded{false};
    std::thread letGo([&] {
        QElapsedTimer held;
        held.start();
        while (!readEnded && held.elapsed() < 8000)
            QThread::msleep(50);
        holder.letGo();
    });
    const int timeout = db::lockTimeout();
    db::setLockTimeout(1000);
    QSqlDatabase reader = d.openAnother("reader"); // opened under the shorter limit
    db::setLockTimeout(timeout);
    QElapsedTimer took;
    took.start();
    try {
        db::scalar(reader, "SELECT COUNT(*) FROM t");
        ADD_FAILURE() << "the read waited " << took.elapsed() << " ms, until the table was let go";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.kind(), db::ErrorKind::Busy) << e.cause().toStdString();
        EXPECT_EQ(e.text(), "数据正被其他工作站使用，请稍后重试");
        EXPECT_LT(took.elapsed(), 5000);
    }
    readEnded = true;
    letGo.join();
    EXPECT_EQ(db::scalar(reader, "SELECT COUNT(*) FROM t").toInt(), 1);
}

// Kept statements of a write transaction run on their generic plans (a skewed key would have them planned anew on
// every run); the setting ends with the transaction, so reads outside one are planned for their values.
TEST_F(DbLayer, WriteTransactionsKeepToGenericPlansUntilTheyEnd)
{
    if (d.engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "PostgreSQL: plan_cache_mode";
    auto mode = [&] { return db::scalar(d.db(), "SELECT current_setting('plan_cache_mode')").toString(); };
    EXPECT_EQ(mode(), "auto");
    for (const bool commit : {true, false}) {
        {
            db::Transaction tx(d.db());
            EXPECT_EQ(mode(), "force_generic_plan");
            {
                db::Transaction nested(d.db());
                EXPECT_EQ(mode(), "force_generic_plan");
            }
            if (commit)
                tx.commit();
        }
        EXPECT_EQ(mode(), "auto") << (commit ? "after the commit" : "after the rollback");
    }
}

TEST_F(DbLayer, ColumnLookupAnswersForTheTablesOfTheSchema)
{
    EXPECT_TRUE(db::dialect::hasColumn(d.db(), "t", "name"));
    EXPECT_FALSE(db::dialect::hasColumn(d.db(), "t", "missing"));
    EXPECT_FALSE(db::dialect::hasColumn(d.db(), "no_such_table", "id"));
}

TEST_F(DbLayer, LostPostgresConnectionIsReportedAndTheNextUseReconnects)
{
    if (d.engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "PostgreSQL: a server connection";
    const QVariant pid = db::scalar(d.db(), "SELECT pg_backend_pid()");
    QSqlDatabase other = d.openAnother("killer");
    db::exec(other, "SELECT pg_terminate_backend(?)", {pid});
    try {
        db::Transaction tx(d.db());
        vextest::seed(d.db(), "INSERT INTO t (id, name) VALUES (?, ?)", {1, "a"});
        ADD_FAILURE() << "a terminated session still worked";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.kind(), db::ErrorKind::ConnectionLost) << e.cause().toStdString();
    }
    EXPECT_FALSE(db::inTransaction(d.db()));
    db::Transaction tx(d.db());
    vextest::seed(d.db(), "INSERT INTO t (id, name) VALUES (?, ?)", {1, "a"});
    tx.commit();
    EXPECT_EQ(rows(), 1);
}

// A PostgreSQL line is probed while it is silent and given up within about a minute of silence, on the program's side
// and on the server's side of its session alike, and the server ends a session idle inside a transaction for a
// minute, on the connection as it was opened and as it is opened again after its line was lost. (What a press is
// told when a line dies under it, and what the server gives up: silent_line_test.cpp.)
TEST_F(DbLayer, APostgresLineIsGivenUpWithinAboutAMinuteOfSilence)
{
    if (d.engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "PostgreSQL: a server's line";
    const auto option = [&](int level, int name) {
        int value = -1;
        socklen_t size = sizeof value;
        return ::getsockopt(PQsocket(db::pg::handleOf(d.db())), level, name, &value, &size) == 0 ? value : -1;
    };
    const auto givenUpWithinAMinute = [&] {
        EXPECT_EQ(option(SOL_SOCKET, SO_KEEPALIVE), 1);
        const int idle = option(IPPROTO_TCP, TCP_KEEPIDLE), interval = option(IPPROTO_TCP, TCP_KEEPINTVL),
                  probes = option(IPPROTO_TCP, TCP_KEEPCNT), userTimeout = option(IPPROTO_TCP, TCP_USER_TIMEOUT);
        EXPECT_GT(idle, 0);
        EXPECT_LE(idle + interval * probes, 60) << idle << " s silent, then " << probes << " probes " << interval
                                                << " s apart";
        EXPECT_GT(userTimeout, 0);
        EXPECT_LE(userTimeout, 60000);
        // The server's side of the session, as the server reports it (the system's own value where the session's
        // setting is the default): the same settings. (The server reports none on a local socket, which has no line.)
        const auto serverSetting = [&](const char *name) {
            return db::scalar(d.db(), "SELECT current_setting(?)", {QString::fromLatin1(name)}).toInt();
        };
        EXPECT_EQ(serverSetting("tcp_keepalives_idle"), idle);
        EXPECT_EQ(serverSetting("tcp_keepalives_interval"), interval);
        EXPECT_EQ(serverSetting("tcp_keepalives_count"), probes);
        EXPECT_EQ(serverSetting("tcp_user_timeout"), userTimeout);
        // Behind a forwarder the server's probes reach only the forwarder: the server also ends a session that waits
        // idle inside a transaction for a minute, and never one that waits less between its statements.
        EXPECT_EQ(db::scalar(d.db(), "SELECT setting FROM pg_settings WHERE name = ?",
                             {QStringLiteral("idle_in_transaction_session_timeout")})
                      .toInt(),
                  60000); // milliseconds
    };
    {
        SCOPED_TRACE("as opened");
        givenUpWithinAMinute();
    }
    const QVariant pid = db::scalar(d.db(), "SELECT pg_backend_pid()");
    db::exec(d.openAnother("killer"), "SELECT pg_terminate_backend(?)", {pid});
    EXPECT_THROW(db::scalar(d.db(), "SELECT 1"), db::Error);
    EXPECT_EQ(db::scalar(d.db(), "SELECT 1").toInt(), 1); // opened again
    SCOPED_TRACE("opened again");
    givenUpWithinAMinute();
}

// The server ends a session that waited idle inside its transaction past the limit (as when its line died behind a
// forwarder), and rolls the transaction back as it does. Whatever meets the ended session next — a statement, the
// COMMIT alone, with writes held for it or with a last step's statements — is told that the server ended a
// transaction that waited a minute and that nothing was saved (never that the outcome is unknown: the COMMIT came
// after the rollback), and nothing is stored. The next use reconnects, with the limit of a minute back.
TEST_F(DbLayer, ASessionEndedForIdlingInItsTransactionIsALostConnection)
{
    if (d.engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "PostgreSQL: the server ends the session";
    const QString ended = QStringLiteral("数据库服务器结束了一个等待超过一分钟的事务，本次操作没有完成，也没有保存任何数据；"
                                         "再次操作时将重新连接。");
    const QSqlDatabase c = d.openAnother("idle");
    const db::Statement second{QStringLiteral("INSERT INTO t (id, name) VALUES (?, ?)"), {2, QStringLiteral("b")}};
    // What meets the ended session after the write's wait.
    const struct {
        const char *what;
        std::function<void()> after; // the rest of the write's work; then its COMMIT
        std::function<void()> last;  // its last step, with which the COMMIT goes
    } cases[] = {
        {"a statement", [&] { db::scalar(c, "SELECT COUNT(*) FROM t"); }, nullptr},
        {"the COMMIT", [] {}, nullptr},
        {"a write held for the COMMIT", [&] { db::holdWrite(c, second); }, nullptr},
        {"statements sent with the COMMIT", [] {}, [&] { db::runGuarded(c, {second}); }},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        // A limit of 300 ms for this session, in place of the minute.
        db::scalar(c, "SELECT set_config('idle_in_transaction_session_timeout', '300', false)");
        const auto work = [&] {
            db::exec(c, "INSERT INTO t (id, name) VALUES (?, ?)", {1, "a"});
            QThread::msleep(1500);
            k.after();
        };
        const db::WriteOutcome outcome = db::Write::outcome([&] {
            if (k.last)
                db::Write(c).run(work, k.last);
            else
                db::Write(c).run(work);
        });
        EXPECT_EQ(outcome.saved(), db::Saved::No);
        if (const db::Error *e = outcome.error()) {
            EXPECT_EQ(e->kind(), db::ErrorKind::ConnectionLost) << e->cause().toStdString();
            EXPECT_EQ(e->text(), ended) << e->cause().toStdString();
            EXPECT_TRUE(db::endedForIdling(*e)) << e->cause().toStdString(); // as vexdb words it
        }
        EXPECT_EQ(db::scalar(c, "SELECT COUNT(*) FROM t").toInt(), 0); // opened again
        EXPECT_EQ(db::scalar(c, "SELECT current_setting('idle_in_transaction_session_timeout')").toString(), "1min");
    }
}

// The line goes after the server has carried out the COMMIT and before its answer arrives: the work is saved, and
// the program says that it cannot tell; a loss before the COMMIT still says that nothing was saved.
TEST_F(DbLayer, ACommitWhoseAnswerIsLostIsReportedAsUnknownAndTheNextUseReconnects)
{
    if (d.engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "PostgreSQL: only a server's answer can be lost";
    vextest::LineCutter cutter(d.spec().host, d.spec().port);
    ASSERT_TRUE(cutter.listening()) << cutter.whyNot().toStdString();
    const QString name = QStringLiteral("through_cutter");
    {
        QSqlDatabase c = db::open(cutter.through(d.spec()), name);
        const vextest::Seeding throughCutter(c); // the layer's own statements, on this connection too
        cutter.cutAfterNextCommit();
        try {
            db::Transaction tx(c);
            vextest::seed(c, "INSERT INTO t (id, name) VALUES (?, ?)", {1, "a"});
            tx.commit();
            ADD_FAILURE() << "the commit's answer arrived";
        } catch (const db::Error &e) {
            EXPECT_EQ(e.kind(), db::ErrorKind::CommitUnknown) << e.cause().toStdString();
            EXPECT_EQ(e.text(), "提交时与服务器的连接断开，无法确定是否已经保存，请重新查询单据后再操作");
        }
        EXPECT_TRUE(cutter.cut());
        EXPECT_FALSE(db::inTransaction(c));
        EXPECT_EQ(rows(), 1); // the server did commit
        // The next use reconnects, through the same line.
        EXPECT_EQ(db::scalar(c, "SELECT COUNT(*) FROM t").toInt(), 1);
        db::Transaction tx(c);
        vextest::seed(c, "INSERT INTO t (id, name) VALUES (?, ?)", {2, "b"});
        tx.commit();
        EXPECT_EQ(rows(), 2);
        // A write held for the commit goes with it: the lost answer is as unknown, and the write saved with it.
        cutter.cutAfterNextCommit();
        try {
            db::Transaction held(c);
            db::holdWrite(c, {"INSERT INTO t (id, name) VALUES (?, ?)", {3, "c"}});
            held.commit();
            ADD_FAILURE() << "the commit's answer arrived";
        } catch (const db::Error &e) {
            EXPECT_EQ(e.kind(), db::ErrorKind::CommitUnknown) << e.cause().toStdString();
        }
        EXPECT_TRUE(cutter.cut());
        EXPECT_EQ(rows(), 3);
    }
    db::close(name);
}

// The COMMIT's completion arrives and the line goes before the end of its round trip (the server stopped right after
// the COMMIT, saying so or not): the write is saved and returns as saved, whether the COMMIT went with held writes or
// with a guarded block of the write's last step; the next use reconnects.
TEST_F(DbLayer, ACommitCompletedBeforeTheLineGoesIsSavedAndTheNextUseReconnects)
{
    if (d.engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "PostgreSQL: only a server's answer can be lost";
    vextest::LineCutter cutter(d.spec().host, d.spec().port);
    ASSERT_TRUE(cutter.listening()) << cutter.whyNot().toStdString();
    const QString name = QStringLiteral("through_cutter");
    {
        QSqlDatabase c = db::open(cutter.through(d.spec()), name);
        const QString insert = QStringLiteral("INSERT INTO t (id, name) VALUES (?, ?)");
        db::registerProc(QStringLiteral("test_guarded_write"), {{"@id", db::ParamKind::Integer, db::ParamDir::In}},
                         [&](db::ProcCall &call) {
                             ASSERT_TRUE(db::runGuarded(call.db(), {{insert, {call.integer("@id"), "block"}}}));
                         });
        const std::vector<std::pair<const char *, std::function<void(int)>>> writes = {
            {"held writes", [&](int id) { db::Write(c).run([&] { db::holdWrite(c, {insert, {id, "held"}}); }); }},
            {"a guarded block",
             [&](int id) {
                 db::ProcParams p;
                 p.add("@id", db::ParamKind::Integer, db::ParamDir::In, 0, id);
                 db::Write(c).run({}, [&] { db::callProc(c, QStringLiteral("test_guarded_write"), p); });
             }},
        };
        int id = 0;
        for (const bool serverStops : {true, false})
            for (const auto &[what, write] : writes) {
                SCOPED_TRACE(std::string(what) + (serverStops ? ", the server stopping" : ", the line dropping"));
                ++id;
                cutter.cutAfterNextCommitCompletion(serverStops);
                try {
                    write(id);
                } catch (const db::Error &e) {
                    ADD_FAILURE() << "a completed COMMIT told as " << int(e.kind()) << ": " << e.cause().toStdString();
                }
                EXPECT_TRUE(cutter.cut());
                EXPECT_FALSE(db::inTransaction(c));
                EXPECT_EQ(vextest::count(d.db(), "t"), id);
                EXPECT_EQ(db::scalar(c, "SELECT COUNT(*) FROM t").toInt(), id); // reconnected
            }
    }
    db::close(name);
}

// A line that drops under a statement leaves the client library's own failure: no SQLSTATE, and words in the
// workstation's language (Chinese on a Chinese desktop, others again on a TLS line). The layer knows it by the state of
// the connection, wherever it meets it: a statement run by Qt's driver, statements sent together in one round trip,
// or the COMMIT the layer sends alone (after held writes with a value Qt's driver binds its own way, which go one by
// one). Each is told as a lost connection with nothing saved, and the COMMIT whose answer went with the line as
// unknown, the row the server committed being there; the next use reconnects. (A COMMIT sent together with held writes
// or a last step: ACommitWhoseAnswerIsLost…, AGuardedBlockInAWritesLastStep….)
TEST_F(DbLayer, ALineThatDropsIsToldByTheConnectionWhereverTheLayerMeetsIt)
{
    if (d.engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "PostgreSQL: a server's line";
    vextest::LineCutter cutter(d.spec().host, d.spec().port);
    ASSERT_TRUE(cutter.listening()) << cutter.whyNot().toStdString();
    const QString lost = QStringLiteral("与数据库服务器的连接已断开，本次操作没有完成，也没有保存任何数据；再次操作时将重新连接。");
    const QString unknown = QStringLiteral("提交时与服务器的连接断开，无法确定是否已经保存，请重新查询单据后再操作");
    const QString insert = QStringLiteral("INSERT INTO t (id, name, d) VALUES (?, ?, ?)");
    const struct {
        const char *what;
        std::function<void()> arm;                            // the drop
        std::function<void(const QSqlDatabase &, int)> action; // what meets it, writing the row `id` where it writes
        db::ErrorKind kind;
        QString told;
        int stored; // rows of that id the server holds afterwards
    } cases[] = {
        {"a read run by the driver", [&] { cutter.cutAtNext("COUNT(*) + 1"); },
         [&](const QSqlDatabase &c, int) { db::scalar(c, "SELECT COUNT(*) + 1 FROM t"); },
         db::ErrorKind::ConnectionLost, lost, 0},
        {"statements sent together in a write", [&] { cutter.cutAtNext("COUNT(*) + 2"); },
         [&](const QSqlDatabase &c, int id) {
             db::Write(c).run([&] {
                 db::exec(c, insert, {id, "first", "text"});
                 db::runTogether(c, {{"SELECT COUNT(*) + 2 FROM t", {}}, {"SELECT COUNT(*) + 3 FROM t", {}}});
             });
         },
         db::ErrorKind::ConnectionLost, lost, 0},
        {"the COMMIT after a held write with a date", [&] { cutter.cutAfterNextCommit(); },
         [&](const QSqlDatabase &c, int id) {
             db::Write(c).run([&] { db::holdWrite(c, {insert, {id, "dated", QDate(2026, 12, 17)}}); });
         },
         db::ErrorKind::CommitUnknown, unknown, 1},
    };
    int id = 0;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        ++id;
        const QString name = QStringLiteral("line_that_drops_%1").arg(id);
        {
            const QSqlDatabase c = db::open(cutter.through(d.spec()), name);
            k.arm();
            try {
                k.action(c, id);
                ADD_FAILURE() << "the action went through a dropped line";
            } catch (const db::Error &e) {
                EXPECT_EQ(e.kind(), k.kind) << e.cause().toStdString();
                EXPECT_EQ(e.text(), k.told) << e.cause().toStdString();
                // Known by its code as the server's own failures are: the connection's (class 08).
                EXPECT_TRUE(e.nativeCode().startsWith("08")) << e.cause().toStdString();
            }
            EXPECT_TRUE(cutter.cut());
            EXPECT_FALSE(db::inTransaction(c));
            EXPECT_EQ(db::scalar(d.db(), "SELECT COUNT(*) FROM t WHERE id = ?", {id}).toInt(), k.stored);
            try {
                EXPECT_EQ(db::scalar(c, "SELECT COUNT(*) FROM t WHERE id = ?", {id}).toInt(), k.stored);
            } catch (const db::Error &e) {
                ADD_FAILURE() << "the next use did not reconnect: " << e.cause().toStdString();
            }
        }
        db::close(name);
    }
}

namespace {

// The messages of Qt's own code: its SQL drivers warn in the default category.
bool driverMessage(QtMsgType, const QByteArray &category) { return !category.startsWith("vex."); }

} // namespace

// After a line lost once its COMMIT was answered, nothing is sent on the lost session's handle: the statements kept
// for it are not freed on the server it no longer has, so the driver has nothing to warn about, however often the
// line goes; the next use reconnects and its statements are kept anew.
TEST_F(DbLayer, ALostLineSendsNothingMoreOnItsDeadHandle)
{
    if (d.engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "PostgreSQL: only a server's line can go";
    vextest::LineCutter cutter(d.spec().host, d.spec().port);
    ASSERT_TRUE(cutter.listening()) << cutter.whyNot().toStdString();
    const QString name = QStringLiteral("through_cutter_quiet");
    QStringList caught;
    {
        const vextest::CaughtMessages messages(driverMessage);
        QSqlDatabase c = db::open(cutter.through(d.spec()), name);
        const QString insert = QStringLiteral("INSERT INTO t (id, name) VALUES (?, ?)");
        for (int id = 1; id <= 3; ++id) {
            SCOPED_TRACE(id);
            // Statements kept on the session that goes.
            EXPECT_EQ(db::scalar(c, "SELECT COUNT(*) FROM t WHERE id < ?", {id}).toInt(), id - 1);
            {
                db::Query q(c, "SELECT name FROM t WHERE id = ?");
                q.add(id - 1);
                q.exec();
            }
            cutter.cutAfterNextCommitCompletion(id % 2 == 1);
            db::Write(c).run([&] { db::holdWrite(c, {insert, {id, "held"}}); });
            EXPECT_TRUE(cutter.cut());
            EXPECT_EQ(db::scalar(c, "SELECT COUNT(*) FROM t WHERE id <= ?", {id}).toInt(), id); // reconnected
        }
        caught = messages.lines();
    }
    db::close(name);
    EXPECT_EQ(caught, QStringList{});
}

// A guarded block in a write's last step goes to the server with the COMMIT: the row is committed before the write's
// own commit is reached, and that commit decides from the COMMIT's answer: refused, lost, or saved. A block that fails
// stops the COMMIT with it, and the other way runs and commits. Inside a caller's transaction the COMMIT waits.
TEST_F(DbLayer, AGuardedBlockInAWritesLastStepGoesWithTheCommit)
{
    if (d.engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "PostgreSQL: elsewhere the block never runs";
    vextest::LineCutter cutter(d.spec().host, d.spec().port);
    ASSERT_TRUE(cutter.listening()) << cutter.whyNot().toStdString();
    {
        const QSqlDatabase c = db::open(cutter.through(d.spec()), QStringLiteral("guarded_commit"));
        const QString insert = QStringLiteral("INSERT INTO t (id, name) VALUES (?, ?)");
        QSqlDatabase other = d.openAnother("watcher");
        const auto seen = [&](int id) {
            return db::scalar(other, "SELECT COUNT(*) FROM t WHERE id = ?", {id}).toInt();
        };
        int seenInCall = -1;
        // The block writes the row; "SELECT 1 / 0" as its last statement sends the call the other way.
        db::registerProc(QStringLiteral("test_guarded_sale"),
                         {{"@id", db::ParamKind::Integer, db::ParamDir::In},
                          {"@fail", db::ParamKind::Integer, db::ParamDir::In}},
                         [&](db::ProcCall &call) {
                             const int id = int(call.integer("@id"));
                             const QString last =
                                 call.integer("@fail") ? QStringLiteral("SELECT 1 / 0") : QStringLiteral("SELECT 1");
                             if (db::runGuarded(call.db(), {{insert, {id, "block"}}, {last, {}}})) {
                                 seenInCall = seen(id);
                                 return;
                             }
                             db::exec(call.db(), insert, {id, "other way"});
                         });
        const auto sell = [&](int id, int fail) {
            db::ProcParams p;
            p.add("@id", db::ParamKind::Integer, db::ParamDir::In, 0, id)
                .add("@fail", db::ParamKind::Integer, db::ParamDir::In, 0, fail);
            db::Write(c).run({}, [&] { db::callProc(c, QStringLiteral("test_guarded_sale"), p); });
        };
        const auto name = [&](int id) { return db::scalar(other, "SELECT name FROM t WHERE id = ?", {id}).toString(); };

        sell(1, 0);
        EXPECT_EQ(seenInCall, 1); // committed with the block
        EXPECT_EQ(name(1), "block");
        EXPECT_FALSE(db::inTransaction(c));

        sell(2, 1);
        EXPECT_EQ(name(2), "other way");

        // Inside a caller's transaction the COMMIT is the caller's.
        {
            db::Transaction caller(c);
            seenInCall = -1;
            sell(3, 0);
            EXPECT_EQ(seenInCall, 0);
            caller.commit();
        }
        EXPECT_EQ(name(3), "block");

        cutter.cutAfterNextCommit();
        try {
            sell(4, 0);
            ADD_FAILURE() << "the commit's answer arrived";
        } catch (const db::Error &e) {
            EXPECT_EQ(e.kind(), db::ErrorKind::CommitUnknown) << e.cause().toStdString();
        }
        EXPECT_TRUE(cutter.cut());
        EXPECT_FALSE(db::inTransaction(c));
        EXPECT_EQ(seen(4), 1);

        vextest::refuseAtCommit(d.db(), QStringLiteral("t"), QStringLiteral("INSERT"));
        try {
            sell(5, 0);
            ADD_FAILURE() << "the refused commit passed";
        } catch (const db::Error &e) {
            EXPECT_NE(e.kind(), db::ErrorKind::CommitUnknown) << e.cause().toStdString();
        }
        EXPECT_FALSE(db::inTransaction(c));
        EXPECT_EQ(seen(5), 0);
        vextest::stopRefusing(d.db(), QStringLiteral("t"), QStringLiteral("INSERT"));
        sell(5, 0); // the connection is usable again
        EXPECT_EQ(name(5), "block");
    }
    db::close(QStringLiteral("guarded_commit"));
}

// A write nested in a caller's transaction whose RELEASE meets a lost line (PostgreSQL: the line drops while the
// RELEASE is on its way; SQLite: the connection is gone when it is sent) leaves no level open: the caller's write is
// told that nothing was saved, whether it lets the failure through or goes on, and the next action reconnects.
TEST_F(DbLayer, ANestedWriteWhoseReleaseLosesTheLineLeavesNoLevelOpenAndTheNextActionReconnects)
{
    std::unique_ptr<vextest::LineCutter> cutter;
    const QString name = QStringLiteral("nested_release");
    QSqlDatabase c = d.db();
    if (d.engine() == db::Engine::PostgreSQL) {
        cutter = std::make_unique<vextest::LineCutter>(d.spec().host, d.spec().port);
        ASSERT_TRUE(cutter->listening()) << cutter->whyNot().toStdString();
        c = db::open(cutter->through(d.spec()), name);
    }
    const auto loseLineAtRelease = [&] {
        if (cutter) {
            cutter->cutAtNext("RELEASE SAVEPOINT tx_1");
            return;
        }
        QSqlDatabase handle = c;
        handle.close();
    };
    QSqlDatabase other = d.openAnother("watcher");
    const auto stored = [&] { return ids(other); };
    const QString insert = QStringLiteral("INSERT INTO t (id, name) VALUES (?, ?)");
    int id = 0;
    for (const bool callerGoesOn : {false, true}) {
        SCOPED_TRACE(callerGoesOn ? "the caller goes on" : "the caller lets the failure through");
        const db::WriteOutcome outer = db::Write::outcome([&] {
            db::Write(c).run([&] {
                db::exec(c, insert, {++id, "outer"});
                try {
                    db::Write(c).run([&] {
                        db::exec(c, insert, {++id, "nested"});
                        loseLineAtRelease();
                    });
                    ADD_FAILURE() << "the nested write was told saved";
                } catch (const db::Error &e) {
                    EXPECT_EQ(e.kind(), db::ErrorKind::ConnectionLost) << e.cause().toStdString();
                    if (!callerGoesOn)
                        throw;
                }
                // No reconnection in the middle of the caller's transaction.
                db::exec(c, insert, {++id, "after"});
            });
        });
        EXPECT_EQ(outer.saved(), db::Saved::No);
        ASSERT_NE(outer.error(), nullptr);
        EXPECT_EQ(outer.error()->kind(), db::ErrorKind::ConnectionLost) << outer.error()->cause().toStdString();
        EXPECT_TRUE(!cutter || cutter->cut());
        EXPECT_FALSE(db::inTransaction(c));
        EXPECT_EQ(stored(), "");
    }
    // The next action reconnects, and a write told saved is committed, nested or not.
    db::Write(c).run([&] {
        db::exec(c, insert, {100, "next"});
        db::Write(c).run([&] { db::exec(c, insert, {101, "nested"}); });
    });
    EXPECT_FALSE(db::inTransaction(c));
    EXPECT_EQ(stored(), "100,101");
    if (cutter) {
        c = QSqlDatabase();
        db::close(name);
    }
}

// A nested write refused at its RELEASE (on PostgreSQL a held write goes to the server with it; SQLite runs it at
// once) goes back to its savepoint: a caller that lets the failure through ends its transaction, and the next write
// is a transaction of its own, committed when told saved; a caller that goes on saves its own work alone.
TEST_F(DbLayer, ANestedWriteRefusedAtItsReleaseLeavesTheCallerAtItsOwnLevel)
{
    const QString insert = QStringLiteral("INSERT INTO t (id, name) VALUES (?, ?)");
    db::exec(d.db(), insert, {1, "first"});
    QSqlDatabase other = d.openAnother("watcher");
    const auto stored = [&] { return ids(other); };
    const auto nestedDuplicate = [&](int ownId) {
        db::Write(d.db()).run([&] {
            db::exec(d.db(), insert, {ownId, "nested"});
            db::holdWrite(d.db(), {insert, {1, "duplicate"}});
        });
    };
    try {
        db::Write(d.db()).run([&] {
            db::exec(d.db(), insert, {2, "caller"});
            nestedDuplicate(3);
        });
        ADD_FAILURE() << "the caller was told saved";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.kind(), db::ErrorKind::Unique) << e.cause().toStdString();
    }
    EXPECT_FALSE(db::inTransaction(d.db()));
    db::Write(d.db()).run([&] { db::exec(d.db(), insert, {4, "next"}); });
    EXPECT_FALSE(db::inTransaction(d.db()));
    EXPECT_EQ(stored(), "1,4");

    db::Write(d.db()).run([&] {
        db::exec(d.db(), insert, {5, "caller"});
        try {
            nestedDuplicate(6);
            ADD_FAILURE() << "the nested write was told saved";
        } catch (const db::Error &e) {
            EXPECT_EQ(e.kind(), db::ErrorKind::Unique) << e.cause().toStdString();
        }
        db::exec(d.db(), insert, {7, "caller goes on"});
    });
    EXPECT_FALSE(db::inTransaction(d.db()));
    EXPECT_EQ(stored(), "1,4,5,7");
}

// Once a guarded block took the COMMIT with it, nothing more runs on the connection before the write's commit takes
// the answer: a statement, a held write or another call throws, none of them lands in autocommit, and the write is
// told its outcome is unknown (the COMMIT went) or, when the COMMIT was refused, that nothing was saved.
TEST_F(DbLayer, NothingRunsOnAConnectionAfterItsCommitWasSent)
{
    if (d.engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "PostgreSQL: elsewhere a guarded block never runs";
    const QString insert = QStringLiteral("INSERT INTO t (id, name) VALUES (?, ?)");
    QSqlDatabase other = d.openAnother("watcher");
    const auto seen = [&](int id) { return db::scalar(other, "SELECT COUNT(*) FROM t WHERE id = ?", {id}).toInt(); };
    enum Then { Nothing, Statement, HeldWrite };
    db::registerProc(QStringLiteral("test_guarded_then"),
                     {{"@id", db::ParamKind::Integer, db::ParamDir::In},
                      {"@then", db::ParamKind::Integer, db::ParamDir::In}},
                     [&](db::ProcCall &call) {
                         const int id = int(call.integer("@id"));
                         if (!db::runGuarded(call.db(), {{insert, {id, "block"}}})) {
                             ADD_FAILURE() << "the block did not run";
                             return;
                         }
                         if (call.integer("@then") == Statement)
                             db::exec(call.db(), insert, {id + 1, "after the commit"});
                         else if (call.integer("@then") == HeldWrite)
                             db::holdWrite(call.db(), {insert, {id + 1, "after the commit"}});
                     });
    const auto call = [&](int id, int then) {
        db::ProcParams p;
        p.add("@id", db::ParamKind::Integer, db::ParamDir::In, 0, id)
            .add("@then", db::ParamKind::Integer, db::ParamDir::In, 0, then);
        db::callProc(d.db(), QStringLiteral("test_guarded_then"), p);
    };
    const struct Case {
        const char *what;
        int then;
        bool secondCall;
        bool refused;
    } cases[] = {
        {"a statement", Statement, false, false},
        {"a held write", HeldWrite, false, false},
        {"a second call", Nothing, true, false},
        {"a statement after a refused COMMIT", Statement, false, true},
    };
    int id = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        id += 10;
        if (k.refused)
            vextest::refuseAtCommit(d.db(), QStringLiteral("t"), QStringLiteral("INSERT"));
        const db::WriteOutcome written = db::Write::outcome([&] {
            db::Write(d.db()).run({}, [&] {
                call(id, k.then);
                if (k.secondCall)
                    call(id + 1, Nothing);
            });
        });
        if (k.refused)
            vextest::stopRefusing(d.db(), QStringLiteral("t"), QStringLiteral("INSERT"));
        ASSERT_NE(written.error(), nullptr) << "told saved";
        const QString told = written.error()->text();
        EXPECT_EQ(written.saved(), k.refused ? db::Saved::No : db::Saved::Unknown) << told.toStdString();
        EXPECT_TRUE(k.refused || told.contains(QStringLiteral("无法确定是否已经保存"))) << told.toStdString();
        EXPECT_FALSE(db::inTransaction(d.db()));
        EXPECT_EQ(seen(id), k.refused ? 0 : 1);
        EXPECT_EQ(seen(id + 1), 0);
        // The connection takes the next write, which commits.
        db::Write(d.db()).run({}, [&] { call(id + 5, Nothing); });
        EXPECT_EQ(seen(id + 5), 1);
        EXPECT_EQ(seen(id + 1), 0);
    }
}

// A COMMIT the database refuses (a deferred check) saved nothing, and says so, on every way a commit goes: alone,
// with writes held for it, and for a procedure call in a transaction of its own. The connection stays usable.
TEST_F(DbLayer, ACommitTheDatabaseRefusesSavesNothingAndSaysSo)
{
    vextest::refuseAtCommit(d.db(), QStringLiteral("t"), QStringLiteral("INSERT"));
    const QString insert = QStringLiteral("INSERT INTO t (id, name) VALUES (?, ?)");
    struct Case {
        const char *what;
        std::function<void()> write;
    } cases[] = {
        {"alone", [&] {
             db::Transaction tx(d.db());
             db::exec(d.db(), insert, {1, "a"});
             tx.commit();
         }},
        {"with a held write", [&] {
             db::Transaction tx(d.db());
             db::holdWrite(d.db(), {insert, {2, "b"}});
             tx.commit();
         }},
        {"after a statement answered", [&] {
             db::Transaction tx(d.db());
             db::exec(d.db(), insert, {3, "c"});
             EXPECT_EQ(db::scalar(d.db(), "SELECT COUNT(*) FROM t").toInt(), 1);
             tx.commit();
         }},
    };
    for (const Case &c : cases) {
        try {
            c.write();
            ADD_FAILURE() << c.what << ": the refused commit passed";
        } catch (const db::Error &e) {
            EXPECT_NE(e.kind(), db::ErrorKind::CommitUnknown) << c.what;
            EXPECT_FALSE(e.text().isEmpty()) << c.what;
        }
        EXPECT_FALSE(db::inTransaction(d.db())) << c.what;
        EXPECT_EQ(rows(), 0) << c.what;
    }
    vextest::stopRefusing(d.db(), QStringLiteral("t"), QStringLiteral("INSERT"));
    db::Transaction tx(d.db());
    db::exec(d.db(), insert, {4, "d"});
    tx.commit();
    EXPECT_EQ(rows(), 1);
}

TEST(Log, NoPasswordOrSecretReachesTheLogFile)
{
    vextest::ProgramFolder folder;
    const QByteArray previous = qgetenv("PGPASSWORD");
    qputenv("PGPASSWORD", "pg-secret-4711");
    sys::installLogFile(QStringLiteral("test"));
    sys::addLogSecret(QStringLiteral("server-secret-0815"));
    EXPECT_THROW(db::open("Driver=QPSQL;Host=127.0.0.1;Port=1;Database=nothing;User=nobody"), db::Error);
    qCWarning(lcDb) << "connect Password=typed-secret-42 with pg-secret-4711 and server-secret-0815";
    const QString path = sys::logFilePath();
    sys::uninstallLogFile();
    if (previous.isEmpty())
        qunsetenv("PGPASSWORD");
    else
        qputenv("PGPASSWORD", previous);

    EXPECT_EQ(path, folder.file("log/test.log"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(log.contains("无法连接数据库")) << log.toStdString(); // the cause is there
    for (const char *secret : {"pg-secret-4711", "server-secret-0815", "typed-secret-42"})
        EXPECT_FALSE(log.contains(secret)) << secret;
}

namespace {

QByteArray fileContent(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes bytes over a file in place (the same inode), as a copy onto an existing file does.
void overwriteInPlace(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace

TEST(SetFile, AWriteIntoAFileMovedDeletedOrReplacedUnderTheProgramIsRefused)
{
    // How the file changes under the program, and how the program writes afterwards: in a transaction begun after
    // the change, outside any transaction, or in a transaction that was open across the change.
    enum class Change { Deleted, Moved, ReplacedByRename, AnotherSetCopiedOver, BackupCopiedOver };
    enum class Write { NewTransaction, Alone, OpenTransaction };
    int n = 0;
    for (const Change change : {Change::Deleted, Change::Moved, Change::ReplacedByRename, Change::AnotherSetCopiedOver,
                                Change::BackupCopiedOver})
        for (const Write write : {Write::NewTransaction, Write::Alone, Write::OpenTransaction}) {
            const std::string what = "change " + std::to_string(int(change)) + ", write " + std::to_string(int(write));
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("shop.sqlite"));
            const QString name = QStringLiteral("set_file_%1").arg(++n);
            // Another set, and a backup of this one, each closed (written out whole) before the change.
            const QString other = dir.filePath(QStringLiteral("other.sqlite"));
            {
                QSqlDatabase o = db::open(QStringLiteral("Driver=QSQLITE;Database=") + other, name + "_other");
                vextest::seed(o, "CREATE TABLE t (id integer PRIMARY KEY)");
            }
            db::close(name + "_other");
            {
                QSqlDatabase c = db::open(QStringLiteral("Driver=QSQLITE;Database=") + path, name);
                vextest::seed(c, "CREATE TABLE t (id integer PRIMARY KEY)");
                vextest::seed(c, "INSERT INTO t (id) VALUES (1)");
                const QString backup = dir.filePath(QStringLiteral("shop.bak"));
                vextest::seed(c, "VACUUM INTO ?", {backup});
                ASSERT_TRUE(db::renewFileIdentity(backup));
                std::unique_ptr<db::Transaction> open;
                if (write == Write::OpenTransaction) {
                    open = std::make_unique<db::Transaction>(c);
                    vextest::seed(c, "INSERT INTO t (id) VALUES (2)");
                }
                switch (change) {
                case Change::Deleted:
                    QFile::remove(path);
                    break;
                case Change::Moved:
                    QFile::rename(path, path + QStringLiteral(".old"));
                    break;
                case Change::ReplacedByRename:
                    QFile::rename(path, path + QStringLiteral(".old"));
                    QFile::copy(path + QStringLiteral(".old"), path);
                    break;
                case Change::AnotherSetCopiedOver:
                    overwriteInPlace(path, fileContent(other));
                    break;
                case Change::BackupCopiedOver:
                    overwriteInPlace(path, fileContent(backup));
                    break;
                }
                try {
                    switch (write) {
                    case Write::NewTransaction: {
                        db::Transaction tx(c);
                        vextest::seed(c, "INSERT INTO t (id) VALUES (2)");
                        tx.commit();
                        break;
                    }
                    case Write::Alone:
                        vextest::seed(c, "INSERT INTO t (id) VALUES (2)");
                        break;
                    case Write::OpenTransaction:
                        open->commit();
                        break;
                    }
                    ADD_FAILURE() << "posted into a file nobody reads, " << what;
                } catch (const db::Error &e) {
                    EXPECT_TRUE(e.text().contains(QStringLiteral("已被移动、删除或替换"))) << e.text().toStdString();
                }
                EXPECT_FALSE(db::inTransaction(c)) << what;
            }
            db::close(name);
        }
    // A file left in place keeps taking writes, also after a reconnection.
    QTemporaryDir dir;
    QSqlDatabase c = db::open(QStringLiteral("Driver=QSQLITE;Database=") + dir.filePath("kept.sqlite"), "set_file_kept");
    vextest::seed(c, "CREATE TABLE t (id integer PRIMARY KEY)");
    c.close();
    EXPECT_THROW(db::scalar(c, "SELECT COUNT(*) FROM t"), db::Error);
    db::Transaction tx(c);
    vextest::seed(c, "INSERT INTO t (id) VALUES (1)");
    tx.commit();
    vextest::seed(c, "INSERT INTO t (id) VALUES (2)");
    // A second program on the same file: both write, each checking the file, neither taking the other for a
    // replacement.
    QSqlDatabase second = db::open(QStringLiteral("Driver=QSQLITE;Database=") + dir.filePath("kept.sqlite"),
                                   "set_file_kept_2");
    for (int i = 3; i < 9; ++i)
        vextest::seed(i % 2 ? second : c, "INSERT INTO t (id) VALUES (?)", {i});
    EXPECT_EQ(db::scalar(c, "SELECT COUNT(*) FROM t").toInt(), 8);
    second = QSqlDatabase();
    db::close("set_file_kept_2");
    c = QSqlDatabase();
    db::close("set_file_kept");
}

// A SQLite file read as it stands writes nothing, makes no file beside it and sees every committed change: those in
// the file (read with no file of SQLite's beside it) and those a program's open log still holds (read through the
// log's shared-memory file).
TEST(OpenReadOnly, SeesEveryCommittedChangeAndWritesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("set.sqlite");
    const db::ConnectionSpec spec = db::ConnectionSpec::parse(QStringLiteral("Driver=QSQLITE;Database=") + path);
    const QString writer = QStringLiteral("as_it_stands_writer"), reader = QStringLiteral("as_it_stands");
    {
        QSqlDatabase w = db::open(spec, writer);
        vextest::seed(w, "CREATE TABLE t (id integer PRIMARY KEY)");
        vextest::seed(w, "INSERT INTO t (id) VALUES (1)");
    }
    db::close(writer); // the log goes into the file and is removed
    auto filesBeside = [&] {
        QStringList out;
        for (const char *suffix : {"-wal", "-shm", "-journal"})
            if (QFileInfo::exists(path + QLatin1String(suffix)))
                out << QLatin1String(suffix);
        return out;
    };
    auto rowsRead = [&] {
        QSqlDatabase r = db::openReadOnly(spec, reader);
        const int n = db::scalar(r, "SELECT COUNT(*) FROM t").toInt();
        EXPECT_THROW(vextest::seed(r, "INSERT INTO t (id) VALUES (9)"), db::Error);
        r = QSqlDatabase();
        db::close(reader);
        return n;
    };
    ASSERT_EQ(filesBeside(), QStringList());
    EXPECT_EQ(rowsRead(), 1);
    EXPECT_EQ(filesBeside(), QStringList());

    QSqlDatabase w = db::open(spec, writer);
    vextest::seed(w, "INSERT INTO t (id) VALUES (2)");
    ASSERT_GT(QFileInfo(path + "-wal").size(), 0); // the commit is in the log, not yet in the file
    EXPECT_EQ(rowsRead(), 2);
    w = QSqlDatabase();
    db::close(writer);
    EXPECT_EQ(rowsRead(), 2);
}

// The line goes while a transaction holds a write for its commit: the commit says nothing was saved, and nothing of
// that transaction ever reaches the server afterwards, whichever statement uses the connection next and reconnects.
// (On PostgreSQL the failed pipeline that found the loss leaves the dead session unable to take another, so what was
// held would go one by one through a statement that reconnects first.)
TEST_F(DbLayer, AWriteHeldWhenTheLineIsLostIsNeverStoredLater)
{
    const QString insert = QStringLiteral("INSERT INTO t (id, name) VALUES (?, ?)");
    const std::vector<std::pair<const char *, std::function<QVariant(const QSqlDatabase &)>>> nextUses = {
        {"a kept statement", [](const QSqlDatabase &c) { return db::scalar(c, "SELECT ? + 1", {4}); }},
        {"a plain statement", [](const QSqlDatabase &c) { return db::scalar(c, "SELECT 5"); }},
        {"statements sent together",
         [](const QSqlDatabase &c) { return db::runTogether(c, {{"SELECT 5", {}}}).at(0).at(0).at(0); }},
        {"a transaction",
         [](const QSqlDatabase &c) {
             db::Transaction tx(c);
             const QVariant v = db::scalar(c, "SELECT COUNT(*) + 5 FROM t");
             tx.commit();
             return v;
         }},
    };
    QSqlDatabase c = d.db();
    for (const auto &[name, nextUse] : nextUses) {
        SCOPED_TRACE(name);
        try {
            db::Transaction tx(c);
            db::exec(c, "SELECT 1");
            vextest::loseConnection(c);
            try {
                db::runTogether(c, {{"SELECT 2", {}}});
                ADD_FAILURE() << "a terminated session still answered";
            } catch (const db::Error &e) {
                EXPECT_EQ(e.kind(), db::ErrorKind::ConnectionLost) << e.cause().toStdString();
            }
            db::holdWrite(c, {insert, {1, "late"}});
            tx.commit();
            ADD_FAILURE() << "a transaction of a lost line committed";
        } catch (const db::Error &e) {
            EXPECT_EQ(e.kind(), db::ErrorKind::ConnectionLost) << e.cause().toStdString();
        }
        EXPECT_FALSE(db::inTransaction(c));
        EXPECT_EQ(db::fmtNum(nextUse(c)), "5");
        EXPECT_EQ(ids(c), "");
    }
}
