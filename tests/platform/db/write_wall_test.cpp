// The wall around the write door, on both engines: every statement of every entry passes one door, which refuses a
// write outside a db::Write and the declared exemptions, a transaction the layer did not open (begun, ended or
// changed by a statement's text, or by Qt), a text of several statements, and a change of the tables outside the
// exemptions that build them (inside a Write too); a refused statement never runs, and is recorded and thrown in
// every build. A Write, nested or not, and an exemption on its own connection pass.
#include "platform/db/db.h"
#include "platform/db/procs.h"
#include "platform/db/write.h"
#include "platform/db/write_wall.h"
#include "tests/support/caught_messages.h"
#include "tests/support/support.h"
#include "tests/support/seeding.h"

#include <QList>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// vex.db's warnings.
bool dbWarning(QtMsgType type, const QByteArray &category) { return type == QtWarningMsg && category == "vex.db"; }

void registerWallProc()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    db::registerProc("test_wall_put", {{"@name", db::ParamKind::Text, db::ParamDir::In, 20}}, [](db::ProcCall &c) {
        db::exec(c.db(), "INSERT INTO t (name) VALUES (?)", {c.text("@name")});
    });
    db::registerProc("test_wall_run", {{"@sql", db::ParamKind::Text, db::ParamDir::In, 400}},
                     [](db::ProcCall &c) { db::exec(c.db(), c.text("@sql")); });
}

// The entries a caller's statement comes through, each running one text.
struct Entry {
    const char *name;
    std::function<void(const QSqlDatabase &, const QString &)> run;
    bool insideAWriteOnly = false; // a procedure call and a held write run inside a Write
};
const QList<Entry> &entries()
{
    static const QList<Entry> all{
        {"exec", [](const QSqlDatabase &c, const QString &sql) { db::exec(c, sql); }},
        {"scalar", [](const QSqlDatabase &c, const QString &sql) { db::scalar(c, sql); }},
        {"Query",
         [](const QSqlDatabase &c, const QString &sql) {
             db::Query q(c, sql);
             q.exec();
         }},
        {"runTogether", [](const QSqlDatabase &c, const QString &sql) { db::runTogether(c, {{"SELECT 1", {}}, {sql, {}}}); }},
        {"a statement after a held BEGIN",
         [](const QSqlDatabase &c, const QString &sql) {
             db::Transaction tx(c);
             db::exec(c, sql);
             tx.commit();
         }},
        {"holdWrite",
         [](const QSqlDatabase &c, const QString &sql) {
             db::holdWrite(c, {sql, {}});
             db::scalar(c, "SELECT 1");
         },
         true},
        {"a procedure", [](const QSqlDatabase &c, const QString &sql) { db::ProcCall::of("test_wall_run").set("@sql", sql).run(c); },
         true},
    };
    return all;
}

class WriteWall : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerWallProc();
        const vextest::Seeding seeding(d.db());
        db::exec(d.db(), QStringLiteral("CREATE TABLE t (id %1, name varchar(20))")
                             .arg(db::dialect::identityColumn(d.engine())));
        db::exec(d.db(), "INSERT INTO t (name) VALUES ('seed')");
    }
    void TearDown() override { db::takeWallBreaches(); }
    int rows() { return vextest::count(d.db(), "t"); }
    bool pg() const { return d.engine() == db::Engine::PostgreSQL; }
    vextest::EmptyDatabase d;
};

} // namespace

TEST_F(WriteWall, EveryKindOfWriteOutsideAWriteThrowsAndLeavesNothing)
{
    struct Case {
        const char *what;
        std::function<void(const QSqlDatabase &)> run;
    };
    const QList<Case> cases{
        {"INSERT", [](const QSqlDatabase &c) { db::exec(c, "INSERT INTO t (name) VALUES (?)", {"a"}); }},
        {"UPDATE", [](const QSqlDatabase &c) { db::exec(c, "update t set name = ? WHERE name = 'seed'", {"b"}); }},
        {"DELETE", [](const QSqlDatabase &c) { db::exec(c, "  DELETE FROM t"); }},
        {"after a comment",
         [](const QSqlDatabase &c) { db::exec(c, "-- the note\n/* more */ INSERT INTO t (name) VALUES ('c')"); }},
        {"WITH … INSERT",
         [](const QSqlDatabase &c) { db::exec(c, "WITH n AS (SELECT 'd' AS v) INSERT INTO t (name) SELECT v FROM n"); }},
        {"a kept statement (Query)",
         [](const QSqlDatabase &c) {
             db::Query q(c, "INSERT INTO t (name) VALUES (:n)");
             q.bind(":n", "e");
             q.exec();
         }},
        {"statements run together",
         [](const QSqlDatabase &c) { db::runTogether(c, {{"SELECT 1", {}}, {"DELETE FROM t WHERE name = ?", {"seed"}}}); }},
        {"a held write", [](const QSqlDatabase &c) { db::holdWrite(c, {"INSERT INTO t (name) VALUES (?)", {"f"}}); }},
        {"a bare transaction",
         [](const QSqlDatabase &c) {
             db::Transaction tx(c);
             db::exec(c, "INSERT INTO t (name) VALUES ('g')");
             tx.commit();
         }},
        {"a procedure call",
         [](const QSqlDatabase &c) {
             db::ProcCall::of("test_wall_put").set("@name", "h").run(c);
         }},
    };
    for (const Case &k : cases) {
        try {
            k.run(d.db());
            ADD_FAILURE() << k.what << ": went through the wall";
        } catch (const db::Error &e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("写入通道"))) << k.what << ": " << e.cause().toStdString();
        }
        EXPECT_EQ(db::takeWallBreaches().size(), 1) << k.what;
        EXPECT_FALSE(db::inTransaction(d.db())) << k.what;
    }
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(db::scalar(d.db(), "SELECT name FROM t").toString(), "seed");
}

