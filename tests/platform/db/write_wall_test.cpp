// The wall around the write door: a write on a connection with no db::Write open on it throws where the wall throws
// (test runs, debug builds) and runs and is logged elsewhere; a declared exemption lets it through; a Write, nested
// or not, passes. On both engines.
#include "platform/db/db.h"
#include "platform/db/procs.h"
#include "platform/db/write.h"
#include "platform/db/write_wall.h"
#include "tests/support/caught_messages.h"
#include "tests/support/support.h"
#include "tests/support/seeding.h"

#include <QList>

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