// Reads pass outside a Write; a locking read (which PostgreSQL refuses in a read-only transaction) passes in one.
TEST_F(WriteWall, ReadsAndLockingReadsPass)
{
    EXPECT_EQ(db::scalar(d.db(), "SELECT COUNT(*) FROM t").toInt(), 1);
    EXPECT_EQ(db::scalar(d.db(), "WITH n AS (SELECT name FROM t) SELECT COUNT(*) FROM n").toInt(), 1);
    db::Write(d.db()).run([&] {
        EXPECT_EQ(db::scalar(d.db(), "SELECT name FROM t WHERE name = ?" + db::dialect::forUpdate(d.engine()),
                             {"seed"})
                      .toString(),
                  "seed");
        EXPECT_EQ(db::scalar(d.db(), "WITH n AS (SELECT name FROM t) SELECT COUNT(*) FROM n").toInt(), 1);
    });
    EXPECT_TRUE(db::takeWallBreaches().isEmpty());
}

// SQLite holds a temporary table behind the wall as any other. PostgreSQL lets a read-only transaction write a
// temporary table, its session's own scratch that no other connection sees and that ends with the session.
TEST_F(WriteWall, WorkAndTemporaryTablesAreBehindTheWallToo)
{
    {
        const vextest::Seeding seeding(d.db());
        db::exec(d.db(), "CREATE TEMP TABLE w (v integer)");
    }
    if (!pg()) {
        EXPECT_THROW(db::exec(d.db(), "INSERT INTO w (v) VALUES (1)"), db::Error);
        EXPECT_EQ(db::takeWallBreaches(), QStringList{"INSERT INTO w (v) VALUES (1)"});
    }
    EXPECT_THROW(db::exec(d.db(), "CREATE TEMP TABLE w2 (v integer)"), db::Error);
    EXPECT_EQ(db::takeWallBreaches(), QStringList{"CREATE TEMP TABLE w2 (v integer)"});
    db::Write(d.db()).run([&] { db::exec(d.db(), "INSERT INTO w (v) VALUES (2)"); });
    EXPECT_EQ(db::scalar(d.db(), "SELECT SUM(v) FROM w WHERE v = 2").toInt(), 2);
}

TEST_F(WriteWall, AWriteAndAWriteNestedInItPass)
{
    db::Write(d.db()).run([&] {
        db::exec(d.db(), "INSERT INTO t (name) VALUES ('a')");
        db::Write(d.db()).run([&] { db::exec(d.db(), "INSERT INTO t (name) VALUES ('b')"); });
        db::exec(d.db(), "UPDATE t SET name = 'c' WHERE name = 'a'");
    });
    db::Write(d.db()).run([&] {}, [&] { db::ProcCall::of("test_wall_put").set("@name", "d").run(d.db()); });
    EXPECT_TRUE(db::takeWallBreaches().isEmpty());
    EXPECT_EQ(rows(), 4);
    // Once the Write has ended the wall stands again.
    EXPECT_THROW(db::exec(d.db(), "DELETE FROM t"), db::Error);
    EXPECT_EQ(rows(), 4);
}

TEST_F(WriteWall, AWriteOpensTheWallOnlyOnItsOwnConnection)
{
    QSqlDatabase other = d.openAnother("wall_other");
    db::Write(d.db()).run([&] {
        EXPECT_THROW(db::exec(other, "INSERT INTO t (name) VALUES ('elsewhere')"), db::Error);
        db::exec(d.db(), "INSERT INTO t (name) VALUES ('here')");
    });
    EXPECT_EQ(db::takeWallBreaches().size(), 1);
    EXPECT_EQ(db::scalar(d.db(), "SELECT COUNT(*) FROM t WHERE name = 'elsewhere'").toInt(), 0);
    EXPECT_EQ(db::scalar(d.db(), "SELECT COUNT(*) FROM t WHERE name = 'here'").toInt(), 1);
}

TEST_F(WriteWall, ADeclaredExemptionLetsItsWritesThroughOnItsConnectionWhileItLasts)
{
    QSqlDatabase other = d.openAnother("wall_other");
    const QList<db::Exemption> entries{db::Exemption::LoginLog,        db::Exemption::Presence,
                                       db::Exemption::NumberDraw,      db::Exemption::AccountSetTools,
                                       db::Exemption::Upgrade,         db::Exemption::WorkstationFile,
                                       db::Exemption::TestSeeding};
    for (db::Exemption entry : entries) {
        EXPECT_STRNE(db::exemptionReason(entry), "");
        {
            const db::ExemptWrites exempt(d.db(), entry);
            db::exec(d.db(), "INSERT INTO t (name) VALUES ('x')");
            db::ProcCall::of("test_wall_put").set("@name", "y").run(d.db());
            // Another connection of the same thread keeps its wall.
            EXPECT_THROW(db::exec(other, "INSERT INTO t (name) VALUES ('elsewhere')"), db::Error);
            EXPECT_THROW(db::ProcCall::of("test_wall_put").set("@name", "elsewhere").run(other), db::Error);
        }
        EXPECT_THROW(db::exec(d.db(), "INSERT INTO t (name) VALUES ('z')"), db::Error);
    }
    EXPECT_EQ(db::takeWallBreaches().size(), 3 * entries.size());
    EXPECT_EQ(db::scalar(d.db(), "SELECT COUNT(*) FROM t WHERE name IN ('z', 'elsewhere')").toInt(), 0);
    EXPECT_EQ(rows(), 1 + 2 * int(entries.size()));
}

// The engine's own parse judges the whole text: a text of several statements never runs, inside a Write or not; a
// ';' inside a literal, a quoted name, a comment or a trailing one is no second statement.
TEST_F(WriteWall, ATextOfSeveralStatementsNeverRuns)
{
    QStringList several{
        "SELECT 1; UPDATE t SET name = 'x'",
        "SELECT name FROM t WHERE name = 'a;b' ;\n DELETE FROM t",
        "SELECT 1 /* ; */; -- one\nINSERT INTO t (name) VALUES ('y')",
        "INSERT INTO t (name) VALUES ('z'); COMMIT",
    };
    if (pg())
        several << "SELECT E'\\''; UPDATE t SET name = 'x'" << "SELECT 1;/*c*/UPDATE t SET name = 'x'";
    for (const QString &sql : several) {
        SCOPED_TRACE(sql.toStdString());
        EXPECT_THROW(db::exec(d.db(), sql), db::Error);
        EXPECT_THROW(db::Write(d.db()).run([&] { db::exec(d.db(), sql); }), db::Error);
        // A kept statement is parsed by the engine before anything of it runs.
        EXPECT_THROW(db::Query(d.db(), sql).exec(), db::Error);
        EXPECT_THROW(db::Write(d.db()).run([&] { db::Query(d.db(), sql).exec(); }), db::Error);
        EXPECT_EQ(db::takeWallBreaches().size(), 4);
        EXPECT_FALSE(db::inTransaction(d.db()));
    }
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(db::scalar(d.db(), "SELECT name FROM t").toString(), "seed");

    QStringList single{"SELECT COUNT(*) FROM t WHERE name <> 'a;b';", "SELECT COUNT(*) AS \"x;y\" FROM t -- ;\n ;",
                       "SELECT COUNT(*) FROM t; -- c", "SELECT COUNT(*) FROM t; /* c */ "};
    if (pg())
        single << "SELECT COUNT(*) FROM t WHERE name <> $q$;DELETE FROM t$q$ AND name <> $$;$$"
               << "SELECT COUNT(*) FROM t /* a /* b */ ; c */";
    for (const QString &sql : single) {
        SCOPED_TRACE(sql.toStdString());
        EXPECT_EQ(db::scalar(d.db(), sql).toInt(), 1);
        db::Query q(d.db(), sql);
        q.exec();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
    }
    {
        // A body of statements (a trigger's, a function's) is one statement with its body.
        const vextest::Seeding seeding(d.db());
        if (pg()) {
            EXPECT_NO_THROW(db::exec(d.db(), "CREATE FUNCTION t_touch() RETURNS trigger LANGUAGE plpgsql AS "
                                             "$$BEGIN NEW.name := NEW.name; RETURN NEW; END;$$"));
            EXPECT_THROW(db::exec(d.db(), "CREATE TRIGGER t_more BEFORE UPDATE ON t FOR EACH ROW EXECUTE FUNCTION "
                                          "t_touch(); UPDATE t SET name = 'x'"),
                         db::Error);
        } else {
            EXPECT_NO_THROW(
                db::exec(d.db(), "CREATE TEMP TRIGGER t_seen AFTER UPDATE ON t BEGIN SELECT 1; SELECT 2; END;"));
            EXPECT_THROW(
                db::exec(d.db(), "CREATE TEMP TRIGGER t_more AFTER UPDATE ON t BEGIN SELECT 1; END; DELETE FROM t"),
                db::Error);
        }
        EXPECT_EQ(db::takeWallBreaches().size(), 1);
    }
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(db::scalar(d.db(), "SELECT name FROM t").toString(), "seed");
    EXPECT_TRUE(db::takeWallBreaches().isEmpty());
}

// The engines judge what a statement does, whatever its text: every way SQL has to change a row outside a Write is
// refused, and nothing changes.
TEST_F(WriteWall, TheEnginesRefuseEveryWriteWhateverItsText)
{
    {
        const vextest::Seeding seeding(d.db());
        if (pg())
            db::exec(d.db(), "CREATE FUNCTION t_rename(v text) RETURNS int LANGUAGE sql AS "
                             "$$UPDATE t SET name = v; SELECT 1$$");
    }
    QStringList writes{
        "WITH n AS (SELECT 1 AS v) UPDATE \"t\" AS \"a\" SET name = 'x'",
        "WITH n AS (SELECT 'y' AS v) INSERT INTO t (name) SELECT v FROM n",
        "CREATE TABLE t_copy AS SELECT * FROM t",
    };
    if (pg())
        writes << "DO $$BEGIN UPDATE t SET name = 'x'; END$$"
               << "/* a /* b */ c */ DO $$BEGIN PERFORM set_config('default_transaction_read_only', 'off', false); "
                  "COMMIT; UPDATE t SET name = 'x'; END$$"
               << "SELECT t_rename('x')"
               << "COPY t (name) FROM '/dev/null'"
               << "EXPLAIN ANALYZE UPDATE t SET name = 'x'";
    else
        writes << "WITH n AS (SELECT 'x' AS v) INSERT OR REPLACE INTO t (id, name) SELECT 1, v FROM n"
               << "WITH n AS (SELECT 'x' AS v) REPLACE INTO t (id, name) SELECT 1, v FROM n"
               << "WITH n AS (SELECT 'x' AS v) UPDATE OR REPLACE t SET name = 'x'"
               << "WITH n AS (SELECT 'x' AS v) INSERT OR IGNORE INTO t (name) SELECT v FROM n";
    for (const QString &sql : writes) {
        SCOPED_TRACE(sql.toStdString());
        EXPECT_THROW(db::exec(d.db(), sql), db::Error);
        EXPECT_THROW(db::Query(d.db(), sql).exec(), db::Error);
        EXPECT_FALSE(db::takeWallBreaches().isEmpty());
    }
    if (pg()) {
        // A statement prepared on the server runs as what it is.
        EXPECT_NO_THROW(db::exec(d.db(), "PREPARE w AS UPDATE t SET name = 'x'"));
        EXPECT_THROW(db::exec(d.db(), "EXECUTE w"), db::Error);
        EXPECT_THROW(db::exec(d.db(), "EXPLAIN ANALYZE EXECUTE w"), db::Error);
        // A session told to allow writes is set back before its next statement.
        db::scalar(d.db(), "SELECT set_config('default_transaction_read_only', 'off', false)");
        EXPECT_THROW(db::exec(d.db(), "UPDATE t SET name = 'x'"), db::Error);
        EXPECT_FALSE(db::takeWallBreaches().isEmpty());
    }
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(db::scalar(d.db(), "SELECT name FROM t").toString(), "seed");
    EXPECT_TRUE(db::takeWallBreaches().isEmpty());
}

// Changes of the tables themselves are made by the tools that build and upgrade a set: refused outside their
// exemptions, inside a Write too, and nothing of them stays.
TEST_F(WriteWall, TablesAreChangedOnlyByTheToolsThatBuildThem)
{
    // PostgreSQL names a CREATE TABLE … AS by the tag of its SELECT: outside a Write the read-only session refuses it.
    QStringList ddl{"CREATE TABLE t_copy (v int)", "DROP TABLE t", "ALTER TABLE t ADD COLUMN extra int",
                    "CREATE INDEX t_name ON t (name)"};
    if (!pg())
        ddl << "CREATE TABLE t_copy AS SELECT * FROM t";
    for (const QString &sql : ddl) {
        SCOPED_TRACE(sql.toStdString());
        try {
            db::exec(d.db(), sql);
            ADD_FAILURE() << "went through the wall";
        } catch (const db::Error &e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("写入通道"))) << e.cause().toStdString();
        }
        EXPECT_THROW(db::Write(d.db()).run([&] { db::exec(d.db(), sql); }), db::Error);
        {
            const db::ExemptWrites log(d.db(), db::Exemption::LoginLog);
            EXPECT_THROW(db::Write(d.db()).run([&] { db::exec(d.db(), sql); }), db::Error);
        }
        EXPECT_EQ(db::takeWallBreaches().size(), 3);
    }
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(db::scalar(d.db(), "SELECT COUNT(*) FROM t WHERE name = 'seed'").toInt(), 1);
    for (const db::Exemption entry : {db::Exemption::Upgrade, db::Exemption::AccountSetTools}) {
        const db::ExemptWrites tools(d.db(), entry);
        db::exec(d.db(), "CREATE TABLE t_built (v int)");
        db::exec(d.db(), "DROP TABLE t_built");
    }
    EXPECT_TRUE(db::takeWallBreaches().isEmpty());
}

// An EXPLAIN that runs what it explains (PostgreSQL's ANALYZE) is that statement to the wall; one that only plans
// it is a read.
TEST_F(WriteWall, AnExplainThatRunsAWriteIsAWrite)
{
    const QStringList running = !pg() ? QStringList()
                                      : QStringList{"EXPLAIN ANALYZE UPDATE t SET name = 'x'",
                                                    "explain analyse verbose DELETE FROM t",
                                                    "EXPLAIN (ANALYZE, BUFFERS) INSERT INTO t (name) VALUES ('y')",
                                                    "EXPLAIN (FORMAT TEXT, ANALYZE true) WITH n AS (SELECT 1) DELETE FROM t"};
    for (const QString &sql : running) {
        SCOPED_TRACE(sql.toStdString());
        try {
            db::exec(d.db(), sql);
            ADD_FAILURE() << "went through the wall";
        } catch (const db::Error &e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("写入通道"))) << e.cause().toStdString();
        }
        EXPECT_EQ(db::takeWallBreaches().size(), 1);
    }
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(db::scalar(d.db(), "SELECT name FROM t").toString(), "seed");
    if (pg()) {
        // Inside the door it runs.
        db::Write(d.db()).run([&] { db::exec(d.db(), "EXPLAIN ANALYZE UPDATE t SET name = 'analyzed'"); });
        EXPECT_EQ(db::scalar(d.db(), "SELECT name FROM t").toString(), "analyzed");
    }
    const QStringList planning = pg() ? QStringList{"EXPLAIN UPDATE t SET name = 'x'",
                                                    "EXPLAIN (ANALYZE false) DELETE FROM t",
                                                    "EXPLAIN (ANALYZE off, COSTS) DELETE FROM t", "EXPLAIN ANALYZE SELECT 1"}
                                      : QStringList{"EXPLAIN QUERY PLAN UPDATE t SET name = 'x'",
                                                    "EXPLAIN DELETE FROM t"};
    for (const QString &sql : planning) {
        SCOPED_TRACE(sql.toStdString());
        EXPECT_NO_THROW(db::exec(d.db(), sql));
    }
    EXPECT_TRUE(db::takeWallBreaches().isEmpty());
    EXPECT_EQ(rows(), 1);
}

TEST_F(WriteWall, ARefusedWriteIsLoggedAndNeverRuns)
{
    const vextest::CaughtMessages log(dbWarning);
    EXPECT_THROW(db::exec(d.db(), "INSERT INTO t (name) VALUES (?)", {"logged"}), db::Error);
    EXPECT_THROW(db::ProcCall::of("test_wall_put").set("@name", "called").run(d.db()), db::Error);
    EXPECT_EQ(db::scalar(d.db(), "SELECT COUNT(*) FROM t WHERE name IN ('logged', 'called')").toInt(), 0);
    const QStringList found = db::takeWallBreaches();
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found.first(), "INSERT INTO t (name) VALUES (?)");
    EXPECT_EQ(found.last(), "call test_wall_put");
    const QStringList lines = log.lines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().contains("INSERT INTO t (name) VALUES (?)")) << lines.first().toStdString();
}

// A text that begins, ends or changes a transaction is refused from every entry, inside a Write too, and nothing of
// it runs: the Write's own transaction goes on (and rolls back here), and no write lands in autocommit after it.
TEST_F(WriteWall, ATransactionTheLayerDidNotOpenIsRefusedFromEveryEntry)
{
    QStringList texts{"BEGIN", "COMMIT", "END", "ROLLBACK", "SAVEPOINT s", "RELEASE SAVEPOINT s", "ROLLBACK TO s"};
    if (pg())
        texts << "BEGIN READ WRITE" << "START TRANSACTION READ WRITE" << "/* c */ begin isolation level serializable"
              << "SET TRANSACTION READ WRITE" << "SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE"
              << "SET transaction_read_only = off" << "set local TRANSACTION_READ_ONLY to off"
              << "PREPARE TRANSACTION 'x'" << "COMMIT PREPARED 'x'" << "ABORT";
    else
        texts << "BEGIN IMMEDIATE" << "BEGIN EXCLUSIVE TRANSACTION";
    for (const Entry &e : entries())
        for (const QString &sql : texts) {
            SCOPED_TRACE(std::string(e.name) + ": " + sql.toStdString());
            if (!e.insideAWriteOnly) {
                EXPECT_THROW(e.run(d.db(), sql), db::Error);
                EXPECT_FALSE(db::inTransaction(d.db()));
            }
            EXPECT_THROW(db::Write(d.db()).run([&] {
                db::exec(d.db(), "UPDATE t SET name = 'inside'");
                e.run(d.db(), sql);
            }),
                         db::Error);
            EXPECT_FALSE(db::takeWallBreaches().isEmpty());
            EXPECT_FALSE(db::inTransaction(d.db()));
            EXPECT_EQ(db::scalar(d.db(), "SELECT name FROM t").toString(), "seed");
        }
    // The way it went through before: a transaction allowing writes begun by hand, a write, and its COMMIT.
    if (pg()) {
        EXPECT_THROW(db::exec(d.db(), "BEGIN READ WRITE"), db::Error);
        EXPECT_THROW(db::exec(d.db(), "UPDATE t SET name = 'x'"), db::Error);
        EXPECT_THROW(db::exec(d.db(), "COMMIT"), db::Error);
    }
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(db::scalar(d.db(), "SELECT name FROM t").toString(), "seed");
    db::takeWallBreaches();
}

// What the layer knows of a connection's transaction is checked against the engine's own state before each
// statement: a COMMIT by hand through Qt inside a Write ends nothing the layer goes on with, and a transaction Qt
// began is refused to every entry until it is gone.
TEST_F(WriteWall, TheRecordOfTheConnectionIsCheckedAgainstItsRealState)
{
    QSqlDatabase c = d.db();
    const auto write = [&] {
        db::Write(c).run([&] {
            db::exec(c, "UPDATE t SET name = 'before'");
            c.commit(); // SQLite's authorizer refuses it; on PostgreSQL it ends the Write's transaction
            db::exec(c, "UPDATE t SET name = 'after'");
        });
    };
    if (pg()) {
        EXPECT_THROW(write(), db::Error); // the write after the COMMIT never runs
    } else {
        EXPECT_NO_THROW(write()); // the Write's transaction went on
    }
    EXPECT_FALSE(db::takeWallBreaches().isEmpty());
    EXPECT_FALSE(db::inTransaction(c));
    EXPECT_EQ(db::scalar(c, "SELECT name FROM t").toString(), pg() ? "before" : "after");
    db::Write(c).run([&] { db::exec(c, "UPDATE t SET name = 'seed'"); });

    if (c.transaction()) { // PostgreSQL: begun behind the layer's back
        for (const Entry &e : entries()) {
            if (e.insideAWriteOnly)
                continue;
            SCOPED_TRACE(e.name);
            EXPECT_THROW(e.run(c, "SELECT 1"), db::Error);
        }
        c.rollback();
    } else {
        EXPECT_FALSE(pg());
    }
    EXPECT_EQ(db::scalar(c, "SELECT name FROM t").toString(), "seed");
    db::takeWallBreaches();
}

// PostgreSQL: every transaction the layer opens outside a Write says READ ONLY itself, and a session default turned
// off by a function is set back before the next statement of every entry.
TEST_F(WriteWall, ASessionDefaultTurnedOffIsSetBackBeforeEveryEntry)
{
    if (!pg())
        GTEST_SKIP() << "PostgreSQL's session default";
    {
        const vextest::Seeding seeding(d.db());
        db::exec(d.db(), "CREATE SEQUENCE t_seq");
    }
    const QString off = "SELECT set_config('default_transaction_read_only', 'off', false)";
    for (const Entry &e : entries()) {
        if (e.insideAWriteOnly)
            continue;
        for (const QString &sql : {QStringLiteral("UPDATE t SET name = 'x'"), QStringLiteral("SELECT nextval('t_seq')")}) {
            SCOPED_TRACE(std::string(e.name) + ": " + sql.toStdString());
            db::scalar(d.db(), off);
            EXPECT_THROW(e.run(d.db(), sql), db::Error);
            EXPECT_FALSE(db::inTransaction(d.db()));
        }
    }
    // Inside a transaction the layer opened outside a Write, the function's change does not open it to writes.
    EXPECT_THROW(
        {
            db::Transaction tx(d.db());
            db::scalar(d.db(), off);
            db::exec(d.db(), "UPDATE t SET name = 'x'");
            tx.commit();
        },
        db::Error);
    db::takeWallBreaches();
    EXPECT_EQ(db::scalar(d.db(), "SELECT name FROM t").toString(), "seed");
    db::Write(d.db()).run([&] { EXPECT_EQ(db::scalar(d.db(), "SELECT nextval('t_seq')").toInt(), 1); });
    EXPECT_EQ(db::scalar(d.db(), "SHOW default_transaction_read_only").toString(), "on");
}

// PostgreSQL: a text the server cannot parse now, on a connection still reading a forward-only result, is parsed
// once that read is done with, and so a text of several statements never runs.
TEST_F(WriteWall, ATextIsNeverRunUnparsedOnABusyConnection)
{
    QSqlQuery open(d.db());
    open.setForwardOnly(true);
    ASSERT_TRUE(open.exec(pg() ? "SELECT g FROM generate_series(1, 50000) AS g"
                               : "WITH RECURSIVE g(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM g WHERE n < 50000) "
                                 "SELECT n FROM g"));
    ASSERT_TRUE(open.next());
    const QString several = pg() ? "SET default_transaction_read_only = off; COMMIT; UPDATE t SET name = 'x'"
                                 : "SELECT 1; COMMIT; UPDATE t SET name = 'x'";
    for (const Entry &e : entries()) {
        // SQLite: a transaction of the layer's is left out beside a read still open (its end would wait for it).
        if (e.insideAWriteOnly || (!pg() && e.name == std::string("a statement after a held BEGIN")))
            continue;
        SCOPED_TRACE(e.name);
        EXPECT_THROW(e.run(d.db(), several), db::Error);
    }
    open.finish();
    db::takeWallBreaches();
    EXPECT_EQ(db::scalar(d.db(), "SELECT name FROM t").toString(), "seed");
    EXPECT_EQ(db::scalar(d.db(), "SELECT COUNT(*) FROM t").toInt(), 1);
}

// The tables are changed by the exemptions that build them alone, inside a Write too, whatever the statement's form;
// on SQLite defensive mode keeps the schema's own table from being written.
TEST_F(WriteWall, TablesAreBuiltByNoOtherWayInsideAWrite)
{
    QStringList builds;
    if (pg())
        builds << "CREATE TABLE t_copy AS SELECT * FROM t" << "SELECT * INTO t_copy FROM t"
               << "WITH n AS (SELECT name FROM t) SELECT name INTO TEMP t_copy FROM n"
               << "EXPLAIN ANALYZE CREATE TABLE t_copy AS SELECT * FROM t"
               << "EXPLAIN (ANALYZE) SELECT * INTO t_copy FROM t" << "CREATE MATERIALIZED VIEW t_copy AS SELECT * FROM t"
               << "CREATE UNLOGGED TABLE t_copy (v int)" << "DO $$BEGIN EXECUTE 'CREATE TABLE t_copy (v int)'; END$$";
    else
        builds << "CREATE TABLE t_copy AS SELECT * FROM t" << "CREATE TEMP TABLE t_copy (v int)";
    const auto built = [&] {
        return pg() ? db::scalar(d.db(), "SELECT to_regclass('t_copy') IS NOT NULL").toBool()
                    : db::scalar(d.db(), "SELECT COUNT(*) FROM sqlite_temp_master WHERE name = 't_copy'").toInt()
                              + db::scalar(d.db(), "SELECT COUNT(*) FROM sqlite_master WHERE name = 't_copy'").toInt()
                          > 0;
    };
    for (const Entry &e : entries())
        for (const QString &sql : builds) {
            SCOPED_TRACE(std::string(e.name) + ": " + sql.toStdString());
            EXPECT_THROW(db::Write(d.db()).run([&] { e.run(d.db(), sql); }), db::Error);
            {
                const db::ExemptWrites presence(d.db(), db::Exemption::Presence);
                EXPECT_THROW(e.run(d.db(), sql), db::Error);
            }
            EXPECT_FALSE(db::takeWallBreaches().isEmpty());
            EXPECT_FALSE(built());
        }
    if (!pg()) {
        // The schema's own table, made writable, stays as SQLite keeps it.
        const int before = db::scalar(d.db(), "SELECT COUNT(*) FROM sqlite_master").toInt();
        EXPECT_THROW(db::Write(d.db()).run([&] {
            db::exec(d.db(), "PRAGMA writable_schema = ON");
            db::exec(d.db(), "INSERT INTO sqlite_master (type, name, tbl_name, rootpage, sql) "
                             "VALUES ('table', 'x', 'x', 0, 'CREATE TABLE x (v)')");
        }),
                     db::Error);
        EXPECT_EQ(db::scalar(d.db(), "SELECT COUNT(*) FROM sqlite_master").toInt(), before);
    }
    db::takeWallBreaches();
    const db::ExemptWrites tools(d.db(), db::Exemption::Upgrade);
    db::exec(d.db(), "CREATE TABLE t_copy AS SELECT * FROM t");
    EXPECT_TRUE(built());
    EXPECT_TRUE(db::takeWallBreaches().isEmpty());
}

// PostgreSQL lets a read-only transaction make, write and remove large objects: the door refuses them outside a Write.
TEST_F(WriteWall, LargeObjectsAreWrittenInsideAWriteOnly)
{
    if (!pg())
        GTEST_SKIP() << "PostgreSQL's large objects";
    qint64 made = 0;
    db::Write(d.db()).run([&] { made = db::scalar(d.db(), "SELECT lo_from_bytea(0, 'kept')").toLongLong(); });
    const auto objects = [&] { return db::scalar(d.db(), "SELECT COUNT(*) FROM pg_largeobject_metadata").toInt(); };
    const int before = objects();
    const QStringList writes{"SELECT lo_create(0)", "SELECT lo_from_bytea(0, 'x')",
                             QStringLiteral("SELECT lo_put(%1, 0, 'y')").arg(made),
                             QStringLiteral("SELECT LO_UNLINK(%1)").arg(made)};
    for (const Entry &e : entries()) {
        if (e.insideAWriteOnly)
            continue;
        for (const QString &sql : writes) {
            SCOPED_TRACE(std::string(e.name) + ": " + sql.toStdString());
            EXPECT_THROW(e.run(d.db(), sql), db::Error);
        }
    }
    EXPECT_EQ(db::takeWallBreaches().size(), (entries().size() - 2) * writes.size());
    EXPECT_EQ(objects(), before);
    EXPECT_EQ(db::scalar(d.db(), QStringLiteral("SELECT encode(lo_get(%1), 'escape')").arg(made)).toString(), "kept");
    db::Write(d.db()).run([&] { db::scalar(d.db(), QStringLiteral("SELECT lo_unlink(%1)").arg(made)); });
    EXPECT_EQ(objects(), before - 1);
}

// A write through Qt's own QSqlQuery, outside every entry of the layer, is refused by the engine outside a Write
// (SQLite's authorizer at its parse, recorded; PostgreSQL's read-only session) and runs inside one.
TEST_F(WriteWall, QtsOwnQueryIsBehindTheWallToo)
{
    QSqlQuery q(d.db());
    EXPECT_FALSE(q.exec("UPDATE t SET name = 'qt'"));
    if (!pg()) {
        EXPECT_EQ(db::takeWallBreaches(), QStringList{"a data change outside the statement door (t)"});
    }
    // SQLite's authorizer refuses a transaction the layer does not begin; PostgreSQL's layer refuses every entry
    // while it lasts (TheRecordOfTheConnectionIsCheckedAgainstItsRealState).
    const bool begun = q.exec("BEGIN");
    EXPECT_EQ(begun, pg());
    if (begun)
        q.exec("ROLLBACK");
    db::takeWallBreaches();
    EXPECT_EQ(db::scalar(d.db(), "SELECT name FROM t").toString(), "seed");
    db::Write(d.db()).run([&] {
        db::scalar(d.db(), "SELECT 1"); // PostgreSQL: the Write's transaction begins with its first statement
        QSqlQuery inside(d.db());
        EXPECT_TRUE(inside.exec("UPDATE t SET name = 'qt'")) << inside.lastError().text().toStdString();
    });
    EXPECT_EQ(db::scalar(d.db(), "SELECT name FROM t").toString(), "qt");
    EXPECT_TRUE(db::takeWallBreaches().isEmpty());
}

// Reading a setting is no write: SQLite's PRAGMA without a value, PostgreSQL's current_setting.
TEST_F(WriteWall, ReadingASettingIsNoWrite)
{
    const QStringList reads = pg() ? QStringList{"SELECT current_setting('default_transaction_read_only')",
                                                 "SELECT current_setting('search_path')"}
                                   : QStringList{"PRAGMA journal_mode", "PRAGMA main.journal_mode", "PRAGMA foreign_keys",
                                                 "PRAGMA user_version"};
    for (const Entry &e : entries()) {
        if (e.insideAWriteOnly)
            continue;
        for (const QString &sql : reads) {
            SCOPED_TRACE(std::string(e.name) + ": " + sql.toStdString());
            EXPECT_NO_THROW(e.run(d.db(), sql));
        }
    }
    if (!pg()) {
        EXPECT_THROW(db::exec(d.db(), "PRAGMA user_version = 7"), db::Error);
        EXPECT_EQ(db::scalar(d.db(), "PRAGMA user_version").toInt(), 0);
    }
    EXPECT_EQ(db::takeWallBreaches().size(), pg() ? 0 : 1);
}
